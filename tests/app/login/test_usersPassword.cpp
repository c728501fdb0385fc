// Changing one's own password: a wrong old password or an empty or mismatched new one change
// nothing; a good change rewrites only the user's line (the office file's unreadable line stays),
// the file reads back with the new password, and the old password no longer logs in.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "app/featuretables/disciplines.h"
#include "app/ground/mainCommandTable.h"
#include "app/ground/mainSettingsTestSupport.h"
#include "app/log/mainMode.h"
#include "app/login/usersLogin.h"
#include "app/login/usersPassword.h"
#include "app/main/mainUtilityCommands.h"
#include "app/users/usersCurrent.h"
#include "app/users/usersFile.h"
#include "host/hostKeyin.h"
#include "host/hostUi.h"
#include "host/hostUiAnswers.h"

namespace fs = std::filesystem;

namespace {

struct ChangePassword : SettingsTest {
    std::string usersFile;

    void SetUp() override {
        SettingsTest::SetUp();
        mainMode_setGraphics(true);
        std::string standards = dir.file("Standards/");
        fs::create_directories(standards + "Highways/Disciplines/Roads");
        mainSettings_setText(gSettings.cfg.cStandardsDirA, standards);
        gSettings.cfg.bDisciplinesEnabled = 1;
        usersFile = dir.file("Users/Kestraline.pwl");
        // The keyin test changes the file at this path without being given it, so this variable is
        // how the path reaches the password change.
        define("_KESTRALINE_USERS_FILE", usersFile);
        fs::create_directories(dir.file("Users"));
        // The test works on a copy, so the shared test data is never rewritten.
        fs::copy_file(kltest::dataPath("users/office.pwl"), usersFile);
        // The user list is loaded before any login so that zane's profile can be found.
        ASSERT_EQ(usersFile_readUserFile(usersFile), HOST_SUCCESS);
        ASSERT_EQ(mainCommandTable_load(), HOST_SUCCESS);
        ASSERT_EQ(mainUtility_publishCommands(), HOST_SUCCESS);
        // Reports gathered while loading commands are cleared, so later checks see only what the
        // test itself caused.
        clearReports();
    }
    // The user logs out before the user list is destroyed, and the session's login flag and rights
    // are zeroed, because gSettings is global and would otherwise carry into the next test.
    void TearDown() override {
        usersLogin_logout();
        usersFile_destroyUserList();
        hostKeyin_reset();
        gSettings.session.bLoggedIn = 0;
        gSettings.session.ulRights = 0;
        SettingsTest::TearDown();
    }
    // An empty password sends no hash (hasPassword false, hash 0). Every login asks for
    // Highways/Roads, the discipline folder made in SetUp.
    static int login(const std::string& name, const std::string& password) {
        USERS_LOGIN_REQUEST r;
        r.loginName = name;
        r.hasPassword = !password.empty();
        r.passwordHash = r.hasPassword ? usersFile_hashText(password) : 0;
        r.standard = "Highways";
        r.discipline = "Roads";
        return users_login(r);
    }
    // Loads the scripted answers and switches the UI to the Scripted responder, so dialogs are
    // answered from the text. A failed ASSERT here ends only this helper, but the failure is still
    // recorded and shows the parser's error.
    static void answers(const std::string& text) {
        std::string error;
        ASSERT_EQ(hostUiAnswers_loadText(text, "answers", &error), HOST_SUCCESS) << error;
        hostUi_setResponder(HostUiResponder::Scripted);
    }
};

// Each refusal must return HOST_ERROR, give exactly its warning and leave the file byte for byte
// as it was.
TEST_F(ChangePassword, RefusalsLeaveTheFileAsItWas) {
    std::string before = kltest::readFile(usersFile);
    struct Case {
        const char* oldPassword;
        const char* newPassword;
        const char* confirm;
        const char* error;
    } cases[] = {
        {"wrong", "n3w", "n3w", "WARNING: The old password for user 'zane' is not correct.\n\nThe password has not been changed."},
        {"s3cret", "n3w", "n3W",
         "WARNING: The password for user 'zane' does not match the confirmed password.\n\nPlease type the passwords again"},
        {"s3cret", "", "",
         "WARNING: There is no password set for user 'zane'.\n\nPlease enter a user password for this person."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        std::string error;
        EXPECT_EQ(usersPassword_change(usersFile, "zane", c.oldPassword, c.newPassword, c.confirm, &error), HOST_ERROR);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(kltest::readFile(usersFile), before);
    }
    std::string error;
    // An unknown user gets an ERROR rather than a WARNING. The file is not checked again after
    // this call.
    EXPECT_EQ(usersPassword_change(usersFile, "nobody", "x", "y", "y", &error), HOST_ERROR);
    EXPECT_EQ(error, "ERROR: User 'nobody' is not in the user file, so the password cannot be changed.");

}

TEST_F(ChangePassword, KeyinChangesThePasswordAndTheOldOneNoLongerLogsIn) {
    // The user logs in first, because without a login the keyin is refused (see
    // KeyinNeedsALoggedInUser).
    ASSERT_EQ(login("zane", "s3cret"), HOST_SUCCESS);
    size_t usersBefore = usersFile_copyUserList().size();
    std::string before = kltest::readFile(usersFile);
    // The script fills the three fields of the users.changePassword dialog.
    answers("users.changePassword => oldPassword=s3cret; newPassword=Tr0mbone; confirmPassword=Tr0mbone\n");
    EXPECT_EQ(hostKeyin_execute("KESTRALINE DIALOG CHANGEPASSWORD"), HOST_SUCCESS);
    EXPECT_EQ(hostUi_history().back().text, "The password for user 'zane' has been changed.");

    // Only zane's line changed; the file reads back whole, with the new password.
    std::string after = kltest::readFile(usersFile);
    EXPECT_NE(after, before);
    // Everything from the first CR LF onward must match, so the change is confined to the text
    // before it.
    EXPECT_EQ(after.substr(after.find("\r\n")), before.substr(before.find("\r\n")));
    ASSERT_EQ(usersFile_readUserFile(usersFile), HOST_SUCCESS);
    // Reading the file back gives the same number of users, so no user was lost or duplicated.
    EXPECT_EQ(usersFile_copyUserList().size(), usersBefore);
    const USERS_PROFILE* zane = usersCurrent_findProfile("zane");
    ASSERT_NE(zane, nullptr);
    EXPECT_EQ(zane->passwordHash, usersFile_hashText("Tr0mbone"));
    // "Tr0mbone" has 8 characters.
    EXPECT_EQ(zane->passwordLength, 8);

    // Logging out between attempts makes each login start without a session.
    usersLogin_logout();
    EXPECT_EQ(login("zane", "s3cret"), HOST_ERROR);
    usersLogin_logout();
    EXPECT_EQ(login("zane", "Tr0mbone"), HOST_SUCCESS);
}

// This fixture never logs in, so the keyin is refused with the privilege warning.
TEST_F(ChangePassword, KeyinNeedsALoggedInUser) {
    EXPECT_EQ(hostKeyin_execute("KESTRALINE DIALOG CHANGEPASSWORD"), HOST_ERROR);
    EXPECT_EQ(hostUi_history().back().text, "WARNING: You do not currently have the required privileges.");
}

}  // namespace
