// The symbology values with a meaning of their own: "by level" and "by cell" for line styles,
// weights and colours, as stored in elements and as the active parameters carry them, and the
// one colour numbering used everywhere: 0-255 an index into the colour table, 0x01000000 |
// 0xRRGGBB an extended colour that carries its own red, green and blue (low three bytes), and
// the by-level and by-cell values.
#pragma once

#include <cstdint>

constexpr uint32_t HOST_STYLE_BYLEVEL = 0x7FFFFFFF;
constexpr uint32_t HOST_STYLE_BYCELL = 0x7FFFFFFE;
constexpr uint32_t HOST_WEIGHT_BYLEVEL = 0xFFFFFFFF;
constexpr uint32_t HOST_WEIGHT_BYCELL = 0xFFFFFFFE;
constexpr uint32_t HOST_COLOUR_BYLEVEL = 0xFFFFFFFF;
constexpr uint32_t HOST_COLOUR_BYCELL = 0xFFFFFFFE;
constexpr uint32_t HOST_COLOUR_NONE = 0xFFFFFFFF;  // text override colour: none

// Extended colours: HOST_COLOUR_EXTENDED | 0xRRGGBB.
constexpr uint32_t HOST_COLOUR_EXTENDED = 0x01000000;
constexpr uint32_t HOST_COLOUR_RGB_MASK = 0x00FFFFFF;
// Design files of format version 1 numbered extended colours 256 + 0xRRGGBB.
constexpr uint32_t HOST_COLOUR_LEGACY_BASE = 256;
