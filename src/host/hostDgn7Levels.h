// The names of a DGN version 7 drawing's levels.  Version 7 numbers its levels 1-63 and keeps no
// names in the drawing; an office keeps them in a level-name file, named by the configuration
// variable KESTRALINE_DGN7_LEVEL_NAMES (or, where no configuration defines it, the environment
// variable of that name).  Reading a drawing names its levels from that file
// ("Level N" for a number it does not list); writing one accepts those names for their numbers.
//
// The file is text (UTF-8, a byte-order mark allowed), one level a line: the number, then a blank,
// a tab, ',' or '=', then the name ("12 ROAD-CL", "12,ROAD-CL").  Blank lines and lines starting
// with '#' or ';' are skipped.  A number outside 1-63 or given twice, an empty name, a name given
// twice (in any case) or longer than 255 bytes is refused with the file, line and reason.
// Nothing is kept between calls.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// Index: the level number; "" where the file names none.
using HostDgn7LevelNames = std::array<std::string, 64>;

// Reads the names from the text of a level-name file; `where` names the file in errors
// ("'PATH', line N: reason").
int hostDgn7Levels_parse(const std::string& text, const std::string& where, HostDgn7LevelNames* names, std::string* err);
// The names in force: from the file KESTRALINE_DGN7_LEVEL_NAMES names (configuration first, then
// the environment), or none when it is not defined or empty.  HOST_ERROR when a named file cannot be read or is refused.
int hostDgn7Levels_configured(HostDgn7LevelNames* names, std::string* err);
// A level's name: the file's, or "Level N".
std::string hostDgn7Levels_nameOf(const HostDgn7LevelNames& names, uint32_t level);
