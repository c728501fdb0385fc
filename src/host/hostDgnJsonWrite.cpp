/*
 * Writes a design file out as one JSON document, and prints a plain-text summary of it. namesOf
 * gathers the id-to-name tables once, and elementToJson turns each decoded element, with its
 * components, into an object that uses names where they are known and ids otherwise.
 * hostDgnJson_dump builds the small file tables into one json object, then streams it through
 * HostJsonWriter in key order, writing each model's elements one at a time as the scan finds them;
 * a per-model tag index lets each tag be written inside its target element. Table damage, bad
 * elements, orphan tags and invalid UTF-8 are gathered as problem text, and any problem makes the
 * call return HOST_ERROR after the whole document has been written. hostDgnJson_info scans each
 * model, components included, to count element types and properties.
 */
#include "host/hostDgnJson.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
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
#include "host/hostJsonWriter.h"
#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostNumber.h"
#include "host/hostRef.h"
#include "host/hostScan.h"
#include "host/hostStatus.h"
#include "host/hostSymb.h"
#include "host/hostSymbStyle.h"
#include "host/hostTag.h"
#include "host/hostText.h"


using nlohmann::json;

namespace {

// Two lowercase hex digits per byte, high nibble first: byte 0xA5 gives "a5". A count of zero
// gives an empty string.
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

// A 2D value drops z and is written as [x, y]; 3D values are written as [x, y, z].
json point(const HostPoint& p, bool is3d) { return is3d ? json::array({p.x, p.y, p.z}) : json::array({p.x, p.y}); }

// The ByLevel and ByCell sentinels are tested before the RGB case, so they never turn into a
// colour triple. For an extended colour, the masked value is split into bytes: a masked 0x1080FF
// gives [16, 128, 255]. Any other value is written as the plain index. Weights pass rgb as false,
// so they are never split.
json symbologyValue(uint32_t v, uint32_t byLevel, uint32_t byCell, bool rgb) {
    if (v == byLevel) return "ByLevel";
    if (v == byCell) return "ByCell";
    if (rgb && hostSymb_isExtendedColour(v)) {
        uint32_t c = v & HOST_COLOUR_RGB_MASK;
        return json::array({c >> 16, (c >> 8) & 0xFF, c & 0xFF});
    }
    return v;
}

// Id-to-name tables for each kind of file table. They are built once per dump, so each element
// lookup is a single map find.
struct Names {
    std::map<uint32_t, std::string> levels, fonts, lineStyles, textStyles, dimStyles;
};

// Fonts use emplace, so when two fonts share a number the first one listed keeps it. The other
// tables use assignment, so the last name given for a repeated id wins.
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
    // An unknown number is written as a number. Otherwise the scan goes in number order and stops
    // at the first font whose name matches case-insensitively. Example: with fonts 3 "Arial" and 7
    // "arial", font 3 is written as "Arial" and font 7 as 7.
    auto it = n.fonts.find(font);
    if (it == n.fonts.end()) return font;
    for (auto& [num, name] : n.fonts)
        if (hostText_lowered(name) == hostText_lowered(it->second)) return num == font ? json(it->second) : json(font);
    return font;
}

// Writes the name when the id has one, and the raw id otherwise, so a reader must accept either
// form.
json namedValue(const std::map<uint32_t, std::string>& names, uint32_t id) {
    auto it = names.find(id);
    return it == names.end() ? json(id) : json(it->second);
}

// 3D orientation is written as the four quaternion values; 2D orientation is a single rotation.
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

// A zero mask writes no key at all. Names come out in the order of HOST_DGNJSON_TEXT_OVERRIDES,
// and set bits that have no entry there are dropped.
void writeOverrides(json& j, uint32_t mask) {
    if (!mask) return;
    json a = json::array();
    for (auto& o : HOST_DGNJSON_TEXT_OVERRIDES)
        if (mask & o.bit) a.push_back(o.name);
    j["overrides"] = a;
}

// Scale and angles always have three values, even in 2D; only the origin follows is3d. The
// optional keys appear only when they differ from their defaults.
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

// fillColour is written only alongside a fill. A cell pattern adds its cell and scale. A
// lineStyleScale of zero writes no key.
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
        // Only a hatch with both second values at zero leaves out spacing2 and angle2; every other
        // kind always writes them.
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
    // Only graphic elements carrying the 3D property get z values. Non-graphic elements write
    // their points in 2D.
    bool is3d = e.graphic && (e.properties & HOST_ELMPROP_3D);
    json j;
    // Laid-out types are written by key name. Any other type is written as its raw number, and its
    // body goes out as hex in the default case below.
    j["type"] = hostElm_isLaidOutType(e.type) ? json(hostElm_typeKey(e.type)) : json(e.type);
    j["level"] = namedValue(n.levels, e.level);
    if (e.locked) j["locked"] = true;
    // The component flag is masked out of the bookkeeping word. A result of zero writes no key.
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
        // Snappable is the default, so the key appears only as false.
        if (!(e.properties & HOST_ELMPROP_SNAPPABLE)) j["snappable"] = false;
        if (e.properties & HOST_ELMPROP_HOLE) j["hole"] = true;
    }
    // Points are gathered for every element but written only by the cases that use them.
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
            // Bit 1 of the spline flags marks a closed spline.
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
            // A style id of zero is written as 0 without a lookup.
            j["dimStyle"] = e.dimStyle ? namedValue(n.dimStyles, e.dimStyle) : json(0);
            // A kind with no known name is written as its number.
            if (e.dimType) j["kind"] = hostElm_dimKindName(e.dimType).empty() ? json(e.dimType) : json(hostElm_dimKindName(e.dimType));
            if (e.dimFlags & 1) j["textEdited"] = true;
            j["font"] = fontValue(n, e.font);
            j["points"] = pts;
            if (!e.dimSettings.empty()) {
                json s = json::object();
                for (auto& set : e.dimSettings) {
                    std::string name = hostSymbStyle_dimPropName(set.id);
                    // Property ids with no known name become "property" plus the id; id 42 gives
                    // "property42".
                    s[name.empty() ? "property" + std::to_string(set.id) : name] = set.value;
                }
                j["settings"] = s;
            }
            break;
        }
        // Chains and complex shapes carry nothing of their own here; their content is in the
        // components written below.
        case HOST_ELM_CHAIN:
        case HOST_ELM_COMPLEXSHAPE:
            break;
        case HOST_ELM_TAG:
            j["target"] = e.tagTarget;
            j["set"] = e.tagSet;
            j["tag"] = e.tagName;
            // Non-text values are written as the stored number here. tagValueJson instead writes
            // integer tag types as integers.
            j["value"] = e.tagType == HOST_TAG_TEXT ? json(e.tagText) : json(e.tagNumber);
            break;
        case HOST_ELM_APPDATA:
            j["data"] = toHex(e.raw.data(), e.raw.size());
            break;
        // Unknown types keep their raw bytes as hex, plus the range for graphic elements, always
        // with 3D points.
        default:
            j["graphic"] = e.graphic;
            j["data"] = toHex(e.raw.data(), e.raw.size());
            if (e.graphic) j["range"] = json::array({point(e.range.low, true), point(e.range.high, true)});
            break;
    }
    // Fill, pattern and line-style scale are written only for graphic elements of a laid-out type.
    if (e.graphic && hostElm_isLaidOutType(e.type)) writeProperties(j, e);
    if (hostElm_isComplexType(e.type)) {
        json comps = json::array();
        // Each component is written by the same function, so nested complex elements recurse to
        // any depth.
        for (auto& c : node.components) comps.push_back(elementToJson(n, c));
        j["components"] = comps;
    }
    if (!e.linkages.empty()) {
        json links = json::array();
        // For each linkage, the 16-bit word at byte 2 is written as its id, the user-data bit of
        // the word at byte 0 becomes a flag, and the bytes from byte 4 on are written as hex.
        for (auto& l : e.linkages)
            links.push_back({{"id", hostElm_get16(l.data(), 2)},
                             {"userData", (hostElm_get16(l.data(), 0) & HOST_LINKAGE_USERDATA) != 0},
                             {"data", toHex(l.data() + 4, l.size() - 4)}});
        j["linkages"] = links;
    }
    return j;
}

// Short and long values are cast to int64, so a stored 5.0 is written as 5; double tags keep their
// fraction. The displayed key appears only when flag bit 1 is clear.
json tagValueJson(const HostElmInfo& t) {
    json v{{"set", t.tagSet}, {"tag", t.tagName}};
    if (t.tagType == HOST_TAG_TEXT) v["value"] = t.tagText;
    else if (t.tagType == HOST_TAG_DOUBLE) v["value"] = t.tagNumber;
    else v["value"] = static_cast<int64_t>(t.tagNumber);
    if (!(t.tagFlags & 1)) v["displayed"] = false;
    return v;
}

// Formats the effective reference scale in the info listing.
std::string number(double v) { return hostNumber_general(v, 15); }

// Any type other than short, long or double is written as "text".
const char* tagTypeName(uint16_t t) {
    switch (t) {
        case HOST_TAG_SHORT: return "short";
        case HOST_TAG_LONG: return "long";
        case HOST_TAG_DOUBLE: return "double";
        default: return "text";
    }
}

}  // namespace

// Builds the name tables again on every call. The dump builds them once and calls elementToJson
// directly.
json hostDgnJson_elementToJson(HostDgnFile* file, const HostElmNode& node) { return elementToJson(namesOf(file), node); }

namespace {

// The tags of a model, by the id of the element each is attached to: (target id, file position of
// the tag), sorted.  Only the positions are kept, so a model with a tag on every element costs
// sixteen bytes a tag; each tag is read again when its element is written.
using TagIndex = std::vector<std::pair<uint64_t, uint32_t>>;

// Each problem is passed to the callback, and that element is skipped.
TagIndex tagIndexOf(HostModelRef* model, const std::function<void(const std::string&)>& problem) {
    TagIndex tags;
    HostScanCriteria crit;
    // Picks only the tag type: word type / 64 of the mask, bit type % 64. A type of 70, for
    // example, would set bit 6 of word 1.
    crit.typeMask[HOST_ELM_TAG / 64] = uint64_t{1} << (HOST_ELM_TAG % 64);
    std::string why;
    HostScan* scan = hostScan_begin(model, crit, &why);
    HostScanHit hit;
    // If the scan cannot begin, the loop does not run and the index is empty.
    for (int rc; scan && (rc = hostScan_next(scan, hit, &why)) != HOST_SCAN_END;) {
        HostElmNode node;
        if (rc != HOST_SUCCESS || hostElmdscr_decode(hit.bytes, hit.size, node, &why) != HOST_SUCCESS) {
            // A scan error reports its own text; a decode failure is prefixed with the model and
            // the file position.
            problem(rc != HOST_SUCCESS ? why : hostDgnDb_where(model) + ", file position " + std::to_string(hit.filePos) + ": " + why);
            continue;
        }
        if (node.info.type == HOST_ELM_TAG) tags.emplace_back(node.info.tagTarget, hit.filePos);
    }
    hostScan_end(scan);
    // Sorting by target only and keeping the sort stable leaves the tags of one element in file
    // order. The lower_bound in the dump relies on this: (id, 0) is never greater than any (id,
    // position), so it lands on the first tag of that id.
    std::stable_sort(tags.begin(), tags.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return tags;
}

// One value of the document: written strictly, or when it holds text that is not valid UTF-8,
// with U+FFFD in its place and each place reported by its JSON path.
void writeValue(HostJsonWriter& w, const char* key, json& value, const std::string& path, std::vector<std::string>& places) {
    // Writes strictly first; the library throws type_error when a string is not valid UTF-8.
    try {
        hostJsonWriter_value(w, key, value);
        return;
    } catch (const json::type_error&) {
    }
    // On that failure, every invalid string is replaced and its path recorded, and the value is
    // written again using the library's replace handler.
    hostDgnJson_replaceInvalidUtf8(value, places, path);
    hostJsonWriter_value(w, key, value, json::error_handler_t::replace);
}

// The members of an object whose names sort before (or from) a name the caller writes itself, in
// the library's order, so that the document reads as the library would write it whole.
void writeMembers(HostJsonWriter& w, json& object, const std::string& path, std::vector<std::string>& places,
                  const std::function<bool(const std::string&)>& which) {
    // json objects iterate in sorted key order. The predicate picks the keys on one side of a
    // split key, so the caller can stream its own array at that point.
    for (auto it = object.begin(); it != object.end(); ++it)
        if (which(it.key())) writeValue(w, it.key().c_str(), it.value(), hostJson_at(path, it.key()), places);
}

}  // namespace

int hostDgnJson_dump(HostDgnFile* f, bool withIds, std::ostream& stream, std::string* err) {
    Names n = namesOf(f);
    std::string problems;
    auto addProblem = [&problems](const std::string& text) {
        if (!problems.empty()) problems += '\n';
        problems += text;
    };
    std::vector<std::string> places;
    // Tables that cannot be read would be written as empty: say so.
    std::vector<HostDgnDamage> damage;
    // Damaged tables and deleted flags are checked before writing. Each damage entry becomes a
    // problem line, but the dump still goes on.
    hostDgnCheck_tables(f, damage);
    hostDgnCheck_deletedFlags(f, damage);
    for (auto& d : damage) addProblem(hostDgnCheck_text(f, d));
    // The tables of the file are small and kept whole; the models are written element by element.
    json out = json::object();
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
    // Written only when true; a missing key means false.
    if (hostDgnProps_isCellLibrary(f)) out["isCellLibrary"] = true;

    HostJsonWriter w(stream);
    hostJsonWriter_beginObject(w);
    // The keys sorting before "models" are written first (cellLibraries through lineStyles);
    // tagSets, textStyles and version are written after the models array.
    writeMembers(w, out, "", places, [](const std::string& k) { return k < "models"; });
    hostJsonWriter_beginArray(w, "models");
    std::vector<HostModelInfo> modelList = hostModel_list(f);
    for (size_t mIndex = 0; mIndex < modelList.size(); ++mIndex) {
        const HostModelInfo& mi = modelList[mIndex];
        // The JSON path of this model, used in the UTF-8 problem reports.
        const std::string mp = hostJson_at("models", mIndex);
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
        // This places shadows the UTF-8 list only inside the if. Decimal places are written only
        // when they are not the default.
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
            // An origin at all zeros writes no key.
            if (!(r.origin == HostPoint{})) jr["origin"] = point(r.origin, true);
            refs.push_back(jr);
        }
        jm["references"] = refs;
        hostJsonWriter_beginObject(w);
        // annotationScale, annotationScaleOn, decimalPlaces and description sort before
        // "elements". The rest of the model keys are written after the array.
        writeMembers(w, jm, mp, places, [](const std::string& k) { return k < "elements"; });
        // Tags are written with the element they are attached to; elements in file order.
        TagIndex tags = tagIndexOf(model, addProblem);
        std::vector<bool> tagUsed(tags.size(), false);
        // Tags are read again from their file position. The index holds only positions, so no tag
        // bodies stay in memory.
        auto readTag = [&](uint32_t pos, HostElmNode& tag) {
            HostElmDescr d;
            std::string why;
            return hostElmdscr_read(model, pos, d, &why) == HOST_SUCCESS &&
                   hostElmdscr_decode(d.bytes.data(), d.bytes.size(), tag, &why) == HOST_SUCCESS;
        };
        hostJsonWriter_beginArray(w, "elements");
        const std::string ep = hostJson_at(mp, "elements");
        size_t eIndex = 0;
        HostScanCriteria crit;
        std::string why;
        HostScan* scan = hostScan_begin(model, crit, &why);
        HostScanHit hit;
        for (int rc; scan && (rc = hostScan_next(scan, hit, &why)) != HOST_SCAN_END;) {
            // Tags were read (and any damage among them reported) by the index.
            if (rc == HOST_SUCCESS && hit.bytes && hit.size >= 2 && hostElm_get16(hit.bytes, HOST_ELM_OFS_TYPE) == HOST_ELM_TAG)
                continue;
            HostElmNode node;
            if (rc != HOST_SUCCESS || hostElmdscr_decode(hit.bytes, hit.size, node, &why) != HOST_SUCCESS) {
                addProblem(rc != HOST_SUCCESS ? why
                                              : hostDgnDb_where(model) + ", file position " + std::to_string(hit.filePos) + ": " + why);
                continue;
            }
            if (node.info.type == HOST_ELM_TAG) continue;
            json je = elementToJson(n, node);
            if (withIds) {
                je["id"] = node.info.id;
                je["filePos"] = hit.filePos;
            }
            // Item values are copied into an object keyed by property name.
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
            auto first = std::lower_bound(tags.begin(), tags.end(), std::make_pair(node.info.id, uint32_t{0}));
            for (auto t = first; t != tags.end() && t->first == node.info.id; ++t) {
                size_t k = static_cast<size_t>(t - tags.begin());
                // tagUsed stops a second element with the same id from taking the tags again.
                if (tagUsed[k]) continue;  // an id given twice: its tags go with the first
                tagUsed[k] = true;
                HostElmNode tag;
                // A tag that cannot be read again is left out here.
                if (!readTag(t->second, tag)) continue;  // reported when the index was built
                je["tags"].push_back(tagValueJson(tag.info));
            }
            // Each element is written as soon as it is built. eIndex counts only written elements,
            // so each recorded path matches that element's array position.
            writeValue(w, nullptr, je, hostJson_at(ep, eIndex++), places);
        }
        hostScan_end(scan);
        hostJsonWriter_end(w);  // elements
        // A tag no written element claimed is reported with its set, name and target id; it is not
        // written.
        for (size_t k = 0; k < tags.size(); ++k) {
            if (tagUsed[k]) continue;
            HostElmNode tag;
            if (!readTag(tags[k].second, tag)) continue;
            addProblem(hostDgnDb_where(model) + ": tag '" + tag.info.tagSet + "." + tag.info.tagName + "' is attached to element " +
                       std::to_string(tags[k].first) + ", which is not in the model; left out");
        }
        writeMembers(w, jm, mp, places, [](const std::string& k) { return k > "elements"; });
        hostJsonWriter_end(w);  // the model
    }
    hostJsonWriter_end(w);  // models
    writeMembers(w, out, "", places, [](const std::string& k) { return k > "models"; });
    hostJsonWriter_end(w);
    // UTF-8 places are reported only after the whole document is out, each with its JSON path.
    for (auto& place : places) addProblem(hostDgnDb_where(f) + ": " + place + ": not valid UTF-8; written with U+FFFD in its place");
    // The stream holds a complete document even when HOST_ERROR is returned; the problem lines go
    // to err when it is given.
    if (!problems.empty()) {
        if (err) *err = problems;
        return HOST_ERROR;
    }
    return HOST_SUCCESS;
}

int hostDgnJson_dump(HostDgnFile* f, bool withIds, json& out, std::string* err) {
    std::ostringstream text;
    // The document is written as text and parsed back, so out holds what the stream version
    // writes; rc carries its problem status.
    int rc = hostDgnJson_dump(f, withIds, static_cast<std::ostream&>(text), err);
    out = json::parse(text.str());
    return rc;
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
    // Without a header nothing is printed; any table damage found so far is put before the header
    // error.
    if (hostDgn_header(f, h) != HOST_SUCCESS) {
        if (err) *err = (problems.empty() ? "" : problems + "\n") + hostDgnDb_where(f) + ": cannot read the file header";
        return HOST_ERROR;
    }
    out << "File: " << safe(hostDgn_path(f), "the file name") << "\n";
    out << "Format version: " << h.formatVersion;
    // The note appears only when the version read differs from the version the file was opened at.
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
        // With components on, one hit comes for each record. Offset 0 is the element's header, and
        // its components share the same file position.
        crit.components = true;
        std::string why;
        HostScan* scan = hostScan_begin(model, crit, &why);
        if (!scan) addProblem(why);
        HostScanHit hit;
        uint32_t lastPos = 0;
        // After a header fails to decode, lastBad and lastPos make its components, which share its
        // position, skip too, so a damaged element counts once.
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
                // Types and the element total count headers only; the properties below count
                // headers and components alike.
                ++total;
                ++byType[node.info.type];
            }
            if (lastBad && hit.filePos == lastPos) continue;
            HostElmInfo e;
            // Each record is decoded alone, up to its own length. A record that does not decode is
            // left out of the property counts without a report.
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
        // byType is keyed by type number, so the lines come out in ascending type order.
        for (auto& [type, count] : byType) out << "    " << type << " " << hostElm_typeName(type) << ": " << count << "\n";
        if (damaged) out << "  Damaged elements: " << damaged << " (see dgn check)\n";
        if (!byProperty.empty()) {
            out << "  Properties (elements and components):\n";
            for (auto& [what, count] : byProperty) out << "    " << what << ": " << count << "\n";
        }
        auto refs = hostRef_enumerate(model);
        if (!refs.empty()) out << "  References:\n";
        for (auto& r : refs) {
            // The indent is two spaces plus two per nesting depth: depth 0 gives 2 spaces, depth 2
            // gives 6.
            out << std::string(2 + 2 * static_cast<size_t>(r.depth), ' ') << "slot " << r.info.slot << " '"
                << safe(r.info.logicalName, "a reference's logical name") << "' " << safe(r.info.file, "a reference's file name");
            if (r.model) {
                out << ", model '" << safe(r.model->info.name, "a reference's model name") << "', scale " << number(r.effectiveScale)
                    << ", nest depth " << r.info.nestDepth << (r.info.displayed ? "" : ", not displayed")
                    << (r.info.clip.empty() ? "" : ", clipped") << "\n";
            } else {
                // A reference without a model is listed as missing, with the problem text for it.
                out << ": MISSING (" << safe(r.problem, "a reference problem") << ")\n";
            }
        }
    }
    // The summary is fully printed even when problems are returned.
    if (!problems.empty()) {
        if (err) *err = problems;
        return HOST_ERROR;
    }
    return HOST_SUCCESS;
}
