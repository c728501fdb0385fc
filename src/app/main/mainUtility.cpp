#include "app/main/mainUtility.h"

#include "app/log/comLog.h"
#include "app/log/errorMsg.h"
#include "app/main/mainState.h"
#include "host/hostApp.h"
#include "host/hostUi.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqStatus.h"

void mainUtility_criticalError(const std::string& message) {
    if (!message.empty()) {
        comLog_printf(true, 0, "CRITICAL ERROR: %s", message.c_str());
        // The database's reason goes with the message when the last statement failed; a failure
        // that has nothing to do with the database is told on its own.
        int status = pqDB_getLastErrorMessage().empty() ? PQLIB_SUCCESS : PQLIB_ERROR;
        errorMsg_logDBError(message, status);
    }
    errorMsg_closeLog();
    hostApp_exitProcess(1);
}

bool mainUtility_handleUserAbort(const std::string& message, bool ask) {
    if (!hostUi_abortPending()) return false;
    if (!ask) return true;
    // With nobody to answer (a batch session) the abort stands.
    if (hostUi_question("main.userAbort", message, true)) return true;
    hostUi_clearAbort();
    return false;
}

void mainUtility_setFenceHookEnabled(bool enabled) { gMainState.fenceHookEnabled = enabled ? 1 : 0; }
bool mainUtility_checkFenceHookEnabled() { return gMainState.fenceHookEnabled != 0; }
