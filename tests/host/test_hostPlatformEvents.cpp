// Platform facts, the lock-changed and workspace-changed events, several host keyins on one line,
// and the text-editor keyins kept as active parameters.
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include "host/hostActive.h"
#include "host/hostCfg.h"
#include "host/hostEvent.h"
#include "host/hostKeyin.h"
#include "host/hostMsg.h"
#include "host/hostPlatform.h"
#include "host/hostStatus.h"
#include "support/testHost.h"
#include "support/testSupport.h"

namespace {

// Handlers registered in a test capture its local vectors by reference, so they are removed in
// both SetUp and TearDown. TearDown also resets the active parameters and any configuration the
// tests define.
struct PlatformEventTest : ::testing::Test {
    void SetUp() override {
        hostMsg_reset();
        hostMsg_setTerminal(false);
        kltest::resetHost();
        hostEvent_removeAll();
    }
    void TearDown() override {
        hostEvent_removeAll();
        hostActive_reset();
        hostCfg_reset();
    }
};

}  // namespace

TEST_F(PlatformEventTest, PlatformFactsAreTheSystemsOwn) {
    std::string login, computer;
    ASSERT_EQ(hostPlatform_loginName(&login), HOST_SUCCESS);
    struct passwd* pw = getpwuid(geteuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(login, pw->pw_name);
    ASSERT_EQ(hostPlatform_computerName(&computer), HOST_SUCCESS);
    // Zeroing the buffer and passing one byte less keeps the name terminated even if gethostname
    // truncates it.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(computer, host);

    // The version text is the project's ("major.minor.patch") and its numbers agree with it.
    std::string v = hostPlatform_versionText();
    // Four numbers come back. The first three joined with dots must equal the version text, so 1,
    // 4, 2 would give "1.4.2", and the fourth must be 0.
    int n[4];
    hostPlatform_versionNumbers(n);
    EXPECT_EQ(v, std::to_string(n[0]) + "." + std::to_string(n[1]) + "." + std::to_string(n[2]));
    EXPECT_EQ(n[3], 0);
    EXPECT_EQ(hostPlatform_designFormatName(), "Kestraline design file, format version 2");
}

TEST_F(PlatformEventTest, HostInfoKeyinPrintsTheFactsToStandardOutput) {
    std::string login, computer;
    hostPlatform_loginName(&login);
    hostPlatform_computerName(&computer);
    // host info writes the version, format, login and computer to standard output, one per line in
    // that order.
    testing::internal::CaptureStdout();
    EXPECT_EQ(hostKeyin_execute("host info"), HOST_SUCCESS);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "version: Kestraline " + hostPlatform_versionText() +
                       "\nformat: Kestraline design file, format version 2\nlogin: " + login + "\ncomputer: " + computer + "\n");
    EXPECT_EQ(hostKeyin_execute("host info please"), HOST_ERROR);  // not a host keyin
}

TEST_F(PlatformEventTest, LockChangedFiresOnlyWhenTheAnnotationScaleLockToggles) {
    std::vector<std::pair<int, bool>> seen;
    hostEvent_onLockChanged([&](int lock, bool on) { seen.emplace_back(lock, on); });
    // Only a real change fires an event. The repeated "on", the unrelated co=4 and the invalid
    // "maybe" add nothing, so exactly two events arrive.
    EXPECT_EQ(hostKeyin_execute("lock useannotationscale on"), HOST_SUCCESS);
    EXPECT_EQ(hostKeyin_execute("lock useannotationscale on"), HOST_SUCCESS);  // no change
    EXPECT_EQ(hostKeyin_execute("co=4"), HOST_SUCCESS);                        // another parameter
    EXPECT_EQ(hostKeyin_execute("lock useannotationscale off"), HOST_SUCCESS);
    EXPECT_EQ(hostKeyin_execute("lock useannotationscale maybe"), HOST_ERROR);
    EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{HOST_LOCK_ANNOTATIONSCALE, true}, {HOST_LOCK_ANNOTATIONSCALE, false}}));
}

TEST_F(PlatformEventTest, WorkspaceChangedFiresWhenAKeyinOrTheConfigurationChangesItsNames) {
    std::vector<std::string> seen;
    // The handler receives the kind, which is 1 in both expected events, and the workspace and
    // workset names.
    hostEvent_onWorkspaceChanged([&](int what, const std::string& ws, const std::string& wset) {
        seen.push_back(std::to_string(what) + " " + ws + "/" + wset);
    });
    hostCfg_define("_USTN_WORKSPACENAME", "Roads", HOSTCFG_LEVEL_APPLICATION);
    // The first keyin only learns the names; nothing has changed yet as far as it knows.
    EXPECT_EQ(hostKeyin_execute("co=1"), HOST_SUCCESS);
    EXPECT_TRUE(seen.empty());
    // A change made between keyins is noticed by the next one.
    hostCfg_define("_USTN_WORKSETNAME", "North", HOSTCFG_LEVEL_APPLICATION);
    // Roads was already learned at co=1, so this first event reports both names together once the
    // workset is defined.
    EXPECT_EQ(hostKeyin_execute("co=2"), HOST_SUCCESS);
    // A keyin that changes it is noticed once it has run, and only once.
    hostEvent_addInputMonitor([](const HostInput& in) {
        if (in.text == "co=3") hostCfg_define("_USTN_WORKSPACENAME", "Rail", HOSTCFG_LEVEL_APPLICATION);
        return true;
    });
    EXPECT_EQ(hostKeyin_execute("co=3"), HOST_SUCCESS);
    EXPECT_EQ(hostKeyin_execute("co=4"), HOST_SUCCESS);
    EXPECT_EQ(seen, (std::vector<std::string>{"1 Roads/North", "1 Rail/North"}));
}

TEST_F(PlatformEventTest, SemicolonsSeparateHostKeyinsButNotAnApplicationsArguments) {
    // Declares table APP with the single command SAY, loads it and binds the handler to SAY's
    // command number. The handler keeps whatever argument text it receives.
    ASSERT_EQ(hostKeyin_declareTable("APP", 9, {{"SAY", {}, 0, false}}), HOST_SUCCESS);
    ASSERT_EQ(hostKeyin_loadCommandTable("APP"), HOST_SUCCESS);
    std::string said;
    HostCmdEntry e[] = {{[&](const std::string& a) { said = a; }, 0x0901000000000000ULL}};
    ASSERT_EQ(hostKeyin_registerCommandNumbers(e, 1), HOST_SUCCESS);

    // Spaces around semicolons and the empty part between ";;" are skipped. The semicolon inside
    // the quoted level is not a separator, and the quotes are not kept in the level.
    EXPECT_EQ(hostKeyin_execute("co=3; wt=2 ;;lv=\"A;B\""), HOST_SUCCESS);
    EXPECT_EQ(hostActive_get().colour.index, 3u);
    EXPECT_EQ(hostActive_get().weight, 2u);
    EXPECT_EQ(hostActive_get().level, "A;B");
    // An application keyin receives its whole argument, semicolon included.
    EXPECT_EQ(hostKeyin_execute("APP SAY one;two"), HOST_SUCCESS);
    EXPECT_EQ(said, "one;two");
    // A bad part is reported and the others still run.
    EXPECT_EQ(hostKeyin_execute("co=999;wt=5"), HOST_ERROR);
    EXPECT_EQ(hostActive_get().weight, 5u);
    EXPECT_EQ(hostActive_get().colour.index, 3u);
}

// Settings go into one map shared by the texteditor and wordprocessor keyins, keyed in lower case.
// A later value replaces an earlier one. A value keeps its quotes but loses the surrounding
// spaces, and a setting with no value is kept as empty.
TEST_F(PlatformEventTest, TextEditorKeyinsAreKeptBySetting) {
    EXPECT_EQ(hostKeyin_execute("wordprocessor bold on"), HOST_SUCCESS);
    EXPECT_EQ(hostKeyin_execute("WORDPROCESSOR Font  \"Eng Font\" "), HOST_SUCCESS);
    EXPECT_EQ(hostKeyin_execute("texteditor justification CC"), HOST_SUCCESS);
    EXPECT_EQ(hostKeyin_execute("wordprocessor bold off"), HOST_SUCCESS);
    EXPECT_EQ(hostKeyin_execute("wordprocessor `"), HOST_SUCCESS);
    const auto& t = hostActive_get().textEditor;
    EXPECT_EQ(t, (std::map<std::string, std::string>{
                     {"bold", "off"}, {"font", "\"Eng Font\""}, {"justification", "CC"}, {"`", ""}}));
    EXPECT_EQ(hostKeyin_execute("wordprocessor"), HOST_ERROR);
    EXPECT_EQ(hostMsg_last(HostMsgArea::Error), "Missing value in keyin \"wordprocessor\"");
}
