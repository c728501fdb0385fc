/*
 * Builds a design file from JSON in two parsing passes over the same text. The first pass keeps
 * the whole document except each model's elements. From it the tables are written (colour table,
 * line styles, levels, fonts, text and dimension styles, tag sets, item-type libraries, cell
 * libraries) and every model is created with its references, while Ctx collects name-to-number
 * maps for later lookups. The second pass hands over one element at a time to be built, appended
 * and given its tags and item values, and at each model's end checks its shared-cell and
 * pattern-cell uses. Everything goes into a temporary file inside one batch, installed over the
 * target only when all of it succeeded.
 */
#include "host/hostDgnJsonRead.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <map>
#include <set>
#include <sstream>

#include "host/hostCell.h"
#include "host/hostDgn.h"
#include "host/hostDgnCheck.h"
#include "host/hostDgnJson.h"
#include "host/hostDgnLock.h"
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


namespace fs = std::filesystem;

namespace hostDgnJsonRead {

namespace {
// Used to turn a rotation in degrees into a quaternion's half angle.
constexpr double kPi = 3.14159265358979323846;
}  // namespace

// Reads pairs of hex digits of either case into bytes, so "0aFF" gives {0x0a, 0xff}. An odd length
// or a non-hex digit returns false, possibly with out already partly filled. The empty string
// gives true and no bytes.
bool fromHex(const std::string& s, std::vector<uint8_t>& out) {
    if (s.size() % 2) return false;
    out.clear();
    auto val = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        c = hostText_lower(c);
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


// The member named key, or nullptr when it is absent; for a j that is not an object, find also
// returns end().
const json* field(const json& j, const char* key) {
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

// The common shape of the get readers: an absent key gives dflt, and a present key of the wrong
// kind goes to c.fail with that key's path. Numbers must also be finite.
double getNumber(const Ctx& c, const json& j, const std::string& path, const char* key, double dflt) {
    const json* v = field(j, key);
    if (!v) return dflt;
    if (!v->is_number()) c.fail(hostJson_at(path, key), "expected a number");
    double d = v->get<double>();
    if (!std::isfinite(d)) c.fail(hostJson_at(path, key), "expected a finite number");
    return d;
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

// An absent array reads as a shared empty array, so callers can loop over the result with no null
// check. The reference stays valid because the empty array is static.
const json& getArray(const Ctx& c, const json& j, const std::string& path, const char* key) {
    static const json empty = json::array();
    const json* v = field(j, key);
    if (!v) return empty;
    if (!v->is_array()) c.fail(hostJson_at(path, key), "expected an array");
    return *v;
}

// A point is two or three finite numbers, with a missing z read as 0, so [1, 2] gives (1, 2, 0).
// In a 2D model any z but 0 is refused: [1, 2, 0] passes and [1, 2, 5] fails.
HostPoint toPoint(const Ctx& c, const json& v, const std::string& path, bool is3d) {
    if (!v.is_array() || v.size() < 2 || v.size() > 3) c.fail(path, "expected a point [x, y] or [x, y, z]");
    for (auto& n : v)
        if (!n.is_number() || !std::isfinite(n.get<double>())) c.fail(path, "expected a point of finite numbers");
    HostPoint p{v[0].get<double>(), v[1].get<double>(), v.size() == 3 ? v[2].get<double>() : 0.0};
    if (!is3d && p.z != 0) c.fail(path, "a point of a 2D model cannot have a z of " + json(p.z).dump());
    return p;
}

// A missing point is HostPoint{}.
HostPoint getPoint(const Ctx& c, const json& j, const std::string& path, const char* key, bool is3d) {
    const json* v = field(j, key);
    return v ? toPoint(c, *v, hostJson_at(path, key), is3d) : HostPoint{};
}

// Each point's error path ends in its index within the array.
std::vector<HostPoint> getPoints(const Ctx& c, const json& j, const std::string& path, const char* key, bool is3d) {
    std::vector<HostPoint> out;
    const json& a = getArray(c, j, path, key);
    for (size_t i = 0; i < a.size(); ++i) out.push_back(toPoint(c, a[i], hostJson_at(hostJson_at(path, key), i), is3d));
    return out;
}

// "ByLevel" and "ByCell", in any case, give byLevel and byCell. When rgbAllowed, [red, green,
// blue] with each part 0 to 255 goes through hostSymb_extendedColour, e.g. [255, 0, 0]. A plain
// number is taken within 32 bits, and when rgbAllowed it must also pass hostSymb_isValidColour.
uint32_t getSymbology(const Ctx& c, const json& j, const std::string& path, const char* key, uint32_t dflt, uint32_t byLevel,
                      uint32_t byCell, bool rgbAllowed) {
    const json* v = field(j, key);
    if (!v) return dflt;
    std::string p = hostJson_at(path, key);
    if (v->is_string()) {
        std::string s = hostText_lowered(v->get<std::string>());
        if (s == "bylevel") return byLevel;
        if (s == "bycell") return byCell;
        // Any other string fails here, before the number path.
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

// A linear search by value, because the maps are keyed by lowered name and a number can only be
// found by scanning.
bool hasId(const std::map<std::string, uint32_t>& names, uint32_t id) {
    for (auto& [name, n] : names)
        if (n == id) return true;
    return false;
}

// A level by name, looked up lowered so case is ignored, or by number. A number is taken without
// checking that such a level exists, and a missing level is 0.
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

// A name or number that refers into names. "" and "none" in any case give 0, a name must be in
// names after lowering, and a number other than 0 must be one of its values. With names
// {"standard": 3}, both "Standard" and 3 give 3, while 4 fails.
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

// "ByLevel" and "ByCell" are checked before the custom names, so they win over a custom style of
// the same name. Numbers 0 to 7 pass as they are; above that, only the ByLevel and ByCell
// constants or a defined custom number pass.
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

// A quaternion [w, x, y, z], when given, is copied as given and wins over rotation, and only 3D
// elements may have one. Without it, a 3D element gets its rotation in degrees about z as a
// quaternion, and a 2D element keeps only the rotation.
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
        // Half the angle in radians: a rotation of 90 gives h = π/4 and a quaternion of about
        // (0.7071, 0, 0, 0.7071).
        double h = e.rotation * kPi / 360.0;
        e.quat[0] = std::cos(h), e.quat[1] = 0, e.quat[2] = 0, e.quat[3] = std::sin(h);
    }
}

// Names are matched exactly against HOST_DGNJSON_TEXT_OVERRIDES, the table dump writes from.
// ["bold", "font"] gives HOST_TEXTOVR_BOLD | HOST_TEXTOVR_FONT, a repeated name changes nothing,
// and an unknown name fails.
uint32_t getOverrides(const Ctx& c, const json& j, const std::string& path) {
    const json& a = getArray(c, j, path, "overrides");
    uint32_t mask = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!a[i].is_string()) c.fail(hostJson_at(hostJson_at(path, "overrides"), i), "expected a property name");
        bool found = false;
        for (auto& o : HOST_DGNJSON_TEXT_OVERRIDES)
            if (a[i].get<std::string>() == o.name) mask |= o.bit, found = true;
        if (!found) c.fail(hostJson_at(hostJson_at(path, "overrides"), i), "unknown text-style property '" + a[i].get<std::string>() + "'");
    }
    return mask;
}

// Five optional booleans, each false when absent, ORed into the text flag word.
uint16_t getTextFlags(const Ctx& c, const json& j, const std::string& path) {
    uint16_t f = 0;
    if (getBool(c, j, path, "underline", false)) f |= HOST_TEXTFLAG_UNDERLINE;
    if (getBool(c, j, path, "overline", false)) f |= HOST_TEXTFLAG_OVERLINE;
    if (getBool(c, j, path, "bold", false)) f |= HOST_TEXTFLAG_BOLD;
    if (getBool(c, j, path, "italic", false)) f |= HOST_TEXTFLAG_ITALIC;
    if (getBool(c, j, path, "viewIndependent", false)) f |= HOST_TEXTFLAG_VIEW_INDEPENDENT;
    return f;
}

}  // namespace hostDgnJsonRead

using namespace hostDgnJsonRead;

namespace {

enum class StyleValue { Colour, Weight, LineStyle, Font };

// A value of a text or dimension style checked against the one numbering and the file's tables.
void checkStyleValue(const Ctx& c, const std::string& path, const char* key, uint32_t v, StyleValue kind) {
    // The values were already converted by hostSymbStyle's FromJson readers, so only the number is
    // checked. A weight must be 0 to 31 or ByLevel/ByCell, a line style is checked as in
    // getLineStyle, and a font must be 0 or a defined one.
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

// Writes the tables in a fixed order, filling each lookup map as its table is read, because later
// tables refer to earlier ones. Levels name line styles, text styles name fonts, and dimension
// styles check line styles and fonts. Tag sets are kept whole in c.tagSets for the element pass.
// Each error names the entry's JSON path, plus the host's reason when a write is refused.
void readTables(Ctx& c, const json& root) {
    HostDgnFile* f = c.file;
    std::string why;
    if (const json* ct = field(root, "colourTable")) {
        // Exactly 256 entries, each three integers from 0 to 255, set in one call.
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
        // The maps are filled only after the write succeeds and are keyed by lowered name, so a
        // later entry with the same lowered name replaces the earlier one in the map.
        c.lineStyles[hostText_lowered(ls.name)] = ls.number;
    }
    const json& levels = getArray(c, root, "", "levels");
    for (size_t i = 0; i < levels.size(); ++i) {
        std::string p = hostJson_at("levels", i);
        hostJson_allowKeys(c, levels[i], p, {"id", "name", "code", "description", "colour", "weight", "style", "displayed"});
        HostLevelInfo l;
        // Level ids are limited to 0xFFFFFFFE.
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
        // emplace keeps the first font of a lowered name, where the other tables keep the last.
        c.fonts.emplace(hostText_lowered(font.name), font.number);
    }
    const json& ts = getArray(c, root, "", "textStyles");
    for (size_t i = 0; i < ts.size(); ++i) {
        std::string p = hostJson_at("textStyles", i);
        if (!ts[i].is_object()) c.fail(p, "expected an object");
        HostTextStyle s;
        // A copy, so that name and id can be removed and a font name swapped for its number before
        // the rest goes to hostSymbStyle_textFromJson.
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
        // The accepted keys are exactly those hostSymbStyle_textToJson writes for a default style,
        // so an unknown key is reported at its own path rather than ignored.
        json known = hostSymbStyle_textToJson(defaults);
        for (auto it = props.begin(); it != props.end(); ++it)
            if (!known.contains(it.key())) c.fail(hostJson_at(p, it.key()), "unknown text-style property");
        if (hostSymbStyle_textFromJson(props, s, &why) != HOST_SUCCESS) c.fail(p, why);
        // Only colour and font are checked against the tables here.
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
        // The same key check as for text styles, against the keys hostSymbStyle_dimToJson writes.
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
            // The tag type is one of four exact lowercase words, and "text" when absent.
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
        // Kept whole so that readModelElement can find a tag's type by set name without reading
        // the file.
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
                // Property types are not checked here; hostItem_defineLibrary refuses an unknown
                // one, and its message is reported at the library's path.
                t.properties.push_back({getString(c, props[q], pp, "name", ""), getString(c, props[q], pp, "type", "string")});
            }
            lib.items.push_back(t);
        }
        if (hostItem_defineLibrary(f, lib, &why) != HOST_SUCCESS) c.fail(p, why);
    }
    const json& cells = getArray(c, root, "", "cellLibraries");
    for (size_t i = 0; i < cells.size(); ++i) {
        // Each entry must be a non-empty path, and entries are attached in order.
        if (!cells[i].is_string() || cells[i].get<std::string>().empty()) c.fail(hostJson_at("cellLibraries", i), "expected a path");
        if (hostCell_attachLibrary(f, cells[i].get<std::string>(), &why) != HOST_SUCCESS) c.fail(hostJson_at("cellLibraries", i), why);
    }
}

// A model as the elements of it are read: where it is and how its elements are laid out.
struct ModelState {
    // model is the handle from hostModel_get, name is used in messages, and is3d decides whether
    // element points may carry a z.
    HostModelRef* model = nullptr;
    std::string name;
    bool is3d = false;
};

// A model's description without its elements: the model is created with its references.
ModelState readModelHeader(Ctx& c, const json& jm, const std::string& p) {
    // Creates the model and its references before any element is read.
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
    // Units default to those of a fresh HostModelInfo when absent.
    m.uorPerMaster = getNumber(c, jm, p, "uorPerMaster", m.uorPerMaster);
    m.masterUnit = getString(c, jm, p, "masterUnit", m.masterUnit);
    m.subUnit = getString(c, jm, p, "subUnit", m.subUnit);
    m.subPerMaster = getNumber(c, jm, p, "subPerMaster", m.subPerMaster);
    // globalOrigin is read as 3D even for a 2D model.
    m.globalOrigin = getPoint(c, jm, p, "globalOrigin", true);
    m.annotationScale = getNumber(c, jm, p, "annotationScale", 1);
    m.annotationScaleOn = getBool(c, jm, p, "annotationScaleOn", false);
    std::string why;
    // Named in the terms of the JSON: the file being built has a temporary name of its own.
    if (!m.name.empty() && hostModel_find(c.file, m.name))
        c.fail(hostJson_at(p, "name"), "a model named '" + m.name +
                                           "' is given before (model names are compared without regard to case)");
    if (hostModel_create(c.file, m, &why) != HOST_SUCCESS) c.fail(p, why);
    HostModelRef* model = hostModel_get(c.file, m.id);
    // Decimal places are set only when given, within 0 to HOST_DECIMALS_MAX.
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
        // Clip points are 2D, so a z other than 0 is refused.
        r.clip = getPoints(c, refs[i], rp, "clip", false);
        r.origin = getPoint(c, refs[i], rp, "origin", true);
        r.slot = getInt<uint32_t>(c, refs[i], rp, "slot", 0, 0, 0xFFFFFFFFLL);
        if (hostRef_attach(model, r, &why) != HOST_SUCCESS) c.fail(rp, why);
    }
    (void)getArray(c, jm, p, "elements");
    return {model, m.name, m.is3d};
}

// One element of a model, appended with its tags and item-type properties.
void readModelElement(Ctx& c, const ModelState& m, const json& j, const std::string& ep) {
    // readElement fills the node and collects the tags and item values, which are attached only
    // once the element is in the file, since they need its file position or id.
    HostModelRef* model = m.model;
    std::string why;
    HostElmNode node;
    std::vector<PendingTag> tags;
    std::vector<PendingItem> items;
    readElement(c, j, ep, m.is3d, node, &tags, &items, model);
    HostElmDescr d;
    if (hostElmdscr_build(node, d.bytes, &why) != HOST_SUCCESS) c.fail(ep, why);
    if (hostElmdscr_append(model, d, &why) != HOST_SUCCESS) c.fail(ep, why);
    // The id is read from the built bytes after the append.
    uint64_t id = hostElm_get64(d.bytes.data(), HOST_ELM_OFS_ID);
    for (auto& t : tags) {
        // Tag sets are found without regard to case and tags with case; with two tags of one name,
        // the last is used.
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
            // Short tags take -32768 to 32767 and long tags the 32-bit range, so 40000 is refused
            // for a short but kept as 40000.0 for a long.
            int64_t lo = def->type == HOST_TAG_SHORT ? -32768 : INT32_MIN, hi = def->type == HOST_TAG_SHORT ? 32767 : INT32_MAX;
            if (!t.value.is_number_integer() || t.value.get<int64_t>() < lo || t.value.get<int64_t>() > hi)
                c.fail(hostJson_at(t.path, "value"), "expected an integer from " + std::to_string(lo) + " to " + std::to_string(hi));
            v.number = static_cast<double>(t.value.get<int64_t>());
        }
        // A tag is attached by the element's file position.
        if (hostTag_attach(model, d.filePos, v, nullptr, &why) != HOST_SUCCESS) c.fail(t.path, why);
    }
    // hostItem_attach makes its own checks, and its message is reported at the item's JSON path.
    for (auto& pi : items)
        if (hostItem_attach(c.file, id, pi.inst, &why) != HOST_SUCCESS) c.fail(pi.path, why);
}

// What a model's elements need from each other, checked once they are all read.
void finishModel(Ctx& c, const ModelState& m) {
    // A shared-cell instance draws its definition, which must be in the same model.
    for (auto& [path, name] : c.sharedCellUses)
        if (!c.sharedCellDefs.count(hostText_lowered(name)))
            c.fail(path, "shared cell '" + name + "' has no shared-cell definition in model '" + m.name + "'");
    // A pattern cell is a shared-cell definition of the model or a cell of an attached library.
    for (auto& [path, name] : c.patternCellUses) {
        // A definition in the model itself is enough; only otherwise are the attached cell
        // libraries searched.
        if (c.sharedCellDefs.count(hostText_lowered(name))) continue;
        HostCellDef def;
        std::string libWhy;
        if (hostCell_find(c.file, name, def, &libWhy) != HOST_SUCCESS)
            c.fail(path, "pattern cell '" + name + "' is neither a shared-cell definition of model '" + m.name + "' nor in a cell library: " +
                             libWhy);
    }
}

// The document without its elements: the tables, then each model with its references.
std::vector<ModelState> readDocument(Ctx& c, const json& root) {
    // Only the listed top-level keys are allowed.
    hostJson_allowKeys(c, root, "(top)",
              {"version", "colourTable", "levels", "lineStyles", "fonts", "textStyles", "dimensionStyles", "tagSets",
               "itemTypeLibraries", "cellLibraries", "isCellLibrary", "models"});
    // A missing version reads as the current one. The range is 1 to 1000000, and anything above
    // HOST_DGNJSON_VERSION is refused.
    int version = getInt<int>(c, root, "", "version", HOST_DGNJSON_VERSION, 1, 1000000);
    if (version > HOST_DGNJSON_VERSION)
        c.fail("version", "version " + std::to_string(version) + " is newer than this host reads (" +
                              std::to_string(HOST_DGNJSON_VERSION) + ")");
    // Tables come first, because the model headers and the elements look names up in the maps they
    // fill.
    readTables(c, root);
    if (getBool(c, root, "", "isCellLibrary", false)) {
        std::string why;
        if (hostDgnProps_setCellLibrary(c.file, true, &why) != HOST_SUCCESS) c.fail("isCellLibrary", why);
    }
    const json& models = getArray(c, root, "", "models");
    // An empty or missing models array fails.
    if (models.empty()) c.fail("models", "a design file needs at least one model");
    std::vector<ModelState> out;
    // Models are created in array order, so entry i of the result is model i of the JSON, which is
    // how the second pass indexes it.
    for (size_t i = 0; i < models.size(); ++i) out.push_back(readModelHeader(c, models[i], hostJson_at("models", i)));
    return out;
}

// The parser's document builder for a design file read in two passes, so that a file of a
// million elements is never held whole: the first builds the document with every model's
// "elements" left empty; the second builds one element at a time and hands it on, and says when
// a model's elements end.  Both stop at a field given twice in one object.  (The tables may come
// after the models in the text, as dump writes them, so the elements wait for the second pass.)
struct DesignSax {
    using Dom = nlohmann::detail::json_sax_dom_parser<json>;
    // In the first pass rootBuilder builds root; in the second, nothing outside an element is
    // kept.
    explicit DesignSax(bool elementsPass) : elementsPass(elementsPass), rootBuilder(root) {}
    bool elementsPass;
    json root;
    Dom rootBuilder;
    json element;
    std::unique_ptr<Dom> elementBuilder;
    size_t elementFrames = 0;  // the frame count inside the element being built or passed over (0: none)
    // pos tracks the open containers: each object's current key and the count of values seen in
    // each array.
    HostJsonParsePosition pos;
    // onElement receives the element, the 0-based model index and the element's 0-based index
    // within that model's array.
    std::function<void(json&, size_t model, size_t index)> onElement;
    std::function<void(size_t model)> onModelEnd;
    // Set to Duplicate when a key repeats; sax_parse then returns false and parsePass reports why.
    HostJsonParse result = HostJsonParse::Ok;
    std::string why;

    // The innermost open container is the "elements" array of a model.
    bool inElementsArray() const {
        // The four frames are the root object at key "models", the models array, a model object at
        // key "elements", and that elements array.
        const auto& f = pos.frames;
        return f.size() == 4 && f[0].object && f[0].key == "models" && !f[1].object && f[2].object && f[2].key == "elements" &&
               !f[3].object;
    }
    // Inside an element, events go to the element's builder, which is null in the first pass and
    // so drops them. Outside an element they go to rootBuilder in the first pass and nowhere in
    // the second.
    Dom* target() {
        if (elementFrames) return elementBuilder.get();
        return elementsPass ? nullptr : &rootBuilder;
    }
    // A value begins: counted in its array.  True when it is an element of a model.
    bool startValue() {
        // The slot test runs before the array's count moves, so it sees the frames as they stand
        // around the value.
        bool slot = !elementFrames && inElementsArray();
        // Counts are 1-based after this step (the first value of an array leaves index 1), so
        // deliver subtracts one.
        if (!pos.frames.empty() && !pos.frames.back().object) ++pos.frames.back().index;
        return slot;
    }
    void deliver(json& v) {
        // For the third element of the first model, frames[1].index is 1 and frames[3].index is 3,
        // which gives (0, 2).
        if (onElement) onElement(v, pos.frames[1].index - 1, pos.frames[3].index - 1);
    }
    template <class F>
    bool scalar(F&& f) {
        // A scalar standing directly in an elements array is itself an element: it is built alone
        // and delivered in the second pass, and dropped in the first.
        if (startValue()) {
            if (elementsPass) {
                json v;
                Dom d(v);
                f(d);
                deliver(v);
            }
            return true;
        }
        Dom* t = target();
        // A null target accepts the event without building anything.
        return !t || f(*t);
    }
    bool open(bool object, std::size_t n) {
        bool slot = startValue();
        HostJsonParsePosition::Frame frame;
        frame.object = object;
        pos.frames.push_back(std::move(frame));
        // A container opening in an elements array starts an element, and elementFrames records
        // its depth so close knows when it ends.
        if (slot) {
            elementFrames = pos.frames.size();
            if (elementsPass) {
                element = json();
                elementBuilder = std::make_unique<Dom>(element);
            }
        }
        Dom* t = target();
        return !t || (object ? t->start_object(n) : t->start_array(n));
    }
    bool close(bool object) {
        Dom* t = target();
        bool ok = !t || (object ? t->end_object() : t->end_array());
        // Both are decided before the frame is popped. An element ends when its own container
        // closes; a model's elements end when the elements array itself closes outside any
        // element.
        bool endsElement = elementFrames && pos.frames.size() == elementFrames;
        bool endsModel = !elementFrames && inElementsArray();
        pos.frames.pop_back();
        if (endsElement) {
            elementFrames = 0;
            if (elementsPass) {
                elementBuilder.reset();
                deliver(element);
                element = json();
            }
        }
        // The model index is taken after the pop, from the models array frame that is still open.
        if (endsModel && elementsPass && onModelEnd) onModelEnd(pos.frames[1].index - 1);
        return ok;
    }

    bool null() { return scalar([](Dom& d) { return d.null(); }); }
    bool boolean(bool v) { return scalar([v](Dom& d) { return d.boolean(v); }); }
    bool number_integer(json::number_integer_t v) { return scalar([v](Dom& d) { return d.number_integer(v); }); }
    bool number_unsigned(json::number_unsigned_t v) { return scalar([v](Dom& d) { return d.number_unsigned(v); }); }
    bool number_float(json::number_float_t v, const json::string_t& text) {
        return scalar([&](Dom& d) { return d.number_float(v, text); });
    }
    bool string(json::string_t& v) { return scalar([&](Dom& d) { return d.string(v); }); }
    bool binary(json::binary_t& v) { return scalar([&](Dom& d) { return d.binary(v); }); }
    bool start_object(std::size_t n) { return open(true, n); }
    bool end_object() { return close(true); }
    bool start_array(std::size_t n) { return open(false, n); }
    bool end_array() { return close(false); }
    bool key(json::string_t& k) {
        // takeKey also records the key in its frame, which inElementsArray reads.
        if (!pos.takeKey(k, &why)) {
            result = HostJsonParse::Duplicate;
            return false;
        }
        Dom* t = target();
        return !t || t->key(k);
    }
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& ex) {
        // Rethrown so that parsePass catches the library's exception with its message.
        throw ex;
    }
};

// One pass over the document; false with *err set when the text is not JSON or a field is given
// twice.
bool parsePass(std::istream& in, DesignSax& sax, const std::string& sourceName, std::string* err) {
    // Syntax errors arrive as json::exception, while a duplicate key stops the parse through the
    // result field instead.
    try {
        json::sax_parse(in, &sax);
    } catch (const json::exception& e) {
        if (err) *err = sourceName + ": not valid JSON: " + e.what();
        return false;
    }
    if (sax.result != HostJsonParse::Ok) {
        if (err) *err = sourceName + ": " + sax.why;
        return false;
    }
    return true;
}

// Builds outPath from the JSON that open() gives, read twice (see DesignSax).
int importFrom(const std::function<std::unique_ptr<std::istream>()>& open, const std::string& sourceName,
               const std::string& outPath, bool replace, std::string* err) {
    // The first pass parses the document without elements before outPath is touched, so invalid
    // JSON is reported before anything else.
    DesignSax first(false);
    {
        std::unique_ptr<std::istream> in = open();
        if (!parsePass(*in, first, sourceName, err)) return HOST_ERROR;
    }
    std::error_code ec;
    // Without replace, an existing target is refused before any file is created.
    if (!replace && fs::exists(outPath, ec)) {
        if (err) *err = "'" + outPath + "' already exists; nothing was written";
        return HOST_ERROR;
    }
    // The file is built under a temporary name beside the target and renamed into place at the end.
    fs::path target(outPath);
    // A target /d/a.dgn with pid 412 gives /d/.a.dgn.import-412; a leftover file of that name is
    // removed first.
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
        // All writes go into one batch, committed only after the second pass has read every
        // element.
        if (hostDgn_batchBegin(c.file, &why) != HOST_SUCCESS) throw HostJsonError{why};
        std::vector<ModelState> models = readDocument(c, first.root);
        // The first pass's tree is released before the second pass builds any element.
        first.root = json();
        DesignSax second(true);
        second.onElement = [&](json& j, size_t model, size_t index) {
            // Both passes read the same text, so this guard drops only elements of a model that
            // has no header.
            if (model >= models.size()) return;
            readModelElement(c, models[model], j, hostJson_at(hostJson_at(hostJson_at("models", model), "elements"), index));
        };
        second.onModelEnd = [&](size_t model) {
            if (model < models.size()) finishModel(c, models[model]);
            // Shared-cell definitions and uses belong to one model, so they are cleared and one
            // model's definitions never satisfy another model's uses.
            c.sharedCellUses.clear();
            c.patternCellUses.clear();
            c.sharedCellDefs.clear();
        };
        // open() is called again so the second pass starts at the beginning of the text.
        std::unique_ptr<std::istream> in = open();
        if (!parsePass(*in, second, sourceName, &why)) throw HostJsonError{why};
        if (hostDgn_batchCommit(c.file, &why) != HOST_SUCCESS) throw HostJsonError{why};
    } catch (const HostJsonError& e) {
        ok = false;
        if (err) *err = e.text;
    } catch (const std::exception& e) {
        ok = false;
        if (err) *err = sourceName + ": " + e.what();
    }
    // The file is closed on every path before it is installed or removed.
    hostDgn_close(c.file);
    // Installed under the target's lock and with the old file's journal gone with it.
    if (ok && hostDgnLock_install(tmp.string(), outPath, replace, err) != HOST_SUCCESS) ok = false;
    // On failure the temporary file is removed, so nothing is left beside the target.
    if (!ok) fs::remove(tmp, ec);
    return ok ? HOST_SUCCESS : HOST_ERROR;
}

}  // namespace

int hostDgnJson_importText(const std::string& text, const std::string& sourceName, const std::string& outPath, bool replace,
                           std::string* err) {
    // Each call gives a fresh stream over the same text, as the two passes need.
    return importFrom([&] { return std::make_unique<std::istringstream>(text); }, sourceName, outPath, replace, err);
}

int hostDgnJson_import(const std::string& jsonPath, const std::string& outPath, bool replace, std::string* err) {
    {
        // Opened once up front so an unreadable path gives a plain message; each pass then opens
        // its own stream.
        std::ifstream probe(jsonPath, std::ios::binary);
        if (!probe) {
            if (err) *err = "cannot read '" + jsonPath + "'";
            return HOST_ERROR;
        }
    }
    return importFrom([&] { return std::make_unique<std::ifstream>(jsonPath, std::ios::binary); }, "'" + jsonPath + "'", outPath,
                      replace, err);
}

