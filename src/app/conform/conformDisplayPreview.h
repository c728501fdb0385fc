// The conform pass's display-preview setting (gSettings.conform.display.iDisplayPreview, saved
// with the settings): whether the candidate feature is previewed while conforming.  KESTRALINE
// DIALOG DISPLAYPREVIEW switches it, or sets it with the argument ON or OFF, and says the new state
// on the status line.
//
// This module owns no state.
#pragma once

#include <string>

// The state the argument asks for: "" switches the current one, ON / OFF (case ignored) set it.
// False with *error for any other argument.
bool conformDisplayPreview_wanted(const std::string& argument, bool current, bool* wanted, std::string* error);

void cmd_kestraline_dialog_displaypreview(const std::string& unparsed);
