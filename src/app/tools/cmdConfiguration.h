// The configuration keyins (KESTRALINE CONFIGURATION ...): the support tools that show the
// configuration variables in force and how the host reads its configuration files.
//
//   EXPORT [FILTER]   asks for a file ("Export Current Configuration"), writes the variables
//                     whose names match FILTER ('*', '?'; empty: all) and opens the file
//   SHOW NAME         shows one variable: its value, expanded, and the level that defined it
//   DEBUG             composes the command line of the host's configuration listing, lets the
//                     user correct it ("MicroStation Launch Parameters"), runs it with its
//                     output in "$(MS_TEMP)msdebug.txt" and offers to open that file
//
// This module owns no state.
#pragma once

#include <string>

// The command line that DEBUG proposes: the host's executable in its installation folder
// (MSDIR) and the arguments of its configuration listing.
std::string cmdConfiguration_debugCommandLine();

void cmd_kestraline_configuration_export(const std::string& unparsed);
void cmd_kestraline_configuration_show(const std::string& unparsed);
void cmd_kestraline_configuration_debug(const std::string& unparsed);
