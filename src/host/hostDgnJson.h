// Design files as JSON: authoring a design file from a JSON description (units, levels, colour
// table, line styles, fonts, text and dimension styles, tag sets, item-type libraries, cell
// libraries, and per model its references and elements), writing a design file back as JSON
// that imports to the same elements, and the summary that `kestraline dgn info` prints.
// The import is hostDgnJsonRead (the document, tables and models) and hostDgnJsonReadElm (one
// element, by its type); dump and info are hostDgnJsonWrite.  An import builds the new file beside
// the target and renames it into place only when every
// part was read, so a bad JSON file leaves nothing behind and never half-writes a design file.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/hostElmdscr.h"
#include "host/hostSymbStyle.h"

struct HostDgnFile;
struct HostModelRef;

// The JSON names of a text's override bits (HOST_TEXTOVR_*), as dump writes them and import reads
// them.
struct HostDgnJsonOverride {
    const char* name;
    uint32_t bit;
};
inline constexpr HostDgnJsonOverride HOST_DGNJSON_TEXT_OVERRIDES[] = {
    {"underline", HOST_TEXTOVR_UNDERLINE}, {"overline", HOST_TEXTOVR_OVERLINE},  {"justification", HOST_TEXTOVR_JUSTIFICATION},
    {"charSpacing", HOST_TEXTOVR_CHARSPACING}, {"slant", HOST_TEXTOVR_SLANT},    {"bold", HOST_TEXTOVR_BOLD},
    {"fontStyle", HOST_TEXTOVR_FONTSTYLE},     {"lineSpacing", HOST_TEXTOVR_LINESPACING},
    {"lineSpacingType", HOST_TEXTOVR_LINESPACINGTYPE}, {"width", HOST_TEXTOVR_WIDTH}, {"height", HOST_TEXTOVR_HEIGHT},
    {"colour", HOST_TEXTOVR_COLOUR},           {"font", HOST_TEXTOVR_FONT},          {"misc", HOST_TEXTOVR_MISC},
};

// The JSON format version written by dump and accepted by import.
constexpr int HOST_DGNJSON_VERSION = 1;

// Builds the design file outPath from a JSON file.  An existing outPath is refused unless
// replace is set.  Errors name the JSON file and the JSON path of the wrong field.
int hostDgnJson_import(const std::string& jsonPath, const std::string& outPath, bool replace, std::string* err);
// The same from JSON text; sourceName is the name used in messages.
int hostDgnJson_importText(const std::string& text, const std::string& sourceName, const std::string& outPath, bool replace,
                           std::string* err);

// Writes the JSON of a whole design file to out, element by element as the models are read, so
// memory stays flat in the size of the file (the layout is the library's own with an indent of
// two, ending in a line break).  withIds adds each element's id and file position (which an
// import ignores).  Damaged elements are reported in err and left out, and strings that are not
// valid UTF-8 are written with U+FFFD and reported by JSON path; the result is then HOST_ERROR
// but out holds everything else.
int hostDgnJson_dump(HostDgnFile* file, bool withIds, std::ostream& out, std::string* err);
// The same document as a JSON value, for callers that want it whole (a small file, a test): it is
// all in memory, so the command-line dump writes to its stream instead.
int hostDgnJson_dump(HostDgnFile* file, bool withIds, nlohmann::json& out, std::string* err);

// Replaces invalid UTF-8 in the strings and keys of a JSON value (each broken sequence becomes
// U+FFFD), so that it can be written out; places gets the JSON path of each string replaced.
// hostDgnJson_dump does this itself and reports the places in err.
void hostDgnJson_replaceInvalidUtf8(nlohmann::json& j, std::vector<std::string>& places, const std::string& path = "");
// The same for one text: the text with U+FFFD for each broken sequence; *replaced says whether
// anything was replaced.
std::string hostDgnJson_validUtf8(const std::string& text, bool* replaced);

// One element (with its components) as JSON, in the words of the file it belongs to.
nlohmann::json hostDgnJson_elementToJson(HostDgnFile* file, const HostElmNode& node);

// Models, references (nested, missing files reported), element counts by type and by property
// (fill, patterns, custom line-style scale, view independence, text frames, dimension kinds), as
// text.  Damage met on the way (tables that cannot be read, elements that do not decode) is
// listed in err and makes the result HOST_ERROR; the counts then leave those elements out.
int hostDgnJson_info(HostDgnFile* file, std::ostream& out, std::string* err);
