// Writing the user file and CSV files of profiles: the exact bytes of a line, reading back equal,
// fields the format cannot hold refused with the old file left whole, and CSV quoting and errors.
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "app/ground/mainSettings.h"
#include "app/log/comLog.h"
#include "app/log/errorMsg.h"
#include "app/log/mainMode.h"
#include "app/users/usersFile.h"
#include "app/users/usersWrite.h"
#include "host/hostCfg.h"
#include "host/hostStatus.h"
#include "host/hostUi.h"
#include "support/testSupport.h"

namespace {

class UsersWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        hostCfg_reset();
        hostUi_reset();
        comLog_reset();
        errorMsg_closeLog();
        // Log files go to a Logs subfolder of the temporary folder. Later checks count only
        // regular files directly in that folder, so this subfolder never counts as a stray file.
        hostCfg_define("KESTRALINE_LOG_FILE_DIR", dir.file("Logs"), HOSTCFG_LEVEL_USER);
        mainMode_setGraphics(false);
    }
    void TearDown() override {
        comLog_reset();
        errorMsg_closeLog();
        // usersFile_readUserFile fills a global user list. It is destroyed here so profiles read
        // by one test never reach the next one.
        usersFile_destroyUserList();
        mainMode_setGraphics(true);
        hostUi_reset();
        hostCfg_reset();
    }
    // Each test gets its own folder. Every path below is built from it.
    kltest::TempDir dir;
};

// A profile with every field set, non-ASCII text and a standard holding a semicolon.
USERS_PROFILE fullProfile() {
    // The braces value-initialise the whole struct to zero bytes. This matters because sameProfile
    // compares raw bytes, including the unused tail of each text array.
    USERS_PROFILE p {};
    mainSettings_setText(p.loginName, "zoë");
    mainSettings_setText(p.fullName, "Zoë Ångström");
    // Only the hash is stored, in both hash fields. The written file must never hold the plain
    // password text.
    p.passwordHash = p.passwordHashCopy = usersFile_hashText("pässwörd");
    p.passwordLength = 8;
    p.rights = USERS_RIGHT_CONFORM | USERS_RIGHT_BIND_DISCIPLINE | USERS_RIGHT_LOCK_TABLES | USERS_RIGHT_REPORTS |
               USERS_RIGHT_PLACE_MARKERS | USERS_RIGHT_BIND_STANDARD | USERS_RIGHT_PLACE_SIGNATURE_MARKERS;
    // A comma inside the discipline list is accepted by the user file. A semicolon in the same
    // field is refused further down.
    mainSettings_setText(p.discipline, "Roads,Bridges");
    mainSettings_setText(p.reportDiscipline, "Road Reports");
    mainSettings_setText(p.markerCell, "MARK");
    mainSettings_setText(p.watermarkCell, "WMARK");
    mainSettings_setText(p.signatureMarkerCell, "SIGM");
    mainSettings_setText(p.signatureCell, "SIG");
    mainSettings_setText(p.lockedFeatureTables, "Roads,Bridges");
    mainSettings_setText(p.certifyCellLibrary, "/srv/cells/cert lib.cel");
    mainSettings_setText(p.signatureCellLibrary, "sig.cel");
    // writeUserFile accepts this profile, so the Standard field may hold a semicolon even though
    // Full Name and Discipline may not.
    mainSettings_setText(p.standard, "Highways; 2026");
    return p;
}

// A byte comparison is only meaningful when both sides started from zeroed storage and the reader
// leaves unused bytes zero. A stray byte after a text's terminator makes two equal-looking
// profiles differ.
bool sameProfile(const USERS_PROFILE& a, const USERS_PROFILE& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(UsersWriteTest, LineIsTheStoredLineByteForByte) {
    // The first line of the office file was written by another installation: the same profile
    // must give the same bytes.
    std::string file = kltest::readFile(kltest::dataPath("users/office.pwl"));
    // Only the first record is taken. Its CR is stripped because records end in CRLF, and the
    // formatted line is compared without a terminator.
    std::string stored = file.substr(0, file.find('\n'));
    if (!stored.empty() && stored.back() == '\r') stored.pop_back();
    USERS_PROFILE p {};
    ASSERT_EQ(usersFile_parseUserFileLine(stored, &p, nullptr, nullptr), HOST_SUCCESS);
    std::string line, error;
    ASSERT_EQ(usersWrite_formatUserFileLine(p, &line, &error), HOST_SUCCESS) << error;
    EXPECT_EQ(line, stored);
}

TEST_F(UsersWriteTest, WrittenFileReadsBackEqualAndWritesTheSameBytes) {
    USERS_PROFILE group {};
    mainSettings_setText(group.loginName, "surveyors");
    mainSettings_setText(group.fullName, "Survey Group");
    group.rights = USERS_RIGHT_GROUP | USERS_RIGHT_CONFORM;
    std::vector<USERS_PROFILE> profiles = {fullProfile(), group};
    // The Users folder is created by writeUserFile itself.
    std::string path = dir.file("Users/Kestraline.pwl");  // the folder does not exist yet
    std::string error;
    ASSERT_EQ(usersWrite_writeUserFile(path, profiles, &error), HOST_SUCCESS) << error;
    std::string bytes = kltest::readFile(path);
    // The file holds hashes, so the password text must not appear anywhere in its bytes.
    EXPECT_EQ(bytes.find("pässwörd"), std::string::npos);
    // A CRLF followed by the group's login name shows the second profile starts its own line after
    // the first record.
    EXPECT_NE(bytes.find("\r\nsurveyors;"), std::string::npos);
    // The last record is terminated with CRLF as well.
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");

    ASSERT_EQ(usersFile_readUserFile(path), HOST_SUCCESS);
    std::vector<USERS_PROFILE> back = usersFile_copyUserList();
    ASSERT_EQ(back.size(), 2u);
    // The list is sorted by login name: "surveyors" before "zoë".
    EXPECT_TRUE(sameProfile(back[0], group));
    EXPECT_TRUE(sameProfile(back[1], profiles[0]));

    std::string again = dir.file("again.pwl");
    // Passing the read-back profiles in their original order (zoë, then the group) must give
    // byte-identical output. The format therefore depends only on the profile contents.
    ASSERT_EQ(usersWrite_writeUserFile(again, {back[1], back[0]}, &error), HOST_SUCCESS);
    EXPECT_EQ(kltest::readFile(again), bytes);
}

TEST_F(UsersWriteTest, FieldTheFileCannotHoldIsRefusedAndTheOldFileKept) {
    std::string path = dir.file("Kestraline.pwl");
    std::string error;
    // A good file is written first, so each refused write below can be checked against these exact
    // bytes.
    ASSERT_EQ(usersWrite_writeUserFile(path, {fullProfile()}, &error), HOST_SUCCESS);
    std::string before = kltest::readFile(path);
    struct Case {
        const char* what;
        // Captureless lambdas convert to this plain function pointer, so each case can spoil a
        // fresh copy of the full profile.
        void (*spoil)(USERS_PROFILE*);
        const char* expected;
    };
    const Case cases[] = {
        {"semicolon in the full name", [](USERS_PROFILE* p) { mainSettings_setText(p->fullName, "A;B"); },
         "the Full Name of user 'zoë' contains a character the user file cannot hold: ';'"},
        {"line break in a cell", [](USERS_PROFILE* p) { mainSettings_setText(p->markerCell, "MA\nRK"); },
         "the Marker Cell of user 'zoë' contains a character the user file cannot hold: '\\x0A'"},
        {"semicolon in the discipline list", [](USERS_PROFILE* p) { mainSettings_setText(p->discipline, "Roads;Rail"); },
         "the Discipline of user 'zoë' contains a character the user file cannot hold: ';'"},
        {"no login name", [](USERS_PROFILE* p) { p->loginName[0] = '\0'; },
         "a profile without a login name cannot be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        USERS_PROFILE p = fullProfile();
        c.spoil(&p);
        error.clear();
        // The spoiled profile comes after a valid one. A fault in any record refuses the whole
        // write, and the file on disk must be unchanged afterwards.
        EXPECT_EQ(usersWrite_writeUserFile(path, {fullProfile(), p}, &error), HOST_ERROR);
        EXPECT_EQ(error, c.expected);
        EXPECT_EQ(kltest::readFile(path), before);
    }
    // No temporary file is left beside it.
    int files = 0;
    // Only regular files count, so the Logs folder is ignored. A count of 1 means the old user
    // file is the only file left.
    for (const auto& entry : std::filesystem::directory_iterator(dir.file(""))) files += entry.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST_F(UsersWriteTest, CsvRoundTripKeepsEveryFieldWithQuoting) {
    USERS_PROFILE p = fullProfile();
    // The comma and the double quotes force the CSV writer to quote the field and double each
    // inner quote, as checked below.
    mainSettings_setText(p.fullName, "Grey, \"Zane\" Ångström");
    USERS_PROFILE group {};
    mainSettings_setText(group.loginName, "surveyors");
    group.rights = USERS_RIGHT_GROUP | USERS_RIGHT_CONFORM;
    std::string csv = usersWrite_formatProfilesCsv({p, group});
    // The header is the first CRLF-terminated line and names all sixteen columns in this order.
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
              "Login Name,Full Name,Type,Rights,Password Hash,Password Length,Discipline,Report Discipline,"
              "Marker Cell,Watermark Cell,Signature Marker Cell,Signature Cell,Locked Feature Tables,"
              "Certification Cell Library,Signature Cell Library,Standard");
    EXPECT_NE(csv.find("\"Grey, \"\"Zane\"\" Ångström\""), std::string::npos);
    // The group has no full name, so the field stays empty. Type is written as Group and Rights as
    // 0x plus eight hex digits. Hash and length are 0.
    EXPECT_NE(csv.find("surveyors,,Group,0x10000008,0,0"), std::string::npos);
    std::vector<USERS_PROFILE> back;
    std::string error;
    ASSERT_EQ(usersWrite_parseProfilesCsv(csv, &back, &error), HOST_SUCCESS) << error;
    ASSERT_EQ(back.size(), 2u);
    EXPECT_TRUE(sameProfile(back[0], p));
    EXPECT_TRUE(sameProfile(back[1], group));
}

TEST_F(UsersWriteTest, CsvColumnsInAnyOrderAndMissingOnesEmpty) {
    std::vector<USERS_PROFILE> back;
    std::string error;
    // This input has a byte-order mark, lower-case column names in another order, mixed LF and
    // CRLF endings, and a blank line. The quoted login name spans a line break.
    ASSERT_EQ(usersWrite_parseProfilesCsv("\xEF\xBB\xBF" "type,login name,rights\n"
                                     "group,crew,0x8\r\n"
                                     "\n"
                                     "User,\"multi\nline\",0x00000010\n",
                                     &back, &error),
              HOST_ERROR);
    EXPECT_EQ(error, "line 4: the Login Name contains a character the user file cannot hold: '\\x0A'");
    // The same records without the byte-order mark and the line-break login succeed. The blank
    // line is skipped and the last record needs no line ending.
    ASSERT_EQ(usersWrite_parseProfilesCsv("type,login name,rights\ngroup,crew,0x8\n\nUser,ada,0x00000010", &back, &error),
              HOST_SUCCESS)
        << error;
    ASSERT_EQ(back.size(), 2u);
    EXPECT_STREQ(back[0].loginName, "crew");
    // Rights 0x8 with Type group read back as GROUP|CONFORM, so the Type column supplies the group
    // flag.
    EXPECT_EQ(back[0].rights, USERS_RIGHT_GROUP | USERS_RIGHT_CONFORM);
    EXPECT_STREQ(back[1].loginName, "ada");
    EXPECT_EQ(back[1].rights, USERS_RIGHT_REPORTS);
    // Columns absent from the header leave their fields at zero.
    EXPECT_EQ(back[1].passwordLength, 0);
}

TEST_F(UsersWriteTest, BadCsvNamesLineAndFaultAndImportsNothing) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "the file holds no header line"},
        {"Login Name,Password\nada,x\n", "line 1: unknown column 'Password'"},
        {"Full Name,Rights\nAda,0x1\n", "line 1: there is no 'Login Name' column"},
        {"Login Name,login name\n", "line 1: the column 'login name' appears twice"},
        {"Login Name,Rights\nada,17\n", "line 2: the Rights '17' are not a hexadecimal number such as 0x00000008"},
        {"Login Name,Type\nada,Robot\n", "line 2: the Type is 'Robot', not 'User' or 'Group'"},
        {"Login Name,Full Name\nada,\"Ada\n", "line 2: a quoted field is not closed"},
        {"Login Name,Full Name\nada,Ada \"A\" B\n", "line 2: a double quote inside an unquoted field"},
        {"Login Name\nada,extra\n", "line 2: more fields than the header names"},
        {"Login Name,Full Name\n,Nobody\n", "line 2: the Login Name is empty"},
        {"Login Name,Password Hash\nada,-5\n", "line 2: the Password Hash is not a number"},
        {"Login Name,Discipline\nada,Roads;Rail\n",
         "line 2: the Discipline contains a character the user file cannot hold: ';'"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        // The vector starts with one element. After each failure it must still hold exactly one,
        // so a failed import appends nothing.
        std::vector<USERS_PROFILE> back(1);
        std::string error;
        EXPECT_EQ(usersWrite_parseProfilesCsv(text, &back, &error), HOST_ERROR);
        EXPECT_EQ(error, expected);
        EXPECT_EQ(back.size(), 1u);
    }
    std::vector<USERS_PROFILE> back;
    std::string error;
    // A login name of 64 bytes is one more than the 63-byte limit named in the error.
    std::string tooLong = "Login Name\n" + std::string(64, 'x') + "\n";
    EXPECT_EQ(usersWrite_parseProfilesCsv(tooLong, &back, &error), HOST_ERROR);
    EXPECT_EQ(error, "line 2: the Login Name is longer than 63 bytes");
}

}  // namespace
