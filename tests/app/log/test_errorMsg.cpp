// The one user-message function in both modes, its wrappers and the file error texts.
#include <gtest/gtest.h>

#include <regex>

#include "app/ground/mainUtility.h"
#include "app/log/comLog.h"
#include "app/log/errorMsg.h"
#include "app/log/mainMode.h"
#include "host/hostApp.h"
#include "host/hostCfg.h"
#include "host/hostStatus.h"
#include "host/hostUi.h"
#include "support/testSupport.h"

namespace {

// Time stamps change from run to run, so each one becomes "T" and the rest of the text is compared
// byte for byte.
std::string withoutTimes(const std::string& text) {
    static const std::regex time(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
    return std::regex_replace(text, time, "T");
}

class ErrorMsgTest : public ::testing::Test {
protected:
    // Each test starts with fresh configuration, no recorded boxes and no open error log. The log
    // folder is a Logs subfolder of the test's own temporary folder.
    void SetUp() override {
        hostCfg_reset();
        hostUi_reset();
        comLog_reset();
        errorMsg_closeLog();
        hostCfg_define("KESTRALINE_LOG_FILE_DIR", dir.path.string() + "/Logs/", HOSTCFG_LEVEL_USER);
    }
    // Tests switch to batch mode, so graphics mode is put back for whatever runs next.
    void TearDown() override {
        errorMsg_closeLog();
        mainMode_setGraphics(true);
        hostUi_reset();
        hostCfg_reset();
    }
    std::string errorLog() { return withoutTimes(kltest::readFile(dir.path.string() + "/Logs/Error Messages.log")); }
    kltest::TempDir dir;
};

// In batch mode nobody answers, so each call returns its default answer, and each message becomes
// one line in "Error Messages.log".
TEST_F(ErrorMsgTest, BatchMessagesBecomeOneLineEachInTheErrorLog) {
    mainMode_setGraphics(false);
    EXPECT_TRUE(mainMode_isNonGraphical());
    // Each '\n' and '\r' becomes a space, so "second line\r\nthird" turns into "second line
    // third" with two spaces.
    EXPECT_EQ(errorMsg_logMessage("first line\nsecond line\r\nthird", ErrorMsgBox::Warning,
                                  ERRORMSG_ICON_WARNING, true),
              ERRORMSG_RESULT_OK);
    // Because okDefault is false, OKCancel gives CANCEL without asking.
    EXPECT_EQ(errorMsg_logMessage("Retry ?", ErrorMsgBox::OKCancel, ERRORMSG_ICON_WARNING, false),
              ERRORMSG_RESULT_CANCEL);
    // A 700-character message plus "|7" is written in full, so it is not cut to a shorter limit.
    std::string longText(700, 'x');
    EXPECT_EQ(errorMsg_logInfoV("%s|%d", longText.c_str(), 7), ERRORMSG_RESULT_OK);
    // Closed at unload; the next batch message appends to the same file.
    errorMsg_closeLog();
    errorMsg_logInfo("after reopening");

    EXPECT_EQ(errorLog(), "T> first line second line  third\n"
                          "T> Retry ?\n"
                          "T> " + longText + "|7\n"
                          "T> after reopening\n");
    // Batch mode shows no box at all.
    EXPECT_TRUE(hostUi_history().empty());
}

TEST_F(ErrorMsgTest, BatchMessageWithoutItsLogGoesToTheConsole) {
    mainMode_setGraphics(false);
    // A file placed where the Logs folder belongs means the error log cannot be opened.
    kltest::writeFile(dir.path.string() + "/Logs", "a file where the log folder should be");
    testing::internal::CaptureStderr();
    // The message still counts as delivered and returns OK.
    EXPECT_EQ(errorMsg_logInfo("still told"), ERRORMSG_RESULT_OK);
    // stderr gets a notice naming the path that failed, followed by the time-stamped message line.
    std::string console = withoutTimes(testing::internal::GetCapturedStderr());
    EXPECT_NE(console.find("Failed to open log file: '" + dir.path.string() + "/Logs/Error Messages.log'\n"),
              std::string::npos);
    EXPECT_NE(console.find("T> still told\n"), std::string::npos);
}

TEST_F(ErrorMsgTest, GraphicsMessagesAreBoxesWithTheirDefaultAnswer) {
    mainMode_setGraphics(true);
    hostUi_setResponder(HostUiResponder::None);  // nobody answers: each box takes its default
    struct Case {
        ErrorMsgBox box;
        int icon;
        bool okDefault;
        int expected;
        HostUiKind kind;
    };
    // okDefault chooses OK over Cancel and Yes over No. Information and Error boxes return OK
    // either way, as the Error case with false shows. Each icon maps to the kind of box that is
    // recorded.
    const Case cases[] = {
        {ErrorMsgBox::Information, ERRORMSG_ICON_INFORMATION, true, ERRORMSG_RESULT_OK, HostUiKind::Information},
        {ErrorMsgBox::OKCancel, ERRORMSG_ICON_WARNING, true, ERRORMSG_RESULT_OK, HostUiKind::Warning},
        {ErrorMsgBox::OKCancel, ERRORMSG_ICON_WARNING, false, ERRORMSG_RESULT_CANCEL, HostUiKind::Warning},
        {ErrorMsgBox::YesNo, ERRORMSG_ICON_QUESTION, true, ERRORMSG_RESULT_YES, HostUiKind::Question},
        {ErrorMsgBox::YesNo, ERRORMSG_ICON_QUESTION, false, ERRORMSG_RESULT_NO, HostUiKind::Question},
        {ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, false, ERRORMSG_RESULT_OK, HostUiKind::Error},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorMsg_logMessage("text\nof the box", c.box, c.icon, c.okDefault), c.expected);
        ASSERT_FALSE(hostUi_history().empty());
        EXPECT_EQ(hostUi_history().back().kind, c.kind);
        EXPECT_EQ(hostUi_history().back().text, "text\nof the box");  // shown as written
    }
    // In graphics mode nothing is written to the error log file.
    EXPECT_FALSE(std::filesystem::exists(dir.path.string() + "/Logs/Error Messages.log"));
}

TEST_F(ErrorMsgTest, ScriptedAnswersFindABoxByItsId) {
    mainMode_setGraphics(true);
    // Each line of the answers file maps a box id to the answer it gets.
    kltest::writeFile(dir.file("answers.txt"), "users.retryRead => Cancel\n");
    std::string error;
    ASSERT_EQ(hostUi_loadAnswers(dir.file("answers.txt"), &error), HOST_SUCCESS) << error;
    hostUi_setResponder(HostUiResponder::Scripted);
    // The scripted Cancel overrides the OK default, and the box shows the text after formatting.
    EXPECT_EQ(errorMsg_logMessageExtV("users.retryRead", ErrorMsgBox::OKCancel, ERRORMSG_ICON_WARNING,
                                      true, "Couldn't read '%s'. Retry ?", "x.pwl"),
              ERRORMSG_RESULT_CANCEL);
    EXPECT_EQ(hostUi_history().back().text, "Couldn't read 'x.pwl'. Retry ?");
}

// A critical error is told as a database error and ends the process with status 1; the
// database's reason is added only when there is one (here no statement has run).
TEST_F(ErrorMsgTest, CriticalErrorIsToldAsADatabaseErrorAndEndsTheProcess) {
    // The lambda returns the status carried by HostProcessExit, or -1 if mainUtility_criticalError
    // returns without throwing.
    auto endsWithStatus = [](const std::string& message) {
        try {
            mainUtility_criticalError(message);
        } catch (const HostProcessExit& exit) {
            return exit.status;
        }
        return -1;
    };
    mainMode_setGraphics(true);
    hostUi_setResponder(HostUiResponder::None);
    // In graphics mode a single Warning box appears, with the id "errorMsg.dbError".
    EXPECT_EQ(endsWithStatus("Feature tables could not be read."), 1);
    ASSERT_EQ(hostUi_history().size(), 1u);
    EXPECT_EQ(hostUi_history()[0].text, "Feature tables could not be read.");
    EXPECT_EQ(hostUi_history()[0].kind, HostUiKind::Warning);
    EXPECT_EQ(hostUi_history()[0].id, "errorMsg.dbError");
    // An empty message shows no box, but the process still ends with status 1.
    EXPECT_EQ(endsWithStatus(""), 1);  // nothing to tell: no box
    EXPECT_EQ(hostUi_history().size(), 1u);

    mainMode_setGraphics(false);
    EXPECT_EQ(endsWithStatus("Out of room\nfor the cache"), 1);
    // The database code is added after two spaces, with the fixed text that introduces it.
    EXPECT_EQ(errorMsg_logDBError("Couldn't write the table", 32768), ERRORMSG_RESULT_OK);
    EXPECT_EQ(errorLog(), "T> Out of room for the cache\n"
                          "T> Couldn't write the table  The database server returned the following "
                          "error code: 32768.\n");
    // Neither batch-mode call added a box.
    EXPECT_EQ(hostUi_history().size(), 1u);
}

TEST_F(ErrorMsgTest, MissingPrivilegeTexts) {
    // When a privilege is named, the text quotes it and adds a second paragraph after a blank
    // line. An empty or null name gives the shorter general warning.
    EXPECT_EQ(errorMsg_noPrivilegeText("Certify"),
              "WARNING: You do not currently have the required 'Certify' privilege.\n\n"
              "Contact your Kestraline Server Administrator to be granted this privilege.");
    EXPECT_EQ(errorMsg_noPrivilegeText(""), "WARNING: You do not currently have the required privileges.");
    EXPECT_EQ(errorMsg_noPrivilegeText(nullptr), "WARNING: You do not currently have the required privileges.");
    mainMode_setGraphics(false);
    EXPECT_EQ(errorMsg_noPrivilege("Draft"), ERRORMSG_RESULT_OK);
    // In batch mode the "\n\n" between the two paragraphs becomes two spaces.
    EXPECT_EQ(errorLog(), "T> WARNING: You do not currently have the required 'Draft' privilege.  "
                          "Contact your Kestraline Server Administrator to be granted this privilege.\n");
}

TEST_F(ErrorMsgTest, FileErrorNumbersHaveTheirTexts) {
    // Only 2, 13 and 22 have their own texts. Any other number, 0 included, still writes "Unknown
    // file error." but returns HOST_ERROR.
    const std::tuple<int, int, const char*> cases[] = {
        {2, HOST_SUCCESS, "File or path not found."},
        {13, HOST_SUCCESS, "The file either already exists or could not be created."},
        {22, HOST_SUCCESS, "The file name contains invalid characters."},
        {0, HOST_ERROR, "Unknown file error."},
        {17, HOST_ERROR, "Unknown file error."},
    };
    for (const auto& [number, status, text] : cases) {
        std::string out;
        EXPECT_EQ(errorMsg_getFromErrNo(&out, number), status);
        EXPECT_EQ(out, text);
    }
    // A null output string is refused.
    EXPECT_EQ(errorMsg_getFromErrNo(nullptr, 2), HOST_ERROR);
}

}  // namespace
