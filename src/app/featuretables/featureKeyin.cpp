/*
 * Converts between a feature's criteria record (PQLIB_SYMBOLOGYDIALOG) and its keyin text, a list
 * of keyins separated by semicolons. The table kFields gives each criterion its member path, kind,
 * size and address; criteria keyins (FEATUREKEYIN_CRITERIA, a criteria name, a value) are encoded
 * and decoded through it, while the host keyins of kHostKeyins set a few criteria from host-style
 * commands. Reading applies each keyin in turn to a record. Building keeps the keyins that are of
 * neither kind, emits host keyins, replays them into a scratch record that starts as
 * featureKeyin_prepareForReading leaves a record, and writes criteria keyins only for criteria
 * that differ from that record. Lookup tables are built once on first use; recent array encodings
 * are kept per thread.
 */
#include "app/featuretables/featureKeyin.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "app/featuretables/featureDefaults.h"
#include "app/featuretables/featureTree.h"
#include "app/symbology/comSymbName.h"
#include "host/hostActive.h"
#include "host/hostNumber.h"
#include "host/hostText.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"
#include "pqlib/pqStringDynamic.h"
#include "pqlib/pqStringMatch.h"

namespace {

// ---- The criteria table --------------------------------------------------------------------

enum class Kind { I32, U32, U8, F64, Text, I32Array, U32Array, F64Array, Bytes };

// Maps a member's type to its Kind when compiling; a member of a type with no specialisation below
// makes its KF entry fail to compile.
template <typename T>
struct KindOf;
template <> struct KindOf<int32_t> { static constexpr Kind value = Kind::I32; };
template <> struct KindOf<uint32_t> { static constexpr Kind value = Kind::U32; };
template <> struct KindOf<uint8_t> { static constexpr Kind value = Kind::U8; };
template <> struct KindOf<double> { static constexpr Kind value = Kind::F64; };
// A text of any capacity is Kind::Text and is reached through its PQLIB_TEXTBASE, so code handling
// it never needs N.
template <size_t N> struct KindOf<PQLIB_TEXT<N>> { static constexpr Kind value = Kind::Text; };
template <size_t N> struct KindOf<int32_t[N]> { static constexpr Kind value = Kind::I32Array; };
template <size_t N> struct KindOf<uint32_t[N]> { static constexpr Kind value = Kind::U32Array; };
template <size_t N> struct KindOf<double[N]> { static constexpr Kind value = Kind::F64Array; };
// Byte arrays are written as one hex string, unlike the other arrays, which are written as
// index:value lists.
template <size_t N> struct KindOf<uint8_t[N]> { static constexpr Kind value = Kind::Bytes; };

// One row per criterion; its position in kFields is the index used by the name tables, the
// recent-array store, fieldOffsets and the bits of a FieldSet.
struct Field {
    const char* path;  // member path; the criteria name drops a leading "sample." or "match."
    Kind kind;
    size_t size;       // bytes of a number or array; the limit of a text (terminator included)
    void* (*address)(PQLIB_SYMBOLOGYDIALOG&);  // the member; a text as its PQLIB_TEXTBASE
};

// Plain members and arrays take their sizeof; the constrained overload below wins for a type with
// a capacity member, so a text's size is its capacity.
template <typename T>
constexpr size_t fieldSize() { return sizeof(T); }
template <typename T>
    requires requires { T::capacity; }
constexpr size_t fieldSize() { return T::capacity; }

template <typename T>
void* fieldAddress(T& member) { return &member; }
// A text is handed out as its PQLIB_TEXTBASE base, so textAt can cast the void pointer back
// without knowing the capacity.
template <size_t N>
void* fieldAddress(PQLIB_TEXT<N>& member) { return static_cast<PQLIB_TEXTBASE*>(&member); }

// Stringifies the member path, deduces its type from a declval record, and turns a capture-free
// lambda into the address function pointer.
#define KF(path)                                                                                   \
    Field {                                                                                        \
        #path,                                                                                     \
            KindOf<std::remove_reference_t<decltype(std::declval<PQLIB_SYMBOLOGYDIALOG&>().path)>>::value, \
            fieldSize<std::remove_reference_t<decltype(std::declval<PQLIB_SYMBOLOGYDIALOG&>().path)>>(),   \
            [](PQLIB_SYMBOLOGYDIALOG& s) -> void* { return fieldAddress(s.path); }                 \
    }

// The order of this table is the order in which criteria keyins are written. Names lose only their
// leading "sample." or "match.", so "sample.dim.arrow.kind" is named "dim.arrow.kind"; when two
// paths strip to the same name, findField only ever reaches the earlier one.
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

// rfind with position 0 is a starts-with test: "match.matchColour" gives "matchColour",
// "featureType" stays as it is.
std::string_view criteriaNameOf(const Field& f) {
    std::string_view p(f.path);
    if (p.rfind("sample.", 0) == 0) p.remove_prefix(7);
    else if (p.rfind("match.", 0) == 0) p.remove_prefix(6);
    return p;
}

// The criteria names, worked out once: every criteria keyin read or written names one.
std::string_view criteriaName(const Field& f) {
    // Views into the string literals of kFields, which last for the whole run; the static is
    // initialised once, even with several threads.
    static const auto names = [] {
        std::vector<std::string_view> out;
        for (const Field& g : kFields) out.push_back(criteriaNameOf(g));
        return out;
    }();
    // The index comes from pointer arithmetic, so f must be an element of kFields itself, never a
    // copy.
    return names[static_cast<size_t>(&f - kFields)];
}

// "Kestraline Criteria <name> ", the start of the criterion's keyin, made once.
const std::string& criteriaKeyinStart(const Field& f) {
    // For "match.matchLevel" the start is FEATUREKEYIN_CRITERIA, a blank, "matchLevel" and a
    // blank; the value follows directly.
    static const auto starts = [] {
        std::vector<std::string> out;
        for (const Field& g : kFields)
            out.push_back(std::string(FEATUREKEYIN_CRITERIA) + " " + std::string(criteriaNameOf(g)) + " ");
        return out;
    }();
    return starts[static_cast<size_t>(&f - kFields)];
}

unsigned char* at(PQLIB_SYMBOLOGYDIALOG& s, const Field& f) { return static_cast<unsigned char*>(f.address(s)); }
// The address functions take a non-const record; they only compute an address, so the const
// overloads cast const away and hand back a const pointer.
const unsigned char* at(const PQLIB_SYMBOLOGYDIALOG& s, const Field& f) {
    return static_cast<const unsigned char*>(f.address(const_cast<PQLIB_SYMBOLOGYDIALOG&>(s)));
}
PQLIB_TEXTBASE& textAt(PQLIB_SYMBOLOGYDIALOG& s, const Field& f) { return *static_cast<PQLIB_TEXTBASE*>(f.address(s)); }
const PQLIB_TEXTBASE& textAt(const PQLIB_SYMBOLOGYDIALOG& s, const Field& f) {
    return *static_cast<const PQLIB_TEXTBASE*>(f.address(const_cast<PQLIB_SYMBOLOGYDIALOG&>(s)));
}

// Bytes and non-array kinds give 1; callers only use this for the three numeric array kinds.
size_t elementSize(Kind k) {
    switch (k) {
        case Kind::I32Array: case Kind::U32Array: return 4;
        case Kind::F64Array: return 8;
        default: return 1;
    }
}

// ---- Numbers and texts ---------------------------------------------------------------------

bool readDouble(std::string_view t, double& v) {
    // Blanks are trimmed and one leading '+' is dropped; the whole rest must be a number, so
    // "1.5x", "" and a value out of range fail, and v is left as it was on failure.
    t = hostText_trimView(t);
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
    // Unlike readDouble, no '+' is accepted; for an unsigned T a leading '-' fails, and a value
    // that overflows T fails rather than wrapping.
    t = hostText_trimView(t);
    if (t.empty()) return false;
    T x{};
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), x);
    if (ec != std::errc() || end != t.data() + t.size()) return false;
    v = x;
    return true;
}

// Control characters, DEL, the escape sign itself, the keyin separator ';' and double quotes are
// escaped; bytes from 0x80 up pass as they are.
bool needsEscape(unsigned char c) { return c < 0x20 || c == 0x7f || c == '%' || c == ';' || c == '"'; }

// -1 marks a character that is no hex digit, which callers treat as a failed read.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%3B" becomes ';'; a '%' needs two hex digits after it, so a text ending in "%3" or holding
// "%zz" fails. Lower-case digits are read too, though appendEscapedText writes upper case.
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
    t = hostText_trimView(t);
    // Only matching quotes at both ends are removed: `"My Level"` gives My Level, while `"My
    // Level'` keeps both quotes.
    if (t.size() >= 2 && (t.front() == '"' || t.front() == '\'') && t.back() == t.front()) t = t.substr(1, t.size() - 2);
    return std::string(t);
}

// A text a host keyin can carry as it stands.
bool sayable(const char* text) {
    if (!*text) return false;
    std::string_view t(text);
    // Character by character: the library's find_first_of calls a search of the set for each.
    for (char c : t)
        if (c == ';' || c == '\r' || c == '\n') return false;
    if (t.front() == ' ' || t.back() == ' ' || t.front() == '"' || t.front() == '\'') return false;
    return true;
}

// N counts the terminator, so a value of N or more characters is refused and the field keeps its
// old text.
template <size_t N>
bool setText(PQLIB_TEXT<N>& field, const std::string& value) {
    if (value.size() >= N) return false;
    field = value;
    return true;
}

// ---- Encoding one criterion ----------------------------------------------------------------

template <typename T>
void appendInteger(std::string& out, T v) {
    // Thirty-two characters hold any 64-bit integer in decimal with its sign.
    char buf[32];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// Runs of plain characters are appended in one piece; each escaped byte becomes '%' and two
// upper-case hex digits, so "a;b" is written "a%3Bb".
void appendEscapedText(std::string& out, std::string_view t) {
    static const char hex[] = "0123456789ABCDEF";
    size_t plain = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(t[i]);
        if (!needsEscape(c)) continue;
        out.append(t.data() + plain, i - plain);
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
        plain = i + 1;
    }
    out.append(t.data() + plain, t.size() - plain);
}

// Tables repeat a handful of arrays (element-type masks, toggle lists) over thousands of
// features: the last few that each criterion encoded or decoded are kept with their other form.
// `from` is the array's bytes when encoding and its keyin text when decoding.
class RecentArrays {
public:
    // Returns the other form stored with `from` in any of the field's four ways, or null before
    // anything was kept; the pointer lasts only until keep overwrites that way.
    const std::string* find(size_t field, std::string_view from) const {
        if (field >= ways_.size()) return nullptr;
        for (const Way& w : ways_[field].way)
            if (w.used && std::string_view(w.from) == from)
                return &w.to;
        return nullptr;
    }
    // The per-field store is sized on first use; ways are replaced round robin, so the fifth array
    // kept for a field replaces the first.
    void keep(size_t field, std::string_view from, std::string_view to) {
        if (ways_.empty()) ways_.resize(std::size(kFields));
        Ways& ws = ways_[field];
        Way& w = ws.way[ws.next];
        ws.next = (ws.next + 1) % kWays;
        w.from.assign(from);
        w.to.assign(to);
        w.used = true;
    }

private:
    static constexpr size_t kWays = 4;
    struct Way {
        std::string from, to;
        bool used = false;
    };
    struct Ways {
        Way way[kWays];
        size_t next = 0;
    };
    // Indexed by fieldIndex; each of the two users is thread_local, so no store is shared between
    // threads.
    std::vector<Ways> ways_;
};

// Bytes counts as an array here so that hex strings go through the recent-array store too.
bool isArray(Kind k) { return k == Kind::I32Array || k == Kind::U32Array || k == Kind::F64Array || k == Kind::Bytes; }

size_t fieldIndex(const Field& f) { return static_cast<size_t>(&f - kFields); }

void appendFieldUncached(std::string& out, const PQLIB_SYMBOLOGYDIALOG& s, const Field& f);

// Appends a criterion's value in its keyin form.
void appendField(std::string& out, const PQLIB_SYMBOLOGYDIALOG& s, const Field& f) {
    // Numbers and texts are cheap to write and skip the store.
    if (!isArray(f.kind)) return appendFieldUncached(out, s, f);
    thread_local RecentArrays encoded;
    // The key is the raw bytes of the whole array, f.size of them, so two arrays match only when
    // every byte matches.
    const std::string_view bytes(reinterpret_cast<const char*>(at(s, f)), f.size);
    if (const std::string* text = encoded.find(fieldIndex(f), bytes)) {
        out += *text;
        return;
    }
    const size_t start = out.size();
    appendFieldUncached(out, s, f);
    // What is kept is exactly the suffix just appended, the array's keyin form.
    encoded.keep(fieldIndex(f), bytes, std::string_view(out).substr(start));
}

void appendFieldUncached(std::string& out, const PQLIB_SYMBOLOGYDIALOG& s, const Field& f) {
    // Texts are escaped so that a ';' or quote inside them cannot end or change the keyin.
    if (f.kind == Kind::Text) return appendEscapedText(out, textAt(s, f).str());
    const unsigned char* p = at(s, f);
    switch (f.kind) {
        // memcpy reads the value without assuming the member is aligned.
        case Kind::I32: { int32_t v; std::memcpy(&v, p, 4); return appendInteger(out, v); }
        case Kind::U32: { uint32_t v; std::memcpy(&v, p, 4); return appendInteger(out, v); }
        // The byte is widened to unsigned so that to_chars prints its number, not a character.
        case Kind::U8: return appendInteger(out, unsigned(*p));
        case Kind::F64: {
            double v;
            std::memcpy(&v, p, 8);
            out += hostNumber_shortest(v);
            return;
        }
        case Kind::Text: return;  // above
        // Trailing zero bytes are dropped: 01 a0 00 00 is written "01a0" and an all-zero array as
        // an empty value; decoding fills the rest with zeros, so the bytes come back the same.
        case Kind::Bytes: {
            static const char hex[] = "0123456789abcdef";
            size_t n = f.size;
            while (n > 0 && p[n - 1] == 0) --n;
            for (size_t i = 0; i < n; ++i) {
                out += hex[p[i] >> 4];
                out += hex[p[i] & 15];
            }
            return;
        }
        // Int32 {0, 5, 0, -2} gives "1:5,3:-2"; an all-zero array gives an empty value. A double
        // is skipped only when all its bits are zero, so -0.0 is written.
        case Kind::I32Array: case Kind::U32Array: case Kind::F64Array: {
            // "index:value" for every entry that is not zero (all bits), comma-separated.
            const size_t es = elementSize(f.kind), count = f.size / es;
            bool first = true;
            for (size_t i = 0; i < count; ++i) {
                // Most entries are zero: pass over two of them at a time while they are.
                if (es == 4 && i + 1 < count) {
                    uint64_t pair;
                    std::memcpy(&pair, p + i * es, 8);
                    if (pair == 0) {
                        ++i;
                        continue;
                    }
                }
                if (es == 4) {
                    uint32_t bits;
                    std::memcpy(&bits, p + i * es, 4);
                    if (bits == 0) continue;
                } else {
                    uint64_t bits;
                    std::memcpy(&bits, p + i * es, 8);
                    if (bits == 0) continue;
                }
                if (!first) out += ',';
                first = false;
                // The index is the entry's position in the array, not a byte offset.
                appendInteger(out, i);
                out += ':';
                if (f.kind == Kind::I32Array) { int32_t x; std::memcpy(&x, p + i * es, 4); appendInteger(out, x); }
                else if (f.kind == Kind::U32Array) { uint32_t x; std::memcpy(&x, p + i * es, 4); appendInteger(out, x);
                } else {
                    double x;
                    std::memcpy(&x, p + i * es, 8);
                    out += hostNumber_shortest(x);
                }
            }
            return;
        }
    }
}

// Goes through appendField, so arrays are found in or added to the recent-array store.
std::string encodeField(const PQLIB_SYMBOLOGYDIALOG& s, const Field& f) {
    std::string out;
    appendField(out, s, f);
    return out;
}

bool decodeFieldUncached(PQLIB_SYMBOLOGYDIALOG& s, const Field& f, std::string_view value);

// The key is the value text as received, untrimmed, so " 1:5" and "1:5" are kept apart; a value
// that fails to decode is not kept.
bool decodeField(PQLIB_SYMBOLOGYDIALOG& s, const Field& f, std::string_view value) {
    if (!isArray(f.kind)) return decodeFieldUncached(s, f, value);
    thread_local RecentArrays decoded;
    unsigned char* p = at(s, f);
    if (const std::string* bytes = decoded.find(fieldIndex(f), value)) {
        // A kept decoding is copied over the whole array, exactly as a fresh decoding would
        // replace it.
        std::memcpy(p, bytes->data(), f.size);
        return true;
    }
    if (!decodeFieldUncached(s, f, value)) return false;
    decoded.keep(fieldIndex(f), value, std::string_view(reinterpret_cast<const char*>(p), f.size));
    return true;
}

bool decodeFieldUncached(PQLIB_SYMBOLOGYDIALOG& s, const Field& f, std::string_view value) {
    // Every failing path below returns before writing, so a refused value leaves the member as it
    // was.
    if (f.kind == Kind::Text) {
        // Most texts carry no escapes and are taken as they stand.
        if (value.find('%') == std::string_view::npos) {
            // A text that would not fit with its terminator, or that holds a NUL, fails.
            if (value.size() >= f.size || value.find('\0') != std::string_view::npos) return false;
            pqText_assign(textAt(s, f), value, f.size);
            return true;
        }
        std::string text;
        // The length and NUL checks are made on the unescaped text, so "%3B" counts as one
        // character.
        if (!unescapeText(value, text) || text.size() >= f.size || text.find('\0') != std::string::npos) return false;
        pqText_assign(textAt(s, f), text, f.size);
        return true;
    }
    unsigned char* p = at(s, f);
    switch (f.kind) {
        case Kind::I32: { int32_t v; if (!readInteger(value, v)) return false; std::memcpy(p, &v, 4); return true; }
        case Kind::U32: { uint32_t v; if (!readInteger(value, v)) return false; std::memcpy(p, &v, 4); return true; }
        // Read as a 32-bit number and range checked, so "300" fails rather than wrapping to a
        // byte.
        case Kind::U8: { uint32_t v; if (!readInteger(value, v) || v > 255) return false; *p = uint8_t(v); return true; }
        case Kind::F64: { double v; if (!readDouble(value, v)) return false; std::memcpy(p, &v, 8); return true; }
        case Kind::Text: return false;  // above
        case Kind::Bytes: {
            value = hostText_trimView(value);
            // Odd lengths and more hex pairs than the field holds fail; "" gives all zeros.
            if (value.size() % 2 || value.size() / 2 > f.size) return false;
            // Hex pairs are decoded here first and copied only when all are valid; the f.size
            // bytes copied out come from this zero-filled buffer, so a Bytes member cannot be
            // larger than it.
            unsigned char tmp[512] = {};
            for (size_t i = 0; i < value.size() / 2; ++i) {
                int hi = hexValue(value[2 * i]), lo = hexValue(value[2 * i + 1]);
                if (hi < 0 || lo < 0) return false;
                tmp[i] = uint8_t(hi << 4 | lo);
            }
            std::memcpy(p, tmp, f.size);
            return true;
        }
        // The listed entries replace the whole array: entries not named become zero, a repeated
        // index keeps its last value, and an empty value zeroes everything.
        case Kind::I32Array: case Kind::U32Array: case Kind::F64Array: {
            size_t es = elementSize(f.kind), count = f.size / es;
            std::vector<unsigned char> tmp(f.size, 0);
            value = hostText_trimView(value);
            while (!value.empty()) {
                size_t comma = value.find(',');
                std::string_view item = value.substr(0, comma);
                // A trailing comma ends the list cleanly, but an empty item between commas has no
                // colon and fails.
                value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
                size_t colon = item.find(':');
                size_t index = 0;
                // Index and value are trimmed by the readers, so "1 : 5" is read; an index at or
                // past the entry count fails.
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
    // Only reached for a kind the switch does not handle.
    return false;
}

// A criteria name's hash from its length and a few of its characters, ASCII letters folded to
// lower case: enough to tell the criteria apart, cheap for the many names of a table read.
uint32_t foldedHash(std::string_view n) {
    auto folded = [&](size_t i) {
        char c = n[i];
        return static_cast<uint32_t>(static_cast<unsigned char>((c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c));
    };
    uint32_t h = 2166136261u ^ static_cast<uint32_t>(n.size());
    if (n.empty()) return h;
    for (size_t i : {size_t(0), n.size() / 2, n.size() - 1, n.size() > 4 ? n.size() - 4 : 0, n.size() / 3})
        h = (h ^ folded(i)) * 16777619u;
    return h;
}

// Tables of thousands of features are read at every login, each feature with a dozen criteria
// keyins, so names are looked up in an open-addressed table built once.
const Field* findField(std::string_view name) {
    constexpr size_t kSlots = 1024;  // a power of two, well above the number of criteria
    static_assert(kSlots > 2 * std::size(kFields));
    struct Slot {
        std::string_view name;
        const Field* field;  // null for an empty slot
        uint32_t hash;
    };
    static const std::unique_ptr<Slot[]> slots = [] {
        auto t = std::make_unique<Slot[]>(kSlots);
        for (size_t i = 0; i < kSlots; ++i) t[i] = {{}, nullptr, 0};
        for (const Field& f : kFields) {
            const uint32_t h = foldedHash(criteriaName(f));
            // The home slot is the low ten bits of the hash.
            size_t at = h & (kSlots - 1);
            while (t[at].field) at = (at + 1) & (kSlots - 1);
            t[at] = {criteriaName(f), &f, h};
        }
        return t;
    }();
    const uint32_t h = foldedHash(name);
    for (size_t at = h & (kSlots - 1); slots[at].field; at = (at + 1) & (kSlots - 1))
        // Criteria names are ASCII: the shared ASCII comparison.
        if (slots[at].hash == h && hostText_equalNoCase(slots[at].name, name)) return slots[at].field;
    return nullptr;
}

// ---- Host keyins ---------------------------------------------------------------------------

// Prefixes are ASCII; a text that is ASCII as far as the prefix goes is compared here, anything
// else character by character as names are.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    if (text.compare(0, prefix.size(), prefix) == 0) return true;  // as written, the usual case
    for (size_t i = 0; i < prefix.size(); ++i) {
        unsigned char a = static_cast<unsigned char>(text[i]), b = static_cast<unsigned char>(prefix[i]);
        if (a >= 0x80 || b >= 0x80) return pqStringMatch_cmpNoCaseN(text, prefix, prefix.size()) == 0;
        if (a >= 'a' && a <= 'z') a = static_cast<unsigned char>(a - 32);
        if (b >= 'a' && b <= 'z') b = static_cast<unsigned char>(b - 32);
        if (a != b) return false;
    }
    return true;
}

// The library's colour syntax is tried first, then the host's; a host RGB colour is stored as
// PQSYMB_COLOUR_RGB_BASE plus the packed red, green and blue, so 255, 0, 0 gives the base plus
// 16711680, while an indexed colour leaves rgb untouched.
bool parseColour(const std::string& text, uint32_t& colour, uint8_t rgb[3]) {
    if (pqSymbology_getColourFromString(text.c_str(), colour, rgb) == PQLIB_SUCCESS) return true;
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

// Zero, negatives and anything unreadable fail.
bool positive(const std::string& v, double& x) { return readDouble(v, x) && x > 0; }

using HostParse = bool (*)(PQLIB_SYMBOLOGYDIALOG& s, const std::string& value);

// length is a default member initialiser computed from prefix, so each table entry gets it while
// compiling without spelling it out.
struct HostKeyin {
    const char* prefix;
    HostParse parse;
    size_t length = std::char_traits<char>::length(prefix);  // of the prefix
};

// Within what findHostKeyin compares, the first prefix that matches wins, in table order. Each
// parse sets its match toggle before the value is checked, so a refused value still leaves the
// toggle on while the keyin fails.
constexpr HostKeyin kHostKeyins[] = {
    {"lv=", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchLevel = 1; return !v.empty() && setText(s.sample.levelName, v); }},
    {"active level ", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchLevel = 1; return !v.empty() && setText(s.sample.levelName, v); }},
    {"co=", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchColour = 1; return parseColour(v, s.sample.colour, s.sample.colourRGB); }},
    {"active color ", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchColour = 1; return parseColour(v, s.sample.colour, s.sample.colourRGB); }},
    {"active colour ", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchColour = 1; return parseColour(v, s.sample.colour, s.sample.colourRGB); }},
    {"lc=", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchStyle = 1; return !v.empty() && setText(s.sample.lineStyleName, v); }},
    {"active linestyle ", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchStyle = 1; return !v.empty() && setText(s.sample.lineStyleName, v); }},
    {"active style ", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchStyle = 1; return !v.empty() && setText(s.sample.lineStyleName, v); }},
    {"wt=", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchWeight = 1; return pqSymbology_getWeightFromString(v.c_str(), s.sample.weight) == PQLIB_SUCCESS; }},
    {"active weight ", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchWeight = 1; return pqSymbology_getWeightFromString(v.c_str(), s.sample.weight) == PQLIB_SUCCESS; }},
    {"active class ", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) {
         s.match.matchClass = 1;
         // A negative result is refused and elementClass is left as it was.
         int c = pqSymbology_getClassFromString(v.c_str());
         if (c < 0) return false;
         s.sample.elementClass = c;
         return true; }},
    {"active graphicgroup ", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchGraphicGroup = 1; return readInteger(v, s.sample.graphicGroup); }},
    {"linestyle scale ", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchLineStyleScale = 1; return readDouble(v, s.sample.lineStyleScale); }},
    {"lock useannotationscale ", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) {
         s.match.matchAnnotationScale = 1;
         // Only "on" and "off" are read, ignoring case; these are the two words hostKeyins writes.
         if (pqStringMatch_cmpNoCase(v, "on") == 0) s.sample.annotationScaleState = 1;
         else if (pqStringMatch_cmpNoCase(v, "off") == 0) s.sample.annotationScaleState = 0;
         else return false;
         return true; }},
    {"active fillcolor ", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { uint8_t rgb[3]; s.match.matchFillColour = 1; return parseColour(v, s.sample.fillColour, rgb); }},
    {"active fillcolour ", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { uint8_t rgb[3]; s.match.matchFillColour = 1; return parseColour(v, s.sample.fillColour, rgb); }},
    {"active fill ", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) {
         s.match.matchFillType = 1;
         // Off and none give 0, on and opaque give 1, outlined gives 2; the generator writes none,
         // opaque and outlined.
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
         // Sets all three scales and their toggles from one value; the generator never writes this
         // keyin, it writes xs=, ys= and zs= separately.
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
         // One value sets both text width and height and both toggles.
         double x;
         if (!positive(v, x)) return false;
         s.sample.textWidth = s.sample.textHeight = x;
         s.match.matchTextWidth = s.match.matchTextHeight = 1;
         return true; }},
    {"ls=", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchLineSpacing = 1; return readDouble(v, s.sample.lineSpacing); }},
    {"active line space ", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) { s.match.matchLineSpacing = 1; return readDouble(v, s.sample.lineSpacing); }},
    {"lspace ", [](PQLIB_SYMBOLOGYDIALOG& s, const std::string& v) {
         s.match.matchSpacingType = 1;
         // A negative result marks a name the lookup does not know and is refused.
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

// The host keyin of a prefix, found when compiling.
consteval const HostKeyin* hk(std::string_view prefix) {
    // Evaluated while compiling: a prefix not in kHostKeyins reaches the throw, which makes the
    // program fail to compile.
    for (const HostKeyin& h : kHostKeyins)
        if (std::string_view(h.prefix) == prefix) return &h;
    throw "no host keyin has this prefix";
}

// The host keyins whose prefix starts with an ASCII letter, by that letter (upper case), in
// table order; every keyin of every feature read is looked up, so only the few that can match
// are compared.  A keyin starting with anything else is compared with the whole table.
struct HostCandidate {
    const HostKeyin* keyin;
    size_t length;       // of the prefix
    char last, beforeLast;  // its last two characters, upper case
};

// Only a to z are changed; every other byte passes as it is.
char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// No prefix is longer than this, so only this much of a keyin is checked for ASCII.
constexpr size_t kLongestPrefix = 32;

// Built once: 128 buckets by upper-cased first character. A prefix that is too short or too long
// stops the program on first use; one starting with a byte from 0x80 up goes into no bucket.
const std::vector<HostCandidate>& hostKeyinsStartingWith(unsigned char c) {
    static const auto byLetter = [] {
        std::vector<std::vector<HostCandidate>> m(128);
        for (const HostKeyin& h : kHostKeyins) {
            const size_t n = std::strlen(h.prefix);
            if (n < 2 || n > kLongestPrefix) std::abort();  // every prefix has a letter and its sign
            unsigned char first = static_cast<unsigned char>(upperAscii(h.prefix[0]));
            if (first < 128) m[first].push_back({&h, n, upperAscii(h.prefix[n - 1]), upperAscii(h.prefix[n - 2])});
        }
        return m;
    }();
    return byLetter[static_cast<unsigned char>(upperAscii(static_cast<char>(c)))];
}

// For "CO=5" the 'C' bucket is searched; "co=" has length 3, keyin characters 2 and 1 upper-cased
// are '=' and 'O', matching last and beforeLast, so startsWithNoCase confirms it. A keyin not
// starting with an ASCII letter is compared with every entry.
const HostKeyin* findHostKeyin(std::string_view keyin) {
    unsigned char first = keyin.empty() ? 0 : static_cast<unsigned char>(keyin.front());
    if ((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z')) {
        const auto& candidates = hostKeyinsStartingWith(first);
        // An ASCII keyin is compared character for character, so a prefix whose last two
        // characters differ is passed over at once.
        const bool ascii = pqString_isAscii(keyin.substr(0, kLongestPrefix));
        for (const HostCandidate& c : candidates) {
            if (ascii && (keyin.size() < c.length || upperAscii(keyin[c.length - 1]) != c.last ||
                          upperAscii(keyin[c.length - 2]) != c.beforeLast))
                continue;
            if (startsWithNoCase(keyin, std::string_view(c.keyin->prefix, c.length))) return c.keyin;
        }
        return nullptr;
    }
    for (const HostKeyin& h : kHostKeyins)
        if (startsWithNoCase(keyin, h.prefix)) return &h;
    return nullptr;
}

// Needs the criteria word, a blank and at least that much; the word alone is not a criteria keyin.
// The first-character test only rejects early, and startsWithNoCase decides.
bool isCriteria(std::string_view keyin) {
    constexpr std::string_view criteria(FEATUREKEYIN_CRITERIA);
    const size_t n = criteria.size();
    if (keyin.size() <= n || keyin[n] != ' ') return false;
    unsigned char first = static_cast<unsigned char>(keyin.front());
    // OR-ing 0x20 folds ASCII letters; for other characters it may let a keyin through, which the
    // full test then settles.
    if (first < 0x80 && (first | 0x20) != (criteria.front() | 0x20)) return false;
    return startsWithNoCase(keyin, criteria);
}

// Applies one keyin; false with *error when it is ours but cannot be read.  Keyins that are not
// ours are left alone.
// *generated (when given) says whether it is one that the criteria produce (isGenerated).
bool applyKeyin(PQLIB_SYMBOLOGYDIALOG& s, std::string_view keyin, std::string* error, bool* generated = nullptr) {
    if (generated) *generated = true;
    if (isCriteria(keyin)) {
        // Skips the criteria word and its blank, then any further blanks before the name.
        std::string_view rest = keyin.substr(std::strlen(FEATUREKEYIN_CRITERIA) + 1);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        size_t blank = rest.find(' ');
        std::string_view name = rest.substr(0, blank);
        // A keyin with no blank after the name has an empty value: that empties a text, zeroes an
        // array and fails for a single number.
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
    if (!h) {
        if (generated) *generated = false;
        return true;
    }
    // The value is taken after the prefix, trimmed and unquoted by hostValue before parsing.
    std::string value = hostValue(keyin.substr(h->length));
    if (!h->parse(s, value)) {
        if (error) *error = "Invalid value in keyin \"" + std::string(keyin) + "\"";
        return false;
    }
    return true;
}

// The keyins of a text in turn (featureKeyin_split), as views into it; stops when fn says false.
template <typename Fn>
bool forEachKeyin(std::string_view t, Fn&& fn) {
    // Blanks and line breaks before a keyin are skipped; it runs to the next ';' or the end;
    // trailing CR and LF are removed but trailing blanks and tabs are kept. "lv=A;\n co=3;" yields
    // "lv=A" then "co=3"; empty pieces are skipped.
    size_t i = 0;
    while (i < t.size()) {
        while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\r' || t[i] == '\n')) ++i;
        if (i >= t.size()) break;
        size_t semi = t.find(';', i);
        std::string_view one = t.substr(i, semi == std::string_view::npos ? std::string_view::npos : semi - i);
        while (!one.empty() && (one.back() == '\r' || one.back() == '\n')) one.remove_suffix(1);
        // Returns false only when fn refused a keyin; the ones before it have already been
        // handled.
        if (!one.empty() && !fn(one)) return false;
        if (semi == std::string_view::npos) break;
        i = semi + 1;
    }
    return true;
}

// Trims first, so "  lv=A  " counts as generated; builtKeyin drops such keyins and writes them
// again from the criteria.
bool isGenerated(std::string_view keyin) {
    std::string_view k = hostText_trimView(keyin);
    return isCriteria(k) || findHostKeyin(k) != nullptr;
}

// Where each criterion lies in a record, from its start; the building loop compares every
// criterion of two records and reaches both through this instead of two calls per criterion.
const std::vector<size_t>& fieldOffsets() {
    // Measured once on a heap record as address differences; every record has the same layout, so
    // the offsets hold for all of them.
    static const std::vector<size_t> offsets = [] {
        auto probe = std::make_unique<PQLIB_SYMBOLOGYDIALOG>();
        const unsigned char* base = reinterpret_cast<const unsigned char*>(probe.get());
        std::vector<size_t> out;
        for (const Field& f : kFields) out.push_back(static_cast<size_t>(at(*probe, f) - base));
        return out;
    }();
    return offsets;
}

// Numbers are compared by their bits: 0.0 and -0.0 differ while two identical NaNs are equal,
// matching the byte masks of differingCriteria. Texts are compared by their strings.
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
        // Arrays and byte strings are compared over all their bytes.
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

// The criteria that host keyins set (the parse functions of kHostKeyins, their toggles
// included): the scratch record the host keyins of one feature were applied to gets back the
// prepared values of these, and of nothing else, before the next feature.
const char* const kHostCriteria[] = {
    "matchLevel", "levelName", "matchColour", "colour", "colourRGB", "matchStyle", "lineStyleName",
    "matchWeight", "weight", "matchClass", "elementClass", "matchGraphicGroup", "graphicGroup",
    "matchLineStyleScale", "lineStyleScale", "matchAnnotationScale", "annotationScaleState",
    "matchFillColour", "fillColour", "matchFillType", "fillType", "cellLibrary", "matchCellName", "cellName",
    "matchScaleX", "matchScaleY", "matchScaleZ", "scaleX", "scaleY", "scaleZ", "matchFontName", "fontName",
    "matchTextWidth", "matchTextHeight", "textWidth", "textHeight", "matchLineSpacing", "lineSpacing",
    "matchSpacingType", "lineSpacingType", "matchTextStyle", "textStyleName", "matchDimStyle", "dim.styleName",
    "matchHatchCell", "hatch.cellName", "matchHatchAngle", "hatch.angle1", "matchHatchSpacing1",
    "hatch.spacing1", "matchHatchScale", "hatch.scale", "placeCommand",
};

// hostCriteria() as a record's texts (their offsets) and byte stretches of its numbers.
struct HostCriteriaLayout {
    // Offsets of text criteria; these are assigned as texts, never copied as raw bytes.
    std::vector<size_t> texts;
    std::vector<std::pair<size_t, size_t>> numbers;  // offset, bytes
};
const HostCriteriaLayout& hostCriteriaLayout();

// Resolved once through findField, so the names above are criteria names; a name that is none
// stops the program on first use.
const std::vector<const Field*>& hostCriteria() {
    static const std::vector<const Field*> fields = [] {
        std::vector<const Field*> out;
        for (const char* name : kHostCriteria) {
            const Field* f = findField(name);
            if (!f) std::abort();  // a name above that is no criterion
            out.push_back(f);
        }
        return out;
    }();
    return fields;
}

// Built once from fieldOffsets.
const HostCriteriaLayout& hostCriteriaLayout() {
    static const HostCriteriaLayout layout = [] {
        HostCriteriaLayout out;
        const std::vector<size_t>& offsets = fieldOffsets();
        std::vector<std::pair<size_t, size_t>> numbers;
        for (const Field* f : hostCriteria()) {
            const size_t offset = offsets[static_cast<size_t>(f - kFields)];
            if (f->kind == Kind::Text) out.texts.push_back(offset);
            else numbers.push_back({offset, f->size});
        }
        // Sorting by offset lets stretches that touch be merged: one of 8 bytes at offset 100 and
        // one of 4 at 108 become 100 with 12 bytes, while padding between two keeps them apart.
        std::sort(numbers.begin(), numbers.end());
        for (const auto& [offset, bytes] : numbers) {
            if (!out.numbers.empty() && out.numbers.back().first + out.numbers.back().second == offset)
                out.numbers.back().second += bytes;
            else
                out.numbers.push_back({offset, bytes});
        }
        return out;
    }();
    return layout;
}

// Gives the criteria of hostCriteria() in `to` the values they have in `from`.
void copyHostCriteria(PQLIB_SYMBOLOGYDIALOG& to, const PQLIB_SYMBOLOGYDIALOG& from) {
    const HostCriteriaLayout& layout = hostCriteriaLayout();
    unsigned char* t = reinterpret_cast<unsigned char*>(&to);
    const unsigned char* f = reinterpret_cast<const unsigned char*>(&from);
    for (size_t offset : layout.texts) {
        PQLIB_TEXTBASE& a = *reinterpret_cast<PQLIB_TEXTBASE*>(t + offset);
        const PQLIB_TEXTBASE& b = *reinterpret_cast<const PQLIB_TEXTBASE*>(f + offset);
        if (a.str() != b.str()) a = b;
    }
    for (const auto& [offset, bytes] : layout.numbers) std::memcpy(t + offset, f + offset, bytes);
}

// ---- Generating ----------------------------------------------------------------------------

// The host keyins that put the host into a feature's symbology, in their fixed order: emit is
// called with each keyin's entry of kHostKeyins and its value.
template <typename Emit>
void hostKeyins(const PQLIB_SYMBOLOGYDIALOG& s, Emit&& emit) {
    const PQLIB_MATCHFLAGS& m = s.match;
    const PQLIB_SYMBOLOGY& r = s.sample;
    std::string v;
    auto text = [&](bool on, const HostKeyin* keyin, const PQLIB_TEXTBASE& value) {
        if (on && sayable(value)) emit(*keyin, value.str());
    };
    auto number = [&](bool on, const HostKeyin* keyin, double value) {
        if (!on) return;
        v = hostNumber_shortest(value);
        emit(*keyin, v);
    };
    // The value is rounded to the given decimals: a line style scale of 0.1234567 with 6 decimals
    // reads back as 0.123457, so the exact value follows as a criteria keyin.
    auto fixed = [&](bool on, const HostKeyin* keyin, double value, int decimals) {
        if (!on) return;
        v = hostNumber_fixed(value, decimals);
        emit(*keyin, v);
    };
    text(m.matchLevel, hk("lv="), r.levelName);
    if (m.matchColour) {
        pqSymb_getColourAsString(v, r.colour, r.colourRGB, nullptr);
        // Colours by level or by cell use the short form; every other colour uses the long one.
        emit(*(r.colour == PQSYMB_COLOUR_BYLEVEL || r.colour == PQSYMB_COLOUR_BYCELL ? hk("co=") : hk("active color ")), v);
    }
    text(m.matchStyle, hk("lc="), r.lineStyleName);
    if (m.matchWeight) {
        pqSymbology_getWeightAsString(v, r.weight, nullptr);
        emit(*hk("wt="), v);
    }
    // Written only when the class converts to a name.
    if (m.matchClass && pqSymb_getClassAsString(v, r.elementClass) == PQLIB_SUCCESS) emit(*hk("active class "), v);
    if (m.matchGraphicGroup) {
        v.clear();
        appendInteger(v, r.graphicGroup);
        emit(*hk("active graphicgroup "), v);
    }
    // The line style scale host keyin is written only for positive values; other values are left
    // to a criteria keyin.
    fixed(m.matchLineStyleScale && r.lineStyleScale > 0, hk("linestyle scale "), r.lineStyleScale, 6);
    if (m.matchAnnotationScale) emit(*hk("lock useannotationscale "), r.annotationScaleState ? "on" : "off");
    // Only 0 to 2 have names; any other fill type is left to a criteria keyin.
    if (m.matchFillType && r.fillType >= 0 && r.fillType <= 2) {
        static const char* const fills[] = {"none", "opaque", "outlined"};
        emit(*hk("active fill "), fills[r.fillType]);
    }
    if (m.matchFillColour) {
        // The fill colour is written without RGB values; when they matter, the fill colour read
        // back differs and is written again as a criteria keyin.
        pqSymb_getColourAsString(v, r.fillColour, nullptr, nullptr);
        emit(*hk("active fillcolor "), v);
    }
    // The cell library is attached before the cell is made active.
    text(s.featureType == FEATURE_TYPE_CELL, hk("tfset active celllib "), r.cellLibrary);
    text(m.matchCellName, hk("ac="), r.cellName);
    // The scales are written only when positive, since their parse refuses anything else.
    number(m.matchScaleX && r.scaleX > 0, hk("xs="), r.scaleX);
    number(m.matchScaleY && r.scaleY > 0, hk("ys="), r.scaleY);
    number(m.matchScaleZ && r.scaleZ > 0, hk("zs="), r.scaleZ);
    text(m.matchFontName, hk("ft="), r.fontName);
    number(m.matchTextWidth && r.textWidth > 0, hk("tw="), r.textWidth);
    number(m.matchTextHeight && r.textHeight > 0, hk("th="), r.textHeight);
    number(m.matchLineSpacing, hk("ls="), r.lineSpacing);
    // Only the line spacing types 0 to 3 are written by name.
    if (m.matchSpacingType && r.lineSpacingType >= 0 && r.lineSpacingType <= 3)
        emit(*hk("lspace "), comSymbName_getLineSpaceNameFromType(r.lineSpacingType));
    text(m.matchTextStyle, hk("textstyle active "), r.textStyleName);
    text(m.matchDimStyle, hk("dimstyle active "), r.dim.styleName);
    text(m.matchHatchCell, hk("ap="), r.hatch.cellName);
    number(m.matchHatchAngle, hk("pa="), r.hatch.angle1);
    number(m.matchHatchSpacing1, hk("pd="), r.hatch.spacing1);
    fixed(m.matchHatchScale && r.hatch.scale > 0, hk("ps="), r.hatch.scale, 5);
    // Written when the place command is not empty; its parse sets no toggle.
    text(s.placeCommand[0] != 0, hk("place "), s.placeCommand);
}

// The criteria in which two records differ, found without going through them one by one: only
// the 16-byte stretches of a record that hold numbers are compared, four at a time, under a mask
// that leaves out texts and padding, and only a word that differs is looked at criterion by
// criterion; texts are compared by length before their bytes.  Criteria are told apart exactly
// as by their bytes, as sameValueAt does.
constexpr size_t kFieldCount = std::size(kFields);
using FieldSet = std::array<uint64_t, (kFieldCount + 63) / 64>;

// Built once per record layout and shared by every comparison.
struct DiffLayout {
    size_t words = 0;                  // eight-byte words of a record compared, an even number
    std::vector<uint64_t> mask;        // per word: the bytes that belong to a number or an array
    std::vector<uint16_t> pairs;       // the pairs of words (16 bytes) whose mask is not empty
    std::vector<uint32_t> wordStart;   // per word (and one past): where its criteria start in wordFields
    std::vector<uint16_t> wordFields;  // the numeric criteria that have bytes in each word
    std::vector<uint16_t> tail;        // numeric criteria with bytes past the words compared
    std::vector<std::pair<uint16_t, size_t>> texts;  // text criteria and their offsets
};

// Only whole 16-byte blocks are compared in words: for a 1000-byte record that is 62 pairs or 124
// words, 992 bytes, and a criterion with any of the last 8 bytes goes to tail and is checked
// directly every time.
const DiffLayout& diffLayout() {
    static const DiffLayout layout = [] {
        static_assert(kFieldCount < 65536, "criteria are numbered in 16 bits");
        static_assert(sizeof(PQLIB_SYMBOLOGYDIALOG) / 16 < 65536, "pairs are numbered in 16 bits");
        DiffLayout out;
        const std::vector<size_t>& offsets = fieldOffsets();
        out.words = sizeof(PQLIB_SYMBOLOGYDIALOG) / 16 * 2;
        out.mask.assign(out.words, 0);
        std::vector<std::vector<uint16_t>> perWord(out.words);
        for (size_t i = 0; i < kFieldCount; ++i) {
            const Field& f = kFields[i];
            // Texts are left out of the masks since their bytes are an object, not the characters;
            // they are compared by string below.
            if (f.kind == Kind::Text) {
                out.texts.push_back({static_cast<uint16_t>(i), offsets[i]});
                continue;
            }
            bool inTail = false;
            for (size_t b = offsets[i]; b < offsets[i] + f.size; ++b) {
                const size_t w = b / 8;
                if (w >= out.words) {
                    inTail = true;
                    continue;
                }
                out.mask[w] |= uint64_t{0xFF} << (8 * (b % 8));
                // Criteria are visited in increasing order, so checking only the last entry keeps
                // each criterion once per word.
                if (perWord[w].empty() || perWord[w].back() != i) perWord[w].push_back(static_cast<uint16_t>(i));
            }
            if (inTail) out.tail.push_back(static_cast<uint16_t>(i));
        }
        // Pairs with an empty mask, padding or text only, are never loaded.
        for (size_t p = 0; p < out.words / 2; ++p)
            if (out.mask[2 * p] | out.mask[2 * p + 1]) out.pairs.push_back(static_cast<uint16_t>(p));
        // Flattens the per-word lists: the criteria of word w are wordFields[wordStart[w]] up to
        // wordStart[w + 1].
        for (const std::vector<uint16_t>& fields : perWord) {
            out.wordStart.push_back(static_cast<uint32_t>(out.wordFields.size()));
            out.wordFields.insert(out.wordFields.end(), fields.begin(), fields.end());
        }
        out.wordStart.push_back(static_cast<uint32_t>(out.wordFields.size()));
        return out;
    }();
    return layout;
}

// memcpy reads the word without assuming the record is aligned to eight bytes.
uint64_t wordAt(const unsigned char* record, size_t w) {
    uint64_t x;
    std::memcpy(&x, record + 8 * w, 8);
    return x;
}

// Whether the pairs of words listed (at most four) differ under the mask; sixteen bytes at a
// time where the processor has vector registers of that size.
bool pairsDiffer(const unsigned char* x, const unsigned char* y, const uint64_t* mask, const uint16_t* pairs,
                 size_t count) {
#if defined(__SSE2__)
    __m128i any = _mm_setzero_si128();
    for (size_t k = 0; k < count; ++k) {
        const size_t p = pairs[k];
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x) + p);
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y) + p);
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask) + p);
        any = _mm_or_si128(any, _mm_and_si128(_mm_xor_si128(a, b), m));
    }
    // movemask gives 0xFFFF only when all 16 bytes of the combined differences are zero.
    return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xFFFF;
#else
    uint64_t any = 0;
    for (size_t k = 0; k < count; ++k)
        for (size_t w = 2 * pairs[k]; w < 2 * pairs[k] + 2; ++w) any |= (wordAt(x, w) ^ wordAt(y, w)) & mask[w];
    return any != 0;
#endif
}

// Bit i is set when kFields[i] differs; which words differ only picks candidates, and sameValueAt
// decides each one.
FieldSet differingCriteria(const PQLIB_SYMBOLOGYDIALOG& a, const PQLIB_SYMBOLOGYDIALOG& b) {
    const DiffLayout& layout = diffLayout();
    const std::vector<size_t>& offsets = fieldOffsets();
    const unsigned char* x = reinterpret_cast<const unsigned char*>(&a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(&b);
    FieldSet differ{};
    // A criterion found different is not checked again when it also has bytes in later words.
    auto check = [&](uint16_t i) {
        if (!(differ[i / 64] >> (i % 64) & 1) && !sameValueAt(a, b, kFields[i], offsets[i]))
            differ[i / 64] |= uint64_t{1} << (i % 64);
    };
    const uint64_t* mask = layout.mask.data();
    const uint16_t* pairs = layout.pairs.data();
    const size_t count = layout.pairs.size();
    // Pairs are tested four at a time; only a group that differs is scanned word by word.
    for (size_t first = 0; first < count; first += 4) {
        const size_t n = std::min<size_t>(4, count - first);
        if (!pairsDiffer(x, y, mask, pairs + first, n)) continue;
        for (size_t k = first; k < first + n; ++k) {
            for (size_t w = 2 * size_t{pairs[k]}; w < 2 * size_t{pairs[k]} + 2; ++w) {
                if (!((wordAt(x, w) ^ wordAt(y, w)) & mask[w])) continue;
                for (uint32_t j = layout.wordStart[w]; j < layout.wordStart[w + 1]; ++j) check(layout.wordFields[j]);
            }
        }
    }
    for (uint16_t i : layout.tail) check(i);
    for (const auto& [i, offset] : layout.texts) {
        const std::string& s = reinterpret_cast<const PQLIB_TEXTBASE*>(x + offset)->str();
        const std::string& t = reinterpret_cast<const PQLIB_TEXTBASE*>(y + offset)->str();
        // Length first; memcmp is reached only for equal, non-empty lengths.
        if (s.size() != t.size() || (!s.empty() && std::memcmp(s.data(), t.data(), s.size()) != 0))
            differ[i / 64] |= uint64_t{1} << (i % 64);
    }
    return differ;
}

}  // namespace

// Every criterion is emptied or zeroed and then given the defaults; members outside kFields, the
// keyin text among them, are untouched. Null is ignored.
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
    // Copies each piece forEachKeyin finds, so the strings outlive the text; a null text gives an
    // empty list.
    if (keyin) forEachKeyin(keyin, [&](std::string_view one) {
        out.emplace_back(one);
        return true;
    });
    return out;
}

// Trimmed first, so leading and trailing blanks do not hide a criteria keyin.
bool featureKeyin_isCriteriaKeyin(const char* keyin) { return keyin && isCriteria(hostText_trimView(keyin)); }

bool featureKeyin_isGenerated(const char* keyin) { return keyin && isGenerated(keyin); }

// CR and LF are not counted: "lv=A;\r\n", seven characters, counts as 5.
size_t featureKeyin_storedLength(const char* keyin) {
    if (!keyin) return 0;
    std::string_view t(keyin);
    return t.size() - static_cast<size_t>(std::count(t.begin(), t.end(), '\r') + std::count(t.begin(), t.end(), '\n'));
}

// The names are the stripped criteria names, such as "dim.styleName".
std::vector<std::string> featureKeyin_hostKeyinCriteria() {
    std::vector<std::string> names;
    for (const Field* f : hostCriteria()) names.emplace_back(criteriaName(*f));
    return names;
}

std::vector<std::string> featureKeyin_criteriaNames() {
    std::vector<std::string> names;
    for (const Field& f : kFields) names.emplace_back(criteriaName(f));
    return names;
}

namespace {

// Appends the generated keyins of s to text (which holds the administrator's keyins): false, with
// *error, when the whole would be longer than a feature keeps.
bool appendGenerated(const PQLIB_SYMBOLOGYDIALOG& s, std::string& text, std::string* error) {
    // What a reader gets from the host keyins alone; every criterion that differs from it is
    // written as a criteria keyin.  The scratch record the host keyins are read into is the
    // prepared one between calls: they change only the criteria of hostCriteria(), which are
    // put back however this call ends.
    thread_local std::unique_ptr<PQLIB_SYMBOLOGYDIALOG> scratch;
    // Made once per thread as a copy of the prepared record; between calls it always holds the
    // prepared values again.
    if (!scratch) scratch = std::make_unique<PQLIB_SYMBOLOGYDIALOG>(preparedRecord());
    // The destructor puts back the host criteria however this call ends, the error return
    // included.
    struct Restore {
        PQLIB_SYMBOLOGYDIALOG& record;
        ~Restore() { copyHostCriteria(record, preparedRecord()); }
    } restore{*scratch};
    hostKeyins(s, [&](const HostKeyin& keyin, std::string_view value) {
        const size_t start = text.size(), length = keyin.length;
        // Keyins follow the administrator's text, host keyins first, so on reading the criteria
        // keyins after them override what they set.
        text.append(keyin.prefix, length).append(value);
        // Read back as applyKeyin reads it; the entry is the one a reader finds for the text.
        const std::string_view written = std::string_view(text).substr(start);
        // Checked only in builds where assert is active: the written keyin must be found again as
        // this same host keyin, not as a criteria keyin.
        assert(!isCriteria(written) && findHostKeyin(written) == &keyin);
        // Applied as a reader would, result ignored; whatever it leaves differing from s is
        // written below as criteria keyins.
        keyin.parse(*scratch, hostValue(written.substr(length)));
        text.append(";\n");
    });
    auto write = [&](size_t i) {
        text.append(criteriaKeyinStart(kFields[i]));
        appendField(text, s, kFields[i]);
        text.append(";\n");
    };
    // In kFields order.
    const FieldSet differ = differingCriteria(s, *scratch);
    // bits &= bits - 1 clears the lowest set bit; with word 1 holding 0b1010 the criteria written
    // are 65 and 67, in kFields order.
    for (size_t word = 0; word < differ.size(); ++word)
        for (uint64_t bits = differ[word]; bits; bits &= bits - 1) write(word * 64 + static_cast<size_t>(std::countr_zero(bits)));
    // The text must be shorter than the feature's keyin capacity, and its length without CR and LF
    // at most FEATUREKEYIN_MAX_STORED; the CR and LF are counted only when the raw length already
    // exceeds that maximum.
    if (text.size() >= s.keyin.capacity ||
        (text.size() > FEATUREKEYIN_MAX_STORED && featureKeyin_storedLength(text.c_str()) > FEATUREKEYIN_MAX_STORED)) {
        if (error)
            *error = pqStringDynamic_format(
                "The keyin text of feature '%s' would be %zu characters long; a feature keeps at most %zu.",
                pqString_copyN(s.name, 200).c_str(), featureKeyin_storedLength(text.c_str()), FEATUREKEYIN_MAX_STORED);
        // text keeps what was appended so far; callers discard it on false.
        return false;
    }
    return true;
}

// The keyin text of s built in a buffer kept between calls.
const std::string* builtKeyin(const PQLIB_SYMBOLOGYDIALOG& s, std::string* error) {
    thread_local std::string text;
    text.clear();
    forEachKeyin(s.keyin.str(), [&](std::string_view k) {
        if (!isGenerated(k)) text.append(k).append(";\n");
        return true;
    });
    return appendGenerated(s, text, error) ? &text : nullptr;
}

bool hasTrailingBlank(std::string_view k) {
    // An empty keyin has no trailing blank; 'x' only stands for a character that is not a blank.
    char c = k.empty() ? 'x' : k.back();
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

// out is changed only on success.
int featureKeyin_buildKeyin(const PQLIB_SYMBOLOGYDIALOG* symbology, std::string& out, std::string* error) {
    if (!symbology) return PQLIB_ERROR;
    const std::string* text = builtKeyin(*symbology, error);
    if (!text) return PQLIB_ERROR;
    out = *text;
    return PQLIB_SUCCESS;
}

// keyinOut must hold FEATURE_KEYIN_SIZE bytes; it is zeroed first, so the copied text is
// terminated when shorter than that.
int featureKeyin_getKeyinFromDialog(const PQLIB_SYMBOLOGYDIALOG* symbology, char* keyinOut, std::string* error) {
    if (!symbology || !keyinOut) return PQLIB_ERROR;
    const std::string* text = builtKeyin(*symbology, error);
    if (!text) return PQLIB_ERROR;
    std::memset(keyinOut, 0, FEATURE_KEYIN_SIZE);
    std::memcpy(keyinOut, text->data(), text->size());
    return PQLIB_SUCCESS;
}

int featureKeyin_getKeyinFromDialog(const PQLIB_SYMBOLOGYDIALOG* symbology, PQLIB_TEXT<FEATURE_KEYIN_SIZE>& keyinOut,
                                    std::string* error) {
    if (!symbology) return PQLIB_ERROR;
    const std::string* text = builtKeyin(*symbology, error);
    if (!text) return PQLIB_ERROR;
    keyinOut = *text;
    return PQLIB_SUCCESS;
}

// Reads the record's own keyin text into it; reading sets only criteria, never the keyin member,
// so the view stays valid while it is read.
int featureKeyin_readKeyinInPlace(PQLIB_SYMBOLOGYDIALOG* symbology, std::string* error, std::string* ownKeyins) {
    if (!symbology) return PQLIB_ERROR;
    return featureKeyin_readKeyinText(symbology, symbology->keyin.str(), error, ownKeyins);
}

// Applies to the record as it is, without preparing it, and marks the tree changed first, even
// when reading then fails. Reading stops at the first keyin that fails, with those before it
// applied.
int featureKeyin_readKeyinText(PQLIB_SYMBOLOGYDIALOG* symbology, std::string_view keyin, std::string* error,
                               std::string* ownKeyins) {
    if (!symbology) return PQLIB_ERROR;
    featureTree_noteChanged();
    // ownKeyins collects the keyins regeneration would not write, for featureKeyin_rebuildKeyin to
    // put back; after a failure it holds only those read before it.
    if (ownKeyins) ownKeyins->clear();
    bool read = forEachKeyin(keyin, [&](std::string_view k) {
        bool generated = false;
        if (!applyKeyin(*symbology, k, error, &generated)) return false;
        // The trimmed keyin decides, as regeneration does; it differs only where blanks follow.
        if (ownKeyins && !(generated && (!hasTrailingBlank(k) || isGenerated(k)))) ownKeyins->append(k).append(";\n");
        return true;
    });
    return read ? PQLIB_SUCCESS : PQLIB_ERROR;
}

// The record's keyin text is replaced only when the built text fits; on failure it stays as it
// was.
int featureKeyin_rebuildKeyin(PQLIB_SYMBOLOGYDIALOG* symbology, const std::string& ownKeyins, std::string* error) {
    if (!symbology) return PQLIB_ERROR;
    thread_local std::string text;
    text = ownKeyins;
    if (!appendGenerated(*symbology, text, error)) return PQLIB_ERROR;
    symbology->keyin = text;
    return PQLIB_SUCCESS;
}

// Applied to a heap copy and moved back only when every keyin reads, so on failure the record is
// untouched. The keyins build on the record's current criteria; nothing is prepared first.
int featureKeyin_getDialogFromKeyin(PQLIB_SYMBOLOGYDIALOG* symbology, const char* keyin, std::string* error) {
    if (!symbology || !keyin) return PQLIB_ERROR;
    auto work = std::make_unique<PQLIB_SYMBOLOGYDIALOG>(*symbology);
    if (!forEachKeyin(keyin, [&](std::string_view k) { return applyKeyin(*work, k, error); })) return PQLIB_ERROR;
    // The keyin member is the caller's (and may be the text just read); everything else comes
    // from the work copy.
    work->keyin = std::move(symbology->keyin);
    *symbology = std::move(*work);
    // Unlike featureKeyin_readKeyinText, the tree is marked changed only on success.
    featureTree_noteChanged();
    return PQLIB_SUCCESS;
}

// name is a criteria name, ignoring case, such as "matchColour"; out is replaced by the value as a
// criteria keyin would carry it: escaped text, hex bytes or an index:value list.
int featureKeyin_getCriterionText(const PQLIB_SYMBOLOGYDIALOG* symbology, const char* name, std::string& out) {
    if (!symbology || !name) return PQLIB_ERROR;
    const Field* f = findField(name);
    if (!f) return PQLIB_ERROR;
    out = encodeField(*symbology, *f);
    return PQLIB_SUCCESS;
}

// A value is read as in a criteria keyin; an array value replaces the whole array.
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
    // The old bytes are kept and put back when decoding fails, so an error leaves the record as it
    // was and the tree is not marked changed.
    std::vector<unsigned char> saved(at(*symbology, *f), at(*symbology, *f) + f->size);
    if (!decodeField(*symbology, *f, value)) {
        std::memcpy(at(*symbology, *f), saved.data(), f->size);
        return PQLIB_ERROR;
    }
    featureTree_noteChanged();
    return PQLIB_SUCCESS;
}
