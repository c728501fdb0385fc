// The User Manager: the first user of a new list, the entry checks and their order, the rules
// between rights whenever a profile is shown, who may view and who may change, saving without
// losing another administrator's work, imports, the table browser, the automatic-login toggle,
// and passwords never kept, logged or shown.
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <string>

#include "app/ground/mainCommandTable.h"
#include "app/ground/mainSettingsFile.h"
#include "app/ground/mainSettingsTestSupport.h"
#include "app/ground/mainState.h"
#include "app/log/mainMode.h"
#include "app/login/loginDialog.h"
#include "app/login/usersAutoLoginKey.h"
#include "app/login/usersLogin.h"
#include "app/login/usersManager.h"
#include "app/main/mainCommands.h"
#include "app/main/mainUtilityCommands.h"
#include "app/users/usersCurrent.h"
#include "app/users/usersFile.h"
#include "app/users/usersWrite.h"
#include "host/hostFile.h"
#include "host/hostKeyin.h"
#include "host/hostKeyinQueue.h"
#include "host/hostShell.h"
#include "host/hostUiAnswers.h"

namespace fs = std::filesystem;

namespace {

// The message each changing keyin shows when the session lacks the administrator right; several
// tests compare against it.
constexpr const char* kPrivilegeAdministrator =
    "WARNING: You do not currently have the required 'Administrator' privilege.\n\nContact your Kestraline Server "
    "Administrator to be granted this privilege.";

// The user file path is redirected into the temporary directory through _KESTRALINE_USERS_FILE, so
// saves never touch a real installation. userListNew starts at 0, as for a list read from an
// existing file.
struct Manager : SettingsTest {
    std::string usersFile;

    void SetUp() override {
        SettingsTest::SetUp();
        mainMode_setGraphics(true);
        comLog_setLevel(2);
        usersFile = dir.file("Users/Kestraline.pwl");
        define("_KESTRALINE_USERS_FILE", usersFile);
        gMainState.userListNew = 0;
        ASSERT_EQ(mainCommandTable_load(), HOST_SUCCESS);
        ASSERT_EQ(mainUtility_publishCommands(), HOST_SUCCESS);
        clearReports();
    }
    // The manager is closed, the user logged out and the list destroyed. userListNew and the
    // session rights are also reset by hand, so no test's state reaches the next.
    void TearDown() override {
        usersManager_close();
        usersLogin_logout();
        usersFile_destroyUserList();
        hostKeyin_reset();
        gMainState.userListNew = 0;
        gSettings.session.bLoggedIn = 0;
        gSettings.session.ulRights = 0;
        SettingsTest::TearDown();
    }
    // The office's users saved as this installation's user file and read.
    void officeUsers() {
        // Copies the office fixture to the redirected path, so saves and byte comparisons work on
        // a copy, then reads it and drops the reading's messages.
        fs::create_directories(dir.file("Users"));
        fs::copy_file(kltest::dataPath("users/office.pwl"), usersFile);
        ASSERT_EQ(usersFile_readUserFile(usersFile), HOST_SUCCESS);
        clearReports();
    }
    // Someone holding these rights is logged in (the login itself is tested on its own).
    static void loggedInWith(uint32_t rights) {
        gSettings.session.bLoggedIn = 1;
        gSettings.session.ulRights = rights;
    }
    // Loads the scripted answers and switches the UI to them; a load error fails the test and
    // shows its text.
    static void answers(const std::string& text) {
        std::string error;
        ASSERT_EQ(hostUiAnswers_loadText(text, "answers", &error), HOST_SUCCESS) << error;
        hostUi_setResponder(HostUiResponder::Scripted);
    }
    // Builds a manager entry whose two hash fields hold the password's hash. The length is the
    // password's byte count, so an empty password gives 0.
    static USERS_MANAGER_ENTRY user(const char* login, uint32_t rights, const char* password = "pw") {
        USERS_MANAGER_ENTRY e;
        mainSettings_setText(e.profile.loginName, login);
        e.profile.rights = rights;
        e.profile.passwordHash = e.profile.passwordHashCopy = usersFile_hashText(password);
        e.profile.passwordLength = static_cast<int64_t>(std::string(password).size());
        return e;
    }
};

TEST_F(Manager, NoUserFileMakesTheFirstUserAnAdministratorAndSavesIt) {
    // As the load sequence leaves it when no user file exists.
    gMainState.userListNew = 1;
    // The session carries the administrator bit while not logged in, as the load leaves it for a
    // new list.
    gSettings.session.ulRights |= USERS_RIGHT_ADMINISTRATOR;
    usersFile_createUserList();
    answers("users.manager => action=New User\n"
            "users.profile => login=ada; fullName=Ada Lövelace; password=pässwörd; confirmPassword=pässwörd\n"
            "users.manager => action=Save\n");
    // With the list new and empty, the DATABASE USERS keyin opens the manager. The scripted
    // answers then create one user and save.
    hostKeyin_execute("KESTRALINE DATABASE USERS");

    // Saving closes the manager, clears userListNew and writes the file.
    EXPECT_FALSE(usersManager_isOpen());
    EXPECT_EQ(gMainState.userListNew, 0);
    ASSERT_TRUE(fs::exists(usersFile));
    ASSERT_EQ(usersFile_getUserCount(), 1);
    const USERS_PROFILE* ada = usersCurrent_findProfile("ada");
    ASSERT_NE(ada, nullptr);
    EXPECT_STREQ(ada->fullName, "Ada Lövelace");
    // The first user ends up with both the administrator and the User Manager rights, although the
    // form set neither.
    EXPECT_EQ(ada->rights & (USERS_RIGHT_ADMINISTRATOR | USERS_RIGHT_VIEW_USER_MANAGER),
              USERS_RIGHT_ADMINISTRATOR | USERS_RIGHT_VIEW_USER_MANAGER);
    EXPECT_EQ(ada->passwordHash, usersFile_hashText("pässwörd"));
    // Ten is the byte count of "pässwörd" in UTF-8, not its eight letters.
    EXPECT_EQ(ada->passwordLength, 10);
    // The password itself is nowhere: not in the file, the log or what the forms recorded.
    EXPECT_EQ(kltest::readFile(usersFile).find("pässwörd"), std::string::npos);
    EXPECT_EQ(kltest::readFile(logPath).find("pässwörd"), std::string::npos);
    for (const HostUiRecord& r : hostUi_history()) EXPECT_EQ(r.answer.find("pässwörd"), std::string::npos);

    // Once saved, the list is no longer new: changing it needs an Administrator's login.
    clearReports();
    // The session still has the administrator bit but is not logged in. Now that the list is not
    // new, NEWUSER is refused with the administrator warning.
    hostKeyin_execute("KESTRALINE PROFILE NEWUSER");
    EXPECT_EQ(messages(), std::vector<std::string>{kPrivilegeAdministrator});
}

// userListNew is set while a file exists on disk. Saving must fail with an error and leave the
// file's bytes exactly as they were.
TEST_F(Manager, NewListNeverOverwritesAUserFileItDidNotRead) {
    officeUsers();
    // The file existed but could not be read at load, so the list was made new.
    gMainState.userListNew = 1;
    usersFile_createUserList();
    std::string before = kltest::readFile(usersFile);
    ASSERT_EQ(usersManager_open(), HOST_SUCCESS);
    // A new entry is added. Its profile is copied out and written back through updateSelected
    // together with a password and its confirmation.
    ASSERT_EQ(usersManager_newProfile(false), HOST_SUCCESS);
    USERS_PROFILE p = usersManager_entries()[0].profile;
    std::string password = "pw", confirm = "pw";
    ASSERT_EQ(usersManager_updateSelected(p, &password, &confirm), HOST_SUCCESS);
    // updateSelected empties the caller's password string once it has been used.
    EXPECT_TRUE(password.empty());
    EXPECT_EQ(usersManager_save(), HOST_ERROR);
    EXPECT_EQ(kltest::readFile(usersFile), before);
    ASSERT_EQ(messages().size(), 1u);
    // A single message, checked as a prefix with rfind at offset 0.
    EXPECT_EQ(messages()[0].rfind("ERROR: The user file:", 0), 0u);
}

// users_verifyAllUserSettings stops at the first failing check, and each case's entries let the
// earlier checks pass. badIndex is the failing entry's 0-based index, or -1 for an empty list,
// while the messages count users from 1. The name check runs before the password check, so "a;b"
// with no password reports the separator.
TEST_F(Manager, EntryChecksInOrderStoppingAtTheFirst) {
    const uint32_t conform = USERS_RIGHT_CONFORM;
    const uint32_t certify = USERS_RIGHT_PLACE_MARKERS | USERS_RIGHT_REPORTS | USERS_RIGHT_CERTIFY;
    // Gives an entry a certify cell library but no marker or watermark cell, so the library check
    // passes and the cell check fails.
    auto withLibrary = [](USERS_MANAGER_ENTRY e) {
        mainSettings_setText(e.profile.certifyCellLibrary, "cert.cel");
        return e;
    };
    // The confirmation is typed as the hash of differently cased text with length 2, so it matches
    // the length of the "pw" password but not its hash.
    auto mismatched = [&] {
        USERS_MANAGER_ENTRY e = user("ann", conform);
        e.passwordTyped = true;
        e.confirmHash = usersFile_hashText("pW");
        e.confirmLength = 2;
        return e;
    };
    // A group profile with neither hash nor length. In the case list it passes the password check
    // and the failure falls on the second entry.
    USERS_MANAGER_ENTRY group = user("crew", USERS_RIGHT_GROUP | conform);
    group.profile.passwordHash = 0;
    group.profile.passwordLength = 0;
    struct Case {
        const char* what;
        std::vector<USERS_MANAGER_ENTRY> entries;
        int badIndex;
        std::string message;
    };
    const Case cases[] = {
        {"no profile", {}, -1,
         "WARNING: There are no users defined for this database.\n\nThere must be at least one user defined in order "
         "to log on.\n\nUse the 'New' button to add users."},
        {"no login, counted from 1", {user("ann", conform), user("", 0)}, 1,
         "WARNING: There is no user login defined for user number 2.\n\nPlease enter a user login for this person."},
        {"separator in the name (before the password check)", {user("a;b", conform, "")}, 0,
         "WARNING: The user name 'a;b' contains an invalid character: ';'."},
        {"no password", {user("ann", conform, "")}, 0,
         "WARNING: There is no password set for user 'ann'.\n\nPlease enter a user password for this person."},
        {"a group needs no password", {group, user("", 0)}, 1,
         "WARNING: There is no user login defined for user number 2.\n\nPlease enter a user login for this person."},
        {"locked tables without tables", {user("ann", conform | USERS_RIGHT_BIND_DISCIPLINE | USERS_RIGHT_LOCK_TABLES)}, 0,
         "WARNING: No Feature Tables have been set for user 'ann'.\n\nPlease enter at least one Feature Table to lock "
         "in for this person, or disable the 'Lock Feature Tables' privilege."},
        {"no tool", {user("ann", USERS_RIGHT_STORE_PASSWORD)}, 0,
         "WARNING: User 'ann' has no tool privileges.\n\nPlease select at least one tool privilege toggle for this "
         "person."},
        {"administrator without the User Manager", {user("ann", USERS_RIGHT_ADMINISTRATOR)}, 0,
         "WARNING: Administrator 'ann' must have the User Manager privilege. Please ensure this toggle is ticked in "
         "the 'Tools' tab page."},
        {"markers without a library", {user("ann", certify)}, 0,
         "WARNING: User 'ann' does not have the watermarking cell library defined."},
        {"confirmation differs", {mismatched()}, 0,
         "WARNING: The password for user 'ann' does not match the confirmed password.\n\nPlease type the passwords "
         "again"},
        {"the same login twice, case ignored", {user("ann", conform), user("bob", conform), user("ANN", conform)}, 0,
         "WARNING: There are 2 instances of User login 'ann'. The login field must be unique."},
        {"apostrophe", {user("o'brien", conform)}, 0,
         "WARNING: User name:\n o'brien\ncontains an apostrophe character. Please remove it before continuing"},
        {"certify without both cells", {withLibrary(user("ann", certify))}, 0,
         "WARNING: User 'ann' does not have both a Marker cell and a Watermark cell defined.\n\nThese cell names are "
         "required for both the 'Certify' and the 'Place Certify Markers' tools to function correctly.\n\n(For more "
         "information, see the 'Report Generator' chapter in the Kestraline Server Reference Guide)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearReports();
        // 99 is a value no case expects, so an index that was never written fails the comparison.
        int bad = 99;
        EXPECT_EQ(users_verifyAllUserSettings(c.entries, &bad), HOST_ERROR);
        EXPECT_EQ(bad, c.badIndex);
        EXPECT_EQ(messages(), std::vector<std::string>{c.message});
    }
    clearReports();
    // A null index pointer is accepted when every entry passes, and no message is shown.
    EXPECT_EQ(users_verifyAllUserSettings({group, user("ann", conform)}, nullptr), HOST_SUCCESS);
    EXPECT_TRUE(messages().empty());
}

// Three forms are answered in turn. The first sets certify without marker placement, and certify
// is cleared. The second adds marker placement, so certify stays and draft-at-login is cleared.
// The cell fields that open are shown in a third form at once.
TEST_F(Manager, ShownProfileBringsRightsIntoLineAndOpensTheirFields) {
    officeUsers();
    loggedInWith(USERS_RIGHT_ADMINISTRATOR | USERS_RIGHT_VIEW_USER_MANAGER);
    ASSERT_EQ(usersManager_open(), HOST_SUCCESS);
    ASSERT_EQ(usersManager_newProfile(false), HOST_SUCCESS);
    // Certify without marker placement is cleared.  Placing markers opens the cell fields, which
    // the form then shows at once for their answer.
    answers("users.profile => login=kim; password=pw; confirmPassword=pw; certify=1\n"
            "users.profile => placeMarkers=1; certify=1; draftAtLogin=1\n"
            "users.profile => certifyLibrary=cert.cel; markerCell=MARK; watermarkCell=WMARK\n");
    ASSERT_EQ(usersManager_editSelected(), HOST_SUCCESS);
    // This is a reference into the entries, so after the second edit it shows the updated profile
    // in place.
    const USERS_PROFILE& p = usersManager_entries()[static_cast<size_t>(usersManager_selected())].profile;
    EXPECT_EQ(p.rights & USERS_RIGHT_CERTIFY, 0u);  // without marker placement: cleared
    ASSERT_EQ(usersManager_editSelected(), HOST_SUCCESS);
    EXPECT_STREQ(p.loginName, "kim");
    EXPECT_EQ(p.rights & USERS_RIGHT_PLACE_MARKERS, USERS_RIGHT_PLACE_MARKERS);
    EXPECT_EQ(p.rights & USERS_RIGHT_CERTIFY, USERS_RIGHT_CERTIFY);     // reports and markers: kept
    EXPECT_EQ(p.rights & USERS_RIGHT_DRAFT_AT_LOGIN, 0u);               // no drafting: cleared
    EXPECT_STREQ(p.markerCell, "MARK");
    EXPECT_STREQ(p.certifyCellLibrary, "cert.cel");
    EXPECT_EQ(p.passwordHash, usersFile_hashText("pw"));
    int forms = 0;
    for (const HostUiRecord& r : hostUi_history()) forms += r.type == HostUiRequestType::Form;
    // Exactly three forms: the two edits and the one opened for the cell fields.
    EXPECT_EQ(forms, 3);
}

TEST_F(Manager, ViewersMayLookButOnlyAdministratorsChange) {
    officeUsers();
    // Nobody logged in and a user file read: nothing at all.
    hostKeyin_execute("KESTRALINE DATABASE USERS");
    EXPECT_FALSE(usersManager_isOpen());
    EXPECT_EQ(messages(), std::vector<std::string>{
                              "WARNING: You do not currently have the required 'View User Manager' privilege.\n\n"
                              "Contact your Kestraline Server Administrator to be granted this privilege."});

    clearReports();
    // The view right without administrator: the export is written, but every changing keyin below
    // shows the administrator warning. The file and its three entries are left unchanged.
    loggedInWith(USERS_RIGHT_CONFORM | USERS_RIGHT_VIEW_USER_MANAGER);
    std::string csv = dir.file("users.csv");
    hostKeyin_execute("KESTRALINE PROFILE EXPORTCSV \"" + csv + "\"");
    EXPECT_TRUE(fs::exists(csv));
    std::string before = kltest::readFile(usersFile);
    for (const char* keyin : {"KESTRALINE PROFILE NEWUSER", "KESTRALINE PROFILE DELETE zane", "KESTRALINE PROFILE SAVE",
                              "KESTRALINE PROFILE BROWSETABLES", "KESTRALINE PROFILE IMPORTCSV users.csv",
                              "KESTRALINE PROFILE EDITMENUFILE"}) {
        SCOPED_TRACE(keyin);
        clearReports();
        hostKeyin_execute(keyin);
        EXPECT_EQ(messages(), std::vector<std::string>{kPrivilegeAdministrator});
    }
    EXPECT_EQ(kltest::readFile(usersFile), before);
    EXPECT_EQ(usersManager_entries().size(), 3u);

    // The feature-table manager needs at least the right to view tables.
    clearReports();
    // The table manager's check is separate: the view-tables right is missing here.
    hostKeyin_execute("KESTRALINE TABLES");
    EXPECT_EQ(messages(), std::vector<std::string>{
                              "WARNING: You do not currently have the required 'View Feature Tables' privilege.\n\n"
                              "Contact your Kestraline Server Administrator to be granted this privilege."});
}

TEST_F(Manager, SaveWritesTheListAndAsksBeforeOverwritingAnotherSave) {
    officeUsers();
    loggedInWith(USERS_RIGHT_ADMINISTRATOR);
    // Answers are used in order: Yes to the delete, then No to the first changed-file question and
    // Yes to the second.
    answers("users.delete => Yes\nusers.fileChanged => No\nusers.fileChanged => Yes\n");
    hostKeyin_execute("KESTRALINE PROFILE DELETE zane");
    ASSERT_EQ(usersManager_entries().size(), 2u);
    // Another administrator saves meanwhile.
    std::string theirs = kltest::readFile(usersFile) + "\r\n";
    ASSERT_EQ(hostFile_replace(usersFile, theirs), HOST_SUCCESS);
    // The changed-file question is answered No, so the other file stays and the manager remains
    // open.
    hostKeyin_execute("KESTRALINE PROFILE SAVE");
    EXPECT_EQ(kltest::readFile(usersFile), theirs);
    EXPECT_TRUE(usersManager_isOpen());
    // Answered Yes, the list overwrites it and the manager closes.
    hostKeyin_execute("KESTRALINE PROFILE SAVE");
    EXPECT_FALSE(usersManager_isOpen());
    EXPECT_EQ(usersCurrent_findProfile("zane"), nullptr);
    EXPECT_NE(usersCurrent_findProfile("surveyors"), nullptr);
    // What was written reads back to the list now in use, byte for byte.
    std::string bytes;
    // Formatting the list in use must produce exactly the bytes now on disk.
    ASSERT_EQ(usersWrite_formatUserFile(usersFile_copyUserList(), &bytes, nullptr), HOST_SUCCESS);
    EXPECT_EQ(kltest::readFile(usersFile), bytes);
}

// The list an administrator opened is not there for the next user: exporting it (password hashes
// included) needs the right to view it at that moment.
TEST_F(Manager, TheListDoesNotOutliveTheRightToViewIt) {
    // The right is checked at each export, not when the manager was opened, so the session's later
    // conform-only rights refuse both.
    officeUsers();
    loggedInWith(USERS_RIGHT_ADMINISTRATOR);
    ASSERT_EQ(usersManager_open(), HOST_SUCCESS);
    loggedInWith(USERS_RIGHT_CONFORM);
    clearReports();
    std::string out = dir.file("users.csv");
    hostKeyin_execute("KESTRALINE PROFILE EXPORTCSV \"" + out + "\"");
    hostKeyin_execute("KESTRALINE PROFILE EXPORTPWL \"" + dir.file("users.pwl") + "\"");
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(dir.file("users.pwl")));
    EXPECT_EQ(messages(), std::vector<std::string>(2, "WARNING: You do not currently have the required 'View User Manager' "
                                                      "privilege.\n\nContact your Kestraline Server Administrator to be "
                                                      "granted this privilege."));
}

// An export holds every user's password hash: a new export file is readable by its owner alone
// (whatever the umask), and an existing one keeps the permissions its owner gave it.
TEST_F(Manager, ExportsOfTheUserListAreMadePrivate) {
    officeUsers();
    loggedInWith(USERS_RIGHT_ADMINISTRATOR);
    ASSERT_EQ(usersManager_open(), HOST_SUCCESS);
    const std::string kept = dir.file("kept.csv");
    kltest::writeFile(kept, "old\n");
    // An export target that already exists, set to 0640.
    fs::permissions(kept, fs::perms(0640), fs::perm_options::replace);
    // With the umask cleared, a file created with a wider mode would keep it, so 0600 below is set
    // by the export itself. umask returns the previous mask, which is restored afterwards.
    const mode_t before = ::umask(0);
    for (const char* keyin : {"EXPORTCSV", "EXPORTPWL"}) {
        const std::string out = dir.file(std::string("new-") + keyin);
        hostKeyin_execute(std::string("KESTRALINE PROFILE ") + keyin + " \"" + out + "\"");
        ASSERT_TRUE(fs::exists(out)) << keyin;
        EXPECT_EQ(fs::status(out).permissions() & fs::perms::all, fs::perms(0600)) << keyin;
        EXPECT_NE(kltest::readFile(out).find("zane"), std::string::npos) << keyin;
    }
    // Overwriting the existing file keeps its 0640 and still writes the users.
    hostKeyin_execute("KESTRALINE PROFILE EXPORTCSV \"" + kept + "\"");
    ::umask(before);
    EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_NE(kltest::readFile(kept).find("zane"), std::string::npos);
}

// Deleting asks first, and a question nobody answers keeps the user.
TEST_F(Manager, DeletingAUserDefaultsToNo) {
    officeUsers();
    loggedInWith(USERS_RIGHT_ADMINISTRATOR);
    // Only a changed-file answer is scripted, so the delete question gets no answer and the user
    // is kept.
    answers("users.fileChanged => No\n");
    hostKeyin_execute("KESTRALINE PROFILE DELETE zane");
    EXPECT_EQ(usersManager_entries().size(), 3u);
    answers("users.delete => Yes\n");
    hostKeyin_execute("KESTRALINE PROFILE DELETE zane");
    EXPECT_EQ(usersManager_entries().size(), 2u);
}

TEST_F(Manager, ImportsMergeByLoginAndSkipLinesEditedByHand) {
    officeUsers();
    loggedInWith(USERS_RIGHT_ADMINISTRATOR);
    std::string csv = dir.file("more.csv");
    ASSERT_EQ(hostFile_replace(csv, "Login Name,Full Name,Type,Rights\r\n"
                                    "ZANE,Zane Grey II,User,0x00000008\r\n"
                                    "crew,Night Crew,Group,0x00000008\r\n"),
              HOST_SUCCESS);
    hostKeyin_execute("KESTRALINE PROFILE IMPORTCSV \"" + csv + "\"");
    ASSERT_EQ(usersManager_entries().size(), 4u);
    EXPECT_EQ(messages().back(), "1 users added and 1 replaced from:\n '" + csv + "'");
    // A broken CSV imports nothing.
    ASSERT_EQ(hostFile_replace(csv, "Login Name,Rights\r\nxavier,0x8\r\nyves,8\r\n"), HOST_SUCCESS);
    hostKeyin_execute("KESTRALINE PROFILE IMPORTCSV \"" + csv + "\"");
    EXPECT_EQ(usersManager_entries().size(), 4u);
    EXPECT_NE(messages().back().find("line 3: the Rights '8' are not a hexadecimal number"), std::string::npos);

    // The office file's hand-edited line is refused with the tampering message; the rest merge.
    clearReports();
    // Importing the office file gives a refusal message for bob's hand-edited line, then a summary
    // of 3 replaced and 1 line not imported.
    hostKeyin_execute("KESTRALINE PROFILE IMPORTPWL \"" + kltest::dataPath("users/office.pwl") + "\"");
    std::vector<std::string> shown = messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].find("The user with login name 'bob' has not been imported."), std::string::npos);
    EXPECT_EQ(shown[1], "0 users added and 3 replaced from:\n '" + kltest::dataPath("users/office.pwl") +
                            "'\n\n1 lines were not imported.");

    // A file that is no user file at all gets one message, not one a line, and adds nothing.
    clearReports();
    // The CSV read as a user file draws a single message and leaves the four entries untouched.
    hostKeyin_execute("KESTRALINE PROFILE IMPORTPWL \"" + csv + "\"");
    shown = messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("it is not a Kestraline user file"), std::string::npos);
    EXPECT_EQ(usersManager_entries().size(), 4u);
}

TEST_F(Manager, BrowsedTablesBecomeTheLockedListCutAtAComma) {
    std::string standards = dir.file("Standards/");
    std::string roads = standards + "Highways/Disciplines/Roads/";
    fs::create_directories(roads);
    // Three table dictionaries. The answers tick table1 and table3, which come out as Bridges and
    // Signs, joined with a comma.
    for (const char* t : {"Bridges", "Roads", "Signs"}) ASSERT_EQ(hostFile_replace(roads + t + ".dict", "x"), HOST_SUCCESS);
    mainSettings_setText(gSettings.cfg.cStandardsDirA, standards);
    mainSettings_setText(gSettings.login.cStandardA, "Highways");
    mainSettings_setText(gSettings.login.Discipline, "Roads");
    officeUsers();
    loggedInWith(USERS_RIGHT_ADMINISTRATOR);
    ASSERT_EQ(usersManager_open(), HOST_SUCCESS);
    ASSERT_EQ(usersManager_newProfile(false), HOST_SUCCESS);
    answers("users.browseTables => table1=1; table3=1\n");
    hostKeyin_execute("KESTRALINE PROFILE BROWSETABLES");
    const USERS_PROFILE& p = usersManager_entries().back().profile;
    EXPECT_STREQ(p.lockedFeatureTables, "Bridges,Signs");
    EXPECT_STREQ(p.discipline, "Roads");  // filled from the current login
    EXPECT_STREQ(p.standard, "Highways");

    std::vector<std::string> many(60, std::string(9, 't'));  // 60 names of 9: 599 bytes with commas
    // 51 names take 51 × 9 + 50 commas = 509 bytes; a 52nd would add 10 more to reach 519. The
    // join stops on a whole name, so it ends in a letter rather than a comma.
    std::string joined = usersManager_joinTables(many);
    EXPECT_EQ(joined.size(), 509u);  // 51 names: the 52nd would pass 511
    EXPECT_EQ(joined.back(), 't');
}

TEST_F(Manager, AutoLoginToggleKeepsTheHashOnlyWithTheRightToStoreIt) {
    // The saved settings file, read back below, is written under this directory.
    std::string settings = dir.file("settings/Linux") + "/";
    define("KESTRALINE_SETTINGS_DIR", settings);
    std::string standards = dir.file("Standards/");
    fs::create_directories(standards + "Highways/Disciplines/Roads");
    mainSettings_setText(gSettings.cfg.cStandardsDirA, standards);
    gSettings.cfg.bDisciplinesEnabled = 1;
    gSettings.cfg.bAutoLoginUserDefined = 1;
    struct Case {
        uint32_t rights;
        bool hashKept;
    };
    // Two cases. With the store-password right, the keyed value is saved; without it, the saved
    // file holds no keyed value.
    for (const Case& c : {Case{USERS_RIGHT_CONFORM | USERS_RIGHT_STORE_PASSWORD, true}, Case{USERS_RIGHT_CONFORM, false}}) {
        SCOPED_TRACE(c.hashKept);
        // Each case starts logged out with no stored hash and auto-login off, and replaces the
        // list with a single user.
        usersLogin_logout();
        gSettings.PasswordHash = 0;
        gSettings.login.AutoLogin = 0;
        USERS_PROFILE p {};
        mainSettings_setText(p.loginName, "kim");
        p.rights = c.rights;
        p.passwordHash = p.passwordHashCopy = usersFile_hashText("Geheim!");
        p.passwordLength = 7;
        ASSERT_EQ(usersFile_setUserList({p}), HOST_SUCCESS);
        hostUiAnswers_clear();
        answers("login => user=kim; password=Geheim!; standard=Highways; discipline=Roads\n"
                "users.autoLoginToggle => Yes\n");
        // The keyin logs in through the scripted form, and the Yes answer turns auto-login on.
        hostKeyin_execute("KESTRALINE AUTOLOGIN");
        ASSERT_TRUE(loginDialog_loggedIn());
        EXPECT_EQ(gSettings.login.AutoLogin, 1);
        // The settings are saved and scanned: neither the password nor the user file's hash may
        // appear.
        ASSERT_EQ(main_saveSettingsFile(), HOST_SUCCESS);
        std::string file = kltest::readFile(settings + "Kestraline.xml");
        EXPECT_EQ(file.find("Geheim!"), std::string::npos);
        // What is kept is this workstation's keyed value, never the user file's hash.
        EXPECT_EQ(file.find("PasswordHash=\"" + std::to_string(usersFile_hashText("Geheim!")) + "\""), std::string::npos);
        EXPECT_EQ(file.find("PasswordHash=\"" +
                            std::to_string(usersAutoLoginKey_value("kim", usersFile_hashText("Geheim!"))) + "\"") !=
                      std::string::npos,
                  c.hashKept);
        EXPECT_EQ(kltest::readFile(logPath).find("Geheim!"), std::string::npos);
    }
}

TEST_F(Manager, EditMenuFileOpensItAndReloadsAfterTheMessage) {
    officeUsers();
    loggedInWith(USERS_RIGHT_ADMINISTRATOR);
    std::string menu = dir.file("Linux.menu");
    ASSERT_EQ(hostFile_replace(menu, "Kestraline\n"), HOST_SUCCESS);
    define("KESTRALINE_MENU_FILE", menu);
    // The opener runs "true", so no editor starts; the keyin still shows its message and records
    // the menu file.
    hostShell_setOpener({"true"});  // open nothing
    hostKeyin_execute("KESTRALINE PROFILE EDITMENUFILE");
    std::vector<std::string> shown = messages();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(),
              "The Kestraline menu text should now be open in your Text Editor.\n\nOnce you have finished any changes, "
              "Press 'OK' to reload the Kestraline menu after changes to the menu file have been completed.");
    EXPECT_EQ(gMainState.menuFile, menu);
}

}  // namespace

namespace {

// The whole program: the example installation without its user file starts into the User
// Manager, and the first user made there is an Administrator who can log in at once.
TEST(ManagerSession, FirstStartWithoutUserFileOpensTheManager) {
    // Runs the whole program on a copy of the examples with the user file removed. The answers
    // accept the no-users notice, create and save a first user, and then log in as that user.
    kltest::TempDir work;
    std::string root = work.path.string() + "/examples/";
    fs::copy(std::string(KL_SOURCE_DIR) + "/examples", root, fs::copy_options::recursive);
    fs::remove(root + "server/Users/Kestraline.pwl");
    std::string clientDir = work.path.string() + "/client/";
    std::string answers = work.path.string() + "/answers.txt";
    kltest::writeFile(answers,
                      "main.noUsers => OK\n"
                      "users.manager => action=New User\n"
                      "users.profile => login=first; fullName=First Admin; password=Fïrst!; confirmPassword=Fïrst!\n"
                      "users.manager => action=Save\n"
                      "login => user=first; password=Fïrst!; standard=Highways; discipline=Roads\n");
    std::string log = work.path.string() + "/session.log";
    // The environment points the example at the copy and at the client directory where the CSV is
    // exported.
    kltest::RunResult r = kltest::runKestraline(
        {"--cfg", root + "client/Config/Kestraline.cfg", "--level", "Application", "--answers", answers, "--log", log,
         "--keyin", "KESTRALINE DATABASE CONNECT", "--keyin", "KESTRALINE PROFILE EXPORTCSV \"" + clientDir + "u.csv\""},
        "", {"KL_EXAMPLE_ROOT=" + root, "KL_DEMO_CLIENT_DIR=" + clientDir});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string file = kltest::readFile(root + "server/Users/Kestraline.pwl");
    // The new file starts with the new login followed by the separator, and does not contain the
    // password.
    EXPECT_EQ(file.rfind("first;", 0), 0u) << file;
    EXPECT_EQ(file.find("Fïrst!"), std::string::npos);
    std::string session = kltest::readFile(log);
    EXPECT_NE(session.find("First Admin logged into discipline: 'Roads'"), std::string::npos) << session;
    EXPECT_EQ(session.find("Fïrst!"), std::string::npos);
    // Logged in as the Administrator, the export is allowed.
    std::string csv = kltest::readFile(clientDir + "u.csv");
    // The line follows a CRLF, so it is a data row rather than the header; its rights field begins
    // with the value checked.
    EXPECT_NE(csv.find("\r\nfirst,First Admin,User,0x0E00"), std::string::npos) << csv;
}

}  // namespace
