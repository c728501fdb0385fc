#include "app/featuretables/featureKeyin.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "app/conform/comSymbName.h"
#include "app/featuretables/featureDefaults.h"
#include "app/featuretables/featureTree.h"
#include "host/hostActive.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"
#include "pqlib/pqStringMatch.h"

namespace {

// ---- The criteria table --------------------------------------------------------------------

enum class Kind { I32, U32, U8, F64, Text, I32Array, U32Array, F64Array, Bytes };

template <typename T>
struct KindOf;
template <> struct KindOf<int32_t> { static constexpr Kind value = Kind::I32; };
template <> struct KindOf<uint32_t> { static constexpr Kind value = Kind::U32; };
template <> struct KindOf<uint8_t> { static constexpr Kind value = Kind::U8; };
template <> struct KindOf<double> { static constexpr Kind value = Kind::F64; };
template <size_t N> struct KindOf<PQLIB_TEXT<N>> { static constexpr Kind value = Kind::Text; };
template <size_t N> struct KindOf<int32_t[N]> { static constexpr Kind value = Kind::I32Array; };
template <size_t N> struct KindOf<uint32_t[N]> { static constexpr Kind value = Kind::U32Array; };
template <size_t N> struct KindOf<double[N]> { static constexpr Kind value = Kind::F64Array; };
template <size_t N> struct KindOf<uint8_t[N]> { static constexpr Kind value = Kind::Bytes; };

struct Field {
    const char* path;  // member path; the criteria name drops a leading "sample." or "match."
    Kind kind;
    size_t size;       // bytes of a number or array; the limit of a text (terminator included)
    void* (*address)(PQLIB_SYMBOLOGYDIALOG&);  // the member; a text as its PQLIB_TEXTBASE
};

template <typename T>
constexpr size_t fieldSize() { return sizeof(T); }
template <typename T>
    requires requires { T::capacity; }
constexpr size_t fieldSize() { return T::capacity; }

template <typename T>
void* fieldAddress(T& member) { return &member; }
template <size_t N>
void* fieldAddress(PQLIB_TEXT<N>& member) { return static_cast<PQLIB_TEXTBASE*>(&member); }

#define KF(path)                                                                                   \
    Field {                                                                                        \
        #path,                                                                                     \
            KindOf<std::remove_reference_t<decltype(std::declval<PQLIB_SYMBOLOGYDIALOG&>().path)>>::value, \
            fieldSize<std::remove_reference_t<decltype(std::declval<PQLIB_SYMBOLOGYDIALOG&>().path)>>(),   \
            [](PQLIB_SYMBOLOGYDIALOG& s) -> void* { return fieldAddress(s.path); }                 \
    }

const Field kFields[] = {
    KF(featureType),
    KF(checkOption),
    KF(levelRange),
    KF(colourRange),
    KF(weightRange),
    KF(styleRange),
    KF(rangesRegex),
    KF(cellScaleXRange),
    KF(cellScaleYRange),
    KF(cellScaleZRange),
    KF(fontRange),
    KF(textWidthRange),
    KF(textHeightRange),
    KF(textStyleRange),
    KF(dimStyleRange),
    KF(match.matchColour),
    KF(match.matchWeight),
    KF(match.matchStyle),
    KF(match.matchLevel),
    KF(match.matchFontName),
    KF(match.matchTextWidth),
    KF(match.matchTextHeight),
    KF(match.matchTextStyle),
    KF(match.matchCellName),
    KF(match.matchFillType),
    KF(match.matchFillColour),
    KF(match.elementTypeMask),
    KF(match.rangeToggles),
    KF(match.cellScaleRangeToggles),
    KF(match.matchLineStyleScale),
    KF(match.matchModel),
    KF(match.matchClass),
    KF(match.matchSize),
    KF(match.matchGraphicGroup),
    KF(match.matchAttribute),
    KF(match.matchAttributeContents),
    KF(match.matchTagSetCount),
    KF(match.matchTagSets),
    KF(match.matchRequiredTags),
    KF(match.matchTagSymbology),
    KF(match.matchTagValues),
    KF(match.matchItemTypes),
    KF(match.matchAngleX),
    KF(match.matchAngleY),
    KF(match.matchAngleZ),
    KF(match.matchNoteTextColour),
    KF(match.matchNoteTextWeight),
    KF(match.matchNoteFont),
    KF(match.matchCellKind),
    KF(match.matchAnnotationCell),
    KF(match.matchAnnotationScale),
    KF(match.matchScaleX),
    KF(match.matchScaleY),
    KF(match.matchScaleZ),
    KF(match.matchProportionalScale),
    KF(match.matchCellLibrary),
    KF(match.matchCellDefinition),
    KF(match.matchCellLevels),
    KF(match.matchCellLibNewer),
    KF(match.matchDataFieldCount),
    KF(match.matchCellTags),
    KF(match.matchDataFields),
    KF(match.matchLineSpacing),
    KF(match.matchSpacingType),
    KF(match.matchProportionalText),
    KF(match.matchOverrideColour),
    KF(match.matchString),
    KF(match.matchCase),
    KF(match.matchSlant),
    KF(match.matchUpsideDown),
    KF(match.matchDimStyle),
    KF(match.matchDimAnnotationScale),
    KF(match.matchDimStackOffset),
    KF(match.matchDimExtLines),
    KF(match.matchDimExtColour),
    KF(match.matchDimExtWeight),
    KF(match.matchDimExtStyle),
    KF(match.matchDimExtOffset),
    KF(match.matchDimExtOverlap),
    KF(match.matchDimArrowhead),
    KF(match.matchDimTermWidth),
    KF(match.matchDimTermHeight),
    KF(match.matchDimTermMinLeader),
    KF(match.matchDimTermColour),
    KF(match.matchDimTermWeight),
    KF(match.matchDimTermStyle),
    KF(match.matchDimOrientation),
    KF(match.matchDimTermCellScale),
    KF(match.matchDimTermArrow),
    KF(match.matchDimTermOrigin),
    KF(match.matchDimTermStroke),
    KF(match.matchDimTermNote),
    KF(match.matchDimLocation),
    KF(match.matchDimJustification),
    KF(match.matchDimTextFrame),
    KF(match.matchDimNotesTextFrame),
    KF(match.matchDimTextHorizMargin),
    KF(match.matchDimTextVertMargin),
    KF(match.matchDimFont),
    KF(match.matchDimTextStyle),
    KF(match.matchDimTextColour),
    KF(match.matchDimTextWeight),
    KF(match.matchDimTextWidth),
    KF(match.matchDimTextHeight),
    KF(match.matchDimProportionalText),
    KF(match.matchDimScale),
    KF(match.matchHatchAngle),
    KF(match.matchHatchSpacing1),
    KF(match.matchHatchSpacing2),
    KF(match.matchHatchCell),
    KF(match.matchHatchScale),
    KF(match.matchHatchColour),
    KF(match.matchHatchWeight),
    KF(match.matchHatchStyle),
    KF(bsplineAsLinear),
    KF(cellOptions),
    KF(textScaleMode),
    KF(cellScaleMode),
    KF(draftUseActiveAngle),
    KF(scaleLock),
    KF(cellNameWildcard),
    KF(dataFieldWildcard),
    KF(tagValueWildcard),
    KF(dataFieldsRegex),
    KF(attributeContentsMode),
    KF(userDataType),
    KF(maxSize),
    KF(tagSetCountOperator),
    KF(requiredTags),
    KF(tagMacro),
    KF(tagsRegex),
    KF(textStyleMask),
    KF(textReplacement),
    KF(noteFontName),
    KF(noteTextWidth),
    KF(noteTextHeight),
    KF(noteTextColour),
    KF(noteTextWeight),
    KF(hatchOptions),
    KF(hatchFillMode),
    KF(hatchHole),
    KF(placeCommand),
    KF(textPlacementMode),
    KF(draftByRanges),
    KF(modelTemplate),
    KF(sample.levelName),
    KF(sample.colour),
    KF(sample.colourRGB),
    KF(sample.weight),
    KF(sample.lineStyleName),
    KF(sample.elementType),
    KF(sample.elementTypeName),
    KF(sample.isOpen),
    KF(sample.annotationScale),
    KF(sample.annotationScaleOn),
    KF(sample.cellName),
    KF(sample.cellLibrary),
    KF(sample.cellFlags),
    KF(sample.cellKind),
    KF(sample.dataFieldCount),
    KF(sample.dataFields),
    KF(sample.fontName),
    KF(sample.fontGroup),
    KF(sample.textWidth),
    KF(sample.textHeight),
    KF(sample.lineSpacing),
    KF(sample.lineSpacingType),
    KF(sample.textStyleName),
    KF(sample.textStyleOverrides),
    KF(sample.slant),
    KF(sample.textColour),
    KF(sample.textString),
    KF(sample.textCase),
    KF(sample.textFrame),
    KF(sample.justification),
    KF(sample.textOrientation),
    KF(sample.multilineStyleName),
    KF(sample.dim.styleName),
    KF(sample.dim.editedString),
    KF(sample.dim.overrides),
    KF(sample.dim.annotationScale),
    KF(sample.dim.stackOffset),
    KF(sample.dim.extensionLines),
    KF(sample.dim.extensionColour),
    KF(sample.dim.extensionWeight),
    KF(sample.dim.extensionStyle),
    KF(sample.dim.extensionOffset),
    KF(sample.dim.extensionOverlap),
    KF(sample.dim.terminatorArrowhead),
    KF(sample.dim.terminatorWidth),
    KF(sample.dim.terminatorHeight),
    KF(sample.dim.terminatorMinLeader),
    KF(sample.dim.terminatorColour),
    KF(sample.dim.terminatorWeight),
    KF(sample.dim.terminatorStyle),
    KF(sample.dim.orientation),
    KF(sample.dim.terminatorCellScale),
    KF(sample.dim.arrow.kind),
    KF(sample.dim.arrow.font),
    KF(sample.dim.arrow.character),
    KF(sample.dim.arrow.cellName),
    KF(sample.dim.origin.kind),
    KF(sample.dim.origin.font),
    KF(sample.dim.origin.character),
    KF(sample.dim.origin.cellName),
    KF(sample.dim.stroke.kind),
    KF(sample.dim.stroke.font),
    KF(sample.dim.stroke.character),
    KF(sample.dim.stroke.cellName),
    KF(sample.dim.note.kind),
    KF(sample.dim.note.font),
    KF(sample.dim.note.character),
    KF(sample.dim.note.cellName),
    KF(sample.dim.location),
    KF(sample.dim.justification),
    KF(sample.dim.textFrame),
    KF(sample.dim.notesTextFrame),
    KF(sample.dim.textHorizMargin),
    KF(sample.dim.textVertMargin),
    KF(sample.dim.fontName),
    KF(sample.dim.textStyleName),
    KF(sample.dim.textColour),
    KF(sample.dim.textWeight),
    KF(sample.dim.textWidth),
    KF(sample.dim.textHeight),
    KF(sample.dim.scale),
    KF(sample.fillColour),
    KF(sample.fillType),
    KF(sample.hatch.kind),
    KF(sample.hatch.patternFlags),
    KF(sample.hatch.angle1),
    KF(sample.hatch.angle2),
    KF(sample.hatch.spacing1),
    KF(sample.hatch.spacing2),
    KF(sample.hatch.cellName),
    KF(sample.hatch.scale),
    KF(sample.hatch.colour),
    KF(sample.hatch.weight),
    KF(sample.hatch.styleName),
    KF(sample.graphicGroup),
    KF(sample.elementClass),
    KF(sample.locked),
    KF(sample.isNew),
    KF(sample.modified),
    KF(sample.viewIndependent),
    KF(sample.attributeId),
    KF(sample.linkageSignatures),
    KF(sample.userDataSize),
    KF(sample.userData),
    KF(sample.lineStyleScale),
    KF(sample.fileModelName),
    KF(sample.sizeKB),
    KF(sample.componentCount),
    KF(sample.annotationScaleState),
    KF(sample.elementHeader),
    KF(sample.tagCount),
    KF(sample.tagSetNames),
    KF(sample.tagNames),
    KF(sample.tagValues),
    KF(sample.tagSymbology),
    KF(sample.tagSymbologyCount),
    KF(sample.itemTypes),
    KF(sample.scaleX),
    KF(sample.scaleY),
    KF(sample.scaleZ),
    KF(sample.origin),
    KF(sample.angleX),
    KF(sample.angleY),
    KF(sample.angleZ),
    KF(sample.rangeLow),
    KF(sample.rangeHigh),
    KF(sample.applicationType),
};

#undef KF

std::string_view criteriaName(const Field& f) {
    std::string_view p(f.path);
    if (p.rfind("sample.", 0) == 0) p.remove_prefix(7);
    else if (p.rfind("match.", 0) == 0) p.remove_prefix(6);
    return p;
}

unsigned char* at(PQLIB_SYMBOLOGYDIALOG& s, const Field& f) { return static_cast<unsigned char*>(f.address(s)); }
const unsigned char* at(const PQLIB_SYMBOLOGYDIALOG& s, const Field& f) {
    return static_cast<const unsigned char*>(f.address(const_cast<PQLIB_SYMBOLOGYDIALOG&>(s)));
}
PQLIB_TEXTBASE& textAt(PQLIB_SYMBOLOGYDIALOG& s, const Field& f) { return *static_cast<PQLIB_TEXTBASE*>(f.address(s)); }
const PQLIB_TEXTBASE& textAt(const PQLIB_SYMBOLOGYDIALOG& s, const Field& f) {
    return *static_cast<const PQLIB_TEXTBASE*>(f.address(const_cast<PQLIB_SYMBOLOGYDIALOG&>(s)));
}

size_t elementSize(Kind k) {
    switch (k) {
        case Kind::I32Array: case Kind::U32Array: return 4;
        case Kind::F64Array: return 8;
        default: return 1;
    }
}

// ---- Numbers and texts ---------------------------------------------------------------------

std::string exactDouble(double v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

// A fixed number of decimals ("%.*lf"), without regard to the locale.
std::string fixedDouble(double v, int decimals) {
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return ec == std::errc() ? std::string(buf, end) : exactDouble(v);
}

std::string_view trim(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r' || t.back() == '\n')) t.remove_suffix(1);
    return t;
}

bool readDouble(std::string_view t, double& v) {
    t = trim(t);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return false;
    double x = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), x);
    if (ec != std::errc() || end != t.data() + t.size()) return false;
    v = x;
    return true;
}

template <typename T>
bool readInteger(std::string_view t, T& v) {
    t = trim(t);
    if (t.empty()) return false;
    T x{};
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), x);
    if (ec != std::errc() || end != t.data() + t.size()) return false;
    v = x;
    return true;
}

bool needsEscape(unsigned char c) { return c < 0x20 || c == 0x7f || c == '%' || c == ';' || c == '"'; }

std::string escapeText(std::string_view t) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : t) {
        if (needsEscape(c)) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool unescapeText(std::string_view t, std::string& out) {
    out.clear();
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '%') {
            out += t[i];
            continue;
        }
        if (i + 2 >= t.size()) return false;
        int hi = hexValue(t[i + 1]), lo = hexValue(t[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += char(hi << 4 | lo);
        i += 2;
    }
    return true;
}

// A host keyin's value: blanks trimmed, one pair of enclosing quotes removed.
std::string hostValue(std::string_view t) {
    t = trim(t);
    if (t.size() >= 2 && (t.front() == '"' || t.front() == '\'') && t.back() == t.front()) t = t.substr(1, t.size() - 2);
    return std::string(t);
}

// A text a host keyin can carry as it stands.
bool sayable(const char* text) {
    if (!*text) return false;
    std::string_view t(text);
    if (t.find_first_of(";\r\n") != std::string_view::npos) return false;
    if (t.front() == ' ' || t.back() == ' ' || t.front() == '"' || t.front() == '\'') return false;
    return true;
}

template <size_t N>
bool setText(PQLIB_TEXT<N>& field, const std::string& value) {
    if (value.size() >= N) return false;
    field = value;
    return true;
}

// ---- Encoding one criterion ----------------------------------------------------------------

std::string encodeField(const PQLIB_SYMBOLOGYDIALOG& s, const Field& f) {
    if (f.kind == Kind::Text) return escapeText(textAt(s, f));
    const unsigned char* p = at(s, f);
    switch (f.kind) {
        case Kind::I32: { int32_t v; std::memcpy(&v, p, 4); return std::to_string(v); }
        case Kind::U32: { uint32_t v; std::memcpy(&v, p, 4); return std::to_string(v); }
        case Kind::U8: return std::to_string(unsigned(*p));
        case Kind::F64: { double v; std::memcpy(&v, p, 8); return exactDouble(v); }
        case Kind::Text: return {};  // above
        case Kind::Bytes: {
            static const char hex[] = "0123456789abcdef";
            size_t n = f.size;
            while (n > 0 && p[n - 1] == 0) --n;
            std::string out;
            for (size_t i = 0; i < n; ++i) {
                out += hex[p[i] >> 4];
                out += hex[p[i] & 15];
            }
            return out;
        }
        case Kind::I32Array: case Kind::U32Array: case Kind::F64Array: {
            // "index:value" for every entry that is not zero (all bits), comma-separated.
            std::string out;
            const size_t es = elementSize(f.kind), count = f.size / es;
            char buf[32];
            for (size_t i = 0; i < count; ++i) {
                if (es == 4) {
                    uint32_t bits;
                    std::memcpy(&bits, p + i * es, 4);
                    if (bits == 0) continue;
                } else {
                    uint64_t bits;
                    std::memcpy(&bits, p + i * es, 8);
                    if (bits == 0) continue;
                }
                if (!out.empty()) out += ',';
                out.append(buf, std::to_chars(buf, buf + sizeof buf, i).ptr).append(1, ':');
                if (f.kind == Kind::I32Array) { int32_t x; std::memcpy(&x, p + i * es, 4); out.append(buf, std::to_chars(buf, buf + sizeof buf, x).ptr); }
                else if (f.kind == Kind::U32Array) { uint32_t x; std::memcpy(&x, p + i * es, 4); out.append(buf, std::to_chars(buf, buf + sizeof buf, x).ptr); }
                else { double x; std::memcpy(&x, p + i * es, 8); out += exactDouble(x); }
            }
            return out;
        }
    }
    return {};
}

bool decodeField(PQLIB_SYMBOLOGYDIALOG& s, const Field& f, std::string_view value) {
    if (f.kind == Kind::Text) {
        std::string text;
        if (!unescapeText(value, text) || text.size() >= f.size || text.find('\0') != std::string::npos) return false;
        pqText_assign(textAt(s, f), text, f.size);
        return true;
    }
    unsigned char* p = at(s, f);
    switch (f.kind) {
        case Kind::I32: { int32_t v; if (!readInteger(value, v)) return false; std::memcpy(p, &v, 4); return true; }
        case Kind::U32: { uint32_t v; if (!readInteger(value, v)) return false; std::memcpy(p, &v, 4); return true; }
        case Kind::U8: { uint32_t v; if (!readInteger(value, v) || v > 255) return false; *p = uint8_t(v); return true; }
        case Kind::F64: { double v; if (!readDouble(value, v)) return false; std::memcpy(p, &v, 8); return true; }
        case Kind::Text: return false;  // above
        case Kind::Bytes: {
            value = trim(value);
            if (value.size() % 2 || value.size() / 2 > f.size) return false;
            unsigned char tmp[512] = {};
            for (size_t i = 0; i < value.size() / 2; ++i) {
                int hi = hexValue(value[2 * i]), lo = hexValue(value[2 * i + 1]);
                if (hi < 0 || lo < 0) return false;
                tmp[i] = uint8_t(hi << 4 | lo);
            }
            std::memcpy(p, tmp, f.size);
            return true;
        }
        case Kind::I32Array: case Kind::U32Array: case Kind::F64Array: {
            size_t es = elementSize(f.kind), count = f.size / es;
            std::vector<unsigned char> tmp(f.size, 0);
            value = trim(value);
            while (!value.empty()) {
                size_t comma = value.find(',');
                std::string_view item = value.substr(0, comma);
                value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
                size_t colon = item.find(':');
                size_t index = 0;
                if (colon == std::string_view::npos || !readInteger(item.substr(0, colon), index) || index >= count)
                    return false;
                std::string_view v = item.substr(colon + 1);
                if (f.kind == Kind::I32Array) { int32_t x; if (!readInteger(v, x)) return false; std::memcpy(&tmp[index * es], &x, 4); }
                else if (f.kind == Kind::U32Array) { uint32_t x; if (!readInteger(v, x)) return false; std::memcpy(&tmp[index * es], &x, 4); }
                else { double x; if (!readDouble(v, x)) return false; std::memcpy(&tmp[index * es], &x, 8); }
            }
            std::memcpy(p, tmp.data(), f.size);
            return true;
        }
    }
    return false;
}

std::string asciiLower(std::string_view t) {
    std::string out(t);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Criteria names are ASCII; tables of thousands of features are read at every login, so the
// names are looked up through an index built once.
const Field* findField(std::string_view name) {
    static const std::unordered_map<std::string, const Field*> index = [] {
        std::unordered_map<std::string, const Field*> m;
        for (const Field& f : kFields) m.emplace(asciiLower(criteriaName(f)), &f);
        return m;
    }();
    auto it = index.find(asciiLower(name));
    return it == index.end() ? nullptr : it->second;
}

// ---- Host keyins ---------------------------------------------------------------------------

// Prefixes are ASCII; a text that is ASCII as far as the prefix goes is compared here, anything
// else character by character as names are.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        unsigned char a = static_cast<unsigned char>(text[i]), b = static_cast<unsigned char>(prefix[i]);
        if (a >= 0x80 || b >= 0x80) return pqStringMatch_cmpNoCaseN(text, prefix, prefix.size()) == 0;
        if (a >= 'a' && a <= 'z') a = static_cast<unsigned char>(a - 32);
        if (b >= 'a' && b <= 'z') b = static_cast<unsigned char>(b - 32);
        if (a != b) return false;
    }
    return true;
}

bool parseColour(const std::string& text, uint32_t& colour, uint8_t rgb[3]) {
    if (pqSymb_getColourFromString(text.c_str(), colour, rgb) == PQLIB_SUCCESS) return true;
    HostColour hc;
    if (!hostActive_parseColour(text, &hc)) return false;
    if (hc.rgb) {
        rgb[0] = hc.red;
        rgb[1] = hc.green;
        rgb[2] = hc.blue;
        colour = PQSYMB_COLOUR_RGB_BASE + (uint32_t(hc.red) << 16 | uint32_t(hc.green) << 8 | hc.blue);
    } else {
        colour = hc.index;
    }
    return true;
}

bool positive(const std::string& v, double& x) { return readDouble(v, x) && x > 0; }

using HostParse = bool (*)(PQLIB_SYMBOLOGYDIALOG& s, const std::string& value);

struct HostKeyin {
    const char* prefix;
    HostParse parse;
};

const HostKeyin kHostKeyins[] = {
    {"lv=", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchLevel = 1; return !v.empty() && setText(s.sample.levelName, v); }},
    {"active level ", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchLevel = 1; return !v.empty() && setText(s.sample.levelName, v); }},
    {"co=", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchColour = 1; return parseColour(v, s.sample.colour, s.sample.colourRGB); }},
    {"active color ", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchColour = 1; return parseColour(v, s.sample.colour, s.sample.colourRGB); }},
    {"active colour ", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchColour = 1; return parseColour(v, s.sample.colour, s.sample.colourRGB); }},
    {"lc=", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchStyle = 1; return !v.empty() && setText(s.sample.lineStyleName, v); }},
    {"active linestyle ", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchStyle = 1; return !v.empty() && setText(s.sample.lineStyleName, v); }},
    {"active style ", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchStyle = 1; return !v.empty() && setText(s.sample.lineStyleName, v); }},
    {"wt=", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchWeight = 1; return pqSymb_getWeightFromString(v.c_str(), s.sample.weight) == PQLIB_SUCCESS; }},
    {"active weight ", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchWeight = 1; return pqSymb_getWeightFromString(v.c_str(), s.sample.weight) == PQLIB_SUCCESS; }},
    {"active class ", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) {
         s.match.matchClass = 1;
         int c = pqSymb_getClassFromString(v.c_str());
         if (c < 0) return false;
         s.sample.elementClass = c;
         return true; }},
    {"active graphicgroup ", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchGraphicGroup = 1; return readInteger(v, s.sample.graphicGroup); }},
    {"linestyle scale ", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchLineStyleScale = 1; return readDouble(v, s.sample.lineStyleScale); }},
    {"lock useannotationscale ", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) {
         s.match.matchAnnotationScale = 1;
         if (pqStringMatch_cmpNoCase(v, "on") == 0) s.sample.annotationScaleState = 1;
         else if (pqStringMatch_cmpNoCase(v, "off") == 0) s.sample.annotationScaleState = 0;
         else return false;
         return true; }},
    {"active fillcolor ", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { uint8_t rgb[3]; s.match.matchFillColour = 1; return parseColour(v, s.sample.fillColour, rgb); }},
    {"active fillcolour ", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { uint8_t rgb[3]; s.match.matchFillColour = 1; return parseColour(v, s.sample.fillColour, rgb); }},
    {"active fill ", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) {
         s.match.matchFillType = 1;
         if (pqStringMatch_cmpNoCase(v, "off") == 0 || pqStringMatch_cmpNoCase(v, "none") == 0) s.sample.fillType = 0;
         else if (pqStringMatch_cmpNoCase(v, "on") == 0 || pqStringMatch_cmpNoCase(v, "opaque") == 0) s.sample.fillType = 1;
         else if (pqStringMatch_cmpNoCase(v, "outlined") == 0) s.sample.fillType = 2;
         else return false;
         return true; }},
    {"tfset active celllib ", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { return !v.empty() && setText(s.sample.cellLibrary, v); }},
    {"ac=", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchCellName = 1; return !v.empty() && setText(s.sample.cellName, v); }},
    {"active cell ", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchCellName = 1; return !v.empty() && setText(s.sample.cellName, v); }},
    {"xs=", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchScaleX = 1; return positive(v, s.sample.scaleX); }},
    {"ys=", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchScaleY = 1; return positive(v, s.sample.scaleY); }},
    {"zs=", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchScaleZ = 1; return positive(v, s.sample.scaleZ); }},
    {"as=", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) {
         double x;
         if (!positive(v, x)) return false;
         s.sample.scaleX = s.sample.scaleY = s.sample.scaleZ = x;
         s.match.matchScaleX = s.match.matchScaleY = s.match.matchScaleZ = 1;
         return true; }},
    {"active scale ", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) {
         double x;
         if (!positive(v, x)) return false;
         s.sample.scaleX = s.sample.scaleY = s.sample.scaleZ = x;
         s.match.matchScaleX = s.match.matchScaleY = s.match.matchScaleZ = 1;
         return true; }},
    {"ft=", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchFontName = 1; return !v.empty() && setText(s.sample.fontName, v); }},
    {"active font ", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchFontName = 1; return !v.empty() && setText(s.sample.fontName, v); }},
    {"tw=", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchTextWidth = 1; return positive(v, s.sample.textWidth); }},
    {"th=", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchTextHeight = 1; return positive(v, s.sample.textHeight); }},
    {"tx=", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) {
         double x;
         if (!positive(v, x)) return false;
         s.sample.textWidth = s.sample.textHeight = x;
         s.match.matchTextWidth = s.match.matchTextHeight = 1;
         return true; }},
    {"ls=", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchLineSpacing = 1; return readDouble(v, s.sample.lineSpacing); }},
    {"active line space ", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchLineSpacing = 1; return readDouble(v, s.sample.lineSpacing); }},
    {"lspace ", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) {
         s.match.matchSpacingType = 1;
         int t = comSymbName_getLineSpaceTypeFromName(v.c_str());
         if (t < 0) return false;
         s.sample.lineSpacingType = t;
         return true; }},
    {"textstyle active ", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchTextStyle = 1; return !v.empty() && setText(s.sample.textStyleName, v); }},
    {"dimstyle active ", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchDimStyle = 1; return !v.empty() && setText(s.sample.dim.styleName, v); }},
    {"ap=", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchHatchCell = 1; return !v.empty() && setText(s.sample.hatch.cellName, v); }},
    {"pa=", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchHatchAngle = 1; return readDouble(v, s.sample.hatch.angle1); }},
    {"pd=", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchHatchSpacing1 = 1; return readDouble(v, s.sample.hatch.spacing1); }},
    {"ps=", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchHatchScale = 1; return positive(v, s.sample.hatch.scale); }},
    {"place ", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { return !v.empty() && setText(s.placeCommand, v); }},
};

// The host keyins whose prefix starts with an ASCII letter, by that letter (upper case), in
// table order; every keyin of every feature read is looked up, so only the few that can match
// are compared.  A keyin starting with anything else is compared with the whole table.
const std::vector<const HostKeyin*>& hostKeyinsStartingWith(unsigned char c) {
    static const auto byLetter = [] {
        std::vector<std::vector<const HostKeyin*>> m(128);
        for (const HostKeyin& h : kHostKeyins) {
            unsigned char first = static_cast<unsigned char>(h.prefix[0]);
            if (first >= 'a' && first <= 'z') first = static_cast<unsigned char>(first - 32);
            if (first < 128) m[first].push_back(&h);
        }
        return m;
    }();
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
    return byLetter[c];
}

const HostKeyin* findHostKeyin(std::string_view keyin) {
    unsigned char first = keyin.empty() ? 0 : static_cast<unsigned char>(keyin.front());
    if ((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z')) {
        for (const HostKeyin* h : hostKeyinsStartingWith(first))
            if (startsWithNoCase(keyin, h->prefix)) return h;
        return nullptr;
    }
    for (const HostKeyin& h : kHostKeyins)
        if (startsWithNoCase(keyin, h.prefix)) return &h;
    return nullptr;
}

bool isCriteria(std::string_view keyin) {
    size_t n = std::strlen(FEATUREKEYIN_CRITERIA);
    return keyin.size() > n && startsWithNoCase(keyin, FEATUREKEYIN_CRITERIA) && keyin[n] == ' ';
}

// Applies one keyin; false with *error when it is ours but cannot be read.  Keyins that are not
// ours are left alone.
bool applyKeyin(PQLIB_SYMBOLOGYDIALOG& s, std::string_view keyin, std::string* error) {
    if (isCriteria(keyin)) {
        std::string_view rest = keyin.substr(std::strlen(FEATUREKEYIN_CRITERIA) + 1);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        size_t blank = rest.find(' ');
        std::string_view name = rest.substr(0, blank);
        std::string_view value = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
        const Field* f = findField(name);
        if (!f) {
            if (error) *error = "Unknown criterion '" + std::string(name) + "' in keyin \"" + std::string(keyin) + "\"";
            return false;
        }
        if (!decodeField(s, *f, value)) {
            if (error) *error = "Invalid value for criterion '" + std::string(name) + "' in keyin \"" + std::string(keyin) + "\"";
            return false;
        }
        return true;
    }
    const HostKeyin* h = findHostKeyin(keyin);
    if (!h) return true;
    std::string value = hostValue(keyin.substr(std::strlen(h->prefix)));
    if (!h->parse(s, value)) {
        if (error) *error = "Invalid value in keyin \"" + std::string(keyin) + "\"";
        return false;
    }
    return true;
}

// The keyins of a text in turn (featureKeyin_split), as views into it; stops when fn says false.
template <typename Fn>
bool forEachKeyin(std::string_view t, Fn&& fn) {
    size_t i = 0;
    while (i < t.size()) {
        while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\r' || t[i] == '\n')) ++i;
        if (i >= t.size()) break;
        size_t semi = t.find(';', i);
        std::string_view one = t.substr(i, semi == std::string_view::npos ? std::string_view::npos : semi - i);
        while (!one.empty() && (one.back() == '\r' || one.back() == '\n')) one.remove_suffix(1);
        if (!one.empty() && !fn(one)) return false;
        if (semi == std::string_view::npos) break;
        i = semi + 1;
    }
    return true;
}

bool isGenerated(std::string_view keyin) {
    std::string_view k = trim(keyin);
    return isCriteria(k) || findHostKeyin(k) != nullptr;
}

// Where each criterion lies in a record, from its start; the building loop compares every
// criterion of two records and reaches both through this instead of two calls per criterion.
const std::vector<size_t>& fieldOffsets() {
    static const std::vector<size_t> offsets = [] {
        auto probe = std::make_unique<PQLIB_SYMBOLOGYDIALOG>();
        const unsigned char* base = reinterpret_cast<const unsigned char*>(probe.get());
        std::vector<size_t> out;
        for (const Field& f : kFields) out.push_back(static_cast<size_t>(at(*probe, f) - base));
        return out;
    }();
    return offsets;
}

bool sameValueAt(const PQLIB_SYMBOLOGYDIALOG& a, const PQLIB_SYMBOLOGYDIALOG& b, const Field& f, size_t offset) {
    const unsigned char* x = reinterpret_cast<const unsigned char*>(&a) + offset;
    const unsigned char* y = reinterpret_cast<const unsigned char*>(&b) + offset;
    switch (f.kind) {
        case Kind::Text:
            return reinterpret_cast<const PQLIB_TEXTBASE*>(x)->str() == reinterpret_cast<const PQLIB_TEXTBASE*>(y)->str();
        case Kind::U8: return *x == *y;
        case Kind::I32: case Kind::U32: {
            uint32_t u, v;
            std::memcpy(&u, x, 4);
            std::memcpy(&v, y, 4);
            return u == v;
        }
        case Kind::F64: {
            uint64_t u, v;
            std::memcpy(&u, x, 8);
            std::memcpy(&v, y, 8);
            return u == v;
        }
        default: return std::memcmp(x, y, f.size) == 0;
    }
}

// A record as featureKeyin_prepareForReading leaves a new one; made once.
const PQLIB_SYMBOLOGYDIALOG& preparedRecord() {
    static const std::unique_ptr<PQLIB_SYMBOLOGYDIALOG> prepared = [] {
        auto r = std::make_unique<PQLIB_SYMBOLOGYDIALOG>();
        featureKeyin_prepareForReading(r.get());
        return r;
    }();
    return *prepared;
}

// ---- Generating ----------------------------------------------------------------------------

std::string colourText(uint32_t colour, const uint8_t* rgb) {
    std::string out;
    pqSymb_getColourAsString(out, colour, rgb, nullptr);
    return out;
}

void hostKeyins(const PQLIB_SYMBOLOGYDIALOG& s, std::vector<std::string>& out) {
    const PQLIB_MATCHFLAGS& m = s.match;
    const PQLIB_SYMBOLOGY& r = s.sample;
    auto text = [&](bool on, const char* prefix, const char* value) {
        if (on && sayable(value)) out.push_back(std::string(prefix) + value);
    };
    text(m.matchLevel, "lv=", r.levelName);
    if (m.matchColour) {
        if (r.colour == PQSYMB_COLOUR_BYLEVEL || r.colour == PQSYMB_COLOUR_BYCELL)
            out.push_back("co=" + colourText(r.colour, r.colourRGB));
        else
            out.push_back("active color " + colourText(r.colour, r.colourRGB));
    }
    text(m.matchStyle, "lc=", r.lineStyleName);
    if (m.matchWeight) {
        std::string w;
        pqSymb_getWeightAsString(w, r.weight, nullptr);
        out.push_back("wt=" + w);
    }
    if (m.matchClass) {
        std::string c;
        if (pqSymb_getClassAsString(c, r.elementClass) == PQLIB_SUCCESS) out.push_back("active class " + c);
    }
    if (m.matchGraphicGroup) out.push_back("active graphicgroup " + std::to_string(r.graphicGroup));
    if (m.matchLineStyleScale && r.lineStyleScale > 0) out.push_back("linestyle scale " + fixedDouble(r.lineStyleScale, 6));
    if (m.matchAnnotationScale) out.push_back(std::string("lock useannotationscale ") + (r.annotationScaleState ? "on" : "off"));
    if (m.matchFillType && r.fillType >= 0 && r.fillType <= 2) {
        static const char* const fills[] = {"none", "opaque", "outlined"};
        out.push_back(std::string("active fill ") + fills[r.fillType]);
    }
    if (m.matchFillColour) out.push_back("active fillcolor " + colourText(r.fillColour, nullptr));
    // The cell library is attached before the cell is made active.
    text(s.featureType == FEATURE_TYPE_CELL, "tfset active celllib ", r.cellLibrary);
    text(m.matchCellName, "ac=", r.cellName);
    if (m.matchScaleX && r.scaleX > 0) out.push_back("xs=" + exactDouble(r.scaleX));
    if (m.matchScaleY && r.scaleY > 0) out.push_back("ys=" + exactDouble(r.scaleY));
    if (m.matchScaleZ && r.scaleZ > 0) out.push_back("zs=" + exactDouble(r.scaleZ));
    text(m.matchFontName, "ft=", r.fontName);
    if (m.matchTextWidth && r.textWidth > 0) out.push_back("tw=" + exactDouble(r.textWidth));
    if (m.matchTextHeight && r.textHeight > 0) out.push_back("th=" + exactDouble(r.textHeight));
    if (m.matchLineSpacing) out.push_back("ls=" + exactDouble(r.lineSpacing));
    if (m.matchSpacingType && r.lineSpacingType >= 0 && r.lineSpacingType <= 3)
        out.push_back(std::string("lspace ") + comSymbName_getLineSpaceNameFromType(r.lineSpacingType));
    text(m.matchTextStyle, "textstyle active ", r.textStyleName);
    text(m.matchDimStyle, "dimstyle active ", r.dim.styleName);
    text(m.matchHatchCell, "ap=", r.hatch.cellName);
    if (m.matchHatchAngle) out.push_back("pa=" + exactDouble(r.hatch.angle1));
    if (m.matchHatchSpacing1) out.push_back("pd=" + exactDouble(r.hatch.spacing1));
    if (m.matchHatchScale && r.hatch.scale > 0) out.push_back("ps=" + fixedDouble(r.hatch.scale, 5));
    text(s.placeCommand[0] != 0, "place ", s.placeCommand);
}

}  // namespace

void featureKeyin_prepareForReading(PQLIB_SYMBOLOGYDIALOG* symbology) {
    if (!symbology) return;
    for (const Field& f : kFields) {
        if (f.kind == Kind::Text) pqText_assign(textAt(*symbology, f), {}, f.size);
        else std::memset(at(*symbology, f), 0, f.size);
    }
    feature_setDefaultOptions(symbology, false, false);
}

std::vector<std::string> featureKeyin_split(const char* keyin) {
    std::vector<std::string> out;
    if (keyin) forEachKeyin(keyin, [&](std::string_view one) {
        out.emplace_back(one);
        return true;
    });
    return out;
}

bool featureKeyin_isCriteriaKeyin(const char* keyin) { return keyin && isCriteria(trim(keyin)); }

bool featureKeyin_isGenerated(const char* keyin) { return keyin && isGenerated(keyin); }

size_t featureKeyin_storedLength(const char* keyin) {
    if (!keyin) return 0;
    std::string_view t(keyin);
    return t.size() - static_cast<size_t>(std::count(t.begin(), t.end(), '\r') + std::count(t.begin(), t.end(), '\n'));
}

std::vector<std::string> featureKeyin_criteriaNames() {
    std::vector<std::string> names;
    for (const Field& f : kFields) names.emplace_back(criteriaName(f));
    return names;
}

int featureKeyin_buildKeyin(const PQLIB_SYMBOLOGYDIALOG* symbology, std::string& out, std::string* error) {
    if (!symbology) return PQLIB_ERROR;
    const PQLIB_SYMBOLOGYDIALOG& s = *symbology;
    std::string text;
    text.reserve(s.keyin.size() + 256);
    forEachKeyin(s.keyin.str(), [&](std::string_view k) {
        if (!isGenerated(k)) text.append(k).append(";\n");
        return true;
    });

    std::vector<std::string> generated;
    hostKeyins(s, generated);
    // What a reader gets from the host keyins alone; every criterion that differs from it is
    // written as a criteria keyin.  The scratch record is kept between calls (copying the
    // prepared record into it reuses its texts' storage).
    thread_local std::unique_ptr<PQLIB_SYMBOLOGYDIALOG> scratch;
    if (!scratch) scratch = std::make_unique<PQLIB_SYMBOLOGYDIALOG>();
    *scratch = preparedRecord();
    for (const std::string& k : generated) {
        applyKeyin(*scratch, k, nullptr);
        text.append(k).append(";\n");
    }
    const std::vector<size_t>& offsets = fieldOffsets();
    for (size_t i = 0; i < std::size(kFields); ++i) {
        const Field& f = kFields[i];
        if (sameValueAt(s, *scratch, f, offsets[i])) continue;
        text.append(FEATUREKEYIN_CRITERIA).append(" ").append(criteriaName(f)).append(" ").append(encodeField(s, f)).append(";\n");
    }
    if (text.size() >= s.keyin.capacity ||
        (text.size() > FEATUREKEYIN_MAX_STORED && featureKeyin_storedLength(text.c_str()) > FEATUREKEYIN_MAX_STORED)) {
        if (error) {
            char buf[300];
            std::snprintf(buf, sizeof buf,
                          "The keyin text of feature '%.200s' would be %zu characters long; a feature keeps at most %zu.",
                          s.name.c_str(), featureKeyin_storedLength(text.c_str()), FEATUREKEYIN_MAX_STORED);
            *error = buf;
        }
        return PQLIB_ERROR;
    }
    out = text;
    return PQLIB_SUCCESS;
}

int featureKeyin_getKeyinFromDialog(const PQLIB_SYMBOLOGYDIALOG* symbology, char* keyinOut, std::string* error) {
    if (!symbology || !keyinOut) return PQLIB_ERROR;
    std::string text;
    int status = featureKeyin_buildKeyin(symbology, text, error);
    if (status != PQLIB_SUCCESS) return status;
    std::memset(keyinOut, 0, FEATURE_KEYIN_SIZE);
    std::memcpy(keyinOut, text.data(), text.size());
    return PQLIB_SUCCESS;
}

int featureKeyin_getKeyinFromDialog(const PQLIB_SYMBOLOGYDIALOG* symbology, PQLIB_TEXT<FEATURE_KEYIN_SIZE>& keyinOut,
                                    std::string* error) {
    if (!symbology) return PQLIB_ERROR;
    std::string text;
    int status = featureKeyin_buildKeyin(symbology, text, error);
    if (status != PQLIB_SUCCESS) return status;
    keyinOut = text;
    return PQLIB_SUCCESS;
}

int featureKeyin_readKeyinInPlace(PQLIB_SYMBOLOGYDIALOG* symbology, std::string* error) {
    if (!symbology) return PQLIB_ERROR;
    featureTree_noteChanged();
    const std::string& keyin = symbology->keyin.str();
    return forEachKeyin(keyin, [&](std::string_view k) { return applyKeyin(*symbology, k, error); }) ? PQLIB_SUCCESS
                                                                                                      : PQLIB_ERROR;
}

int featureKeyin_getDialogFromKeyin(PQLIB_SYMBOLOGYDIALOG* symbology, const char* keyin, std::string* error) {
    if (!symbology || !keyin) return PQLIB_ERROR;
    auto work = std::make_unique<PQLIB_SYMBOLOGYDIALOG>(*symbology);
    if (!forEachKeyin(keyin, [&](std::string_view k) { return applyKeyin(*work, k, error); })) return PQLIB_ERROR;
    // The keyin member is the caller's (and may be the text just read); everything else comes
    // from the work copy.
    work->keyin = std::move(symbology->keyin);
    *symbology = std::move(*work);
    featureTree_noteChanged();
    return PQLIB_SUCCESS;
}

int featureKeyin_getCriterionText(const PQLIB_SYMBOLOGYDIALOG* symbology, const char* name, std::string& out) {
    if (!symbology || !name) return PQLIB_ERROR;
    const Field* f = findField(name);
    if (!f) return PQLIB_ERROR;
    out = encodeField(*symbology, *f);
    return PQLIB_SUCCESS;
}

int featureKeyin_setCriterionText(PQLIB_SYMBOLOGYDIALOG* symbology, const char* name, const char* value) {
    if (!symbology || !name || !value) return PQLIB_ERROR;
    const Field* f = findField(name);
    if (!f) return PQLIB_ERROR;
    if (f->kind == Kind::Text) {
        // decodeField leaves a text it refuses as it was
        if (!decodeField(*symbology, *f, value)) return PQLIB_ERROR;
        featureTree_noteChanged();
        return PQLIB_SUCCESS;
    }
    std::vector<unsigned char> saved(at(*symbology, *f), at(*symbology, *f) + f->size);
    if (!decodeField(*symbology, *f, value)) {
        std::memcpy(at(*symbology, *f), saved.data(), f->size);
        return PQLIB_ERROR;
    }
    featureTree_noteChanged();
    return PQLIB_SUCCESS;
}
