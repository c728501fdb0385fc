// The application's own housekeeping keyins: unloading itself, restarting the host's current
// command, and clearing the user's saved settings.
//
// This module owns no state.
#pragma once

#include <string>

// KESTRALINE UNLOAD: queues the host's unload of this application (it takes effect once the
// current command has returned).
void cmd_kestraline_unload(const std::string& unparsed);
// KESTRALINE RESTART: starts the host's current placement command again from its first step;
// with none running, the default command.
void cmd_kestraline_restart(const std::string& unparsed);
// KESTRALINE CLEAR SETTINGS: deletes the user's settings file, so that the next load starts from
// the built-in defaults, and keeps this session from writing it back at unload.
void cmd_kestraline_clear_settings(const std::string& unparsed);
