// The cell chooser of drafting at the terminal (KESTRALINE CHOOSECELL [filter]): lists the cells
// of the cell libraries attached to the active design file whose names match the filter ('*' and
// '?', case ignored; no filter lists them all), one "library<TAB>cell" line each on stdout.  No
// design file, no library attached, a library that cannot be read, or no match is told as an
// error.
//
// This module owns no state.
#pragma once

#include <string>
#include <vector>

// The "library<TAB>cell" lines for a filter.  HOST_ERROR with *error when there is nothing to list.
int draftChooseCell_list(const std::string& filter, std::vector<std::string>* lines, std::string* error);

void cmd_kestraline_choosecell(const std::string& unparsed);
