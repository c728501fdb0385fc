// Process-level helpers of the application: ending the host process on a critical error,
// polling the user's abort request during long operations, and the switch of the fence hook
// (kept in gMainState).
#pragma once

#include <string>

// Tells the message (when given) as a database error (errorMsg_logDBError: a box in graphics
// mode, the error-message log in batch), with the database's reason when the last statement
// failed, writes it to the general log too, then ends the host process with status 1.
[[noreturn]] void mainUtility_criticalError(const std::string& message);

// Whether the user asked to abort: false when no abort is pending; true at once when ask is
// false; otherwise asks the message as a Yes/No question: Yes gives true, No re-arms the abort
// detection and gives false.
bool mainUtility_handleUserAbort(const std::string& message, bool ask);

// Whether the hook on fence changes acts (the fence items of the dialogs follow the fence).
void mainUtility_setFenceHookEnabled(bool enabled);
bool mainUtility_checkFenceHookEnabled();
