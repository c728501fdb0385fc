// The host event hooks, driven through the host's own events: opening and closing a design file
// (the block flag, the configuration-library prompt and its stored answer, the saved drawing
// scale), writing elements (the task log and the last-changed records), attaching, changing
// and detaching a border sheet, an undo, the fence hook and SETFENCETOGGLE, the workspace hook,
// and nothing reaching the application once the hooks are released.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "../featuretables/featureTestTree.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/ftmCheck.h"
#include "app/ground/comConfig.h"
#include "app/ground/mainCommandTable.h"
#include "app/ground/mainSettings.h"
#include "app/ground/mainState.h"
#include "app/ground/mainUtility.h"
#include "app/log/comLog.h"
#include "app/log/mainMode.h"
#include "app/main/mainCommands.h"
#include "app/main/mainHooks.h"
#include "app/main/mainHooksMenu.h"
#include "app/main/mainUtilityCommands.h"
#include "app/tools/dgnData.h"
#include "app/tools/toolsDrawingScale.h"
#include "host/hostCfg.h"
#include "host/hostDgn.h"
#include "host/hostDgnJson.h"
#include "host/hostElm.h"
#include "host/hostElmdscr.h"
#include "host/hostEvent.h"
#include "host/hostFence.h"
#include "host/hostKeyin.h"
#include "host/hostKeyinQueue.h"
#include "host/hostKeyinTable.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostRef.h"
#include "host/hostStatus.h"
#include "host/hostSymb.h"
#include "host/hostUi.h"
#include "host/hostUndo.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"
#include "support/testSupport.h"

namespace fs = std::filesystem;

namespace {

// A shorthand returning a reference to the drawing-scale settings, so tests can both read and set
// ActiveScale.
auto& ds() { return gSettings.tools.toolsDrawingScale; }

struct Hooks : ::testing::Test {
    kltest::TempDir dir;
    // Configuration variables are freed before the defaults are applied, so allocations from an
    // earlier test are released first. The log directory is defined before any hook writes a task
    // log. border.kdgn holds a single "Sheet" model. d.kdgn has level 10 named ROAD, a 2D "Plan"
    // model with one line, and an empty 3D "Detail" model.
    void SetUp() override {
        hostCfg_reset();
        comConfig_freeVariables(&gSettings);
        mainSettings_applyDefaults(&gSettings, "");
        mainState_reset();
        mainHooks_reset();
        comLog_reset();
        hostKeyin_clearQueue();
        hostCfg_define("KESTRALINE_LOG_FILE_DIR", dir.file("logs/"), HOSTCFG_LEVEL_USER);
        std::string err;
        ASSERT_EQ(hostDgnJson_importText(R"({"models":[{"name":"Sheet","elements":[]}]})", "b.json",
                                         dir.file("border.kdgn"), false, &err),
                  HOST_SUCCESS)
            << err;
        ASSERT_EQ(hostDgnJson_importText(R"({"levels":[{"id":10,"name":"ROAD"}],"models":[
            {"name":"Plan","elements":[{"type":"line","level":"ROAD","points":[[0,0],[10,0]]}]},
            {"name":"Detail","is3d":true,"elements":[]}]})",
                                         "d.json", dir.file("d.kdgn"), false, &err),
                  HOST_SUCCESS)
            << err;
        // As at the end of the load: hooks in, file-open processing blocked until a file opens.
        mainHooks_register();
        // With the block flag set as at load time, the first open is expected to clear it.
        mainHooks_setBlockUpdateWatermarksFromHooks(true);
        recordCommands();
    }
    // The session is closed and the fence cleared while the hooks are still installed. Only then
    // are the hooks and the host state reset. The graphics mode is left off.
    void TearDown() override {
        hostDgn_closeSession();
        hostFence_clear();
        mainHooks_reset();
        hostUi_reset();
        hostKeyin_clearQueue();
        hostKeyin_reset();
        mainMode_setGraphics(false);
        comLog_reset();
        comConfig_freeVariables(&gSettings);
        hostCfg_reset();
    }
    // The ASSERT only returns from this helper on failure. The calling test goes on, with the
    // failure recorded.
    void open() {
        std::string err;
        ASSERT_EQ(hostDgn_openSession(dir.file("d.kdgn"), false, &err), HOST_SUCCESS) << err;
    }
    // Writes the scripted answers to a file and loads them. The responder is switched to Scripted
    // and graphics turned on, so the prompts that follow are answered from the script.
    void answer(const std::string& lines) {
        kltest::writeFile(dir.file("answers.txt"), lines);
        std::string err;
        ASSERT_EQ(hostUi_loadAnswers(dir.file("answers.txt"), &err), HOST_SUCCESS) << err;
        hostUi_setResponder(HostUiResponder::Scripted);
        mainMode_setGraphics(true);
    }
    // The commands the hooks queue, run by recording handlers (SETFENCETOGGLE by its own).
    std::vector<uint64_t> ran;
    // Each recording lambda captures its own command number by value, so the ran list shows which
    // queued commands executed. The SETFENCETOGGLE handler also runs the real command, so its
    // warning and flag changes can be checked.
    void recordCommands() {
        std::vector<HostCmdEntry> entries;
        for (uint64_t n : {CMD_KESTRALINE_WATERMARK_UPDATEALL, CMD_KESTRALINE_TOOLS_DRAWINGSCALE_SAVESCALE,
                           CMD_KESTRALINE_SETTINGS_DRAWINGSCALE, CMD_KESTRALINE_DATABASE_DISCONNECT,
                           CMD_KESTRALINE_DATABASE_CONNECT, CMD_KESTRALINE_DATABASE_AUTOLOGIN})
            entries.push_back({[this, n](const std::string&) { ran.push_back(n); }, n});
        entries.push_back({[this](const std::string& u) {
                               ran.push_back(CMD_KESTRALINE_SETFENCETOGGLE);
                               cmd_kestraline_setfencetoggle(u);
                           },
                           CMD_KESTRALINE_SETFENCETOGGLE});
        ASSERT_EQ(hostKeyin_registerCommandNumbers(entries.data(), entries.size()), HOST_SUCCESS);
    }
    // The ran list is cleared first, so the result holds only the commands this run of the queue
    // executed.
    std::vector<uint64_t> runQueue() {
        ran.clear();
        hostKeyin_runQueue();
        return ran;
    }
    static bool has(const std::vector<uint64_t>& list, uint64_t n) {
        return std::find(list.begin(), list.end(), n) != list.end();
    }
    // Appends a line from (0,0,0) to (5,5,0), on level 10 (ROAD) by default, and returns the file
    // position the append assigned. The checks are EXPECT rather than ASSERT, so the position is
    // still returned after a failure.
    uint32_t appendLine(HostModelRef* model, int level = 10) {
        HostElmNode n;
        n.info.type = HOST_ELM_LINE;
        n.info.level = static_cast<uint32_t>(level);
        n.info.points = {{0, 0, 0}, {5, 5, 0}};
        HostElmDescr d;
        std::string err;
        EXPECT_EQ(hostElmdscr_build(n, d.bytes, &err), HOST_SUCCESS) << err;
        EXPECT_EQ(hostElmdscr_append(model, d, &err), HOST_SUCCESS) << err;
        return d.filePos;
    }
};

TEST_F(Hooks, OpeningAndClosingAFile) {
    // The saved scale of the model is read when the file opens.
    open();
    // The scale is stored in the file while it is open; closing sets the block flag again.
    ASSERT_EQ(dgnData_storeDrawingScaleInDGN(50), PQLIB_SUCCESS);
    hostDgn_closeSession();
    EXPECT_TRUE(mainHooks_checkBlockUpdateWatermarksFromHooks());
    // The active scale is set to 1 so that reading 50 after reopening proves the open hook loaded
    // the saved scale.
    ds().ActiveScale = 1;
    open();
    EXPECT_FALSE(mainHooks_checkBlockUpdateWatermarksFromHooks());
    EXPECT_EQ(ds().ActiveScale, 50);
    // Closing forgets the last-changed records.
    appendLine(hostModel_getActive());
    // A lastAdded of zero means nothing is recorded, so a nonzero value shows the write hook saw
    // the append.
    EXPECT_NE(mainHooks_lastChanged().lastAdded, 0u);
    hostDgn_closeSession();
    EXPECT_EQ(mainHooks_lastChanged().lastAdded, 0u);
    EXPECT_TRUE(mainHooks_checkBlockUpdateWatermarksFromHooks());
}

TEST_F(Hooks, ConfigurationLibraryPromptAnsweredOnce) {
    fs::create_directories(dir.file("server/DgnLibs"));
    kltest::writeFile(dir.file("server/DgnLibs/Kestraline.dgnlib"), "library");
    hostCfg_define("KESTRALINE_SERVER_DIR", dir.file("server"), HOSTCFG_LEVEL_SITE);
    hostCfg_define("_USTN_USERCFG", dir.file("user.ucf"), HOSTCFG_LEVEL_SITE);
    kltest::writeFile(dir.file("user.ucf"), "MS_GUIDGNLIBLIST = /elsewhere/Other.dgnlib");
    // Added to the user configuration; the answer not to ask again is kept.
    answer("hooks.dgnlib => 2 +toggle\n");
    open();
    EXPECT_EQ(kltest::readFile(dir.file("user.ucf")),
              "MS_GUIDGNLIBLIST = /elsewhere/Other.dgnlib\nMS_GUIDGNLIBLIST > " + dir.file("server") +
                  "/DgnLibs/Kestraline.dgnlib\n");
    EXPECT_EQ(gSettings.prompts.disabled.iConnectDGNLIBPrompt, 1);
    // The number of recorded prompts before reopening; an unchanged count shows the stored answer
    // suppressed the question.
    size_t asked = hostUi_history().size();
    hostDgn_closeSession();
    open();
    EXPECT_EQ(hostUi_history().size(), asked);  // not shown again

    // A library already listed is not asked about; a missing one gets the installation note.
    gSettings.prompts.disabled.iConnectDGNLIBPrompt = 0;
    hostCfg_define("MS_GUIDGNLIBLIST", "/x/KESTRALINE.DGNLIB", HOSTCFG_LEVEL_SITE);
    EXPECT_EQ(mainHooks_checkConfigurationLibrary(), 0);
    hostCfg_undefine("MS_GUIDGNLIBLIST", HOSTCFG_LEVEL_SITE);
    // Once the library file is removed, the check shows the missing-library note with the expanded
    // path and returns 1. That note leaves the disabled flag at 0.
    fs::remove(dir.file("server/DgnLibs/Kestraline.dgnlib"));
    answer("hooks.dgnlibMissing => OK\n");
    EXPECT_EQ(mainHooks_checkConfigurationLibrary(), 1);
    EXPECT_NE(hostUi_history().back().text.find("which currently expands to:\n '" + dir.file("server") +
                                                "/DgnLibs/Kestraline.dgnlib'"),
              std::string::npos)
        << hostUi_history().back().text;
    EXPECT_EQ(gSettings.prompts.disabled.iConnectDGNLIBPrompt, 0);
}

TEST_F(Hooks, ElementsWrittenAreLoggedAndRecorded) {
    // A log level of 2 or more enables the task log written under the logs directory.
    comLog_setLevel(2);
    open();
    HostModelRef* plan = hostModel_getActive();
    uint32_t line = appendLine(plan);
    HostElmNode text;
    text.info.type = HOST_ELM_TEXT;
    text.info.level = 10;
    text.info.text = "N";
    HostElmDescr t;
    std::string err;
    ASSERT_EQ(hostElmdscr_build(text, t.bytes, &err), HOST_SUCCESS) << err;
    ASSERT_EQ(hostElmdscr_append(plan, t, &err), HOST_SUCCESS) << err;
    uint32_t textPos = t.filePos;
    HostElmDescr d;
    // Reading the line back and rewriting it unchanged is enough to fire the replace hook.
    ASSERT_EQ(hostElmdscr_read(plan, line, d, &err), HOST_SUCCESS);
    ASSERT_EQ(hostElmdscr_rewrite(plan, line, d, &err), HOST_SUCCESS) << err;

    // lastAdded follows the latest append (the text), each kind keeps its own latest position,
    // lastModified is the rewritten line, and kinds never touched stay 0.
    const MAINHOOKS_LASTCHANGED& r = mainHooks_lastChanged();
    EXPECT_EQ(r.model, plan);
    EXPECT_EQ(r.lastAdded, textPos);
    EXPECT_EQ(r.addedByKind[MAINHOOKS_KIND_LINEAR], line);
    EXPECT_EQ(r.addedByKind[MAINHOOKS_KIND_TEXT], textPos);
    EXPECT_EQ(r.lastModified, line);
    EXPECT_EQ(r.modifiedByKind[MAINHOOKS_KIND_LINEAR], line);
    EXPECT_EQ(r.modifiedByKind[MAINHOOKS_KIND_CELL], 0u);

    std::string log = kltest::readFile(dir.file("logs/mainHooks_elmDSPWritten.log"));
    // 256 bytes hold either expected block, and %u matches the uint32_t position.
    char expected[256];
    std::snprintf(expected, sizeof expected,
                  "Element appended to model: 'Plan' at filepos: %u. Element is type: 3 on level: 10\n"
                  "Ignoring append of element type 3 on level 10\nHook processing complete.\n",
                  line);
    EXPECT_NE(log.find(expected), std::string::npos) << log;
    std::snprintf(expected, sizeof expected,
                  "Element replaced in model: 'Plan' at filepos: %u. Element is type: 3 on level: 10\n"
                  "Ignoring replace of element type 3 on level 10\n",
                  line);
    EXPECT_NE(log.find(expected), std::string::npos) << log;

    // Below level 2 there is no task log.
    fs::remove(dir.file("logs/mainHooks_elmDSPWritten.log"));
    comLog_setLevel(1);
    appendLine(plan);
    EXPECT_FALSE(fs::exists(dir.file("logs/mainHooks_elmDSPWritten.log")));
}

TEST_F(Hooks, BorderSheetReferencesAndUndo) {
    // The border-sheet variable names a file and a model. It is loaded into gSettings before the
    // open, so the attachment is recognised as a border sheet.
    hostCfg_define("_KESTRALINE_BORDERSHEETS", "border.kdgn, Sheet", HOSTCFG_LEVEL_SITE);
    comConfig_getVariables(&gSettings);
    open();
    HostModelRef* plan = hostModel_getActive();
    HostDgnFile* file = hostModel_file(plan);
    HostRefInfo ref;
    ref.file = "border.kdgn";
    ref.modelName = "Sheet";
    ref.scale = 200;
    std::string err;
    ASSERT_EQ(hostRef_attach(plan, ref, &err), HOST_SUCCESS) << err;
    EXPECT_EQ(ds().ActiveScale, 200);  // the border sheet gives the scale
    EXPECT_EQ(ds().DrawingScaleSource, TOOLSDS_SOURCE_BORDERREF);

    ref.scale = 500;
    // The modify prompt is off, so changing the attachment scale updates the active scale without
    // asking.
    gSettings.cfg.bPromptRefModified = 0;
    ASSERT_EQ(hostRef_modify(plan, ref, &err), HOST_SUCCESS) << err;
    EXPECT_EQ(ds().ActiveScale, 500);
    // Draining the queue here means later checks see only the commands the undo queued.
    runQueue();

    // A scale saved in the file and undone: the undo reads the scale anew.
    hostUndo_mark(file);
    ASSERT_EQ(toolsDrawingScale_save(20), PQLIB_SUCCESS);
    EXPECT_EQ(ds().ActiveScale, 20);
    ASSERT_EQ(hostUndo_undo(file, &err), HOST_SUCCESS) << err;
    EXPECT_EQ(ds().ActiveScale, 500);
    EXPECT_TRUE(has(runQueue(), CMD_KESTRALINE_WATERMARK_UPDATEALL));

    // Detached with the prompt on, the user is asked whether to keep the scale.  The file is
    // opened again first: an attachment the file already had is named when it goes.
    hostDgn_closeSession();
    open();
    plan = hostModel_getActive();
    // The commands queued by the reopen are drained, so only those from the detach are checked.
    runQueue();
    // With the detach prompt on and the answer Yes, the detach queues both the scale save and the
    // drawing-scale settings command.
    gSettings.cfg.bPromptRefDetached = 1;
    answer("drawingScale.borderDetached => Yes\n");
    ASSERT_EQ(hostRef_detach(plan, ref.id, &err), HOST_SUCCESS) << err;
    std::vector<uint64_t> after = runQueue();
    EXPECT_TRUE(has(after, CMD_KESTRALINE_TOOLS_DRAWINGSCALE_SAVESCALE));
    EXPECT_TRUE(has(after, CMD_KESTRALINE_SETTINGS_DRAWINGSCALE));
}

TEST_F(Hooks, FenceHookAndSetFenceToggle) {
    open();
    // Drains what the open queued, so the fence definition alone accounts for the next command.
    runQueue();
    ASSERT_EQ(hostFence_define({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, nullptr), HOST_SUCCESS);
    EXPECT_TRUE(has(runQueue(), CMD_KESTRALINE_SETFENCETOGGLE));
    // Cleared while conform clips to it: the keyin warns.
    gSettings.conform.iClipFence = 1;
    answer("hooks.fenceCleared => OK\n");
    hostFence_clear();
    EXPECT_TRUE(has(runQueue(), CMD_KESTRALINE_SETFENCETOGGLE));
    ASSERT_FALSE(hostUi_history().empty());
    EXPECT_EQ(hostUi_history().back().text, "WARNING: the clipping fence has been cleared.");
    EXPECT_EQ(gSettings.conform.biClipFenceCleared, 1);
    // With the fence hook disabled nothing is queued.
    mainUtility_setFenceHookEnabled(false);
    hostFence_define({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, nullptr);
    EXPECT_TRUE(runQueue().empty());
}

TEST_F(Hooks, WorkspaceLocksLogInAgain) {
    gSettings.session.bLoggedIn = 1;
    hostCfg_define("KESTRALINE_LOCK_DISCIPLINE_NAME", "Roads", HOSTCFG_LEVEL_SITE);
    // The lock variable's value is copied into the login discipline, and a logged-in session is
    // disconnected and then logged in again automatically, in that order.
    hostEvent_workspaceChanged(HOST_WORKSPACE_CHANGED, "Civil", "Bypass");
    EXPECT_STREQ(gSettings.login.Discipline, "Roads");
    EXPECT_EQ(runQueue(), (std::vector<uint64_t>{CMD_KESTRALINE_DATABASE_DISCONNECT,
                                                  CMD_KESTRALINE_DATABASE_AUTOLOGIN}));  // non-graphical mode
    // Nobody logged in and no automatic login: nothing happens.
    gSettings.session.bLoggedIn = 0;
    gSettings.login.AutoLogin = 0;
    hostEvent_workspaceChanged(HOST_WORKSPACE_CHANGED, "Civil", "Bypass");
    EXPECT_TRUE(runQueue().empty());
}

TEST_F(Hooks, ReleasedHooksHearNothing) {
    open();
    appendLine(hostModel_getActive());
    ASSERT_NE(mainHooks_lastChanged().lastAdded, 0u);
    // The record is cleared before the release, so a zero after the next append shows that no
    // write hook ran.
    mainHooks_clearLastChanged();
    mainHooks_release();
    EXPECT_FALSE(mainHooks_areRegistered());
    appendLine(hostModel_getActive());
    EXPECT_EQ(mainHooks_lastChanged().lastAdded, 0u);
    hostFence_define({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, nullptr);
    EXPECT_TRUE(runQueue().empty());
    // Registering twice does not double the hooks.
    mainHooks_register();
    mainHooks_register();
    hostFence_clear();
    EXPECT_EQ(runQueue().size(), 1u);
}

}  // namespace

namespace {

TEST_F(Hooks, AFileOpenBeforeTheLoadIsProcessedOnceAfterwards) {
    // The host opened the file while the application was not listening.
    mainHooks_release();
    open();
    ASSERT_EQ(dgnData_storeDrawingScaleInDGN(50), PQLIB_SUCCESS);
    ds().ActiveScale = 1;
    // The load registers the hooks, blocks file processing and notes the open file.
    mainHooks_register();
    mainHooks_setBlockUpdateWatermarksFromHooks(true);
    // Noting the open file defers its processing: the block flag stays set and the saved scale is
    // not read until the deferred processing runs.
    mainHooks_noteOpenedBeforeLoad();
    EXPECT_TRUE(mainHooks_checkBlockUpdateWatermarksFromHooks());
    EXPECT_EQ(ds().ActiveScale, 1);
    // The deferred processing runs once. It returns true and reads the scale the first time, and
    // false once the note is used.
    EXPECT_TRUE(mainHooks_processOpenedBeforeLoad());
    EXPECT_FALSE(mainHooks_checkBlockUpdateWatermarksFromHooks());
    EXPECT_EQ(ds().ActiveScale, 50);
    EXPECT_FALSE(mainHooks_processOpenedBeforeLoad());

    // A file opened after the load has had its own processing: the note is dropped.
    mainHooks_noteOpenedBeforeLoad();
    hostDgn_closeSession();
    open();
    EXPECT_FALSE(mainHooks_processOpenedBeforeLoad());
}

}  // namespace

namespace {

TEST_F(Hooks, OpeningAFileChecksTheLevelsOfTheActiveTables) {
    // Two features on levels the file lacks (one twice, in another case), one on a level it has,
    // one on a missing level that does not compare levels, and a group.
    PQLIB_SYMBOLOGYFEATURE** forest = ftmCheck_forest();
    ASSERT_NE(forest, nullptr);
    PQLIB_SYMBOLOGYFEATURE* roads = featureTable_createList("Roads");
    PQLIB_SYMBOLOGYFEATURE* group = feattest::add(roads, "Edges", true);
    auto onLevel = [](PQLIB_SYMBOLOGYFEATURE* parent, const char* name, const char* level, bool compare) {
        PQLIB_SYMBOLOGYFEATURE* f = feattest::add(parent, name);
        pqString_setField(f->symbology.sample.levelName, level);
        f->symbology.match.matchLevel = compare;
    };
    onLevel(group, "Kerb", "KERB", true);
    onLevel(group, "Kerb again", "kerb", true);
    onLevel(roads, "Centre line", "road", true);
    onLevel(roads, "Verge", "VERGE", true);
    onLevel(roads, "Anything", "NOWHERE", false);
    featureTable_addListIds(roads);
    *forest = roads;
    struct Release {
        ~Release() { ftmCheck_destroy(); }
    } release;
    // Opening the file runs the check.
    open();
    EXPECT_EQ(hostMsg_last(HostMsgArea::Status),
              "2 levels of the active feature tables are not defined in 'd.kdgn, Plan': KERB, VERGE");
    // The check returns the number of missing levels; once the tables are destroyed there is
    // nothing to check and it returns 0.
    EXPECT_EQ(mainHooks_checkLevelMapping(), 2);
    ftmCheck_destroy();
    EXPECT_EQ(mainHooks_checkLevelMapping(), 0);
}

TEST_F(Hooks, OpeningAFileRebuildsTheMainMenuFromItsFile) {
    mainHooksMenu_reset();
    const std::vector<MAINHOOKSMENU_ENTRY> builtIn = mainHooksMenu_entries();
    ASSERT_FALSE(builtIn.empty());
    // CRLF lines. "#" starts a comment, and a line without "|" is a heading. "label | keyin" is
    // trimmed on both sides, and "-" gives an entry with no keyin. An entry with an empty label or
    // an empty keyin is dropped, leaving three entries, and the UTF-8 label is kept as written.
    kltest::writeFile(dir.file("Menus/Main.menu"), "# office menu\r\nCheck\r\n Conform | KESTRALINE DIALOG CONFORM \r\n-\r\n"
                                                  "Ölstraße|KESTRALINE DATABASE MESSAGES\r\n|no label\r\nno keyin|\r\n");
    gMainState.menuFile = dir.file("Menus/Main.menu");
    hostCfg_define("KESTRALINE_MENU_FILE", gMainState.menuFile, HOSTCFG_LEVEL_USER);
    open();
    const std::vector<MAINHOOKSMENU_ENTRY>& m = mainHooksMenu_entries();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].heading, "Check");
    EXPECT_EQ(m[0].label, "Conform");
    EXPECT_EQ(m[0].keyin, "KESTRALINE DIALOG CONFORM");
    EXPECT_TRUE(m[1].keyin.empty());
    EXPECT_EQ(m[2].label, "Ölstraße");
    EXPECT_EQ(mainHooksMenu_source(), gMainState.menuFile);

    // A changed file is read at the next open; one that cannot be read gives the built-in menu.
    hostDgn_closeSession();
    // The rewritten file uses LF endings and is read at the next open.
    kltest::writeFile(gMainState.menuFile, "Inbox|KESTRALINE DATABASE MESSAGES\n");
    open();
    ASSERT_EQ(mainHooksMenu_entries().size(), 1u);
    hostDgn_closeSession();
    // With the file gone, the built-in entries return and the source is reported as empty.
    std::filesystem::remove(gMainState.menuFile);
    open();
    EXPECT_EQ(mainHooksMenu_entries().size(), builtIn.size());
    EXPECT_EQ(mainHooksMenu_source(), "");
    mainHooksMenu_reset();
}

TEST_F(Hooks, TheBuiltInMenuOffersOnlyCommandsThatHaveHandlers) {
    mainHooksMenu_reset();
    // The command table is loaded and published first, so every built-in keyin can be checked for
    // a handler. Each must parse to a number with no text left over.
    ASSERT_EQ(mainCommandTable_load(), HOST_SUCCESS);
    ASSERT_EQ(mainUtility_publishCommands(), HOST_SUCCESS);
    for (const MAINHOOKSMENU_ENTRY& e : mainHooksMenu_entries()) {
        if (e.keyin.empty()) continue;
        HostKeyinParse p = hostKeyin_parse(e.keyin);
        ASSERT_EQ(p.status, HOST_SUCCESS) << e.keyin;
        EXPECT_TRUE(hostKeyin_hasHandler(p.number)) << e.keyin;
        EXPECT_TRUE(p.rest.empty()) << e.keyin;
    }
}

TEST_F(Hooks, TheToolboxQueuesTheChosenEntry) {
    mainHooksMenu_reset();
    // The third toolbox entry is the Auto-Login one. Choosing it queues its keyin as text, which
    // reaches the host command callback. The callback marks the text recognised and is removed
    // after the run so later tests are unaffected.
    answer("main.toolbox => 3\n");
    std::vector<std::string> queued;
    hostKeyin_setHostCommandCallback([&](const std::string& text, bool* recognised) {
        queued.push_back(text);
        *recognised = true;
        return HOST_SUCCESS;
    });
    cmd_kestraline_dialog_toolbox("");
    hostKeyin_runQueue();
    hostKeyin_setHostCommandCallback(nullptr);
    ASSERT_EQ(hostUi_history().size(), 1u);
    EXPECT_EQ(hostUi_history()[0].answer, "Auto-Login [OFF]");
    EXPECT_EQ(queued, (std::vector<std::string>{"KESTRALINE AUTOLOGIN"}));
}

TEST_F(Hooks, ColourTableChangesReachThePalette) {
    open();
    HostDgnFile* file = hostModel_file(hostModel_getActive());
    HostColourTable table;
    ASSERT_EQ(hostSymb_getColourTable(file, table), HOST_SUCCESS);
    // Changing entry 7 of the file's colour table fires a hook that stores the same colour in the
    // palette, in the form mainSettings_paletteEntry gives.
    table[7] = HostRgb{1, 2, 3};
    std::string err;
    ASSERT_EQ(hostSymb_setColourTable(file, table, &err), HOST_SUCCESS) << err;
    EXPECT_EQ(gSettings.palette.Colours[7], mainSettings_paletteEntry(1, 2, 3));
}

}  // namespace
