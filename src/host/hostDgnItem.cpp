/*
 * Defines item-type libraries and attaches their properties to elements, keeping both in the
 * design file's database. A library is checked (names present, each property type one of four),
 * turned into a JSON array of item types, and stored in a named table whose lookups ignore case;
 * reading it back parses that JSON leniently. Attaching looks the library up again, checks the
 * item type, each property, each value's type and that the element exists, then writes the values
 * as a JSON array of [name, value] pairs inside a write bracket. Listing first asks a cached set
 * of element ids whether the element can carry item types at all.
 */
#include "host/hostDgnItem.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "host/hostDgnInternal.h"
#include "host/hostDgnJson.h"
#include "host/hostElmdscr.h"
#include "host/hostError.h"
#include "host/hostNumber.h"
#include "host/hostStatus.h"

using nlohmann::json;

namespace {

// The stored JSON text of a definition; JSON holds only UTF-8, so other text is refused (with
// what it belongs to, its invalid bytes shown as U+FFFD) before anything is written.
bool jsonText(const nlohmann::json& j, const std::string& what, std::string& out, std::string* err) {
    // With the default strict handler, dump throws type_error on invalid UTF-8, and that is the
    // only failure caught here. The label also goes through hostDgnJson_validUtf8, since it may
    // hold the same broken text as the value.
    try {
        out = j.dump();
        return true;
    } catch (const nlohmann::json::type_error&) {
        hostError_set(err, hostDgnJson_validUtf8(what, nullptr) + " holds text that is not valid UTF-8; nothing was written");
        return false;
    }
}

// The stored form is an array of {"name", "properties": [{"name", "type"}]} in library order. For
// example, an item Door with a double property width gives
// [{"name":"Door","properties":[{"name":"width","type":"double"}]}].
json libToJson(const HostItemLibrary& lib) {
    json items = json::array();
    for (auto& it : lib.items) {
        json props = json::array();
        for (auto& p : it.properties) props.push_back({{"name", p.name}, {"type", p.type}});
        items.push_back({{"name", it.name}, {"properties", props}});
    }
    return items;
}

// Parsed without exceptions, so text that is not JSON, or not an array, gives an empty list rather
// than an error. Entries that are not objects are skipped, a missing name reads as "" and a
// missing property type as "string".
std::vector<HostItemType> libFromJson(const std::string& text) {
    std::vector<HostItemType> out;
    json items = json::parse(text, nullptr, false);
    if (!items.is_array()) return out;
    for (auto& it : items) {
        if (!it.is_object()) continue;
        HostItemType t;
        t.name = it.value("name", "");
        if (it.contains("properties") && it["properties"].is_array())
            for (auto& p : it["properties"])
                if (p.is_object()) t.properties.push_back({p.value("name", ""), p.value("type", "string")});
        out.push_back(t);
    }
    return out;
}

// A "string" takes any text, and a "boolean" takes only the exact words true and false, so "True"
// fails. Other types need non-empty text read to its end: "integer" by strtoll in base 10 ("42"
// fits, "4.2" stops at '.'), and any other type by hostNumber_readPrefix, whose read length must
// equal the text's length.
bool valueFits(const std::string& type, const std::string& v) {
    if (type == "string") return true;
    if (type == "boolean") return v == "true" || v == "false";
    if (v.empty()) return false;
    if (type != "integer") return hostNumber_readPrefix(v, nullptr) == v.size();
    char* end = nullptr;
    std::strtoll(v.c_str(), &end, 10);
    return end && *end == '\0';
}

// The four property types that hostItem_defineLibrary accepts, matched exactly, so "Double" is
// refused.
bool knownType(const std::string& t) { return t == "string" || t == "double" || t == "integer" || t == "boolean"; }

// Table access for the named-row helpers: a label for messages, the insert, a lookup by name that
// ignores case (so "Pipes" finds a row stored as "PIPES"), and a listing in id order.
const HostDgnNamedTable ITEM_LIBRARIES = {
    "item-type library", "INSERT INTO item_libraries(name, definition) VALUES (?, ?)",
    "SELECT id, name, definition FROM item_libraries WHERE name = ? COLLATE NOCASE",
    "SELECT id, name, definition FROM item_libraries ORDER BY id"};

}  // namespace

// Everything is checked before anything is written: the library name, then every item type's name
// and each property's name and type. A library with no item types passes. On success
// hostDgnDb_addNamed stores the JSON under lib.name and gives the new row's id through lib.id.
int hostItem_defineLibrary(HostDgnFile* file, HostItemLibrary& lib, std::string* err) {
    if (lib.name.empty()) {
        hostError_set(err, "an item-type library needs a name");
        return HOST_ERROR;
    }
    for (auto& it : lib.items) {
        if (it.name.empty()) {
            hostError_set(err, "item-type library '" + lib.name + "': an item type needs a name");
            return HOST_ERROR;
        }
        for (auto& p : it.properties)
            if (p.name.empty() || !knownType(p.type)) {
                hostError_set(err, "item-type library '" + lib.name + "', item type '" + it.name + "': property '" + p.name +
                                "' needs a name and one of the types string, double, integer, boolean");
                return HOST_ERROR;
            }
    }
    std::string text;
    if (!jsonText(libToJson(lib), "item-type library '" + lib.name + "'", text, err)) return HOST_ERROR;
    return hostDgnDb_addNamed(file, ITEM_LIBRARIES, lib.name, text, &lib.id, err);
}

// Returns HOST_ERROR with no message when no library matches. The name is matched without regard
// to case, and out.name is the name as stored, not as asked.
int hostItem_libraryByName(HostDgnFile* file, const std::string& name, HostItemLibrary& out) {
    HostDgnNamedRow row;
    if (hostDgnDb_namedByName(file, ITEM_LIBRARIES, name, row) != HOST_SUCCESS) return HOST_ERROR;
    out.id = row.id;
    out.name = row.name;
    out.items = libFromJson(row.definition);
    return HOST_SUCCESS;
}

// One library per stored row, in id order, each with its item types parsed from the stored JSON.
std::vector<HostItemLibrary> hostItem_libraries(HostDgnFile* file) {
    std::vector<HostItemLibrary> out;
    for (const HostDgnNamedRow& row : hostDgnDb_allNamed(file, ITEM_LIBRARIES))
        out.push_back({row.id, row.name, libFromJson(row.definition)});
    return out;
}

// Fails at the first missing library, item type, property or ill-typed value, or when no element
// has elementId. Every check comes before hostDgnDb_writeBegin, so an error never opens a write.
int hostItem_attach(HostDgnFile* file, uint64_t elementId, const HostItemInstance& inst, std::string* err) {
    HostItemLibrary lib;
    if (hostItem_libraryByName(file, inst.library, lib) != HOST_SUCCESS) {
        hostError_set(err, hostDgnDb_where(file) + ": item-type library '" + inst.library + "' is not defined");
        return HOST_ERROR;
    }
    const HostItemType* type = nullptr;
    // There is no break, so with two item types of one name the last is used. Item names are
    // compared with case.
    for (auto& it : lib.items)
        if (it.name == inst.item) type = &it;
    if (!type) {
        hostError_set(err, hostDgnDb_where(file) + ": item-type library '" + lib.name + "' has no item type '" + inst.item + "'");
        return HOST_ERROR;
    }
    json values = json::array();
    // Values are stored in the caller's order, and a property given twice is stored twice.
    for (auto& [name, value] : inst.values) {
        const HostItemProperty* prop = nullptr;
        for (auto& p : type->properties)
            if (p.name == name) prop = &p;
        if (!prop) {
            hostError_set(err, hostDgnDb_where(file) + ": item type '" + lib.name + "." + type->name + "' has no property '" + name + "'");
            return HOST_ERROR;
        }
        if (!valueFits(prop->type, value)) {
            hostError_set(err, hostDgnDb_where(file) + ": item property '" + lib.name + "." + type->name + "." + name + "' value '" + value +
                            "' is not of type " + prop->type);
            return HOST_ERROR;
        }
        values.push_back(json::array({name, value}));
    }
    // Only the element's existence is checked; its data is not needed here.
    if (hostElmdscr_findById(file, elementId, nullptr, nullptr) != HOST_SUCCESS) {
        hostError_set(err, hostDgnDb_where(file) + ": no element with id " + std::to_string(elementId) + " to attach item type '" +
                        lib.name + "." + type->name + "' to");
        return HOST_ERROR;
    }
    std::string text;
    if (!jsonText(values, "the values of item type '" + lib.name + "." + type->name + "'", text, err)) return HOST_ERROR;
    if (hostDgnDb_writeBegin(file, err) != HOST_SUCCESS) return HOST_ERROR;
    // The row carries lib.name, the stored spelling, not inst.library, so detach and list see one
    // spelling whatever case the caller used. INSERT OR REPLACE replaces a row that conflicts with
    // a table constraint instead of refusing it.
    sqlite3_stmt* st =
        hostDgnDb_statement(file, "INSERT OR REPLACE INTO item_properties(element_id, library, item, props) VALUES (?,?,?,?)");
    sqlite3_bind_int64(st, 1, static_cast<int64_t>(elementId));
    hostDgnDb_bindText(st, 2, lib.name);
    hostDgnDb_bindText(st, 3, type->name);
    hostDgnDb_bindText(st, 4, text);
    bool ok = sqlite3_step(st) == SQLITE_DONE;
    if (!ok) hostError_set(err, hostDgnDb_where(file) + ": " + hostDgnDb_error(file));
    // The statement is reset so it can be bound and run again. hostDgnDb_writeEnd receives ok and
    // settles the write.
    sqlite3_reset(st);
    return hostDgnDb_writeEnd(file, ok, err);
}

// The library is compared without case and the item with case. Deleting no row still ends in
// SQLITE_DONE, so detaching what was never attached succeeds.
int hostItem_detach(HostDgnFile* file, uint64_t elementId, const std::string& library, const std::string& item, std::string* err) {
    if (hostDgnDb_writeBegin(file, err) != HOST_SUCCESS) return HOST_ERROR;
    sqlite3_stmt* st = hostDgnDb_statement(
        file, "DELETE FROM item_properties WHERE element_id = ? AND library = ? COLLATE NOCASE AND item = ?");
    sqlite3_bind_int64(st, 1, static_cast<int64_t>(elementId));
    hostDgnDb_bindText(st, 2, library);
    hostDgnDb_bindText(st, 3, item);
    bool ok = sqlite3_step(st) == SQLITE_DONE;
    if (!ok) hostError_set(err, hostDgnDb_where(file) + ": " + hostDgnDb_error(file));
    sqlite3_reset(st);
    return hostDgnDb_writeEnd(file, ok, err);
}

// A stamp of 0 makes hostItem_listAt read the content stamp itself.
std::vector<HostItemInstance> hostItem_list(HostDgnFile* file, uint64_t elementId) {
    return hostItem_listAt(file, elementId, 0);
}

std::vector<HostItemInstance> hostItem_listAt(HostDgnFile* file, uint64_t elementId, uint64_t stamp) {
    std::vector<HostItemInstance> out;
    // Most elements carry no item types; a scan asks for every one of them.
    if (!hostDgnDb_mayHaveId(file, file->itemElementIds,
                             "SELECT DISTINCT element_id FROM item_properties ORDER BY element_id", elementId, stamp))
        return out;
    // One instance per row, ordered by library and then by item.
    sqlite3_stmt* st =
        hostDgnDb_statement(file, "SELECT library, item, props FROM item_properties WHERE element_id = ? ORDER BY library, item");
    // With no statement the result is an empty list rather than an error.
    if (!st) return out;
    sqlite3_bind_int64(st, 1, static_cast<int64_t>(elementId));
    while (sqlite3_step(st) == SQLITE_ROW) {
        HostItemInstance inst;
        inst.library = hostDgnDb_columnText(st, 0);
        inst.item = hostDgnDb_columnText(st, 1);
        // Parsed leniently: props that are not an array leave the instance with no values, and any
        // entry that is not a pair of two strings is skipped.
        json values = json::parse(hostDgnDb_columnText(st, 2), nullptr, false);
        if (values.is_array())
            for (auto& v : values)
                if (v.is_array() && v.size() == 2 && v[0].is_string() && v[1].is_string())
                    inst.values.emplace_back(v[0].get<std::string>(), v[1].get<std::string>());
        out.push_back(inst);
    }
    sqlite3_reset(st);
    return out;
}
