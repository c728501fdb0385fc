/*
 * Runs the unload sequence in numbered steps, framed by a shutdown log opened first and closed
 * near the end. The order matters: windows close and users are freed before settings are saved,
 * database and feature-table hooks are detached before configuration variables go, and the unload
 * itself is requested last.
 */
#include "app/main/mainUnload.h"

#include "app/featuretables/ftmStorage.h"
#include "app/main/comConfig.h"
#include "app/main/comLog.h"
#include "app/main/errorMsg.h"
#include "app/main/mainSettings.h"
#include "app/main/mainSettingsFile.h"
#include "app/main/mainState.h"
#include "app/users/usersFile.h"
#include "host/hostActive.h"
#include "host/hostApp.h"
#include "host/hostDialog.h"
#include "host/hostRsc.h"
#include "host/hostStatus.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqDebug.h"

namespace {
constexpr const char* SHUTDOWN_LOG = "Kestraline Shutdown Log";
}

int mainHooks_unload(int reason) {
    // 1.
    comLog_begin(SHUTDOWN_LOG, 0);
    std::string why;
    pqDebug_mdlUnloaded(&why, reason);
    comLog_printf(true, 0, "%s", why.c_str());
    // The flag is set before anything is torn down, so code checking it during the steps below
    // sees that unloading has begun.
    gMainState.unloading = 1;
    // 2.
    hostDialog_closeAll();
    // 3.
    users_destroyUserList();
    // 4.
    main_saveSettingsFile();
    // 5.
    pqDB_disconnectDatabase();
    pqDB_setMessageFunction(nullptr);
    ftm_setStorageType(FTM_STORAGE_FILE);
    ftm_clearTablesLoadedFunctions();
    // 6.
    comConfig_undefineVariables();
    comConfig_freeVariables(&gSettings);
    // 8.
    hostActive_startDefaultCommand();
    // 9.
    if (gMainState.resourceHandle > 0) {
        comLog_printf(true, 0, "Closing session, freeing MDL resource handle %d.", gMainState.resourceHandle);
        hostRsc_closeFile(gMainState.resourceHandle);
        gMainState.resourceHandle = 0;
    }
    // 10.
    comLog_end(SHUTDOWN_LOG, 0);
    errorMsg_closeLog();
    // 11.  When the host is already unloading the application this changes nothing.
    hostApp_scheduleUnload(MAIN_TASK_NAME);
    return 0;
}
