/*
 * Reads a text file of feature rows and adds one feature per usable line to a table, and builds
 * the preview that lets columns be assigned before an import. The file is decoded from its code
 * page to UTF-8 and split into lines. Skipped, comment and blank lines are dropped, and each
 * remaining line is split into fields by fixed widths or by a separator and text qualifier.
 * buildFeature reads the assigned fields into a fresh feature in a fixed order: keyin, then type
 * and flags, then the rest. fileCSVImport_importLines links the built features by their ids and
 * parent ids and pastes them into the table in one step, collecting a problem for each skipped or
 * re-placed line.
 */
#include "app/featuretables/file/fileCSVImport.h"

#include <cerrno>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "app/featuretables/featureDefaults.h"
#include "app/featuretables/featureKeyin.h"
#include "app/featuretables/featureSym.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/featureType.h"
#include "app/log/errorMsg.h"
#include "app/symbology/comSymb.h"
#include "host/hostFile.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"
#include "pqlib/pqStringMatch.h"
#include "pqlib/pqStringToken.h"

namespace {

// ---- Decoding ------------------------------------------------------------------------------

// Windows-1252 in 0x80-0x9F; the five unassigned bytes keep their own code point.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Code pages 0 and 65001 are taken as UTF-8 and copied without any check. 28591 maps each byte to
// the code point of the same number. 1252 does the same except for 0x80-0x9F, which go through
// kCp1252High. Each code point is written out as UTF-8, and any other code page fails with *error.
bool decode(const std::string& bytes, int codePage, std::string& out, std::string* error) {
    if (codePage == 0 || codePage == 65001) {
        // A leading three-byte prefix equal to the compared bytes is skipped. A text shorter than
        // three bytes simply doesn't match.
        size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
        out = bytes.substr(start);
        return true;
    }
    if (codePage != 1252 && codePage != 28591) {
        if (error)
            *error = "Code page " + std::to_string(codePage) +
                     " cannot be read; use 65001 (UTF-8), 1252 or 28591 (Western European).";
        return false;
    }
    out.clear();
    // Every input byte becomes at least one UTF-8 byte, so the output is never shorter than the
    // input.
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        char32_t cp = c;
        if (codePage == 1252 && c >= 0x80 && c <= 0x9F) cp = kCp1252High[c - 0x80];
        pqString_appendUtf8(out, cp);
    }
    return true;
}

// A lone CR, a lone LF and a CR LF pair each end a line. A final terminator adds no empty last
// line, but empty lines inside the text are kept. Example: "a\r\n\nb\n" gives "a", "" and "b".
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t i = 0;
    while (i < text.size()) {
        size_t e = text.find_first_of("\r\n", i);
        if (e == std::string::npos) {
            lines.push_back(text.substr(i));
            break;
        }
        lines.push_back(text.substr(i, e - i));
        // CR followed by LF is one break, so Windows line ends don't produce an empty line between
        // every pair of lines.
        i = e + ((text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

// ---- Values --------------------------------------------------------------------------------

bool parseDouble(const std::string& text, double& out) {
    // Blanks are trimmed, and a leading '+' is stepped over because std::from_chars rejects it.
    // The whole rest must be consumed, so "1.5" passes and "1.5m" fails.
    std::string t = hostText_trimBlanks(text);
    if (t.empty()) return false;
    const char* b = t.data();
    if (*b == '+') ++b;
    auto r = std::from_chars(b, t.data() + t.size(), out);
    return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

template <typename T>
bool parseInteger(const std::string& text, T& out) {
    // Unlike parseDouble, this takes no leading '+', so "+5" fails. A value that doesn't fit T, or
    // a minus sign for an unsigned T, also fails.
    std::string t = hostText_trimBlanks(text);
    if (t.empty()) return false;
    auto r = std::from_chars(t.data(), t.data() + t.size(), out);
    return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

// The text after a label ("X=", "w = ") up to the next blank, or "" when the label is absent.
bool labelledPart(const std::string& text, const char* label, std::string& out) {
    // Searches case-insensitively from the left. A match counts only at the start or after a
    // blank, comma or semicolon, so "X=" is not found inside "TX=2". Blanks after the label are
    // skipped and the value runs to the next blank, comma or semicolon. "w = 2 h = 3" with "w ="
    // gives "2". Without a match, false is returned and out keeps its content.
    size_t n = std::strlen(label);
    for (size_t i = 0; i + n <= text.size(); ++i) {
        if (!hostText_startsWithNoCase(std::string_view(text).substr(i), label)) continue;
        if (i > 0 && text[i - 1] != ' ' && text[i - 1] != ',' && text[i - 1] != ';') continue;
        size_t s = i + n;
        while (s < text.size() && text[s] == ' ') ++s;
        size_t e = text.find_first_of(" ,;", s);
        out = text.substr(s, e == std::string::npos ? std::string::npos : e - s);
        return true;
    }
    return false;
}

// "a x b x c" split at the letter x between blanks (or without them).
std::vector<std::string> splitAtX(const std::string& text) {
    // Splits at every 'x', 'X' or '*' and trims each part. "2 x 3" gives "2" and "3", "5" gives
    // one part, and an empty text gives one empty part.
    std::vector<std::string> parts;
    size_t s = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == 'x' || text[i] == 'X' || text[i] == '*') {
            parts.push_back(hostText_trimBlanks(text.substr(s, i - s)));
            s = i + 1;
        }
    }
    parts.push_back(hostText_trimBlanks(text.substr(s)));
    return parts;
}

// Carries the field name and the untrimmed cell text, so every message reads <field name> '<text>'
// <why>. fail always returns PQLIB_ERROR, so a reader can return its result directly, and writes
// the message only when error is non-null.
struct Failure {
    std::string* error;
    std::string fieldName;
    std::string text;
    int fail(const std::string& why) const {
        if (error) *error = fieldName + " '" + text + "' " + why;
        return PQLIB_ERROR;
    }
    int bad() const { return fail("is not valid"); }
};

template <size_t N>
int setText(PQLIB_TEXT<N>& dst, const std::string& value, const Failure& f) {
    if (value.size() >= N) return f.fail("is longer than " + std::to_string(N - 1) + " bytes");
    dst = value;
    return PQLIB_SUCCESS;
}

// A value that may carry a range: the range goes to its string with the toggle switched on.
template <size_t N, size_t M>
int setWithRange(PQLIB_SYMBOLOGYDIALOG& s, PQLIB_TEXT<N>& value, PQLIB_TEXT<M>& range, int toggle, const std::string& text,
                 const Failure& f) {
    // Both lengths are checked before anything is written, so a failure leaves the value, the
    // range and the toggle as they were. The toggle is switched on only when a range is given and
    // never switched off.
    std::string v, r;
    bool hasRange = fileCSV_readValueAndRangeString(text, v, r);
    if (v.size() >= N) return f.fail("is longer than " + std::to_string(N - 1) + " bytes");
    if (hasRange && r.size() >= M) return f.fail("has a range longer than " + std::to_string(M - 1) + " bytes");
    setText(value, v, f);
    if (hasRange) {
        setText(range, r, f);
        s.match.rangeToggles[toggle] = 1;
    }
    return PQLIB_SUCCESS;
}

int readColour(const std::string& text, uint32_t& colour, uint8_t rgb[3]) {
    uint8_t bytes[3] = {0, 0, 0};
    uint32_t c = 0;
    // The library's string forms come first. The red, green and blue are copied only for extended
    // colours and only when rgb is given; fill colour passes null.
    if (pqSymbology_getColourFromString(text.c_str(), c, bytes) == PQLIB_SUCCESS) {
        colour = c;
        if (rgb && c >= 256 && c != PQSYMB_COLOUR_BYLEVEL && c != PQSYMB_COLOUR_BYCELL) std::memcpy(rgb, bytes, 3);
        return PQLIB_SUCCESS;
    }
    // An extended colour written as its number.
    if (parseInteger(text, c) && c < PQSYMB_COLOUR_BYCELL) {
        colour = c;
        return PQLIB_SUCCESS;
    }
    return PQLIB_ERROR;
}

int readTypeWord(const std::string& text) {
    int code = -1;
    // A number is taken only from 0 to FEATURE_TYPE_ANY. Any other number gives -2, which the
    // caller rejects, and no names are tried for it.
    if (parseInteger(text, code)) return (code >= 0 && code <= FEATURE_TYPE_ANY) ? code : -2;
    for (int c = 0; c <= FEATURE_TYPE_ANY; ++c) {
        const char* name = feature_getFeatureTypeName(c);
        if (name && *name && hostText_equalNoCase(name, text)) return c;
    }
    // The keywords are tested in this order, so a text holding several of them takes the first.
    // "Cell Dimension" becomes FEATURE_TYPE_CELL.
    if (hostText_containsNoCase(text, "Cell") || hostText_containsNoCase(text, "Block")) return FEATURE_TYPE_CELL;
    if (hostText_containsNoCase(text, "DIM")) return FEATURE_TYPE_DIMENSION;
    if (hostText_containsNoCase(text, "SOLID") || hostText_containsNoCase(text, "3D")) return FEATURE_TYPE_3DOBJECT;
    if (hostText_containsNoCase(text, "LEADER") || hostText_containsNoCase(text, "NOTE")) return FEATURE_TYPE_NOTE;
    if (hostText_containsNoCase(text, "HATCH")) return FEATURE_TYPE_HATCH;
    if (hostText_containsNoCase(text, "Anno")) return FEATURE_TYPE_TEXT;
    // The lookup by name fills a scratch dialog, so the feature being read is not touched here. A
    // negative result is rejected by the caller.
    PQLIB_SYMBOLOGYDIALOG scratch{};
    return feature_getFeatureTypeByName(&scratch, text.c_str());
}

// Labelled values ("X=", "Y=", "Z=") change only the axes they name. Otherwise one value sets all
// three, two set X and Y with Z copied from X, and three set each. "2 x 3" gives 2, 3, 2. Nothing
// is stored unless every part parses.
int readScale(const std::string& text, double& x, double& y, double& z, const Failure& f) {
    std::string px, py, pz;
    bool lx = labelledPart(text, "X=", px), ly = labelledPart(text, "Y=", py), lz = labelledPart(text, "Z=", pz);
    double vx = x, vy = y, vz = z;
    if (lx || ly || lz) {
        if ((lx && !parseDouble(px, vx)) || (ly && !parseDouble(py, vy)) || (lz && !parseDouble(pz, vz)))
            return f.bad();
    } else {
        std::vector<std::string> parts = splitAtX(text);
        if (parts.size() == 1) {
            if (!parseDouble(parts[0], vx)) return f.bad();
            vy = vz = vx;
        } else if (parts.size() == 2 || parts.size() == 3) {
            if (!parseDouble(parts[0], vx) || !parseDouble(parts[1], vy)) return f.bad();
            vz = vx;
            if (parts.size() == 3 && !parseDouble(parts[2], vz)) return f.bad();
        } else {
            return f.bad();
        }
    }
    x = vx, y = vy, z = vz;
    return PQLIB_SUCCESS;
}

// "TX=" sets width and height together, and "TW=" or "w =" and "TH=" or "h =" then override it, so
// "TX=2 TH=3" gives width 2 and height 3. Unlabelled text takes one value for both or two values,
// width first. Nothing is stored on a failure.
int readTextSize(const std::string& text, double& width, double& height, const Failure& f) {
    std::string pw, ph, pb;
    bool tx = labelledPart(text, "TX=", pb);
    bool tw = labelledPart(text, "TW=", pw) || labelledPart(text, "w =", pw) || labelledPart(text, "w=", pw);
    bool th = labelledPart(text, "TH=", ph) || labelledPart(text, "h =", ph) || labelledPart(text, "h=", ph);
    double w = width, h = height;
    if (tx || tw || th) {
        if (tx) {
            if (!parseDouble(pb, w)) return f.bad();
            h = w;
        }
        if ((tw && !parseDouble(pw, w)) || (th && !parseDouble(ph, h))) return f.bad();
    } else {
        std::vector<std::string> parts = splitAtX(text);
        if (parts.size() == 1) {
            if (!parseDouble(parts[0], w)) return f.bad();
            h = w;
        } else if (parts.size() == 2) {
            if (!parseDouble(parts[0], w) || !parseDouble(parts[1], h)) return f.bad();
        } else {
            return f.bad();
        }
    }
    width = w, height = h;
    return PQLIB_SUCCESS;
}

template <size_t N>
int readSize(const std::string& text, double& value, PQLIB_TEXT<N>& range, int32_t* toggle, const Failure& f) {
    constexpr size_t rangeSize = N;
    std::string v, r;
    bool hasRange = fileCSV_readValueAndRangeString(text, v, r);
    double d = 0;
    if (!parseDouble(v, d)) return f.bad();
    if (hasRange && r.size() >= rangeSize) return f.fail("has a range longer than " + std::to_string(rangeSize - 1) + " bytes");
    value = d;
    if (hasRange) {
        setText(range, r, f);
        *toggle = 1;
    }
    return PQLIB_SUCCESS;
}

}  // namespace

namespace {

// Reads one field into *work; on failure *work may be half changed (the callers throw it away).
int readAttributeInto(PQLIB_SYMBOLOGYFEATURE* work, int32_t field, const std::string& rawText, std::string* error) {
    // The message quotes the cell as it came, before trimming.
    Failure f{error, {}, rawText};
    if (fileCSV_getFieldName(f.fieldName, field) != PQLIB_SUCCESS) {
        if (error) *error = "Field type " + std::to_string(field) + " is not a field type";
        return PQLIB_ERROR;
    }
    // Free texts keep their blanks; every other field is read trimmed.
    std::string text = (field == FILECSV_FIELD_DESCRIPTION) ? rawText : hostText_trimBlanks(rawText);
    // A cell of blanks only is skipped and succeeds, so an empty cell never clears a value already
    // set by the keyin or the type defaults.
    if (hostText_trimBlanks(text).empty()) return PQLIB_SUCCESS;
    PQLIB_SYMBOLOGYDIALOG& s = work->symbology;
    PQLIB_SYMBOLOGY& r = s.sample;
    int rc = PQLIB_SUCCESS;
    switch (field) {
    case FILECSV_FIELD_NONE:
    // These fields are accepted but have nothing to read.
    case FILECSV_FIELD_GDMCASCADE: return PQLIB_SUCCESS;
    case FILECSV_FIELD_NAME: rc = setText(s.name, text, f); break;
    case FILECSV_FIELD_DESCRIPTION: rc = setText(s.description, text, f); break;
    case FILECSV_FIELD_LEVEL: rc = setWithRange(s, r.levelName, s.levelRange, FEATURE_RANGE_LEVEL, text, f); break;
    // The colour is stored before the range is checked. A too-long range still fails the field,
    // and the callers then drop the half-changed feature.
    case FILECSV_FIELD_COLOUR: {
        std::string v, range;
        bool hasRange = fileCSV_readValueAndRangeString(text, v, range);
        if (readColour(v, r.colour, r.colourRGB) != PQLIB_SUCCESS) return f.bad();
        if (hasRange) {
            rc = setText(s.colourRange, range, f);
            s.match.rangeToggles[FEATURE_RANGE_COLOUR] = 1;
        }
        break;
    }
    case FILECSV_FIELD_WEIGHT: {
        std::string v, range;
        bool hasRange = fileCSV_readValueAndRangeString(text, v, range);
        // Weight is read with pqSymbology_getWeightFromString on the value alone; any range goes
        // to weightRange with its toggle on.
        if (pqSymbology_getWeightFromString(v.c_str(), r.weight) != PQLIB_SUCCESS) return f.bad();
        if (hasRange) {
            rc = setText(s.weightRange, range, f);
            s.match.rangeToggles[FEATURE_RANGE_WEIGHT] = 1;
        }
        break;
    }
    case FILECSV_FIELD_LINESTYLE:
        rc = setWithRange(s, r.lineStyleName, s.styleRange, FEATURE_RANGE_STYLE, text, f);
        break;
    case FILECSV_FIELD_TEXTSTYLE:
        rc = setWithRange(s, r.textStyleName, s.textStyleRange, FEATURE_RANGE_TEXTSTYLE, text, f);
        break;
    case FILECSV_FIELD_TEXTSCALE: rc = readTextSize(text, r.textWidth, r.textHeight, f); break;
    case FILECSV_FIELD_TEXTWIDTH:
        rc = readSize(text, r.textWidth, s.textWidthRange, &s.match.rangeToggles[FEATURE_RANGE_TEXTWIDTH], f);
        break;
    case FILECSV_FIELD_TEXTHEIGHT:
        rc = readSize(text, r.textHeight, s.textHeightRange, &s.match.rangeToggles[FEATURE_RANGE_TEXTHEIGHT], f);
        break;
    case FILECSV_FIELD_TEXTFONT: rc = setWithRange(s, r.fontName, s.fontRange, FEATURE_RANGE_FONT, text, f); break;
    case FILECSV_FIELD_JUSTIFICATION:
        // Read as an integer of the record's own type, with no '+' sign accepted.
        if (!parseInteger(text, r.justification)) return f.bad();
        break;
    case FILECSV_FIELD_LINESPACING:
        if (!parseDouble(text, r.lineSpacing)) return f.bad();
        break;
    case FILECSV_FIELD_CELLNAME: rc = setText(r.cellName, text, f); break;
    case FILECSV_FIELD_CELLSCALE: rc = readScale(text, r.scaleX, r.scaleY, r.scaleZ, f); break;
    case FILECSV_FIELD_CELLLIBRARY: rc = setText(r.cellLibrary, text, f); break;
    case FILECSV_FIELD_FEATURETYPE: {
        int code = readTypeWord(text);
        if (code < 0) return f.bad();
        s.featureType = code;
        break;
    }
    case FILECSV_FIELD_GRAPHICGROUP:
        // The value is stored before the sign check, but a negative group still fails the field.
        if (!parseInteger(text, r.graphicGroup) || r.graphicGroup < 0) return f.bad();
        break;
    case FILECSV_FIELD_DIMSTYLE:
        rc = setWithRange(s, r.dim.styleName, s.dimStyleRange, FEATURE_RANGE_DIMSTYLE, text, f);
        break;
    case FILECSV_FIELD_FILLCOLOUR:
        if (readColour(text, r.fillColour, nullptr) != PQLIB_SUCCESS) return f.bad();
        break;
    case FILECSV_FIELD_ELEMENTTYPE: {
        int type = -1;
        // A number is tried first, then a name. The code must lie from 1 to FEATURE_ELEMENT_TYPES
        // - 1. isOpen is cleared only for code 27 given by the name "Bspline Shape" and is
        // otherwise kept.
        if (!parseInteger(text, type)) type = comSymb_readElmTypeFromName(text.c_str());
        if (type <= 0 || type >= FEATURE_ELEMENT_TYPES) return f.bad();
        r.elementType = type;
        r.isOpen = (type == 27 && hostText_equalNoCase(text, "Bspline Shape")) ? 0 : r.isOpen;
        break;
    }
    case FILECSV_FIELD_FLAGS: {
        uint32_t flags = 0;
        // Read unsigned, so a negative number fails.
        if (!parseInteger(text, flags)) return f.bad();
        // Working marks of the exporting session mean nothing here.
        work->flags = flags & ~(FEATURE_FLAG_FLAGGED | FEATURE_FLAG_SELECTED | FEATURE_FLAG_SPECIALOPS |
                                FEATURE_FLAG_TEMPORARY);
        break;
    }
    case FILECSV_FIELD_FEATUREID:
        // The id must parse and must not be FEATURE_ID_NONE, since the linking below matches lines
        // by id.
        if (!parseInteger(text, work->id) || work->id == FEATURE_ID_NONE) return f.bad();
        break;
    case FILECSV_FIELD_PARENTID:
        if (!parseInteger(text, work->parentId)) return f.bad();
        break;
    case FILECSV_FIELD_HIERARCHY: {
        // Split at the first dash, so "12-3" gives id 12 and parent id 3. A text without a dash
        // fails.
        size_t dash = text.find('-');
        if (dash == std::string::npos || !parseInteger(text.substr(0, dash), work->id) ||
            !parseInteger(text.substr(dash + 1), work->parentId) || work->id == FEATURE_ID_NONE)
            return f.bad();
        break;
    }
    case FILECSV_FIELD_KEYIN: {
        // The keyin text sets every criterion it carries, as when a stored table is read.
        std::string keyinError;
        PQLIB_SYMBOLOGYDIALOG& k = s;
        // The capacity check comes before the keyin parser runs. The criteria go straight into the
        // dialog, and the keyin text itself is stored only after it parsed.
        if (text.size() >= k.keyin.capacity) return f.fail("is longer than " + std::to_string(k.keyin.capacity - 1) + " bytes");
        featureKeyin_prepareForReading(&k);
        if (featureKeyin_getDialogFromKeyin(&k, text.c_str(), &keyinError) != PQLIB_SUCCESS)
            return f.fail("cannot be read: " + keyinError);
        setText(k.keyin, text, f);
        break;
    }
    case FILECSV_FIELD_TAGSETS: rc = setText(r.tagSetNames, text, f); break;
    case FILECSV_FIELD_TAGDEFINITIONS: rc = setText(r.tagNames, text, f); break;
    case FILECSV_FIELD_TAGVALUES: rc = setText(r.tagValues, text, f); break;
    case FILECSV_FIELD_TAGCOUNT:
        // Tag count is read as a double and must not be negative.
        if (!parseDouble(text, r.tagCount) || r.tagCount < 0) return f.bad();
        break;
    case FILECSV_FIELD_TAGFEATURE: rc = setText(r.tagSymbology, text, f); break;
    case FILECSV_FIELD_COLOURRGB: {
        unsigned value = 0;
        // Exactly six hex digits, all consumed: "FF8000" gives 255, 128, 0. Only colourRGB is set,
        // and buildFeature derives the colour number from it when no colour column was read.
        if (text.size() != 6 || std::from_chars(text.data(), text.data() + 6, value, 16).ptr != text.data() + 6)
            return f.bad();
        r.colourRGB[0] = static_cast<uint8_t>(value >> 16);
        r.colourRGB[1] = static_cast<uint8_t>(value >> 8);
        r.colourRGB[2] = static_cast<uint8_t>(value);
        break;
    }
    // Each range column switches its criterion's range toggle on along with the text.
    case FILECSV_FIELD_LEVELRANGE: rc = setText(s.levelRange, text, f); s.match.rangeToggles[FEATURE_RANGE_LEVEL] = 1; break;
    case FILECSV_FIELD_COLOURRANGE: rc = setText(s.colourRange, text, f); s.match.rangeToggles[FEATURE_RANGE_COLOUR] = 1; break;
    case FILECSV_FIELD_WEIGHTRANGE: rc = setText(s.weightRange, text, f); s.match.rangeToggles[FEATURE_RANGE_WEIGHT] = 1; break;
    case FILECSV_FIELD_STYLERANGE: rc = setText(s.styleRange, text, f); s.match.rangeToggles[FEATURE_RANGE_STYLE] = 1; break;
    case FILECSV_FIELD_TEXTSTYLERANGE:
        rc = setText(s.textStyleRange, text, f);
        s.match.rangeToggles[FEATURE_RANGE_TEXTSTYLE] = 1;
        break;
    case FILECSV_FIELD_DIMSTYLERANGE:
        rc = setText(s.dimStyleRange, text, f);
        s.match.rangeToggles[FEATURE_RANGE_DIMSTYLE] = 1;
        break;
    case FILECSV_FIELD_FONTRANGE: rc = setText(s.fontRange, text, f); s.match.rangeToggles[FEATURE_RANGE_FONT] = 1; break;
    case FILECSV_FIELD_LINESTYLESCALE:
        if (!parseDouble(text, r.lineStyleScale)) return f.bad();
        break;
    // A code that fileCSV_getFieldName knows but this switch lacks fails without a message.
    default: return PQLIB_ERROR;
    }
    return rc;
}

}  // namespace

// The field is read into a heap copy, and the copy is assigned back only on success, so a failed
// field leaves *feature exactly as before. settings is not used.
int fileCSV_importReadAttribute(PQLIB_SYMBOLOGYFEATURE* feature, int32_t field, const std::string& text,
                                const FILECSV_SETTINGS& settings, std::string* error) {
    (void)settings;
    if (!feature) return PQLIB_ERROR;
    // Work on a copy so that a field that cannot be read changes nothing.
    auto work = std::make_unique<PQLIB_SYMBOLOGYFEATURE>(*feature);
    if (readAttributeInto(work.get(), field, text, error) != PQLIB_SUCCESS) return PQLIB_ERROR;
    *feature = *work;
    return PQLIB_SUCCESS;
}

// ---- Files and lines -----------------------------------------------------------------------

int fileCSV_importReadCSVFile(const std::string& path, const FILECSV_SETTINGS& settings,
                              std::vector<std::string>& lines, std::string* error) {
    // std::filesystem::exists with an error_code reports through ec instead of throwing. The user
    // sees the message here, and *error is cleared so the caller has nothing more to show.
    if (path.empty()) return PQLIB_ERROR;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        std::string text = "Couldn't find CSV file:\n '" + path + "'";
        errorMsg_logMessageExt("csv.importMissing", text, ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true);
        if (error) error->clear();
        return PQLIB_ERROR;
    }
    // Regular files only: a folder, a pipe or a device in its place is refused, never read (a
    // device such as /dev/zero never ends).
    std::string bytes, why;
    HostFileFailure failure;
    // hostFile_read fills failure.errorNumber, which picks between its own reason and the message
    // about a lock by another program.
    if (hostFile_read(path, &bytes, &why, &failure) != HOST_SUCCESS) {
        // A folder, a device or a pipe is no file another program holds: say what it is.
        const bool notAFile = failure.errorNumber == EISDIR || failure.errorNumber == EINVAL;
        std::string text = notAFile ? why
                                    : "ERROR: Couldn't open Ascii Text/CSV file:\n '" + path +
                                          "'\n\nPlease make sure this file is not currently open in Microsoft Excel or any other "
                                          "program that may put an exclusive lock on the file.";
        errorMsg_logMessageExt("csv.importOpen", text, ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true);
        // As with a missing file, the user has seen the message, so *error is left empty.
        if (error) error->clear();
        return PQLIB_ERROR;
    }
    std::string decoded;
    // A code page that decode can't read returns its message in *error without a dialog.
    if (!decode(bytes, settings.codePage, decoded, error)) return PQLIB_ERROR;
    lines = splitLines(decoded);
    return PQLIB_SUCCESS;
}

// Fixed width counts code points, not bytes. Column counts are clamped to 0..FILECSV_MAX_COLUMNS
// and every width must be positive. Each piece loses only trailing white space. Widths 3 and 4
// split "abcde" into "abc" and "de", and "ab" fails with "it ends before column 2 (2 characters)".
int fileCSVImport_importSplitLine(const std::string& line, const FILECSV_SETTINGS& settings,
                            std::vector<std::string>& fields, std::string* error) {
    fields.clear();
    if (fileCSV_isFixedWidth(settings.separator)) {
        size_t pos = 0;
        int columns = std::max(0, std::min(settings.numColumns, FILECSV_MAX_COLUMNS));
        std::u32string chars = pqString_utf8ToCodePoints(line);
        for (int c = 0; c < columns; ++c) {
            int width = settings.columnWidths[c];
            if (width <= 0) {
                if (error) *error = "column " + std::to_string(c + 1) + " has no width";
                return PQLIB_ERROR;
            }
            // The first column may be empty, so even an empty line gives one field. Each later
            // column must start inside the line, but the last one may be short.
            if (pos >= chars.size() && c > 0) {
                if (error)
                    *error = "it ends before column " + std::to_string(c + 1) + " (" + std::to_string(chars.size()) +
                             " characters)";
                return PQLIB_ERROR;
            }
            std::u32string part = pos < chars.size() ? chars.substr(pos, width) : std::u32string();
            std::string text = pqString_codePointsToUtf8(part);
            pqString_TrimTrailingWhiteSpace(text);
            fields.push_back(text);
            pos += width;
        }
        return PQLIB_SUCCESS;
    }
    std::string separator = fileCSV_getSeparator(settings.separator);
    std::string qualifier = fileCSV_getTextQualifier(settings.textQualifier);
    // The separator must be exactly one character. The qualifier may be empty, which is passed as
    // '\0', or one character.
    if (separator.size() != 1) {
        if (error) *error = "the separator '" + separator + "' is not one character";
        return PQLIB_ERROR;
    }
    if (qualifier.size() > 1) {
        if (error) *error = "the text qualifier '" + qualifier + "' is not one character";
        return PQLIB_ERROR;
    }
    fields = pqStringToken_splitCSV(line, separator[0], qualifier.empty() ? '\0' : qualifier[0]);
    return PQLIB_SUCCESS;
}

namespace {

// number is the 1-based position in the file before any lines are skipped, so problem messages
// name real file lines.
struct DataLine {
    int number;
    std::string text;
};

// The data lines: the top lines, the leading characters, comment lines and blank lines skipped.
std::vector<DataLine> dataLines(const std::vector<std::string>& lines, const FILECSV_SETTINGS& settings) {
    // A negative skipLines counts as 0. skipChars is cut in characters before the comment symbol
    // is compared, so the symbol must start right after the cut. A line holding only blanks and
    // tabs is dropped.
    std::vector<DataLine> out;
    std::string comment = fileCSV_getCommentSymbols(settings.commentSymbol);
    for (size_t i = std::max(0, settings.skipLines); i < lines.size(); ++i) {
        std::string text = lines[i];
        if (settings.skipChars > 0) {
            size_t offset = pqString_utf8Offset(text, settings.skipChars);
            text = offset >= text.size() ? std::string() : text.substr(offset);
        }
        if (!comment.empty() && text.compare(0, comment.size(), comment) == 0) continue;
        if (text.find_first_not_of(" \t") == std::string::npos) continue;
        out.push_back({static_cast<int>(i + 1), text});
    }
    return out;
}

// How a line's columns map to the feature's fields: the source column of each assigned field.
struct ColumnUse {
    int32_t field;
    int source;
};

// Columns set to FILECSV_FIELD_NONE are left out. In fixed width the source is the column's own
// position; otherwise columnIndex[c] picks the field of the split line. A source outside the line
// reads as empty in buildFeature.
std::vector<ColumnUse> columnUses(const FILECSV_SETTINGS& settings) {
    std::vector<ColumnUse> uses;
    bool fixed = fileCSV_isFixedWidth(settings.separator);
    for (int c = 0; c < std::min(settings.numColumns, FILECSV_MAX_COLUMNS); ++c)
        if (settings.fieldTypes[c] != FILECSV_FIELD_NONE)
            uses.push_back({settings.fieldTypes[c], fixed ? c : settings.columnIndex[c]});
    return uses;
}

// The match toggle that a value read from a field switches on when no keyin says otherwise.
int32_t* matchToggleOf(PQLIB_SYMBOLOGYDIALOG& s, int32_t field) {
    switch (field) {
    case FILECSV_FIELD_LEVEL: return &s.match.matchLevel;
    case FILECSV_FIELD_COLOUR:
    case FILECSV_FIELD_COLOURRGB: return &s.match.matchColour;
    case FILECSV_FIELD_WEIGHT: return &s.match.matchWeight;
    case FILECSV_FIELD_LINESTYLE: return &s.match.matchStyle;
    case FILECSV_FIELD_TEXTSTYLE: return &s.match.matchTextStyle;
    case FILECSV_FIELD_TEXTFONT: return &s.match.matchFontName;
    case FILECSV_FIELD_TEXTWIDTH: return &s.match.matchTextWidth;
    case FILECSV_FIELD_TEXTHEIGHT: return &s.match.matchTextHeight;
    case FILECSV_FIELD_CELLNAME: return &s.match.matchCellName;
    case FILECSV_FIELD_FILLCOLOUR: return &s.match.matchFillColour;
    case FILECSV_FIELD_DIMSTYLE: return &s.match.matchDimStyle;
    case FILECSV_FIELD_LINESPACING: return &s.match.matchLineSpacing;
    case FILECSV_FIELD_GRAPHICGROUP: return &s.match.matchGraphicGroup;
    case FILECSV_FIELD_LINESTYLESCALE: return &s.match.matchLineStyleScale;
    case FILECSV_FIELD_CELLLIBRARY: return &s.match.matchCellLibrary;
    default: return nullptr;
    }
}

// feature is borrowed from the FeaturePtr at the same index in built, which owns it until the
// features are linked.
struct ImportedLine {
    PQLIB_SYMBOLOGYFEATURE* feature;
    int lineNumber;
    bool hasId;
    bool hasParent;
};

// A feature dropped before linking is freed through featureTree_free.
struct FeatureDeleter {
    void operator()(PQLIB_SYMBOLOGYFEATURE* f) const { featureTree_free(f); }
};
using FeaturePtr = std::unique_ptr<PQLIB_SYMBOLOGYFEATURE, FeatureDeleter>;

// Builds one feature from the fields of a line.  Null, with *error, when a field cannot be read.
FeaturePtr buildFeature(const std::vector<std::string>& fields, const std::vector<ColumnUse>& uses,
                        const FILECSV_SETTINGS& settings, bool& hasId, bool& hasParent, std::string* error) {
    // The passes run in a fixed order: keyin, then type and flags, then all other fields. Each
    // later pass may overwrite what the earlier ones set, and any field that fails returns null
    // with *error set.
    FeaturePtr feature(featureTree_allocate());
    if (!feature) {
        if (error) *error = "out of memory";
        return nullptr;
    }
    PQLIB_SYMBOLOGYDIALOG& s = feature->symbology;
    // A negative or too-large source yields a static empty string. The reference then stays valid
    // after the lambda returns.
    auto valueOf = [&](const ColumnUse& u) -> const std::string& {
        static const std::string empty;
        return u.source >= 0 && static_cast<size_t>(u.source) < fields.size() ? fields[u.source] : empty;
    };
    // A cell counts as present only when it holds something other than blanks and tabs.
    auto present = [&](const ColumnUse& u) { return valueOf(u).find_first_not_of(" \t") != std::string::npos; };
    auto read = [&](const ColumnUse& u) {
        // The feature is thrown away when a field fails, so it is read in place.
        return readAttributeInto(feature.get(), u.field, valueOf(u), error) == PQLIB_SUCCESS;
    };

    // The keyin carries every criterion, so it is read first and the other fields, which the
    // spreadsheet may have changed, are read over it.  Without a keyin the feature starts from
    // the defaults of its type.
    bool hasKeyin = false;
    for (const ColumnUse& u : uses) {
        if (u.field == FILECSV_FIELD_KEYIN && present(u)) {
            // Only a non-blank keyin cell counts, so an empty keyin column leaves the feature to
            // the type defaults.
            if (!read(u)) return nullptr;
            hasKeyin = true;
        }
    }
    // Groups and separators carry no symbology of their own.
    for (const ColumnUse& u : uses)
        if ((u.field == FILECSV_FIELD_FEATURETYPE || u.field == FILECSV_FIELD_FLAGS) && present(u) && !read(u))
            return nullptr;
    // Type and flags are read before this test so that groups and separators skip the type
    // defaults. The loop below reads them again from the same text.
    bool plain = !(feature->flags & FEATURE_FLAG_GROUP) && s.featureType != FEATURE_TYPE_SEPARATOR;
    if (!hasKeyin && plain) feature_setDefaultOptions(&s, false, true);
    bool colourRead = false, rgbRead = false, rangeRead = false;
    hasId = hasParent = false;
    for (const ColumnUse& u : uses) {
        if (u.field == FILECSV_FIELD_KEYIN || !present(u)) continue;
        // The match flags are copied before each read so that a range toggle the field switches on
        // can be noticed.
        PQLIB_MATCHFLAGS before = s.match;
        if (!read(u)) return nullptr;
        if (std::memcmp(before.rangeToggles, s.match.rangeToggles, sizeof before.rangeToggles) != 0) rangeRead = true;
        if (u.field == FILECSV_FIELD_COLOUR) colourRead = true;
        if (u.field == FILECSV_FIELD_COLOURRGB) rgbRead = true;
        if (u.field == FILECSV_FIELD_FEATUREID || u.field == FILECSV_FIELD_HIERARCHY) hasId = true;
        if (u.field == FILECSV_FIELD_PARENTID || u.field == FILECSV_FIELD_HIERARCHY) hasParent = true;
        if (!hasKeyin) {
            // Without a keyin, every field read switches on its match toggle. With a keyin, the
            // keyin alone decides the toggles.
            if (int32_t* toggle = matchToggleOf(s, u.field)) *toggle = 1;
        }
    }
    // Red, green and blue alone name an extended colour.
    if (rgbRead && !colourRead && !hasKeyin) {
        // The 24 bits are packed above PQSYMB_COLOUR_RGB_BASE. {255, 128, 0} gives the base plus
        // 16744448.
        const uint8_t* rgb = s.sample.colourRGB;
        s.sample.colour = PQSYMB_COLOUR_RGB_BASE + (uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2]);
    }
    // The regex flag is set only when some field switched a range toggle on: 1 for the Perl or
    // POSIX wildcard levels, else 0.
    if (rangeRead)
        s.rangesRegex = (settings.rangesWildcardLevel == PQSTRING_WILDCARD_Perl ||
                         settings.rangesWildcardLevel == PQSTRING_WILDCARD_Posix) ? 1 : 0;
    // A separator never keeps a name from the file.
    if (s.featureType == FEATURE_TYPE_SEPARATOR) s.name.clear();
    // Groups and separators return here, without the element-type mask, the keyin rebuild or a
    // default name. A group with no name gets FEATURE_UNTITLED_GROUP_NAME.
    if (!plain) {
        if ((feature->flags & FEATURE_FLAG_GROUP) && s.name[0] == '\0')
            pqString_setField(s.name, FEATURE_UNTITLED_GROUP_NAME);
        return feature;
    }
    // The element-type mask is set only when no keyin was read, since a keyin carries its own
    // criteria.
    if (!hasKeyin && s.sample.elementType > 0) feature_setElmTypeMask(&s);
    // The stored tables keep the criteria through the keyin text, so it is rebuilt from them.
    std::string keyinError;
    // This also runs when a keyin was read, so the stored keyin picks up any field read over it.
    if (featureKeyin_getKeyinFromDialog(&s, s.keyin, &keyinError) != PQLIB_SUCCESS) {
        if (error) *error = keyinError;
        return nullptr;
    }
    // The default name is used only if no name came from the line or the keyin.
    if (s.name[0] == '\0') {
        std::string name;
        if (featureSym_getDefaultName(&s, name) == PQLIB_SUCCESS)
            pqString_setField(s.name, name);
    }
    return feature;
}

// Appends child after lastChild and moves lastChild to it. firstChild is set only for the first
// child of a non-null parent. With a null parent the caller keeps the head of the list itself.
void appendChild(PQLIB_SYMBOLOGYFEATURE* parent, PQLIB_SYMBOLOGYFEATURE*& lastChild, PQLIB_SYMBOLOGYFEATURE* child) {
    child->parent = parent;
    child->previous = lastChild;
    child->next = nullptr;
    if (lastChild)
        lastChild->next = child;
    else if (parent)
        parent->firstChild = child;
    lastChild = child;
}

}  // namespace

int fileCSVImport_importLines(PQLIB_SYMBOLOGYFEATURE* table, const std::vector<std::string>& lines,
                        const FILECSV_SETTINGS& settings, FILECSV_IMPORTRESULT& result, std::string* error) {
    if (!table) return PQLIB_ERROR;
    // result is cleared first, so its problems and count describe this call alone.
    result = FILECSV_IMPORTRESULT{};
    std::vector<ColumnUse> uses = columnUses(settings);
    if (uses.empty()) {
        if (error) *error = "No column is assigned to a field.";
        return PQLIB_ERROR;
    }
    bool fixed = fileCSV_isFixedWidth(settings.separator);
    // Delimited lines must hold at least numColumns fields, and enough to reach the highest
    // source. numColumns 3 with one source of 4 expects 5 fields.
    int expected = std::min(settings.numColumns, FILECSV_MAX_COLUMNS);
    if (!fixed) {
        for (const ColumnUse& u : uses) expected = std::max(expected, u.source + 1);
    }

    std::vector<FeaturePtr> built;
    std::vector<ImportedLine> imported;
    for (const DataLine& line : dataLines(lines, settings)) {
        std::vector<std::string> fields;
        std::string why;
        if (fileCSVImport_importSplitLine(line.text, settings, fields, &why) != PQLIB_SUCCESS) {
            // Only fixed-width lines can fail one by one, by being short. There the line is
            // skipped with a problem, while any delimited failure stops the whole import.
            if (!fixed) {  // the settings themselves cannot split anything
                if (error) *error = "The file cannot be split: " + why + ".";
                return PQLIB_ERROR;
            }
            result.problems.push_back({line.number, "Line " + std::to_string(line.number) + " was skipped: " + why + "."});
            continue;
        }
        // Our own export ends every field with the separator, so one empty column past the
        // expected ones is that last separator.
        if (!fixed && static_cast<int>(fields.size()) == expected + 1 && fields.back().empty()) fields.pop_back();
        // A line with the wrong count is skipped and recorded, as in "it has 4 columns where 5
        // were expected", with "column" for a count of one.
        if (!fixed && static_cast<int>(fields.size()) != expected) {
            result.problems.push_back({line.number, "Line " + std::to_string(line.number) + " was skipped: it has " +
                                                       std::to_string(fields.size()) +
                                                       (fields.size() == 1 ? " column where " : " columns where ") +
                                                       std::to_string(expected) + " were expected."});
            continue;
        }
        bool hasId = false, hasParent = false;
        FeaturePtr feature = buildFeature(fields, uses, settings, hasId, hasParent, &why);
        if (!feature) {
            result.problems.push_back({line.number, "Line " + std::to_string(line.number) + " was skipped: " + why + "."});
            continue;
        }
        // imported and built grow together, so index i names the same feature in both.
        imported.push_back({feature.get(), line.number, hasId, hasParent});
        built.push_back(std::move(feature));
    }

    // The structure: a line whose parent id names an earlier or later line's feature id goes
    // below that feature (which becomes a group); every other line is a top-level feature.  A
    // repeated id keeps its first line; a chain of parents that runs in a circle is broken.
    std::map<uint32_t, size_t> byId;
    // Only the first line with an id enters byId. A later line with the same id is recorded and
    // can never be found as a parent.
    for (size_t i = 0; i < imported.size(); ++i) {
        if (!imported[i].hasId) continue;
        auto [it, inserted] = byId.emplace(imported[i].feature->id, i);
        if (!inserted)
            result.problems.push_back({imported[i].lineNumber,
                                      "Line " + std::to_string(imported[i].lineNumber) + ": feature id " +
                                          std::to_string(imported[i].feature->id) + " is already used by line " +
                                          std::to_string(imported[it->second].lineNumber) +
                                          "; the feature was imported at the top level."});
    }
    // -1 means top level. A parent id that names no line, or the line itself, leaves the line at
    // the top level.
    std::vector<long> parentOf(imported.size(), -1);
    for (size_t i = 0; i < imported.size(); ++i) {
        if (!imported[i].hasParent) continue;
        auto it = byId.find(imported[i].feature->parentId);
        if (it == byId.end() || it->second == i) continue;
        parentOf[i] = static_cast<long>(it->second);
    }
    // For A under B and B under A, A's walk reaches A again and A's link is cut, so B ends up
    // below A. The step limit ends a walk that circles without passing line i.
    for (size_t i = 0; i < imported.size(); ++i) {
        // Walk up; reaching this line again means a circle, which is cut here.
        long p = parentOf[i];
        for (size_t steps = 0; p >= 0 && steps <= imported.size(); ++steps) {
            if (static_cast<size_t>(p) == i) {
                parentOf[i] = -1;
                result.problems.push_back({imported[i].lineNumber,
                                          "Line " + std::to_string(imported[i].lineNumber) +
                                              ": its parent ids run in a circle; the feature was imported at the top level."});
                break;
            }
            p = parentOf[p];
        }
    }

    // Link everything below a detached head, then hand the chain to the table in one step.
    std::vector<PQLIB_SYMBOLOGYFEATURE*> lastChild(imported.size(), nullptr);
    // Lines are taken in file order, so children and top-level features keep the order of their
    // lines. Every feature that receives a child is marked FEATURE_FLAG_GROUP.
    PQLIB_SYMBOLOGYFEATURE* topFirst = nullptr;
    PQLIB_SYMBOLOGYFEATURE* topLast = nullptr;
    for (size_t i = 0; i < imported.size(); ++i) {
        PQLIB_SYMBOLOGYFEATURE* f = imported[i].feature;
        if (parentOf[i] >= 0) {
            PQLIB_SYMBOLOGYFEATURE* parent = imported[parentOf[i]].feature;
            parent->flags |= FEATURE_FLAG_GROUP;
            appendChild(parent, lastChild[parentOf[i]], f);
        } else {
            appendChild(nullptr, topLast, f);
            if (!topFirst) topFirst = f;
        }
    }
    // From here the features are reached only through their links, so the FeaturePtr owners give
    // them up.
    for (FeaturePtr& p : built) p.release();  // owned by the chain from here on
    if (topFirst) {
        // On failure the whole linked chain goes to featureTable_destroyList and the table is left
        // without the new features.
        if (feature_pasteChainByFeature(table, topFirst, table, FEATURE_PASTE_INTO_END, false) != PQLIB_SUCCESS) {
            PQLIB_SYMBOLOGYFEATURE* chain = topFirst;
            featureTable_destroyList(&chain);
            if (error) *error = "The imported features could not be added to the table.";
            return PQLIB_ERROR;
        }
        // featureTable_addListIds runs from the first feature of the top level of the table's
        // tree.
        featureTable_addListIds(feature_getFirstSibling(feature_getTopParent(table)));
    }
    // Every built line counts, including those whose duplicate id kept them from being a parent.
    result.featuresImported = static_cast<int>(imported.size());
    // The stable sort keeps the problems of one line in the order they were raised.
    std::stable_sort(result.problems.begin(), result.problems.end(),
                     [](const FILECSV_IMPORTPROBLEM& a, const FILECSV_IMPORTPROBLEM& b) { return a.lineNumber < b.lineNumber; });
    return PQLIB_SUCCESS;
}

int fileCSV_importCSV(PQLIB_SYMBOLOGYFEATURE* table, const std::string& path, const FILECSV_SETTINGS& settings,
                      FILECSV_IMPORTRESULT& result, std::string* error) {
    if (!table || path.empty()) return PQLIB_ERROR;
    std::vector<std::string> lines;
    // File and decoding errors are already shown or put in *error by fileCSV_importReadCSVFile.
    if (fileCSV_importReadCSVFile(path, settings, lines, error) != PQLIB_SUCCESS) return PQLIB_ERROR;
    return fileCSVImport_importLines(table, lines, settings, result, error);
}

// ---- Preview -------------------------------------------------------------------------------

int fileCSV_importPreview(const std::string& path, FILECSV_SETTINGS& settings, FILECSV_PREVIEW& preview,
                          std::string* error) {
    // May rewrite settings.numColumns, columnIndex and fieldTypes. preview is replaced only on
    // success.
    std::vector<std::string> lines;
    if (fileCSV_importReadCSVFile(path, settings, lines, error) != PQLIB_SUCCESS) return PQLIB_ERROR;
    FILECSV_PREVIEW p;
    p.title = "Preview of file: '" + path + "'";
    bool fixed = fileCSV_isFixedWidth(settings.separator);
    std::string why;
    // The header is the last skipped line: skipLines 2 takes lines[1], with skipChars cut the same
    // way as for data lines.
    if (settings.skipLines > 0 && static_cast<size_t>(settings.skipLines) <= lines.size()) {
        std::string header = lines[settings.skipLines - 1];
        if (settings.skipChars > 0) {
            size_t offset = pqString_utf8Offset(header, settings.skipChars);
            header = offset >= header.size() ? std::string() : header.substr(offset);
        }
        if (fileCSVImport_importSplitLine(header, settings, p.header, &why) != PQLIB_SUCCESS && !fixed) {
            if (error) *error = "The file cannot be split: " + why + ".";
            return PQLIB_ERROR;
        }
        // A header text is never empty: an empty last one is the separator ending the line.
        if (!fixed && p.header.size() > 1 && p.header.back().empty()) p.header.pop_back();
    }
    // widest starts at the header width and grows with each row shown.
    size_t widest = p.header.size();
    for (const DataLine& line : dataLines(lines, settings)) {
        // previewLines caps the rows, so zero or a negative value shows none.
        if (static_cast<int>(p.rows.size()) >= settings.previewLines) break;
        std::vector<std::string> fields;
        if (fileCSVImport_importSplitLine(line.text, settings, fields, &why) != PQLIB_SUCCESS) {
            if (!fixed) {
                if (error) *error = "The file cannot be split: " + why + ".";
                return PQLIB_ERROR;
            }
            continue;
        }
        // One empty last field is dropped only when there are others, so a line of one empty field
        // keeps it.
        if (!fixed && fields.size() > 1 && fields.back().empty()) fields.pop_back();
        widest = std::max(widest, fields.size());
        p.rows.push_back(std::move(fields));
    }
    // An assignment already made for this many columns (loaded from a settings file, or kept
    // from the last import) stands; otherwise it is guessed from the header.
    bool assigned = false;
    // Any column with a field type counts as an assignment already made.
    for (int c = 0; c < std::min(settings.numColumns, FILECSV_MAX_COLUMNS); ++c)
        if (settings.fieldTypes[c] != FILECSV_FIELD_NONE) assigned = true;
    // Delimited files take their column count from the header, or else from the widest row, capped
    // at FILECSV_MAX_COLUMNS. All columns are reassigned when nothing was assigned or the count
    // changed: indexes in order, types guessed from the header, the rest set to 0. In fixed width
    // the count stays, and types are guessed only when none is assigned.
    if (!fixed) {
        // The header line says how many columns a line has; without one the widest line shown.
        if (!p.header.empty()) widest = p.header.size();
        int columns = static_cast<int>(std::min<size_t>(widest, FILECSV_MAX_COLUMNS));
        if (!assigned || columns != settings.numColumns) {
            settings.numColumns = columns;
            for (int c = 0; c < FILECSV_MAX_COLUMNS; ++c) {
                settings.columnIndex[c] = c;
                settings.fieldTypes[c] =
                    c < columns && static_cast<size_t>(c) < p.header.size() ? fileCSV_guessFieldType(p.header[c]) : 0;
            }
        }
    } else if (!assigned) {
        for (int c = 0; c < settings.numColumns && static_cast<size_t>(c) < p.header.size(); ++c)
            settings.fieldTypes[c] = fileCSV_guessFieldType(p.header[c]);
    }
    preview = std::move(p);
    return PQLIB_SUCCESS;
}

// Lists the title, one "Column n: name" line per assigned column with "(not used)" for an unknown
// or empty name, then each preview row joined with " | ".
std::string fileCSV_importPreviewUpdateDialog(const FILECSV_PREVIEW& preview, const FILECSV_SETTINGS& settings) {
    std::string out = preview.title + "\n";
    for (int c = 0; c < std::min(settings.numColumns, FILECSV_MAX_COLUMNS); ++c) {
        std::string name;
        if (fileCSV_getFieldName(name, settings.fieldTypes[c]) != PQLIB_SUCCESS || name.empty()) name = "(not used)";
        out += "Column " + std::to_string(c + 1) + ": " + name + "\n";
    }
    for (const std::vector<std::string>& row : preview.rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i) out += " | ";
            out += row[i];
        }
        out += "\n";
    }
    return out;
}
