/*
 * Tests the keyin parser and dispatcher. Typed words are matched through declared command tables
 * to a 64-bit command number. Its top byte is the table number, and each of the next seven bytes
 * is the one-based index of the word at one level, with zeros below the last word. A table must be
 * declared and then loaded before it answers. Handlers are registered per number and receive the
 * rest of the typed line. Each test starts from reset host state with the fixture's tables in
 * place, and handlers record into the shared gCalls list, which tests clear before checking it.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "host/hostActive.h"
#include "host/hostKeyin.h"
#include "host/hostKeyinQueue.h"
#include "host/hostMsg.h"
#include "host/hostStatus.h"
#include "host/test_hostKeyinFixture.h"
#include "support/testHost.h"

namespace {

class HostKeyin : public ::testing::Test {
protected:
    // Resets messages, keyins and active parameters before declaring the fixture tables; if
    // declaring fails, the assertion prints the last error message.
    void SetUp() override {
        hostMsg_reset();
        hostMsg_setTerminal(false);
        hostKeyin_reset();
        hostActive_reset();
        ASSERT_TRUE(kltest::declareFixtureTables()) << hostMsg_last(HostMsgArea::Error);
    }
    void TearDown() override {
        // Returns the host's global state to its start after each test.
        kltest::resetHost();
    }
};

// Handlers record what they were called with.
std::vector<std::string> gCalls;

// Registers one handler for number that appends "name(args)" to gCalls; a failed registration
// fails the calling test through ASSERT.
void registerRecorder(std::uint64_t number, const std::string& name) {
    HostCmdEntry e{[name](const std::string& args) { gCalls.push_back(name + "(" + args + ")"); },
                   number};
    ASSERT_EQ(hostKeyin_registerCommandNumbers(&e, 1), HOST_SUCCESS);
}

TEST_F(HostKeyin, CommandNumbersFollowTheWordPath) {
    struct Case {
        const char* keyin;
        std::uint64_t number;
        const char* words;
    };
    // KESTRALINE is table 3, CONFORM is its word 0x18 and NEXT is word 0x0C under CONFORM, so the
    // number is 0x03, 0x18, 0x0C and five zero bytes.
    const Case cases[] = {
        {"KESTRALINE CONFORM NEXT", 0x03180C0000000000ull, "KESTRALINE CONFORM NEXT"},
        {"KESTRALINE UNLOAD", 0x0301000000000000ull, "KESTRALINE UNLOAD"},  // first word
        {"KESTRALINE DIMSET", 0x0326000000000000ull, "KESTRALINE DIMSET"},  // last word
        // A handler on a word with sub-words has zeros below it.
        {"KESTRALINE REPORT", 0x0316000000000000ull, "KESTRALINE REPORT"},
        {"KESTRALINE REPORT FILE SAVEAS", 0x0316020200000000ull, "KESTRALINE REPORT FILE SAVEAS"},
        // Words in a sub-table are numbered by the sub-table.
        {"KESTRALINE DIMSET TEXT WIDTH", 0x0401020000000000ull, "KESTRALINE DIMSET TEXT WIDTH"},
        {"KESTRALINE DIMSET ANNSCALE", 0x0402000000000000ull, "KESTRALINE DIMSET ANNSCALE"},
        {"DQMCE PROJECT", 0x0C02000000000000ull, "DQMCE PROJECT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyin);
        // parse returns status, number, the upper-case word path and the remaining text;
        // commandNumber and commandWords convert each way and must agree with it.
        HostKeyinParse p = hostKeyin_parse(c.keyin);
        ASSERT_EQ(p.status, HOST_SUCCESS) << p.error;
        EXPECT_EQ(p.number, c.number) << hostKeyin_formatNumber(p.number);
        EXPECT_EQ(p.words, c.words);
        EXPECT_EQ(hostKeyin_commandNumber(c.keyin), c.number);
        EXPECT_EQ(hostKeyin_commandWords(c.number), c.words);
    }
    // Formatting writes "0x" and all sixteen hex digits in upper case, leading zeros kept.
    EXPECT_EQ(hostKeyin_formatNumber(0x03180C0000000000ull), "0x03180C0000000000");
    // Numbers that name no command: bytes below a leaf, a word that takes no handler, an
    // undeclared table.
    EXPECT_EQ(hostKeyin_commandWords(0x03180C0100000000ull), "");
    EXPECT_EQ(hostKeyin_commandWords(0x0318000000000000ull), "");
    EXPECT_EQ(hostKeyin_commandWords(0x0901000000000000ull), "");
}

TEST_F(HostKeyin, WordsMatchWithoutCaseAndByUniqueAbbreviation) {
    struct Case {
        const char* keyin;
        int status;
        std::uint64_t number;
        const char* rest;
        const char* error;
    };
    // Exact matches beat prefixes: CHANGE equals one word and only starts CHANGEA, so it picks
    // CHANGE; a prefix that starts two or more words is ambiguous.
    const Case cases[] = {
        {"kestraline conform next", HOST_SUCCESS, 0x03180C0000000000ull, "", ""},
        {"Kest Confo Ne", HOST_SUCCESS, 0x03180C0000000000ull, "", ""},
        // An equal word wins over the longer words it also starts.
        {"KESTRALINE CONFORM CHANGE", HOST_SUCCESS, 0x0318050000000000ull, "", ""},
        {"KESTRALINE CONFORM CHANGEA", HOST_SUCCESS, 0x0318060000000000ull, "", ""},
        {"KESTRALINE CON NEXT", HOST_ERROR, 0, "", "Ambiguous keyin word \"CON\""},
        {"KESTRALINE CONF NEXT", HOST_ERROR, 0, "", "Ambiguous keyin word \"CONF\""},
        {"KESTRALINE CONFORM IGN", HOST_ERROR, 0, "", "Ambiguous keyin word \"IGN\""},
        {"KESTRALINE FOO", HOST_ERROR, 0, "", "Unknown keyin word \"FOO\""},
        {"KESTRALINE CONFORM NEXTONE", HOST_ERROR, 0, "", "Unknown keyin word \"NEXTONE\""},
        {"KESTRALINE CONFORM", HOST_ERROR, 0, "", "Incomplete keyin \"KESTRALINE CONFORM\""},
        {"KESTRALINE", HOST_ERROR, 0, "", "Incomplete keyin \"KESTRALINE\""},
        // The rest of the line, as typed, goes to the handler.
        {"  KESTRALINE  CONFORM NEXT   Some \"Arg\"  2 ", HOST_SUCCESS, 0x03180C0000000000ull,
         "Some \"Arg\"  2", ""},
        {"KESTRALINE REPORT C:/jobs/a b.repjob", HOST_SUCCESS, 0x0316000000000000ull,
         "C:/jobs/a b.repjob", ""},
        {"KESTRALINE DIMSET TEXT FONT 3", HOST_SUCCESS, 0x0401010000000000ull, "3", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyin);
        HostKeyinParse p = hostKeyin_parse(c.keyin);
        // known holds for every case because the root word names a loaded table, even when a later
        // word fails.
        EXPECT_TRUE(p.known);
        EXPECT_EQ(p.status, c.status);
        EXPECT_EQ(p.number, c.number);
        EXPECT_EQ(p.rest, c.rest);
        EXPECT_EQ(p.error, c.error);
    }
    EXPECT_FALSE(hostKeyin_parse("NOSUCHROOT CONFORM").known);
    // Roots abbreviate too, unless the caller asks for whole root words.
    EXPECT_EQ(hostKeyin_parse("kes conform next").number, 0x03180C0000000000ull);
    // The third argument false asks for whole root words, so "kes" no longer finds KESTRALINE.
    EXPECT_FALSE(hostKeyin_parse("kes conform next", nullptr, false).known);
}

TEST_F(HostKeyin, BadDeclarationsAreRefusedAndNameTheProblem) {
    // L1 to L8 nested one inside another, one level more than the seven bytes below the table byte
    // can hold.
    std::vector<HostKeyinWord> deep = kltest::leafWords({"L8"});
    for (int i = 7; i >= 1; --i) deep = {HostKeyinWord{"L" + std::to_string(i), deep, 0, false}};
    std::vector<HostKeyinWord> tooMany;
    // 256 words at one level cannot fit a one-byte index that runs from 1 to 255.
    for (int i = 1; i <= 256; ++i) tooMany.push_back(HostKeyinWord{"W" + std::to_string(i), {}, 0, false});
    // The word has both a sub-word X and sub-table 4.
    HostKeyinWord both{"BOTH", kltest::leafWords({"X"}), 4, false};
    struct Case {
        const char* name;
        int number;
        std::vector<HostKeyinWord> words;
        const char* error;
    };
    // Table numbers run 1 to 255 because the number fills the top byte and 0 names no table.
    const std::vector<Case> cases = {
        {"T0", 0, {}, "Command table \"T0\": number 0 outside 1-255"},
        {"T256", 256, {}, "Command table \"T256\": number 256 outside 1-255"},
        {"KESTRALINE", 40, {}, "Command table \"KESTRALINE\" is already declared"},
        {"OTHER", 3, {}, "Command table \"OTHER\": number 3 is already used by \"KESTRALINE\""},
        {"TWO WORDS", 41, {}, "Invalid command table name \"TWO WORDS\""},
        {"DUP", 42, kltest::leafWords({"Next", "NEXT"}),
         "Command table \"DUP\": keyin word \"NEXT\" declared twice at one level"},
        {"BLANK", 43, kltest::leafWords({"A B"}), "Command table \"BLANK\": invalid keyin word \"A B\""},
        {"DEEP", 44, deep, "Command table \"DEEP\": words nested deeper than 7 levels under \"L8\""},
        {"MANY", 45, tooMany, "Command table \"MANY\": more than 255 words at one level (first \"W1\")"},
        {"BOTH", 46, {both}, "Command table \"BOTH\": word \"BOTH\" has both sub-words and a sub-table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hostMsg_reset();
        EXPECT_EQ(hostKeyin_declareTable(c.name, c.number, c.words), HOST_ERROR);
        EXPECT_EQ(hostMsg_last(HostMsgArea::Error), c.error);
    }
    // Nothing of a refused declaration is kept: the name and number are still free.
    EXPECT_EQ(hostKeyin_declareTable("DUP", 42, kltest::leafWords({"ONE"})), HOST_SUCCESS);
}

TEST_F(HostKeyin, DeepestLevelAndLastIndexFitTheirBytes) {
    std::vector<HostKeyinWord> deep = kltest::leafWords({"L7"});
    for (int i = 6; i >= 1; --i) deep = {HostKeyinWord{"L" + std::to_string(i), deep, 0, false}};
    std::vector<HostKeyinWord> wide;
    for (int i = 1; i <= 255; ++i) wide.push_back(HostKeyinWord{"W" + std::to_string(i), {}, 0, false});
    ASSERT_EQ(hostKeyin_declareTable("DEEP", 200, deep), HOST_SUCCESS);
    ASSERT_EQ(hostKeyin_declareTable("WIDE", 201, wide), HOST_SUCCESS);
    ASSERT_EQ(hostKeyin_loadCommandTable("DEEP"), HOST_SUCCESS);
    ASSERT_EQ(hostKeyin_loadCommandTable("WIDE"), HOST_SUCCESS);
    // Table 200 is 0xC8, and each of the seven levels has its only word at index 1, filling every
    // byte.
    EXPECT_EQ(hostKeyin_commandNumber("DEEP L1 L2 L3 L4 L5 L6 L7"), 0xC801010101010101ull);
    // Table 201 is 0xC9, and W255, the last word, has index 0xFF.
    EXPECT_EQ(hostKeyin_commandNumber("WIDE W255"), 0xC9FF000000000000ull);
    EXPECT_EQ(hostKeyin_commandWords(0xC9FF000000000000ull), "WIDE W255");
}

TEST_F(HostKeyin, LoadingNeedsADeclaredTableAndDeclaredSubTables) {
    EXPECT_EQ(hostKeyin_loadCommandTable("NOSUCH"), HOST_ERROR);
    EXPECT_EQ(hostMsg_last(HostMsgArea::Error), "Command table \"NOSUCH\" is not declared");
    // Declaring accepts the reference to sub-table 99; loading checks sub-tables and fails on the
    // undeclared one.
    ASSERT_EQ(hostKeyin_declareTable("DANGLING", 20, {HostKeyinWord{"SUB", {}, 99, false}}),
              HOST_SUCCESS);
    EXPECT_EQ(hostKeyin_loadCommandTable("DANGLING"), HOST_ERROR);
    EXPECT_EQ(hostMsg_last(HostMsgArea::Error),
              "Command table \"DANGLING\" refers to undeclared sub-table 99");
    EXPECT_FALSE(hostKeyin_isTableLoaded("DANGLING"));
    // A declared but unloaded table answers nothing.
    ASSERT_EQ(hostKeyin_declareTable("LATER", 21, kltest::leafWords({"GO"})), HOST_SUCCESS);
    // A declared table that is not loaded is no root the parser knows.
    EXPECT_FALSE(hostKeyin_parse("LATER GO").known);
    // The table name is matched without case, and loading it a second time also succeeds.
    EXPECT_EQ(hostKeyin_loadCommandTable("later"), HOST_SUCCESS);
    EXPECT_EQ(hostKeyin_loadCommandTable("LATER"), HOST_SUCCESS);  // again: no change
    // Table 21 is 0x15, and GO is its first word.
    EXPECT_EQ(hostKeyin_commandNumber("later go"), 0x1501000000000000ull);
}

TEST_F(HostKeyin, HandlersRegisteredInOneCallReceiveTheRestOfTheLine) {
    gCalls.clear();
    const HostCmdEntry entries[] = {
        {[](const std::string& a) { gCalls.push_back("next(" + a + ")"); }, 0x03180C0000000000ull},
        {[](const std::string& a) { gCalls.push_back("report(" + a + ")"); }, 0x0316000000000000ull},
        {[](const std::string& a) { gCalls.push_back("font(" + a + ")"); }, 0x0401010000000000ull},
        {nullptr, 0},  // the ending pair: nothing after it is read
        {nullptr, 0x0301000000000000ull},
    };
    // The count of 5 covers the whole array, but the {nullptr, 0} pair ends reading, so the fifth
    // entry is never registered.
    ASSERT_EQ(hostKeyin_registerCommandNumbers(entries, 5), HOST_SUCCESS);
    EXPECT_FALSE(hostKeyin_hasHandler(0x0301000000000000ull));
    EXPECT_EQ(hostKeyin_execute("kestraline conform next"), HOST_SUCCESS);
    // The handler gets the rest trimmed at both ends, with its quotes and inner spaces kept.
    EXPECT_EQ(hostKeyin_execute("KESTRALINE REPORT  \"my job.repjob\" "), HOST_SUCCESS);
    EXPECT_EQ(hostKeyin_execute("kest dimset text font Arial Narrow"), HOST_SUCCESS);
    // executeNumber calls the number's handler directly with the given argument.
    EXPECT_EQ(hostKeyin_executeNumber(0x03180C0000000000ull, "queued arg"), HOST_SUCCESS);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"next()", "report(\"my job.repjob\")",
                                                "font(Arial Narrow)", "next(queued arg)"}));
    // A later registration replaces the handler of a number.
    registerRecorder(0x03180C0000000000ull, "again");
    gCalls.clear();
    hostKeyin_execute("KESTRALINE CONFORM NEXT x");
    EXPECT_EQ(gCalls, std::vector<std::string>{"again(x)"});
}

TEST_F(HostKeyin, BadRegistrationsRegisterNothing) {
    auto h = [](const std::string&) {};
    struct Case {
        std::vector<HostCmdEntry> entries;
        const char* error;
    };
    const std::vector<Case> cases = {
        {{{h, 0x0301000000000000ull}, {h, 0}},
         "Command numbers could not be registered: entry 2 has command number 0"},
        {{{h, 0x0301000000000000ull}, {nullptr, 0x0302000000000000ull}},
         "Command numbers could not be registered: entry 2 (0x0302000000000000) has no handler"},
        {{{h, 0x0301000000000000ull}, {h, 0x0301000000000000ull}},
         "Command numbers could not be registered: 0x0301000000000000 is given twice"},
    };
    // Each batch is refused whole: even its valid first entry leaves 0x0301000000000000 without a
    // handler; messages count entries from 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(hostKeyin_registerCommandNumbers(c.entries.data(), c.entries.size()), HOST_ERROR);
        EXPECT_EQ(hostMsg_last(HostMsgArea::Error), c.error);
        EXPECT_FALSE(hostKeyin_hasHandler(0x0301000000000000ull));
    }
    // A null array is refused whatever the count.
    EXPECT_EQ(hostKeyin_registerCommandNumbers(nullptr, 3), HOST_ERROR);
}

TEST_F(HostKeyin, FailuresAreShownAndReturnAnError) {
    // An exception from a handler is caught; the keyin fails and the message carries the
    // exception's text.
    HostCmdEntry thrower{[](const std::string&) { throw std::runtime_error("disk full"); },
                         0x0325000000000000ull};
    ASSERT_EQ(hostKeyin_registerCommandNumbers(&thrower, 1), HOST_SUCCESS);
    struct Case {
        const char* keyin;
        const char* error;
    };
    const Case cases[] = {
        {"KESTRALINE CONFORM NEXT", "No handler for keyin \"KESTRALINE CONFORM NEXT\""},
        {"KESTRALINE STANDARD", "Keyin \"KESTRALINE STANDARD\" failed: disk full"},
        {"KESTRALINE CON", "Ambiguous keyin word \"CON\""},
        {"KESTRALINE FOO bar", "Unknown keyin word \"FOO\""},
        {"FOO BAR", "Unknown command \"FOO BAR\""},
        {"place nothing", "Unknown command \"place nothing\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyin);
        EXPECT_EQ(hostKeyin_execute(c.keyin), HOST_ERROR);
        EXPECT_EQ(hostMsg_last(HostMsgArea::Error), c.error);
    }
    // 0x0402000000000000 is ANNSCALE in sub-table 4, known but without a handler, so the message
    // names its words; a number of no declared table is shown in hex instead.
    EXPECT_EQ(hostKeyin_executeNumber(0x0402000000000000ull, ""), HOST_ERROR);
    EXPECT_EQ(hostMsg_last(HostMsgArea::Error), "No handler for keyin \"KESTRALINE DIMSET ANNSCALE\"");
    EXPECT_EQ(hostKeyin_executeNumber(0x0999000000000000ull, ""), HOST_ERROR);
    EXPECT_EQ(hostMsg_last(HostMsgArea::Error), "No handler for command 0x0999000000000000");
    // None of it touched the active parameters or queued anything.
    EXPECT_EQ(hostActive_get(), HostActiveParams{});
    EXPECT_TRUE(hostKeyin_queueEmpty());
    // A blank keyin is no command at all.
    hostMsg_reset();
    // A keyin of spaces only succeeds and shows no message.
    EXPECT_EQ(hostKeyin_execute("   "), HOST_SUCCESS);
    EXPECT_TRUE(hostMsg_history().empty());
}

TEST_F(HostKeyin, TableRootsComeBeforeHostKeyinsAndHostKeyinsBeforeAbbreviations) {
    // Both tables have no words, so their handlers sit on the root numbers, 30 = 0x1E and 31 =
    // 0x1F, with zeros below.
    ASSERT_EQ(hostKeyin_declareTable("ACTIVEMENU", 30, {}), HOST_SUCCESS);
    ASSERT_EQ(hostKeyin_declareTable("CO=", 31, {}), HOST_SUCCESS);
    ASSERT_EQ(hostKeyin_loadCommandTable("ACTIVEMENU"), HOST_SUCCESS);
    registerRecorder(0x1E00000000000000ull, "menu");
    gCalls.clear();
    // "active" abbreviates ACTIVEMENU, but the host's keyin "active color" is tried first.
    EXPECT_EQ(hostKeyin_execute("active color 5"), HOST_SUCCESS);
    EXPECT_EQ(hostActive_get().colour.index, 5u);
    EXPECT_TRUE(gCalls.empty());
    // A word that is no host keyin reaches the abbreviated root.
    EXPECT_EQ(hostKeyin_execute("active"), HOST_SUCCESS);
    EXPECT_EQ(gCalls, std::vector<std::string>{"menu()"});
    // A root word typed in full comes before the host's keyins.
    ASSERT_EQ(hostKeyin_loadCommandTable("CO="), HOST_SUCCESS);
    registerRecorder(0x1F00000000000000ull, "co");
    // Typed in full, "co=" goes to the table's handler, and the colour stays 5, so the host keyin
    // did not run.
    EXPECT_EQ(hostKeyin_execute("co= 7"), HOST_SUCCESS);
    EXPECT_EQ(gCalls.back(), "co(7)");
    EXPECT_EQ(hostActive_get().colour.index, 5u);
}

TEST_F(HostKeyin, PreprocessHookMayRewriteOrDropAKeyin) {
    registerRecorder(0x03180C0000000000ull, "next");
    gCalls.clear();
    std::vector<std::string> seen;
    // The hook gets each typed keyin by reference and may rewrite it; returning false drops it,
    // and the execute still succeeds.
    hostKeyin_setPreprocessCallback([&](std::string& k) {
        seen.push_back(k);
        if (k == "n") k = "kestraline conform next rewritten";
        return k != "swallow me";
    });
    EXPECT_EQ(hostKeyin_execute("n"), HOST_SUCCESS);
    EXPECT_EQ(hostKeyin_execute("swallow me"), HOST_SUCCESS);
    // A queued keyin passes through the hook when the queue runs; a command queued by number does
    // not, as seen ends with three entries.
    hostKeyin_queueKeyin("n", false);
    hostKeyin_queueCommand(0x03180C0000000000ull, "by number", false);
    EXPECT_EQ(hostKeyin_runQueue(), HOST_SUCCESS);
    EXPECT_EQ(seen, (std::vector<std::string>{"n", "swallow me", "n"}));
    EXPECT_EQ(gCalls, (std::vector<std::string>{"next(rewritten)", "next(rewritten)",
                                                "next(by number)"}));
    EXPECT_EQ(hostMsg_last(HostMsgArea::Error), "");
}

}  // namespace
