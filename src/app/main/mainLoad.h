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

// Publishes the dialog-hook table: the hooks of the parts built so far.
int mainHooks_publishHooks();
