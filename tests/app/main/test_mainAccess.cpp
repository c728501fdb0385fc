// Who may run a keyin: for each right, one command that needs it, tried with nobody logged in,
// by a user who lacks the right (refused before the handler runs, the message naming the right)
// and by one who holds it (not refused).  What the login itself needs stays open, and what
// configures a workstation runs before a login.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ground/mainCommandTable.h"
#include "app/ground/mainSettingsTestSupport.h"
#include "app/ground/mainState.h"
#include "app/log/mainMode.h"
#include "app/main/mainAccess.h"
#include "app/main/mainUtilityCommands.h"
#include "app/users/usersFile.h"
#include "host/hostKeyin.h"
#include "host/hostKeyinQueue.h"

namespace {

constexpr std::uint32_t kEveryRight = 0xFFFFFFFFu & ~USERS_RIGHT_GROUP;

struct Access : SettingsTest {
    void SetUp() override {
        SettingsTest::SetUp();
        mainMode_setGraphics(true);
        ASSERT_EQ(mainCommandTable_load(), HOST_SUCCESS);
        ASSERT_EQ(mainUtility_publishCommands(), HOST_SUCCESS);
    }
    void TearDown() override {
        hostKeyin_reset();
        gSettings.session.bLoggedIn = 0;
        gSettings.session.ulRights = 0;
        SettingsTest::TearDown();
    }
    static void nobody() {
        gSettings.session.bLoggedIn = 0;
        gSettings.session.ulRights = USERS_RIGHT_CONFIGURE;  // what a session holds before a login
    }
    static void user(std::uint32_t rights) {
        gSettings.session.bLoggedIn = 1;
        gSettings.session.ulRights = rights;
    }
    // Runs the keyin; the privilege message it was refused with, or "" when it was not refused.
    std::string refusal(const std::string& keyin) {
        clearReports();
        hostKeyin_execute(keyin);
        hostKeyin_clearQueue();
        for (const std::string& m : messages())
            if (m.rfind("WARNING: You do not currently have the required", 0) == 0) return m;
        return "";
    }
};

std::string named(const char* right) { return errorMsg_noPrivilegeText(right); }
std::string named(const std::vector<std::string>& rights) { return errorMsg_noPrivilegesText(rights); }

TEST_F(Access, EachRightIsAskedBeforeItsCommandRuns) {
    struct Case {
        const char* keyin;
        std::uint32_t right;  // taken away from the user who lacks it
        const char* name;     // named in the refusal (null: the general form)
        std::vector<std::string> nobody;  // named when nobody is logged in: every named right it needs
    };
    const Case cases[] = {
        {"KESTRALINE CONFORM START", USERS_RIGHT_CONFORM, "Conform", {"Conform"}},
        {"KESTRALINE CONFORM CHANGE", USERS_RIGHT_CONFORM, "Conform", {"Conform"}},
        {"KESTRALINE CONFORM DELETE", USERS_RIGHT_CONFORM, "Conform", {"Conform"}},
        {"KESTRALINE CONFORM ADD", USERS_RIGHT_CONFORM, "Conform", {"Conform"}},
        {"KESTRALINE CONFORM ADD", USERS_RIGHT_ADD_FEATURES, nullptr, {"Conform"}},
        {"KESTRALINE DRAFTMENU", USERS_RIGHT_DRAFT, "Draft", {"Draft"}},
        {"KESTRALINE CHOOSECELL", USERS_RIGHT_DRAFT, "Draft", {"Draft"}},
        {"KESTRALINE REPORT GENERATE", USERS_RIGHT_REPORTS, "Create Reports", {"Create Reports"}},
        {"KESTRALINE REPORT DELETE Weekly", USERS_RIGHT_REPORTS, "Delete Reports", {"Delete Reports"}},
        {"KESTRALINE VIEWREPORT", USERS_RIGHT_REPORTS, "Reporting", {"Reporting"}},
        {"KESTRALINE WATERMARK CERTIFY", USERS_RIGHT_CERTIFY, "Certify", {"Certify", "Place Marker Cells"}},
        {"KESTRALINE WATERMARK CERTIFY", USERS_RIGHT_PLACE_MARKERS, "Place Marker Cells", {"Certify", "Place Marker Cells"}},
        {"KESTRALINE WATERMARK PLACECERTIFYMARKER", USERS_RIGHT_PLACE_MARKERS, "Place Marker Cells",
         {"Place Marker Cells"}},
        {"KESTRALINE WATERMARK SIGN", USERS_RIGHT_SIGN, "Sign", {"Sign", "Place Signature Marker Cells"}},
        {"KESTRALINE WATERMARK SIGN", USERS_RIGHT_PLACE_SIGNATURE_MARKERS, "Place Signature Marker Cells",
         {"Sign", "Place Signature Marker Cells"}},
        {"KESTRALINE WATERMARK PLACESIGNATUREMARKER", USERS_RIGHT_PLACE_SIGNATURE_MARKERS,
         "Place Signature Marker Cells", {"Place Signature Marker Cells"}},
        {"KESTRALINE TABLES", USERS_RIGHT_VIEW_TABLES, "View Feature Tables", {"View Feature Tables"}},
        {"KESTRALINE FILE IMPORTCSV roads.csv", USERS_RIGHT_EDIT_TABLES, "Edit Feature Table", {"Edit Feature Table"}},
        // Any user may open the batch processor; branding asks for its own rights there.
        {"KESTRALINE BATCH PROCESS brand Roads", USERS_RIGHT_BRAND_NEW_FILE, "Brand New File", {}},
        {"KESTRALINE BATCH PROCESS unbrand", USERS_RIGHT_MODIFY_BRANDING, "Modify Branding", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyin);
        nobody();
        EXPECT_EQ(refusal(c.keyin), named(c.nobody));
        user(kEveryRight & ~c.right);
        EXPECT_EQ(refusal(c.keyin), named(c.name));
        user(kEveryRight);
        EXPECT_EQ(refusal(c.keyin), "");
    }
}

TEST_F(Access, NobodyLoggedInIsRefusedWhatALoginGives) {
    nobody();
    // Refused before the handler runs: the keyin fails.
    EXPECT_EQ(hostKeyin_execute("KESTRALINE CONFORM START"), HOST_ERROR);
    EXPECT_EQ(refusal("KESTRALINE CONFORM START"), named("Conform"));
    EXPECT_EQ(refusal("KESTRALINE DRAFTMENU"), named("Draft"));
    // Entering a discipline belongs to a login: nobody logged in gets the general form.
    EXPECT_EQ(refusal("KESTRALINE DISCIPLINES LOAD Roads"), named(nullptr));
    EXPECT_EQ(refusal("KESTRALINE DATABASE MESSAGES"), named(nullptr));
}

TEST_F(Access, HeldRightsWorkBeforeALogin) {
    // Configure is held before a login, so a workstation is set up first.
    nobody();
    EXPECT_EQ(refusal("KESTRALINE SETTINGS CLIENTCFG"), "");
    // The first start (no user file) holds Administrator, so the first user can be made.
    gSettings.session.ulRights = USERS_RIGHT_CONFIGURE | USERS_RIGHT_ADMINISTRATOR;
    gMainState.userListNew = 1;
    EXPECT_EQ(refusal("KESTRALINE DATABASE USERS"), "");
    gMainState.userListNew = 0;
    // Otherwise the administrator's keyins and the User Manager are refused, by name.
    nobody();
    EXPECT_EQ(refusal("KESTRALINE DISCIPLINES NEW Signals"), named("Administrator"));
    EXPECT_EQ(refusal("KESTRALINE DATABASE USERS"), named("View User Manager"));
    EXPECT_EQ(refusal("KESTRALINE PROFILE EXPORTPWL users.pwl"), named("View User Manager"));
    user(kEveryRight & ~(USERS_RIGHT_CONFIGURE));
    EXPECT_EQ(refusal("KESTRALINE SETTINGS CLIENTCFG"), named("Configure"));
}

TEST_F(Access, WhatALoginNeedsStaysOpen) {
    nobody();
    for (const char* keyin : {"KESTRALINE ADMINISTRATION HELP ABOUT", "KESTRALINE DISCIPLINES LIST",
                              "KESTRALINE DATABASE DISCONNECT", "KESTRALINE FTE"})
        EXPECT_EQ(refusal(keyin), "") << keyin;
}

}  // namespace
