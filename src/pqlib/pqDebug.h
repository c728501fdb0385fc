// Diagnostic texts of the foundation library: how the host's reasons for unloading an
// application read in the shutdown log.  Owns nothing.
#pragma once

#include <string>

// Sets *text to the line that describes an unload reason, ending with a newline, as
// "System terminated. Exit: 2\n"; unknown reasons read "Unknown termination".  Returns
// HOST_SUCCESS, or HOST_ERROR when text is null.
int pqDebug_mdlUnloaded(std::string* text, int reason);
