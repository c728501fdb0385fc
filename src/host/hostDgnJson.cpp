#include "host/hostDgnJson.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "host/hostCell.h"
#include "host/hostDgn.h"
#include "host/hostDgnCheck.h"
#include "host/hostDgnInternal.h"
#include "host/hostDgnProps.h"
#include "host/hostDgnItem.h"
#include "host/hostJsonPath.h"
#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostRef.h"
#include "host/hostScan.h"
#include "host/hostStatus.h"
#include "host/hostSymb.h"
#include "host/hostSymbStyle.h"
#include "host/hostTag.h"
#include "host/hostText.h"

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;

std::string toHex(const uint8_t* p, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    s.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

bool fromHex(const std::string& s, std::vector<uint8_t>& out) {
    if (s.size() % 2) return false;
    out.clear();
    auto val = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    for (size_t i = 0; i < s.size(); i += 2) {
        int a = val(s[i]), b = val(s[i + 1]);
        if (a < 0 || b < 0) return false;
        out.push_back(static_cast<uint8_t>(a * 16 + b));
    }
    return true;
}

// ======================= import =======================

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

const json* field(const json& j, const char* key) {
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

double getNumber(const Ctx& c, const json& j, const std::string& path, const char* key, double dflt) {
    const json* v = field(j, key);
    if (!v) return dflt;
    if (!v->is_number()) c.fail(hostJson_at(path, key), "expected a number");
    double d = v->get<double>();
    if (!std::isfinite(d)) c.fail(hostJson_at(path, key), "expected a finite number");
    return d;
}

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

bool getBool(const Ctx& c, const json& j, const std::string& path, const char* key, bool dflt) {
    const json* v = field(j, key);
    if (!v) return dflt;
    if (!v->is_boolean()) c.fail(hostJson_at(path, key), "expected true or false");
    return v->get<bool>();
}

std::string getString(const Ctx& c, const json& j, const std::string& path, const char* key, const std::string& dflt) {
    const json* v = field(j, key);
    if (!v) return dflt;
    if (!v->is_string()) c.fail(hostJson_at(path, key), "expected a string");
    return v->get<std::string>();
}

const json& getArray(const Ctx& c, const json& j, const std::string& path, const char* key) {
    static const json empty = json::array();
    const json* v = field(j, key);
    if (!v) return empty;
    if (!v->is_array()) c.fail(hostJson_at(path, key), "expected an array");
    return *v;
}

HostPoint toPoint(const Ctx& c, const json& v, const std::string& path, bool is3d) {
    if (!v.is_array() || v.size() < 2 || v.size() > 3) c.fail(path, "expected a point [x, y] or [x, y, z]");
    for (auto& n : v)
        if (!n.is_number() || !std::isfinite(n.get<double>())) c.fail(path, "expected a point of finite numbers");
    HostPoint p{v[0].get<double>(), v[1].get<double>(), v.size() == 3 ? v[2].get<double>() : 0.0};
    if (!is3d && p.z != 0) c.fail(path, "a point of a 2D model cannot have a z of " + json(p.z).dump());
    return p;
}

HostPoint getPoint(const Ctx& c, const json& j, const std::string& path, const char* key, bool is3d) {
    const json* v = field(j, key);
    return v ? toPoint(c, *v, hostJson_at(path, key), is3d) : HostPoint{};
}

std::vector<HostPoint> getPoints(const Ctx& c, const json& j, const std::string& path, const char* key, bool is3d) {
    std::vector<HostPoint> out;
    const json& a = getArray(c, j, path, key);
    for (size_t i = 0; i < a.size(); ++i) out.push_back(toPoint(c, a[i], hostJson_at(hostJson_at(path, key), i), is3d));
    return out;
}

uint32_t getSymbology(const Ctx& c, const json& j, const std::string& path, const char* key, uint32_t dflt, uint32_t byLevel,
                      uint32_t byCell, bool rgbAllowed) {
    const json* v = field(j, key);
    if (!v) return dflt;
    std::string p = hostJson_at(path, key);
    if (v->is_string()) {
        std::string s = hostText_lowered(v->get<std::string>());
        if (s == "bylevel") return byLevel;
        if (s == "bycell") return byCell;
        c.fail(p, "expected a number, \"ByLevel\" or \"ByCell\"" + std::string(rgbAllowed ? " or [red, green, blue]" : ""));
    }
    if (rgbAllowed && v->is_array()) {
        if (v->size() != 3) c.fail(p, "expected [red, green, blue]");
        HostRgb rgb;
        uint8_t* parts[3] = {&rgb.red, &rgb.green, &rgb.blue};
        for (size_t i = 0; i < 3; ++i) {
            if (!(*v)[i].is_number_integer() || (*v)[i].get<int64_t>() < 0 || (*v)[i].get<int64_t>() > 255)
                c.fail(hostJson_at(p, i), "expected 0 to 255");
            *parts[i] = static_cast<uint8_t>((*v)[i].get<int>());
        }
        return hostSymb_extendedColour(rgb);
    }
    uint32_t n = getInt<uint32_t>(c, j, path, key, dflt, 0, 0xFFFFFFFFLL);
    if (rgbAllowed && !hostSymb_isValidColour(n))
        c.fail(p, "colour " + std::to_string(n) +
                      " is none of 0-255, an extended colour 16777216-33554431 (0x01000000 | 0xRRGGBB), ByLevel (4294967295) "
                      "or ByCell (4294967294)");
    return n;
}

bool hasId(const std::map<std::string, uint32_t>& names, uint32_t id) {
    for (auto& [name, n] : names)
        if (n == id) return true;
    return false;
}

uint32_t getLevel(const Ctx& c, const json& j, const std::string& path) {
    const json* v = field(j, "level");
    if (!v) return 0;
    if (v->is_string()) {
        auto it = c.levels.find(hostText_lowered(v->get<std::string>()));
        if (it == c.levels.end()) c.fail(hostJson_at(path, "level"), "level '" + v->get<std::string>() + "' is not defined");
        return it->second;
    }
    return getInt<uint32_t>(c, j, path, "level", 0, 0, 0xFFFFFFFFLL);
}

uint32_t getNamed(const Ctx& c, const json& j, const std::string& path, const char* key, const std::map<std::string, uint32_t>& names,
                  const char* what) {
    const json* v = field(j, key);
    if (!v) return 0;
    if (v->is_string()) {
        std::string s = v->get<std::string>();
        if (s.empty() || hostText_lowered(s) == "none") return 0;
        auto it = names.find(hostText_lowered(s));
        if (it == names.end()) c.fail(hostJson_at(path, key), std::string(what) + " '" + s + "' is not defined");
        return it->second;
    }
    uint32_t id = getInt<uint32_t>(c, j, path, key, 0, 0, 0xFFFFFFFFLL);
    // 0 is "none" for styles and the default font, which every file has.
    if (id != 0 && !hasId(names, id)) c.fail(hostJson_at(path, key), std::string(what) + " " + std::to_string(id) + " is not defined");
    return id;
}

uint32_t getLineStyle(const Ctx& c, const json& j, const std::string& path) {
    const json* v = field(j, "style");
    if (!v) return 0;
    if (v->is_string()) {
        std::string s = hostText_lowered(v->get<std::string>());
        if (s == "bylevel") return HOST_STYLE_BYLEVEL;
        if (s == "bycell") return HOST_STYLE_BYCELL;
        auto it = c.lineStyles.find(s);
        if (it == c.lineStyles.end()) c.fail(hostJson_at(path, "style"), "line style '" + v->get<std::string>() + "' is not defined");
        return it->second;
    }
    uint32_t n = getInt<uint32_t>(c, j, path, "style", 0, 0, 0xFFFFFFFFLL);
    if (n > 7 && n != HOST_STYLE_BYLEVEL && n != HOST_STYLE_BYCELL && !hasId(c.lineStyles, n))
        c.fail(hostJson_at(path, "style"), "line style " + std::to_string(n) + " is none of 0-7, ByLevel, ByCell or a defined custom style");
    return n;
}

void getOrientation(const Ctx& c, const json& j, const std::string& path, bool is3d, HostElmInfo& e) {
    e.rotation = getNumber(c, j, path, "rotation", 0);
    if (const json* q = field(j, "quaternion")) {
        if (!is3d) c.fail(hostJson_at(path, "quaternion"), "only 3D elements have a quaternion; use rotation");
        if (!q->is_array() || q->size() != 4) c.fail(hostJson_at(path, "quaternion"), "expected [w, x, y, z]");
        for (size_t i = 0; i < 4; ++i) {
            if (!(*q)[i].is_number()) c.fail(hostJson_at(hostJson_at(path, "quaternion"), i), "expected a number");
            e.quat[i] = (*q)[i].get<double>();
        }
    } else if (is3d) {
        double h = e.rotation * kPi / 360.0;
        e.quat[0] = std::cos(h), e.quat[1] = 0, e.quat[2] = 0, e.quat[3] = std::sin(h);
    }
}

struct TextOverride {
    const char* name;
    uint32_t bit;
};
constexpr TextOverride kOverrides[] = {
    {"underline", HOST_TEXTOVR_UNDERLINE}, {"overline", HOST_TEXTOVR_OVERLINE},  {"justification", HOST_TEXTOVR_JUSTIFICATION},
    {"charSpacing", HOST_TEXTOVR_CHARSPACING}, {"slant", HOST_TEXTOVR_SLANT},    {"bold", HOST_TEXTOVR_BOLD},
    {"fontStyle", HOST_TEXTOVR_FONTSTYLE},     {"lineSpacing", HOST_TEXTOVR_LINESPACING},
    {"lineSpacingType", HOST_TEXTOVR_LINESPACINGTYPE}, {"width", HOST_TEXTOVR_WIDTH}, {"height", HOST_TEXTOVR_HEIGHT},
    {"colour", HOST_TEXTOVR_COLOUR},           {"font", HOST_TEXTOVR_FONT},          {"misc", HOST_TEXTOVR_MISC},
};

uint32_t getOverrides(const Ctx& c, const json& j, const std::string& path) {
    const json& a = getArray(c, j, path, "overrides");
    uint32_t mask = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!a[i].is_string()) c.fail(hostJson_at(hostJson_at(path, "overrides"), i), "expected a property name");
        bool found = false;
        for (auto& o : kOverrides)
            if (a[i].get<std::string>() == o.name) mask |= o.bit, found = true;
        if (!found) c.fail(hostJson_at(hostJson_at(path, "overrides"), i), "unknown text-style property '" + a[i].get<std::string>() + "'");
    }
    return mask;
}

uint16_t getTextFlags(const Ctx& c, const json& j, const std::string& path) {
    uint16_t f = 0;
    if (getBool(c, j, path, "underline", false)) f |= HOST_TEXTFLAG_UNDERLINE;
    if (getBool(c, j, path, "overline", false)) f |= HOST_TEXTFLAG_OVERLINE;
    if (getBool(c, j, path, "bold", false)) f |= HOST_TEXTFLAG_BOLD;
    if (getBool(c, j, path, "italic", false)) f |= HOST_TEXTFLAG_ITALIC;
    if (getBool(c, j, path, "viewIndependent", false)) f |= HOST_TEXTFLAG_VIEW_INDEPENDENT;
    return f;
}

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

void readElement(const Ctx& c, const json& j, const std::string& path, bool is3d, HostElmNode& out,
                 std::vector<PendingTag>* tags, std::vector<PendingItem>* items, HostModelRef* model);

void readGraphicCommon(const Ctx& c, const json& j, const std::string& path, bool is3d, HostElmInfo& e) {
    e.colour = getSymbology(c, j, path, "colour", 0, HOST_COLOUR_BYLEVEL, HOST_COLOUR_BYCELL, true);
    e.weight = getSymbology(c, j, path, "weight", 0, HOST_WEIGHT_BYLEVEL, HOST_WEIGHT_BYCELL, false);
    e.style = getLineStyle(c, j, path);
    if (e.weight > 31 && e.weight != HOST_WEIGHT_BYLEVEL && e.weight != HOST_WEIGHT_BYCELL)
        c.fail(hostJson_at(path, "weight"), "expected 0 to 31, \"ByLevel\" or \"ByCell\"");
    e.graphicGroup = getInt<uint32_t>(c, j, path, "graphicGroup", 0, 0, 0xFFFFFFFFLL);
    e.priority = getInt<int32_t>(c, j, path, "priority", 0, INT32_MIN, INT32_MAX);
    uint32_t p = getInt<uint32_t>(c, j, path, "class", 0, 0, 15);
    if (getBool(c, j, path, "invisible", false)) p |= HOST_ELMPROP_INVISIBLE;
    if (getBool(c, j, path, "new", false)) p |= HOST_ELMPROP_NEW;
    if (getBool(c, j, path, "modified", false)) p |= HOST_ELMPROP_MODIFIED;
    if (getBool(c, j, path, "snappable", true)) p |= HOST_ELMPROP_SNAPPABLE;
    if (getBool(c, j, path, "hole", false)) p |= HOST_ELMPROP_HOLE;
    if (is3d) p |= HOST_ELMPROP_3D;
    e.properties = p;
}

void readComponents(const Ctx& c, const json& j, const std::string& path, bool is3d, HostElmNode& out, HostModelRef* model) {
    const json& a = getArray(c, j, path, "components");
    if (!a.empty() && c.depth >= 32) c.fail(hostJson_at(path, "components"), "components nested deeper than 32 levels");
    struct Deeper {
        const Ctx& c;
        explicit Deeper(const Ctx& ctx) : c(ctx) { ++c.depth; }
        ~Deeper() { --c.depth; }
    } deeper(c);
    for (size_t i = 0; i < a.size(); ++i) {
        HostElmNode child;
        readElement(c, a[i], hostJson_at(hostJson_at(path, "components"), i), is3d, child, nullptr, nullptr, model);
        out.components.push_back(std::move(child));
    }
}

void readCellPlacement(const Ctx& c, const json& j, const std::string& path, bool is3d, HostElmInfo& e) {
    e.origin = getPoint(c, j, path, "origin", is3d);
    if (const json* s = field(j, "scale")) {
        if (s->is_number()) {
            e.scale[0] = e.scale[1] = e.scale[2] = s->get<double>();
        } else if (s->is_array() && s->size() == 3) {
            for (size_t i = 0; i < 3; ++i) {
                if (!(*s)[i].is_number()) c.fail(hostJson_at(hostJson_at(path, "scale"), i), "expected a number");
                e.scale[i] = (*s)[i].get<double>();
            }
        } else {
            c.fail(hostJson_at(path, "scale"), "expected a number or [x, y, z]");
        }
    }
    if (const json* a = field(j, "angles")) {
        if (!a->is_array() || a->size() != 3) c.fail(hostJson_at(path, "angles"), "expected [x, y, z] in degrees");
        for (size_t i = 0; i < 3; ++i) {
            if (!(*a)[i].is_number()) c.fail(hostJson_at(hostJson_at(path, "angles"), i), "expected a number");
            e.angles[i] = (*a)[i].get<double>();
        }
    }
    if (field(j, "rotation")) e.angles[2] = getNumber(c, j, path, "rotation", 0);
    e.annotationScale = getNumber(c, j, path, "annotationScale", 1);
    uint16_t f = 0;
    if (getBool(c, j, path, "pointCell", false)) f |= HOST_CELLFLAG_POINT;
    if (getBool(c, j, path, "annotationCell", false)) f |= HOST_CELLFLAG_ANNOTATION;
    if (getBool(c, j, path, "annotationScaleOn", false)) f |= HOST_CELLFLAG_ANNOTATION_SCALE_ON;
    if (getBool(c, j, path, "viewIndependent", false)) f |= HOST_CELLFLAG_VIEW_INDEPENDENT;
    e.cellFlags = f;
}

// Fill, patterns and the custom line-style scale of a laid-out graphic element.
void readProperties(const Ctx& c, const json& j, const std::string& path, HostElmInfo& e) {
    const char* closedOnly = "only closed elements (shapes, complex shapes, ellipses, closed B-spline curves) have ";
    if (const json* f = field(j, "fill")) {
        int fill = f->is_string() ? hostElm_fillFromName(f->get<std::string>()) : -1;
        if (fill < 0) c.fail(hostJson_at(path, "fill"), "expected \"none\", \"opaque\" or \"outline\"");
        if (fill != HOST_FILL_NONE && !hostElm_isClosed(e)) c.fail(hostJson_at(path, "fill"), std::string(closedOnly) + "fill");
        e.fillType = static_cast<uint16_t>(fill);
    }
    if (field(j, "fillColour")) {
        if (e.fillType == HOST_FILL_NONE) c.fail(hostJson_at(path, "fillColour"), "a fill colour needs \"fill\": \"opaque\" or \"outline\"");
        e.fillColour = getSymbology(c, j, path, "fillColour", 0, HOST_COLOUR_BYLEVEL, HOST_COLOUR_BYCELL, true);
    }
    if (const json* pt = field(j, "pattern")) {
        std::string pp = hostJson_at(path, "pattern");
        if (!hostElm_isClosed(e)) c.fail(pp, std::string(closedOnly) + "a pattern");
        hostJson_allowKeys(c, *pt, pp, {"kind", "spacing", "angle", "spacing2", "angle2", "cell", "scale"});
        const json* k = field(*pt, "kind");
        int kind = k && k->is_string() ? hostElm_patternFromName(k->get<std::string>()) : -1;
        if (kind <= 0) c.fail(hostJson_at(pp, "kind"), "expected \"hatch\", \"crossHatch\" or \"cell\"");
        e.patternKind = static_cast<uint16_t>(kind);
        e.patternSpacing = getNumber(c, *pt, pp, "spacing", 0);
        e.patternAngle = getNumber(c, *pt, pp, "angle", 0);
        e.patternSpacing2 = getNumber(c, *pt, pp, "spacing2", 0);
        e.patternAngle2 = getNumber(c, *pt, pp, "angle2", 0);
        e.patternScale = getNumber(c, *pt, pp, "scale", 1);
        e.patternCell = getString(c, *pt, pp, "cell", "");
        if (kind != HOST_PATTERN_CELL) {
            if (!(e.patternSpacing > 0)) c.fail(hostJson_at(pp, "spacing"), "a hatch needs a spacing greater than 0");
            if (kind == HOST_PATTERN_CROSSHATCH && !(e.patternSpacing2 > 0))
                c.fail(hostJson_at(pp, "spacing2"), "a cross-hatch needs a second spacing greater than 0");
            if (field(*pt, "cell")) c.fail(hostJson_at(pp, "cell"), "only a cell pattern has a pattern cell");
        } else {
            if (e.patternCell.empty()) c.fail(hostJson_at(pp, "cell"), "a cell pattern needs the name of its pattern cell");
            if (!(e.patternScale > 0)) c.fail(hostJson_at(pp, "scale"), "expected a scale greater than 0");
            c.patternCellUses.emplace_back(hostJson_at(pp, "cell"), e.patternCell);
        }
    }
    if (field(j, "lineStyleScale")) {
        e.lineStyleScale = getNumber(c, j, path, "lineStyleScale", 0);
        if (!(e.lineStyleScale > 0)) c.fail(hostJson_at(path, "lineStyleScale"), "expected a scale greater than 0");
    }
}

void readElement(const Ctx& c, const json& j, const std::string& path, bool is3d, HostElmNode& out, std::vector<PendingTag>* tags,
                 std::vector<PendingItem>* items, HostModelRef* model) {
    if (!j.is_object()) c.fail(path, "expected an element object");
    const json* tv = field(j, "type");
    if (!tv) c.fail(hostJson_at(path, "type"), "missing");
    int type = 0;
    if (tv->is_string()) {
        type = hostElm_typeFromKey(tv->get<std::string>());
        if (!type) c.fail(hostJson_at(path, "type"), "unknown element type '" + tv->get<std::string>() + "'");
    } else if (tv->is_number_integer()) {
        type = tv->get<int>();
        if (!hostElm_isKnownType(type) || hostElm_isLaidOutType(type))
            c.fail(hostJson_at(path, "type"), "element type " + tv->dump() + " is " +
                                                  (hostElm_isKnownType(type) ? "laid out by the host; give it by name (\"" + hostElm_typeKey(type) + "\")"
                                                                             : "outside 1-127"));
    } else {
        c.fail(hostJson_at(path, "type"), "expected a type name or number");
    }
    out = HostElmNode{};
    HostElmInfo& e = out.info;
    e.type = type;
    e.level = getLevel(c, j, path);
    e.locked = getBool(c, j, path, "locked", false);
    e.bookkeeping = getInt<uint16_t>(c, j, path, "bookkeeping", 0, 0, 0x7FF);
    std::vector<const char*> keys = {"type", "level", "locked", "bookkeeping", "linkages", "id", "filePos", "tags", "items"};
    std::vector<const char*> graphicKeys = {"colour", "weight", "style", "graphicGroup", "priority", "class",
                                            "invisible", "new", "modified", "snappable", "hole"};
    auto allow = [&](std::initializer_list<const char*> more, bool graphic) {
        std::vector<const char*> all = keys;
        if (graphic) all.insert(all.end(), graphicKeys.begin(), graphicKeys.end());
        if (graphic && hostElm_isLaidOutType(type)) all.insert(all.end(), {"lineStyleScale", "fill", "fillColour", "pattern"});
        all.insert(all.end(), more.begin(), more.end());
        for (auto it = j.begin(); it != j.end(); ++it)
            if (std::none_of(all.begin(), all.end(), [&](const char* k) { return it.key() == k; }))
                c.fail(hostJson_at(path, it.key()), "unknown field for a " + hostElm_typeKey(type) + " element");
    };
    bool graphic = type != HOST_ELM_APPDATA;
    if (hostElm_isLaidOutType(type) && graphic) readGraphicCommon(c, j, path, is3d, e);
    switch (type) {
        case HOST_ELM_LINE:
        case HOST_ELM_LINESTRING:
        case HOST_ELM_SHAPE:
        case HOST_ELM_CURVE:
        case HOST_ELM_POINTSTRING:
            allow({"points"}, true);
            e.points = getPoints(c, j, path, "points", is3d);
            break;
        case HOST_ELM_BSPLINE:
            allow({"points", "order", "closed"}, true);
            e.points = getPoints(c, j, path, "points", is3d);
            e.order = getInt<uint16_t>(c, j, path, "order", 4, 2, 26);
            e.splineFlags = getBool(c, j, path, "closed", false) ? 1 : 0;
            break;
        case HOST_ELM_ELLIPSE:
        case HOST_ELM_ARC:
            if (type == HOST_ELM_ARC) allow({"origin", "primary", "secondary", "rotation", "quaternion", "start", "sweep"}, true);
            else allow({"origin", "primary", "secondary", "rotation", "quaternion"}, true);
            e.origin = getPoint(c, j, path, "origin", is3d);
            e.primary = getNumber(c, j, path, "primary", 0);
            e.secondary = getNumber(c, j, path, "secondary", e.primary);
            getOrientation(c, j, path, is3d, e);
            e.startAngle = getNumber(c, j, path, "start", 0);
            e.sweepAngle = getNumber(c, j, path, "sweep", 360);
            break;
        case HOST_ELM_TEXT: {
            allow({"text", "font", "justification", "width", "height", "origin", "rotation", "quaternion", "lineSpacing",
                   "lineSpacingType", "slant", "textStyle", "overrides", "overrideColour", "underline", "overline", "bold", "italic",
                   "viewIndependent", "fields"},
                  true);
            e.text = getString(c, j, path, "text", "");
            e.font = getNamed(c, j, path, "font", c.fonts, "font");
            e.justification = getInt<uint16_t>(c, j, path, "justification", 0, 0, 0xFFFF);
            e.width = getNumber(c, j, path, "width", 0);
            e.height = getNumber(c, j, path, "height", e.width);
            e.origin = getPoint(c, j, path, "origin", is3d);
            getOrientation(c, j, path, is3d, e);
            e.lineSpacing = getNumber(c, j, path, "lineSpacing", 0);
            e.lineSpacingType = getInt<uint16_t>(c, j, path, "lineSpacingType", 0, 0, 3);
            e.slant = getNumber(c, j, path, "slant", 0);
            e.textStyle = getNamed(c, j, path, "textStyle", c.textStyles, "text style");
            e.overrideMask = getOverrides(c, j, path);
            const json* oc = field(j, "overrideColour");
            e.overrideColour = oc && !oc->is_null() ? getSymbology(c, j, path, "overrideColour", HOST_COLOUR_NONE, HOST_COLOUR_BYLEVEL,
                                                                   HOST_COLOUR_BYCELL, true)
                                                    : HOST_COLOUR_NONE;
            e.textFlags = getTextFlags(c, j, path);
            const json& f = getArray(c, j, path, "fields");
            for (size_t i = 0; i < f.size(); ++i) {
                std::string fp = hostJson_at(hostJson_at(path, "fields"), i);
                hostJson_allowKeys(c, f[i], fp, {"start", "length", "justification"});
                HostEdf edf;
                edf.start = getInt<uint16_t>(c, f[i], fp, "start", 0, 0, 0xFFFF);
                edf.length = getInt<uint16_t>(c, f[i], fp, "length", 0, 0, 0xFFFF);
                edf.justification = getInt<uint16_t>(c, f[i], fp, "justification", 0, 0, 0xFFFF);
                if (static_cast<size_t>(edf.start) + edf.length > e.text.size())
                    c.fail(fp, "the field lies outside the text of " + std::to_string(e.text.size()) + " bytes");
                e.edfs.push_back(edf);
            }
            break;
        }
        case HOST_ELM_TEXTNODE:
            allow({"font", "justification", "lineSpacingType", "nodeNumber", "maxLineLength", "width", "height", "origin", "rotation",
                   "quaternion", "lineSpacing", "slant", "textStyle", "overrides", "underline", "overline", "bold", "italic",
                   "viewIndependent", "frame", "components"},
                  true);
            e.font = getNamed(c, j, path, "font", c.fonts, "font");
            e.justification = getInt<uint16_t>(c, j, path, "justification", 0, 0, 0xFFFF);
            e.lineSpacingType = getInt<uint16_t>(c, j, path, "lineSpacingType", 0, 0, 3);
            e.nodeNumber = getInt<uint32_t>(c, j, path, "nodeNumber", 0, 0, 0xFFFFFFFFLL);
            e.maxLineLength = getInt<uint16_t>(c, j, path, "maxLineLength", 0, 0, 0xFFFF);
            e.width = getNumber(c, j, path, "width", 0);
            e.height = getNumber(c, j, path, "height", e.width);
            e.origin = getPoint(c, j, path, "origin", is3d);
            getOrientation(c, j, path, is3d, e);
            e.lineSpacing = getNumber(c, j, path, "lineSpacing", 0);
            e.slant = getNumber(c, j, path, "slant", 0);
            e.textStyle = getNamed(c, j, path, "textStyle", c.textStyles, "text style");
            e.overrideMask = getOverrides(c, j, path);
            e.textFlags = getTextFlags(c, j, path);
            if (const json* fr = field(j, "frame")) {
                int frame = fr->is_string() ? hostElm_frameFromName(fr->get<std::string>()) : -1;
                if (frame < 0)
                    c.fail(hostJson_at(path, "frame"), "expected one of \"none\", \"line\", \"box\", \"rotatedBox\", \"circle\", "
                                                       "\"capsule\", \"hexagon\", \"rotatedHexagon\", \"triangle\", \"pentagon\", \"octagon\"");
                e.textFrame = static_cast<uint16_t>(frame);
            }
            readComponents(c, j, path, is3d, out, model);
            for (size_t i = 0; i < out.components.size(); ++i)
                if (out.components[i].info.type != HOST_ELM_TEXT)
                    c.fail(hostJson_at(hostJson_at(path, "components"), i), "a text node holds only text elements");
            break;
        case HOST_ELM_CELL:
        case HOST_ELM_SHAREDCELLDEF:
            allow({"name", "origin", "scale", "angles", "rotation", "annotationScale", "pointCell", "annotationCell",
                   "annotationScaleOn", "viewIndependent", "components", "fromLibrary"},
                  true);
            e.name = getString(c, j, path, "name", "");
            if (type == HOST_ELM_SHAREDCELLDEF) {
                if (e.name.empty()) c.fail(hostJson_at(path, "name"), "a shared-cell definition needs a name");
                if (!tags) c.fail(path, "a shared-cell definition is a whole element of a model, not a component");
                c.sharedCellDefs.insert(hostText_lowered(e.name));
            }
            readCellPlacement(c, j, path, is3d, e);
            if (getBool(c, j, path, "fromLibrary", false)) {
                if (type != HOST_ELM_CELL) c.fail(hostJson_at(path, "fromLibrary"), "only a cell can come from a cell library");
                if (field(j, "components")) c.fail(hostJson_at(path, "components"), "a cell from a cell library takes its components from it");
                HostCellDef def;
                std::string why;
                if (hostCell_find(c.file, e.name, def, &why) != HOST_SUCCESS) c.fail(hostJson_at(path, "name"), why);
                HostElmNode placed;
                if (hostCell_buildInstance(def, e.origin, e.scale, e.angles[2], is3d, placed, &why) != HOST_SUCCESS ||
                    hostCell_mapLevels(c.file, def, placed, &why) != HOST_SUCCESS)
                    c.fail(path, why);
                placed.info.level = field(j, "level") ? e.level : placed.info.level;
                if (field(j, "colour")) placed.info.colour = e.colour;
                if (field(j, "weight")) placed.info.weight = e.weight;
                if (field(j, "style")) placed.info.style = e.style;
                placed.info.cellFlags = e.cellFlags;
                placed.info.annotationScale = e.annotationScale;
                placed.info.angles[0] = e.angles[0];
                placed.info.angles[1] = e.angles[1];
                placed.info.graphicGroup = e.graphicGroup;
                placed.info.priority = e.priority;
                placed.info.properties = e.properties;
                placed.info.locked = e.locked;
                e = placed.info;
                out.components = std::move(placed.components);
            } else {
                readComponents(c, j, path, is3d, out, model);
            }
            break;
        case HOST_ELM_CHAIN:
        case HOST_ELM_COMPLEXSHAPE:
            allow({"components"}, true);
            readComponents(c, j, path, is3d, out, model);
            break;
        case HOST_ELM_SHAREDCELL:
            allow({"name", "origin", "scale", "angles", "rotation", "annotationScale", "pointCell", "annotationCell",
                   "annotationScaleOn", "viewIndependent"},
                  true);
            e.name = getString(c, j, path, "name", "");
            c.sharedCellUses.emplace_back(hostJson_at(path, "name"), e.name);
            readCellPlacement(c, j, path, is3d, e);
            break;
        case HOST_ELM_DIMENSION: {
            allow({"dimStyle", "kind", "dimType", "textEdited", "font", "points", "settings"}, true);
            e.dimStyle = getNamed(c, j, path, "dimStyle", c.dimStyles, "dimension style");
            e.dimType = getInt<uint16_t>(c, j, path, "dimType", 0, 0, 0xFFFF);
            if (const json* k = field(j, "kind")) {
                if (field(j, "dimType")) c.fail(hostJson_at(path, "kind"), "give the kind of a dimension once, as \"kind\"");
                int kind = k->is_string() ? hostElm_dimKindFromName(k->get<std::string>()) : -1;
                if (k->is_number_integer()) kind = getInt<uint16_t>(c, j, path, "kind", 0, 0, 0xFFFF);
                if (kind < 0)
                    c.fail(hostJson_at(path, "kind"), "expected a number or one of \"unspecified\", \"size\", \"location\", "
                                                      "\"angle\", \"arc\", \"radius\", \"diameter\", \"ordinate\", "
                                                      "\"centreMark\", \"label\", \"note\", \"leader\"");
                e.dimType = static_cast<uint16_t>(kind);
            }
            e.dimFlags = getBool(c, j, path, "textEdited", false) ? 1 : 0;
            e.font = getNamed(c, j, path, "font", c.fonts, "font");
            e.points = getPoints(c, j, path, "points", is3d);
            if (const json* s = field(j, "settings")) {
                if (!s->is_object()) c.fail(hostJson_at(path, "settings"), "expected an object of dimension properties");
                for (auto it = s->begin(); it != s->end(); ++it) {
                    uint16_t id = hostSymbStyle_dimPropFromName(it.key());
                    if (!id) c.fail(hostJson_at(hostJson_at(path, "settings"), it.key()), "unknown dimension property");
                    if (!it.value().is_number() && !it.value().is_boolean())
                        c.fail(hostJson_at(hostJson_at(path, "settings"), it.key()), "expected a number");
                    e.dimSettings.push_back({id, it.value().is_boolean() ? (it.value().get<bool>() ? 1.0 : 0.0) : it.value().get<double>()});
                }
                std::sort(e.dimSettings.begin(), e.dimSettings.end(), [](auto& a, auto& b) { return a.id < b.id; });
            }
            break;
        }
        case HOST_ELM_TAG:
            c.fail(hostJson_at(path, "type"), "tags are given in the \"tags\" list of the element they are attached to");
        case HOST_ELM_APPDATA: {
            allow({"data"}, false);
            e.graphic = false;
            std::string hex = getString(c, j, path, "data", "");
            if (!fromHex(hex, e.raw)) c.fail(hostJson_at(path, "data"), "expected an even number of hexadecimal digits");
            break;
        }
        default: {  // opaque records
            allow({"data", "graphic", "range"}, true);
            e.graphic = getBool(c, j, path, "graphic", true);
            std::string hex = getString(c, j, path, "data", "");
            if (!fromHex(hex, e.raw)) c.fail(hostJson_at(path, "data"), "expected an even number of hexadecimal digits");
            if (!e.graphic) {
                for (const char* k : graphicKeys)
                    if (field(j, k)) c.fail(hostJson_at(path, k), "a non-graphic element has no display properties");
                if (field(j, "range")) c.fail(hostJson_at(path, "range"), "a non-graphic element has no range");
            } else {
                readGraphicCommon(c, j, path, is3d, e);
                const json& r = getArray(c, j, path, "range");
                if (r.size() == 2) e.range = {toPoint(c, r[0], hostJson_at(hostJson_at(path, "range"), 0), true), toPoint(c, r[1], hostJson_at(hostJson_at(path, "range"), 1), true)};
                else if (!r.empty()) c.fail(hostJson_at(path, "range"), "expected [[low x, y, z], [high x, y, z]]");
            }
            break;
        }
    }
    if (graphic && hostElm_isLaidOutType(type)) readProperties(c, j, path, e);
    // A graphic element is drawn on a level of the file.  Non-graphic elements use the field as
    // their own (application data keeps an identifier there), so only their names are looked up.
    if (e.graphic && e.level != 0 && field(j, "level") && field(j, "level")->is_number() && !hasId(c.levels, e.level))
        c.fail(hostJson_at(path, "level"), "level " + std::to_string(e.level) + " is not defined");
    const json& links = getArray(c, j, path, "linkages");
    for (size_t i = 0; i < links.size(); ++i) {
        std::string lp = hostJson_at(hostJson_at(path, "linkages"), i);
        hostJson_allowKeys(c, links[i], lp, {"id", "userData", "data"});
        uint16_t id = getInt<uint16_t>(c, links[i], lp, "id", 0, 0, 0xFFFF);
        std::vector<uint8_t> payload;
        if (!fromHex(getString(c, links[i], lp, "data", ""), payload))
            c.fail(hostJson_at(lp, "data"), "expected an even number of hexadecimal digits");
        if (payload.size() + 4 > HOST_LINKAGE_WORDS_MASK * 2) c.fail(hostJson_at(lp, "data"), "linkage is longer than 8190 bytes");
        e.linkages.push_back(hostElm_makeLinkage(id, payload, getBool(c, links[i], lp, "userData", true)));
    }
    if (const json* t = field(j, "tags")) {
        if (!tags) c.fail(hostJson_at(path, "tags"), "tags can be attached only to a whole element, not a component");
        if (!t->is_array()) c.fail(hostJson_at(path, "tags"), "expected an array");
        for (size_t i = 0; i < t->size(); ++i) {
            std::string tp = hostJson_at(hostJson_at(path, "tags"), i);
            hostJson_allowKeys(c, (*t)[i], tp, {"set", "tag", "value", "displayed"});
            PendingTag pt{tp, getString(c, (*t)[i], tp, "set", ""), getString(c, (*t)[i], tp, "tag", ""),
                          (*t)[i].value("value", json()), getBool(c, (*t)[i], tp, "displayed", true)};
            tags->push_back(pt);
        }
    }
    if (const json* it = field(j, "items")) {
        if (!items) c.fail(hostJson_at(path, "items"), "item types can be attached only to a whole element, not a component");
        if (!it->is_array()) c.fail(hostJson_at(path, "items"), "expected an array");
        for (size_t i = 0; i < it->size(); ++i) {
            std::string ip = hostJson_at(hostJson_at(path, "items"), i);
            hostJson_allowKeys(c, (*it)[i], ip, {"library", "item", "values"});
            PendingItem pi{ip, {}};
            pi.inst.library = getString(c, (*it)[i], ip, "library", "");
            pi.inst.item = getString(c, (*it)[i], ip, "item", "");
            if (const json* v = field((*it)[i], "values")) {
                if (!v->is_object()) c.fail(hostJson_at(ip, "values"), "expected an object of property values");
                for (auto kv = v->begin(); kv != v->end(); ++kv) {
                    if (kv.value().is_string()) pi.inst.values.emplace_back(kv.key(), kv.value().get<std::string>());
                    else if (kv.value().is_number() || kv.value().is_boolean()) pi.inst.values.emplace_back(kv.key(), kv.value().dump());
                    else c.fail(hostJson_at(hostJson_at(ip, "values"), kv.key()), "expected a string, number or boolean");
                }
            }
            items->push_back(pi);
        }
    }
}

enum class StyleValue { Colour, Weight, LineStyle, Font };

// A value of a text or dimension style checked against the one numbering and the file's tables.
void checkStyleValue(const Ctx& c, const std::string& path, const char* key, uint32_t v, StyleValue kind) {
    std::string p = hostJson_at(path, key);
    switch (kind) {
        case StyleValue::Colour:
            if (!hostSymb_isValidColour(v))
                c.fail(p, "colour " + std::to_string(v) + " is none of 0-255, an extended colour 16777216-33554431 (0x01000000 | 0xRRGGBB), "
                          "ByLevel (4294967295) or ByCell (4294967294)");
            break;
        case StyleValue::Weight:
            if (v > 31 && v != HOST_WEIGHT_BYLEVEL && v != HOST_WEIGHT_BYCELL) c.fail(p, "weight " + std::to_string(v) + " is none of 0-31, ByLevel or ByCell");
            break;
        case StyleValue::LineStyle:
            if (v > 7 && v != HOST_STYLE_BYLEVEL && v != HOST_STYLE_BYCELL && !hasId(c.lineStyles, v))
                c.fail(p, "line style " + std::to_string(v) + " is none of 0-7, ByLevel, ByCell or a defined custom style");
            break;
        case StyleValue::Font:
            if (v != 0 && !hasId(c.fonts, v)) c.fail(p, "font " + std::to_string(v) + " is not defined");
            break;
    }
}

void readTables(Ctx& c, const json& root) {
    HostDgnFile* f = c.file;
    std::string why;
    if (const json* ct = field(root, "colourTable")) {
        if (!ct->is_array() || ct->size() != 256) c.fail("colourTable", "expected 256 entries of [red, green, blue]");
        HostColourTable table;
        for (size_t i = 0; i < 256; ++i) {
            const json& e = (*ct)[i];
            if (!e.is_array() || e.size() != 3) c.fail(hostJson_at("colourTable", i), "expected [red, green, blue]");
            uint8_t* parts[3] = {&table[i].red, &table[i].green, &table[i].blue};
            for (size_t k = 0; k < 3; ++k) {
                if (!e[k].is_number_integer() || e[k].get<int64_t>() < 0 || e[k].get<int64_t>() > 255)
                    c.fail(hostJson_at(hostJson_at("colourTable", i), k), "expected 0 to 255");
                *parts[k] = static_cast<uint8_t>(e[k].get<int>());
            }
        }
        if (hostSymb_setColourTable(f, table, &why) != HOST_SUCCESS) c.fail("colourTable", why);
    }
    const json& styles = getArray(c, root, "", "lineStyles");
    for (size_t i = 0; i < styles.size(); ++i) {
        std::string p = hostJson_at("lineStyles", i);
        hostJson_allowKeys(c, styles[i], p, {"number", "name"});
        HostLineStyle ls;
        ls.number = getInt<uint32_t>(c, styles[i], p, "number", 0, 0, 0xFFFFFFFFLL);
        ls.name = getString(c, styles[i], p, "name", "");
        if (hostSymb_addLineStyle(f, ls, &why) != HOST_SUCCESS) c.fail(p, why);
        c.lineStyles[hostText_lowered(ls.name)] = ls.number;
    }
    const json& levels = getArray(c, root, "", "levels");
    for (size_t i = 0; i < levels.size(); ++i) {
        std::string p = hostJson_at("levels", i);
        hostJson_allowKeys(c, levels[i], p, {"id", "name", "code", "description", "colour", "weight", "style", "displayed"});
        HostLevelInfo l;
        l.id = getInt<uint32_t>(c, levels[i], p, "id", 0, 0, 0xFFFFFFFELL);
        l.name = getString(c, levels[i], p, "name", "");
        l.code = getInt<uint32_t>(c, levels[i], p, "code", 0, 0, 0xFFFFFFFFLL);
        l.description = getString(c, levels[i], p, "description", "");
        l.colour = getSymbology(c, levels[i], p, "colour", 0, HOST_COLOUR_BYLEVEL, HOST_COLOUR_BYCELL, true);
        l.weight = getInt<uint32_t>(c, levels[i], p, "weight", 0, 0, 31);
        l.style = getLineStyle(c, levels[i], p);
        l.displayed = getBool(c, levels[i], p, "displayed", true);
        if (hostLevel_create(f, l, &why) != HOST_SUCCESS) c.fail(p, why);
        c.levels[hostText_lowered(l.name)] = l.id;
    }
    const json& fonts = getArray(c, root, "", "fonts");
    for (size_t i = 0; i < fonts.size(); ++i) {
        std::string p = hostJson_at("fonts", i);
        hostJson_allowKeys(c, fonts[i], p, {"number", "name", "fontGroup"});
        HostFont font;
        font.number = getInt<uint32_t>(c, fonts[i], p, "number", 0, 0, 0xFFFFFFFFLL);
        font.name = getString(c, fonts[i], p, "name", "");
        font.fontGroup = getInt<int>(c, fonts[i], p, "fontGroup", 0, 0, 1000);
        if (hostSymb_addFont(f, font, &why) != HOST_SUCCESS) c.fail(p, why);
        c.fonts.emplace(hostText_lowered(font.name), font.number);
    }
    const json& ts = getArray(c, root, "", "textStyles");
    for (size_t i = 0; i < ts.size(); ++i) {
        std::string p = hostJson_at("textStyles", i);
        if (!ts[i].is_object()) c.fail(p, "expected an object");
        HostTextStyle s;
        json props = ts[i];
        s.name = getString(c, props, p, "name", "");
        s.id = getInt<uint32_t>(c, props, p, "id", 0, 0, 0xFFFFFFFELL);
        props.erase("name");
        props.erase("id");
        if (props.contains("font") && props["font"].is_string()) {
            auto it = c.fonts.find(hostText_lowered(props["font"].get<std::string>()));
            if (it == c.fonts.end()) c.fail(hostJson_at(p, "font"), "font '" + props["font"].get<std::string>() + "' is not defined");
            props["font"] = it->second;
        }
        HostTextStyle defaults;
        json known = hostSymbStyle_textToJson(defaults);
        for (auto it = props.begin(); it != props.end(); ++it)
            if (!known.contains(it.key())) c.fail(hostJson_at(p, it.key()), "unknown text-style property");
        if (hostSymbStyle_textFromJson(props, s, &why) != HOST_SUCCESS) c.fail(p, why);
        checkStyleValue(c, p, "colour", s.colour, StyleValue::Colour);
        checkStyleValue(c, p, "font", s.font, StyleValue::Font);
        if (hostSymbStyle_addTextStyle(f, s, &why) != HOST_SUCCESS) c.fail(p, why);
        c.textStyles[hostText_lowered(s.name)] = s.id;
    }
    const json& ds = getArray(c, root, "", "dimensionStyles");
    for (size_t i = 0; i < ds.size(); ++i) {
        std::string p = hostJson_at("dimensionStyles", i);
        if (!ds[i].is_object()) c.fail(p, "expected an object");
        HostDimStyle s;
        json props = ds[i];
        s.name = getString(c, props, p, "name", "");
        s.id = getInt<uint32_t>(c, props, p, "id", 0, 0, 0xFFFFFFFELL);
        props.erase("name");
        props.erase("id");
        HostDimStyle defaults;
        json known = hostSymbStyle_dimToJson(defaults);
        for (auto it = props.begin(); it != props.end(); ++it)
            if (!known.contains(it.key())) c.fail(hostJson_at(p, it.key()), "unknown dimension-style property");
        if (hostSymbStyle_dimFromJson(props, s, &why) != HOST_SUCCESS) c.fail(p, why);
        checkStyleValue(c, p, "extColour", s.extColour, StyleValue::Colour);
        checkStyleValue(c, p, "termColour", s.termColour, StyleValue::Colour);
        checkStyleValue(c, p, "textColour", s.textColour, StyleValue::Colour);
        checkStyleValue(c, p, "extWeight", s.extWeight, StyleValue::Weight);
        checkStyleValue(c, p, "termWeight", s.termWeight, StyleValue::Weight);
        checkStyleValue(c, p, "textWeight", s.textWeight, StyleValue::Weight);
        checkStyleValue(c, p, "extStyle", s.extStyle, StyleValue::LineStyle);
        checkStyleValue(c, p, "termStyle", s.termStyle, StyleValue::LineStyle);
        checkStyleValue(c, p, "font", s.font, StyleValue::Font);
        if (hostSymbStyle_addDimStyle(f, s, &why) != HOST_SUCCESS) c.fail(p, why);
        c.dimStyles[hostText_lowered(s.name)] = s.id;
    }
    const json& sets = getArray(c, root, "", "tagSets");
    for (size_t i = 0; i < sets.size(); ++i) {
        std::string p = hostJson_at("tagSets", i);
        hostJson_allowKeys(c, sets[i], p, {"name", "tags"});
        HostTagSet set;
        set.name = getString(c, sets[i], p, "name", "");
        const json& tags = getArray(c, sets[i], p, "tags");
        for (size_t k = 0; k < tags.size(); ++k) {
            std::string tp = hostJson_at(hostJson_at(p, "tags"), k);
            hostJson_allowKeys(c, tags[k], tp, {"name", "type", "default", "prompt", "displayed"});
            HostTagDef d;
            d.name = getString(c, tags[k], tp, "name", "");
            std::string type = getString(c, tags[k], tp, "type", "text");
            if (type == "text") d.type = HOST_TAG_TEXT;
            else if (type == "short") d.type = HOST_TAG_SHORT;
            else if (type == "long") d.type = HOST_TAG_LONG;
            else if (type == "double") d.type = HOST_TAG_DOUBLE;
            else c.fail(hostJson_at(tp, "type"), "expected \"text\", \"short\", \"long\" or \"double\"");
            d.defaultValue = getString(c, tags[k], tp, "default", "");
            d.prompt = getString(c, tags[k], tp, "prompt", "");
            d.displayed = getBool(c, tags[k], tp, "displayed", true);
            set.tags.push_back(d);
        }
        if (hostTag_defineSet(f, set, &why) != HOST_SUCCESS) c.fail(p, why);
        c.tagSets[hostText_lowered(set.name)] = set;
    }
    const json& libs = getArray(c, root, "", "itemTypeLibraries");
    for (size_t i = 0; i < libs.size(); ++i) {
        std::string p = hostJson_at("itemTypeLibraries", i);
        hostJson_allowKeys(c, libs[i], p, {"name", "items"});
        HostItemLibrary lib;
        lib.name = getString(c, libs[i], p, "name", "");
        const json& items = getArray(c, libs[i], p, "items");
        for (size_t k = 0; k < items.size(); ++k) {
            std::string ip = hostJson_at(hostJson_at(p, "items"), k);
            hostJson_allowKeys(c, items[k], ip, {"name", "properties"});
            HostItemType t;
            t.name = getString(c, items[k], ip, "name", "");
            const json& props = getArray(c, items[k], ip, "properties");
            for (size_t q = 0; q < props.size(); ++q) {
                std::string pp = hostJson_at(hostJson_at(ip, "properties"), q);
                hostJson_allowKeys(c, props[q], pp, {"name", "type"});
                t.properties.push_back({getString(c, props[q], pp, "name", ""), getString(c, props[q], pp, "type", "string")});
            }
            lib.items.push_back(t);
        }
        if (hostItem_defineLibrary(f, lib, &why) != HOST_SUCCESS) c.fail(p, why);
    }
    const json& cells = getArray(c, root, "", "cellLibraries");
    for (size_t i = 0; i < cells.size(); ++i) {
        if (!cells[i].is_string() || cells[i].get<std::string>().empty()) c.fail(hostJson_at("cellLibraries", i), "expected a path");
        if (hostCell_attachLibrary(f, cells[i].get<std::string>(), &why) != HOST_SUCCESS) c.fail(hostJson_at("cellLibraries", i), why);
    }
}

void readModel(Ctx& c, const json& jm, const std::string& p) {
    hostJson_allowKeys(c, jm, p,
              {"name", "description", "kind", "is3d", "uorPerMaster", "masterUnit", "subUnit", "subPerMaster", "globalOrigin",
               "annotationScale", "annotationScaleOn", "decimalPlaces", "references", "elements"});
    HostModelInfo m;
    m.name = getString(c, jm, p, "name", "");
    m.description = getString(c, jm, p, "description", "");
    std::string kind = getString(c, jm, p, "kind", "design");
    if (kind == "design") m.kind = HOST_MODEL_DESIGN;
    else if (kind == "sheet") m.kind = HOST_MODEL_SHEET;
    else c.fail(hostJson_at(p, "kind"), "expected \"design\" or \"sheet\"");
    m.is3d = getBool(c, jm, p, "is3d", false);
    m.uorPerMaster = getNumber(c, jm, p, "uorPerMaster", m.uorPerMaster);
    m.masterUnit = getString(c, jm, p, "masterUnit", m.masterUnit);
    m.subUnit = getString(c, jm, p, "subUnit", m.subUnit);
    m.subPerMaster = getNumber(c, jm, p, "subPerMaster", m.subPerMaster);
    m.globalOrigin = getPoint(c, jm, p, "globalOrigin", true);
    m.annotationScale = getNumber(c, jm, p, "annotationScale", 1);
    m.annotationScaleOn = getBool(c, jm, p, "annotationScaleOn", false);
    std::string why;
    if (hostModel_create(c.file, m, &why) != HOST_SUCCESS) c.fail(p, why);
    HostModelRef* model = hostModel_get(c.file, m.id);
    if (jm.contains("decimalPlaces") &&
        hostDgnProps_setDecimalPlaces(model, getInt<int>(c, jm, p, "decimalPlaces", HOST_DECIMALS_DEFAULT, 0, HOST_DECIMALS_MAX),
                                      &why) != HOST_SUCCESS)
        c.fail(hostJson_at(p, "decimalPlaces"), why);
    const json& refs = getArray(c, jm, p, "references");
    for (size_t i = 0; i < refs.size(); ++i) {
        std::string rp = hostJson_at(hostJson_at(p, "references"), i);
        hostJson_allowKeys(c, refs[i], rp,
                  {"file", "model", "logicalName", "description", "scale", "nestDepth", "displayed", "clip", "origin", "slot"});
        HostRefInfo r;
        r.file = getString(c, refs[i], rp, "file", "");
        r.modelName = getString(c, refs[i], rp, "model", "");
        r.logicalName = getString(c, refs[i], rp, "logicalName", "");
        r.description = getString(c, refs[i], rp, "description", "");
        r.scale = getNumber(c, refs[i], rp, "scale", 1);
        r.nestDepth = getInt<int>(c, refs[i], rp, "nestDepth", 0, 0, 99);
        r.displayed = getBool(c, refs[i], rp, "displayed", true);
        r.clip = getPoints(c, refs[i], rp, "clip", false);
        r.origin = getPoint(c, refs[i], rp, "origin", true);
        r.slot = getInt<uint32_t>(c, refs[i], rp, "slot", 0, 0, 0xFFFFFFFFLL);
        if (hostRef_attach(model, r, &why) != HOST_SUCCESS) c.fail(rp, why);
    }
    const json& elements = getArray(c, jm, p, "elements");
    c.sharedCellUses.clear();
    c.patternCellUses.clear();
    c.sharedCellDefs.clear();
    for (size_t i = 0; i < elements.size(); ++i) {
        std::string ep = hostJson_at(hostJson_at(p, "elements"), i);
        HostElmNode node;
        std::vector<PendingTag> tags;
        std::vector<PendingItem> items;
        readElement(c, elements[i], ep, m.is3d, node, &tags, &items, model);
        HostElmDescr d;
        if (hostElmdscr_build(node, d.bytes, &why) != HOST_SUCCESS) c.fail(ep, why);
        if (hostElmdscr_append(model, d, &why) != HOST_SUCCESS) c.fail(ep, why);
        uint64_t id = hostElm_get64(d.bytes.data(), HOST_ELM_OFS_ID);
        for (auto& t : tags) {
            auto it = c.tagSets.find(hostText_lowered(t.set));
            if (it == c.tagSets.end()) c.fail(hostJson_at(t.path, "set"), "tag set '" + t.set + "' is not defined");
            const HostTagDef* def = nullptr;
            for (auto& td : it->second.tags)
                if (td.name == t.tag) def = &td;
            if (!def) c.fail(hostJson_at(t.path, "tag"), "tag set '" + t.set + "' has no tag '" + t.tag + "'");
            HostTagValue v;
            v.setName = it->second.name;
            v.tagName = t.tag;
            v.type = def->type;
            v.displayed = t.displayed;
            if (def->type == HOST_TAG_TEXT) {
                if (!t.value.is_string()) c.fail(hostJson_at(t.path, "value"), "expected a string for a text tag");
                v.text = t.value.get<std::string>();
            } else if (def->type == HOST_TAG_DOUBLE) {
                if (!t.value.is_number()) c.fail(hostJson_at(t.path, "value"), "expected a number");
                v.number = t.value.get<double>();
            } else {
                int64_t lo = def->type == HOST_TAG_SHORT ? -32768 : INT32_MIN, hi = def->type == HOST_TAG_SHORT ? 32767 : INT32_MAX;
                if (!t.value.is_number_integer() || t.value.get<int64_t>() < lo || t.value.get<int64_t>() > hi)
                    c.fail(hostJson_at(t.path, "value"), "expected an integer from " + std::to_string(lo) + " to " + std::to_string(hi));
                v.number = static_cast<double>(t.value.get<int64_t>());
            }
            if (hostTag_attach(model, d.filePos, v, nullptr, &why) != HOST_SUCCESS) c.fail(t.path, why);
        }
        for (auto& pi : items)
            if (hostItem_attach(c.file, id, pi.inst, &why) != HOST_SUCCESS) c.fail(pi.path, why);
    }
    // A shared-cell instance draws its definition, which must be in the same model.
    for (auto& [path, name] : c.sharedCellUses)
        if (!c.sharedCellDefs.count(hostText_lowered(name)))
            c.fail(path, "shared cell '" + name + "' has no shared-cell definition in model '" + m.name + "'");
    // A pattern cell is a shared-cell definition of the model or a cell of an attached library.
    for (auto& [path, name] : c.patternCellUses) {
        if (c.sharedCellDefs.count(hostText_lowered(name))) continue;
        HostCellDef def;
        std::string libWhy;
        if (hostCell_find(c.file, name, def, &libWhy) != HOST_SUCCESS)
            c.fail(path, "pattern cell '" + name + "' is neither a shared-cell definition of model '" + m.name + "' nor in a cell library: " +
                             libWhy);
    }
}

void readDocument(Ctx& c, const json& root) {
    hostJson_allowKeys(c, root, "(top)",
              {"version", "colourTable", "levels", "lineStyles", "fonts", "textStyles", "dimensionStyles", "tagSets",
               "itemTypeLibraries", "cellLibraries", "isCellLibrary", "models"});
    int version = getInt<int>(c, root, "", "version", HOST_DGNJSON_VERSION, 1, 1000000);
    if (version > HOST_DGNJSON_VERSION)
        c.fail("version", "version " + std::to_string(version) + " is newer than this host reads (" +
                              std::to_string(HOST_DGNJSON_VERSION) + ")");
    readTables(c, root);
    if (getBool(c, root, "", "isCellLibrary", false)) {
        std::string why;
        if (hostDgnProps_setCellLibrary(c.file, true, &why) != HOST_SUCCESS) c.fail("isCellLibrary", why);
    }
    const json& models = getArray(c, root, "", "models");
    if (models.empty()) c.fail("models", "a design file needs at least one model");
    for (size_t i = 0; i < models.size(); ++i) readModel(c, models[i], hostJson_at("models", i));
}

// ======================= dump =======================

json point(const HostPoint& p, bool is3d) { return is3d ? json::array({p.x, p.y, p.z}) : json::array({p.x, p.y}); }

json symbologyValue(uint32_t v, uint32_t byLevel, uint32_t byCell, bool rgb) {
    if (v == byLevel) return "ByLevel";
    if (v == byCell) return "ByCell";
    if (rgb && hostSymb_isExtendedColour(v)) {
        uint32_t c = v & HOST_COLOUR_RGB_MASK;
        return json::array({c >> 16, (c >> 8) & 0xFF, c & 0xFF});
    }
    return v;
}

struct Names {
    std::map<uint32_t, std::string> levels, fonts, lineStyles, textStyles, dimStyles;
};

Names namesOf(HostDgnFile* f) {
    Names n;
    for (auto& l : hostLevel_list(f)) n.levels[l.id] = l.name;
    for (auto& font : hostSymb_fonts(f)) n.fonts.emplace(font.number, font.name);
    for (auto& ls : hostSymb_lineStyles(f)) n.lineStyles[ls.number] = ls.name;
    for (auto& s : hostSymbStyle_textStyles(f)) n.textStyles[s.id] = s.name;
    for (auto& s : hostSymbStyle_dimStyles(f)) n.dimStyles[s.id] = s.name;
    return n;
}

// A font is written by name only when that name picks this font again on import.
json fontValue(const Names& n, uint32_t font) {
    auto it = n.fonts.find(font);
    if (it == n.fonts.end()) return font;
    for (auto& [num, name] : n.fonts)
        if (hostText_lowered(name) == hostText_lowered(it->second)) return num == font ? json(it->second) : json(font);
    return font;
}

json namedValue(const std::map<uint32_t, std::string>& names, uint32_t id) {
    auto it = names.find(id);
    return it == names.end() ? json(id) : json(it->second);
}

void writeOrientation(json& j, const HostElmInfo& e, bool is3d) {
    if (is3d) j["quaternion"] = json::array({e.quat[0], e.quat[1], e.quat[2], e.quat[3]});
    else j["rotation"] = e.rotation;
}

void writeTextFlags(json& j, uint16_t f) {
    if (f & HOST_TEXTFLAG_UNDERLINE) j["underline"] = true;
    if (f & HOST_TEXTFLAG_OVERLINE) j["overline"] = true;
    if (f & HOST_TEXTFLAG_BOLD) j["bold"] = true;
    if (f & HOST_TEXTFLAG_ITALIC) j["italic"] = true;
    if (f & HOST_TEXTFLAG_VIEW_INDEPENDENT) j["viewIndependent"] = true;
}

void writeOverrides(json& j, uint32_t mask) {
    if (!mask) return;
    json a = json::array();
    for (auto& o : kOverrides)
        if (mask & o.bit) a.push_back(o.name);
    j["overrides"] = a;
}

void writeCellPlacement(json& j, const HostElmInfo& e, bool is3d) {
    j["name"] = e.name;
    j["origin"] = point(e.origin, is3d);
    j["scale"] = json::array({e.scale[0], e.scale[1], e.scale[2]});
    j["angles"] = json::array({e.angles[0], e.angles[1], e.angles[2]});
    if (e.annotationScale != 1) j["annotationScale"] = e.annotationScale;
    if (e.cellFlags & HOST_CELLFLAG_POINT) j["pointCell"] = true;
    if (e.cellFlags & HOST_CELLFLAG_ANNOTATION) j["annotationCell"] = true;
    if (e.cellFlags & HOST_CELLFLAG_ANNOTATION_SCALE_ON) j["annotationScaleOn"] = true;
    if (e.cellFlags & HOST_CELLFLAG_VIEW_INDEPENDENT) j["viewIndependent"] = true;
}

void writeProperties(json& j, const HostElmInfo& e) {
    if (e.fillType != HOST_FILL_NONE) {
        j["fill"] = hostElm_fillName(e.fillType);
        j["fillColour"] = symbologyValue(e.fillColour, HOST_COLOUR_BYLEVEL, HOST_COLOUR_BYCELL, true);
    }
    if (e.patternKind != HOST_PATTERN_NONE) {
        json p{{"kind", hostElm_patternName(e.patternKind)}};
        if (e.patternKind == HOST_PATTERN_CELL) {
            p["cell"] = e.patternCell;
            p["scale"] = e.patternScale;
        }
        p["spacing"] = e.patternSpacing;
        p["angle"] = e.patternAngle;
        if (e.patternKind != HOST_PATTERN_HATCH || e.patternSpacing2 != 0 || e.patternAngle2 != 0) {
            p["spacing2"] = e.patternSpacing2;
            p["angle2"] = e.patternAngle2;
        }
        j["pattern"] = p;
    }
    if (e.lineStyleScale != 0) j["lineStyleScale"] = e.lineStyleScale;
}

json elementToJson(const Names& n, const HostElmNode& node) {
    const HostElmInfo& e = node.info;
    bool is3d = e.graphic && (e.properties & HOST_ELMPROP_3D);
    json j;
    j["type"] = hostElm_isLaidOutType(e.type) ? json(hostElm_typeKey(e.type)) : json(e.type);
    j["level"] = namedValue(n.levels, e.level);
    if (e.locked) j["locked"] = true;
    uint16_t book = e.bookkeeping & static_cast<uint16_t>(~HOST_ELMFLAG_COMPONENT);
    if (book) j["bookkeeping"] = book;
    if (e.graphic) {
        j["colour"] = symbologyValue(e.colour, HOST_COLOUR_BYLEVEL, HOST_COLOUR_BYCELL, true);
        j["weight"] = symbologyValue(e.weight, HOST_WEIGHT_BYLEVEL, HOST_WEIGHT_BYCELL, false);
        j["style"] = e.style == HOST_STYLE_BYLEVEL ? json("ByLevel")
                     : e.style == HOST_STYLE_BYCELL ? json("ByCell")
                                                    : namedValue(n.lineStyles, e.style);
        if (e.graphicGroup) j["graphicGroup"] = e.graphicGroup;
        if (e.priority) j["priority"] = e.priority;
        if (e.properties & HOST_ELMPROP_CLASS_MASK) j["class"] = e.properties & HOST_ELMPROP_CLASS_MASK;
        if (e.properties & HOST_ELMPROP_INVISIBLE) j["invisible"] = true;
        if (e.properties & HOST_ELMPROP_NEW) j["new"] = true;
        if (e.properties & HOST_ELMPROP_MODIFIED) j["modified"] = true;
        if (!(e.properties & HOST_ELMPROP_SNAPPABLE)) j["snappable"] = false;
        if (e.properties & HOST_ELMPROP_HOLE) j["hole"] = true;
    }
    json pts = json::array();
    for (auto& p : e.points) pts.push_back(point(p, is3d));
    switch (e.type) {
        case HOST_ELM_LINE:
        case HOST_ELM_LINESTRING:
        case HOST_ELM_SHAPE:
        case HOST_ELM_CURVE:
        case HOST_ELM_POINTSTRING:
            j["points"] = pts;
            break;
        case HOST_ELM_BSPLINE:
            j["points"] = pts;
            j["order"] = e.order;
            if (e.splineFlags & 1) j["closed"] = true;
            break;
        case HOST_ELM_ELLIPSE:
        case HOST_ELM_ARC:
            j["origin"] = point(e.origin, is3d);
            j["primary"] = e.primary;
            j["secondary"] = e.secondary;
            writeOrientation(j, e, is3d);
            if (e.type == HOST_ELM_ARC) {
                j["start"] = e.startAngle;
                j["sweep"] = e.sweepAngle;
            }
            break;
        case HOST_ELM_TEXT: {
            j["text"] = e.text;
            j["font"] = fontValue(n, e.font);
            j["justification"] = e.justification;
            j["width"] = e.width;
            j["height"] = e.height;
            j["origin"] = point(e.origin, is3d);
            writeOrientation(j, e, is3d);
            if (e.lineSpacing) j["lineSpacing"] = e.lineSpacing;
            if (e.lineSpacingType) j["lineSpacingType"] = e.lineSpacingType;
            if (e.slant) j["slant"] = e.slant;
            if (e.textStyle) j["textStyle"] = namedValue(n.textStyles, e.textStyle);
            writeOverrides(j, e.overrideMask);
            if (e.overrideColour != HOST_COLOUR_NONE)
                j["overrideColour"] = symbologyValue(e.overrideColour, HOST_COLOUR_BYLEVEL, HOST_COLOUR_BYCELL, true);
            writeTextFlags(j, e.textFlags);
            if (!e.edfs.empty()) {
                json f = json::array();
                for (auto& d : e.edfs) f.push_back({{"start", d.start}, {"length", d.length}, {"justification", d.justification}});
                j["fields"] = f;
            }
            break;
        }
        case HOST_ELM_TEXTNODE:
            j["font"] = fontValue(n, e.font);
            j["justification"] = e.justification;
            if (e.lineSpacingType) j["lineSpacingType"] = e.lineSpacingType;
            if (e.nodeNumber) j["nodeNumber"] = e.nodeNumber;
            if (e.maxLineLength) j["maxLineLength"] = e.maxLineLength;
            j["width"] = e.width;
            j["height"] = e.height;
            j["origin"] = point(e.origin, is3d);
            writeOrientation(j, e, is3d);
            if (e.lineSpacing) j["lineSpacing"] = e.lineSpacing;
            if (e.slant) j["slant"] = e.slant;
            if (e.textStyle) j["textStyle"] = namedValue(n.textStyles, e.textStyle);
            writeOverrides(j, e.overrideMask);
            writeTextFlags(j, e.textFlags);
            if (e.textFrame != HOST_FRAME_NONE) j["frame"] = hostElm_frameName(e.textFrame);
            break;
        case HOST_ELM_CELL:
        case HOST_ELM_SHAREDCELLDEF:
        case HOST_ELM_SHAREDCELL:
            writeCellPlacement(j, e, is3d);
            break;
        case HOST_ELM_DIMENSION: {
            j["dimStyle"] = e.dimStyle ? namedValue(n.dimStyles, e.dimStyle) : json(0);
            if (e.dimType) j["kind"] = hostElm_dimKindName(e.dimType).empty() ? json(e.dimType) : json(hostElm_dimKindName(e.dimType));
            if (e.dimFlags & 1) j["textEdited"] = true;
            j["font"] = fontValue(n, e.font);
            j["points"] = pts;
            if (!e.dimSettings.empty()) {
                json s = json::object();
                for (auto& set : e.dimSettings) {
                    std::string name = hostSymbStyle_dimPropName(set.id);
                    s[name.empty() ? "property" + std::to_string(set.id) : name] = set.value;
                }
                j["settings"] = s;
            }
            break;
        }
        case HOST_ELM_CHAIN:
        case HOST_ELM_COMPLEXSHAPE:
            break;
        case HOST_ELM_TAG:
            j["target"] = e.tagTarget;
            j["set"] = e.tagSet;
            j["tag"] = e.tagName;
            j["value"] = e.tagType == HOST_TAG_TEXT ? json(e.tagText) : json(e.tagNumber);
            break;
        case HOST_ELM_APPDATA:
            j["data"] = toHex(e.raw.data(), e.raw.size());
            break;
        default:
            j["graphic"] = e.graphic;
            j["data"] = toHex(e.raw.data(), e.raw.size());
            if (e.graphic) j["range"] = json::array({point(e.range.low, true), point(e.range.high, true)});
            break;
    }
    if (e.graphic && hostElm_isLaidOutType(e.type)) writeProperties(j, e);
    if (hostElm_isComplexType(e.type)) {
        json comps = json::array();
        for (auto& c : node.components) comps.push_back(elementToJson(n, c));
        j["components"] = comps;
    }
    if (!e.linkages.empty()) {
        json links = json::array();
        for (auto& l : e.linkages)
            links.push_back({{"id", hostElm_get16(l.data(), 2)},
                             {"userData", (hostElm_get16(l.data(), 0) & HOST_LINKAGE_USERDATA) != 0},
                             {"data", toHex(l.data() + 4, l.size() - 4)}});
        j["linkages"] = links;
    }
    return j;
}

json tagValueJson(const HostElmInfo& t) {
    json v{{"set", t.tagSet}, {"tag", t.tagName}};
    if (t.tagType == HOST_TAG_TEXT) v["value"] = t.tagText;
    else if (t.tagType == HOST_TAG_DOUBLE) v["value"] = t.tagNumber;
    else v["value"] = static_cast<int64_t>(t.tagNumber);
    if (!(t.tagFlags & 1)) v["displayed"] = false;
    return v;
}

std::string number(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

const char* tagTypeName(uint16_t t) {
    switch (t) {
        case HOST_TAG_SHORT: return "short";
        case HOST_TAG_LONG: return "long";
        case HOST_TAG_DOUBLE: return "double";
        default: return "text";
    }
}

}  // namespace

// ======================= public =======================

std::string hostDgnJson_validUtf8(const std::string& text, bool* replaced) {
    // The JSON writer is the one judge of valid UTF-8 here: it refuses what it cannot write, and
    // with the replace handler writes each broken sequence as U+FFFD.
    if (replaced) *replaced = false;
    try {
        (void)json(text).dump();
        return text;
    } catch (const json::type_error&) {
    }
    if (replaced) *replaced = true;
    return json::parse(json(text).dump(-1, ' ', false, json::error_handler_t::replace)).get<std::string>();
}

void hostDgnJson_replaceInvalidUtf8(json& j, std::vector<std::string>& places, const std::string& path) {
    bool replaced = false;
    if (j.is_string()) {
        std::string fixed = hostDgnJson_validUtf8(j.get_ref<const std::string&>(), &replaced);
        if (replaced) {
            j = fixed;
            places.push_back(path.empty() ? "(top)" : path);
        }
    } else if (j.is_array()) {
        for (size_t i = 0; i < j.size(); ++i) hostDgnJson_replaceInvalidUtf8(j[i], places, hostJson_at(path, i));
    } else if (j.is_object()) {
        bool badKey = false;
        for (auto it = j.begin(); it != j.end() && !badKey; ++it) hostDgnJson_validUtf8(it.key(), &badKey);
        if (!badKey) {
            for (auto it = j.begin(); it != j.end(); ++it) hostDgnJson_replaceInvalidUtf8(it.value(), places, hostJson_at(path, it.key()));
            return;
        }
        json fixedObject = json::object();
        for (auto it = j.begin(); it != j.end(); ++it) {
            std::string key = hostDgnJson_validUtf8(it.key(), &replaced);
            if (replaced) places.push_back(hostJson_at(path, key) + " (the name)");
            json value = it.value();
            hostDgnJson_replaceInvalidUtf8(value, places, hostJson_at(path, key));
            fixedObject[key] = std::move(value);
        }
        j = std::move(fixedObject);
    }
}

int hostDgnJson_importText(const std::string& text, const std::string& sourceName, const std::string& outPath, bool replace,
                           std::string* err) {
    json root;
    try {
        root = json::parse(text);
    } catch (const json::exception& e) {
        if (err) *err = sourceName + ": not valid JSON: " + e.what();
        return HOST_ERROR;
    }
    std::error_code ec;
    if (!replace && fs::exists(outPath, ec)) {
        if (err) *err = "'" + outPath + "' already exists; nothing was written";
        return HOST_ERROR;
    }
    // The file is built under a temporary name beside the target and renamed into place at the end.
    fs::path target(outPath);
    fs::path tmp = target.parent_path() / ("." + target.filename().string() + ".import-" + std::to_string(getpid()));
    fs::remove(tmp, ec);
    Ctx c;
    c.source = sourceName;
    std::string why;
    if (hostDgn_create(tmp.string(), &c.file, &why) != HOST_SUCCESS) {
        if (err) *err = "cannot create '" + outPath + "': " + why;
        return HOST_ERROR;
    }
    // The file is relative to the target's folder for references and cell libraries.
    bool ok = true;
    try {
        if (hostDgn_batchBegin(c.file, &why) != HOST_SUCCESS) throw HostJsonError{why};
        readDocument(c, root);
        if (hostDgn_batchCommit(c.file, &why) != HOST_SUCCESS) throw HostJsonError{why};
    } catch (const HostJsonError& e) {
        ok = false;
        if (err) *err = e.text;
    } catch (const std::exception& e) {
        ok = false;
        if (err) *err = sourceName + ": " + e.what();
    }
    hostDgn_close(c.file);
    if (ok) {
        fs::rename(tmp, target, ec);
        if (ec) {
            ok = false;
            if (err) *err = "cannot write '" + outPath + "': " + ec.message();
        }
    }
    if (!ok) fs::remove(tmp, ec);
    return ok ? HOST_SUCCESS : HOST_ERROR;
}

int hostDgnJson_import(const std::string& jsonPath, const std::string& outPath, bool replace, std::string* err) {
    std::ifstream in(jsonPath, std::ios::binary);
    if (!in) {
        if (err) *err = "cannot read '" + jsonPath + "'";
        return HOST_ERROR;
    }
    std::ostringstream s;
    s << in.rdbuf();
    return hostDgnJson_importText(s.str(), "'" + jsonPath + "'", outPath, replace, err);
}

json hostDgnJson_elementToJson(HostDgnFile* file, const HostElmNode& node) { return elementToJson(namesOf(file), node); }

int hostDgnJson_dump(HostDgnFile* f, bool withIds, json& out, std::string* err) {
    Names n = namesOf(f);
    std::string problems;
    auto addProblem = [&problems](const std::string& text) {
        if (!problems.empty()) problems += '\n';
        problems += text;
    };
    // Tables that cannot be read would be written as empty: say so.
    std::vector<HostDgnDamage> damage;
    hostDgnCheck_tables(f, damage);
    for (auto& d : damage) addProblem(hostDgnCheck_text(f, d));
    out = json::object();
    out["version"] = HOST_DGNJSON_VERSION;
    HostColourTable table;
    hostSymb_getColourTable(f, table);
    json ct = json::array();
    for (auto& c : table) ct.push_back({c.red, c.green, c.blue});
    // The table a new file starts with is left out: importing without one gives it again.
    if (!(table == hostSymb_defaultColourTable())) out["colourTable"] = ct;
    json levels = json::array();
    for (auto& l : hostLevel_list(f)) {
        json jl{{"id", l.id}, {"name", l.name}};
        if (l.code) jl["code"] = l.code;
        if (!l.description.empty()) jl["description"] = l.description;
        jl["colour"] = symbologyValue(l.colour, HOST_COLOUR_BYLEVEL, HOST_COLOUR_BYCELL, true);
        jl["weight"] = l.weight;
        jl["style"] = namedValue(n.lineStyles, l.style);
        if (!l.displayed) jl["displayed"] = false;
        levels.push_back(jl);
    }
    out["levels"] = levels;
    json styles = json::array();
    for (auto& ls : hostSymb_lineStyles(f)) styles.push_back({{"number", ls.number}, {"name", ls.name}});
    out["lineStyles"] = styles;
    json fonts = json::array();
    for (auto& font : hostSymb_fonts(f)) fonts.push_back({{"number", font.number}, {"name", font.name}, {"fontGroup", font.fontGroup}});
    out["fonts"] = fonts;
    json ts = json::array();
    for (auto& s : hostSymbStyle_textStyles(f)) {
        json j = hostSymbStyle_textToJson(s);
        j["id"] = s.id;
        j["name"] = s.name;
        ts.push_back(j);
    }
    out["textStyles"] = ts;
    json ds = json::array();
    for (auto& s : hostSymbStyle_dimStyles(f)) {
        json j = hostSymbStyle_dimToJson(s);
        j["id"] = s.id;
        j["name"] = s.name;
        ds.push_back(j);
    }
    out["dimensionStyles"] = ds;
    json sets = json::array();
    for (auto& s : hostTag_sets(f)) {
        json tags = json::array();
        for (auto& t : s.tags)
            tags.push_back({{"name", t.name}, {"type", tagTypeName(t.type)}, {"default", t.defaultValue}, {"prompt", t.prompt},
                            {"displayed", t.displayed}});
        sets.push_back({{"name", s.name}, {"tags", tags}});
    }
    out["tagSets"] = sets;
    json libs = json::array();
    for (auto& lib : hostItem_libraries(f)) {
        json items = json::array();
        for (auto& it : lib.items) {
            json props = json::array();
            for (auto& p : it.properties) props.push_back({{"name", p.name}, {"type", p.type}});
            items.push_back({{"name", it.name}, {"properties", props}});
        }
        libs.push_back({{"name", lib.name}, {"items", items}});
    }
    out["itemTypeLibraries"] = libs;
    out["cellLibraries"] = hostCell_libraries(f);
    if (hostDgnProps_isCellLibrary(f)) out["isCellLibrary"] = true;
    json models = json::array();
    for (auto& mi : hostModel_list(f)) {
        HostModelRef* model = hostModel_get(f, mi.id);
        json jm{{"name", mi.name},
                {"description", mi.description},
                {"kind", mi.kind == HOST_MODEL_SHEET ? "sheet" : "design"},
                {"is3d", mi.is3d},
                {"uorPerMaster", mi.uorPerMaster},
                {"masterUnit", mi.masterUnit},
                {"subUnit", mi.subUnit},
                {"subPerMaster", mi.subPerMaster},
                {"globalOrigin", point(mi.globalOrigin, true)},
                {"annotationScale", mi.annotationScale},
                {"annotationScaleOn", mi.annotationScaleOn}};
        if (int places = hostDgnProps_decimalPlaces(model); places != HOST_DECIMALS_DEFAULT) jm["decimalPlaces"] = places;
        json refs = json::array();
        for (auto& r : hostRef_list(model)) {
            json jr{{"slot", r.slot}, {"file", r.file}, {"model", r.modelName}, {"logicalName", r.logicalName}};
            if (!r.description.empty()) jr["description"] = r.description;
            jr["scale"] = r.scale;
            jr["nestDepth"] = r.nestDepth;
            if (!r.displayed) jr["displayed"] = false;
            if (!r.clip.empty()) {
                json clip = json::array();
                for (auto& p : r.clip) clip.push_back(point(p, false));
                jr["clip"] = clip;
            }
            if (!(r.origin == HostPoint{})) jr["origin"] = point(r.origin, true);
            refs.push_back(jr);
        }
        jm["references"] = refs;
        // Tags are written with the element they are attached to; elements in file order.
        std::vector<std::pair<uint32_t, HostElmNode>> nodes;
        std::map<uint64_t, size_t> byId;
        std::vector<std::pair<uint64_t, HostElmInfo>> tags;
        HostScanCriteria crit;
        std::string why;
        HostScan* scan = hostScan_begin(model, crit, &why);
        HostScanHit hit;
        for (int rc; scan && (rc = hostScan_next(scan, hit, &why)) != HOST_SCAN_END;) {
            HostElmNode node;
            if (rc != HOST_SUCCESS || hostElmdscr_decode(hit.bytes, hit.size, node, &why) != HOST_SUCCESS) {
                addProblem(rc != HOST_SUCCESS ? why
                                              : hostDgnDb_where(model) + ", file position " + std::to_string(hit.filePos) + ": " + why);
                continue;
            }
            if (node.info.type == HOST_ELM_TAG) {
                tags.emplace_back(node.info.tagTarget, node.info);
                continue;
            }
            byId[node.info.id] = nodes.size();
            nodes.emplace_back(hit.filePos, std::move(node));
        }
        hostScan_end(scan);
        std::vector<json> elements;
        for (auto& [pos, node] : nodes) {
            json je = elementToJson(n, node);
            if (withIds) {
                je["id"] = node.info.id;
                je["filePos"] = pos;
            }
            auto items = hostItem_list(f, node.info.id);
            if (!items.empty()) {
                json ji = json::array();
                for (auto& it : items) {
                    json values = json::object();
                    for (auto& [k, v] : it.values) values[k] = v;
                    ji.push_back({{"library", it.library}, {"item", it.item}, {"values", values}});
                }
                je["items"] = ji;
            }
            elements.push_back(std::move(je));
        }
        for (auto& [target, t] : tags) {
            auto it = byId.find(target);
            if (it == byId.end()) {
                addProblem(hostDgnDb_where(model) + ": tag '" + t.tagSet + "." + t.tagName + "' is attached to element " +
                           std::to_string(target) + ", which is not in the model; left out");
                continue;
            }
            elements[it->second]["tags"].push_back(tagValueJson(t));
        }
        jm["elements"] = elements;
        models.push_back(jm);
    }
    out["models"] = models;
    // Almost every file is valid UTF-8 throughout: one trial serialisation settles that, and only
    // a file that fails it is walked string by string.
    std::vector<std::string> places;
    bool clean = true;
    try {
        (void)out.dump();
    } catch (const json::type_error&) {
        clean = false;
    }
    if (!clean) hostDgnJson_replaceInvalidUtf8(out, places);
    for (auto& place : places) addProblem(hostDgnDb_where(f) + ": " + place + ": not valid UTF-8; written with U+FFFD in its place");
    if (!problems.empty()) {
        if (err) *err = problems;
        return HOST_ERROR;
    }
    return HOST_SUCCESS;
}

int hostDgnJson_info(HostDgnFile* f, std::ostream& out, std::string* err) {
    std::string problems;
    auto addProblem = [&problems](const std::string& text) {
        if (!problems.empty()) problems += '\n';
        problems += text;
    };
    // Names come from the file: written with U+FFFD for what is not UTF-8, and reported.
    auto safe = [&](const std::string& text, const std::string& what) {
        bool replaced = false;
        std::string s = hostDgnJson_validUtf8(text, &replaced);
        if (replaced) addProblem(hostDgnDb_where(f) + ": " + what + " is not valid UTF-8; shown with U+FFFD in its place");
        return s;
    };
    // Tables that cannot be read would show as empty: say so instead.
    std::vector<HostDgnDamage> damage;
    hostDgnCheck_tables(f, damage);
    for (auto& d : damage) addProblem(hostDgnCheck_text(f, d));
    HostDgnHeader h;
    if (hostDgn_header(f, h) != HOST_SUCCESS) {
        if (err) *err = (problems.empty() ? "" : problems + "\n") + hostDgnDb_where(f) + ": cannot read the file header";
        return HOST_ERROR;
    }
    out << "File: " << safe(hostDgn_path(f), "the file name") << "\n";
    out << "Format version: " << h.formatVersion;
    if (hostDgn_openedVersion(f) != h.formatVersion) out << " (converted from " << hostDgn_openedVersion(f) << " when opened)";
    out << "\n";
    auto levels = hostLevel_list(f);
    out << "Levels: " << levels.size() << "\n";
    for (auto& lib : hostCell_libraries(f)) out << "Cell library: " << safe(lib, "a cell library path") << "\n";
    for (auto& mi : hostModel_list(f)) {
        HostModelRef* model = hostModel_get(f, mi.id);
        std::string name = safe(mi.name, "the name of model " + std::to_string(mi.id));
        out << "Model " << mi.id << " '" << name << "' (" << (mi.kind == HOST_MODEL_SHEET ? "sheet" : "design") << ", "
            << (mi.is3d ? "3D" : "2D") << ")\n";
        // Every element is decoded, so that the counts hold only elements that can be read.
        std::map<int, int64_t> byType;
        std::map<std::string, int64_t> byProperty;
        int64_t total = 0, damaged = 0;
        HostScanCriteria crit;
        crit.components = true;
        std::string why;
        HostScan* scan = hostScan_begin(model, crit, &why);
        if (!scan) addProblem(why);
        HostScanHit hit;
        uint32_t lastPos = 0;
        bool lastBad = false;
        for (int rc; scan && (rc = hostScan_next(scan, hit, &why)) != HOST_SCAN_END;) {
            if (rc != HOST_SUCCESS) {
                addProblem(why);
                ++damaged;
                continue;
            }
            bool header = hit.offset == 0;
            if (header) {
                lastPos = hit.filePos;
                HostElmNode node;
                lastBad = hostElmdscr_decode(hit.bytes, hit.size, node, &why) != HOST_SUCCESS;
                if (lastBad) {
                    addProblem(hostDgnDb_where(model) + ", file position " + std::to_string(hit.filePos) + ": " + why);
                    ++damaged;
                    continue;
                }
                ++total;
                ++byType[node.info.type];
            }
            if (lastBad && hit.filePos == lastPos) continue;
            HostElmInfo e;
            size_t recBytes = hostElm_recordBytes(hit.bytes + hit.offset, hit.size - hit.offset);
            if (hostElm_decode(hit.bytes + hit.offset, recBytes, e, nullptr) != HOST_SUCCESS) continue;
            if (e.fillType != HOST_FILL_NONE) ++byProperty["fill " + hostElm_fillName(e.fillType)];
            if (e.patternKind != HOST_PATTERN_NONE) ++byProperty["pattern " + hostElm_patternName(e.patternKind)];
            if (e.lineStyleScale != 0) ++byProperty["custom line-style scale"];
            bool textLike = e.type == HOST_ELM_TEXT || e.type == HOST_ELM_TEXTNODE;
            bool cellLike = e.type == HOST_ELM_CELL || e.type == HOST_ELM_SHAREDCELL || e.type == HOST_ELM_SHAREDCELLDEF;
            if ((textLike && (e.textFlags & HOST_TEXTFLAG_VIEW_INDEPENDENT)) || (cellLike && (e.cellFlags & HOST_CELLFLAG_VIEW_INDEPENDENT)))
                ++byProperty["view independent"];
            if (e.type == HOST_ELM_TEXTNODE && e.textFrame != HOST_FRAME_NONE) ++byProperty["text frame " + hostElm_frameName(e.textFrame)];
            if (e.type == HOST_ELM_DIMENSION) {
                std::string kind = hostElm_dimKindName(e.dimType);
                ++byProperty["dimension kind " + (kind.empty() ? std::to_string(e.dimType) : kind)];
            }
        }
        hostScan_end(scan);
        out << "  Elements: " << total << "\n";
        for (auto& [type, count] : byType) out << "    " << type << " " << hostElm_typeName(type) << ": " << count << "\n";
        if (damaged) out << "  Damaged elements: " << damaged << " (see dgn check)\n";
        if (!byProperty.empty()) {
            out << "  Properties (elements and components):\n";
            for (auto& [what, count] : byProperty) out << "    " << what << ": " << count << "\n";
        }
        auto refs = hostRef_enumerate(model);
        if (!refs.empty()) out << "  References:\n";
        for (auto& r : refs) {
            out << std::string(2 + 2 * static_cast<size_t>(r.depth), ' ') << "slot " << r.info.slot << " '"
                << safe(r.info.logicalName, "a reference's logical name") << "' " << safe(r.info.file, "a reference's file name");
            if (r.model) {
                out << ", model '" << safe(r.model->info.name, "a reference's model name") << "', scale " << number(r.effectiveScale)
                    << ", nest depth " << r.info.nestDepth << (r.info.displayed ? "" : ", not displayed")
                    << (r.info.clip.empty() ? "" : ", clipped") << "\n";
            } else {
                out << ": MISSING (" << safe(r.problem, "a reference problem") << ")\n";
            }
        }
    }
    if (!problems.empty()) {
        if (err) *err = problems;
        return HOST_ERROR;
    }
    return HOST_SUCCESS;
}
