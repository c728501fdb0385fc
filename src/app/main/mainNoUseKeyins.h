// The keyins of the command table whose work belongs to something this host does not have: the
// feature table editor (FTE, FTEDIALOG, FTELIST, FTEMENU), which needs the graphical editor of
// another program, and the reordering of tool windows (TOOLS REORDERWINDOWS), on a host without
// windows; and ELEMENT, meant to act on an element named by its file position for a tool that
// sends it, where no tool of this host sends it and it has no action of its own.  Each answers
// with one status line saying what it would do and why there is nothing to
// do here (the line reaches the terminal and the session log); the exit status is not touched.
//
// This module owns no state.
#pragma once

#include <string>

void cmd_kestraline_fte(const std::string& unparsed);
void cmd_kestraline_ftedialog(const std::string& unparsed);
void cmd_kestraline_ftelist(const std::string& unparsed);
void cmd_kestraline_ftemenu(const std::string& unparsed);
void cmd_kestraline_tools_reorderwindows(const std::string& unparsed);
void cmd_kestraline_element(const std::string& unparsed);
