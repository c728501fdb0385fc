// Item types: libraries of item types defined in a design file (each item type a list of named,
// typed properties) and the item-type properties attached to elements, stored with the
// element's id.  This module owns the item-library and item-property tables.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct HostDgnFile;

struct HostItemProperty {
    std::string name;
    std::string type = "string";  // "string", "double", "integer" or "boolean"
};

struct HostItemType {
    std::string name;
    std::vector<HostItemProperty> properties;
};

struct HostItemLibrary {
    uint32_t id = 0;
    std::string name;
    std::vector<HostItemType> items;
};

int hostItem_defineLibrary(HostDgnFile* file, HostItemLibrary& lib, std::string* err);
int hostItem_libraryByName(HostDgnFile* file, const std::string& name, HostItemLibrary& out);
std::vector<HostItemLibrary> hostItem_libraries(HostDgnFile* file);

// The properties of one item type attached to an element; values as text, in the order given.
struct HostItemInstance {
    std::string library;
    std::string item;
    std::vector<std::pair<std::string, std::string>> values;
};

// Attaches (or replaces) an item type's properties on the element with this id.  The library,
// the item type and every property must be defined, and each value must read as its type.
int hostItem_attach(HostDgnFile* file, uint64_t elementId, const HostItemInstance& inst, std::string* err);
int hostItem_detach(HostDgnFile* file, uint64_t elementId, const std::string& library, const std::string& item, std::string* err);
std::vector<HostItemInstance> hostItem_list(HostDgnFile* file, uint64_t elementId);
// The same for a caller that has just read the file's content stamp (hostDgn_contentStamp) and
// written nothing since, so the stamp is not read twice; 0 reads it.
std::vector<HostItemInstance> hostItem_listAt(HostDgnFile* file, uint64_t elementId, uint64_t stamp);
