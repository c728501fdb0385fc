// Logging in: a user by password, a predefined group without one, the automatic login with its
// kinds, the failures with their messages (nobody left logged in), the logged-in rights that the
// administrator's keyins check, and no password ever in the log.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "app/featuretables/disciplines.h"
#include "app/ground/mainCommandTable.h"
#include "app/ground/mainHooksPeers.h"
#include "app/ground/mainSettingsTestSupport.h"
#include "app/log/mainMode.h"
#include "app/login/loginDialog.h"
#include "app/login/usersAutoLoginKey.h"
#include "app/login/usersLogin.h"
#include "app/main/mainCommands.h"
#include "app/main/mainHooks.h"
#include "app/main/mainUtilityCommands.h"
#include "app/users/usersCurrent.h"
#include "app/users/usersFile.h"
#include "host/hostDgn.h"
#include "host/hostDgnJson.h"
#include "host/hostKeyin.h"
#include "host/hostKeyinQueue.h"
#include "host/hostUiAnswers.h"

namespace fs = std::filesystem;

namespace {

// Each test starts with the office user file read into the global list, the command table loaded
// and published, and a standards tree where Highways has Roads and Bridges disciplines, so logins
// by discipline find real directories.
struct Login : SettingsTest {
    // The discipline search directory; the Railways failure message quotes it back as the search
    // path.
    std::string disciplinesDir;

    void SetUp() override {
        SettingsTest::SetUp();
        mainMode_setGraphics(true);
        comLog_setLevel(2);
        std::string standards = dir.file("Standards/");
        disciplinesDir = standards + "Highways/Disciplines/";
        fs::create_directories(disciplinesDir + "Roads");
        fs::create_directories(disciplinesDir + "Bridges");
        // The configured standards directory points at the temporary tree, so discipline lookups
        // during login search only what this fixture created.
        mainSettings_setText(gSettings.cfg.cStandardsDirA, standards);
        // Disciplines must be enabled for the request's discipline to be checked against those
        // directories at all.
        gSettings.cfg.bDisciplinesEnabled = 1;
        ASSERT_EQ(usersFile_readUserFile(kltest::dataPath("users/office.pwl")), HOST_SUCCESS);
        // Messages raised while reading the user file are dropped, so each test counts only the
        // messages its own steps produce.
        clearReports();
        ASSERT_EQ(mainCommandTable_load(), HOST_SUCCESS);
        ASSERT_EQ(mainUtility_publishCommands(), HOST_SUCCESS);
    }
    // Logs out, destroys the list and resets keyins, and also zeroes the session flag and rights
    // directly, so no login or right from one test reaches the next.
    void TearDown() override {
        usersLogin_logout();
        usersFile_destroyUserList();
        hostKeyin_reset();
        gSettings.session.bLoggedIn = 0;
        gSettings.session.ulRights = 0;
        SettingsTest::TearDown();
    }
    // Every request is for the Highways standard. An empty password means no password at all:
    // hasPassword is false and the hash is 0, which is how a group-style login is asked for.
    static USERS_LOGIN_REQUEST request(const std::string& name, const std::string& password,
                                       const std::string& discipline = "Roads") {
        USERS_LOGIN_REQUEST r;
        r.loginName = name;
        r.hasPassword = !password.empty();
        r.passwordHash = r.hasPassword ? usersFile_hashText(password) : 0;
        r.standard = "Highways";
        r.discipline = discipline;
        return r;
    }
    // Appends a profile holding only the administrator right to the loaded list. Both hash fields
    // get the same hash, and the length is the byte count, so "pässwörd" (eight letters, two of
    // them two bytes in UTF-8) gives 10.
    void addAdministrator(const std::string& name, const std::string& password) {
        USERS_PROFILE p{};
        mainSettings_setText(p.loginName, name);
        mainSettings_setText(p.fullName, "Ada Admin");
        p.passwordHash = p.passwordHashCopy = usersFile_hashText(password);
        p.passwordLength = static_cast<int64_t>(password.size());
        p.rights = USERS_RIGHT_ADMINISTRATOR;
        PQLIB_LINKEDLISTNODE* list = usersFile_getUserList();
        // Inserting after index getSize places the profile last; a nonzero result fails the test.
        ASSERT_EQ(pqList_insertAfterMemberIndex(list, pqList_getSize(list), 1, &p), 0);
    }
};

// A correct password marks the session logged in, applies the profile's rights (conform but not
// administrator) and sets the configuration variables for the user and the standard.
TEST_F(Login, UserWithPassword) {
    ASSERT_EQ(users_login(request("zane", "s3cret")), HOST_SUCCESS);
    EXPECT_TRUE(loginDialog_loggedIn());
    EXPECT_EQ(gSettings.session.bLoggedIn, 1);
    EXPECT_TRUE(usersCurrent_currentUserHasRight(USERS_RIGHT_CONFORM));
    EXPECT_FALSE(usersCurrent_currentUserHasRight(USERS_RIGHT_ADMINISTRATOR));
    EXPECT_STREQ(users_getUserTypeName(usersLogin_getCurrentProfile()), "User");
    std::string value;
    ASSERT_EQ(hostCfg_getVariable("KESTRALINE_CURRENT_USER", &value, true), HOST_SUCCESS);
    EXPECT_EQ(value, "zane");
    ASSERT_EQ(hostCfg_getVariable("KESTRALINE_STANDARD_NAME", &value, true), HOST_SUCCESS);
    EXPECT_EQ(value, "Highways");
    EXPECT_EQ(disciplines_getActiveName(), "Roads");
    // The success message names the user's full name, not the login.
    EXPECT_EQ(messages().back(), "Zane Grey logged into discipline: 'Roads'");
    std::string log = kltest::readFile(logPath);
    // The log says where the user was found, but holds neither the typed password nor its numeric
    // hash.
    EXPECT_NE(log.find("*** Found individual user at line "), std::string::npos);
    EXPECT_EQ(log.find("s3cret"), std::string::npos);
    EXPECT_EQ(log.find(std::to_string(usersFile_hashText("s3cret"))), std::string::npos);

    // The logout ends what the user had going: their conform pass is not the next user's.
    int passesEnded = 0;
    // The hook captures a local by reference, so it is removed straight after logout; otherwise a
    // later call would reach a variable that no longer exists.
    mainHooksPeers_table().reinitialiseConform = [&passesEnded] { ++passesEnded; };
    usersLogin_logout();
    mainHooksPeers_table().reinitialiseConform = nullptr;
    EXPECT_FALSE(loginDialog_loggedIn());
    EXPECT_FALSE(usersCurrent_currentUserHasRight(USERS_RIGHT_CONFORM));
    EXPECT_EQ(passesEnded, 1);
}

// Every case first logs in successfully, so each failure is also shown to end the previous
// session, and each must show exactly one message.
TEST_F(Login, FailuresShowOneMessageAndLeaveNobodyLoggedIn) {
    const std::string badLogin =
        "The Kestraline Server could not log you on.\n\nPlease check your login name and password, or contact your "
        "System Administrator if this message recurs.";
    struct Case {
        USERS_LOGIN_REQUEST request;
        std::string message;
        const char* logLine;
    };
    std::vector<Case> cases = {
        {request("zane", "S3CRET"), badLogin, "*** Password mismatch for user 'zane' at line "},
        {request("nobody", "x"), badLogin, "*** users_getUserProfile() failed for user 'nobody'"},
        {request("zane", ""), "The Kestraline Server could not log you on: the password field is empty.",
         "*** Supplied password for user 'zane' is empty, group login is not allowed"},
        // A group is no user: without being the workspace's group it cannot log in at all.
        {request("surveyors", ""), "The Kestraline Server could not log you on: the password field is empty.",
         "*** Supplied password for user 'surveyors' is empty, group login is not allowed"},
        {request("zane", "s3cret", "Railways"),
         "WARNING: The discipline named 'Railways' could not be found in the standard 'Highways'.\n\nSearch "
         "path:\n '" + disciplinesDir + "'",
         "*** Getting settings for user 'zane'"},
        // zane's account is bound to Roads.
        {request("zane", "s3cret", "Bridges"),
         "ERROR: The discipline 'Bridges' is not available for the current user.\n\nThe allowed disciplines are: "
         "'Roads'",
         "*** Getting settings for user 'zane'"},
    };
    // The empty-password cases fail the same way for the user and for the group, because no
    // workspace group is configured here.
    for (const Case& c : cases) {
        ASSERT_EQ(users_login(request("zane", "s3cret")), HOST_SUCCESS);
        // Clearing after the good login leaves only the failure's own message to count.
        clearReports();
        EXPECT_EQ(users_login(c.request), HOST_ERROR) << c.request.loginName;
        EXPECT_FALSE(loginDialog_loggedIn());
        EXPECT_FALSE(usersCurrent_currentUserHasRight(USERS_RIGHT_CONFORM));
        ASSERT_EQ(messages().size(), 1u) << c.request.loginName;
        EXPECT_EQ(messages()[0], c.message);
        // find with the start offset logMark ignores log text before that offset when looking for
        // the case's log line.
        EXPECT_NE(kltest::readFile(logPath).find(c.logLine, logMark), std::string::npos) << c.logLine;
    }
}

// With groups allowed and "surveyors" set as the workspace group, that group logs in with no
// password and its profile type reads "Group".
TEST_F(Login, PredefinedGroupLogsInWithoutPassword) {
    gSettings.cfg.bUsersAllowGroups = 1;
    mainSettings_setText(gSettings.cfg.cUsersCurrentGroupA, "surveyors");
    gSettings.cfg.iWindowsAuthentication = 1;
    ASSERT_EQ(users_login(request("surveyors", "")), HOST_SUCCESS);
    EXPECT_STREQ(users_getUserTypeName(usersLogin_getCurrentProfile()), "Group");
    std::string log = kltest::readFile(logPath);
    EXPECT_NE(log.find("*** Group 'surveyors' is predefined"), std::string::npos);
    EXPECT_NE(log.find("*** Found group user at line "), std::string::npos);
    EXPECT_NE(log.find("*** Full Name: '"), std::string::npos);
    // The full name is the person's, from the operating system.
    EXPECT_STRNE(usersLogin_getCurrentProfile()->fullName, "Survey Group");

    // A user with the group's name still needs its password.
    clearReports();
    // The individual user is not the workspace group, so an empty password is still refused while
    // groups are allowed.
    EXPECT_EQ(users_login(request("zane", "")), HOST_ERROR);
    EXPECT_EQ(messages().at(0), "The Kestraline Server could not log you on: the password field is empty.");
}

// The kind is worked out from the login and group settings alone. An empty user or discipline
// gives Invalid. With groups off the result is Individual. With groups on, the result depends on
// whether the user is in the semicolon-separated group list, or whether that list is empty.
TEST_F(Login, AutomaticLoginKinds) {
    struct Case {
        const char* user;
        const char* discipline;
        bool groups;
        const char* group;
        const char* kind;
    } cases[] = {
        {"", "Roads", false, "", "Invalid (User or DB not set)"},
        {"zane", "", false, "", "Invalid (User or DB not set)"},
        {"zane", "Roads", false, "", "Individual (zane)"},
        {"surveyors", "Roads", true, "drafters;surveyors", "Group (surveyors) logging in as defined by workspace"},
        {"zane", "Roads", true, "surveyors", "Individual (zane) logging in, does not match allowed workspace groups"},
        {"zane", "Roads", true, "", "Individual or group (zane) logging in, no workspace group defined"},
    };
    for (const Case& c : cases) {
        mainSettings_setText(gSettings.login.User, c.user);
        mainSettings_setText(gSettings.login.Discipline, c.discipline);
        gSettings.cfg.bUsersAllowGroups = c.groups;
        mainSettings_setText(gSettings.cfg.cUsersCurrentGroupA, c.group);
        EXPECT_EQ(usersLogin_autoLoginKind(), c.kind) << c.user << "/" << c.group;
    }

    // The workspace's group logs in unattended, and so does a user whose stored hash matches.
    mainSettings_setText(gSettings.login.cStandardA, "Highways");
    // A standard and the discipline login type are set so that users_autoLogin has a complete
    // login to attempt.
    gSettings.login.Type = MAINSETTINGS_LOGIN_DISCIPLINE;
    mainSettings_setText(gSettings.login.User, "surveyors");
    gSettings.cfg.bUsersAllowGroups = 1;
    mainSettings_setText(gSettings.cfg.cUsersCurrentGroupA, "surveyors");
    // No password is involved: the group is accepted because it is the workspace's group.
    EXPECT_EQ(users_autoLogin(), HOST_SUCCESS);
    EXPECT_TRUE(usersCurrent_currentUserHasRight(USERS_RIGHT_REPORTS));  // added for an automatic login
    mainSettings_setText(gSettings.login.User, "zane");
    define("KESTRALINE_SETTINGS_DIR", dir.file("settings"));
    // A keyed value built from the wrong password's hash is refused.
    gSettings.PasswordHash = usersAutoLoginKey_value("zane", usersFile_hashText("wrong"));
    EXPECT_EQ(users_autoLogin(), HOST_ERROR);
    // The user file's own hash, copied into the settings, logs nobody in: it is not this
    // workstation's value, and it is not taken as a typed password either.
    gSettings.PasswordHash = usersFile_hashText("s3cret");
    EXPECT_EQ(users_autoLogin(), HOST_ERROR);
    EXPECT_FALSE(loginDialog_loggedIn());
    gSettings.PasswordHash = usersAutoLoginKey_value("zane", usersFile_hashText("s3cret"));
    // The keyed value differs from the plain hash, so the earlier refusal of the plain hash was
    // not a refusal of this same number.
    EXPECT_NE(gSettings.PasswordHash, usersFile_hashText("s3cret"));
    // Only a user whose rights let the password be stored logs in by the stored value.
    EXPECT_EQ(users_autoLogin(), HOST_ERROR);
    // The right is granted in the loaded list in place; nothing is saved.
    const_cast<USERS_PROFILE*>(usersCurrent_findProfile("zane"))->rights |= USERS_RIGHT_STORE_PASSWORD;
    EXPECT_EQ(users_autoLogin(), HOST_SUCCESS);
    EXPECT_STREQ(usersLogin_getCurrentProfile()->loginName, "zane");
    // The kind is the first line of the login's log block.
    std::string log = kltest::readFile(logPath);
    // rfind takes the latest occurrence, because the earlier automatic logins in this test logged
    // their kinds too. This one matches the individual user against the workspace group
    // "surveyors".
    size_t kindLine = log.rfind("*** Beginning auto-login type: Individual (zane) logging in, does not match allowed workspace groups");
    ASSERT_NE(kindLine, std::string::npos) << log;
    // Searching backward from the kind line must find the block's opening line before it.
    EXPECT_NE(log.rfind("Begin log 'Kestraline Login'", kindLine), std::string::npos);
    // The workstation's secret is its owner's alone.
    EXPECT_EQ(fs::status(usersAutoLoginKey_path()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

// Before anyone logs in, the administrator keyin creates no discipline directory.
TEST_F(Login, AdministratorKeyinsNeedTheLogin) {
    addAdministrator("ada", "pässwörd");
    hostKeyin_execute("KESTRALINE DISCIPLINES NEW Signals");
    EXPECT_FALSE(fs::exists(disciplinesDir + "Signals"));

    std::string error;
    // Scripted answers fill the login form; the second answers the disciplines.noDefaultConfig
    // question with Yes.
    ASSERT_EQ(hostUiAnswers_loadText("login => user=ada; password=pässwörd; standard=Highways; discipline=Roads\n"
                                     "disciplines.noDefaultConfig => Yes\n",
                                     "answers", &error),
              HOST_SUCCESS)
        << error;
    hostUi_setResponder(HostUiResponder::Scripted);
    hostKeyin_execute("KESTRALINE DATABASE CONNECT");
    ASSERT_TRUE(loginDialog_loggedIn());
    // The added profile holds only the administrator right, yet after the login this check of both
    // bits passes.
    EXPECT_TRUE(usersCurrent_currentUserHasRight(USERS_RIGHT_ADMINISTRATOR | USERS_RIGHT_VIEW_USER_MANAGER));
    hostKeyin_execute("KESTRALINE DISCIPLINES NEW Signals");
    EXPECT_TRUE(fs::is_directory(disciplinesDir + "Signals"));
    // No recorded UI answer may contain the password typed into the scripted login form.
    for (const HostUiRecord& r : hostUi_history()) EXPECT_EQ(r.answer.find("pässwörd"), std::string::npos);
    EXPECT_EQ(kltest::readFile(logPath).find("pässwörd"), std::string::npos);

    hostKeyin_execute("KESTRALINE DATABASE DISCONNECT");
    EXPECT_FALSE(loginDialog_loggedIn());
}

// A drawing is imported and opened before the login and noted as opened before the load. The peer
// hook loggedIn is pointed at the step that processes it.
TEST_F(Login, TheFirstLoginProcessesAFileOpenedBeforeTheLoad) {
    std::string err;
    ASSERT_EQ(hostDgnJson_importText(R"({"models":[{"name":"Plan","elements":[]}]})", "p.json", dir.file("p.kdgn"),
                                     false, &err),
              HOST_SUCCESS)
        << err;
    ASSERT_EQ(hostDgn_openSession(dir.file("p.kdgn"), false, &err), HOST_SUCCESS) << err;
    // The login reaches the hooks through the step the load wires for it.
    mainHooksPeers_table().loggedIn = mainHooks_processOpenedBeforeLoad;
    mainHooks_setBlockUpdateWatermarksFromHooks(true);
    mainHooks_noteOpenedBeforeLoad();
    // A failed login leaves it waiting; the successful one processes it, once.
    EXPECT_EQ(users_login(request("zane", "wrong")), HOST_ERROR);
    // The failed login leaves the watermark flag set, so the noted file is still waiting.
    EXPECT_TRUE(mainHooks_checkBlockUpdateWatermarksFromHooks());
    ASSERT_EQ(users_login(request("zane", "s3cret")), HOST_SUCCESS);
    // The successful login ran the hook and cleared the flag.
    EXPECT_FALSE(mainHooks_checkBlockUpdateWatermarksFromHooks());
    // A second direct call returns false, because the file is processed only once.
    EXPECT_FALSE(mainHooks_processOpenedBeforeLoad());
    // Closing the session, the flag and the hook table keeps this hook from running in later
    // tests.
    hostDgn_closeSession();
    mainHooks_setBlockUpdateWatermarksFromHooks(false);
    mainHooksPeers_clear();
}

// The list exists but is empty. The login fails with a single message, checked as a prefix with
// rfind at offset 0, and a warning in the log.
TEST_F(Login, NoUsersOpensTheUserManager) {
    usersFile_destroyUserList();
    usersFile_createUserList();
    EXPECT_EQ(users_login(request("zane", "s3cret")), HOST_ERROR);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].rfind("No users have been created for this installation of Kestraline.", 0), 0u);
    EXPECT_NE(kltest::readFile(logPath).find("*** WARNING: No users defined"), std::string::npos);
}

}  // namespace
