// The level query of the conform pass (KESTRALINE LEVEL <name>): looks up a level of the active
// model's file by name (without regard to case) and tells its id, its code and whether it is
// displayed in each open view.  The answer is data and goes to stdout; a missing argument, no
// active model or an unknown level is an error shown to the user (the keyin fails).
//
// This module owns no state.
#pragma once

#include <string>

// The answer for the level named `name` in the file of the active model: the lines the keyin
// prints.  HOST_ERROR with the message in *error when there is no active model or no such level.
int conformLevelQuery_describe(const std::string& name, std::string* text, std::string* error);

void cmd_kestraline_level(const std::string& unparsed);
