// The shared user file: the hash and its fixed constants, reading lines with their integrity
// checks, lines edited by hand, the fields the rights keep, sorting, and finding the file.
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>

#include "app/log/comLog.h"
#include "app/log/errorMsg.h"
#include "app/log/mainMode.h"
#include "app/users/usersFile.h"
#include "host/hostCfg.h"
#include "host/hostStatus.h"
#include "host/hostUi.h"
#include "support/testSupport.h"

namespace {

// Reinterprets the bits, so a hash of 2^31 or more prints as a negative number with %d, the form
// the file uses for the password hash and the block check values.
int32_t asSigned(uint32_t value) { return static_cast<int32_t>(value); }

// The fields of one line as the User Manager writes them.
struct LineFields {
    // Fields are listed in the order they appear on a line.
    std::string login, fullName, password;
    uint32_t rights = 0;
    std::string discipline, reportDiscipline, markerCell, watermarkCell, lockedTables, certifyLibrary;
    std::string sigMarkerCell, sigCell, sigLibrary;
    std::string standard;
    bool zeroEmptyBlockHashes = false;  // as older files write the hash of empty blocks
};

// Writes a profile line in the user file's format (without the line end).
std::string userLine(const LineFields& f) {
    // A line has 22 fields: 13 for login, its hash, full name, its hash, password hash, password
    // length, rights and six text fields; the hash of those 13; the three signature fields and
    // their hash; the discipline, a 0 and the discipline's hash; and the standard, covered by no
    // hash.
    char buffer[4096];
    // No password writes 0 for the hash, with length 0.
    uint32_t passwordHash = f.password.empty() ? 0 : usersFile_hashText(f.password);
    std::snprintf(buffer, sizeof buffer, "%s;%u;%s;%u;%d;%d;%u;%s;%s;%s;%s;%s;%s", f.login.c_str(),
                  usersFile_hashText(f.login), f.fullName.c_str(), usersFile_hashText(f.fullName),
                  asSigned(passwordHash), static_cast<int>(f.password.size()), f.rights,
                  f.discipline.c_str(), f.reportDiscipline.c_str(), f.markerCell.c_str(),
                  f.watermarkCell.c_str(), f.lockedTables.c_str(), f.certifyLibrary.c_str());
    std::string line = buffer;
    // The first block's hash is taken over the text of the 13 fields as written, so changing the
    // rights or the password hash breaks it.
    std::snprintf(buffer, sizeof buffer, ";%d;", asSigned(usersFile_hashText(line)));
    line += buffer;
    std::snprintf(buffer, sizeof buffer, "%s;%s;%s", f.sigMarkerCell.c_str(), f.sigCell.c_str(),
                  f.sigLibrary.c_str());
    std::string block2 = buffer;
    // The signature block is ;; only when all three signature fields are empty; only then may the
    // older form write 0.
    bool zero2 = f.zeroEmptyBlockHashes && block2 == ";;";
    std::snprintf(buffer, sizeof buffer, ";%d", zero2 ? 0 : asSigned(usersFile_hashText(block2)));
    line += block2 + buffer;
    // Likewise the discipline hash becomes 0 only for an empty discipline.
    bool zero3 = f.zeroEmptyBlockHashes && f.discipline.empty();
    std::snprintf(buffer, sizeof buffer, ";%s;%d;%d", f.discipline.c_str(), 0,
                  zero3 ? 0 : asSigned(usersFile_hashText(f.discipline)));
    line += buffer;
    return line + ";" + f.standard;
}

// Every field is filled, so each check value covers real text.
LineFields sampleUser() {
    LineFields f;
    f.login = "carol";
    f.fullName = "Carol Danvers";
    f.password = "hunter2";  // its hash is written as a negative number
    f.rights = USERS_RIGHT_CONFORM | USERS_RIGHT_BIND_DISCIPLINE | USERS_RIGHT_LOCK_TABLES |
               USERS_RIGHT_BIND_STANDARD | USERS_RIGHT_PLACE_SIGNATURE_MARKERS;
    f.discipline = "Roads";
    f.reportDiscipline = "Road Reports";
    f.markerCell = "MARK";
    f.watermarkCell = "WMARK";
    f.lockedTables = "Roads,Bridges";
    f.certifyLibrary = "cert.cel";
    f.sigMarkerCell = "SIGM";
    f.sigCell = "SIG";
    f.sigLibrary = "sig.cel";
    f.standard = "Highways";
    return f;
}

// Timestamps of the form digits-digits-digits hh:mm:ss become T, so log lines compare as T>
// followed by the message.
std::string withoutTimes(const std::string& text) {
    static const std::regex time(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
    return std::regex_replace(text, time, "T");
}

// Positions in the user list start at 1, as the tests use 1 to 3 for three users.
const USERS_PROFILE* profileAt(int position) {
    return static_cast<const USERS_PROFILE*>(pqList_getMemberByIndex(usersFile_getUserList(), position));
}

class UsersFileTest : public ::testing::Test {
protected:
    // Logs go to the temporary folder at level 2 in batch mode; each test ends the log before
    // reading General.log.
    void SetUp() override {
        hostCfg_reset();
        hostUi_reset();
        comLog_reset();
        errorMsg_closeLog();
        hostCfg_define("KESTRALINE_LOG_FILE_DIR", dir.file("Logs"), HOSTCFG_LEVEL_USER);
        hostCfg_define("_KESTRALINE_LOG_FILE_DEBUGLEVEL", "2", HOSTCFG_LEVEL_USER);
        mainMode_setGraphics(false);
        comLog_begin("Test", 2);
    }
    void TearDown() override {
        comLog_reset();
        errorMsg_closeLog();
        // The user list is destroyed so none carries into the next test.
        usersFile_destroyUserList();
        mainMode_setGraphics(true);
        hostUi_reset();
        hostCfg_reset();
    }
    std::string generalLog() { return withoutTimes(kltest::readFile(dir.file("Logs/General.log"))); }
    std::string errorLog() {
        std::string path = dir.file("Logs/Error Messages.log");
        // An empty text stands for an error log that was never written.
        return std::filesystem::exists(path) ? withoutTimes(kltest::readFile(path)) : "";
    }
    kltest::TempDir dir;
};

TEST(UsersHash, FixedConstantsGiveTheseValues) {
    // Every user file ever written depends on these values: they must never change.
    const std::pair<std::string, uint32_t> cases[] = {
        {"", 4263508535u},       {"a", 1868843883u},     {"password", 1036218351u},
        {"admin", 687051251u},   {"Zo\xC3\xAB", 3310262179u},  // bytes above 0x7F
        {"hunter2", 3496524328u},
    };
    for (const auto& [text, hash] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(usersFile_hashText(text), hash);
        // The text and byte forms of the hash must agree for every case, the empty text included.
        EXPECT_EQ(usersFile_hashBytes(text.data(), text.size()), hash);
    }
}

TEST_F(UsersFileTest, OfficeFileLoadsAllButTheLineEditedByHand) {
    std::string path = kltest::dataPath("users/office.pwl");
    // The edited third line is skipped and three users load.
    ASSERT_EQ(usersFile_readUserFile(path), HOST_SUCCESS);
    ASSERT_EQ(usersFile_getUserCount(), 3);

    // Sorted by login name.
    const USERS_PROFILE* admin = profileAt(1);
    const USERS_PROFILE* group = profileAt(2);
    const USERS_PROFILE* zane = profileAt(3);
    EXPECT_STREQ(admin->loginName, "admin");
    EXPECT_STREQ(group->loginName, "surveyors");
    EXPECT_STREQ(zane->loginName, "zane");

    EXPECT_STREQ(zane->fullName, "Zane Grey");
    // The stored hash equals the hash of the password text, its copy agrees, and the length is
    // that text's 6 bytes.
    EXPECT_EQ(zane->passwordHash, usersFile_hashText("s3cret"));
    EXPECT_EQ(zane->passwordHashCopy, zane->passwordHash);
    EXPECT_EQ(zane->passwordLength, 6);
    EXPECT_STREQ(zane->discipline, "Roads");
    EXPECT_STREQ(zane->reportDiscipline, "Road Reports");
    EXPECT_STREQ(zane->markerCell, "MARK");
    EXPECT_STREQ(zane->watermarkCell, "WMARK");
    EXPECT_STREQ(zane->lockedFeatureTables, "Roads,Bridges");
    EXPECT_STREQ(zane->certifyCellLibrary, "cert.cel");
    EXPECT_STREQ(zane->signatureMarkerCell, "SIGM");
    EXPECT_STREQ(zane->signatureCell, "SIG");
    EXPECT_STREQ(zane->signatureCellLibrary, "sig.cel");
    EXPECT_STREQ(zane->standard, "Highways");

    // The Administrator's line names a discipline, locked tables and a standard, but without the
    // rights that keep them; the Administrator gains the rights that go with the role.
    EXPECT_STREQ(admin->discipline, "");
    EXPECT_STREQ(admin->lockedFeatureTables, "");
    EXPECT_STREQ(admin->standard, "");
    EXPECT_EQ(admin->rights, USERS_RIGHT_ADMINISTRATOR | USERS_RIGHT_CONFIGURE | USERS_RIGHTS_OF_ADMINISTRATOR);

    // The group: no password, block hashes written as 0 over empty blocks.
    EXPECT_EQ(group->passwordHash, 0u);
    EXPECT_EQ(group->rights & USERS_RIGHT_GROUP, USERS_RIGHT_GROUP);

    comLog_end("Test", 2);
    std::string log = generalLog();
    // The general log names the login and the line, then the reason; the error log carries one
    // warning with the file path and the login.
    EXPECT_NE(log.find("T> *** User 'bob' on line 3 has been tampered, skipping user\n"), std::string::npos);
    EXPECT_NE(log.find("T> *** Line 3 of the user file: the full-name check value does not match\n"),
              std::string::npos);
    EXPECT_EQ(errorLog(), "T> WARNING: The file:  '" + path +
                              "' has been tampered with or corrupted.  The user with login name "
                              "'bob' has not been imported.\n");
    // Neither log shows a stored hash.
    for (const char* hash : {"860674616", "2476886426", "238653934"}) {
        EXPECT_EQ(log.find(hash), std::string::npos);
        EXPECT_EQ(errorLog().find(hash), std::string::npos);
    }
}

TEST_F(UsersFileTest, EditedOrDamagedLinesAreRejectedWithTheReason) {
    const std::string good = userLine(sampleUser());
    // Replaces the first occurrence only, so the patterns below take in the separators around them
    // to hit the intended field, e.g. ;Roads;0; for the discipline block rather than the locked
    // tables.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string line = good;
        size_t at = line.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return line.replace(at, from.size(), to);
    };
    const std::string negativeHash = std::to_string(asSigned(usersFile_hashText("hunter2")));
    // The sample hash must be negative, so that the swap case replaces the signed form written in
    // the line.
    ASSERT_EQ(negativeHash.front(), '-');
    LineFields tooLong = sampleUser();
    // 128 bytes is one more than the limit of 127.
    tooLong.fullName = std::string(128, 'n');
    LineFields noLogin = sampleUser();
    noLogin.login = "";
    // The signature block's hash over its text SIGM;SIG;sig.cel, used to build a line whose
    // signature hash is 0 over a filled block.
    const std::string signatureHash = std::to_string(asSigned(usersFile_hashText("SIGM;SIG;sig.cel")));

    struct Case {
        const char* what;
        std::string line;
        const char* reason;  // nullptr: the line loads
    };
    // Cutting the line before ;SIGM leaves the 13 fields and the first block's hash, the 14 in the
    // reason; a 0 block hash is accepted only over an empty block, so over the filled signature
    // block it fails; ;7; is the sample password's length.
    const Case cases[] = {
        {"untouched", good, nullptr},
        {"standard edited (not covered by a check value)", replaced(";Highways", ";Rivers"), nullptr},
        {"login edited", replaced("carol;", "karol;"), "the login-name check value does not match"},
        {"full name edited", replaced("Carol Danvers", "Carol Danver"), "the full-name check value does not match"},
        {"rights raised", replaced(";" + std::to_string(sampleUser().rights) + ";", ";4294967295;"),
         "the check value of the first block does not match"},
        {"password hash swapped", replaced(negativeHash, "12345"), "the check value of the first block does not match"},
        {"signature cell edited", replaced(";SIG;", ";SIX;"), "the check value of the signature block does not match"},
        {"discipline block edited", replaced(";Roads;0;", ";Rails;0;"),
         "the check value of the discipline block does not match"},
        {"block hash of 0 over fields", replaced(";sig.cel;" + signatureHash, ";sig.cel;0"), "the check value of the signature block does not match"},
        {"cut short", good.substr(0, good.find(";SIGM")), "the line has 14 fields instead of 22"},
        {"not a number", replaced(";7;", ";seven;"), "the password length (field 6) is not a number"},
        {"field too long", userLine(tooLong), "the full name is longer than 127 bytes"},
        {"empty login", userLine(noLogin), "the login name is empty"},
    };
    // A line passing the checks yields the login and the password hash; a failing one returns
    // HOST_ERROR with exactly the reason text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        USERS_PROFILE profile {};
        std::string login, reason;
        int status = usersFile_parseUserFileLine(c.line, &profile, &login, &reason);
        if (!c.reason) {
            EXPECT_EQ(status, HOST_SUCCESS) << reason;
            EXPECT_STREQ(profile.loginName, "carol");
            EXPECT_EQ(profile.passwordHash, usersFile_hashText("hunter2"));
        } else {
            EXPECT_EQ(status, HOST_ERROR);
            EXPECT_EQ(reason, c.reason);
        }
    }
}

TEST_F(UsersFileTest, ZeroBlockHashesOverEmptyBlocksAndEitherLineEnd) {
    LineFields group;
    group.login = "crew";
    group.fullName = "Field Crew";
    group.rights = USERS_RIGHT_GROUP | USERS_RIGHT_CONFORM;
    group.zeroEmptyBlockHashes = true;
    LineFields user = sampleUser();
    user.login = "Zed";  // capitals sort before small letters
    // LF and CR LF ends, blank lines between; line numbers count every line.
    std::string content = userLine(user) + "\n\r\n" + userLine(group) + "\r\n" + "broken;line\n";
    kltest::writeFile(dir.file("mixed.pwl"), content);
    ASSERT_EQ(usersFile_readUserFile(dir.file("mixed.pwl")), HOST_SUCCESS);
    // The group line, with its zero hashes over empty blocks and no password, loads; the broken
    // one does not.
    ASSERT_EQ(usersFile_getUserCount(), 2);
    // Sorting compares bytes: Z is 0x5A and c is 0x63, so Zed comes before crew.
    EXPECT_STREQ(profileAt(1)->loginName, "Zed");
    EXPECT_STREQ(profileAt(2)->loginName, "crew");
    comLog_end("Test", 2);
    // The login reported for the broken line is its first field.
    EXPECT_NE(generalLog().find("*** User 'broken' on line 4 has been tampered"), std::string::npos);
}

TEST_F(UsersFileTest, FileIsFoundFromTheConfigurationOrInTheServerFolder) {
    kltest::writeFile(dir.file("server/Users/Kestraline.pwl"), userLine(sampleUser()) + "\r\n");
    hostCfg_define("KESTRALINE_SERVER_DIR", dir.file("server") + "/", HOSTCFG_LEVEL_SITE);

    // Not defined: the default in the server folder, found through the server variable.
    ASSERT_EQ(users_readConfigDefinedPasswordFile(""), HOST_SUCCESS);
    EXPECT_EQ(usersFile_getUserCount(), 1);

    // Named by the configuration; a missing file leaves no list.
    hostCfg_define("_KESTRALINE_USERS_FILE", dir.file("nowhere.pwl"), HOSTCFG_LEVEL_SITE);
    // A named file that is missing fails without falling back to the default, and the list loaded
    // before is gone.
    EXPECT_EQ(users_readConfigDefinedPasswordFile(""), HOST_ERROR);
    EXPECT_EQ(usersFile_getUserList(), nullptr);

    comLog_end("Test", 2);
    // Each read logs its start, then either the fallback path or that no file was found.
    EXPECT_NE(generalLog().find("T> *** Reading user file\nT> *** User file not found, looking in default location: '" +
                                dir.file("server") + "/Users/Kestraline.pwl'\n"),
              std::string::npos);
    EXPECT_NE(generalLog().find("T> *** Reading user file\nT> *** No user file located\n"), std::string::npos);
}

TEST_F(UsersFileTest, UnreadableFileIsRetriedWhileTheUserAsks) {
    std::filesystem::create_directories(dir.file("locked.pwl"));  // exists, cannot be read
    hostCfg_define("_KESTRALINE_USERS_FILE", dir.file("locked.pwl"), HOSTCFG_LEVEL_SITE);

    // Batch: nobody can answer, so the question declines at once.
    EXPECT_EQ(users_readConfigDefinedPasswordFile(""), HOST_ERROR);
    EXPECT_EQ(usersFile_getUserList(), nullptr);
    // The error log carries the retry question as a warning.
    EXPECT_EQ(errorLog(), "T> WARNING: Couldn't read the user profile file:  '" + dir.file("locked.pwl") +
                              "'  The file may be being written to by another user. Retry ?\n");

    // Graphics: retried once, then declined.
    mainMode_setGraphics(true);
    kltest::writeFile(dir.file("answers.txt"), "users.retryRead => Yes\nusers.retryRead => No\n");
    std::string error;
    ASSERT_EQ(hostUi_loadAnswers(dir.file("answers.txt"), &error), HOST_SUCCESS) << error;
    hostUi_setResponder(HostUiResponder::Scripted);
    // The Yes answer retries once and the No answer ends it, so two boxes are shown.
    EXPECT_EQ(users_readConfigDefinedPasswordFile(""), HOST_ERROR);
    EXPECT_EQ(hostUi_history().size(), 2u);
    comLog_end("Test", 2);
    std::string log = generalLog();
    size_t count = 0;
    for (size_t at = log.find("*** ERROR: User file could not be read"); at != std::string::npos;
         at = log.find("*** ERROR: User file could not be read", at + 1))
        ++count;
    // Three read errors: one in batch and two in graphics, the first attempt and the retry.
    EXPECT_EQ(count, 3u);
}

TEST(UsersRights, RulesBetweenRights) {
    struct Case {
        uint32_t in;
        uint32_t out;
    };
    const uint32_t noLockMark = USERS_RIGHT_0x8000;  // set whenever tables are not locked
    // As the cases show, alignment adds the view right to the edit right and the rights of the
    // role to the administrator; it drops adding features without conform, locking tables without
    // a bound discipline, certifying and its marker without placing markers, signing with
    // signature marker A, marker A even next to placing signature markers, drafting at login
    // alone, and branding without branding new files.
    const Case cases[] = {
        {0, noLockMark},
        {USERS_RIGHT_EDIT_TABLES, USERS_RIGHT_EDIT_TABLES | USERS_RIGHT_VIEW_TABLES | noLockMark},
        {USERS_RIGHT_ADD_FEATURES, noLockMark},
        {USERS_RIGHT_ADD_FEATURES | USERS_RIGHT_CONFORM, USERS_RIGHT_ADD_FEATURES | USERS_RIGHT_CONFORM | noLockMark},
        {USERS_RIGHT_LOCK_TABLES, noLockMark},
        {USERS_RIGHT_LOCK_TABLES | USERS_RIGHT_BIND_DISCIPLINE, USERS_RIGHT_LOCK_TABLES | USERS_RIGHT_BIND_DISCIPLINE},
        {USERS_RIGHT_DRAFT_AT_LOGIN, noLockMark},
        {USERS_RIGHT_CERTIFY | USERS_RIGHT_CERTIFY_MARKER_A | USERS_RIGHT_REPORTS, USERS_RIGHT_REPORTS | noLockMark},
        {USERS_RIGHT_CERTIFY | USERS_RIGHT_CERTIFY_MARKER_A | USERS_RIGHT_REPORTS | USERS_RIGHT_PLACE_MARKERS,
         USERS_RIGHT_CERTIFY | USERS_RIGHT_CERTIFY_MARKER_A | USERS_RIGHT_REPORTS | USERS_RIGHT_PLACE_MARKERS | noLockMark},
        {USERS_RIGHT_SIGN | USERS_RIGHT_SIGNATURE_MARKER_A, noLockMark},
        {USERS_RIGHT_PLACE_SIGNATURE_MARKERS | USERS_RIGHT_SIGNATURE_MARKER_A,
         USERS_RIGHT_PLACE_SIGNATURE_MARKERS | noLockMark},
        {USERS_RIGHT_ADMINISTRATOR, USERS_RIGHT_ADMINISTRATOR | USERS_RIGHTS_OF_ADMINISTRATOR | noLockMark},
        {USERS_RIGHT_MODIFY_BRANDING, noLockMark},
        {USERS_RIGHT_MODIFY_BRANDING | USERS_RIGHT_BRAND_NEW_FILE,
         USERS_RIGHT_MODIFY_BRANDING | USERS_RIGHT_BRAND_NEW_FILE | noLockMark},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        // Only a kept lock-tables right, with its bound discipline, leaves the no-lock mark off.
        EXPECT_EQ(usersFile_alignRights(c.in), c.out);
    }
}

}  // namespace
