// Text styles and dimension styles of a design file, by name and by id, and the per-element
// dimension settings that override a dimension style.  This module owns the two style tables;
// a style's properties are stored as a JSON object so that files stay readable and a property
// added later does not change the table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/hostElm.h"

struct HostDgnFile;

// Text-style properties an element may override (HostElmInfo::overrideMask).
constexpr uint32_t HOST_TEXTOVR_UNDERLINE = 0x0001;
constexpr uint32_t HOST_TEXTOVR_OVERLINE = 0x0002;
constexpr uint32_t HOST_TEXTOVR_JUSTIFICATION = 0x0004;
constexpr uint32_t HOST_TEXTOVR_CHARSPACING = 0x0008;
constexpr uint32_t HOST_TEXTOVR_SLANT = 0x0010;
constexpr uint32_t HOST_TEXTOVR_BOLD = 0x0020;
constexpr uint32_t HOST_TEXTOVR_FONTSTYLE = 0x0040;
constexpr uint32_t HOST_TEXTOVR_LINESPACING = 0x0080;
constexpr uint32_t HOST_TEXTOVR_LINESPACINGTYPE = 0x0100;
constexpr uint32_t HOST_TEXTOVR_WIDTH = 0x0200;
constexpr uint32_t HOST_TEXTOVR_HEIGHT = 0x0400;
constexpr uint32_t HOST_TEXTOVR_COLOUR = 0x0800;
constexpr uint32_t HOST_TEXTOVR_FONT = 0x1000;
constexpr uint32_t HOST_TEXTOVR_MISC = 0x2000;

struct HostTextStyle {
    uint32_t id = 0;  // 0 on create: the next free id
    std::string name;
    uint32_t font = 0;
    double width = 0, height = 0;
    double lineSpacing = 0;
    int lineSpacingType = 0;  // 0 exact, 1 automatic, 2 from line top, 3 at least
    double slant = 0;         // degrees
    double charSpacing = 0;
    uint32_t colour = 0;
    bool colourOn = false;  // the style sets a colour
    int justification = 0;
    bool underline = false, overline = false, bold = false, italic = false;
};

struct HostDimTerminator {
    int kind = 0;  // 0 default, 1 symbol, 2 cell, 3 none
    uint32_t font = 0;
    uint32_t character = 0;
    std::string cell;
};

struct HostDimStyle {
    uint32_t id = 0;
    std::string name;
    double stackOffset = 0;
    bool extensionLines = true;
    uint32_t extColour = HOST_COLOUR_BYLEVEL, extWeight = HOST_WEIGHT_BYLEVEL, extStyle = HOST_STYLE_BYLEVEL;
    double extOffset = 0, extOverlap = 0;
    int arrowhead = 0;  // 0 open, 1 closed, 2 filled
    double termWidth = 0, termHeight = 0, termMinLeader = 0;
    uint32_t termColour = HOST_COLOUR_BYLEVEL, termWeight = HOST_WEIGHT_BYLEVEL, termStyle = HOST_STYLE_BYLEVEL;
    int orientation = 0;
    double termCellScale = 1;
    HostDimTerminator arrow, origin, stroke, note;
    int location = 0;
    int justification = 0;  // 0 left, 1 centre > right, 2 right, 3 centre > left
    int textFrame = 0, notesTextFrame = 0;
    double textHorizMargin = 0, textVertMargin = 0;
    uint32_t font = 0;
    std::string textStyle;  // "" none
    uint32_t textColour = HOST_COLOUR_BYLEVEL, textWeight = HOST_WEIGHT_BYLEVEL;
    double textWidth = 0, textHeight = 0;
    double dimScale = 1;
    bool annotationScale = false;
};

// Numbers of the dimension-style properties an element may override (HostDimSetting::id).
enum HostDimProp : uint16_t {
    HOST_DIMPROP_STACKOFFSET = 1,
    HOST_DIMPROP_EXTOFFSET = 2,
    HOST_DIMPROP_EXTOVERLAP = 3,
    HOST_DIMPROP_TERMWIDTH = 4,
    HOST_DIMPROP_TERMHEIGHT = 5,
    HOST_DIMPROP_TERMMINLEADER = 6,
    HOST_DIMPROP_TEXTWIDTH = 7,
    HOST_DIMPROP_TEXTHEIGHT = 8,
    HOST_DIMPROP_TEXTHORIZMARGIN = 9,
    HOST_DIMPROP_TEXTVERTMARGIN = 10,
    HOST_DIMPROP_DIMSCALE = 11,
    HOST_DIMPROP_TEXTCOLOUR = 12,
    HOST_DIMPROP_EXTCOLOUR = 13,
    HOST_DIMPROP_TERMCOLOUR = 14,
    HOST_DIMPROP_FONT = 15,
    HOST_DIMPROP_ARROWHEAD = 16,
    HOST_DIMPROP_JUSTIFICATION = 17,
    HOST_DIMPROP_TEXTFRAME = 18,
    HOST_DIMPROP_EXTENSIONLINES = 19,
};
// The JSON name of a dimension property ("stackOffset" ...), "" when unknown; and back (0).
std::string hostSymbStyle_dimPropName(uint16_t id);
uint16_t hostSymbStyle_dimPropFromName(const std::string& name);
// Whether a dimension property holds a colour (text, extension-line, terminator colour).
bool hostSymbStyle_isDimColourProp(uint16_t id);
// A style with an element's settings applied.
HostDimStyle hostSymbStyle_applyDimSettings(const HostDimStyle& style, const std::vector<HostDimSetting>& settings);

int hostSymbStyle_addTextStyle(HostDgnFile* file, HostTextStyle& style, std::string* err);
int hostSymbStyle_textStyleById(HostDgnFile* file, uint32_t id, HostTextStyle& out);
int hostSymbStyle_textStyleByName(HostDgnFile* file, const std::string& name, HostTextStyle& out);
std::vector<HostTextStyle> hostSymbStyle_textStyles(HostDgnFile* file);

int hostSymbStyle_addDimStyle(HostDgnFile* file, HostDimStyle& style, std::string* err);
int hostSymbStyle_dimStyleById(HostDgnFile* file, uint32_t id, HostDimStyle& out);
int hostSymbStyle_dimStyleByName(HostDgnFile* file, const std::string& name, HostDimStyle& out);
std::vector<HostDimStyle> hostSymbStyle_dimStyles(HostDgnFile* file);

// JSON forms of the styles (the stored form and the authoring form).  fromJson names the first
// wrong field in err.
nlohmann::json hostSymbStyle_textToJson(const HostTextStyle& s);
int hostSymbStyle_textFromJson(const nlohmann::json& j, HostTextStyle& out, std::string* err);
nlohmann::json hostSymbStyle_dimToJson(const HostDimStyle& s);
int hostSymbStyle_dimFromJson(const nlohmann::json& j, HostDimStyle& out, std::string* err);
