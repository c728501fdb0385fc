// Symbology tables of a design file other than levels and styles: the 256-entry colour table
// with colour look-up (indexed and extended colours), the names of custom line styles, and the
// fonts (number, name, font group).  This module owns those three tables.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct HostDgnFile;

struct HostRgb {
    uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const HostRgb&) const = default;
};

using HostColourTable = std::array<HostRgb, 256>;

// The table a new design file starts with.
HostColourTable hostSymb_defaultColourTable();

int hostSymb_getColourTable(HostDgnFile* file, HostColourTable& out);
// Replaces the colour table and calls the colour-table-changed callbacks.
int hostSymb_setColourTable(HostDgnFile* file, const HostColourTable& table, std::string* err);
// Red, green and blue of a colour value: an index looks in the table, an extended colour carries
// its own.  By-level and by-cell have no colour of their own: HOST_ERROR.
int hostSymb_colourRgb(HostDgnFile* file, uint32_t colour, HostRgb& out);
// The extended colour value of red, green and blue (0x01000000 | 0xRRGGBB).
uint32_t hostSymb_extendedColour(HostRgb rgb);
bool hostSymb_isExtendedColour(uint32_t colour);
// Whether a value is a colour of the one numbering: 0-255, extended, by level or by cell.
bool hostSymb_isValidColour(uint32_t colour);
// A colour of the numbering that format-version-1 files used (extended = 256 + 0xRRGGBB) in the
// one numbering; indexes and the by-level and by-cell values are kept.
uint32_t hostSymb_colourFromLegacy(uint32_t colour);

struct HostLineStyle {
    uint32_t number = 0;  // custom styles: not 0-7 and not the by-level/by-cell sentinels
    std::string name;
};

// Adds a custom line style; number 0 takes the next free custom number (from 8).
int hostSymb_addLineStyle(HostDgnFile* file, HostLineStyle& style, std::string* err);
int hostSymb_lineStyleByName(HostDgnFile* file, const std::string& name, HostLineStyle& out);
int hostSymb_lineStyleByNumber(HostDgnFile* file, uint32_t number, HostLineStyle& out);
std::vector<HostLineStyle> hostSymb_lineStyles(HostDgnFile* file);
// A style value as text: "0".."7", "ByLevel", "ByCell", a custom style's name (its number when
// the name is unknown).
std::string hostSymb_lineStyleText(HostDgnFile* file, uint32_t style);

struct HostFont {
    uint32_t number = 0;
    std::string name;
    int fontGroup = 0;
};

int hostSymb_addFont(HostDgnFile* file, const HostFont& font, std::string* err);
int hostSymb_fontByNumber(HostDgnFile* file, uint32_t number, HostFont& out);
// A font by name (without regard to case) in a font group; group -1 takes any group.
int hostSymb_fontByName(HostDgnFile* file, const std::string& name, int fontGroup, HostFont& out);
std::vector<HostFont> hostSymb_fonts(HostDgnFile* file);
