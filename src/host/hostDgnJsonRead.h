// Reading design files from JSON: the state of one import and the readers of JSON values that the
// import's two files share (hostDgnJsonRead.cpp reads the document, its tables and models;
// hostDgnJsonReadElm.cpp reads one element by its type).  Every reader names the JSON path of a
// wrong value and throws through Ctx::fail, so an import stops at the first fault.  Only those two
// files include this header; callers use hostDgnJson_import (hostDgnJson.h).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/hostDgnItem.h"
#include "host/hostElmdscr.h"
#include "host/hostJsonPath.h"
#include "host/hostTag.h"

struct HostDgnFile;
struct HostModelRef;

namespace hostDgnJsonRead {

using nlohmann::json;

struct Ctx : HostJsonReader {
    HostDgnFile* file = nullptr;
    mutable int depth = 0;  // components nested so far
    std::map<std::string, uint32_t> levels, fonts, lineStyles, textStyles, dimStyles;
    std::map<std::string, HostTagSet> tagSets;
    // Cell names the elements of the model being read need (shared-cell instances, pattern
    // cells), with the JSON path that names them, checked when the model is complete; and the
    // shared-cell definitions it has.
    mutable std::vector<std::pair<std::string, std::string>> sharedCellUses, patternCellUses;
    mutable std::set<std::string> sharedCellDefs;
};


// Tags and item-type instances of an element, attached once the element is in the model.
struct PendingTag {
    std::string path;
    std::string set, tag;
    json value;
    bool displayed;
};

struct PendingItem {
    std::string path;
    HostItemInstance inst;
};


// The readers of values: each returns dflt when the field is absent and fails with the field's
// JSON path when it has the wrong kind or range.
const json* field(const json& j, const char* key);
double getNumber(const Ctx& c, const json& j, const std::string& path, const char* key, double dflt);
bool getBool(const Ctx& c, const json& j, const std::string& path, const char* key, bool dflt);
std::string getString(const Ctx& c, const json& j, const std::string& path, const char* key, const std::string& dflt);
const json& getArray(const Ctx& c, const json& j, const std::string& path, const char* key);
HostPoint toPoint(const Ctx& c, const json& v, const std::string& path, bool is3d);
HostPoint getPoint(const Ctx& c, const json& j, const std::string& path, const char* key, bool is3d);
std::vector<HostPoint> getPoints(const Ctx& c, const json& j, const std::string& path, const char* key, bool is3d);
// A colour or weight: a number, "ByLevel", "ByCell" or (colours) [red, green, blue].
uint32_t getSymbology(const Ctx& c, const json& j, const std::string& path, const char* key, uint32_t dflt, uint32_t byLevel,
                      uint32_t byCell, bool rgbAllowed);
bool hasId(const std::map<std::string, uint32_t>& names, uint32_t id);
uint32_t getLevel(const Ctx& c, const json& j, const std::string& path);
uint32_t getNamed(const Ctx& c, const json& j, const std::string& path, const char* key, const std::map<std::string, uint32_t>& names,
                  const char* what);
uint32_t getLineStyle(const Ctx& c, const json& j, const std::string& path);
void getOrientation(const Ctx& c, const json& j, const std::string& path, bool is3d, HostElmInfo& e);
uint32_t getOverrides(const Ctx& c, const json& j, const std::string& path);
uint16_t getTextFlags(const Ctx& c, const json& j, const std::string& path);
// Bytes written as hexadecimal digits; false when the text is not an even number of them.
bool fromHex(const std::string& s, std::vector<uint8_t>& out);

template <typename T>
T getInt(const Ctx& c, const json& j, const std::string& path, const char* key, T dflt, int64_t lo, int64_t hi) {
    const json* v = field(j, key);
    if (!v) return dflt;
    if (!v->is_number_integer()) c.fail(hostJson_at(path, key), "expected an integer");
    bool big = v->is_number_unsigned() && v->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX);
    int64_t n = big ? INT64_MAX : v->get<int64_t>();
    if (big || n < lo || n > hi) c.fail(hostJson_at(path, key), "expected an integer from " + std::to_string(lo) + " to " + std::to_string(hi));
    return static_cast<T>(n);
}

// One element of a model (tags and items non-null) or a component (both null), with its
// components; cells, shared cells and patterns note the cell names they need in c.
void readElement(const Ctx& c, const json& j, const std::string& path, bool is3d, HostElmNode& out,
                 std::vector<PendingTag>* tags, std::vector<PendingItem>* items, HostModelRef* model);

}  // namespace hostDgnJsonRead
