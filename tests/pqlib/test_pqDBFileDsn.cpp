/*
 * Exercises the File DSN helpers without connecting: finding a DSN file by name along a
 * semicolon-separated folder list, reading and writing key lines in a DSN file, copying a DSN to a
 * new file with a newer driver name, and reading parameters from a connection string. Fixture
 * files come from the test data folder through kltest::dataPath and are copied into a TempDir
 * before any test writes to them, so the data files stay unchanged. The rewrite test relies on
 * hostUi_reset leaving nobody to answer the picker, so its proposed name is taken.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/hostUi.h"
#include "pqlib/pqDBFileDsn.h"
#include "pqlib/pqStatus.h"
#include "support/testSupport.h"

using kltest::TempDir;
using kltest::readFile;
using kltest::writeFile;

namespace fs = std::filesystem;

TEST(PqDBFileDsnFind, SearchesFoldersInOrderIgnoringCase) {
    TempDir dir;
    fs::create_directories(dir.path / "first");
    fs::create_directories(dir.path / "second" / "Standards.dsn");  // a folder never matches
    writeFile(dir.file("second/roads.DSN"), "DRIVER=SQLite3\n");
    writeFile(dir.file("first/Roads.accdb"), "");  // the database beside a DSN is no DSN
    writeFile(dir.file("first/other.dsn"), "DRIVER=SQLite3\n");
    writeFile(dir.file("second/standards.dsn"), "DRIVER=SQLite3\n");
    // The list holds a missing folder, a space after a semicolon and a trailing backslash. Every
    // lookup below still reaches 'second', so the finder skips the missing folder and copes with
    // the space and the backslash.
    const std::string search = dir.file("missing") + ";" + dir.file("first") + "; " +
                               dir.file("second") + "\\";
    std::string path;
    // Names match in any case, with or without the .dsn extension: both ROADS and roads.dsn find
    // roads.DSN. Roads.accdb in 'first' is passed over because its extension differs.
    ASSERT_EQ(pqDB_findFileDSN(&path, "ROADS", search), PQLIB_SUCCESS);
    EXPECT_EQ(path, dir.file("second/roads.DSN"));
    ASSERT_EQ(pqDB_findFileDSN(&path, "roads.dsn", search), PQLIB_SUCCESS);
    EXPECT_EQ(path, dir.file("second/roads.DSN"));
    // 'second' holds both a folder named Standards.dsn and the file standards.dsn, and only the
    // regular file is returned.
    ASSERT_EQ(pqDB_findFileDSN(&path, "Standards", search), PQLIB_SUCCESS);
    EXPECT_EQ(path, dir.file("second/standards.dsn"));

    // The first folder holding the name wins.
    writeFile(dir.file("first/Roads.dsn"), "DRIVER=SQLite3\n");
    // Now 'first' also holds Roads.dsn. Because 'first' comes earlier in the list, it wins over
    // second/roads.DSN.
    ASSERT_EQ(pqDB_findFileDSN(&path, "roads", search), PQLIB_SUCCESS);
    EXPECT_EQ(path, dir.file("first/Roads.dsn"));

    // The sentinel shows that none of the failing calls below writes to the output: an unknown
    // name, an empty search list and an empty name.
    path = "untouched";
    EXPECT_EQ(pqDB_findFileDSN(&path, "Rivers", search), PQLIB_ERROR);
    EXPECT_EQ(pqDB_findFileDSN(&path, "Roads", ""), PQLIB_ERROR);
    EXPECT_EQ(pqDB_findFileDSN(&path, "", search), PQLIB_ERROR);
    EXPECT_EQ(path, "untouched");
}

// access-jet.dsn holds DRIVER twice. The default read returns the first occurrence and passing
// true returns the last; key names match in any case.
TEST(PqDBFileDsnKeys, ReadFirstOrLastIgnoringCase) {
    const std::string dsn = kltest::dataPath("db/access-jet.dsn");
    std::string value;
    ASSERT_EQ(pqDB_getKeyValueFromFileDSN(&value, dsn, "Driver"), PQLIB_SUCCESS);
    EXPECT_EQ(value, "Microsoft Access Driver (*.mdb)");
    ASSERT_EQ(pqDB_getKeyValueFromFileDSN(&value, dsn, "DRIVER", true), PQLIB_SUCCESS);
    EXPECT_EQ(value, "second spelling");
    ASSERT_EQ(pqDB_getKeyValueFromFileDSN(&value, dsn, "dbq"), PQLIB_SUCCESS);
    EXPECT_EQ(value, "C:\\Standards\\Roads.mdb");
    // crlf.dsn has CRLF line ends, and the value comes back without the trailing carriage return.
    ASSERT_EQ(pqDB_getKeyValueFromFileDSN(&value, kltest::dataPath("db/crlf.dsn"), "Database"), PQLIB_SUCCESS);
    EXPECT_EQ(value, "/tmp/none.db");
    // A key absent from the file and a file that does not exist both give PQLIB_ERROR.
    EXPECT_EQ(pqDB_getKeyValueFromFileDSN(&value, dsn, "PWD"), PQLIB_ERROR);
    EXPECT_EQ(pqDB_getKeyValueFromFileDSN(&value, dsn + ".missing", "DRIVER"), PQLIB_ERROR);
}

TEST(PqDBFileDsnKeys, SetReplacesEveryLineAndAppendsWhenAsked) {
    TempDir dir;
    const std::string dsn = dir.file("roads.dsn");
    writeFile(dsn, readFile(kltest::dataPath("db/access-jet.dsn")));
    // Both DRIVER lines are replaced, not only the first, and every other line keeps its place.
    ASSERT_EQ(pqDB_setKeyValueInFileDSN(dsn, "DRIVER", "SQLite3", false), PQLIB_SUCCESS);
    EXPECT_EQ(readFile(dsn), "[ODBC]\nDRIVER=SQLite3\nUID=admin\nDBQ=C:\\Standards\\Roads.mdb\nDRIVER=SQLite3\n");
    // Database is not in the file. With append false nothing is written and the call fails; with
    // true the line is added at the end.
    EXPECT_EQ(pqDB_setKeyValueInFileDSN(dsn, "Database", "/data/roads.db", false), PQLIB_ERROR);
    ASSERT_EQ(pqDB_setKeyValueInFileDSN(dsn, "Database", "/data/roads.db", true), PQLIB_SUCCESS);
    EXPECT_EQ(readFile(dsn),
              "[ODBC]\nDRIVER=SQLite3\nUID=admin\nDBQ=C:\\Standards\\Roads.mdb\nDRIVER=SQLite3\n"
              "Database=/data/roads.db\n");

    // Line ends of the file are kept.
    const std::string crlf = dir.file("crlf.dsn");
    writeFile(crlf, readFile(kltest::dataPath("db/crlf.dsn")));
    // The key matches in any case but is written as passed, so 'database' replaces 'Database', and
    // each line keeps its CRLF ending.
    ASSERT_EQ(pqDB_setKeyValueInFileDSN(crlf, "database", "/x.db", false), PQLIB_SUCCESS);
    EXPECT_EQ(readFile(crlf), "[ODBC]\r\nDRIVER=SQLite3\r\ndatabase=/x.db\r\n");

    // A line break would smuggle a key of its own into the DSN: refused, file unchanged.
    const std::string before = readFile(dsn);
    EXPECT_EQ(pqDB_setKeyValueInFileDSN(dsn, "UID", "x\nDRIVER=Other", true), PQLIB_ERROR);
    // The key is checked as well: a carriage return or an equals sign in it is refused in the same
    // way.
    EXPECT_EQ(pqDB_setKeyValueInFileDSN(dsn, "UID\r", "x", true), PQLIB_ERROR);
    EXPECT_EQ(pqDB_setKeyValueInFileDSN(dsn, "A=B", "x", true), PQLIB_ERROR);
    EXPECT_EQ(readFile(dsn), before);
    // A missing file is not created, even when append is set.
    EXPECT_EQ(pqDB_setKeyValueInFileDSN(dir.file("none.dsn"), "UID", "x", true), PQLIB_ERROR);
    EXPECT_FALSE(fs::exists(dir.file("none.dsn")));
    // No temporary file is left behind.
    int files = 0;
    // Only roads.dsn and crlf.dsn should remain as regular files in the folder.
    for (auto& entry : fs::directory_iterator(dir.path)) files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 2);
}

TEST(PqDBFileDsnRewrite, CopiesToTheConfirmedNameWithTheNewDriver) {
    hostUi_reset();  // nobody answers: the proposed name is taken
    TempDir dir;
    const std::string dsn = dir.file("Roads.dsn");
    writeFile(dsn, readFile(kltest::dataPath("db/access-jet.dsn")));
    std::string newPath;
    // The new file goes beside the old one under a new name. Each DRIVER line gets the newer
    // driver name, and the other lines are copied unchanged.
    ASSERT_EQ(pqDB_rewriteFileDSNDriver(&newPath, dsn), PQLIB_SUCCESS);
    EXPECT_EQ(newPath, dir.file("Roads (ACE).dsn"));
    EXPECT_EQ(readFile(newPath),
              "[ODBC]\nDRIVER=Microsoft Access Driver (*.mdb, *.accdb)\nUID=admin\n"
              "DBQ=C:\\Standards\\Roads.mdb\nDRIVER=Microsoft Access Driver (*.mdb, *.accdb)\n");
    EXPECT_EQ(readFile(dsn), readFile(kltest::dataPath("db/access-jet.dsn")));  // old one kept
    // The picker request is still recorded in the host UI history although nobody answered it, and
    // its type and title are checked.
    ASSERT_FALSE(hostUi_history().empty());
    const HostUiRecord& picker = hostUi_history().back();
    EXPECT_EQ(picker.type, HostUiRequestType::FilePicker);
    EXPECT_EQ(picker.title, "Create New File Data Source Name (DSN)");
    hostUi_reset();
}

TEST(PqDBConnectString, ReadsParameters) {
    const std::string cs = "FileDSN=/a/b.dsn; DRIVER={Microsoft Access Driver (*.mdb, *.accdb)};uid=x;PWD=";
    std::string value;
    // Keys match in any case, a space after a semicolon is skipped and the braces around a value
    // are removed. An empty PWD value is a success with an empty result. DSN fails because FileDSN
    // is a different key.
    ASSERT_EQ(pqDB_getDSNParameterA(&value, cs, "driver"), PQLIB_SUCCESS);
    EXPECT_EQ(value, "Microsoft Access Driver (*.mdb, *.accdb)");
    ASSERT_EQ(pqDB_getDSNParameterA(&value, cs, "FILEDSN"), PQLIB_SUCCESS);
    EXPECT_EQ(value, "/a/b.dsn");
    ASSERT_EQ(pqDB_getDSNParameterA(&value, cs, "UID"), PQLIB_SUCCESS);
    EXPECT_EQ(value, "x");
    ASSERT_EQ(pqDB_getDSNParameterA(&value, cs, "pwd"), PQLIB_SUCCESS);
    EXPECT_EQ(value, "");
    EXPECT_EQ(pqDB_getDSNParameterA(&value, cs, "DSN"), PQLIB_ERROR);
}
