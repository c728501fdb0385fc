// The support logs: block banners and nesting, levels, the size rule, paths, formatting limits
// and task logs, checked on the bytes of the files written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>

#include "app/log/comLog.h"
#include "host/hostCfg.h"
#include "host/hostStatus.h"
#include "support/testSupport.h"

namespace {

// Time stamps change from run to run; the rest of a log is compared byte for byte.
std::string withoutTimes(const std::string& text) {
    static const std::regex time(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
    return std::regex_replace(text, time, "T");
}

class ComLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        hostCfg_reset();
        comLog_reset();
        hostCfg_define("KESTRALINE_LOG_FILE_DIR", dir.path.string() + "/", HOSTCFG_LEVEL_USER);
    }
    void TearDown() override {
        comLog_reset();
        hostCfg_reset();
    }
    std::string general() { return withoutTimes(kltest::readFile(dir.file("General.log"))); }
    void setLevel(int level) {
        hostCfg_define("_KESTRALINE_LOG_FILE_DEBUGLEVEL", std::to_string(level), HOSTCFG_LEVEL_USER);
    }
    kltest::TempDir dir;
};

// Lines of a load step counter, as a load sequence and the functions it calls write them.
void writeNumbered(unsigned* step, const char* text) {
    comLog_printf(true, COMLOG_LEVEL_ALWAYS, "%u) %s", *step, text);
    ++*step;
}

TEST_F(ComLogTest, NestedBlocksInterruptAndResumeAndCloseOnlyAtTheOuterEnd) {
    setLevel(1);
    unsigned step = 1;
    ASSERT_EQ(comLog_begin("Kestraline Startup Log", COMLOG_LEVEL_STEPS), HOST_SUCCESS);
    writeNumbered(&step, "MDL resource handle 1 open");
    ASSERT_EQ(comLog_begin("Kestraline Login", COMLOG_LEVEL_STEPS), HOST_SUCCESS);
    EXPECT_EQ(comLog_nesting(), 1u);
    writeNumbered(&step, "inside the login");
    ASSERT_EQ(comLog_end("Kestraline Login", COMLOG_LEVEL_STEPS), HOST_SUCCESS);
    EXPECT_TRUE(comLog_isOpen());
    writeNumbered(&step, "Completed load sequence");
    ASSERT_EQ(comLog_end("Kestraline Startup Log", COMLOG_LEVEL_STEPS), HOST_SUCCESS);
    EXPECT_FALSE(comLog_isOpen());

    EXPECT_EQ(general(),
              "T> ***** Begin log 'Kestraline Startup Log' *****\n"
              "T> 1) MDL resource handle 1 open\n"
              "T> *** Log file interrupted by 'Kestraline Login'\n"
              "T> ***** Begin log 'Kestraline Login' *****\n"
              "T> 2) inside the login\n"
              "\nT> ***** End log 'Kestraline Login' *****\n\n"
              "\nT> *** Resuming previous log\n"
              "T> 3) Completed load sequence\n"
              "\nT> ***** End log 'Kestraline Startup Log' *****\n\n");

    // Between blocks nothing is written, and a second session appends.
    EXPECT_EQ(comLog_printf(true, 0, "lost"), HOST_ERROR);
    EXPECT_EQ(comLog_end("none open", 0), HOST_ERROR);
    ASSERT_EQ(comLog_begin("Kestraline Shutdown Log", 0), HOST_SUCCESS);
    comLog_end("Kestraline Shutdown Log", 0);
    EXPECT_NE(general().find("'Kestraline Startup Log' *****\n\nT> ***** Begin log 'Kestraline Shutdown Log'"),
              std::string::npos);
}

TEST_F(ComLogTest, LinesAndBannersAboveTheConfiguredLevelAreDropped) {
    struct Case {
        int configured;
        std::string expected;
    };
    const Case cases[] = {
        {0, "T> zero\n"},
        {1, "T> ***** Begin log 'B' *****\nT> zero\nT> one\n\nT> ***** End log 'B' *****\n\n"},
        {2, "T> ***** Begin log 'B' *****\nT> zero\nT> one\nT> two\n\nT> ***** End log 'B' *****\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configured);
        std::filesystem::remove(dir.file("General.log"));
        comLog_reset();
        setLevel(c.configured);
        ASSERT_EQ(comLog_begin("B", COMLOG_LEVEL_STEPS), HOST_SUCCESS);
        EXPECT_EQ(comLog_getLevel(), c.configured);
        EXPECT_EQ(comLog_printf(true, 0, "zero"), HOST_SUCCESS);
        EXPECT_EQ(comLog_printf(true, 1, "one"), c.configured >= 1 ? HOST_SUCCESS : HOST_ERROR);
        EXPECT_EQ(comLog_printf(true, 2, "two"), c.configured >= 2 ? HOST_SUCCESS : HOST_ERROR);
        comLog_end("B", COMLOG_LEVEL_STEPS);
        EXPECT_EQ(general(), c.expected);
    }
}

TEST_F(ComLogTest, TemporaryLevelOutlivesReopeningUntilCleared) {
    setLevel(0);
    comLog_setTemporaryLevel(2);
    comLog_begin("B", 0);
    EXPECT_EQ(comLog_printf(false, 2, "detail\n"), HOST_SUCCESS);
    comLog_end("B", 0);
    comLog_clearTemporaryLevel();
    comLog_begin("B", 0);
    EXPECT_EQ(comLog_printf(false, 2, "dropped\n"), HOST_ERROR);
    comLog_end("B", 0);
    EXPECT_EQ(general().find("dropped"), std::string::npos);
    EXPECT_NE(general().find("detail\n"), std::string::npos);
}

TEST_F(ComLogTest, OversizedLogStartsAgainEmptyAtTheNextOpening) {
    struct Case {
        const char* maxSizeKb;  // nullptr: not defined, the default of 10240 applies
        size_t existing;
        bool rewritten;
    };
    const Case cases[] = {
        {nullptr, 10240u * 1024u + 1u, true},
        {nullptr, 10240u * 1024u, false},
        {"1", 1025, true},
        {"\"1\"", 1024, false},
        {"not a number", 1025, false},  // falls back to the default
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.existing);
        comLog_reset();
        hostCfg_undefine("KESTRALINE_LOG_FILE_MAXSIZE", HOSTCFG_LEVEL_USER);
        if (c.maxSizeKb) hostCfg_define("KESTRALINE_LOG_FILE_MAXSIZE", c.maxSizeKb, HOSTCFG_LEVEL_USER);
        kltest::writeFile(dir.file("General.log"), std::string(c.existing, 'x'));
        ASSERT_EQ(comLog_begin("B", 0), HOST_SUCCESS);
        comLog_end("B", 0);
        std::string content = kltest::readFile(dir.file("General.log"));
        EXPECT_EQ(content.size() < c.existing, c.rewritten);
        EXPECT_TRUE(content.ends_with("> ***** End log 'B' *****\n\n"));
        if (!c.rewritten) {
            EXPECT_TRUE(content.substr(0, c.existing) == std::string(c.existing, 'x'));
        }
    }
    EXPECT_EQ(comLog_getMaxSize(), 10240 * 1024);
}

TEST_F(ComLogTest, TinyLimitNeverEmptiesALogThisSessionIsWriting) {
    // 1 KB: the startup block alone passes it.  The shutdown block and a task log opened later
    // in the same session append; only the next session starts the oversized logs again.
    hostCfg_define("KESTRALINE_LOG_FILE_MAXSIZE", "1", HOSTCFG_LEVEL_USER);
    kltest::writeFile(dir.file("General.log"), std::string(2000, '~'));  // an earlier session's
    ASSERT_EQ(comLog_begin("Kestraline Startup Log", 0), HOST_SUCCESS);
    for (int i = 0; i < 40; ++i) comLog_printf(true, 0, "%d) step of the load", i + 1);
    comLog_end("Kestraline Startup Log", 0);
    FILE* task = comLog_openFile(0, "report");
    comLog_fprintfAlways(task, "%s\n", std::string(1500, 'r').c_str());
    comLog_closeFile(&task);
    task = comLog_openFile(0, "report");
    comLog_closeFile(&task);
    ASSERT_EQ(comLog_begin("Kestraline Shutdown Log", 0), HOST_SUCCESS);
    comLog_printf(true, 0, "Closing session");
    comLog_end("Kestraline Shutdown Log", 0);

    std::string log = general();
    EXPECT_EQ(log.find('~'), std::string::npos);  // the earlier session's log was started again
    size_t startup = log.find("***** Begin log 'Kestraline Startup Log'");
    size_t lastStep = log.find("40) step of the load");
    size_t shutdown = log.find("***** Begin log 'Kestraline Shutdown Log'");
    ASSERT_NE(startup, std::string::npos);
    ASSERT_NE(lastStep, std::string::npos);
    ASSERT_NE(shutdown, std::string::npos);
    EXPECT_LT(startup, lastStep);
    EXPECT_LT(lastStep, shutdown);
    std::string report = kltest::readFile(dir.file("report.log"));
    EXPECT_NE(report.find(std::string(1500, 'r')), std::string::npos);
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 9);  // both opens and closes kept

    // A new session applies the rule again.
    comLog_reset();
    ASSERT_EQ(comLog_begin("Next", 0), HOST_SUCCESS);
    comLog_end("Next", 0);
    EXPECT_EQ(general().find("Kestraline Startup Log"), std::string::npos);
}

TEST_F(ComLogTest, GeneralLogPathComesFromTheConfigurationAndIsKept) {
    // Not defined: General.log in the default folder under APPDATA, created when missing.
    hostCfg_undefine("KESTRALINE_LOG_FILE_DIR", HOSTCFG_LEVEL_USER);
    hostCfg_define("APPDATA", dir.path.string(), HOSTCFG_LEVEL_USER);
    std::string expected = dir.path.string() + "/Norvane/Kestraline Client/Log Files/General.log";
    EXPECT_EQ(comLog_getPath(), expected);
    ASSERT_EQ(comLog_begin("B", 0), HOST_SUCCESS);
    comLog_end("B", 0);
    EXPECT_TRUE(std::filesystem::exists(expected));

    // The named file wins, with either separator; once resolved, the path stays.
    comLog_reset();
    hostCfg_define("KESTRALINE_LOG_FILE", dir.path.string() + "\\batch\\run.log", HOSTCFG_LEVEL_USER);
    EXPECT_EQ(comLog_getPath(), dir.path.string() + "/batch/run.log");
    hostCfg_define("KESTRALINE_LOG_FILE", dir.file("other.log"), HOSTCFG_LEVEL_USER);
    EXPECT_EQ(comLog_getPath(), dir.path.string() + "/batch/run.log");
}

TEST_F(ComLogTest, UnopenableLogMakesEveryCallFailAndWritesNothing) {
    std::filesystem::create_directories(dir.file("General.log"));  // a folder where the file goes
    EXPECT_EQ(comLog_begin("B", 0), HOST_ERROR);
    EXPECT_FALSE(comLog_isOpen());
    EXPECT_EQ(comLog_printf(true, 0, "x"), HOST_ERROR);
    EXPECT_EQ(comLog_end("B", 0), HOST_ERROR);
    EXPECT_EQ(comLog_openFile(0, nullptr), nullptr);
}

TEST_F(ComLogTest, TextsAreCutAtTheLimitWithoutSplittingACharacter) {
    setLevel(0);
    comLog_begin("B", 5);  // no banner at level 0
    // 4093 single bytes then a three-byte character: only 4095 bytes fit.
    std::string text = std::string(4093, 'a') + "\xE2\x82\xAC" + "tail";
    comLog_printf(false, 0, "%s", text.c_str());
    // A format longer than the limit is kept whole.
    std::string longFormat(5000, 'b');
    comLog_printf(false, 0, "%s", "|");
    comLog_printf(false, 0, longFormat.c_str(), 0);
    comLog_end("B", 5);
    std::string written = kltest::readFile(dir.file("General.log"));
    EXPECT_EQ(written.size(), 4093u + 1u + longFormat.size());
    EXPECT_TRUE(written == std::string(4093, 'a') + "|" + longFormat) << written.substr(4090, 8);
}

TEST_F(ComLogTest, TaskLogsOpenInTheLogFolderWriteByLevelAndClose) {
    setLevel(1);
    comLog_begin("B", 9);  // reads the configured level
    comLog_end("B", 9);
    EXPECT_EQ(comLog_openFile(2, "conform"), nullptr);

    FILE* task = comLog_openFile(1, "conform");
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(comLog_fprintf(task, 1, "checked %d elements\n", 12), HOST_SUCCESS);
    EXPECT_EQ(comLog_fprintf(task, 2, "dropped\n"), HOST_ERROR);
    EXPECT_EQ(comLog_fprintfAlways(task, "always %s\n", "there"), HOST_SUCCESS);
    comLog_closeFile(&task);
    EXPECT_EQ(task, nullptr);
    comLog_closeFile(&task);  // closing twice is harmless

    // The banner names the log as it was asked for, not by its full path.
    std::string path = dir.path.string() + "/conform.log";
    EXPECT_EQ(withoutTimes(kltest::readFile(path)),
              "\n*********** Open conform at level 1: T ************\n"
              "checked 12 elements\nalways there\n"
              "\n*********** Close log: T ************\n");

    // A name with an extension keeps it; names that leave the folder are refused.
    std::string built;
    EXPECT_EQ(comLog_buildPath(&built, "report.txt"), HOST_SUCCESS);
    EXPECT_EQ(built, dir.path.string() + "/report.txt");
    task = comLog_openFile(1, "report.txt");
    comLog_closeFile(&task);
    task = comLog_openFile(1, nullptr);  // the general log, named by its file name
    comLog_closeFile(&task);
    EXPECT_TRUE(withoutTimes(kltest::readFile(built)).starts_with(
        "\n*********** Open report.txt at level 1: T ************\n"));
    EXPECT_TRUE(general().starts_with("\n*********** Open General.log at level 1: T ************\n"))
        << general();
    for (const char* bad : {"", "../escape", "sub/name", "sub\\name", ".."}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(comLog_buildPath(&built, bad), HOST_ERROR);
    }
}

}  // namespace
