/*
 * Maps a host unload reason code to its label through a fixed switch and formats one shutdown-log
 * line; codes outside the table keep the unknown label, so -7 gives "System terminated. Unknown
 * termination: -7".
 */
#include "pqlib/pqDebug.h"

#include <cstdio>

#include "host/hostStatus.h"

int pqDebug_mdlUnloaded(std::string* text, int reason) {
    if (!text) return HOST_ERROR;
    const char* what = "Unknown termination";
    switch (reason) {
        case -6: what = "Unloading app domain"; break;
        case -5: what = "Entering restricted rights"; break;
        case -4: what = "Unload UI servers"; break;
        case -3: what = "Library unload"; break;
        case -2: what = "Shutdown"; break;
        case -1: what = "Fatal error"; break;
        case 1: what = "Shutdown Command"; break;
        case 2: what = "Exit"; break;
        case 3: what = "Terminate by app"; break;
        case 4: what = "Exception"; break;
        default: break;
    }
    // Ample for the longest label plus any int with its sign.
    char line[128];
    std::snprintf(line, sizeof line, "System terminated. %s: %d\n", what, reason);
    *text = line;
    return HOST_SUCCESS;
}
