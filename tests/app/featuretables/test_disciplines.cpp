// Standards and disciplines on disk: the discipline list with its locks and File DSNs, entering a
// discipline (its configuration, the account's allowed disciplines, the dictionary folder), and
// the administrator's keyins on standards and disciplines, which never touch a folder for a name
// they refuse.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/featuretables/disciplineConvert.h"
#include "app/featuretables/disciplineFile.h"
#include "app/featuretables/disciplines.h"
#include "app/featuretables/ftmStorage.h"
#include "app/featuretables/standards.h"
#include "app/ground/mainCommandTable.h"
#include "app/ground/mainSettingsTestSupport.h"
#include "app/ground/mainUtility.h"
#include "app/log/mainMode.h"
#include "app/main/mainCommands.h"
#include "app/main/mainUtilityCommands.h"
#include "app/users/usersCurrent.h"
#include "app/users/usersFile.h"
#include "host/hostKeyin.h"
#include "host/hostUiAnswers.h"
#include "pqlib/pqDB.h"

namespace fs = std::filesystem;

namespace {

// Fixture that builds one standard, Highways, with three discipline folders on disk and points the
// settings at it. Both disciplines and databases are enabled, and the session starts logged out
// with no rights. The command table is loaded and published in SetUp, so any test can run
// `KESTRALINE ...` keyins through hostKeyin_execute.
struct Disciplines : SettingsTest {
    // `standards` is the root of all standards and `disciplinesDir` is the Disciplines folder of
    // Highways. Both end in '/', so a name can be appended directly, as in `disciplinesDir +
    // "Roads.cfg"`.
    std::string standards, disciplinesDir;

    void SetUp() override {
        SettingsTest::SetUp();
        mainMode_setGraphics(true);
        standards = dir.file("server/Standards/");
        disciplinesDir = standards + "Highways/Disciplines/";
        // Only Roads gets a configuration file on the next line, so the tests can enter
        // disciplines both with and without a `.cfg`.
        for (const char* d : {"Roads", "Drainage", "Bridges"}) fs::create_directories(disciplinesDir + d);
        kltest::writeFile(disciplinesDir + "Roads.cfg", "_KESTRALINE_REPORT_NAMING = Roads-Check\n");
        // The server folder gets a trailing '/'. Its Config subfolder is where the administrator
        // test later puts the default Discipline.cfg.
        define("KESTRALINE_SERVER_DIR", dir.file("server") + "/");
        define("KESTRALINE_STANDARD_NAME", "Highways");
        mainSettings_setText(gSettings.cfg.cStandardsDirA, standards);
        mainSettings_setText(gSettings.cfg.cDisciplinesDirA, disciplinesDir);
        gSettings.cfg.bDisciplinesEnabled = 1;
        gSettings.cfg.bDatabasesEnabled = 1;
        // Each test starts without a login or rights. Keyins therefore run as a plain user until
        // administrator() is called, and the first keyin in the keyin test is refused for that
        // reason.
        gSettings.session.bLoggedIn = 0;
        gSettings.session.ulRights = 0;
        // disciplines_reset runs in both SetUp and TearDown, so each test begins and ends with the
        // same discipline state.
        disciplines_reset();
        // Storage starts as files. The list test expects selecting a database row to switch it,
        // and the convert test expects it to still be files afterwards.
        ftmStorage_setStorageType(FTM_STORAGE_FILE);
        // ASSERT inside SetUp stops the test if the command table cannot be loaded or published,
        // because no keyin below could run without it.
        ASSERT_EQ(mainCommandTable_load(), HOST_SUCCESS);
        ASSERT_EQ(mainUtility_publishCommands(), HOST_SUCCESS);
    }
    void TearDown() override {
        gSettings.session.bLoggedIn = 0;
        gSettings.session.ulRights = 0;
        disciplines_reset();
        hostKeyin_reset();
        SettingsTest::TearDown();
    }
    // Grants the administrator right to a logged-in session. The create, copy, rename, import and
    // delete keyins check for this right.
    void administrator() {
        gSettings.session.bLoggedIn = 1;
        gSettings.session.ulRights = USERS_RIGHT_ADMINISTRATOR;
    }
    // Loads scripted answers, one `question id => answer` per line, and makes the UI take them
    // instead of asking. Two answers with the same id are used in order: the delete test declines
    // with the first and accepts with the second.
    void answers(const std::string& text) {
        std::string error;
        ASSERT_EQ(hostUiAnswers_loadText(text, "answers", &error), HOST_SUCCESS) << error;
        hostUi_setResponder(HostUiResponder::Scripted);
    }
    // Flattens each row to `name/storage`, for example `Roads/Native` or `Highways
    // Roads/Database`, so one comparison checks names, order and kind together.
    std::vector<std::string> names(const DISCIPLINES_LIST& list) {
        std::vector<std::string> out;
        for (const DISCIPLINES_ROW& r : list.rows) out.push_back(r.name + "/" + r.storage);
        return out;
    }
    // Lists every entry in the Disciplines folder, both folders and `.cfg` files. The names are
    // sorted so the result does not depend on directory iteration order.
    std::vector<std::string> folders() {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(disciplinesDir)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(Disciplines, ListHonoursLocksDatabasesAndTheActiveRow) {
    // The File DSN folder holds one `.dsn` file and one unrelated `.txt`. Only the `.dsn` becomes
    // a list row, named after the file without its extension.
    fs::create_directories(dir.file("dsn"));
    kltest::writeFile(dir.file("dsn/Highways Roads.dsn"), "[ODBC]\nDRIVER=SQLite3\n");
    kltest::writeFile(dir.file("dsn/notes.txt"), "");
    // The folder value is padded with a blank, a ';' and a tab, and the DSN is still found. The
    // test therefore shows the value is trimmed before use.
    define("_KESTRALINE_FILEDSN_DIR", " " + dir.file("dsn") + " ;\t");
    // Every test that defines the DSN folder calls this after define, before anything reads the
    // folder.
    discipline_rereadConfigVariables();

    // What a copy or removal interrupted by a kill leaves behind is hidden, and not listed.
    fs::create_directories(disciplinesDir + ".Roads.partial");
    DISCIPLINES_LIST list;
    // The selection is passed in lower case, yet row 1 (Drainage) is selected, so names match
    // without regard to case. Native rows come first in name order and the database row comes
    // last.
    ASSERT_EQ(disciplines_buildListModel(&list, "drainage"), HOST_SUCCESS);
    EXPECT_EQ(names(list), (std::vector<std::string>{"Bridges/Native", "Drainage/Native", "Roads/Native",
                                                     "Highways Roads/Database"}));
    EXPECT_EQ(list.selected, 1);
    EXPECT_FALSE(list.databaseSelected);

    struct Case {
        const char* lock;
        std::vector<std::string> expected;
    };
    // A lock may list several names separated by ',' or ';', with blanks around them. It is
    // matched without case (`roads` keeps Roads) and filters database rows as well. A lock naming
    // nothing known leaves an empty list and still succeeds.
    for (const Case& c : std::vector<Case>{
             {"Roads,Bridges", {"Bridges/Native", "Roads/Native"}},
             {" roads ; Highways Roads", {"Roads/Native", "Highways Roads/Database"}},
             {"Railways", {}},
         }) {
        mainSettings_setText(gSettings.cfg.cLockDisciplineNameA, c.lock);
        ASSERT_EQ(disciplines_buildListModel(&list, "Highways Roads"), HOST_SUCCESS);
        EXPECT_EQ(names(list), c.expected) << c.lock;
    }
    // With the lock cleared, selecting `HIGHWAYS ROADS` picks row 3, the database row. Building
    // the list with that row selected also switches the storage type to database.
    mainSettings_setText(gSettings.cfg.cLockDisciplineNameA, "");
    ASSERT_EQ(disciplines_buildListModel(&list, "HIGHWAYS ROADS"), HOST_SUCCESS);
    EXPECT_EQ(list.selected, 3);
    EXPECT_TRUE(list.databaseSelected);
    EXPECT_EQ(ftmStorage_getStorageType(), FTM_STORAGE_DATABASE);

    // With both kinds disabled the build fails. It empties `list`, even though the list still held
    // rows from the last call, and reports exactly one message.
    gSettings.cfg.bDisciplinesEnabled = 0;
    gSettings.cfg.bDatabasesEnabled = 0;
    EXPECT_EQ(disciplines_buildListModel(&list, "Roads"), HOST_ERROR);
    EXPECT_TRUE(list.rows.empty());
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0],
              "Both disciplines and databases have been disabled in the active configuration. At least one of the "
              "following variables should be set to '1':\n_KESTRALINE_DISCIPLINES_ENABLED\n"
              "_KESTRALINE_DATABASES_ENABLED\n\nPlease check your global configuration file and restart MicroStion.");
}

TEST_F(Disciplines, EnteringAppliesTheConfigurationAndSetsTheDictionaryFolder) {
    // A null profile means no account restrictions are checked. The workspace locks still apply,
    // as the lock case with nullptr shows.
    ASSERT_EQ(disciplines_enter("Roads", nullptr), HOST_SUCCESS);
    std::string value;
    ASSERT_EQ(hostCfg_getVariable("KESTRALINE_CURRENT_DISCIPLINE", &value, true), HOST_SUCCESS);
    EXPECT_EQ(value, "Roads");
    ASSERT_EQ(hostCfg_getVariable("_KESTRALINE_REPORT_NAMING", &value, true), HOST_SUCCESS);
    EXPECT_EQ(value, "Roads-Check");
    // The configuration path is the folder name plus `.cfg`. The dictionary folder is the
    // discipline folder itself, without a trailing '/'.
    EXPECT_EQ(disciplines_getActiveConfigPath(), disciplinesDir + "Roads.cfg");
    EXPECT_EQ(ftmStorage_getDisciplineDir(), disciplinesDir + "Roads");

    // Without a configuration file the discipline is still entered, and nobody but an
    // administrator is asked to create one.
    ASSERT_EQ(disciplines_enter("Drainage", nullptr), HOST_SUCCESS);
    // Drainage has no `.cfg`, so the path is empty. A non-administrator gets no question and no
    // message.
    EXPECT_EQ(disciplines_getActiveName(), "Drainage");
    EXPECT_EQ(disciplines_getActiveConfigPath(), "");
    EXPECT_TRUE(messages().empty());

    // A configuration file that cannot be parsed keeps the user out of the discipline.
    kltest::writeFile(disciplinesDir + "Bridges.cfg", "%if defined (X\n");
    // The unbalanced `%if` makes parsing fail. rfind with position 0 is a starts-with check,
    // because the message goes on past the path.
    EXPECT_EQ(disciplines_enter("Bridges", nullptr), HOST_ERROR);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].rfind("WARNING: Error parsing Discipline file:\n '" + disciplinesDir + "Bridges.cfg'", 0),
              0u)
        << messages()[0];
    // Drainage was active before this call, yet the current-discipline variable is now undefined.
    // A failed enter therefore leaves the user in no discipline rather than the previous one.
    EXPECT_FALSE(hostCfg_isDefined("KESTRALINE_CURRENT_DISCIPLINE"));
    // Removing the bad file lets Bridges be entered successfully below.
    fs::remove(disciplinesDir + "Bridges.cfg");

    // Both spellings of the shared dictionary folder are read, the underscored one first.
    define("KESTRALINE_DISCIPLINE_DICT_DIR", dir.file("shared-b"));
    ASSERT_EQ(disciplines_enter("Bridges", nullptr), HOST_SUCCESS);
    EXPECT_EQ(ftmStorage_getDisciplineDir(), dir.file("shared-b"));
    // Once the underscored spelling is also defined it takes precedence. Its trailing backslash is
    // dropped, so the result equals `shared-a` exactly.
    define("_KESTRALINE_DISCIPLINE_DICT_DIR", dir.file("shared-a") + "\\");
    ASSERT_EQ(disciplines_enter("Roads", nullptr), HOST_SUCCESS);
    EXPECT_EQ(ftmStorage_getDisciplineDir(), dir.file("shared-a"));
}

TEST_F(Disciplines, EnteringIsRefusedForMissingNoneAndDisallowedDisciplines) {
    // Entering no discipline is refused silently, with no message at all.
    EXPECT_EQ(disciplines_enter(DISCIPLINES_NONE, nullptr), HOST_ERROR);
    EXPECT_TRUE(messages().empty());
    // Names that climb out of the Disciplines folder are refused. This includes `Roads/../Roads`,
    // which would resolve back to an existing folder.
    for (const char* escape : {"../Highways/Disciplines/Roads", "..", "Roads/../Roads"}) {
        EXPECT_EQ(disciplines_enter(escape, nullptr), HOST_ERROR) << escape;
        EXPECT_FALSE(hostCfg_isDefined("KESTRALINE_CURRENT_DISCIPLINE")) << escape;
    }
    clearReports();
    EXPECT_EQ(disciplines_enter("Railways", nullptr), HOST_ERROR);
    ASSERT_EQ(messages().size(), 1u);
    // The search path in the message is the Disciplines folder, with its trailing '/'.
    EXPECT_EQ(messages()[0], "WARNING: The discipline named 'Railways' could not be found in the standard "
                             "'Highways'.\n\nSearch path:\n '" + disciplinesDir + "'");

    USERS_PROFILE user{};
    // The bind flag makes the profile's discipline list the only one allowed. The list is split on
    // ';' and matched without case, so `bridges` admits Bridges.
    user.rights = USERS_RIGHT_BIND_DISCIPLINE;
    mainSettings_setText(user.discipline, "Drainage; bridges");
    clearReports();
    EXPECT_EQ(disciplines_enter("Roads", &user), HOST_ERROR);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], "ERROR: The discipline 'Roads' is not available for the current user.\n\nThe allowed "
                             "disciplines are: 'Drainage; bridges'");
    EXPECT_FALSE(hostCfg_isDefined("KESTRALINE_CURRENT_DISCIPLINE"));
    EXPECT_EQ(disciplines_enter("Bridges", &user), HOST_SUCCESS);
    // Without the restricting flag the list is not consulted.
    user.rights = 0;
    EXPECT_EQ(disciplines_enter("Roads", &user), HOST_SUCCESS);

    // Bound to a standard: a same-named discipline of another standard is refused.
    user.rights = USERS_RIGHT_BIND_STANDARD;
    mainSettings_setText(user.standard, "Rail");
    clearReports();
    EXPECT_EQ(disciplines_enter("Bridges", &user), HOST_ERROR);
    EXPECT_EQ(messages().at(0), "ERROR: The standard 'Highways' is not available for the current user.\n\nThe allowed "
                                "standard is: 'Rail'");
    // The refused enter leaves the session in Roads, which the previous successful call entered.
    EXPECT_EQ(disciplines_getActiveName(), "Roads");

    // The workspace's locks hold whoever asks: the discipline lock, and the standard lock.
    mainSettings_setText(gSettings.cfg.cLockDisciplineNameA, "Roads");
    clearReports();
    EXPECT_EQ(disciplines_enter("Bridges", nullptr), HOST_ERROR);
    EXPECT_EQ(messages().at(0), "ERROR: The current workspace has been locked into the Discipline named "
                                "'Roads'.\n\nThe discipline 'Bridges' cannot be loaded.");
    EXPECT_EQ(disciplines_enter("Roads", nullptr), HOST_SUCCESS);
    mainSettings_setText(gSettings.cfg.cLockDisciplineNameA, "");
    // A standard lock naming another standard refuses every discipline of Highways.
    mainSettings_setText(gSettings.cfg.cLockStandardNameA, "Rail");
    clearReports();
    EXPECT_EQ(disciplines_enter("Bridges", nullptr), HOST_ERROR);
    EXPECT_EQ(messages().at(0).rfind("ERROR: The current workspace has been locked into the Standard named 'Rail'.", 0),
              0u);
    mainSettings_setText(gSettings.cfg.cLockStandardNameA, "");
    EXPECT_EQ(disciplines_getActiveName(), "Roads");
}

TEST_F(Disciplines, AdministratorIsOfferedAConfigurationOnceASession) {
    administrator();
    // The default configuration copied for a new discipline is the server's Config/Discipline.cfg.
    // The comparison just below shows it is copied unchanged.
    fs::create_directories(dir.file("server/Config"));
    kltest::writeFile(dir.file("server/Config/Discipline.cfg"), "_KESTRALINE_CHECK_TAGS = 1\n");
    // The first answer agrees to create a configuration and the second picks the default file over
    // the other choice.
    answers("disciplines.createConfig => Yes\ndisciplines.newConfig => Use the default discipline configuration file\n");
    ASSERT_EQ(disciplines_enter("Drainage", nullptr), HOST_SUCCESS);
    EXPECT_EQ(kltest::readFile(disciplinesDir + "Drainage.cfg"), "_KESTRALINE_CHECK_TAGS = 1\n");
    EXPECT_EQ(disciplines_getActiveConfigPath(), disciplinesDir + "Drainage.cfg");
    // The number of questions shown so far. Entering Bridges, which also has no `.cfg`, must not
    // add any question or create a file.
    size_t shown = hostUi_history().size();
    ASSERT_EQ(disciplines_enter("Bridges", nullptr), HOST_SUCCESS);
    EXPECT_EQ(hostUi_history().size(), shown);  // asked once while the program runs
    EXPECT_FALSE(fs::exists(disciplinesDir + "Bridges.cfg"));
}

TEST_F(Disciplines, ForbiddenNamesAreRefusedBeforeAnyFolderIsTouched) {
    administrator();
    std::vector<std::string> before = folders();
    // Each bad name is passed in quotes, so the keyin hands over the whole name. The set covers
    // path separators, a drive colon, wildcards, quotes, angle brackets, a pipe, `..`, a leading
    // dot and a tab.
    for (const char* bad : {"a/b", "..\\x", "x:y", "a*", "q?", "\"q\"", "<a>", "a|b", "..", ".hidden", "tab\there"}) {
        clearReports();
        hostKeyin_execute(std::string("KESTRALINE DISCIPLINES NEW \"") + bad + "\"");
        ASSERT_EQ(messages().size(), 1u) << bad;
        EXPECT_EQ(messages()[0].rfind("WARNING: Discipline names cannot contain a '", 0), 0u) << messages()[0];
        // Exactly one warning appears and the folder listing is unchanged, so no folder was made
        // before the name was refused.
        EXPECT_EQ(folders(), before) << bad;
        EXPECT_FALSE(fs::exists(dir.file("server/Standards/Highways/b"))) << bad;
    }
    clearReports();
    // `roads` clashes with the existing Roads without regard to case and is refused with the
    // unique-name warning.
    hostKeyin_execute("KESTRALINE DISCIPLINES NEW roads");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], "WARNING: A discipline named 'roads' already exists. Discipline names must be "
                             "unique.\n\nPlease enter a new name for the discipline.");
    EXPECT_EQ(folders(), before);
}

TEST_F(Disciplines, AdministratorKeyinsCreateCopyRenameImportAndDelete) {
    // Run before administrator() is called, so the keyin is refused with a privilege message and
    // nothing is created.
    hostKeyin_execute("KESTRALINE DISCIPLINES NEW Rail");
    EXPECT_FALSE(fs::exists(disciplinesDir + "Rail"));  // not an administrator
    EXPECT_EQ(messages().back().find("'Administrator' privilege") != std::string::npos, true);

    administrator();
    // No server/Config/Discipline.cfg exists in this test. Answering Yes to the question gives the
    // new discipline an empty `.cfg`.
    answers("disciplines.noDefaultConfig => Yes\n");
    hostKeyin_execute("KESTRALINE DISCIPLINES NEW \"Rail Ways\"");
    EXPECT_TRUE(fs::is_directory(disciplinesDir + "Rail Ways"));
    EXPECT_EQ(kltest::readFile(disciplinesDir + "Rail Ways.cfg"), "");

    kltest::writeFile(dir.file("in/Signs.dict"), "table bytes \xC3\xA9");
    kltest::writeFile(dir.file("in/readme.txt"), "x");
    clearReports();
    // Two files are imported and only the `.dict` is taken. The report comes as two messages: a
    // success count `1 of 2` with the imported paths, then the failed paths.
    hostKeyin_execute("KESTRALINE DISCIPLINES IMPORT Roads \"" + dir.file("in/Signs.dict") + "\" \"" +
                      dir.file("in/readme.txt") + "\"");
    // The file's bytes, including the non-ASCII ones, arrive unchanged in the Roads folder.
    EXPECT_EQ(kltest::readFile(disciplinesDir + "Roads/Signs.dict"), "table bytes \xC3\xA9");
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[0], "Kestraline successfully imported: 1 of 2 files \ninto the Discipline: 'Roads'.\n\n"
                             "Imported files:\n" + dir.file("in/Signs.dict"));
    EXPECT_EQ(messages()[1], "Kestraline failed to import the following files:\n" + dir.file("in/readme.txt") + ".");

    // Copying duplicates both the folder contents and the configuration file under the new name.
    hostKeyin_execute("KESTRALINE DISCIPLINES COPY Roads Streets");
    EXPECT_EQ(kltest::readFile(disciplinesDir + "Streets/Signs.dict"), "table bytes \xC3\xA9");
    EXPECT_EQ(kltest::readFile(disciplinesDir + "Streets.cfg"), "_KESTRALINE_REPORT_NAMING = Roads-Check\n");

    // Renaming moves both the folder and its `.cfg`, so no entry under the old name remains.
    hostKeyin_execute("KESTRALINE DISCIPLINES RENAME Streets Avenues");
    EXPECT_FALSE(fs::exists(disciplinesDir + "Streets"));
    EXPECT_FALSE(fs::exists(disciplinesDir + "Streets.cfg"));
    EXPECT_TRUE(fs::exists(disciplinesDir + "Avenues/Signs.dict"));
    EXPECT_TRUE(fs::exists(disciplinesDir + "Avenues.cfg"));

    // Declining the question keeps everything; accepting removes folder and configuration.
    clearReports();
    // The first DELETE uses `No` and changes nothing. The second uses `Yes`.
    answers("disciplines.delete => No\ndisciplines.delete => Yes\n");
    hostKeyin_execute("KESTRALINE DISCIPLINES DELETE Avenues");
    EXPECT_TRUE(fs::exists(disciplinesDir + "Avenues/Signs.dict"));
    hostKeyin_execute("KESTRALINE DISCIPLINES DELETE Avenues");
    EXPECT_FALSE(fs::exists(disciplinesDir + "Avenues"));
    EXPECT_FALSE(fs::exists(disciplinesDir + "Avenues.cfg"));
    // The first message is the question from the declined delete. The last one counts the two
    // Avenues files, Signs.dict and Avenues.cfg, and its one folder.
    ASSERT_GE(messages().size(), 3u);
    EXPECT_EQ(messages()[0], "This will remove the Discipline: 'Avenues' from the list of available disciplines "
                             "for the Standard 'Highways'. The directory and all existing feature tables for this "
                             "discipline will be removed.\n\nDo you wish to continue?");
    EXPECT_EQ(messages().back(), "Removed 2 files in 1 folders in discipline 'Avenues'.");
    // Rail Ways, made earlier in this test, remains. Nothing of Streets or Avenues does.
    EXPECT_EQ(folders(), (std::vector<std::string>{"Bridges", "Drainage", "Rail Ways", "Rail Ways.cfg", "Roads",
                                                   "Roads.cfg"}));
}

// The discipline the session is in is not deleted from under it.
TEST_F(Disciplines, TheActiveDisciplineIsNotDeleted) {
    administrator();
    ASSERT_EQ(disciplines_enter("Roads", nullptr), HOST_SUCCESS);
    clearReports();
    answers("disciplines.delete => Yes\n");
    // `roads` matches the active Roads without case. Although Yes is scripted, the only message is
    // the warning, so the question is never shown and the folder stays.
    hostKeyin_execute("KESTRALINE DISCIPLINES DELETE roads");
    EXPECT_TRUE(fs::exists(disciplinesDir + "Roads"));
    EXPECT_EQ(disciplines_getActiveName(), "Roads");
    EXPECT_EQ(messages(), std::vector<std::string>{"WARNING: The discipline 'roads' is the active discipline. Log into "
                                                   "another discipline before deleting it."});
}

// Survey exists only as a File DSN, so deleting it renames the `.dsn` to `.dsn.removed` and keeps
// its contents.
TEST_F(Disciplines, DatabaseDisciplineIsOnlyTakenOffTheList) {
    administrator();
    fs::create_directories(dir.file("dsn"));
    kltest::writeFile(dir.file("dsn/Survey.dsn"), "[ODBC]\n");
    define("_KESTRALINE_FILEDSN_DIR", dir.file("dsn"));
    discipline_rereadConfigVariables();
    answers("disciplines.deleteDsn => Yes\n");
    hostKeyin_execute("KESTRALINE DISCIPLINES DELETE Survey");
    EXPECT_FALSE(fs::exists(dir.file("dsn/Survey.dsn")));
    EXPECT_EQ(kltest::readFile(dir.file("dsn/Survey.dsn.removed")), "[ODBC]\n");
    DISCIPLINES_LIST list;
    // Afterwards the list has just the three native folders, so a `.removed` file is no longer
    // listed.
    disciplines_buildListModel(&list, "");
    EXPECT_EQ(list.rows.size(), 3u);
}

TEST_F(Disciplines, DatabaseDisciplineConvertsToDictionaryFiles) {
    administrator();
    // Uses the example database and dictionaries from the source tree. The converted files can
    // therefore be compared with the files the database was built from.
    const std::string examples = std::string(KL_SOURCE_DIR) + "/examples/server/";
    fs::create_directories(dir.file("dsn"));
    for (const char* f : {"Highways Roads.dsn", "Highways Roads.sqlite"})
        fs::copy_file(examples + "Databases/" + f, dir.file("dsn") + "/" + f);
    define("_KESTRALINE_FILEDSN_DIR", dir.file("dsn"));
    define("KESTRALINE_CACHE_DIR", dir.file("cache"));
    discipline_rereadConfigVariables();
    // The session enters the native Roads first, so the test can check afterwards that converting
    // does not change the session's storage, folder or connection.
    ASSERT_EQ(disciplines_enter("Roads", nullptr), HOST_SUCCESS);

    // Converting writes each table of the database discipline as a dictionary file in a new native
    // discipline named Converted.
    hostKeyin_execute("KESTRALINE DISCIPLINES CONVERT \"Highways Roads\" Converted");
    // The tables come back as the very files they were stored from.
    for (const char* table : {"Roads.dict", "Survey.dict"})
        EXPECT_EQ(kltest::readFile(disciplinesDir + "Converted/" + table),
                  kltest::readFile(examples + "Standards/Highways/Disciplines/Roads/" + table))
            << table;
    EXPECT_EQ(messages().back(), "Kestraline successfully imported: 2 of 2 files \ninto the Discipline: 'Converted'.");
    // The session's own discipline is as it was.
    EXPECT_EQ(ftmStorage_getStorageType(), FTM_STORAGE_FILE);
    EXPECT_EQ(ftmStorage_getDisciplineDir(), disciplinesDir + "Roads");
    EXPECT_FALSE(pqDB_isConnected());

    // Into an existing discipline only after the question.
    clearReports();
    // Calling the function directly with a null profile. Declining the question makes it fail
    // without writing into the existing Converted folder, so the removed Survey.dict stays absent.
    answers("disciplines.convertExists => No\n");
    fs::remove(disciplinesDir + "Converted/Survey.dict");
    EXPECT_EQ(disciplineConvert_fromDatabase("Highways Roads", disciplinesDir, "Converted", nullptr), HOST_ERROR);
    EXPECT_FALSE(fs::exists(disciplinesDir + "Converted/Survey.dict"));
}

TEST_F(Disciplines, StandardKeyins) {
    // Not yet an administrator, so no standard folder is made.
    hostKeyin_execute("KESTRALINE STANDARD NEW Rail");
    EXPECT_FALSE(fs::exists(standards + "Rail"));
    administrator();
    hostKeyin_execute("KESTRALINE STANDARD NEW Rail");
    // A new standard gets its own Disciplines subfolder.
    EXPECT_TRUE(fs::is_directory(standards + "Rail/Disciplines"));
    clearReports();
    // `rail` clashes with Rail without case. The message shows the path built from the typed name
    // with a trailing '/'.
    hostKeyin_execute("KESTRALINE STANDARD NEW rail");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], "ERROR: Couldn't create a new Standard:\n '" + standards +
                                 "rail/'\n\nA standard with this name already exists.");
    clearReports();
    // The name contains '/', so it is refused with a warning before any path is made from it.
    hostKeyin_execute("KESTRALINE STANDARD NEW a/../../x");
    EXPECT_EQ(messages().at(0), "WARNING: Standard names cannot contain a '/' character.");

    // Renaming the active standard re-points the disciplines folder.
    hostKeyin_execute("KESTRALINE STANDARD RENAME Highways Motorways");
    std::string value;
    ASSERT_EQ(hostCfg_getVariable("KESTRALINE_STANDARD_NAME", &value, true), HOST_SUCCESS);
    EXPECT_EQ(value, "Motorways");
    EXPECT_EQ(std::string(gSettings.cfg.cDisciplinesDirA), standards + "Motorways/Disciplines/");
    clearReports();
    // Renaming onto an existing standard is refused with a warning.
    hostKeyin_execute("KESTRALINE STANDARD RENAME Motorways Rail");
    EXPECT_EQ(messages().at(0), "WARNING: Couldn't rename Standard to:\n '" + standards +
                                    "Rail'\n\nA standard with this name already exists.");

    clearReports();
    answers("standards.delete => Yes\n");
    // The one file put in Rail is the total the delete question counts.
    kltest::writeFile(standards + "Rail/Disciplines/Track.cfg", "");
    hostKeyin_execute("KESTRALINE STANDARD DELETE Rail");
    EXPECT_EQ(messages().at(0), "WARNING: This will delete the Standard named 'Rail' and all Disciplines, Feature "
                                "Tables, Reports and Messages associated with this standard (a total of 1 "
                                "files).\n\nDo you wish to continue?");
    // After the scripted Yes only Motorways remains. Rail is gone and Highways was renamed
    // earlier.
    EXPECT_EQ(standards_list(), std::vector<std::string>{"Motorways"});

    // A workspace locked into its standard does not switch to another.
    hostKeyin_execute("KESTRALINE STANDARD NEW Rail");
    // A standard lock on Motorways keeps EDIT from making Rail active, and the active name stays
    // Motorways.
    mainSettings_setText(gSettings.cfg.cLockStandardNameA, "Motorways");
    clearReports();
    hostKeyin_execute("KESTRALINE STANDARD EDIT Rail");
    EXPECT_EQ(messages().at(0), "WARNING: The current workspace has been locked into the Standard named "
                                "'Motorways'.\n\nThe Standard 'Rail' cannot be made active.");
    ASSERT_EQ(hostCfg_getVariable("KESTRALINE_STANDARD_NAME", &value, true), HOST_SUCCESS);
    EXPECT_EQ(value, "Motorways");
    mainSettings_setText(gSettings.cfg.cLockStandardNameA, "");

    // A lock on a standard that does not exist stops every standard command.
    mainSettings_setText(gSettings.cfg.cLockStandardNameA, "Tramways");
    clearReports();
    hostKeyin_execute("KESTRALINE STANDARD NEW Tramways");
    EXPECT_FALSE(fs::exists(standards + "Tramways"));
    EXPECT_EQ(messages().at(0), "WARNING: The current workspace has been locked into the Standard named "
                                "'Tramways'.\n\nThis Standard is not defined in the current Standards path:\n '" +
                                    standards + "'.");
}

}  // namespace
