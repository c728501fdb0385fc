// Other editions of the application: they are built under other task names and must not run
// beside this one.  At load the user chooses which edition stays (non-graphical sessions keep
// this one).  Choosing the other edition for good removes this edition's start-up file
// ("$(MSDIR)config/appl/Kestraline Startup.cfg") and takes what that file put into the session's
// configuration back out of it.
#pragma once

#include <string>
#include <vector>

struct MainOtherEdition {
    const char* taskName;
    const char* displayName;
};
// The task names looked up among the loaded applications, with their display names.
const std::vector<MainOtherEdition>& mainOtherVersion_editions();

// 0 to go on loading, HOST_ERROR (32768) to stop before the hooks are registered.
int main_checkOtherVersionLoaded();
