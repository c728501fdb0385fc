/*
 * Holds the session's active placement parameters in one process-wide record and changes that
 * record from keyin text. hostActive_keyin handles place, active show, tfset active celllib and
 * the word-processor settings directly. It matches the rest against a table of forms whose setters
 * validate the value and edit a copy of the record. apply commits the copy only when it differs,
 * then reports an annotation-scale lock change and calls the change callback. The same table
 * builds the help word tree that hostActive_reset registers, and an optional name check set by the
 * caller decides whether level, style, font and cell names are accepted.
 */
#include "host/hostActive.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "host/hostCell.h"
#include "host/hostDgn.h"
#include "host/hostEvent.h"
#include "host/hostKeyinTable.h"
#include "host/hostLevel.h"
#include "host/hostMsg.h"
#include "host/hostNumber.h"
#include "host/hostPlace.h"
#include "host/hostStatus.h"
#include "host/hostSymb.h"
#include "host/hostSymbStyle.h"
#include "host/hostText.h"

namespace {

// The single record plus two optional callables: changed receives the old and new parameters after
// each committed change, and nameCheck vets names; hostActive_reset clears both.
struct ActiveState {
    HostActiveParams params;
    HostActiveChanged changed;
    HostActiveNameCheck nameCheck;
};

// A function-local static, created on first use, so every caller sees an initialised record
// whatever the order of static initialisation.
ActiveState& state() {
    static ActiveState s;
    return s;
}


// Removes one pair of enclosing quotes (" or '), as a sent keyin may quote a name with blanks.
std::string unquoted(const std::string& s) {
    // The text is trimmed first; a lone quote or a mismatched pair is kept, so "a b" gives a b
    // while "a b' stays as it is.
    std::string t = hostText_trim(s);
    if (t.size() >= 2 && (t.front() == '"' || t.front() == '\'') && t.back() == t.front())
        return t.substr(1, t.size() - 2);
    return t;
}

// Accepts only digits with one optional leading sign, so blanks, hex and trailing text are refused
// before strtol, which would skip leading blanks itself; out is written only on success. Example:
// "+7" with range 0-7 gives 7, while "8" fails the range.
bool parseInt(const std::string& text, long min, long max, long* out) {
    if (text.empty()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] >= '0' && text[i] <= '9') && !(i == 0 && (text[i] == '-' || text[i] == '+')))
            return false;
    // errno is cleared so that only an ERANGE from this call is seen.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < min || v > max) return false;
    *out = v;
    return true;
}

// A leading blank is refused and hostNumber_readPrefix must consume the whole text, so "1.5x"
// fails; infinities and NaN are refused too, and out is written only on success.
bool parseDouble(const std::string& text, double* out) {
    if (text.empty() || hostText_isBlank(text.front())) return false;
    errno = 0;
    double v = 0;
    if (hostNumber_readPrefix(text, &v) != text.size() || errno != 0 || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// Builds the shared error text, e.g. Invalid weight "40": expected 0-31, ByLevel or ByCell.
std::string invalid(const char* what, const std::string& value, const char* expected) {
    return std::string("Invalid ") + what + " \"" + value + "\": expected " + expected;
}

// The display name used in the not-found message; the fallback Name covers a value outside the
// enumerators.
const char* nameKind(HostActiveName kind) {
    switch (kind) {
        case HostActiveName::Level: return "Level";
        case HostActiveName::LineStyle: return "Line style";
        case HostActiveName::Font: return "Font";
        case HostActiveName::TextStyle: return "Text style";
        case HostActiveName::DimStyle: return "Dimension style";
        case HostActiveName::Cell: return "Cell";
        case HostActiveName::PatternCell: return "Pattern cell";
    }
    return "Name";
}

// "" when the name may be used, else the error.
std::string checkName(HostActiveName kind, const std::string& name) {
    // Without an installed check, every name is accepted.
    const auto& check = state().nameCheck;
    if (check && !check(kind, name)) return std::string(nameKind(kind)) + " \"" + name + "\" not found";
    return "";
}

// Compares the whole text case-insensitively; word must be given in lower case.
bool isWord(const std::string& text, const char* word) { return hostText_lowered(text) == word; }

// For any other text it returns false and leaves byLevel untouched.
bool parseByLevelOrCell(const std::string& v, bool* byLevel) {
    if (isWord(v, "bylevel")) {
        *byLevel = true;
        return true;
    }
    if (isWord(v, "bycell")) {
        *byLevel = false;
        return true;
    }
    return false;
}

// An extended colour of the one numbering, 0x01000000 | 0xRRGGBB, in decimal or as 0x hex.
bool parseExtendedColour(const std::string& v, std::uint32_t* out) {
    // A value is accepted only when every bit outside HOST_COLOUR_RGB_MASK equals
    // HOST_COLOUR_EXTENDED, so a plain index such as 255 is refused here. Hex needs the 0x prefix
    // and something after it; "0x" alone is read as decimal and fails at the x.
    if (v.empty()) return false;
    bool hex = v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X');
    const char* digits = v.c_str() + (hex ? 2 : 0);
    char first = *digits;  // strtoull would take a sign or blanks: refuse them
    bool digit = (first >= '0' && first <= '9') || (hex && ((first >= 'a' && first <= 'f') || (first >= 'A' && first <= 'F')));
    if (!digit) return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long n = std::strtoull(digits, &end, hex ? 16 : 10);
    // end must reach the terminator, so any text after the digits fails.
    if (errno || *end || (n & ~static_cast<unsigned long long>(HOST_COLOUR_RGB_MASK)) != HOST_COLOUR_EXTENDED) return false;
    *out = static_cast<std::uint32_t>(n);
    return true;
}

// Colour names and their indexes; hostActive_parseColour matches the lowered text against name.
struct ColourName {
    const char* name;
    std::uint32_t index;
};
const ColourName kColourNames[] = {{"white", 0}, {"blue", 1},   {"green", 2}, {"red", 3},
                                   {"yellow", 4}, {"violet", 5}, {"orange", 6}};

// Shared by the colour setters and the weight keyins so that their error texts read the same.
const char* kColourExpected = "0-255, red,green,blue, a colour name, ByLevel or ByCell";
const char* kWeightExpected = "0-31, ByLevel or ByCell";

// ByLevel and ByCell map to their markers, otherwise a whole number 0-31 is needed; out is
// unchanged on failure.
bool parseWeight(const std::string& v, std::uint32_t* out) {
    bool byLevel = false;
    if (parseByLevelOrCell(v, &byLevel)) {
        *out = byLevel ? HOST_WEIGHT_BYLEVEL : HOST_WEIGHT_BYCELL;
        return true;
    }
    long n = 0;
    if (!parseInt(v, 0, 31, &n)) return false;
    *out = static_cast<std::uint32_t>(n);
    return true;
}

// Setters: each takes the value text (quotes removed) and the record to change, and returns ""
// or the error text.
using Setter = std::string (*)(const std::string& value, HostActiveParams& p);

// Zero and negatives are refused; field is written only for a valid value, so a failing keyin
// leaves the copy unchanged.
std::string setPositive(const char* what, const std::string& v, double* field) {
    double d = 0;
    if (!parseDouble(v, &d) || d <= 0) return invalid(what, v, "a number greater than 0");
    *field = d;
    return "";
}

std::string setNonNegative(const char* what, const std::string& v, double* field) {
    double d = 0;
    if (!parseDouble(v, &d) || d < 0) return invalid(what, v, "a number of 0 or more");
    *field = d;
    return "";
}

// Normalises into [0, 360). Example: -90 stays -90 after fmod and becomes 270; 725 becomes 5.
std::string setDegrees(const char* what, const std::string& v, double* field) {
    double d = 0;
    if (!parseDouble(v, &d)) return invalid(what, v, "a number of degrees");
    d = std::fmod(d, 360.0);
    if (d < 0) d += 360.0;
    if (d >= 360.0) d = 0.0;  // a tiny negative angle rounds up to 360
    *field = d;
    return "";
}

// Only the words on and off, in any case.
std::string setOnOff(const char* what, const std::string& v, bool* field) {
    if (isWord(v, "on"))
        *field = true;
    else if (isWord(v, "off"))
        *field = false;
    else
        return invalid(what, v, "on or off");
    return "";
}

// Parses with hostActive_parseColour, the same code outside callers use; field is unchanged on
// failure.
std::string setColour(const char* what, const std::string& v, HostColour* field) {
    HostColour c;
    if (!hostActive_parseColour(v, &c)) return invalid(what, v, kColourExpected);
    *field = c;
    return "";
}

// Recognises four spellings of no style, case-insensitively; the style setters then clear the name
// without a name check.
bool isNoStyle(const std::string& v) {
    std::string l = hostText_lowered(v);
    return l == "none" || l == "style (none)" || l == "<none>" || l == "style:(none)";
}

// The name is stored as given after the name check; a numeric level is stored as text too, with no
// range check here.
std::string setLevel(const std::string& v, HostActiveParams& p) {
    if (auto e = checkName(HostActiveName::Level, v); !e.empty()) return e;
    p.level = v;
    return "";
}

// Accepts three forms: ByLevel or ByCell, a number 0-7, or a checked name stored with
// HOST_STYLE_NAMED. The first two clear the name, so hostActive_describe then shows the marker or
// the number.
std::string setLineStyle(const std::string& v, HostActiveParams& p) {
    bool byLevel = false;
    if (parseByLevelOrCell(v, &byLevel)) {
        p.lineStyle = byLevel ? HOST_STYLE_BYLEVEL : HOST_STYLE_BYCELL;
        p.lineStyleName.clear();
        return "";
    }
    long n = 0;
    // A text that starts like a number is always treated as one, so "-1" or "12" fails instead of
    // being looked up as a name.
    bool numeric = !v.empty() && ((v[0] >= '0' && v[0] <= '9') || v[0] == '-' || v[0] == '+');
    if (numeric) {
        if (!parseInt(v, 0, 7, &n))
            return invalid("line style", v, "0-7, a line style name, ByLevel or ByCell");
        p.lineStyle = static_cast<std::int32_t>(n);
        p.lineStyleName.clear();
        return "";
    }
    if (auto e = checkName(HostActiveName::LineStyle, v); !e.empty()) return e;
    p.lineStyle = HOST_STYLE_NAMED;
    p.lineStyleName = v;
    return "";
}

// The index in names is the class number, so "construction" and "2" give the same result; a name
// must match whole, including its blank.
std::string setClass(const std::string& v, HostActiveParams& p) {
    static const char* names[] = {"primary",      "component", "construction",     "dimension",
                                  "primary rule", "pattern",   "construction rule"};
    long n = 0;
    if (parseInt(v, 0, 6, &n)) {
        p.elementClass = static_cast<int>(n);
        return "";
    }
    std::string l = hostText_lowered(v);
    for (int i = 0; i < 7; ++i)
        if (l == names[i]) {
            p.elementClass = i;
            return "";
        }
    return invalid("class", v, "0-6 or a class name");
}

// Maps off and none to 0, on and opaque to 1, and outlined to 2.
std::string setFill(const std::string& v, HostActiveParams& p) {
    std::string l = hostText_lowered(v);
    if (l == "off" || l == "none")
        p.fillMode = 0;
    else if (l == "on" || l == "opaque")
        p.fillMode = 1;
    else if (l == "outlined")
        p.fillMode = 2;
    else
        return invalid("fill mode", v, "on, off, none, opaque or outlined");
    return "";
}

// Solid is 0 and hole is 1; hostActive_describe prints the same words back.
std::string setArea(const std::string& v, HostActiveParams& p) {
    if (isWord(v, "solid"))
        p.areaMode = 0;
    else if (isWord(v, "hole"))
        p.areaMode = 1;
    else
        return invalid("area mode", v, "solid or hole");
    return "";
}

std::string setGraphicGroup(const std::string& v, HostActiveParams& p) {
    long n = 0;
    // Negative numbers fail the range of parseInt; the upper bound keeps the value within 31 bits.
    if (!parseInt(v, 0, 0x7FFFFFFF, &n)) return invalid("graphic group", v, "a number of 0 or more");
    p.graphicGroup = static_cast<std::uint32_t>(n);
    return "";
}

// Sets height and width to one value, e.g. tx=2.5 gives 2.5 x 2.5.
std::string setTextSize(const std::string& v, HostActiveParams& p) {
    double d = 0;
    if (auto e = setPositive("text size", v, &d); !e.empty()) return e;
    p.textHeight = p.textWidth = d;
    return "";
}

// The index in names is the type number, from exact 0 to at least 3.
std::string setLineSpacingType(const std::string& v, HostActiveParams& p) {
    static const char* names[] = {"exact", "automatic", "from line top", "at least"};
    long n = 0;
    if (parseInt(v, 0, 3, &n)) {
        p.lineSpacingType = static_cast<int>(n);
        return "";
    }
    std::string l = hostText_lowered(v);
    for (int i = 0; i < 4; ++i)
        if (l == names[i]) {
            p.lineSpacingType = i;
            return "";
        }
    return invalid("line spacing type", v, "0-3, Exact, Automatic, From Line Top or At Least");
}

// A number stores the font index and clears the name; a name is checked and stored with font set
// to -1, the marker hostActive_describe reads to print the name instead.
std::string setFont(const std::string& v, HostActiveParams& p) {
    long n = 0;
    bool numeric = !v.empty() && ((v[0] >= '0' && v[0] <= '9') || v[0] == '-' || v[0] == '+');
    if (numeric) {
        if (!parseInt(v, 0, 65535, &n)) return invalid("font", v, "0-65535 or a font name");
        p.font = static_cast<int>(n);
        p.fontName.clear();
        return "";
    }
    if (auto e = checkName(HostActiveName::Font, v); !e.empty()) return e;
    p.font = -1;
    p.fontName = v;
    return "";
}

// A no-style spelling clears the style and skips the name check.
std::string setTextStyle(const std::string& v, HostActiveParams& p) {
    if (isNoStyle(v)) {
        p.textStyle.clear();
        return "";
    }
    if (auto e = checkName(HostActiveName::TextStyle, v); !e.empty()) return e;
    p.textStyle = v;
    return "";
}

std::string setDimStyle(const std::string& v, HostActiveParams& p) {
    if (isNoStyle(v)) {
        p.dimStyle.clear();
        return "";
    }
    if (auto e = checkName(HostActiveName::DimStyle, v); !e.empty()) return e;
    p.dimStyle = v;
    return "";
}

std::string setCell(const std::string& v, HostActiveParams& p) {
    // Cells go through nameCheck; hostActive_nameInSessionFile accepts any cell name.
    if (auto e = checkName(HostActiveName::Cell, v); !e.empty()) return e;
    p.cell = v;
    return "";
}

std::string setPatternCell(const std::string& v, HostActiveParams& p) {
    if (auto e = checkName(HostActiveName::PatternCell, v); !e.empty()) return e;
    p.patternCell = v;
    return "";
}

// One value for all three axes; xs=, ys= and zs= set them one at a time.
std::string setScale(const std::string& v, HostActiveParams& p) {
    double d = 0;
    if (auto e = setPositive("active scale", v, &d); !e.empty()) return e;
    p.xScale = p.yScale = p.zScale = d;
    return "";
}

// Parses with setLineStyle on a scratch copy, so the active line style is not changed; only the
// resulting number and name go into the dimension fields, and dimLineStyleSet marks them as given.
std::string setDimLineStyle(const std::string& v, HostActiveParams& p) {
    HostActiveParams scratch = p;
    if (auto e = setLineStyle(v, scratch); !e.empty()) return e;
    p.dimLineStyleSet = true;
    p.dimLineStyle = scratch.lineStyle;
    p.dimLineStyleName = scratch.lineStyleName;
    return "";
}

// Same scratch approach as setDimLineStyle, using setFont's number-or-name rules and name check.
std::string setDimFont(const std::string& v, HostActiveParams& p) {
    HostActiveParams scratch = p;
    if (auto e = setFont(v, scratch); !e.empty()) return e;
    p.dimFontSet = true;
    p.dimFont = scratch.font;
    p.dimFontName = scratch.fontName;
    return "";
}

std::string setDimLevel(const std::string& v, HostActiveParams& p) {
    if (auto e = checkName(HostActiveName::Level, v); !e.empty()) return e;
    p.dimLevel = v;
    return "";
}

// Accepts 0-2, or left, center (or centre) and right, whose positions in names give the same
// numbers.
std::string setDimJustification(const std::string& v, HostActiveParams& p) {
    static const char* names[] = {"left", "center", "right"};
    long n = 0;
    if (parseInt(v, 0, 2, &n)) {
        p.dimTextJustification = static_cast<int>(n);
        return "";
    }
    std::string l = hostText_lowered(v);
    if (l == "centre") l = "center";
    for (int i = 0; i < 3; ++i)
        if (l == names[i]) {
            p.dimTextJustification = i;
            return "";
        }
    return invalid("dimension text justification", v, "left, center, right or 0-2");
}

// Whether the text is exactly one UTF-8 encoded character; *codePoint gets it.
bool oneCharacter(const std::string& text, std::uint32_t* codePoint) {
    // Rejects empty text, a stray continuation or invalid lead byte, a length other than the one
    // the lead byte announces, overlong forms, values above U+10FFFF and surrogates. Example: the
    // bytes C3 A9 give n 2; cp starts as 0xC3 & 0x1F = 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    if (text.empty()) return false;
    unsigned char lead = static_cast<unsigned char>(text[0]);
    size_t n = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || text.size() != n) return false;
    std::uint32_t cp = n == 1 ? lead : lead & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (c & 0x3F);
    }
    // least holds the smallest code point each length may encode; anything smaller is an overlong
    // encoding.
    static const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;  // overlong or not a character
    *codePoint = cp;
    return true;
}

// default | none | cell NAME | symbol FONT CHAR
std::string parseTerminator(const std::string& v, HostActiveTerminator* out) {
    // kind is stored as 0 for default, 1 for symbol, 2 for cell and 3 for none. Default and none
    // must stand alone, cell needs a name and symbol exactly two more tokens; out is written only
    // when everything parsed.
    const char* expected = "default, none, cell NAME or symbol FONT CHAR";
    std::vector<HostTextToken> tokens = hostText_tokenize(v);
    if (tokens.empty()) return invalid("terminator", v, expected);
    std::string kind = hostText_lowered(tokens[0].text);
    HostActiveTerminator t;
    if (kind == "default" && tokens.size() == 1) {
        t.kind = 0;
    } else if (kind == "none" && tokens.size() == 1) {
        t.kind = 3;
    } else if (kind == "cell" && tokens.size() >= 2) {
        t.kind = 2;
        // Cut from the original text at the token's start, not taken from tokens[1].text, so a
        // cell name with blanks is kept whole once quotes are removed.
        t.cell = unquoted(v.substr(tokens[1].start));
        if (auto e = checkName(HostActiveName::Cell, t.cell); !e.empty()) return e;
    } else if (kind == "symbol" && tokens.size() == 3) {
        t.kind = 1;
        HostActiveParams scratch;
        // setFont on a scratch record supplies the number-or-name rules and the name check without
        // touching the active font.
        if (auto e = setFont(unquoted(tokens[1].text), scratch); !e.empty()) return e;
        t.font = scratch.font;
        t.fontName = scratch.fontName;
        std::string ch = unquoted(tokens[2].text);
        long code = 0;
        // A number wins, so "7" is code 7 rather than the character 7; a single non-digit such as
        // A goes through oneCharacter.
        if (parseInt(ch, 0, 0x10FFFF, &code))
            t.character = static_cast<std::uint32_t>(code);
        else if (std::uint32_t cp = 0; oneCharacter(ch, &cp))
            t.character = cp;
        else
            return invalid("terminator character", ch, "a character code or one character");
    } else {
        return invalid("terminator", v, expected);
    }
    *out = t;
    return "";
}

// A form is either one word ending in = whose value follows the = in the same token, or one or
// more words whose value is the rest of the line.
struct KeyinSpec {
    std::vector<const char*> words;  // leading words, or one "key=" word
    Setter set;
};

// Built on the first call and kept for the process. findSpec takes the first form that matches, so
// a form placed after a shorter form with the same leading words would never be reached.
const std::vector<KeyinSpec>& specs() {
    static const std::vector<KeyinSpec> table = {
        {{"lv="}, setLevel},
        {{"active", "level"}, setLevel},
        {{"co="}, [](const std::string& v, HostActiveParams& p) {
             return setColour("colour", v, &p.colour); }},
        {{"active", "color"}, [](const std::string& v, HostActiveParams& p) {
             return setColour("colour", v, &p.colour); }},
        {{"active", "colour"}, [](const std::string& v, HostActiveParams& p) {
             return setColour("colour", v, &p.colour); }},
        {{"wt="}, [](const std::string& v, HostActiveParams& p) {
             return parseWeight(v, &p.weight) ? std::string() : invalid("weight", v, kWeightExpected); }},
        {{"active", "weight"}, [](const std::string& v, HostActiveParams& p) {
             return parseWeight(v, &p.weight) ? std::string() : invalid("weight", v, kWeightExpected); }},
        {{"lc="}, setLineStyle},
        {{"active", "style"}, setLineStyle},
        {{"active", "linestyle"}, setLineStyle},
        {{"active", "class"}, setClass},
        {{"active", "fill"}, setFill},
        {{"active", "fillcolor"}, [](const std::string& v, HostActiveParams& p) {
             return setColour("fill colour", v, &p.fillColour); }},
        {{"active", "fillcolour"}, [](const std::string& v, HostActiveParams& p) {
             return setColour("fill colour", v, &p.fillColour); }},
        {{"active", "area"}, setArea},
        {{"active", "graphicgroup"}, setGraphicGroup},
        {{"tx="}, setTextSize},
        {{"th="}, [](const std::string& v, HostActiveParams& p) {
             return setPositive("text height", v, &p.textHeight); }},
        {{"tw="}, [](const std::string& v, HostActiveParams& p) {
             return setPositive("text width", v, &p.textWidth); }},
        {{"ls="}, [](const std::string& v, HostActiveParams& p) {
             return setNonNegative("line spacing", v, &p.lineSpacing); }},
        {{"active", "line", "space"}, [](const std::string& v, HostActiveParams& p) {
             return setNonNegative("line spacing", v, &p.lineSpacing); }},
        {{"lspace"}, setLineSpacingType},
        {{"ft="}, setFont},
        {{"active", "font"}, setFont},
        {{"textstyle", "active"}, setTextStyle},
        {{"textstyle", "color"}, [](const std::string& v, HostActiveParams& p) {
             // Setting the colour also switches the override on; textstyleset colorvalue sets the
             // colour alone, and colorflag the switch alone.
             auto e = setColour("text colour", v, &p.textColour);
             if (e.empty()) p.textColourOverride = true;
             return e; }},
        {{"textstyleset", "colorflag"}, [](const std::string& v, HostActiveParams& p) {
             return setOnOff("text colour flag", v, &p.textColourOverride); }},
        {{"textstyleset", "colorvalue"}, [](const std::string& v, HostActiveParams& p) {
             return setColour("text colour", v, &p.textColour); }},
        {{"dimstyle", "active"}, setDimStyle},
        {{"dimension", "text", "height"}, [](const std::string& v, HostActiveParams& p) {
             return setPositive("dimension text height", v, &p.dimTextHeight); }},
        {{"dimension", "text", "width"}, [](const std::string& v, HostActiveParams& p) {
             return setPositive("dimension text width", v, &p.dimTextWidth); }},
        {{"dimension", "text", "color"}, [](const std::string& v, HostActiveParams& p) {
             // The Set flag is raised only when the colour parsed; the same holds for the
             // extension and terminator colours below.
             auto e = setColour("dimension text colour", v, &p.dimTextColour);
             if (e.empty()) p.dimTextColourSet = true;
             return e; }},
        {{"dimension", "text", "weight"}, [](const std::string& v, HostActiveParams& p) {
             if (!parseWeight(v, &p.dimTextWeight)) return invalid("dimension text weight", v, kWeightExpected);
             p.dimTextWeightSet = true;
             return std::string(); }},
        {{"ac="}, setCell},
        {{"active", "cell"}, setCell},
        {{"as="}, setScale},
        {{"active", "scale"}, setScale},
        {{"xs="}, [](const std::string& v, HostActiveParams& p) {
             return setPositive("x scale", v, &p.xScale); }},
        {{"ys="}, [](const std::string& v, HostActiveParams& p) {
             return setPositive("y scale", v, &p.yScale); }},
        {{"zs="}, [](const std::string& v, HostActiveParams& p) {
             return setPositive("z scale", v, &p.zScale); }},
        {{"aa="}, [](const std::string& v, HostActiveParams& p) {
             return setDegrees("active angle", v, &p.angle); }},
        {{"active", "angle"}, [](const std::string& v, HostActiveParams& p) {
             return setDegrees("active angle", v, &p.angle); }},
        {{"ap="}, setPatternCell},
        {{"pa="}, [](const std::string& v, HostActiveParams& p) {
             return setDegrees("pattern angle", v, &p.patternAngle); }},
        {{"pd="}, [](const std::string& v, HostActiveParams& p) {
             return setNonNegative("pattern spacing", v, &p.patternSpacing); }},
        {{"ps="}, [](const std::string& v, HostActiveParams& p) {
             return setPositive("pattern scale", v, &p.patternScale); }},
        {{"ts="}, [](const std::string& v, HostActiveParams& p) {
             return setPositive("terminator scale", v, &p.terminatorScale); }},
        {{"linestyle", "scale"}, [](const std::string& v, HostActiveParams& p) {
             return setPositive("line style scale", v, &p.lineStyleScale); }},
        {{"lock", "useannotationscale"}, [](const std::string& v, HostActiveParams& p) {
             return setOnOff("annotation scale lock", v, &p.annotationScaleLock); }},
        {{"annotation", "scale"}, [](const std::string& v, HostActiveParams& p) {
             return setPositive("annotation scale", v, &p.annotationScale); }},
        {{"dimension", "extension", "color"}, [](const std::string& v, HostActiveParams& p) {
             auto e = setColour("dimension extension colour", v, &p.dimExtColour);
             if (e.empty()) p.dimExtColourSet = true;
             return e; }},
        {{"dimension", "level"}, setDimLevel},
        {{"dimension", "linestyle"}, setDimLineStyle},
        {{"dimension", "text", "font"}, setDimFont},
        {{"dimension", "text", "justification"}, setDimJustification},
        {{"dimension", "terminator", "arrow"}, [](const std::string& v, HostActiveParams& p) {
             // Each terminator keyin writes its own slot of dimTerminators, indexed by the
             // HOST_TERMINATOR_ constants.
             return parseTerminator(v, &p.dimTerminators[HOST_TERMINATOR_ARROW]); }},
        {{"dimension", "terminator", "stroke"}, [](const std::string& v, HostActiveParams& p) {
             return parseTerminator(v, &p.dimTerminators[HOST_TERMINATOR_STROKE]); }},
        {{"dimension", "terminator", "origin"}, [](const std::string& v, HostActiveParams& p) {
             return parseTerminator(v, &p.dimTerminators[HOST_TERMINATOR_ORIGIN]); }},
        {{"dimension", "terminator", "dot"}, [](const std::string& v, HostActiveParams& p) {
             return parseTerminator(v, &p.dimTerminators[HOST_TERMINATOR_DOT]); }},
        {{"dimension", "terminator", "color"}, [](const std::string& v, HostActiveParams& p) {
             auto e = setColour("terminator colour", v, &p.dimTermColour);
             if (e.empty()) p.dimTermColourSet = true;
             return e; }},
        {{"active", "textnode"}, [](const std::string& v, HostActiveParams& p) {
             long n = 0;
             if (!parseInt(v, 0, 0x7FFFFFFF, &n)) return invalid("text node number", v, "a number of 0 or more");
             p.textNodeNumber = static_cast<std::uint32_t>(n);
             return std::string(); }},
        {{"string="}, [](const std::string& v, HostActiveParams& p) {
             // Stored with quotes removed and no other check; an empty value never reaches here,
             // because hostActive_keyin refuses it first.
             p.textString = v;
             return std::string(); }},
    };
    return table;
}

// The words accepted after place, compared with the lowered keyin; the same list builds the help
// under the place node.
const char* kPlaceCommands[] = {"line", "linestring", "shape", "block",      "circle",
                                "arc",  "ellipse",    "point", "text",       "dialogtext",
                                "note", "cell",       "dimension",  "hatch",
                                "crosshatch",         "pattern",    "smartline"};

// Finds the keyin's form and its value text; false when the text is no host keyin.
bool findSpec(const std::string& text, const KeyinSpec** found, std::string* value) {
    // The first token is lowered once. A key= form must match the token up to and including its =,
    // and the value is everything after the =, e.g. "LV=Walls" gives form lv= and value Walls. A
    // word form must match each word with the lowered token in the same position.
    std::vector<HostTextToken> tokens = hostText_tokenize(text);
    if (tokens.empty()) return false;
    std::string first = hostText_lowered(tokens[0].text);
    size_t eq = first.find('=');
    for (const KeyinSpec& keyinForm : specs()) {
        std::string w0 = keyinForm.words[0];
        if (w0.back() == '=') {
            // Compares only up to the first = of the token, so "xlv=" does not match lv=, and "lv=
            // Walls" yields the value " Walls", which unquoted later trims.
            if (eq == std::string::npos || first.compare(0, eq + 1, w0) != 0) continue;
            *found = &keyinForm;
            *value = text.substr(tokens[0].start + eq + 1);
            return true;
        }
        // A form with more words than the text has tokens cannot match.
        if (keyinForm.words.size() > tokens.size()) continue;
        bool match = true;
        for (size_t i = 0; i < keyinForm.words.size() && match; ++i)
            match = hostText_lowered(tokens[i].text) == keyinForm.words[i];
        if (!match) continue;
        *found = &keyinForm;
        *value = keyinForm.words.size() < tokens.size() ? text.substr(tokens[keyinForm.words.size()].start) : "";
        return true;
    }
    return false;
}

// ---- Help at the prompt: the keyins above as word trees, each with one line of help ----

// The help line of a keyin form, by its words as written in specs().
const char* keyinHelp(const std::string& words) {
    // Looked up by the form's words joined with single blanks; a text without an entry gets an
    // empty help line. Entries for leading words such as active or dimension text serve the
    // intermediate nodes addForm creates.
    static const std::pair<const char*, const char*> help[] = {
        {"lv=", "Active level: a level name or number"},
        {"active level", "Active level: a level name or number"},
        {"co=", "Active colour: 0-255, red,green,blue, a colour name, ByLevel or ByCell"},
        {"active color", "Active colour"},
        {"active colour", "Active colour"},
        {"wt=", "Active weight: 0-31, ByLevel or ByCell"},
        {"active weight", "Active weight: 0-31, ByLevel or ByCell"},
        {"lc=", "Active line style: 0-7, a style name, ByLevel or ByCell"},
        {"active style", "Active line style"},
        {"active linestyle", "Active line style"},
        {"active class", "Active class: Primary, Construction, ... or its number"},
        {"active fill", "Fill mode: on, off, none, opaque, outlined"},
        {"active fillcolor", "Fill colour"},
        {"active fillcolour", "Fill colour"},
        {"active area", "Area mode: solid or hole"},
        {"active graphicgroup", "Active graphic group number"},
        {"tx=", "Text height and width"},
        {"th=", "Text height"},
        {"tw=", "Text width"},
        {"ls=", "Text line spacing"},
        {"active line space", "Text line spacing"},
        {"lspace", "Line spacing type: Exact, Automatic, From Line Top, At Least"},
        {"ft=", "Active font: a number or a font name"},
        {"active font", "Active font: a number or a font name"},
        {"textstyle active", "Active text style (none: no style)"},
        {"textstyle color", "Text colour override, switched on"},
        {"textstyleset colorflag", "Text colour override on or off"},
        {"textstyleset colorvalue", "Text colour override colour"},
        {"dimstyle active", "Active dimension style (none: no style)"},
        {"dimension text height", "Dimension text height"},
        {"dimension text width", "Dimension text width"},
        {"dimension text color", "Dimension text colour"},
        {"dimension text weight", "Dimension text weight"},
        {"ac=", "Active cell"},
        {"active cell", "Active cell"},
        {"as=", "Active scale of all three axes"},
        {"active scale", "Active scale of all three axes"},
        {"xs=", "Active x scale"},
        {"ys=", "Active y scale"},
        {"zs=", "Active z scale"},
        {"aa=", "Active angle in degrees"},
        {"active angle", "Active angle in degrees"},
        {"ap=", "Pattern cell"},
        {"pa=", "Pattern angle in degrees"},
        {"pd=", "Pattern spacing"},
        {"ps=", "Pattern scale"},
        {"ts=", "Terminator scale"},
        {"linestyle scale", "Line style scale"},
        {"lock useannotationscale", "Annotation scale lock: on or off"},
        {"annotation scale", "Annotation scale"},
        {"dimension extension color", "Dimension extension-line colour"},
        {"dimension level", "Level of new dimensions"},
        {"dimension linestyle", "Dimension line style"},
        {"dimension text font", "Dimension text font: a number or a font name"},
        {"dimension text justification", "Dimension text justification: left, center or right"},
        {"dimension terminator arrow", "Arrow terminator: default, none, cell NAME, symbol FONT CHAR"},
        {"dimension terminator stroke", "Stroke terminator: default, none, cell NAME, symbol FONT CHAR"},
        {"dimension terminator origin", "Origin terminator: default, none, cell NAME, symbol FONT CHAR"},
        {"dimension terminator dot", "Dot terminator: default, none, cell NAME, symbol FONT CHAR"},
        {"dimension terminator color", "Terminator colour"},
        {"active textnode", "Text node number"},
        {"string=", "The text that text placement places"},
        {"annotation", "Annotation scale"},
        {"dimension extension", "Dimension extension lines"},
        {"dimension terminator", "Dimension terminators"},
        // Words that lead to the keyins above.
        {"active", "Set an active parameter"},
        {"active line", "Text line spacing"},
        {"textstyle", "The active text style and its colour"},
        {"textstyleset", "Text colour override"},
        {"dimstyle", "The active dimension style"},
        {"dimension", "Dimension text settings"},
        {"dimension text", "Dimension text size, colour and weight"},
        {"linestyle", "Line style settings"},
        {"lock", "Locks"},
    };
    for (const auto& [w, h] : help)
        if (words == w) return h;
    return "";
}

// Adds a keyin form's words under `level`, sharing leading words with the forms before it.
void addForm(std::vector<HostKeyinWord>& level, const std::vector<const char*>& words, size_t i,
             const std::string& help) {
    // Recurses one word per level: an existing node with the same text is reused, otherwise a new
    // one is added with the help of its leading words. The node of the last word takes the form's
    // help and is marked a keyin. Example: active level and active colour share one active node
    // with two children.
    auto it = std::find_if(level.begin(), level.end(),
                           [&](const HostKeyinWord& w) { return w.text == words[i]; });
    if (it == level.end()) {
        std::string leading;
        // leading is the words up to i joined with blanks, the key keyinHelp expects.
        for (size_t k = 0; k <= i; ++k) leading += (k ? " " : "") + std::string(words[k]);
        level.push_back(HostKeyinWord{words[i], {}, 0, false, keyinHelp(leading)});
        it = level.end() - 1;
    }
    if (i + 1 == words.size()) {
        it->description = help;
        it->command = true;
        return;
    }
    addForm(it->subWords, words, i + 1, help);
}

std::vector<HostKeyinWord> keyinWords() {
    // Builds the tree from specs, then adds active show, tfset active celllib and place with its
    // commands, which hostActive_keyin handles outside the table.
    std::vector<HostKeyinWord> words;
    for (const KeyinSpec& form : specs()) {
        std::string joined;
        // Word by word: GCC 12 at -O3 warns falsely (-Wrestrict) on "literal" + a temporary string.
        for (const char* w : form.words) {
            if (!joined.empty()) joined += ' ';
            joined += w;
        }
        addForm(words, form.words, 0, keyinHelp(joined));
    }
    for (HostKeyinWord& w : words)
        if (w.text == "active") w.subWords.push_back(HostKeyinWord{"show", {}, 0, true, "Print the active parameters"});
    words.push_back(HostKeyinWord{
        "tfset", {HostKeyinWord{"active", {HostKeyinWord{"celllib", {}, 0, true, "The cell library cells are placed from"}},
                                0, false, "The active cell library"}},
        0, false, "Cell library settings"});
    // Each placement word is added without the command flag.
    HostKeyinWord place{"place", {}, 0, false, "Start a placement command"};
    for (const char* what : kPlaceCommands)
        place.subWords.push_back(HostKeyinWord{what, {}, 0, false, std::string("Place ") + what});
    words.push_back(std::move(place));
    // A word with words below it is not itself a keyin; one that ends a form takes a value.
    std::function<void(std::vector<HostKeyinWord>&)> settle = [&](std::vector<HostKeyinWord>& level) {
        for (auto& w : level) {
            if (!w.subWords.empty()) w.command = false;
            settle(w.subWords);
        }
    };
    // The recursion reaches every level, including the tfset and place nodes added above.
    settle(words);
    return words;
}

// Commits next only when it differs from the current record, so an unchanged keyin fires neither
// the event nor the callback.
void apply(const HostActiveParams& next) {
    auto& s = state();
    if (next == s.params) return;
    // The old record is moved out before the assignment so it can be handed to the callback beside
    // the new one.
    HostActiveParams before = std::move(s.params);
    s.params = next;
    // The lock change is reported before the callback runs.
    if (before.annotationScaleLock != s.params.annotationScaleLock)
        hostEvent_lockChanged(HOST_LOCK_ANNOTATIONSCALE, s.params.annotationScaleLock);
    if (s.changed) {
        // Calling a copy keeps the callable alive even when it replaces state().changed during the
        // call.
        HostActiveChanged callback = s.changed;  // it may replace itself
        callback(before, s.params);
    }
}

}  // namespace

// The reference stays valid, but what it refers to changes with every committed change.
const HostActiveParams& hostActive_get() { return state().params; }

// Goes through apply, so setting an equal record fires nothing.
void hostActive_set(const HostActiveParams& params) { apply(params); }

// Clears the placement command through apply, then starts placement with an empty command.
void hostActive_startDefaultCommand() {
    HostActiveParams next = state().params;
    next.placementCommand.clear();
    apply(next);
    hostPlace_begin("");
}

// Registers the help tree again, then restores the default parameters and drops both callables;
// the parameters are assigned directly, so no event or callback fires for this change.
void hostActive_reset() {
    hostKeyin_describeHostKeyins("active", keyinWords());
    state().params = HostActiveParams{};
    state().changed = nullptr;
    state().nameCheck = nullptr;
}

// An empty callable turns notification off; apply tests it before calling.
void hostActive_setChangedCallback(HostActiveChanged callback) { state().changed = std::move(callback); }

void hostActive_setNameCheck(HostActiveNameCheck check) { state().nameCheck = std::move(check); }

bool hostActive_nameInSessionFile(HostActiveName kind, const std::string& name) {
    // With no session file open every name is accepted; otherwise each kind is looked up by name
    // in that file.
    HostDgnFile* file = hostDgn_sessionFile();
    if (!file) return true;
    switch (kind) {
        case HostActiveName::Level: {
            HostLevelInfo level;
            return hostLevel_byName(file, name, level) == HOST_SUCCESS;
        }
        case HostActiveName::LineStyle: {
            HostLineStyle style;
            return hostSymb_lineStyleByName(file, name, style) == HOST_SUCCESS;
        }
        case HostActiveName::Font: {
            HostFont font;
            return hostSymb_fontByName(file, name, -1, font) == HOST_SUCCESS;
        }
        case HostActiveName::TextStyle: {
            HostTextStyle style;
            return hostSymbStyle_textStyleByName(file, name, style) == HOST_SUCCESS;
        }
        case HostActiveName::DimStyle: {
            HostDimStyle style;
            return hostSymbStyle_dimStyleByName(file, name, style) == HOST_SUCCESS;
        }
        case HostActiveName::Cell:
        // Cells and pattern cells are always accepted here.
        case HostActiveName::PatternCell: return true;
    }
    return true;
}

namespace {

std::string colourName(const HostColour& c) {
    // RGB colours print as r,g,b, a form hostActive_parseColour reads back; index colours print as
    // ByLevel, ByCell or the number.
    if (c.rgb) return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
    if (c.index == HOST_COLOUR_BYLEVEL) return "ByLevel";
    if (c.index == HOST_COLOUR_BYCELL) return "ByCell";
    return std::to_string(c.index);
}

std::string weightName(std::uint32_t w) {
    if (w == HOST_WEIGHT_BYLEVEL) return "ByLevel";
    if (w == HOST_WEIGHT_BYCELL) return "ByCell";
    return std::to_string(w);
}

std::string styleName(std::int32_t style, const std::string& name) {
    if (style == HOST_STYLE_NAMED) return name;
    // The field is signed, so it is cast before comparing with the unsigned markers.
    if (static_cast<std::uint32_t>(style) == HOST_STYLE_BYLEVEL) return "ByLevel";
    if (static_cast<std::uint32_t>(style) == HOST_STYLE_BYCELL) return "ByCell";
    return std::to_string(style);
}

std::string number(double v) { return hostNumber_general(v); }

}  // namespace

std::string hostActive_describe() {
    // One name: value line per parameter in a fixed order; empty names show as (none).
    const HostActiveParams& p = state().params;
    auto orNone = [](const std::string& s) { return s.empty() ? std::string("(none)") : s; };
    std::string out;
    auto line = [&](const char* name, const std::string& value) { out += std::string(name) + ": " + value + "\n"; };
    line("level", p.level);
    line("colour", colourName(p.colour));
    line("weight", weightName(p.weight));
    line("line style", styleName(p.lineStyle, p.lineStyleName));
    line("line style scale", number(p.lineStyleScale));
    line("class", std::to_string(p.elementClass));
    line("fill", std::to_string(p.fillMode) + " (colour " + colourName(p.fillColour) + ")");
    line("area", p.areaMode ? "hole" : "solid");
    line("text size", number(p.textHeight) + " x " + number(p.textWidth) + " (height x width)");
    line("line spacing", number(p.lineSpacing) + " (type " + std::to_string(p.lineSpacingType) + ")");
    // -1 marks a font given by name, so the name is printed instead of the number.
    line("font", p.font == -1 ? p.fontName : std::to_string(p.font));
    line("text style", orNone(p.textStyle));
    line("text colour", p.textColourOverride ? colourName(p.textColour) : "(from the style)");
    line("text", orNone(p.textString));
    line("dimension style", orNone(p.dimStyle));
    line("dimension level", orNone(p.dimLevel));
    line("cell", orNone(p.cell));
    line("scale", number(p.xScale) + ", " + number(p.yScale) + ", " + number(p.zScale));
    line("angle", number(p.angle));
    line("annotation scale", number(p.annotationScale) + (p.annotationScaleLock ? " (lock on)" : ""));
    line("placement", orNone(p.placementCommand));
    return out;
}

std::uint32_t hostActive_colourValue(const HostColour& c) {
    // An index colour is returned as its index; an RGB colour packs red into bits 16-23, green
    // into 8-15 and blue into 0-7 on top of HOST_COLOUR_EXTENDED, the form parseExtendedColour
    // accepts.
    if (!c.rgb) return c.index;
    return HOST_COLOUR_EXTENDED | (static_cast<std::uint32_t>(c.red) << 16) | (static_cast<std::uint32_t>(c.green) << 8) | c.blue;
}

bool hostActive_parseColour(const std::string& text, HostColour* colour) {
    // Tries, in order, ByLevel or ByCell, an index 0-255, an extended value, an r,g,b triple and a
    // colour name, so an index within 0-255 is taken before the extended form. colour may be null
    // to test the text only; it is written only on success.
    std::string v = hostText_trim(text);
    HostColour c;
    bool byLevel = false;
    long n = 0;
    if (parseByLevelOrCell(v, &byLevel)) {
        c.index = byLevel ? HOST_COLOUR_BYLEVEL : HOST_COLOUR_BYCELL;
    } else if (parseInt(v, 0, 255, &n)) {
        c.index = static_cast<std::uint32_t>(n);
    } else if (std::uint32_t ext = 0; parseExtendedColour(v, &ext)) {
        c.rgb = true;
        c.index = 0;
        c.red = static_cast<std::uint8_t>(ext >> 16);
        c.green = static_cast<std::uint8_t>(ext >> 8);
        c.blue = static_cast<std::uint8_t>(ext);
    } else if (v.find(',') != std::string::npos) {
        long rgb[3] = {0, 0, 0};
        size_t pos = 0;
        // Exactly three parts: the first two must end at a comma and the third must not, so 1,2
        // and 1,2,3,4 both fail; each part is trimmed and must be 0-255.
        for (int i = 0; i < 3; ++i) {
            size_t comma = v.find(',', pos);
            if ((i < 2) != (comma != std::string::npos)) return false;
            std::string part = hostText_trim(v.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
            if (!parseInt(part, 0, 255, &rgb[i])) return false;
            pos = comma + 1;
        }
        c.rgb = true;
        c.index = 0;
        c.red = static_cast<std::uint8_t>(rgb[0]);
        c.green = static_cast<std::uint8_t>(rgb[1]);
        c.blue = static_cast<std::uint8_t>(rgb[2]);
    } else {
        std::string l = hostText_lowered(v);
        bool found = false;
        // Names are compared with the lowered text; an unknown name fails the whole parse.
        for (const auto& cn : kColourNames)
            if (l == cn.name) {
                c.index = cn.index;
                found = true;
            }
        if (!found) return false;
    }
    if (colour) *colour = c;
    return true;
}

namespace {

// "tfset active celllib PATH": the cell library cells are placed from, attached to the session's
// design file unless it already is (a relative path is relative to the design file's folder).
int activeCellLibrary(const std::string& path) {
    // A library already attached, compared case-insensitively as written, is accepted without
    // looking at the disk. Otherwise the path is resolved against the design file's folder only
    // for the existence check; the path as given is what gets attached.
    if (path.empty()) {
        hostMsg_error("Missing value in keyin \"tfset active celllib\"");
        return HOST_ERROR;
    }
    HostDgnFile* file = hostDgn_sessionFile();
    if (!file) {
        hostMsg_error("No design file is open");
        return HOST_ERROR;
    }
    for (const std::string& attached : hostCell_libraries(file))
        if (hostText_equalNoCase(attached, path)) return HOST_SUCCESS;
    std::filesystem::path resolved(path);
    if (resolved.is_relative()) resolved = std::filesystem::path(hostDgn_path(file)).parent_path() / resolved;
    std::error_code ec;
    // The error_code overload keeps a filesystem error from throwing; the library then counts as
    // not found.
    if (!std::filesystem::is_regular_file(resolved, ec)) {
        hostMsg_error("Cell library \"" + path + "\" not found");
        return HOST_ERROR;
    }
    std::string err;
    if (hostCell_attachLibrary(file, path, &err) != HOST_SUCCESS) {
        hostMsg_error(err);
        return HOST_ERROR;
    }
    return HOST_SUCCESS;
}

}  // namespace

// Handles, in order, place, active show, tfset active celllib, the word-processor settings and
// then the table. recognised turns true once the text is known as a host keyin, even when its
// value then fails; false together with HOST_ERROR means the text matched none of the forms here.
int hostActive_keyin(const std::string& rawText, bool* recognised) {
    std::string text = hostText_trim(rawText);
    if (recognised) *recognised = false;
    std::vector<HostTextToken> tokens = hostText_tokenize(text);
    if (tokens.empty()) return HOST_ERROR;

    if (hostText_lowered(tokens[0].text) == "place") {
        // place takes exactly one word; with none, or more than one, it is not recognised.
        if (tokens.size() != 2) return HOST_ERROR;
        std::string what = hostText_lowered(tokens[1].text);
        for (const char* cmd : kPlaceCommands)
            if (what == cmd) {
                if (recognised) *recognised = true;
                HostActiveParams next = state().params;
                // The command is stored lowered, e.g. PLACE Line becomes place line, and is passed
                // to hostPlace_begin after apply.
                next.placementCommand = "place " + what;
                apply(next);
                hostPlace_begin(next.placementCommand);
                return HOST_SUCCESS;
            }
        return HOST_ERROR;
    }

    std::string first = hostText_lowered(tokens[0].text);
    // Only active show with nothing after it; anything longer falls through to the table, where no
    // form starts with active show.
    if (first == "active" && tokens.size() == 2 && hostText_lowered(tokens[1].text) == "show") {
        if (recognised) *recognised = true;
        std::cout << hostActive_describe() << std::flush;
        return HOST_SUCCESS;
    }
    if (first == "tfset" && tokens.size() >= 3 && hostText_lowered(tokens[1].text) == "active" &&
        hostText_lowered(tokens[2].text) == "celllib") {
        if (recognised) *recognised = true;
        // The path is the rest of the text with quotes removed, so it may contain blanks.
        return activeCellLibrary(tokens.size() > 3 ? unquoted(text.substr(tokens[3].start)) : "");
    }
    if (first == "wordprocessor" || first == "texteditor") {
        if (recognised) *recognised = true;
        if (tokens.size() < 2) {
            hostMsg_error("Missing value in keyin \"" + first + "\"");
            return HOST_ERROR;
        }
        HostActiveParams next = state().params;
        // The setting name is lowered and maps to the rest of the text, trimmed but with its
        // quotes kept; a missing value stores an empty text.
        next.textEditor[hostText_lowered(tokens[1].text)] =
            tokens.size() > 2 ? hostText_trim(text.substr(tokens[2].start)) : std::string();
        apply(next);
        return HOST_SUCCESS;
    }

    const KeyinSpec* keyinForm = nullptr;
    std::string value;
    if (!findSpec(text, &keyinForm, &value)) return HOST_ERROR;
    if (recognised) *recognised = true;
    // Quotes are removed before the empty check, so "" counts as a missing value.
    value = unquoted(value);
    if (value.empty()) {
        // The form's words rebuild the keyin for the message, e.g. Missing value in keyin "active
        // level".
        std::string shown = keyinForm->words[0];
        for (size_t i = 1; i < keyinForm->words.size(); ++i) shown += std::string(" ") + keyinForm->words[i];
        hostMsg_error("Missing value in keyin \"" + shown + "\"");
        return HOST_ERROR;
    }
    // The setter edits a copy; on error the copy is dropped, so a bad value never changes the
    // active record.
    HostActiveParams next = state().params;
    std::string error = keyinForm->set(value, next);
    if (!error.empty()) {
        hostMsg_error(error);
        return HOST_ERROR;
    }
    apply(next);
    return HOST_SUCCESS;
}
