// The few services of other modules that the command handlers use, in the form they use them:
// telling the user something (errorMsg), writing a line to the support log (comLog), and the
// settings file (mainSettingsFile, gSettings).
//
// This module owns no state.
#pragma once

#include <string>

enum class CmdSupportBox { Information, Warning, OKCancel };

// Shows a message through the application's message function (a box in graphics mode, the
// error-message log in non-graphical mode).  The id is a short stable key by which scripted
// answers find the box.  Returns true for OK (a logged message answers OK).
bool cmdSupport_message(const std::string& id, const std::string& text, CmdSupportBox box);

// Tells the user that a privilege ("Administrator") is missing.
void cmdSupport_noPrivilege(const char* privilegeName);

// Writes one line to the application's support log (when a log block is open).
void cmdSupport_log(const std::string& line);

// The path of the user's settings file; HOST_ERROR when it cannot be built.
int cmdSupport_settingsFilePath(std::string* path);

// Stops the settings from being written back at unload (after the user cleared them).
void cmdSupport_blockSettingsSave();
