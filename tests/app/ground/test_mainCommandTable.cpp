/*
 * Checks that the main command table, once loaded into the host's keyin parser, gives every keyin
 * a fixed 64-bit number and a handler name spelled from its words, and that published handlers
 * cover those keyins. In the expected values the top byte is the table number (3 for the main
 * table) and each following byte is the 1-based index of one word at its level. For example,
 * 0x03180C0000000000 is table 3, word 24 (CONFORM), then its sub-word 12. Each test resets the
 * host's message, keyin and active state before loading the table, so numbers seen in one test
 * never come from another. The MainCommands suite also calls mainUtility_publishCommands before
 * checking handlers against those numbers.
 */
#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <set>
#include <string>

#include "app/ground/mainCommandTable.h"
#include "app/main/mainCommands.h"
#include "app/main/mainUtilityCommands.h"
#include "host/hostActive.h"
#include "host/hostKeyin.h"
#include "host/hostMsg.h"
#include "host/hostStatus.h"
#include "support/testHost.h"

namespace {

// Fixture shared by both suites; every test runs against a freshly loaded table and a host reset
// afterwards.
class MainCommandTable : public ::testing::Test {
protected:
    // The resets come before the load so the parser holds only what this load registers; a failing
    // load stops the test and reports the host's last error text.
    void SetUp() override {
        hostMsg_reset();
        hostMsg_setTerminal(false);
        hostKeyin_reset();
        hostActive_reset();
        ASSERT_EQ(mainCommandTable_load(), HOST_SUCCESS) << hostMsg_last(HostMsgArea::Error);
    }
    // Returns the test host to its starting state so settings and registrations do not leak into
    // the next test.
    void TearDown() override {
        kltest::resetHost();
    }
};

// Builds the handler name a keyin's words must spell: "KESTRALINE REPORT FILE OPEN" becomes
// "cmd_kestraline_report_file_open", each space an underscore and every letter lower case.
std::string handlerNameOf(const std::string& words) {
    std::string name = "cmd_";
    // The cast to unsigned char keeps std::tolower defined for bytes above 0x7F, which would be
    // negative as plain char.
    for (char c : words) name += c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// The numbers that stored keyins, queued commands and other modules rely on.
TEST_F(MainCommandTable, FixedIndexesGiveTheirNumbers) {
    // One keyin, the number it must parse to, and the text left over after the command words.
    struct Case {
        const char* keyin;
        std::uint64_t number;
        const char* rest;
    };
    // Worked case for the first entry: 0x03 is the main table, 0x18 = 24 is CONFORM's index
    // (checked in the next test), and 0x0C is NEXT under it; zero bytes follow because no deeper
    // word was given.
    const Case cases[] = {
        {"KESTRALINE CONFORM NEXT", 0x03180C0000000000ull, ""},
        {"KESTRALINE UNLOAD", 0x0301000000000000ull, ""},
        {"Kestraline Draft 1234", 0x030A000000000000ull, "1234"},
        {"KESTRALINE SETFENCETOGGLE", 0x030B000000000000ull, ""},
        {"KESTRALINE RUNFROMCACHE \"C:/Docs/a b.pdf\"", 0x030D000000000000ull, "\"C:/Docs/a b.pdf\""},
        {"KESTRALINE OPENFILE x.cfg", 0x0306000000000000ull, "x.cfg"},
        {"KESTRALINE DIALOG WATERMARKING 1", 0x031A050000000000ull, "1"},
        {"KESTRALINE CONFIGURATION EXPORT *KESTRALINE*", 0x0324010000000000ull, "*KESTRALINE*"},
        {"KESTRALINE CONFIGURATION DEBUG", 0x0324030000000000ull, ""},
        // A word with its own handler and sub-words has zeros below it.
        {"KESTRALINE REPORT", 0x0316000000000000ull, ""},
        {"KESTRALINE ADMINISTRATION", 0x0321000000000000ull, ""},
    };
    // SCOPED_TRACE tags any failure with the keyin; the ASSERT ends the test at the first keyin
    // that does not parse, so a missing number is not compared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyin);
        HostKeyinParse p = hostKeyin_parse(c.keyin);
        ASSERT_EQ(p.status, HOST_SUCCESS) << p.error;
        // On a mismatch the parsed number is printed in the host's own format, which is easier to
        // read than a raw integer.
        EXPECT_EQ(p.number, c.number) << hostKeyin_formatNumber(p.number);
        // Arguments after the command words come back unchanged, quotes and spaces included, as
        // the RUNFROMCACHE case shows.
        EXPECT_EQ(p.rest, c.rest);
    }
    // The generated constants must equal what the parser produces for the same words.
    EXPECT_EQ(CMD_KESTRALINE_CONFORM_NEXT, 0x03180C0000000000ull);
    EXPECT_EQ(CMD_KESTRALINE_DIALOG_WATERMARKING, 0x031A050000000000ull);
}

TEST_F(MainCommandTable, FirstLevelWordsKeepTheirIndexes) {
    // Word and 1-based index pairs for first-level words of the main table; these indexes become
    // the second byte of every number below them.
    const std::pair<const char*, int> words[] = {
        {"TOOLS", 17}, {"PROFILE", 19}, {"DATABASE", 20}, {"DISCIPLINES", 21}, {"REPORT", 22},
        {"CONFORM", 24}, {"SETTINGS", 25}, {"DIALOG", 26}, {"DRAFTCMD", 27}, {"WATERMARK", 30},
        {"BATCH", 31}, {"ADMINISTRATION", 33}, {"CLEAR", 34}, {"CONFIGURATION", 36}, {"STANDARD", 37}};
    // Table 3 is the main table; its first-level words come back in declaration order.
    const std::vector<HostKeyinWord> main = mainCommandTable_words(3);
    // The exact count guards against words being inserted, which would shift indexes of later
    // words.
    ASSERT_EQ(main.size(), 38u);
    for (const auto& [word, index] : words) {
        SCOPED_TRACE(word);
        // Index 1 is element 0, hence the minus one.
        std::string declared = main[index - 1].text;
        // Declared words may be mixed case; they are compared upper-cased because the parser
        // ignores case.
        std::transform(declared.begin(), declared.end(), declared.begin(), ::toupper);
        EXPECT_EQ(declared, word);
    }
}

// Every command's handler name is the words of its keyin: the constant, the list and the host agree.
TEST_F(MainCommandTable, EveryCommandNumberSpellsItsHandlerName) {
    // Collects numbers so the same number given to two commands is reported.
    std::set<std::uint64_t> numbers;
    for (const MainCommandName& c : mainCommandTable_commands()) {
        SCOPED_TRACE(c.handler);
        EXPECT_TRUE(numbers.insert(c.number).second) << "number given twice";
        // Round trip from number to words to handler name: the name listed for the command must be
        // the one its words spell.
        EXPECT_EQ(handlerNameOf(hostKeyin_commandWords(c.number)), c.handler);
        // The reverse direction: the words the host prints for a number must parse back to that
        // same number.
        HostKeyinParse p = hostKeyin_parse(hostKeyin_commandWords(c.number));
        ASSERT_EQ(p.status, HOST_SUCCESS) << p.error;
        EXPECT_EQ(p.number, c.number);
    }
    // Lookup by handler name gives the constant's number; an unknown name gives 0, which every
    // caller must treat as "no keyin".
    EXPECT_EQ(mainCommandTable_numberOf("cmd_kestraline_report_file_open"), CMD_KESTRALINE_REPORT_FILE_OPEN);
    EXPECT_EQ(mainCommandTable_numberOf("cmd_kestraline_nothing"), 0u);
}

// The handlers that the rest of the program is written against all have a keyin.
TEST_F(MainCommandTable, NamedHandlersAllHaveKeyins) {
    // Handler names referenced elsewhere; each must resolve to a keyin number.
    const char* names[] = {
        "cmd_kestraline_setfencetoggle", "cmd_kestraline_tools_verifywatermark",
        "cmd_kestraline_tools_findvalidwatermarks", "cmd_kestraline_tools_selectinsideperiod",
        "cmd_kestraline_tools_selectoutsideperiod", "cmd_kestraline_tools_drawingscale_savescale",
        "cmd_kestraline_tools_drawingscale_deletescale", "cmd_kestraline_tools_drawingscale_savemultiscale",
        "cmd_kestraline_tools_drawingscale_deletemultiscale", "cmd_kestraline_tools_drawingscale_fromdgn",
        "cmd_kestraline_tools_drawingscale_fromanns", "cmd_kestraline_tools_drawingscale_fromref",
        "cmd_kestraline_tools_drawingscale_fromcell", "cmd_kestraline_tools_drawingscale_multifromdgn",
        "cmd_kestraline_tools_drawingscale_multifromref", "cmd_kestraline_tools_drawingscale_multifromcell",
        "cmd_kestraline_tools_drawingscale_expanddown", "cmd_kestraline_tools_drawingscale_shrinkup",
        "cmd_kestraline_profile_newuser", "cmd_kestraline_profile_delete", "cmd_kestraline_profile_save",
        "cmd_kestraline_profile_cancel", "cmd_kestraline_profile_browsetables",
        "cmd_kestraline_profile_browsemarker", "cmd_kestraline_profile_browsewatermark",
        "cmd_kestraline_profile_editmenufile", "cmd_kestraline_profile_certifybrowsecelllib",
        "cmd_kestraline_profile_sigbrowsecelllib", "cmd_kestraline_profile_importcsv",
        "cmd_kestraline_profile_exportcsv", "cmd_kestraline_profile_importpwl",
        "cmd_kestraline_profile_exportpwl", "cmd_kestraline_profile_newgroup",
        "cmd_kestraline_profile_viewconfigfile", "cmd_kestraline_database_connect",
        "cmd_kestraline_database_disconnect", "cmd_kestraline_database_users", "cmd_kestraline_database_edit",
        "cmd_kestraline_database_autologin", "cmd_kestraline_disciplines_edit_config", "cmd_kestraline_report",
        "cmd_kestraline_report_generate", "cmd_kestraline_report_certify", "cmd_kestraline_report_delete",
        "cmd_kestraline_report_file_open", "cmd_kestraline_report_file_openselecteddgn",
        "cmd_kestraline_report_file_saveas", "cmd_kestraline_report_file_findrefs",
        "cmd_kestraline_report_file_explore", "cmd_kestraline_report_file_exporttoxls",
        "cmd_kestraline_report_file_addactivemodel", "cmd_kestraline_report_file_selectdgns",
        "cmd_kestraline_report_file_sqlqueries", "cmd_kestraline_report_edit_selectall",
        "cmd_kestraline_report_edit_selectnone", "cmd_kestraline_report_edit_selectinvert",
        "cmd_kestraline_report_edit_setlevels", "cmd_kestraline_report_edit_options",
        "cmd_kestraline_report_edit_remove", "cmd_kestraline_report_edit_removerefs",
        "cmd_kestraline_report_prompt_continue", "cmd_kestraline_report_prompt_overwritewms",
        "cmd_kestraline_report_prompt_overwritereport", "cmd_kestraline_report_prompt_multimarkers",
        "cmd_kestraline_report_prompt_multiwms", "cmd_kestraline_report_prompt_differingwmsettings",
        "cmd_kestraline_report_prompt_differingfeaturetables", "cmd_kestraline_report_prompt_georeferences",
        "cmd_kestraline_report_prompt_differingrefnestlevel", "cmd_kestraline_report_prompt_maxloggable",
        "cmd_kestraline_report_prompt_reflimitexceeded", "cmd_kestraline_report_prompt_scanperioddefined",
        "cmd_kestraline_conform_single", "cmd_kestraline_conform_batch", "cmd_kestraline_conform_start",
        "cmd_kestraline_conform_ignore", "cmd_kestraline_conform_change", "cmd_kestraline_conform_changeall",
        "cmd_kestraline_conform_add", "cmd_kestraline_conform_match", "cmd_kestraline_conform_next",
        "cmd_kestraline_conform_levels", "cmd_kestraline_conform_ignoreall", "cmd_kestraline_conform_scanarea",
        "cmd_kestraline_conform_delete", "cmd_kestraline_conform_deleteall", "cmd_kestraline_conform_drop",
        "cmd_kestraline_conform_dropall", "cmd_kestraline_conform_zoom", "cmd_kestraline_conform_findborder",
        "cmd_kestraline_conform_showdiffs", "cmd_kestraline_conform_checkcolourtable",
        "cmd_kestraline_conform_mldimrepair", "cmd_kestraline_conform_autofixtagvalues",
        "cmd_kestraline_conform_select", "cmd_kestraline_conform_prompt_cellsettings",
        "cmd_kestraline_conform_prompt_colourtable", "cmd_kestraline_conform_prompt_duplicatecells",
        "cmd_kestraline_conform_prompt_dropcell", "cmd_kestraline_conform_selectall",
        "cmd_kestraline_settings_client", "cmd_kestraline_settings_clientcfg",
        "cmd_kestraline_settings_drawingscale", "cmd_kestraline_settings_browseclient",
        "cmd_kestraline_settings_browseserver", "cmd_kestraline_settings_upgradeclientversion",
        "cmd_kestraline_settings_upgradeserverversion", "cmd_kestraline_settings_server",
        "cmd_kestraline_settings_edit_client", "cmd_kestraline_dialog_toolbox",
        "cmd_kestraline_dialog_watermarking", "cmd_kestraline_dialog_changepassword",
        "cmd_kestraline_dialog_displaypreview", "cmd_kestraline_watermark_placecertifymarker",
        "cmd_kestraline_watermark_placesignaturemarker", "cmd_kestraline_watermark_sign",
        "cmd_kestraline_watermark_findfirst", "cmd_kestraline_watermark_findnext",
        "cmd_kestraline_watermark_readwatermark", "cmd_kestraline_watermark_updateall",
        "cmd_kestraline_watermark_removeinvalidation", "cmd_kestraline_watermark_removeall",
        "cmd_kestraline_watermark_showchanges", "cmd_kestraline_watermark_blockinvalidation",
        "cmd_kestraline_watermark_unblockinvalidation", "cmd_kestraline_watermark_viewflags",
        "cmd_kestraline_batch_process", "cmd_kestraline_batch_definesubstitutions",
        "cmd_kestraline_batch_browsefile", "cmd_kestraline_batch_substitutions_editinsert",
        "cmd_kestraline_batch_substitutions_editdelete", "cmd_kestraline_batch_substitutions_fileopen",
        "cmd_kestraline_batch_substitutions_filesaveas", "cmd_kestraline_batch_substitutions_fileedit",
        "cmd_kestraline_batch_substitutions_fileinsert", "cmd_kestraline_administration",
        "cmd_kestraline_administration_editdefaultsettings", "cmd_kestraline_administration_editdefaultconfig",
        "cmd_kestraline_administration_viewcurrentsettings", "cmd_kestraline_administration_viewcurrentconfig",
        "cmd_kestraline_administration_prompt_disablecreatenewdisciplinecfg",
        "cmd_kestraline_administration_help_about", "cmd_kestraline_administration_help_manual",
        "cmd_kestraline_administration_help_quick", "cmd_kestraline_administration_help_releasenotes",
        "cmd_kestraline_administration_help_techsupport", "cmd_kestraline_administration_help_website",
        "cmd_kestraline_clear_settings", "cmd_kestraline_clear_cache", "cmd_kestraline_standard_new",
        "cmd_kestraline_standard_delete", "cmd_kestraline_standard_edit", "cmd_kestraline_standard_dialog",
        "cmd_kestraline_standard_rename", "cmd_kestraline_standard_empty", "cmd_dqmce_about",
        "cmd_dqmce_decstreetlight_place", "cmd_dqmce_project_new", "cmd_dqmce_project_save",
        "cmd_dqmce_project_create", "cmd_dqmce_removeid", "cmd_dqmce_place_cellwithtype"};
    // A 0 from mainCommandTable_numberOf means the name is not in the table.
    for (const char* name : names) EXPECT_NE(mainCommandTable_numberOf(name), 0u) << name;
}

// Keyin texts that drafting features and the program itself compose; the host ignores case.
TEST_F(MainCommandTable, ComposedDraftingKeyinsParse) {
    // Keyins built at run time, in mixed or lower case and with trailing arguments such as "3;" or
    // "1.50 2.25;", which the parser must leave as rest text.
    const char* keyins[] = {
        "Kestraline DraftCmd OnReset", "Kestraline DraftCmd OnResetCmd", "Kestraline DraftCmd OnResetRestart",
        "Kestraline DraftCmd PostPlace", "Kestraline DraftCmd PostPlaceCmd",
        "Kestraline DraftCmd PostPlaceRestart", "Kestraline DraftCmd PostPlaceOrResetCmd",
        "Kestraline DraftCmd PostPlaceOrResetRestart", "Kestraline DraftCmd PlaceCell Interactive 3;",
        "Kestraline DraftCmd PlaceCell Origin 1;", "Kestraline DraftCmd SelectCell Regex 0;",
        "kestraline draftcmd selectcell dialog 17", "Kestraline DraftCmd string case 1;",
        "Kestraline DraftCmd string match abc*", "Kestraline DraftCmd string offset 1.50 2.25;",
        "Kestraline DraftCmd string origin 2;", "Kestraline DraftCmd string regex 1;",
        "Kestraline DraftCmd string suggest x", "Kestraline DraftCmd placetext"};
    std::set<std::uint64_t> seen;
    for (const char* k : keyins) {
        SCOPED_TRACE(k);
        HostKeyinParse p = hostKeyin_parse(k);
        ASSERT_EQ(p.status, HOST_SUCCESS) << p.error;
        // The top two bytes must be 0x031B: table 3, word 27, which is DRAFTCMD in the index list
        // above.
        EXPECT_EQ(p.number >> 48, 0x031Bu);
        // Each composed keyin must reach a different command, not collapse onto DRAFTCMD itself.
        EXPECT_TRUE(seen.insert(p.number).second);
    }
}

// The setting tables continue the drafting word and are numbered by their own table numbers.
TEST_F(MainCommandTable, SettingTablesAreNumberedByTheirTable) {
    // Words after DraftCmd continue into separate setting tables, so the top byte is that table's
    // own number; e.g. Font gives 0x39 = 57 and the DQMCE keyin lives in table 0x0C = 12.
    const std::pair<const char*, std::uint64_t> cases[] = {
        {"Kestraline DraftCmd AnnotationScale DEFAULT", 0x0202000000000000ull},
        {"Kestraline DraftCmd Dimension TEXT WIDTH 0.5", 0x0404020000000000ull},
        {"Kestraline DraftCmd Angle FLIP", 0x0501000000000000ull},
        {"Kestraline DraftCmd TextNode NUMBER 4", 0x0601000000000000ull},
        {"Kestraline DraftCmd LineStyle SCALE 2", 0x0701000000000000ull},
        {"Kestraline DraftCmd LineSpacing TYPE 1", 0x0801000000000000ull},
        {"Kestraline DraftCmd DimStyle NONE", 0x0901000000000000ull},
        {"Kestraline DraftCmd TextStyle COLOR 3", 0x0A01000000000000ull},
        {"Kestraline DraftCmd PredefinedText NOTE", 0x0B02000000000000ull},
        {"Kestraline DraftCmd Font ACTIVE 3", 0x3901000000000000ull},
        {"DQMCE PROJECT SAVE", 0x0C03020000000000ull},
    };
    for (const auto& [keyin, number] : cases) {
        SCOPED_TRACE(keyin);
        HostKeyinParse p = hostKeyin_parse(keyin);
        ASSERT_EQ(p.status, HOST_SUCCESS) << p.error;
        EXPECT_EQ(p.number, number) << hostKeyin_formatNumber(p.number);
    }
    // The loaded tables in registration order, main table first.
    EXPECT_EQ(mainCommandTable_numbers(), (std::vector<int>{3, 2, 4, 5, 6, 7, 8, 9, 10, 11, 57, 12}));
    EXPECT_EQ(mainCommandTable_name(57), "KESTRALINE_FONT");
    // An unknown table number yields an empty word list rather than an error.
    EXPECT_TRUE(mainCommandTable_words(99).empty());
}

// Loading a second time must succeed without changing numbers, and parse errors are reported with
// the host's wording.
TEST_F(MainCommandTable, LoadingTwiceChangesNothingAndWrongWordsAreTheHostsErrors) {
    EXPECT_EQ(mainCommandTable_load(), HOST_SUCCESS);
    EXPECT_EQ(hostKeyin_parse("KESTRALINE CONFORM NEXT").number, CMD_KESTRALINE_CONFORM_NEXT);
    // FROBNICATE matches no sub-word of CONFORM, so the whole parse fails and names that word.
    HostKeyinParse p = hostKeyin_parse("KESTRALINE CONFORM FROBNICATE");
    EXPECT_EQ(p.status, HOST_ERROR);
    EXPECT_EQ(p.error, "Unknown keyin word \"FROBNICATE\"");
    // CONF is a prefix of both CONFORM and CONFIGURATION, so the parser refuses to choose and
    // reports it as ambiguous.
    p = hostKeyin_parse("KESTRALINE CONF");
    EXPECT_EQ(p.status, HOST_ERROR);
    EXPECT_EQ(p.error, "Ambiguous keyin word \"CONF\"");
}

// Same fixture under its own suite name, for the tests that need handlers published.
class MainCommands : public MainCommandTable {};

TEST_F(MainCommands, PublishedHandlersSitOnTheirOwnKeyins) {
    // Publishing registers the handler list with the host; it must come before any handler check.
    ASSERT_EQ(mainUtility_publishCommands(), HOST_SUCCESS);
    std::set<std::uint64_t> numbers;
    for (const MainCommandHandler& h : mainCommands_handlers()) {
        SCOPED_TRACE(h.name);
        // No two handlers may claim the same keyin number.
        EXPECT_TRUE(numbers.insert(h.number).second);
        // A handler's name must be the one spelled by the words of the number it is registered on.
        EXPECT_EQ(handlerNameOf(hostKeyin_commandWords(h.number)), h.name);
        // Both the host and the program's own list must report a handler for that number.
        EXPECT_TRUE(hostKeyin_hasHandler(h.number));
        EXPECT_TRUE(mainCommands_hasHandler(h.number));
    }
    // Publishing again (an application loaded a second time) registers the same list.
    EXPECT_EQ(mainUtility_publishCommands(), HOST_SUCCESS);
}

// A keyin that has a number but no published handler reaches the host, which fails the call and
// reports the keyin text.
TEST_F(MainCommands, AKeyinWithoutHandlerGetsTheHostsMessage) {
    ASSERT_EQ(mainUtility_publishCommands(), HOST_SUCCESS);
    // Guards the premise: if DQMCE PROJECT SAVE ever gains a handler, this test no longer checks
    // the missing-handler path.
    ASSERT_FALSE(mainCommands_hasHandler(CMD_DQMCE_PROJECT_SAVE));
    EXPECT_EQ(hostKeyin_execute("DQMCE PROJECT SAVE"), HOST_ERROR);
    EXPECT_EQ(hostMsg_last(HostMsgArea::Error), "No handler for keyin \"DQMCE PROJECT SAVE\"");
}

// Every word of the main table and of its setting tables has a handler, so that no keyin a user
// is offered (by '?' or Tab) answers "No handler".
TEST_F(MainCommands, EveryWordOfTheMainTableHasAHandler) {
    // Handlers must be published before coverage of the table can be checked.
    ASSERT_EQ(mainUtility_publishCommands(), HOST_SUCCESS);
    for (const MainCommandName& c : mainCommandTable_commands()) {
        std::string name = c.handler;
        // rfind with position 0 is a starts-with test; only main-table commands need handlers, so
        // DQMCE commands are skipped.
        if (name.rfind("cmd_kestraline_", 0) != 0) continue;
        EXPECT_TRUE(mainCommands_hasHandler(c.number)) << name << " has no handler";
        EXPECT_TRUE(hostKeyin_hasHandler(c.number)) << name;
    }
}

// The words of things this host does not have, and FILE alone, answer with one line that names the
// keyin, and succeed.
TEST_F(MainCommands, WordsWithNoUseHereSaySoInOneLine) {
    // Publishing first so these keyins reach their handlers instead of the host's missing-handler
    // error.
    ASSERT_EQ(mainUtility_publishCommands(), HOST_SUCCESS);
    for (const char* keyin : {"KESTRALINE FILE", "KESTRALINE FTE", "KESTRALINE FTEDIALOG", "KESTRALINE FTELIST", "KESTRALINE FTEMENU",
                              "KESTRALINE TOOLS REORDERWINDOWS", "KESTRALINE ELEMENT"}) {
        SCOPED_TRACE(keyin);
        // Messages are cleared for each keyin so the last status line belongs to this keyin alone.
        hostMsg_reset();
        hostMsg_setTerminal(false);
        // These keyins succeed and leave no error message.
        EXPECT_EQ(hostKeyin_execute(keyin), HOST_SUCCESS);
        EXPECT_EQ(hostMsg_last(HostMsgArea::Error), "");
        std::string said = hostMsg_last(HostMsgArea::Status);
        // The status line must begin with the keyin itself followed by a space.
        EXPECT_EQ(said.rfind(std::string(keyin) + " ", 0), 0u) << said;
        // One line only: a line break anywhere in the text fails the check.
        EXPECT_EQ(said.find('\n'), std::string::npos) << said;
    }
}

}  // namespace
