// The symbology values with a meaning of their own: "by level" and "by cell" for line styles,
// weights and colours, as stored in elements and as the active parameters carry them.
#pragma once

#include <cstdint>

constexpr uint32_t HOST_STYLE_BYLEVEL = 0x7FFFFFFF;
constexpr uint32_t HOST_STYLE_BYCELL = 0x7FFFFFFE;
constexpr uint32_t HOST_WEIGHT_BYLEVEL = 0xFFFFFFFF;
constexpr uint32_t HOST_WEIGHT_BYCELL = 0xFFFFFFFE;
constexpr uint32_t HOST_COLOUR_BYLEVEL = 0xFFFFFFFF;
constexpr uint32_t HOST_COLOUR_BYCELL = 0xFFFFFFFE;
constexpr uint32_t HOST_COLOUR_NONE = 0xFFFFFFFF;  // text override colour: none
