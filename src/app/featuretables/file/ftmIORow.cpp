/*
 * Converts feature records to and from rows of named text columns, the column set named in
 * FTMIO_COLUMN_NAMES. Reading goes through ftmIORow_copyFeatureIntoNew, in a fixed order: header
 * columns (Flags, Type, Id, ParentId), default options, the Special_Flags word, then the criteria
 * columns (Match_Types or the legacy per-property columns, ElmType_Info, Extra_Info), and last the
 * joined UserKeyin pieces, which are read and then rebuilt. Writing goes through
 * ftmIORow_buildRowExt, which fills the same columns with the text forms that the readers here
 * parse back: Match_Types ranges, ";"-separated ElmType_Info items, and the "section:" texts of
 * Extra_Info. Columns are found by name with case ignored, or through positions cached by
 * ftmIORow_indexColumns. The only shared state is a per-thread keyin buffer reused from row to
 * row.
 */
#include "app/featuretables/file/ftmIORow.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "app/featuretables/featureDefaults.h"
#include "app/featuretables/featureKeyin.h"
#include "app/featuretables/featureSpecialFlags.h"
#include "app/featuretables/featureType.h"
#include "app/featuretables/ftmIO.h"
#include "app/symbology/comSymb.h"
#include "host/hostNumber.h"
#include "host/hostText.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"
#include "pqlib/pqStringDynamic.h"
#include "pqlib/pqStringToken.h"

// Indexed by FtmIoColumn, so the order here must follow that enum. These are the names under which
// rows are written and looked up, case ignored, by ftmIORow_indexColumns and
// ftmIORow_findKnownColumn.
const char* const FTMIO_COLUMN_NAMES[FTMIO_COLUMN_COUNT] = {
    "Feature", "Description", "Flags", "Type", "Id", "ParentId", "Match_Types", "Special_Flags",
    "ElmType_Info", "Extra_Info", "UserKeyin1", "UserKeyin2", "UserKeyin3", "UserKeyin4"};

namespace {

// Reads a whole decimal number (blanks around it allowed); false for anything else.
bool readLong(const std::string& text, long long& out) {
    // Plain digits, the usual form, are read here; anything else as strtoll reads it.
    if (!text.empty() && text.size() <= 18 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // At most 18 digits cannot overflow a long long, whose largest value has 19 digits.
        // Leading zeros are fine: "042" gives 42.
        long long v = 0;
        for (char c : text) v = v * 10 + (c - '0');
        out = v;
        return true;
    }
    // The slow path covers signs and blanks. For example " -7\r" gives -7, and a trailing CR from
    // a CRLF line is accepted.
    const char* s = text.c_str();
    while (*s == ' ' || *s == '\t') ++s;
    // A text of only blanks is no number.
    if (!*s) return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(s, &end, 10);
    // end == s means no digit was read, as in "abc". errno reports a value beyond the long long
    // range.
    if (errno || end == s) return false;
    while (*end == ' ' || *end == '\t' || *end == '\r') ++end;
    // Any other trailing character refuses the text, so "12a" is false.
    if (*end) return false;
    out = v;
    return true;
}

// The whole text must be taken by hostNumber_readPrefix, so "2.5x" and "" are false and out is
// left as it was.
bool readDoubleText(const std::string& text, double& out) {
    double v = 0;
    if (text.empty() || hostNumber_readPrefix(text, &v) != text.size()) return false;
    out = v;
    return true;
}

// These types get the text range items (st, ft, sd, tw, th) when Extra_Info is written. Together
// with cells, they are the only types that get scalelock.
bool isTextLike(int t) {
    return t == FEATURE_TYPE_TEXT || t == FEATURE_TYPE_DIMENSION || t == FEATURE_TYPE_NOTE;
}
bool isScaleLockType(int t) { return t == FEATURE_TYPE_CELL || isTextLike(t); }

// Maps each styleoverrides name to its bit. Reading ORs the bits of the names given; writing walks
// this table in order, so names come out in this order ("lstyp" fourth) whatever order they were
// read in.
const struct { uint32_t bit; const char* name; } kStyleOverrides[] = {
    {0x1, "font"}, {0x2, "size"}, {0x4, "space"}, {0x200, "lstyp"}, {0x8, "colr"},
    {0x10, "styl"}, {0x20, "chsp"}, {0x40, "just"}, {0x80, "line"}, {0x100, "othr"}};

// The CSV field form of pqStringToken_formatCSVExt with ',' and '"'. unquote reads it back through
// pqStringToken_getCSV.
std::string quoted(const char* text) {
    std::string out;
    pqStringToken_formatCSVExt(out, text, ',', '"', true);
    return out;
}

// A range text as written: as it stands, unless it holds a semicolon or a double quote, which
// would end the item or open a quoted text; such a text is written in CSV form.
std::string rangeText(const char* text) { return std::strpbrk(text, ";\"") ? quoted(text) : std::string(text); }

// Splits "key=value" items at sep outside double quotes.
// Views into text, which must outlive them.
std::vector<std::string_view> splitItems(std::string_view text, std::string_view sep) {
    // Views point into text and are only valid while that text lives. sep must not be empty, as
    // sep[0] is read.
    std::vector<std::string_view> items;
    size_t start = 0;
    bool inQuotes = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Each double quote flips the state, so a separator inside a quoted run, as in
        // a="x;y";b=1, does not split.
        if (c == '"') inQuotes = !inQuotes;
        if (!inQuotes && c == sep[0] && text.compare(i, sep.size(), sep) == 0) {
            items.push_back(text.substr(start, i - start));
            // Skips the rest of a separator that is longer than one character, such as ". ".
            i += sep.size() - 1;
            start = i + 1;
        }
    }
    // A trailing empty item is dropped ("a;b;" gives a and b), but an empty middle item is kept
    // ("a;;b" gives three). Empty text gives no items.
    if (start < text.size()) items.push_back(text.substr(start));
    return items;
}

// The value of a CSV-quoted item ("\"a,b\"" -> a,b); plain text stays.
std::string unquote(std::string_view v) {
    // Only a text opening with a quote is parsed, and only its first CSV field is returned. A lone
    // '"' stays as it is.
    if (v.size() >= 2 && v.front() == '"') {
        size_t pos = 0;
        std::string field;
        pqStringToken_getCSV(std::string(v), pos, field, ',', '"');
        return field;
    }
    return std::string(v);
}

}  // namespace

namespace {

// Where a column is (case ignored), -1 when the row has no such column.
int columnIndex(const FTMIO_COLUMNS& columns, const char* name) {
    // Column names are ASCII; most differ in their first letter already.
    auto folded = [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; };
    // Returns the first match, so of two columns whose names differ only in case, the earlier one
    // wins.
    for (size_t i = 0; i < columns.values.size(); ++i) {
        const std::string& key = columns.values[i].first;
        // Comparing the first letters first rejects most names before the full case-free compare.
        if (folded(key[0]) == folded(name[0]) && hostText_equalNoCase(key, name)) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

// A linear search on every call. Rows read many columns, so ftmIORow_findKnownColumn with an
// indexed set is the cheaper route for the known columns.
const std::string* ftmIORow_findColumn(const FTMIO_COLUMNS& columns, const char* name) {
    const int at = columnIndex(columns, name);
    return at < 0 ? nullptr : &columns.values[static_cast<size_t>(at)].second;
}

// Stores positions, not pointers. Columns added or reordered after this need indexing again, or
// known[] points at the wrong values.
void ftmIORow_indexColumns(FTMIO_COLUMNS* columns) {
    if (!columns) return;
    for (int c = 0; c < FTMIO_COLUMN_COUNT; ++c) columns->known[c] = columnIndex(*columns, FTMIO_COLUMN_NAMES[c]);
    columns->indexed = true;
}

// Without an index this falls back to the search by name, which gives the same result.
const std::string* ftmIORow_findKnownColumn(const FTMIO_COLUMNS& columns, FtmIoColumn column) {
    if (!columns.indexed) return ftmIORow_findColumn(columns, FTMIO_COLUMN_NAMES[column]);
    const int at = columns.known[column];
    return at < 0 ? nullptr : &columns.values[static_cast<size_t>(at)].second;
}

// ---- Match_Types --------------------------------------------------------------------------

std::string ftmIORow_buildMatchTypes(const int32_t* mask) {
    // Writes each run of set types as a range and single types alone. A mask with 3, 4, 5 and 17
    // set gives "3-5,17"; an empty mask gives "".
    std::string out;
    for (int t = 0; t < FEATURE_ELEMENT_TYPES; ++t) {
        if (!mask[t]) continue;
        int last = t;
        while (last + 1 < FEATURE_ELEMENT_TYPES && mask[last + 1]) ++last;
        if (!out.empty()) out += ',';
        out += std::to_string(t);
        if (last > t) out += '-' + std::to_string(last);
        // Resumes after the run, so no type of it is written twice.
        t = last;
    }
    return out;
}

int ftmIORow_readMatchTypes(int32_t* elementTypeMask, const std::string& text, std::string* error) {
    // Filled here and copied out only on success, so on an error the caller's mask is left
    // untouched.
    int32_t mask[FEATURE_ELEMENT_TYPES] = {};
    size_t pos = 0;
    // The <= takes the empty item after a trailing comma, which then fails: "3," is an error.
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        std::string item = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        // size + 1 ends the loop after the last item.
        pos = comma == std::string::npos ? text.size() + 1 : comma + 1;
        // An empty text reads as no types: the caller's mask is cleared, not kept.
        if (item.empty() && text.empty()) break;
        long long lo = 0, hi = 0;
        // The dash is searched from the second character, so a leading '-' is read as a sign and
        // the negative number is refused. "3-5" gives lo 3 and hi 5; "5-3" fails because hi < lo.
        size_t dash = item.find('-', 1);
        bool ok = dash == std::string::npos ? readLong(item, lo) && (hi = lo, true)
                                            : readLong(item.substr(0, dash), lo) && readLong(item.substr(dash + 1), hi);
        if (!ok || lo < 0 || hi < lo || hi >= FEATURE_ELEMENT_TYPES) {
            if (error) *error = "Match_Types item '" + item + "' is not an element type or a range of types 0-111.";
            return PQLIB_ERROR;
        }
        for (long long t = lo; t <= hi; ++t) mask[t] = 1;
    }
    // Replaces the whole mask, including any bit set earlier from the Type column.
    std::memcpy(elementTypeMask, mask, sizeof mask);
    return PQLIB_SUCCESS;
}

namespace {

// The element types a feature matches are those its feature type allows, under the settings in
// force when the table is read; a feature matching shared cell instances matches their
// definitions too.
void keepTypesOfFeature(PQLIB_SYMBOLOGYDIALOG* s) {
    const bool shapesAsLinear = featureType_getShapesAsLinear();
    int32_t* mask = s->match.elementTypeMask;
    // Only clears bits: a type that the feature type does not allow is dropped, and none is added.
    for (int t = 0; t < FEATURE_ELEMENT_TYPES; ++t)
        if (mask[t] && !feature_allowElmTypeByFeatureType(t, s->featureType, s->bsplineAsLinear != 0, shapesAsLinear))
            mask[t] = 0;
    if (mask[35]) mask[34] = 1;
}

}  // namespace

// ---- ElmType_Info -------------------------------------------------------------------------

int ftmIORow_readElmTypeInfo(PQLIB_SYMBOLOGYDIALOG* s, const std::string& text, std::string* error) {
    // Items apply to *s as they are read, so on an error the items before the bad one have already
    // been set.
    PQLIB_SYMBOLOGYDIALOG& work = *s;
    PQLIB_SYMBOLOGY& r = work.sample;
    for (std::string_view item : splitItems(text, ";")) {
        size_t eq = item.find('=');
        if (eq == std::string::npos) {
            if (error) *error = "ElmType_Info item '" + std::string(item) + "' has no value.";
            return PQLIB_ERROR;
        }
        // Values may be CSV-quoted, as the EDF and Model items are when written.
        std::string key(item.substr(0, eq)), value = unquote(item.substr(eq + 1));
        long long n = 0;
        bool ok = true;
        if (key == "UDS") {
            char* end = nullptr;
            // Hexadecimal. The whole value must be hex digits, so "00ZZ" fails.
            unsigned long v = std::strtoul(value.c_str(), &end, 16);
            ok = !value.empty() && !*end;
            work.match.matchAttribute = 1;
            r.attributeId = static_cast<uint32_t>(v);
        } else if (key == "UDC") {
            // An even count of hex digits, at most PQSYMB_USERDATA_SIZE bytes. "0a1f" gives bytes
            // 0x0a and 0x1f, with size 2.
            ok = value.size() % 2 == 0 && value.size() / 2 <= PQSYMB_USERDATA_SIZE;
            for (size_t i = 0; ok && i < value.size(); i += 2) {
                char* end = nullptr;
                std::string byte = value.substr(i, 2);
                r.userData[i / 2] = static_cast<uint8_t>(std::strtoul(byte.c_str(), &end, 16));
                // strtoul stops at a non-hex digit, so a pair such as "0g" leaves *end set and
                // fails.
                ok = !*end;
            }
            // The size is set only when every pair read, so a failed item leaves userDataSize as
            // it was.
            if (ok) r.userDataSize = static_cast<uint32_t>(value.size() / 2);
            work.match.matchAttributeContents = 1;
        } else if (key == "UDT") {
            ok = readLong(value, n);
            work.userDataType = static_cast<int32_t>(n);
        } else if (key == "EDF") {
            pqString_setField(r.dataFields, value);
            work.match.matchDataFields = 1;
        } else if (key == "EDFRegex") {
            ok = readLong(value, n);
            work.dataFieldsRegex = static_cast<int32_t>(n);
        } else if (key == "styleoverrides") {
            // Names are split at commas. Any unknown name fails the item, a repeated name is
            // harmless, and an empty value gives mask 0.
            uint32_t mask = 0;
            for (std::string_view name : splitItems(value, ",")) {
                bool known = false;
                for (const auto& o : kStyleOverrides)
                    if (name == o.name) mask |= o.bit, known = true;
                ok = ok && known;
            }
            work.textStyleMask = mask;
        } else if (key == "HatchFlags") {
            ok = readLong(value, n);
            work.hatchOptions = static_cast<int32_t>(n);
        } else if (key == "HatchColour") {
            ok = readLong(value, n);
            r.hatch.colour = static_cast<uint32_t>(n);
            work.match.matchHatchColour = 1;
        } else if (key == "HatchWeight") {
            ok = readLong(value, n);
            r.hatch.weight = static_cast<uint32_t>(n);
            work.match.matchHatchWeight = 1;
        } else if (key == "HatchStyle") {
            pqString_setField(r.hatch.styleName, value);
            work.match.matchHatchStyle = 1;
        } else if (key == "Model") {
            pqString_setField(work.modelTemplate, value);
            work.match.matchModel = 1;
        } else {
            ok = false;
        }
        if (!ok) {
            if (error) *error = "ElmType_Info item '" + std::string(item) + "' cannot be read.";
            return PQLIB_ERROR;
        }
    }
    return PQLIB_SUCCESS;
}

// ---- Extra_Info ---------------------------------------------------------------------------

namespace {

// Reads "key=value" items of one section into the record.
bool readExtraItem(PQLIB_SYMBOLOGYDIALOG& w, const std::string& section, std::string_view key,
                   std::string_view rawValue) {
    // Dispatches on section, then key. It returns false for an unknown section or key and for a
    // number that does not read, and readExtraItems turns that into the error.
    PQLIB_MATCHFLAGS& m = w.match;
    PQLIB_SYMBOLOGY& r = w.sample;
    std::string value = unquote(rawValue);
    long long n = 0;
    double d = 0;
    if (section == "range") {
        // Each range key sets its text and turns on its toggle, so a key given with an empty value
        // still enables the range.
        struct { const char* key; PQLIB_TEXT<FEATURE_RANGE_SIZE>& field; int32_t* toggle; } ranges[] = {
            {"lv", w.levelRange, &m.rangeToggles[FEATURE_RANGE_LEVEL]},
            {"co", w.colourRange, &m.rangeToggles[FEATURE_RANGE_COLOUR]},
            {"wt", w.weightRange, &m.rangeToggles[FEATURE_RANGE_WEIGHT]},
            {"lc", w.styleRange, &m.rangeToggles[FEATURE_RANGE_STYLE]},
            {"st", w.textStyleRange, &m.rangeToggles[FEATURE_RANGE_TEXTSTYLE]},
            {"ft", w.fontRange, &m.rangeToggles[FEATURE_RANGE_FONT]},
            {"sd", w.dimStyleRange, &m.rangeToggles[FEATURE_RANGE_DIMSTYLE]},
            {"tw", w.textWidthRange, &m.rangeToggles[FEATURE_RANGE_TEXTWIDTH]},
            {"th", w.textHeightRange, &m.rangeToggles[FEATURE_RANGE_TEXTHEIGHT]},
            {"cx", w.cellScaleXRange, &m.cellScaleRangeToggles[0]},
            {"cy", w.cellScaleYRange, &m.cellScaleRangeToggles[1]},
            {"cz", w.cellScaleZRange, &m.cellScaleRangeToggles[2]}};
        for (auto& rg : ranges) {
            if (key != rg.key) continue;
            pqString_setField(rg.field, value);
            *rg.toggle = 1;
            return true;
        }
        // The comma expression assigns only after the number has read, so a bad value leaves the
        // member as it was.
        if (key == "scalelock") return readLong(value, n) && (w.scaleLock = static_cast<int32_t>(n), true);
        if (key == "DraftByRanges") return readLong(value, n) && (w.draftByRanges = static_cast<int32_t>(n), true);
        if (key == "regex") return readLong(value, n) && (w.rangesRegex = static_cast<int32_t>(n), true);
        return false;
    }
    if (section == "props") {
        if (key == "ft") return m.matchFontName = 1, pqString_setField(r.fontName, value), true;
        if (key == "ftgp") return readLong(value, n) && (r.fontGroup = static_cast<int32_t>(n), true);
        // Both keys share maxSize; which key was used decides the SIZEINCOMPONENTS bit, just as
        // ftmIO_buildExtraInfo picks the key from that bit.
        if (key == "maxsize" || key == "maxcomps") {
            if (!readDoubleText(value, d)) return false;
            m.matchSize = 1;
            w.maxSize = d;
            if (key == "maxcomps") w.cellOptions |= FEATURE_CELLOPT_SIZEINCOMPONENTS;
            else w.cellOptions &= ~FEATURE_CELLOPT_SIZEINCOMPONENTS;
            return true;
        }
        return false;
    }
    if (section == "tags") {
        // The tag count is read as a real number, because the writer gives it through
        // hostNumber_trimmed.
        if (key == "num") return readDoubleText(value, d) && (m.matchTagSetCount = 1, r.tagCount = d, true);
        if (key == "set") return m.matchTagSets = 1, pqString_setField(r.tagSetNames, value), true;
        if (key == "def") return m.matchRequiredTags = 1, pqString_setField(w.requiredTags, value), true;
        if (key == "sym") return m.matchTagSymbology = 1, pqString_setField(r.tagSymbology, value), true;
        if (key == "macro") return pqString_setField(w.tagMacro, value), true;
        if (key == "values") return m.matchTagValues = 1, pqString_setField(r.tagValues, value), true;
        if (key == "regex") return readLong(value, n) && (w.tagsRegex = static_cast<int32_t>(n), true);
        return false;
    }
    if (section == "items") {
        if (key == "values") return m.matchItemTypes = 1, pqString_setField(r.itemTypes, value), true;
        return false;
    }
    return false;
}

bool readExtraItems(PQLIB_SYMBOLOGYDIALOG& w, const std::string& section, const std::string& body,
                    const std::string& sep, std::string* error) {
    // Each item needs an '='. The first one that fails names itself and its section, and the items
    // before it stay applied.
    for (std::string_view item : splitItems(body, sep)) {
        size_t eq = item.find('=');
        if (eq == std::string::npos || !readExtraItem(w, section, item.substr(0, eq), item.substr(eq + 1))) {
            if (error) *error = "Extra_Info item '" + std::string(item) + "' of section '" + section + "' cannot be read.";
            return false;
        }
    }
    return true;
}

}  // namespace

int ftmIORow_readExtraInfo(PQLIB_SYMBOLOGYDIALOG* s, const std::string& text, std::string* error) {
    PQLIB_SYMBOLOGYDIALOG& work = *s;
    size_t pos = 0;
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return PQLIB_ERROR;
    };
    // Blanks and semicolons between sections are skipped.
    while (pos < text.size()) {
        if (text[pos] == ' ' || text[pos] == ';') {
            ++pos;
            continue;
        }
        size_t colon = text.find(':', pos);
        if (colon == std::string::npos) return fail("Extra_Info text '" + text.substr(pos) + "' has no section name.");
        std::string section = text.substr(pos, colon - pos);
        size_t start = colon + 1, end = start;
        // Range items end in ';' like the sections do, so the section end is the "regex=" item
        // that ftmIO_buildExtraInfo always writes last. For example,
        // "range:lv=A;co=3;regex=0;cko:2. " gives the body "lv=A;co=3;regex=0" and resumes at
        // "cko".
        if (section == "range") {
            // The range section ends at the semicolon after its "regex=" item.
            size_t rx = std::string::npos;
            bool inQuotes = false;
            for (size_t i = start; i < text.size(); ++i) {
                if (text[i] == '"') inQuotes = !inQuotes;
                // "regex=" counts only outside quotes and at an item start, so a value such as
                // lv="xregex=1" does not end the section.
                if (!inQuotes && text.compare(i, 6, "regex=") == 0 && (i == start || text[i - 1] == ';')) {
                    rx = i;
                    break;
                }
            }
            if (rx == std::string::npos) return fail("Extra_Info range section has no 'regex=' item.");
            end = text.find(';', rx);
            if (end == std::string::npos) end = text.size();
            if (!readExtraItems(work, section, text.substr(start, end - start), ";", error)) return PQLIB_ERROR;
            // May pass the end of the text, which ends the loop.
            pos = end + 1;
            continue;
        }
        // Other sections end with ". " outside quotes (or at the end of the text).
        bool inQuotes = false;
        // With no ". " left, the body runs to the end of the text and pos goes past it, ending the
        // loop.
        for (end = start; end < text.size(); ++end) {
            if (text[end] == '"') inQuotes = !inQuotes;
            if (!inQuotes && text.compare(end, 2, ". ") == 0) break;
        }
        std::string body = text.substr(start, end - start);
        pos = end + 2;
        long long n = 0;
        // The body must be a whole number, as in "cko:2. ".
        if (section == "cko") {
            if (!readLong(body, n)) return fail("Extra_Info check option '" + body + "' is not a number.");
            work.checkOption = static_cast<int32_t>(n);
        } else if (section == "props") {
            // Items are joined by ". " themselves: collect up to the next known section.
            size_t next = pos;
            // Props is written only before tags and items, so its body grows by whole ". " steps
            // until one of those starts or no ". " is left. For "props:ft=Arial. ftgp=0. tags:…"
            // the body becomes "ft=Arial. ftgp=0" and reading resumes at "tags:".
            while (next < text.size() && text.compare(next, 5, "tags:") != 0 && text.compare(next, 6, "items:") != 0) {
                size_t dot = text.find(". ", next);
                if (dot == std::string::npos) break;
                next = dot + 2;
            }
            // Only when the walk moved on. next - 2 drops the last ". ".
            if (next > pos) {
                body = text.substr(start, next - 2 - start);
                pos = next;
            }
            if (!readExtraItems(work, section, body, ". ", error)) return PQLIB_ERROR;
        } else if (section == "tags" || section == "items") {
            // These bodies are written quoted whole, so a ". " inside a value does not end the
            // section. They are unquoted before being split at ". ".
            if (!readExtraItems(work, section, unquote(body), ". ", error)) return PQLIB_ERROR;
        } else {
            return fail("Extra_Info section '" + section + "' is unknown.");
        }
    }
    return PQLIB_SUCCESS;
}

// ---- UserKeyin columns --------------------------------------------------------------------

// ---- Whole rows ---------------------------------------------------------------------------

int ftmIORow_buildRow(const PQLIB_SYMBOLOGYFEATURE* f, std::vector<std::string>& cols) {
    // A feature linked to its parent takes that parent's id; a loose one keeps its stored
    // parentId.
    if (!f) return PQLIB_ERROR;
    return ftmIORow_buildRowExt(f, f->id, f->parent ? f->parent->id : f->parentId, cols);
}

int ftmIORow_buildRowExt(const PQLIB_SYMBOLOGYFEATURE* f, uint32_t id, uint32_t parentId, std::vector<std::string>& cols) {
    if (!f) return PQLIB_ERROR;
    // All columns start empty, so whatever a row kind leaves unset is written as an empty text.
    cols.assign(FTMIO_COLUMN_COUNT, std::string());
    const PQLIB_SYMBOLOGYDIALOG& s = f->symbology;
    cols[FTMIO_ID] = std::to_string(id);
    cols[FTMIO_PARENTID] = std::to_string(parentId);
    // A plain separator carries only Id, ParentId and Type -5, the row that the reader's
    // negative-type path treats as a separator feature type.
    if (s.featureType == FEATURE_TYPE_SEPARATOR && !(f->flags & FEATURE_FLAG_GROUP)) {
        cols[FTMIO_TYPE] = "-5";
        return PQLIB_SUCCESS;
    }
    cols[FTMIO_FEATURE] = s.name.str();
    cols[FTMIO_DESCRIPTION] = s.description.str();
    cols[FTMIO_FLAGS] = std::to_string(static_cast<int32_t>(f->flags));
    // Groups carry name, description and flags, with Type 0 and no criteria. The reader knows them
    // by the group flag, not by the type.
    if (f->flags & FEATURE_FLAG_GROUP) {
        cols[FTMIO_TYPE] = "0";
        return PQLIB_SUCCESS;
    }
    int t = s.featureType;
    // These feature types are written as their negated feature type; all others as the sample's
    // element type. The reader turns a negative Type back into a feature type.
    bool negative = t == FEATURE_TYPE_UNKNOWN || t == FEATURE_TYPE_NOTE || t == FEATURE_TYPE_HATCH ||
                    t == FEATURE_TYPE_3DOBJECT || t == FEATURE_TYPE_ANY;
    cols[FTMIO_TYPE] = std::to_string(negative ? -t : s.sample.elementType);
    cols[FTMIO_MATCHTYPES] = ftmIORow_buildMatchTypes(s.match.elementTypeMask);
    // The word is written as a signed 32-bit number, so a set high bit shows as negative. The
    // reader takes it as a long long and casts it back to 32 bits, giving the same bits.
    cols[FTMIO_SPECIALFLAGS] = std::to_string(static_cast<int32_t>(featureSpecialFlags_encode(&s)));
    cols[FTMIO_ELMTYPEINFO] = ftmIO_buildElmTypeInfo(&s);
    cols[FTMIO_EXTRAINFO] = ftmIO_buildExtraInfo(&s);
    // The keyin is split over the four UserKeyin columns by ftmIO_buildUserKeyinColumns.
    std::string pieces[4];
    ftmIO_buildUserKeyinColumns(s.keyin, pieces);
    for (int i = 0; i < 4; ++i) cols[FTMIO_USERKEYIN1 + i] = std::move(pieces[i]);
    return PQLIB_SUCCESS;
}

namespace {

// Numbers in host keyins written with another decimal separator: "th=2,5" -> "th=2.5".  Only a
// separator between two digits inside a host keyin is changed; criteria keyins carry their
// numbers in a fixed form and lists there use commas, so they are left alone.
std::string convertDecimal(const std::string& keyin, char from, char to) {
    // No change when both separators are the same or either is NUL.
    if (from == to || !from || !to) return keyin;
    std::string out;
    // Each piece is written back with a ';' after it. For "th=2,5" with ',' to '.', the result is
    // "th=2.5;".
    for (const std::string& k : featureKeyin_split(keyin.c_str())) {
        std::string piece = k;
        if (!featureKeyin_isCriteriaKeyin(k.c_str()))
            for (size_t i = 1; i + 1 < piece.size(); ++i)
                if (piece[i] == from && std::isdigit(static_cast<unsigned char>(piece[i - 1])) &&
                    std::isdigit(static_cast<unsigned char>(piece[i + 1])))
                    piece[i] = to;
        out += piece + ";";
    }
    return out;
}

// Rows of earlier versions: one column per property instead of Match_Types.
bool readLegacyColumns(PQLIB_SYMBOLOGYDIALOG& s, const FTMIO_COLUMNS& cols, std::string* error) {
    // Each reader lambda skips a column that is missing or does not read, leaving the field as it
    // was. flag stores 1 for any nonzero number.
    auto flag = [&](const char* name, int32_t& toggle) {
        const std::string* v = ftmIORow_findColumn(cols, name);
        long long n = 0;
        if (v && readLong(*v, n)) toggle = n != 0;
    };
    auto number = [&](const char* name, auto& field) {
        const std::string* v = ftmIORow_findColumn(cols, name);
        long long n = 0;
        // Cast to the field's own type, whatever its integer width.
        if (v && readLong(*v, n)) field = static_cast<std::remove_reference_t<decltype(field)>>(n);
    };
    auto real = [&](const char* name, double& field) {
        const std::string* v = ftmIORow_findColumn(cols, name);
        double d = 0;
        if (v && readDoubleText(*v, d)) field = d;
    };
    auto text = [&](const char* name, auto& field) {
        const std::string* v = ftmIORow_findColumn(cols, name);
        if (v) pqString_setField(field, *v);
    };
    PQLIB_MATCHFLAGS& m = s.match;
    PQLIB_SYMBOLOGY& r = s.sample;
    flag("Match_Colour", m.matchColour);
    flag("Match_Weight", m.matchWeight);
    flag("Match_Style", m.matchStyle);
    flag("Match_Level", m.matchLevel);
    number("Colour", r.colour);
    number("Weight", r.weight);
    text("StyleName", r.lineStyleName);
    text("MSLevel", r.levelName);
    int32_t* types = m.elementTypeMask;
    // Legacy rows are read only for these four feature types; any other type needs a Match_Types
    // column and fails here.
    switch (s.featureType) {
        case FEATURE_TYPE_CELL:
            flag("Cell_Match_Normal", types[2]);
            flag("Cell_Match_Shared", types[35]);
            flag("Cell_Match_Name", m.matchCellName);
            text("Cell_Name", r.cellName);
            break;
        case FEATURE_TYPE_LINEAR:
            flag("Linear_Match_Line", types[3]);
            flag("Linear_Match_LineString", types[4]);
            flag("Linear_Match_Arc", types[16]);
            flag("Linear_Match_Curve", types[11]);
            flag("Linear_Match_Chain", types[12]);
            flag("Linear_Match_Bspline", types[27]);
            break;
        case FEATURE_TYPE_SHAPE:
            flag("Shape_Match_Normal", types[6]);
            flag("Shape_Match_Complex", types[14]);
            flag("Shape_Match_Ellipse", types[15]);
            flag("Shape_Match_Bspline", types[27]);
            flag("Shape_Match_FillType", m.matchFillType);
            flag("Shape_Match_FillColour", m.matchFillColour);
            number("Shape_FillType", r.fillType);
            number("Shape_FillColour", r.fillColour);
            break;
        case FEATURE_TYPE_TEXT:
            flag("Text_Match_Normal", types[17]);
            flag("Text_Match_Node", types[7]);
            flag("Text_Match_Dimension", types[33]);
            // The conditional keeps the index inside the mask, falling back to index 0 when the
            // table has fewer types.
            flag("Text_Match_Tag", types[37 < FEATURE_ELEMENT_TYPES ? 37 : 0]);
            flag("Text_Match_Width", m.matchTextWidth);
            flag("Text_Match_Height", m.matchTextHeight);
            flag("Text_Match_FontName", m.matchFontName);
            real("Text_FontWidth", r.textWidth);
            real("Text_FontHeight", r.textHeight);
            text("Text_FontName", r.fontName);
            break;
        default:
            if (error) *error = "The row has no Match_Types column, which a feature of this type needs.";
            return false;
    }
    // Legacy rows keep their range text in this column, written in the Extra_Info form and read by
    // the same reader.
    if (const std::string* range = ftmIORow_findColumn(cols, "ExtraInfo.Range"); range && !range->empty())
        return ftmIORow_readExtraInfo(&s, *range, error) == PQLIB_SUCCESS;
    return true;
}

}  // namespace

int ftmIORow_copyFeatureIntoNew(PQLIB_SYMBOLOGYFEATURE* record, const FTMIO_COLUMNS& cols, uint32_t* parentIdOut,
                             char fromDecimal, char toDecimal, std::string* error) {
    if (!record) return PQLIB_ERROR;
    PQLIB_SYMBOLOGYDIALOG& s = record->symbology;
    // The starting type. Groups and rows with an element type replace or ignore it.
    s.featureType = FEATURE_TYPE_LINEAR;
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return PQLIB_ERROR;
    };
    // A missing or empty column gives 0 and passes only when it is not required. A present text
    // must read as a whole number.
    auto number = [&](FtmIoColumn c, long long& out, bool required) {
        const std::string* v = ftmIORow_findKnownColumn(cols, c);
        if (!v || v->empty()) {
            out = 0;
            return !required;
        }
        return readLong(*v, out);
    };
    // Name and description are set only when their columns exist, so a row without them keeps the
    // record's texts.
    if (const std::string* v = ftmIORow_findKnownColumn(cols, FTMIO_FEATURE))
        pqString_setField(s.name, *v);
    if (const std::string* v = ftmIORow_findKnownColumn(cols, FTMIO_DESCRIPTION))
        pqString_setField(s.description, *v);
    long long flags = 0, type = 0, id = 0, parentId = 0;
    if (!number(FTMIO_FLAGS, flags, false)) return fail("The Flags column is not a number.");
    if (!number(FTMIO_TYPE, type, true)) return fail("The Type column is missing or not a number.");
    // Negative ids are refused. Parents are matched by these numbers, for which ftmIORow_buildRow
    // writes f->parent->id.
    if (!number(FTMIO_ID, id, true) || id < 0) return fail("The Id column is missing or not a number.");
    if (!number(FTMIO_PARENTID, parentId, true) || parentId < 0)
        return fail("The ParentId column is missing or not a number.");
    // "Flagged" marks a feature of the session only (the conform pass's ignore list): stores
    // leave flagged features out, so a row read with the bit set would be lost at the next store.
    record->flags = static_cast<uint32_t>(flags) & ~FEATURE_FLAG_FLAGGED;
    bool group = record->flags & FEATURE_FLAG_GROUP;

    // Options that are not symbology start at their defaults; the toggle word then sets its own
    // members, so the three-state options it carries are not reset afterwards.
    if (type < 0) {
        // A negative Type names a feature type, as ftmIORow_buildRowExt writes it; only the few
        // numbers listed here are accepted.
        int t = static_cast<int>(-type);
        if (t != 4 && t != 5 && (t < 7 || t > 10)) return fail("The Type column names no feature type: " + std::to_string(type) + ".");
        s.featureType = t;
    } else if (!group) {
        if (type >= FEATURE_ELEMENT_TYPES) return fail("The Type column names no element type: " + std::to_string(type) + ".");
        s.sample.elementType = static_cast<int32_t>(type);
        s.match.elementTypeMask[type] = 1;
    }
    // Runs after featureType and the element type are set, and before the Special_Flags word is
    // decoded.
    feature_setDefaultOptions(&s, false, false);
    const std::string* special = ftmIORow_findKnownColumn(cols, FTMIO_SPECIALFLAGS);
    // Without a column, or with an empty one, the decoder is passed FEATURE_SPECIALFLAGS_ABSENT.
    long long word = FEATURE_SPECIALFLAGS_ABSENT;
    if (special && !special->empty() && !readLong(*special, word))
        return fail("The Special_Flags column is not a number.");
    if (type >= 0 && !group) {
        // Decoded before the feature type is derived, because feature_getFeatureType reads
        // bsplineAsLinear, which the word sets.
        featureSpecialFlags_decode(&s, static_cast<uint32_t>(word));
        s.featureType = feature_getFeatureType(static_cast<int>(type), s.bsplineAsLinear != 0);
    } else if (!group && s.featureType != FEATURE_TYPE_SEPARATOR) {
        featureSpecialFlags_decode(&s, static_cast<uint32_t>(word));
    }
    record->id = static_cast<uint32_t>(id);
    record->parentId = static_cast<uint32_t>(parentId);
    // Set before the criteria are read, so a caller learns the parent id even of a row that fails
    // later.
    if (parentIdOut) *parentIdOut = record->parentId;
    // Groups and separators carry no criteria or keyin, so they end here.
    if (group || s.featureType == FEATURE_TYPE_SEPARATOR) return PQLIB_SUCCESS;

    // A present Match_Types column replaces the mask, including the bit set from the Type column.
    if (const std::string* mt = ftmIORow_findKnownColumn(cols, FTMIO_MATCHTYPES)) {
        if (ftmIORow_readMatchTypes(s.match.elementTypeMask, *mt, error) != PQLIB_SUCCESS) return PQLIB_ERROR;
    } else if (s.featureType > FEATURE_TYPE_SEPARATOR) {
        return fail("The row has no Match_Types column, which a feature of this type needs.");
    } else if (!readLegacyColumns(s, cols, error)) {
        return PQLIB_ERROR;
    }
    if (const std::string* v = ftmIORow_findKnownColumn(cols, FTMIO_ELMTYPEINFO))
        if (ftmIORow_readElmTypeInfo(&s, *v, error) != PQLIB_SUCCESS) return PQLIB_ERROR;
    if (const std::string* v = ftmIORow_findKnownColumn(cols, FTMIO_EXTRAINFO))
        if (ftmIORow_readExtraInfo(&s, *v, error) != PQLIB_SUCCESS) return PQLIB_ERROR;
    // Kept from row to row: a table has thousands.
    thread_local std::string keyin;
    keyin.clear();
    // The four pieces are joined in order and a missing one is skipped, which undoes the split
    // that ftmIO_buildUserKeyinColumns makes.
    for (int c = FTMIO_USERKEYIN1; c <= FTMIO_USERKEYIN4; ++c)
        if (const std::string* v = ftmIORow_findKnownColumn(cols, static_cast<FtmIoColumn>(c))) keyin += *v;
    // The separator is changed before the cut to size below.
    if (fromDecimal != toDecimal) keyin = convertDecimal(keyin, fromDecimal, toDecimal);
    // Cut to the keyin member's size on a character boundary, then at a NUL, as the member
    // would keep it; read from here, as the member is rebuilt below.
    keyin.resize(pqString_utf8CutLength(keyin, FEATURE_KEYIN_SIZE - 1));
    if (size_t nul = keyin.find('\0'); nul != std::string::npos) keyin.resize(nul);
    std::string why, own;
    // Reads the criteria and options carried in the keyin into s; own receives the text that
    // featureKeyin_rebuildKeyin takes below.
    if (featureKeyin_readKeyinText(&s, keyin, &why, &own) != PQLIB_SUCCESS)
        return fail("The keyin text of feature '" + std::string(s.name) + "' cannot be read: " + why);
    // After the keyin, which carries the element types again.
    if (ftmIORow_findKnownColumn(cols, FTMIO_MATCHTYPES)) keepTypesOfFeature(&s);
    // Last, so the stored keyin matches the criteria and types in their final state.
    if (featureKeyin_rebuildKeyin(&s, own, &why) != PQLIB_SUCCESS)
        return fail("The keyin text of feature '" + std::string(s.name) + "' cannot be rebuilt: " + why);
    return PQLIB_SUCCESS;
}

std::string ftmIO_buildElmTypeInfo(const PQLIB_SYMBOLOGYDIALOG* s) {
    std::string out;
    const PQLIB_SYMBOLOGY& r = s->sample;
    // Only the low 16 bits are written, as four hex digits. The reader accepts a wider value.
    if (s->match.matchAttribute) out += pqStringDynamic_format("UDS=%04x;", r.attributeId & 0xFFFFu);
    if (s->match.matchAttributeContents) {
        std::string hex;
        // Clamped, so a size beyond the buffer never reads past userData.
        uint32_t n = r.userDataSize > PQSYMB_USERDATA_SIZE ? PQSYMB_USERDATA_SIZE : r.userDataSize;
        for (uint32_t i = 0; i < n; ++i) hex += pqStringDynamic_format("%02x", r.userData[i]);
        // UDT is written only together with UDC, though the reader accepts it alone.
        out += "UDC=\"" + hex + "\";UDT=" + std::to_string(s->userDataType) + ";";
    }
    // Only cells with data-field matching on and a non-empty field get EDF and EDFRegex.
    if (s->featureType == FEATURE_TYPE_CELL && s->match.matchDataFields && r.dataFields[0])
        out += "EDF=" + quoted(r.dataFields) + ";" + pqStringDynamic_format("EDFRegex=%d;", s->dataFieldsRegex);
    // Only text and note features that match a real text style get styleoverrides, even when their
    // mask is 0.
    if ((s->featureType == FEATURE_TYPE_TEXT || s->featureType == FEATURE_TYPE_NOTE) && s->match.matchTextStyle &&
        r.textStyleName[0] && !comSymb_isNoTextStyle(r.textStyleName)) {
        std::string names;
        for (const auto& o : kStyleOverrides)
            if (s->textStyleMask & o.bit) names += (names.empty() ? "" : ",") + std::string(o.name);
        out += "styleoverrides=" + names + ";";
    }
    // HatchFlags is always written for hatch features; the three hatch criteria only when their
    // match flags are on.
    if (s->featureType == FEATURE_TYPE_HATCH) {
        out += pqStringDynamic_format("HatchFlags=%d;", s->hatchOptions);
        if (s->match.matchHatchColour) out += pqStringDynamic_format("HatchColour=%d;", static_cast<int>(r.hatch.colour));
        if (s->match.matchHatchWeight) out += pqStringDynamic_format("HatchWeight=%d;", static_cast<int>(r.hatch.weight));
        if (s->match.matchHatchStyle) out += pqStringDynamic_format("HatchStyle=%s;", r.hatch.styleName.c_str());
    }
    // Quoted, as the model text may hold ';'.
    if (s->match.matchModel && s->modelTemplate[0]) out += "Model=" + quoted(s->modelTemplate) + ";";
    return out;
}

std::string ftmIO_buildExtraInfo(const PQLIB_SYMBOLOGYDIALOG* s) {
    const PQLIB_MATCHFLAGS& m = s->match;
    const PQLIB_SYMBOLOGY& r = s->sample;
    std::vector<std::string> range;
    // Each range item is written only when its toggle is on. st and sd are always quoted, the
    // others only when rangeText needs it.
    if (m.rangeToggles[FEATURE_RANGE_LEVEL]) range.push_back("lv=" + rangeText(s->levelRange));
    if (m.rangeToggles[FEATURE_RANGE_COLOUR]) range.push_back("co=" + rangeText(s->colourRange));
    if (m.rangeToggles[FEATURE_RANGE_WEIGHT]) range.push_back("wt=" + rangeText(s->weightRange));
    if (m.rangeToggles[FEATURE_RANGE_STYLE]) range.push_back("lc=" + rangeText(s->styleRange));
    if (isTextLike(s->featureType)) {
        if (m.rangeToggles[FEATURE_RANGE_TEXTSTYLE]) range.push_back("st=" + quoted(s->textStyleRange));
        if (m.rangeToggles[FEATURE_RANGE_FONT]) range.push_back("ft=" + rangeText(s->fontRange));
        if (m.rangeToggles[FEATURE_RANGE_DIMSTYLE]) range.push_back("sd=" + quoted(s->dimStyleRange));
        if (m.rangeToggles[FEATURE_RANGE_TEXTWIDTH]) range.push_back("tw=" + rangeText(s->textWidthRange));
        if (m.rangeToggles[FEATURE_RANGE_TEXTHEIGHT]) range.push_back("th=" + rangeText(s->textHeightRange));
    }
    // Only cells and text-like features with a nonzero lock get scalelock.
    if (isScaleLockType(s->featureType) && s->scaleLock) range.push_back(pqStringDynamic_format("scalelock=%d", s->scaleLock));
    if (m.cellScaleRangeToggles[0]) range.push_back("cx=" + rangeText(s->cellScaleXRange));
    if (m.cellScaleRangeToggles[1]) range.push_back("cy=" + rangeText(s->cellScaleYRange));
    if (m.cellScaleRangeToggles[2]) range.push_back("cz=" + rangeText(s->cellScaleZRange));
    if (s->draftByRanges) range.push_back(pqStringDynamic_format("DraftByRanges=%d", s->draftByRanges));
    std::string out;
    // regex closes the range section: readExtraInfo finds the end there. A level range "ROAD" with
    // regex 0 gives "range:lv=ROAD;regex=0;".
    if (!range.empty()) {
        range.push_back(pqStringDynamic_format("regex=%d", s->rangesRegex));
        std::string joined;
        for (const std::string& item : range) joined += (joined.empty() ? "" : ";") + item;
        out += "range:" + joined + ";";
    }
    // A negative checkOption writes no cko section.
    if (s->checkOption >= 0) out += pqStringDynamic_format("cko:%d. ", s->checkOption);

    std::vector<std::string> props;
    // Font name and font group are written together.
    if (m.matchFontName) {
        props.push_back(pqStringDynamic_format("ft=%s", r.fontName.c_str()));
        props.push_back(pqStringDynamic_format("ftgp=%d", r.fontGroup));
    }
    if (m.matchSize)
        props.push_back(pqStringDynamic_format((s->cellOptions & FEATURE_CELLOPT_SIZEINCOMPONENTS) ? "maxcomps=%.0lf" : "maxsize=%.0lf",
                            s->maxSize));
    if (!props.empty()) {
        std::string joined;
        for (const std::string& item : props) joined += (joined.empty() ? "" : ". ") + item;
        out += "props:" + joined + ". ";
    }

    // A macro alone writes no tags section: one of the five match flags must be on.
    if (m.matchTagSetCount || m.matchTagSets || m.matchRequiredTags || m.matchTagSymbology || m.matchTagValues) {
        std::vector<std::string> tags;
        if (m.matchTagSetCount) tags.push_back("num=" + quoted(hostNumber_trimmed(r.tagCount, 6).c_str()));
        if (m.matchTagSets) tags.push_back("set=" + quoted(r.tagSetNames));
        if (m.matchRequiredTags) tags.push_back("def=" + quoted(s->requiredTags));
        if (m.matchTagSymbology) tags.push_back("sym=" + quoted(r.tagSymbology));
        if (s->tagMacro[0]) tags.push_back("macro=" + quoted(s->tagMacro));
        if (m.matchTagValues) tags.push_back("values=" + quoted(r.tagValues));
        tags.push_back(pqStringDynamic_format("regex=%d", s->tagsRegex));
        std::string joined;
        for (const std::string& item : tags) joined += (joined.empty() ? "" : ". ") + item;
        // The joined items are quoted once more as a whole, which readExtraInfo unquotes before
        // splitting at ". ".
        out += "tags:" + quoted(joined.c_str()) + ". ";
    }
    // Quoted twice, like the tags section, so the whole body stays one quoted text.
    if (m.matchItemTypes) out += "items:" + quoted(("values=" + quoted(r.itemTypes)).c_str()) + ". ";
    return out;
}

void ftmIO_buildUserKeyinColumns(const char* keyin, std::string pieces[4]) {
    std::string flat;
    // Line breaks are dropped, and a null keyin gives four empty pieces.
    for (const char* p = keyin ? keyin : ""; *p; ++p)
        if (*p != '\n' && *p != '\r') flat += *p;
    // Pieces are counted in characters and never split one: a reader that decodes the pieces
    // one by one must not meet half a character.
    flat.resize(pqString_utf8Offset(flat, FEATUREKEYIN_MAX_STORED));
    // Each piece takes at most FTMIO_KEYIN_PIECE characters from where the last one ended; once
    // the text runs out, the remaining pieces are empty.
    size_t from = 0;
    for (int i = 0; i < 4; ++i) {
        size_t to = from + pqString_utf8Offset(std::string_view(flat).substr(from), FTMIO_KEYIN_PIECE);
        pieces[i] = flat.substr(from, to - from);
        from = to;
    }
}

int ftmIO_copyFeatureFromDB(PQLIB_SYMBOLOGYFEATURE* record, const FTMIO_COLUMNS& cols, uint32_t* parentIdOut,
                            char fromDecimal, char toDecimal, std::string* error) {
    if (!record) return PQLIB_ERROR;
    // Cleared by copying an empty record, so a reader that reuses one record for every row keeps
    // its texts' storage.
    static const PQLIB_SYMBOLOGYFEATURE blank{};
    *record = blank;
    // All parsing is shared with ftmIORow_copyFeatureIntoNew, which then fills the cleared record.
    return ftmIORow_copyFeatureIntoNew(record, cols, parentIdOut, fromDecimal, toDecimal, error);
}
