#include "app/main/mainHooksUnload.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/featuretables/ftmStorage.h"
#include "app/ground/comConfig.h"
#include "app/ground/mainSettings.h"
#include "app/ground/mainSettingsFile.h"
#include "app/ground/mainState.h"
#include "app/log/comLog.h"
#include "app/log/errorMsg.h"
#include "app/main/mainHooks.h"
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

std::vector<std::pair<MainUnloadRelease, MainUnloadReleaseFunc>>& releases() {
    static std::vector<std::pair<MainUnloadRelease, MainUnloadReleaseFunc>> list;
    return list;
}

void runReleases(MainUnloadRelease when) {
    // A copy: a release function may add another one.
    const auto list = releases();
    for (const auto& [moment, release] : list)
        if (moment == when) release();
}

// ---- The unload sequence, in the order mainHooks_unload runs it ----

void openShutdownLog(int reason) {
    comLog_begin(SHUTDOWN_LOG, 0);
    std::string why;
    pqDebug_mdlUnloaded(&why, reason);
    comLog_printf(true, 0, "%s", why.c_str());
    gMainState.unloading = 1;
}

// Every window of the application, docked ones included.
void closeApplicationWindows() { hostDialog_closeAll(); }

void freeSessionResources() {
    usersFile_destroyUserList();
    runReleases(MainUnloadRelease::SessionResources);
}

void disconnectFeatureTableDatabase() {
    pqDB_disconnectDatabase();
    pqDB_setMessageFunction(nullptr);
    ftmStorage_setStorageType(FTM_STORAGE_FILE);
    ftmStorage_clearTablesLoadedFunctions();
}

// The drawing scale variable and the list values the configuration gave gSettings.
void forgetConfiguration() {
    comConfig_undefineVariables();
    comConfig_freeVariables(&gSettings);
}

void freeTableLists() { runReleases(MainUnloadRelease::TableLists); }

// The host's window area needs no re-organising here: its windows are the application's own
// dialogs, closed above.
void closeResourceFile() {
    if (gMainState.resourceHandle <= 0) return;
    comLog_printf(true, 0, "Closing session, freeing MDL resource handle %d.", gMainState.resourceHandle);
    hostRsc_closeFile(gMainState.resourceHandle);
    gMainState.resourceHandle = 0;
}

void closeShutdownLog() {
    comLog_end(SHUTDOWN_LOG, 0);
    errorMsg_closeLog();
}

}  // namespace

void mainHooksUnload_addRelease(MainUnloadRelease when, MainUnloadReleaseFunc release) {
    if (!release) return;
    auto& list = releases();
    if (std::find(list.begin(), list.end(), std::make_pair(when, release)) == list.end())
        list.emplace_back(when, release);
}

void mainHooksUnload_clearReleases() { releases().clear(); }

int mainHooks_unload(int reason) {
    openShutdownLog(reason);
    // No host event reaches the application from here on.
    mainHooks_release();
    closeApplicationWindows();
    freeSessionResources();
    main_saveSettingsFile();
    disconnectFeatureTableDatabase();
    forgetConfiguration();
    freeTableLists();
    hostActive_startDefaultCommand();
    closeResourceFile();
    closeShutdownLog();
    // When the host is already unloading the application this changes nothing.
    hostApp_scheduleUnload(MAIN_TASK_NAME);
    return 0;
}
