// Tags: tag-set definitions of a design file and the tag elements (type 37) attached to an
// element by its element id.  This module owns the tag-set table and the rules for attaching a
// tag (its set must define it, with the same value type).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/hostElm.h"

struct HostDgnFile;
struct HostModelRef;

struct HostTagDef {
    std::string name;
    uint16_t type = HOST_TAG_TEXT;
    std::string defaultValue;
    std::string prompt;
    bool displayed = true;
};

struct HostTagSet {
    uint32_t id = 0;
    std::string name;
    std::vector<HostTagDef> tags;
};

int hostTag_defineSet(HostDgnFile* file, HostTagSet& set, std::string* err);
int hostTag_setByName(HostDgnFile* file, const std::string& name, HostTagSet& out);
std::vector<HostTagSet> hostTag_sets(HostDgnFile* file);

// One tag attached to an element.
struct HostTagValue {
    std::string setName;
    std::string tagName;
    uint16_t type = HOST_TAG_TEXT;
    std::string text;   // HOST_TAG_TEXT
    double number = 0;  // the numeric types
    bool displayed = true;
    uint32_t filePos = 0;  // the tag element's position (filled by hostTag_list)
};

// Attaches a tag to the element at a file position: appends a tag element in the same model,
// placed at the low corner of the element's range.  tagPos receives its file position.
int hostTag_attach(HostModelRef* model, uint32_t targetPos, const HostTagValue& tag, uint32_t* tagPos, std::string* err);
// The tags attached to an element (by its element id), in file order; deleted tags are left out.
std::vector<HostTagValue> hostTag_list(HostModelRef* model, uint64_t targetElementId);
// The same for a caller that has just read the file's content stamp (hostDgn_contentStamp) and
// written nothing since, so the stamp is not read twice; 0 reads it.
std::vector<HostTagValue> hostTag_listAt(HostModelRef* model, uint64_t targetElementId, uint64_t stamp);
// Changes the value of the tag element at a file position (text for a text tag, number for the
// others; the type must stay the tag's).  The tag keeps its position, set, name and target.
int hostTag_setValue(HostModelRef* model, uint32_t tagPos, const HostTagValue& value, std::string* err);
// Removes the tag element at a file position from its element.
int hostTag_remove(HostModelRef* model, uint32_t tagPos, std::string* err);

// The name of a tag value type: "text", "short", "long", "double" ("" for another number).
const char* hostTag_typeName(uint16_t type);

// The value as the application shows it: texts as they are, integers "%d", doubles "%.5lf".
std::string hostTag_valueText(const HostTagValue& tag);
