// The application's entry: the numbered load sequence the host runs when it loads the
// application, and the definition that makes the application known to the host.  Every step
// writes its numbered line to the startup log, so a support engineer can see how far a failed
// start got.
#pragma once

#include <string>

// The load sequence.  argv: the application's own file path, the loading context ("MS_INITAPPS"
// in a non-graphical session), then the options (-ij<job>, -il<log>, -icertify, a design file).
int MdlMain(int argc, char** argv);

// Makes the application known to the host under its task name, with its file in the host's
// folder for applications: hostDir + "mdlapps/kestraline.ma" (its resource file beside it).
int mainLoad_define(const std::string& hostDir);

// ---- Starting with the host ----
// The start-up file that makes the host load the application when it starts:
// "$(MSDIR)config/appl/Kestraline Startup.cfg" ('/' separators; "" when it cannot be expanded).
std::string mainLoad_startupFilePath();
// Whether the application starts with the host (its start-up file exists).
bool mainLoad_startsWithHost();
// Writes (on) or removes (off) the start-up file, whole or not at all, and keeps the saved
// AutoStart setting in step.  HOST_ERROR, with the reason shown, when the file cannot be changed.
int mainLoad_setStartWithHost(bool on);
// AUTOSTART [ON|OFF] [QUIET]: switches starting with the host; without ON or OFF it toggles,
// asking first unless QUIET is given.  QUIET alone switches it off: another edition that the
// user chose over this one sends it so.
void cmd_kestraline_autostart(const std::string& unparsed);
