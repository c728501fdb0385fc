// The unload sequence: what the parts of the application registered is freed at its moment
// (before the settings are saved, or after the database is disconnected), once each, and the
// shutdown log gives the reason.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/ground/comConfig.h"
#include "app/ground/mainSettings.h"
#include "app/ground/mainState.h"
#include "app/log/comLog.h"
#include "app/log/errorMsg.h"
#include "app/main/mainHooks.h"
#include "app/main/mainHooksUnload.h"
#include "host/hostApp.h"
#include "host/hostCfg.h"
#include "host/hostStatus.h"
#include "host/hostUi.h"
#include "pqlib/pqDB.h"
#include "support/testSupport.h"

namespace {

// Each release call is logged in order with whether the settings file existed and whether the
// database was connected at that moment, so the test can tell when each release ran.
std::vector<std::string> gSeen;
std::string gSettingsFile;

void seen(const char* what) {
    gSeen.push_back(std::string(what) + (std::filesystem::exists(gSettingsFile) ? " after" : " before") +
                    " the settings were saved" + (pqDB_isConnected() ? ", connected" : ""));
}
void releaseSessionImages() { seen("session resources"); }
void releaseReportTables() { seen("table lists"); }

struct MainUnloadTest : ::testing::Test {
    kltest::TempDir dir;
    // The settings directory is where the unload saves Kestraline.xml, so that file appearing
    // marks the settings save. Registrations are cleared, so only this test's registrations run.
    void SetUp() override {
        hostCfg_reset();
        hostUi_reset();
        comLog_reset();
        mainHooksUnload_clearReleases();
        gSeen.clear();
        hostCfg_define("KESTRALINE_LOG_FILE", dir.file("General.log"), HOSTCFG_LEVEL_USER);
        hostCfg_define("KESTRALINE_SETTINGS_DIR", dir.file("settings") + "/", HOSTCFG_LEVEL_USER);
        gSettingsFile = dir.file("settings") + "/Kestraline.xml";
        comConfig_freeVariables(&gSettings);
        mainSettings_applyDefaults(&gSettings, "");
    }
    void TearDown() override {
        mainHooksUnload_clearReleases();
        comConfig_freeVariables(&gSettings);
        mainState_reset();
        comLog_reset();
        errorMsg_closeLog();
        hostApp_reset();
        hostCfg_reset();
        hostUi_reset();
    }
};

// A second registration of the same function, and a null one, add nothing. Session resources are
// released before the settings save and table lists after it, neither while connected.
// mainHooks_unload returns 0, and the shutdown reason of -2 is written inside the begin and end
// lines of the shutdown log.
TEST_F(MainUnloadTest, RegisteredReleasesRunOnceEachAtTheirMoment) {
    mainHooksUnload_addRelease(MainUnloadRelease::TableLists, releaseReportTables);
    mainHooksUnload_addRelease(MainUnloadRelease::SessionResources, releaseSessionImages);
    mainHooksUnload_addRelease(MainUnloadRelease::SessionResources, releaseSessionImages);  // once is enough
    mainHooksUnload_addRelease(MainUnloadRelease::SessionResources, nullptr);
    EXPECT_EQ(mainHooks_unload(-2), 0);
    EXPECT_EQ(gSeen, (std::vector<std::string>{"session resources before the settings were saved",
                                               "table lists after the settings were saved"}));
    EXPECT_EQ(gMainState.unloading, 1);
    std::string log = kltest::readFile(dir.file("General.log"));
    EXPECT_NE(log.find("> ***** Begin log 'Kestraline Shutdown Log' *****\n"), std::string::npos);
    EXPECT_NE(log.find("> System terminated. Shutdown: -2\n"), std::string::npos);
    EXPECT_TRUE(log.ends_with("> ***** End log 'Kestraline Shutdown Log' *****\n\n"));

    // The registrations stay for the next load's unload.
    gSeen.clear();
    // The settings file is removed so the second unload saves it again. Two entries show that the
    // registrations survived the first unload and are still run once each.
    std::filesystem::remove(gSettingsFile);
    mainHooks_unload(3);
    EXPECT_EQ(gSeen.size(), 2u);
}

}  // namespace
