// The session's active parameters (the symbology, text, dimension, cell and pattern settings
// that new elements are placed with, and the current placement command) and the host's own
// keyins that set them.  This module owns the one active-parameters record and the
// "active parameters changed" callback.
//
// Keyins answered (words and keys without regard to case; a value may be quoted with " or '):
//   lv=NAME | active level NAME          level (a name, or a level number as text)
//   co=C | active color C | active colour C       colour (see Colours)
//   wt=W | active weight W               0-31, ByLevel, ByCell
//   lc=S | active style S | active linestyle S    0-7, a line style name, ByLevel, ByCell
//   active class NAME|N                  Primary 0, Component 1, Construction 2, Dimension 3,
//                                        Primary Rule 4, Pattern 5, Construction Rule 6
//   active fill on|off|none|opaque|outlined       fill mode: off/none 0, on/opaque 1, outlined 2
//   active fillcolor C | active fillcolour C      fill colour
//   active area solid|hole               area mode: solid 0, hole 1
//   active graphicgroup N                graphic group (0 or more)
//   tx=V (height and width) | th=V | tw=V          text size (greater than 0)
//   ls=V | active line space V           text line spacing (0 or more)
//   lspace T                             line spacing type: Exact 0, Automatic 1,
//                                        From Line Top 2, At Least 3 (name or number)
//   ft=F | active font F                 font: a number 0-65535 or a font name
//   textstyle active NAME                text style ("none", "Style (none)", "<NONE>": none)
//   textstyle color C                    text colour override: on, with that colour
//   textstyleset colorflag on|off        text colour override on or off
//   textstyleset colorvalue C            text colour override colour
//   dimstyle active NAME                 dimension style ("none", "Style (none)", "<NONE>",
//                                        "style:(none)": none)
//   dimension text height V | dimension text width V      (greater than 0)
//   dimension text color C | dimension text weight W
//   ac=NAME | active cell NAME           active cell
//   as=V | active scale V                scale of all three axes (greater than 0)
//   xs=V | ys=V | zs=V                   scale of one axis (greater than 0)
//   aa=V | active angle V                active angle in degrees, kept within 0 to 360
//   ap=NAME                              pattern cell
//   pa=V | pd=V | ps=V                   pattern angle (degrees), spacing (0 or more), scale (> 0)
//   ts=V                                 terminator scale (greater than 0)
//   linestyle scale V                    line style scale (greater than 0)
//   lock useannotationscale on|off       annotation scale lock
//   place WHAT                           placement command, WHAT one of: line, linestring,
//                                        shape, block, circle, arc, ellipse, point, text,
//                                        dialogtext, note, cell, dimension, hatch,
//                                        crosshatch, pattern; kept as "place text" (lower case)
//   annotation scale V                   annotation scale (greater than 0)
//   dimension extension color C          dimension extension-line colour
//   dimension level NAME                 level of new dimensions
//   dimension linestyle S                dimension line style (as lc=)
//   dimension text font F                dimension text font (as ft=)
//   dimension text justification J       left, center (centre), right, or 0-2
//   dimension terminator arrow|stroke|origin|dot T    one terminator: default, none,
//                                        cell NAME, or symbol FONT CHAR (CHAR a character
//                                        code or one character)
//   dimension terminator color C         terminator colour
//   active textnode N                    text node number (0 or more)
//   string=TEXT                          the text that text placement places
//   active show                          prints hostActive_describe() to standard output
//   tfset active celllib PATH            attaches the cell library to the session's design file
//                                        unless it is attached ("Cell library "X" not found"
//                                        when the file is missing; a relative path is relative
//                                        to the design file's folder)
//   wordprocessor SETTING [VALUE...]    a text-editor setting, kept by its setting word (lower
//   texteditor SETTING [VALUE...]       case) with the rest of the line as its value, verbatim;
//                                       a later keyin of the same setting replaces it
// The pattern-by-keyin state and the text mirror toggles have no keyin: host code sets them
// with hostActive_set.
// Colours: 0-255, red,green,blue (each 0-255), an extended colour of the one numbering
// (0x01RRGGBB in hex, or its decimal value), ByLevel, ByCell, or a name: white 0, blue 1,
// green 2, red 3, yellow 4, violet 5, orange 6.
//
// Errors (shown through hostMsg_error; the keyin returns HOST_ERROR and changes nothing):
//   Missing value in keyin "co="
//   Invalid colour "300": expected 0-255, red,green,blue, a colour name, ByLevel or ByCell
//   (and likewise "Invalid <what> \"<value>\": expected ..." for every value above)
//   Level "X" not found (and Line style, Font, Text style, Dimension style, Cell), when a name
//   check is set and it refuses the name.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "host/hostSymbValues.h"

constexpr std::int32_t HOST_STYLE_NAMED = -1;  // a custom style given by name

// One dimension terminator: from the dimension style (0), a symbol (1: font and character), a
// cell (2) or none (3).
struct HostActiveTerminator {
    int kind = 0;
    int font = 0;              // font number, -1 when given by name
    std::string fontName;
    std::uint32_t character = 0;
    std::string cell;
    bool operator==(const HostActiveTerminator&) const = default;
};
constexpr int HOST_TERMINATOR_ARROW = 0, HOST_TERMINATOR_STROKE = 1, HOST_TERMINATOR_ORIGIN = 2,
              HOST_TERMINATOR_DOT = 3;

// A colour: an index (0-255 or a ByLevel/ByCell value) or, with `rgb`, red, green and blue.
struct HostColour {
    std::uint32_t index = 0;
    bool rgb = false;
    std::uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const HostColour&) const = default;
};

struct HostActiveParams {
    std::string level = "Default";
    HostColour colour;
    std::uint32_t weight = 0;
    std::int32_t lineStyle = 0;        // 0-7, a ByLevel/ByCell value, or HOST_STYLE_NAMED
    std::string lineStyleName;         // the custom style's name when lineStyle is NAMED
    double lineStyleScale = 1.0;
    int elementClass = 0;
    int fillMode = 0;                  // 0 none, 1 opaque, 2 outlined
    HostColour fillColour;
    int areaMode = 0;                  // 0 solid, 1 hole
    std::uint32_t graphicGroup = 0;
    double textHeight = 1.0;
    double textWidth = 1.0;
    double lineSpacing = 0.5;
    int lineSpacingType = 0;
    int font = 0;                      // font number, -1 when given by name
    std::string fontName;              // the font's name when given by name
    std::string textStyle;             // "" no style
    bool textColourOverride = false;
    HostColour textColour;
    std::string dimStyle;              // "" no style
    double dimTextHeight = 0.0;        // 0: from the dimension style
    double dimTextWidth = 0.0;
    bool dimTextColourSet = false;
    HostColour dimTextColour;
    bool dimTextWeightSet = false;
    std::uint32_t dimTextWeight = 0;
    std::string cell;                  // active cell, "" none
    double xScale = 1.0, yScale = 1.0, zScale = 1.0;
    double angle = 0.0;                // degrees, 0 <= angle < 360
    std::string patternCell;
    double patternAngle = 0.0;
    double patternSpacing = 0.0;
    double patternScale = 1.0;
    double terminatorScale = 1.0;
    bool annotationScaleLock = false;
    bool patternByKeyin = true;        // pattern values come from the keyins above
    bool textMirrorHorizontal = false; // text placed mirrored about its vertical axis
    bool textMirrorVertical = false;   // ... about its horizontal axis
    std::string placementCommand;      // "" the default command, else e.g. "place text"
    std::map<std::string, std::string> textEditor;  // text-editor settings: setting word -> value
    double annotationScale = 1.0;
    bool dimExtColourSet = false;      // false: from the dimension style
    HostColour dimExtColour;
    std::string dimLevel;              // "" the active level
    bool dimLineStyleSet = false;
    std::int32_t dimLineStyle = 0;     // as lineStyle
    std::string dimLineStyleName;
    bool dimFontSet = false;
    int dimFont = 0;                   // as font
    std::string dimFontName;
    int dimTextJustification = -1;     // -1 from the style, 0 left, 1 centre, 2 right
    HostActiveTerminator dimTerminators[4];  // arrow, stroke, origin, dot
    bool dimTermColourSet = false;
    HostColour dimTermColour;
    std::uint32_t textNodeNumber = 0;
    std::string textString;            // what text placement places ("" none)
    bool operator==(const HostActiveParams&) const = default;
};

const HostActiveParams& hostActive_get();

// Replaces the record (for host code that sets what has no keyin, such as the area mode of a
// hatch); calls the changed callback when anything differs.
void hostActive_set(const HostActiveParams& params);

// Ends any placement command: the default command becomes current.
void hostActive_startDefaultCommand();

// Puts every value back to its default and removes the callback and the name check.
void hostActive_reset();

// The host's "active parameters changed" event: one callback, called after a keyin or
// hostActive_set changed the record, with the record before and after.  An empty function
// removes it.
using HostActiveChanged = std::function<void(const HostActiveParams& before,
                                             const HostActiveParams& after)>;
void hostActive_setChangedCallback(HostActiveChanged callback);

// Optional check of names against the open design file; without one any non-empty name is
// taken.  Returns false to refuse the name.
enum class HostActiveName { Level, LineStyle, Font, TextStyle, DimStyle, Cell, PatternCell };
using HostActiveNameCheck = std::function<bool(HostActiveName kind, const std::string& name)>;
void hostActive_setNameCheck(HostActiveNameCheck check);
// The session's check: a level, line style, font (any font group), text style or dimension style
// must be defined in the session's design file; any name is taken while no design file is open,
// and cells (which come from cell libraries) are not checked.  The host session installs it.
bool hostActive_nameInSessionFile(HostActiveName kind, const std::string& name);

// Answers one of the host's keyins above.  Sets *recognised to whether the text is one of
// them; when it is not, nothing is shown and HOST_ERROR is returned.  Otherwise returns
// HOST_SUCCESS, or HOST_ERROR after showing why the value was refused.
int hostActive_keyin(const std::string& text, bool* recognised);

// The main active parameters as text, one "name: value" a line (what "active show" prints).
std::string hostActive_describe();

// Parses a colour text as the keyins do; false when it is not one.  Accepted: 0-255, red,green,
// blue, an extended colour of the one numbering (0x01RRGGBB, decimal or hex), a colour name,
// ByLevel, ByCell.
bool hostActive_parseColour(const std::string& text, HostColour* colour);
// The colour as elements store it: the index, the by-level/by-cell value, or 0x01000000 | 0xRRGGBB.
std::uint32_t hostActive_colourValue(const HostColour& colour);
