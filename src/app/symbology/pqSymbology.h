// The flat symbology record of one drawing element, PQLIB_SYMBOLOGY, and the textual forms of
// its values.  The checking engine captures one record per element; every feature carries one
// as its sample record (the standard values), so a feature and an element are compared record
// against record.  This module owns the record layout and the texts of its colours, weights, line
// styles and classes; the names of the other codes are in comSymb and comSymbName.
//
// The record is a value: reset with `= {}`, copied by assignment (never by memset or memcpy).
// Its texts are UTF-8 bounded texts (pqText.h): each keeps the byte limit of its field in the
// stored forms and is cut on a character boundary when longer, but costs only what it holds.
// No function here keeps state; results go to the caller's strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pqlib/pqText.h"

// Colour and weight sentinels.  Colours use the host's one numbering: 0-255 index, extended
// colours 0x01000000 | 0xRRGGBB (their bytes also in colourRGB), ByLevel, ByCell.
constexpr uint32_t PQSYMB_COLOUR_BYLEVEL = 0xFFFFFFFFu;
constexpr uint32_t PQSYMB_COLOUR_BYCELL = 0xFFFFFFFEu;
constexpr uint32_t PQSYMB_WEIGHT_BYLEVEL = 0xFFFFFFFFu;
constexpr uint32_t PQSYMB_WEIGHT_BYCELL = 0xFFFFFFFEu;
// Line style numbers (names convert to these: 0-7 standard, the sentinels, anything else custom).
constexpr int32_t PQSYMB_STYLE_BYLEVEL = 0x7FFFFFFF;
constexpr int32_t PQSYMB_STYLE_BYCELL = 0x7FFFFFFE;
constexpr int32_t PQSYMB_STYLE_CUSTOM = -1;
// The extended colour number of a colour written as red,green,blue: the base plus the three
// bytes (red highest), the same number the host stores in elements, so a feature's colour
// written onto an element keeps its red, green and blue.
constexpr uint32_t PQSYMB_COLOUR_RGB_BASE = 0x01000000u;
// No text override colour.
constexpr uint32_t PQSYMB_COLOUR_NONE = 0xFFFFFFFFu;

// Cell flags (cellFlags).
constexpr uint32_t PQSYMB_CELLFLAG_3DOBJECT = 0x800;
constexpr uint32_t PQSYMB_CELLFLAG_ANNOTATION = 0x1000;
// Cell kinds (cellKind).
constexpr int32_t PQSYMB_CELLKIND_POINT = 0;
constexpr int32_t PQSYMB_CELLKIND_GRAPHIC = 1;

// Application types (applicationType).
constexpr int32_t PQSYMB_APP_NONE = 0;
constexpr int32_t PQSYMB_APP_GEOPAK = 1;
constexpr int32_t PQSYMB_APP_INROADS = 2;
constexpr int32_t PQSYMB_APP_TRIFORMA = 3;
constexpr int32_t PQSYMB_APP_ZUVERER = 4;  // user data only

// Field limits (bytes, terminator included): a field keeps at most one byte less.
constexpr size_t PQSYMB_NAME_SIZE = 512;
constexpr size_t PQSYMB_STYLE_SIZE = 64;
constexpr size_t PQSYMB_FONT_SIZE = 256;
constexpr size_t PQSYMB_STRING_SIZE = 1024;
constexpr size_t PQSYMB_MAX_LINKAGES = 8;
constexpr size_t PQSYMB_USERDATA_SIZE = 256;

// A terminator symbol of a dimension (arrow, origin, stroke and note terminators).
struct PQLIB_DIMTERMINATOR {
    int32_t kind;                     // 0 default, 1 symbol (font and character), 2 cell
    int32_t font;                     // symbol font number
    int32_t character;                // symbol character code
    PQLIB_TEXT<PQSYMB_NAME_SIZE> cellName;  // cell of a cell terminator
};

// The per-property values of a dimension (its style's and its own).
struct PQLIB_DIMSYMBOLOGY {
    PQLIB_TEXT<PQSYMB_NAME_SIZE> styleName;  // dimension style; "Style (none)" when none
    int32_t editedString;              // the dimension text was edited
    uint32_t overrides;                // style override bits
    double annotationScale;
    double stackOffset;
    int32_t extensionLines;            // extension lines on
    uint32_t extensionColour;
    uint32_t extensionWeight;
    PQLIB_TEXT<PQSYMB_STYLE_SIZE> extensionStyle;
    double extensionOffset;
    double extensionOverlap;
    int32_t terminatorArrowhead;       // 0 open, 1 closed, 2 filled
    double terminatorWidth;
    double terminatorHeight;
    double terminatorMinLeader;
    uint32_t terminatorColour;
    uint32_t terminatorWeight;
    PQLIB_TEXT<PQSYMB_STYLE_SIZE> terminatorStyle;
    int32_t orientation;
    double terminatorCellScale;
    PQLIB_DIMTERMINATOR arrow, origin, stroke, note;
    int32_t location;                  // 0 inline, 1 above, 2 outside, 3 top-left
    int32_t justification;             // 0 left, 1 centre > right, 2 right, 3 centre > left
    int32_t textFrame;                 // multi-line text frame number (see frame names)
    int32_t notesTextFrame;
    double textHorizMargin;
    double textVertMargin;
    PQLIB_TEXT<PQSYMB_FONT_SIZE> fontName;
    PQLIB_TEXT<PQSYMB_NAME_SIZE> textStyleName;  // dimension text style; "Style (none)" when none
    uint32_t textColour;
    uint32_t textWeight;
    double textWidth;
    double textHeight;
    double scale;                      // dimension scale
};

// Hatching and patterning of a closed element.
struct PQLIB_HATCHSYMBOLOGY {
    int32_t kind;                      // 0 none, 1 cross hatch, 2 area pattern, 3 linear pattern
    uint32_t patternFlags;             // which of the values below the pattern carries
    double angle1, angle2;             // degrees
    double spacing1, spacing2;         // row / hatch spacing, column / cross-hatch spacing
    PQLIB_TEXT<PQSYMB_NAME_SIZE> cellName;   // pattern cell
    double scale;                      // pattern scale
    uint32_t colour;
    uint32_t weight;
    PQLIB_TEXT<PQSYMB_STYLE_SIZE> styleName;
};

// One element's symbology.  Fields in the order of the record as the engine defines it.
struct PQLIB_SYMBOLOGY {
    PQLIB_TEXT<PQSYMB_NAME_SIZE> levelName;  // level (feature: the standard level, may be a pattern)
    uint32_t colour;                   // 0-255, extended from 256, or a sentinel
    uint8_t colourRGB[3];              // red, green, blue of the colour
    uint32_t weight;                   // 0-31 or a sentinel
    PQLIB_TEXT<PQSYMB_STYLE_SIZE> lineStyleName;  // name, "ByLevel", "ByCell", or a standard number
    int32_t elementType;               // host element type number
    PQLIB_TEXT<64> elementTypeName;          // display name of the type
    uint8_t isOpen;                    // a linear element that is not closed
    double annotationScale;            // annotation scale of a cell
    int32_t annotationScaleOn;         // the cell's annotation scale is on
    PQLIB_TEXT<PQSYMB_NAME_SIZE> cellName;
    PQLIB_TEXT<PQSYMB_NAME_SIZE> cellLibrary;  // library the cell comes from
    uint32_t cellFlags;                // PQSYMB_CELLFLAG_*
    int32_t cellKind;                  // PQSYMB_CELLKIND_* (the cell kind word of stored tables)
    int32_t dataFieldCount;            // enter-data fields of a cell
    PQLIB_TEXT<PQSYMB_STRING_SIZE> dataFields;  // enter-data-field texts (feature: the pattern list)
    // text data
    PQLIB_TEXT<PQSYMB_FONT_SIZE> fontName;
    int32_t fontGroup;
    double textWidth, textHeight;
    double lineSpacing;
    int32_t lineSpacingType;           // 0 Exact, 1 Automatic, 2 From Line Top, 3 At Least
    PQLIB_TEXT<PQSYMB_NAME_SIZE> textStyleName;  // "Style (none)" means no text style
    uint32_t textStyleOverrides;       // override bits of the text style
    double slant;                      // degrees
    uint32_t textColour;               // override colour, PQSYMB_COLOUR_NONE when none
    PQLIB_TEXT<PQSYMB_STRING_SIZE> textString;  // the text (feature: its string patterns)
    int32_t textCase;                  // 0 any, 1 lower case, 2 upper case
    int32_t textFrame;                 // multi-line text frame number
    int32_t justification;             // text justification code
    int32_t textOrientation;           // 0 in line, 1 above, 2 horizontal
    PQLIB_TEXT<PQSYMB_NAME_SIZE> multilineStyleName;
    // dimension data
    PQLIB_DIMSYMBOLOGY dim;
    // fill
    uint32_t fillColour;
    int32_t fillType;                  // 0 none, 1 opaque, 2 outlined
    PQLIB_HATCHSYMBOLOGY hatch;
    // element properties
    int32_t graphicGroup;
    int32_t elementClass;              // 0-6, see the class names
    uint8_t locked, isNew, modified, viewIndependent;
    uint32_t attributeId;              // signature of the first user-defined linkage
    uint32_t linkageSignatures[PQSYMB_MAX_LINKAGES + 1];  // in order, ended by 0
    uint32_t userDataSize;
    uint8_t userData[PQSYMB_USERDATA_SIZE];
    double lineStyleScale;             // 1.0 when none is set
    PQLIB_TEXT<PQSYMB_NAME_SIZE> fileModelName;  // display name of the design file and model
    double sizeKB;                     // dynamic memory size in KB (bytes / 1024, truncated)
    double componentCount;
    int32_t annotationScaleState;      // 1 when annotation scale applies
    uint8_t elementHeader[32];         // the element's first 32 bytes
    double tagCount;
    PQLIB_TEXT<255> tagSetNames;
    PQLIB_TEXT<767> tagNames;
    PQLIB_TEXT<511> tagValues;
    PQLIB_TEXT<511> tagSymbology;
    int32_t tagSymbologyCount;
    // one character a tag, parallel to tagNames: its value type ('1' text, '2' short, '3' long,
    // '4' double) and whether it is displayed ('1') or not ('0')
    PQLIB_TEXT<256> tagTypes;
    PQLIB_TEXT<256> tagDisplay;
    PQLIB_TEXT<767> itemTypes;
    double scaleX, scaleY, scaleZ;
    double origin[3];
    double angleX, angleY, angleZ;     // degrees
    double rangeLow[3], rangeHigh[3];
    int32_t applicationType;           // PQSYMB_APP_*
    // cells: the components' checksums as the cell-library cache computes them for a library
    // definition (comSymbMatchCellCache_checksumsOf), and when the cell was placed or last changed
    // (seconds since 1970)
    uint32_t cellGeometryChecksum, cellLevelChecksum;
    double cellDate;
};

// ---- Colours, weights, line styles --------------------------------------------------------

// The colour as text: 0-255 "%d"; ByLevel "ByLevel", or "(%d) ByLevel" with the level's colour
// when levelColour is given; ByCell "ByCell"; an extended colour "%d,%d,%d" from rgb, or "%d"
// of the number when rgb is not given.  Returns PQLIB_SUCCESS.
int pqSymb_getColourAsString(std::string& out, uint32_t colour, const uint8_t* rgb,
                             const uint32_t* levelColour);
// Reads a colour text back: "%d" 0-255, "r,g,b" (an extended colour numbered
// PQSYMB_COLOUR_RGB_BASE + bytes, rgb filled), ByLevel, ByCell (comSymb_isByLevel/ByCell), or
// "(%d) ByLevel".  PQLIB_ERROR, outputs untouched, for anything else.
int pqSymbology_getColourFromString(const char* text, uint32_t& colour, uint8_t rgb[3]);
// The weight as text: "%d", "ByLevel" / "(%d) ByLevel", "ByCell".
int pqSymbology_getWeightAsString(std::string& out, uint32_t weight, const uint32_t* levelWeight);
// Reads "%d" 0-31, ByLevel, ByCell, "(%d) ByLevel".
int pqSymbology_getWeightFromString(const char* text, uint32_t& weight);
// The line style as text: the name as stored, or "(%s) ByLevel" with the level's style name.
int pqSymbology_getStyleAsString(std::string& out, const char* styleName, const char* levelStyleName);
// The number of a style name: 0-7 for standard styles, the sentinels for ByLevel and ByCell,
// PQSYMB_STYLE_CUSTOM for any other name (and for an empty one).
int32_t pqSymbology_getStyleNumber(const char* styleName);

// ---- Names of codes -----------------------------------------------------------------------

// Class name 0-6; anything else gives "Primary" and PQLIB_ERROR.
int pqSymb_getClassAsString(std::string& out, int elementClass);
// Class number of a class name (case ignored) or a number 0-6; -1 when neither.
int pqSymbology_getClassFromString(const char* text);

// The name the record keeps for no style.
constexpr const char* PQSYMB_NO_STYLE = "Style (none)";
