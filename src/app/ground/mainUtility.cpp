/*
 * Forwards critical errors, polls the host's abort request, and keeps the fence-hook switch in
 * gMainState.
 */
#include "app/ground/mainUtility.h"

#include "app/ground/mainState.h"
#include "app/log/errorMsg.h"
#include "host/hostUi.h"

void mainUtility_criticalError(const std::string& message) { errorMsg_exitCritical(message); }

bool mainUtility_handleUserAbort(const std::string& message, bool ask) {
    if (!hostUi_abortPending()) return false;
    if (!ask) return true;
    // With nobody to answer (a batch session) the abort stands.
    if (hostUi_question("main.userAbort", message, true)) return true;
    // Answering No clears the pending abort so that later polls report only a new request.
    hostUi_clearAbort();
    return false;
}

void mainUtility_setFenceHookEnabled(bool enabled) { gMainState.fenceHookEnabled = enabled ? 1 : 0; }
bool mainUtility_checkFenceHookEnabled() { return gMainState.fenceHookEnabled != 0; }
