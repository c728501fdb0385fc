// The names of line-spacing types, and the lookup of a code by its name or number that the name
// tables of the symbology record share.  Nothing is kept between calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// A whole unsigned decimal number, blanks around it allowed; false for anything else.
bool comSymbName_readUnsigned(std::string_view text, uint32_t& value);
// The index of a name in a table of names (case ignored), or of a number below the table's size;
// -1 when the text is neither.
int comSymbName_indexOf(const char* const* names, size_t count, const char* text);

// "Exact", "Automatic", "From Line Top", "At Least"; "" for other numbers.
const char* comSymbName_getLineSpaceNameFromType(int type);
// Number of a line-spacing name (case ignored) or number; -1 when neither.
int comSymbName_getLineSpaceTypeFromName(const char* name);
