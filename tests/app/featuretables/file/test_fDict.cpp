// Dictionary files: a rich table stored and loaded gives the same forest and, stored again, the
// same bytes; the exact bytes of an empty table; every check of the header and trailer with its
// message; files whose counts, lines or sizes do not fit are refused without reading past their
// end; and the column encodings of rows.
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "app/featuretables/featureKeyin.h"
#include "app/featuretables/featureSpecialFlags.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/file/fDict.h"
#include "app/featuretables/file/ftmIORow.h"
#include "app/featuretables/ftmIO.h"
#include "app/ground/mainSettings.h"
#include "app/log/mainMode.h"
#include "dictTestTable.h"
#include "host/hostFile.h"
#include "host/hostMsg.h"
#include "host/hostUi.h"
#include "host/hostUiAnswers.h"
#include "pqlib/pqMath.h"
#include "pqlib/pqStatus.h"
#include "support/testSupport.h"

namespace {

// Owns one feature list for a test: the destructor passes its root to featureTable_destroyList, so
// lists are freed even when an ASSERT leaves the test early. A temporary Root lives to the end of
// its full expression, which the forest comparison at the end of TrailerRules relies on.
struct Root {
    PQLIB_SYMBOLOGYFEATURE* root = nullptr;
    explicit Root(PQLIB_SYMBOLOGYFEATURE* r) : root(r) {}
    ~Root() { featureTable_destroyList(&root); }
};

// Formats v as lowercase hex without leading zeros, e.g. 0x00A1B2C3 becomes "a1b2c3"; expected
// trailers are built with it, so the file's trailer must use the same form. Sixteen bytes hold the
// eight digits and the terminator.
std::string hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", v);
    return buf;
}

// Every test starts with an empty message history, no scripted answers, the scripted responder and
// graphics mode on, so a question nobody answered gets the default reply, which the trailer and
// tamper tests show is to decline.
class DictFile : public ::testing::Test {
protected:
    void SetUp() override {
        hostUi_reset();
        hostUiAnswers_clear();
        hostUi_setResponder(HostUiResponder::Scripted);
        mainMode_setGraphics(true);
    }
    void TearDown() override { hostUi_reset(); }
    // Loads a file into a fresh root; the status, the root kept in *out.
    int load(const std::string& path, std::unique_ptr<Root>& out) {
        // Assigning to out destroys the root from any earlier call first, so one unique_ptr can be
        // reused across several loads in a test.
        out = std::make_unique<Root>(featureTable_createList("Loaded"));
        return fDict_loadDictionary(out->root, 0, path);
    }
    // Gives an empty string when nothing was shown, so comparisons fail with a readable difference
    // instead of calling back() on an empty history.
    std::string lastMessage() { return hostUi_history().empty() ? "" : hostUi_history().back().text; }
    void answer(const std::string& text) {
        std::string error;
        // An ASSERT inside a void helper only returns from the helper, so a failed answers load is
        // reported but the calling test goes on.
        ASSERT_EQ(hostUiAnswers_loadText(text, "answers", &error), 0) << error;
    }
    // A temporary directory per test; dir.file(name) gives a path inside it.
    kltest::TempDir dir;
};

// Saves the rich table into dir and returns the path.
std::string saveRich(const kltest::TempDir& dir, const std::string& name = "Roads.dict") {
    // The table is freed when saveRich returns and only the file stays. EXPECT is used rather than
    // ASSERT because the function returns a value, so a failed save still hands back the path.
    Root table(dicttest::buildRichTable());
    FEATURETABLE_INFO info = dicttest::infoFor(table.root);
    std::string path = dir.file(name);
    EXPECT_EQ(fDict_saveDictionary(&info, path, "Acme Surveys", 4), PQLIB_SUCCESS);
    return path;
}

// Replaces the trailer of a file with text.
void setTrailer(const std::string& path, const std::string& trailer) {
    std::string bytes = kltest::readFile(path);
    // The trailer is the text after the last line feed. If the file had none, npos + 1 wraps to 0
    // and the whole file is replaced by the trailer.
    size_t end = bytes.rfind('\n');
    kltest::writeFile(path, bytes.substr(0, end + 1) + trailer);
}

}  // namespace

TEST_F(DictFile, RichTableRoundTripsFeatureForFeatureAndByteForByte) {
    Root original(dicttest::buildRichTable());
    FEATURETABLE_INFO info = dicttest::infoFor(original.root);
    std::string first = dir.file("Roads.dict");
    // The first store; the loaded copy is then stored under another name and the two files must
    // match byte for byte.
    ASSERT_EQ(fDict_saveDictionary(&info, first, "Acme Surveys", 4), PQLIB_SUCCESS);

    std::unique_ptr<Root> loaded;
    ASSERT_EQ(load(first, loaded), PQLIB_SUCCESS) << lastMessage();
    // A clean load shows no message at all, neither a warning nor a question.
    EXPECT_TRUE(hostUi_history().empty()) << lastMessage();
    dicttest::expectSameForest(original.root->firstChild, loaded->root->firstChild);
    EXPECT_EQ(featureTable_getListSize(loaded->root), featureTable_getListSize(original.root));

    FEATURETABLE_INFO again = dicttest::infoFor(loaded->root);
    std::string second = dir.file("Again.dict");
    ASSERT_EQ(fDict_saveDictionary(&again, second, "Acme Surveys", 4), PQLIB_SUCCESS);
    EXPECT_EQ(kltest::readFile(first), kltest::readFile(second));
    // The store writes through the name hostFile_temporaryName gives; after a good store that file
    // must be gone.
    EXPECT_FALSE(std::filesystem::exists(hostFile_temporaryName(first)));
}

// The load sets the user's locale: under a comma-decimal one a table is still written with '.'
// (its header says so), reads back feature for feature with its keyins as they were, and is
// written again byte for byte.
TEST_F(DictFile, ACommaLocaleReadsAndWritesTheSameTable) {
    const kltest::CommaLocale comma;
    // CommaLocale leaves its name empty when no such locale is installed; the test then skips,
    // since under '.' it would prove nothing.
    if (comma.name.empty()) GTEST_SKIP() << "no comma-decimal locale on this machine";
    Root original(dicttest::buildRichTable());
    const std::string first = saveRich(dir);
    // The environment line records the decimal mark used, '.', even though the locale in force
    // uses ','.
    EXPECT_NE(kltest::readFile(first).find(";decimal=.\n"), std::string::npos);
    std::unique_ptr<Root> loaded;
    ASSERT_EQ(load(first, loaded), PQLIB_SUCCESS) << comma.name << ": " << lastMessage();
    EXPECT_TRUE(hostUi_history().empty()) << lastMessage();
    dicttest::expectSameForest(original.root->firstChild, loaded->root->firstChild);
    FEATURETABLE_INFO again = dicttest::infoFor(loaded->root);
    const std::string second = dir.file("Again.dict");
    ASSERT_EQ(fDict_saveDictionary(&again, second, "Acme Surveys", 4), PQLIB_SUCCESS);
    EXPECT_EQ(kltest::readFile(first), kltest::readFile(second));
}

TEST_F(DictFile, RowsCarryTheGroupSeparatorAndFeatureForms) {
    std::string bytes = kltest::readFile(saveRich(dir));
    // Group "Lines" (id 1), its children, then the separator: empty name, description and flags,
    // Type -5 and eight empty columns.
    EXPECT_NE(bytes.find("Lines\nLinework\n24\n0\n1\n0\n\n\n\n\n\n\n\n\n"), std::string::npos);
    // In the separator row Id is 3 and ParentId 1, so it sits under the group with id 1; the eight
    // empty columns Match_Types to UserKeyin4 follow, nine line feeds after ParentId in all.
    EXPECT_NE(bytes.find("\n\n\n-5\n3\n1\n\n\n\n\n\n\n\n\n"), std::string::npos);
    // The edge: element types as runs, its range section and check option.
    EXPECT_NE(bytes.find("\n3-4,11-12,16\n"), std::string::npos);
    EXPECT_NE(bytes.find("range:lv=Road*;co=1-5;DraftByRanges=1;regex=0;cko:2. "), std::string::npos);
    // The kerb's user data and model template, the note's negative type.
    EXPECT_NE(bytes.find("UDS=5a3c;UDC=\"01abff\";UDT=2;Model=\"Site*\";"), std::string::npos);
    EXPECT_NE(bytes.find("Any Note\n\n0\n-7\n"), std::string::npos);
    EXPECT_NE(bytes.find("HatchFlags=5;HatchColour=7;HatchStyle=2;"), std::string::npos);
    EXPECT_NE(bytes.find("styleoverrides=font,lstyp,othr;"), std::string::npos);
}

TEST_F(DictFile, EmptyTableIsHeaderCountersAndHeaderChecksum) {
    Root empty(featureTable_createList("Empty"));
    FEATURETABLE_INFO info = dicttest::infoFor(empty.root, "Empty");
    // The TRICAD text "true" is written as TRICAD=True on the environment line and read back below
    // as tricad 1.
    std::strcpy(info.tricadText, "true");
    std::string path = dir.file("Empty.dict");
    ASSERT_EQ(fDict_saveDictionary(&info, path, "Acme Surveys", 4), PQLIB_SUCCESS);
    // The header runs 21 lines, the number after ';' in the banner: banner, description, two stamp
    // lines, company line, the 14 column names, dictionary version and environment line.
    const std::string header =
        "Kestraline V4 Kestraline : Version 8.01.76 MicroStation   (English);21\n"
        "Road features\n2026-01-02 03:04:05 by alice.\n2026-02-03 04:05:06 by bob.\nAcme Surveys\n"
        "Feature\nDescription\nFlags\nType\nId\nParentId\nMatch_Types\nSpecial_Flags\nElmType_Info\nExtra_Info\n"
        "UserKeyin1\nUserKeyin2\nUserKeyin3\nUserKeyin4\n3.7\nTRICAD=True;codepage=C;decimal=.\n";
    // The checksum line holds the CRC32 of the whole header seeded with 0, written as a signed
    // decimal, so a CRC with its top bit set appears negative, e.g. 0xFFFFFFFF as -1. Then come
    // the 8 counter bytes, 14 columns and 0 records as little-endian 32-bit values, and the
    // trailer in hex; with no rows the trailer equals the header CRC.
    uint32_t crc = pqMath_calcCRC32(0, header.data(), header.size());
    std::string expected = header + std::to_string(static_cast<int32_t>(crc)) + "\n" +
                           std::string("\x0e\0\0\0\0\0\0\0", 8) + hex(crc);
    EXPECT_EQ(kltest::readFile(path), expected);

    std::unique_ptr<Root> loaded;
    EXPECT_EQ(load(path, loaded), PQLIB_SUCCESS) << lastMessage();
    // An empty table loads without error and adds nothing under the root.
    EXPECT_EQ(loaded->root->firstChild, nullptr);
    FEATURETABLE_INFO read{};
    ASSERT_EQ(fDict_getSingleFileInfo(path, &read), PQLIB_SUCCESS);
    // modified holds the second of the two stamp lines.
    EXPECT_STREQ(read.modified, "2026-02-03 04:05:06 by bob.");
    EXPECT_STREQ(read.dictVersion, "3.7");
    EXPECT_EQ(read.tricad, 1);
    EXPECT_EQ(read.recordCount, 0u);
}

TEST_F(DictFile, ChangedBytesAreRefusedOrQuestioned) {
    std::string path = saveRich(dir);
    // Every case starts again from this good copy, so one case's edit cannot leak into the next.
    const std::string good = kltest::readFile(path);
    const std::string tamperedHeader =
        "ERROR: The dictionary file:\n\n'" + path + "'\n\nhas been tampered with since it was last exported.\n\nThis file can not be loaded.";
    const std::string tamperedRows = "WARNING: The dictionary file:\n\n'" + path +
                                     "'\n\nhas been tampered with since it was last properly exported:\n\n2026-02-03 04:05:06 by bob.\n\n"
                                     "Are you sure you wish to import this invalidated file?";
    struct Case {
        const char* what;
        std::string from, to;  // first occurrence replaced
        const char* answers;
        int status;
        std::string message;
    };
    // A changed header byte is refused outright; a changed row byte breaks only the rows' CRC, so
    // the user is asked, declining by default and loading when the scripted answer is Yes.
    const Case cases[] = {
        {"header byte", "Road features", "Road featureZ", "", PQLIB_ERROR, tamperedHeader},
        {"row byte, declined", "Road Edge", "Road Edgf", "", PQLIB_ERROR, tamperedRows},
        {"row byte, accepted", "Road Edge", "Road Edgf", "featureTables.importInvalidated => Yes\n", PQLIB_SUCCESS,
         tamperedRows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // History and answers are reset per case, so lastMessage and the scripted answer belong to
        // this case alone.
        hostUi_reset();
        hostUiAnswers_clear();
        hostUi_setResponder(HostUiResponder::Scripted);
        // An empty answers text loads nothing, so the question falls to the default and is
        // declined.
        if (*c.answers) answer(c.answers);
        std::string bytes = good;
        // Each replacement keeps the length of the text it replaces, so only the checksums notice
        // the change and every offset stays the same.
        bytes.replace(bytes.find(c.from), c.from.size(), c.to);
        kltest::writeFile(path, bytes);
        std::unique_ptr<Root> loaded;
        EXPECT_EQ(load(path, loaded), c.status);
        EXPECT_EQ(lastMessage(), c.message);
        // A refused load leaves the root without children; an accepted one is not checked here.
        if (c.status == PQLIB_ERROR) {
            EXPECT_EQ(loaded->root->firstChild, nullptr);
        }
    }
}

TEST_F(DictFile, TrailerRules) {
    std::string path = saveRich(dir);
    const std::string good = kltest::readFile(path);
    const std::string notCertified =
        "WARNING: The dictionary file:\n\n'" + path +
        "'\n\nhas not been certified since it was exported:\n\n2026-02-03 04:05:06 by bob..\n\n"
        "and may have been manually altered since this time.\n\nAre you sure you wish to import this invalidated file?";
    // A trailer of 0 is accepted without a question.
    setTrailer(path, "0");
    std::unique_ptr<Root> loaded;
    EXPECT_EQ(load(path, loaded), PQLIB_SUCCESS);
    EXPECT_TRUE(hostUi_history().empty()) << lastMessage();
    // A missing trailer is questioned (declined by default) ...
    setTrailer(path, "");
    EXPECT_EQ(load(path, loaded), PQLIB_ERROR);
    EXPECT_EQ(lastMessage(), notCertified);
    // ... unless the writer was older than 4.0.17, whose files carry no trailer.
    hostUi_reset();
    hostUi_setResponder(HostUiResponder::Scripted);
    std::string old = kltest::readFile(path);
    std::string banner = "Kestraline V4 Kestraline : Version 4.00.16 MicroStation   (English);21\n";
    size_t eol = old.find('\n');
    // Only the banner is swapped: it names writer 4.00.16, older than 4.0.17, which the
    // strict-version cases also put on the lenient side.
    old = banner + old.substr(eol + 1);
    // Header checksum 0: the header is not checked and the rows' CRC starts from 0.
    size_t checksumLine = 0;
    // Stepping past 21 line feeds lands on the first byte of the checksum line, right after the 21
    // header lines.
    for (int i = 0; i < 21; ++i) checksumLine = old.find('\n', checksumLine) + 1;
    size_t checksumEnd = old.find('\n', checksumLine);
    // The changed banner no longer matches the header CRC; 0 turns that check off. The trailer
    // stays empty from the step above, which this older writer version accepts.
    old.replace(checksumLine, checksumEnd - checksumLine, "0");
    kltest::writeFile(path, old);
    EXPECT_EQ(load(path, loaded), PQLIB_SUCCESS);
    EXPECT_TRUE(hostUi_history().empty()) << lastMessage();
    // The temporary Root lives until the end of this full expression, so its first child stays
    // valid during the comparison and is freed after it.
    dicttest::expectSameForest(loaded->root->firstChild, Root(dicttest::buildRichTable()).root->firstChild);
}

TEST_F(DictFile, HeaderChecksumZeroSeedsTheRowCrcWithZero) {
    std::string path = saveRich(dir);
    std::string bytes = kltest::readFile(path);
    size_t checksumLine = 0;
    // As in the trailer rules, the checksum line begins after 21 line feeds.
    for (int i = 0; i < 21; ++i) checksumLine = bytes.find('\n', checksumLine) + 1;
    size_t checksumEnd = bytes.find('\n', checksumLine);
    bytes.replace(checksumLine, checksumEnd - checksumLine, "0");
    // Both texts are 13 characters, so every offset is kept; with checksum 0 the header is not
    // checked and the change is accepted.
    bytes.replace(bytes.find("Road features"), 13, "Any old text!");  // no longer checked
    // Rows start after the checksum line's line feed and the 8 counter bytes, so the counters are
    // left out of the rows' CRC.
    size_t rowsStart = bytes.find('\n', checksumLine) + 1 + 8;
    // The CRC runs up to and including the last row's line feed; it is seeded with 0 because the
    // header checksum is now 0, and written as the new trailer in hex.
    size_t trailerStart = bytes.rfind('\n') + 1;
    uint32_t crc = pqMath_calcCRC32(0, bytes.data() + rowsStart, trailerStart - rowsStart);
    kltest::writeFile(path, bytes.substr(0, trailerStart) + hex(crc));
    std::unique_ptr<Root> loaded;
    EXPECT_EQ(load(path, loaded), PQLIB_SUCCESS);
    EXPECT_TRUE(hostUi_history().empty()) << lastMessage();
}

TEST_F(DictFile, AFlaggedRowLoadsUnflaggedSoTheNextStoreKeepsIt) {
    // "Flagged" marks a feature of one session (stores leave such features out); a row written
    // elsewhere with the bit set must not lose its feature at the next store.
    std::string path = saveRich(dir);
    std::string bytes = kltest::readFile(path);
    size_t checksumLine = 0;
    for (int i = 0; i < 21; ++i) checksumLine = bytes.find('\n', checksumLine) + 1;
    // Zeroing the header checksum seeds the rows' CRC with 0, so the trailer can be rewritten
    // after a row is edited.
    bytes.replace(checksumLine, bytes.find('\n', checksumLine) - checksumLine, "0");
    size_t group = bytes.find("Lines\nLinework\n24\n");
    ASSERT_NE(group, std::string::npos);
    // The flags go from 24 to 56, adding 32; both texts are 18 characters long, so offsets stay.
    bytes.replace(group, 18, "Lines\nLinework\n56\n");  // 24 | flagged
    size_t rowsStart = bytes.find('\n', checksumLine) + 1 + 8;
    size_t trailerStart = bytes.rfind('\n') + 1;
    uint32_t crc = pqMath_calcCRC32(0, bytes.data() + rowsStart, trailerStart - rowsStart);
    kltest::writeFile(path, bytes.substr(0, trailerStart) + hex(crc));
    std::unique_ptr<Root> loaded;
    ASSERT_EQ(load(path, loaded), PQLIB_SUCCESS) << lastMessage();
    // The count after loading includes the flagged group; the second store must keep it, so the
    // reload has the same count.
    uint32_t count = featureTable_getListSize(loaded->root);
    FEATURETABLE_INFO info = dicttest::infoFor(loaded->root);
    std::string again = dir.file("Again.dict");
    ASSERT_EQ(fDict_saveDictionary(&info, again, "Acme Surveys", 4), PQLIB_SUCCESS);
    std::unique_ptr<Root> reloaded;
    ASSERT_EQ(load(again, reloaded), PQLIB_SUCCESS) << lastMessage();
    EXPECT_EQ(featureTable_getListSize(reloaded->root), count);
}

TEST_F(DictFile, FilesThatDoNotFitAreRefused) {
    std::string path = saveRich(dir);
    const std::string good = kltest::readFile(path);
    size_t countersAt = good.find('\n', good.find("\n3.7\n") + 5);  // end of environment line
    countersAt = good.find('\n', countersAt + 1) + 1;               // after the checksum line
    const std::string corrupt =
        "WARNING: File\n'" + path + "'\nappears to be corrupt. It contains less data than expected.";
    const std::string notDict = "ERROR: File:\n '" + path + "'\nis not a valid Kestraline dictionary file.";
    // Writes both counters in place as little-endian 32-bit values: columns in the first four
    // bytes, records in the next four, e.g. 14 becomes 0e 00 00 00.
    auto withCounters = [&](uint32_t columns, uint32_t records) {
        std::string b = good;
        for (int i = 0; i < 4; ++i) {
            b[countersAt + i] = static_cast<char>((columns >> (8 * i)) & 0xFF);
            b[countersAt + 4 + i] = static_cast<char>((records >> (8 * i)) & 0xFF);
        }
        return b;
    };
    std::string versionFive = good;
    // The first 13 characters are the banner's format tag, so only its major version changes from
    // 4 to 5.
    versionFive.replace(0, 13, "Kestraline V5");
    std::string longLine = good;
    // Swaps the 9-character "Road Edge" for a 5000-character run in its row; this file is loaded
    // only after the table of cases.
    longLine.replace(longLine.find("Road Edge"), 9, std::string(5000, 'x'));
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    };
    // A record count of 0x7FFFFFFF promises far more bytes than the file holds, and 12 is one more
    // than the 11 records the rich table writes; both are refused as corrupt without reading past
    // the end. A first counter of 27313 is reported as an unknown revision.
    const Case cases[] = {
        {"cut inside the rows", good.substr(0, good.size() / 2), corrupt},
        {"cut inside the header", good.substr(0, 200), corrupt},
        {"cut inside the counters", good.substr(0, countersAt + 5), corrupt},
        {"record count far too large", withCounters(14, 0x7FFFFFFF), corrupt},
        {"one record more than written", withCounters(14, 12), corrupt},
        {"record size beyond the largest", withCounters(27313, 1),
         "WARNING: Unknown file format for Kestraline v4 file revision v27313. This file can not be loaded.\n\n"
         "Please contact Norvane Technical Support."},
        {"not a dictionary", "Some other file;21\n", notDict},
        {"empty file", "", notDict},
        {"banner without its line feed", std::string(300, 'K'), notDict},
        {"newer format", versionFive, "ERROR: File:\n '" + path +
                                          "'\nwas created with Kestraline version 5. This version of Kestraline only supports up to version 4 files."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hostUi_reset();
        hostUi_setResponder(HostUiResponder::Scripted);
        // Every case overwrites the same path, so each message names the same file.
        kltest::writeFile(path, c.bytes);
        std::unique_ptr<Root> loaded;
        EXPECT_EQ(load(path, loaded), PQLIB_ERROR);
        EXPECT_EQ(loaded->root->firstChild, nullptr);
        // The changed banner also changes the header bytes, so the checksum check speaks before
        // the version check; the next test shows the version message on a file with checksum 0.
        if (std::string(c.what) == "newer format") {
            // The banner change also breaks the header checksum, which is checked first.
            EXPECT_NE(lastMessage().find("tampered"), std::string::npos);
        } else {
            EXPECT_EQ(lastMessage(), c.message);
        }
    }
    // A row line of any length is read; one that does not make a feature is named with its row.
    hostUi_reset();
    hostUi_setResponder(HostUiResponder::Scripted);
    kltest::writeFile(path, longLine);
    {
        std::unique_ptr<Root> loaded;
        EXPECT_EQ(load(path, loaded), PQLIB_ERROR);
        // rfind from position 0 can only match at the start, so this checks that the message
        // begins with the prefix; record 2 is the row that carries the long text.
        EXPECT_EQ(lastMessage().rfind("WARNING: File\n'" + path + "'\nappears to be corrupt. Record 2 does not read: ", 0), 0u)
            << lastMessage();
    }
    hostUi_reset();
    std::unique_ptr<Root> loaded;
    EXPECT_EQ(load(dir.file("Missing.dict"), loaded), PQLIB_ERROR);
    EXPECT_EQ(lastMessage(), "ERROR: Couldn't find Feature Dictionary:\n '" + dir.file("Missing.dict") + "'");
}

TEST_F(DictFile, NewerFormatWithoutChecksumIsRefusedByVersion) {
    // The banner ends in ;2 for its two header lines and the checksum line is 0, so the header is
    // not checked and the version check is what refuses the file.
    std::string text = "Kestraline V5 Kestraline : Version 9.00.00 MicroStation   (English);2\nDescription\n0\n";
    std::string path = dir.file("Five.dict");
    kltest::writeFile(path, text);
    std::unique_ptr<Root> loaded;
    EXPECT_EQ(load(path, loaded), PQLIB_ERROR);
    EXPECT_EQ(lastMessage(), "ERROR: File:\n '" + path +
                                 "'\nwas created with Kestraline version 5. This version of Kestraline only supports up to version 4 files.");
}

TEST_F(DictFile, OlderBinaryFormatsByRecordSize) {
    // Builds an older file: banner, one description line, checksum 0, then record size and record
    // count as little-endian 32-bit values, then dataBytes zero bytes.
    auto legacy = [&](uint32_t size, uint32_t count, size_t dataBytes) {
        std::string header = "Kestraline V3 Kestraline : Version 3.00.01 MicroStation   (English);2\nOld table\n0\n";
        std::string b = header;
        for (uint32_t v : {size, count})
            for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
        return b + std::string(dataBytes, '\0');
    };
    std::string path = dir.file("Old.dict");
    // An unknown record size stops the load.
    kltest::writeFile(path, legacy(1000, 1, 1000));
    std::unique_ptr<Root> loaded;
    EXPECT_EQ(load(path, loaded), PQLIB_ERROR);
    EXPECT_EQ(lastMessage(), "WARNING: Unknown file format for Kestraline v3 file revision v1000. This file can not be loaded.\n\n"
                             "Please contact Norvane Technical Support.");
    // A short file of a known size asks whether to go on; declining stops.
    hostUi_reset();
    hostUi_setResponder(HostUiResponder::Scripted);
    // Record size 1968 is known; three records are promised but only 1968 bytes, one record's
    // worth, follow.
    kltest::writeFile(path, legacy(1968, 3, 1968));
    EXPECT_EQ(load(path, loaded), PQLIB_ERROR);
    ASSERT_GE(hostUi_history().size(), 2u);
    // The first message announces the older import, the second asks whether to go on; with no
    // scripted answer the question is declined.
    EXPECT_EQ(hostUi_history()[0].text,
              "Importing Kestraline v3 dictionary file. This file will be converted to v4 when re-exported.");
    EXPECT_EQ(hostUi_history()[1].text, "WARNING: File\n'" + path +
                                            "'\nappears to be corrupt. It contains less data than expected.\n\nContinue loading ?");
    // An old file without records loads as an empty table.
    hostUi_reset();
    // FDICT_RECORD_SIZE is a known size, and with a count of 0 no data bytes are needed.
    kltest::writeFile(path, legacy(FDICT_RECORD_SIZE, 0, 0));
    EXPECT_EQ(load(path, loaded), PQLIB_SUCCESS);
}

TEST_F(DictFile, CacheFilesOfOlderWritersAreRefused) {
    std::string path = saveRich(dir);
    std::string bytes = kltest::readFile(path);
    std::unique_ptr<Root> loaded = std::make_unique<Root>(featureTable_createList("Cache"));
    // The last three arguments give a version; the file's banner names writer 8.01.76, and 8.1.36
    // is older, so the load succeeds.
    EXPECT_EQ(fDict_loadDictionary(loaded->root, 0, path, 8, 1, 36), PQLIB_SUCCESS);
    // Each row holds a version and the expected status, compared part by part with the writer's
    // 8.01.76: versions above it (8.1.77, 8.2.0, 9.0.0) are refused, ones at or below it (8.1.76,
    // 7.9.99) load.
    const int cases[][4] = {{8, 1, 76, PQLIB_SUCCESS}, {8, 1, 77, PQLIB_ERROR}, {8, 2, 0, PQLIB_ERROR},
                            {9, 0, 0, PQLIB_ERROR}, {7, 9, 99, PQLIB_SUCCESS}};
    for (const auto& c : cases) {
        loaded = std::make_unique<Root>(featureTable_createList("Cache"));
        EXPECT_EQ(fDict_loadDictionary(loaded->root, 0, path, c[0], c[1], c[2]), c[3]) << c[0] << "." << c[1] << "." << c[2];
    }
    // Each row's fourth value is the expected answer: 4.0.17 and later count as strict, 4.0.16 and
    // 3.9.99 do not, matching the trailer rules for writers before 4.0.17.
    const int strict[][4] = {{4, 0, 16, 0}, {4, 0, 17, 1}, {4, 1, 0, 1}, {3, 9, 99, 0}, {5, 0, 0, 1}};
    for (const auto& s : strict) EXPECT_EQ(fDict_isStrictVersion(s), s[3] == 1) << s[0] << "." << s[1] << "." << s[2];
}

TEST(DictColumns, MatchTypesRuns) {
    struct Case {
        std::vector<int> types;
        const char* text;
    };
    // Consecutive types collapse into a-b runs and lone types stand by themselves,
    // comma-separated; an empty mask gives an empty text, and 0 and 111 are both accepted at the
    // two ends.
    const Case cases[] = {{{2, 3, 4, 6}, "2-4,6"},
                          {{17}, "17"},
                          {{2, 3, 4, 6, 11, 12}, "2-4,6,11-12"},
                          {{}, ""},
                          {{0, 1, 110, 111}, "0-1,110-111"},
                          {{5, 7, 9}, "5,7,9"}};
    for (const Case& c : cases) {
        int32_t mask[FEATURE_ELEMENT_TYPES] = {};
        for (int t : c.types) mask[t] = 1;
        EXPECT_EQ(ftmIORow_buildMatchTypes(mask), c.text);
        int32_t back[FEATURE_ELEMENT_TYPES];
        // Filled with 1 first, so a good read must also clear every type the text leaves out.
        std::fill(std::begin(back), std::end(back), 1);
        ASSERT_EQ(ftmIORow_readMatchTypes(back, c.text, nullptr), PQLIB_SUCCESS) << c.text;
        EXPECT_EQ(std::memcmp(mask, back, sizeof mask), 0) << c.text;
    }
    // A type above 111, a reversed or open run, a letter and an empty item are each refused.
    for (const char* bad : {"3-", "a", "5-2", "112", "2,,3", ",4", "1-200"}) {
        int32_t mask[FEATURE_ELEMENT_TYPES] = {};
        mask[9] = 1;
        std::string error;
        EXPECT_EQ(ftmIORow_readMatchTypes(mask, bad, &error), PQLIB_ERROR) << bad;
        EXPECT_NE(error.find("Match_Types"), std::string::npos);
        // A refused text leaves the mask as it was and names the Match_Types column in its error.
        EXPECT_EQ(mask[9], 1) << "left unchanged";
    }
}

TEST(DictColumns, MatchTypesKeepWhatTheFeatureTypeAllows) {
    // Rows as stored (the keyin carrying the types too); read under the shapes-as-linear setting
    // in force: types the feature's type does not allow are switched off, and shared cell
    // instances (35) bring their definitions (34).
    struct Case {
        const char* name;
        int featureType;
        std::vector<int> types;
        bool shapesAsLinear;
        const char* read;
    };
    const Case cases[] = {
        {"linear with a shape", FEATURE_TYPE_LINEAR, {3, 4, 6}, false, "3-4"},
        {"linear with a shape, shapes as linear", FEATURE_TYPE_LINEAR, {3, 4, 6}, true, "3-4,6"},
        {"text with a line", FEATURE_TYPE_TEXT, {3, 17}, false, "17"},
        {"shared cells", FEATURE_TYPE_CELL, {2, 35}, false, "2,34-35"},
        {"cell with text", FEATURE_TYPE_CELL, {2, 17}, false, "2"},
        {"note with a cell", FEATURE_TYPE_NOTE, {2, 3, 17}, false, "2-3,17"},
        {"any element", FEATURE_TYPE_ANY, {3, 6, 17, 35}, false, "3,6,17,34-35"},
    };
    // The setting is global; it is saved here and put back after the loop.
    const int32_t saved = gSettings.cfg.bCheckShapesAsLinear;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gSettings.cfg.bCheckShapesAsLinear = c.shapesAsLinear;
        Root table(featureTable_createList("Types"));
        PQLIB_SYMBOLOGYFEATURE* f = dicttest::addFeature(table.root, "F", c.featureType, 0, [&](PQLIB_SYMBOLOGYDIALOG& s) {
            std::memset(s.match.elementTypeMask, 0, sizeof s.match.elementTypeMask);
            for (int t : c.types) s.match.elementTypeMask[t] = 1;
        });
        std::vector<std::string> cols;
        // buildRow gives the values in column order; the reader takes name and value pairs, so
        // each value is paired with its column name.
        ASSERT_EQ(ftmIORow_buildRow(f, cols), PQLIB_SUCCESS);
        FTMIO_COLUMNS row;
        for (int i = 0; i < FTMIO_COLUMN_COUNT; ++i) row.values.push_back({FTMIO_COLUMN_NAMES[i], cols[i]});
        auto back = std::make_unique<PQLIB_SYMBOLOGYFEATURE>();
        std::string error;
        // No parent id is asked for; the first separator argument is the decimal mark the row was
        // written with, as the comma test below shows.
        ASSERT_EQ(ftmIO_copyFeatureFromDB(back.get(), row, nullptr, '.', '.', &error), PQLIB_SUCCESS) << error;
        // Types the feature type does not allow are dropped on read, so the mask's text equals
        // c.read and not the stored list.
        EXPECT_EQ(ftmIORow_buildMatchTypes(back->symbology.match.elementTypeMask), c.read);
        // The regenerated keyin says the same, so the next read agrees.
        std::vector<std::string> again;
        ASSERT_EQ(ftmIORow_buildRow(back.get(), again), PQLIB_SUCCESS);
        EXPECT_EQ(again[FTMIO_MATCHTYPES], c.read);
    }
    gSettings.cfg.bCheckShapesAsLinear = saved;
}

TEST(DictColumns, KeyinPiecesAndTheStoredLimit) {
    struct Case {
        size_t length;
        size_t pieces[4];
    };
    // Up to four pieces of 2000 characters each: 4500 characters make 2000, 2000, 500 and nothing,
    // and anything past 8000, as with 8191, is dropped.
    const Case cases[] = {{0, {0, 0, 0, 0}},
                          {4500, {2000, 2000, 500, 0}},
                          {8000, {2000, 2000, 2000, 2000}},
                          {8191, {2000, 2000, 2000, 2000}}};
    for (const Case& c : cases) {
        std::string keyin;
        // Letters cycle a to z, so a piece cut in the wrong place would not match the joined text.
        for (size_t i = 0; i < c.length; ++i) keyin += static_cast<char>('a' + i % 26);
        // Line breaks are not stored and do not count.
        std::string withBreaks = keyin;
        // The CR LF inserted after the first character must be dropped, leaving the joined pieces
        // equal to keyin.
        if (!withBreaks.empty()) withBreaks.insert(1, "\r\n");
        std::string pieces[4];
        ftmIO_buildUserKeyinColumns(withBreaks.c_str(), pieces);
        std::string joined;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(pieces[i].size(), c.pieces[i]) << c.length << " piece " << i;
            joined += pieces[i];
        }
        EXPECT_EQ(joined, keyin.substr(0, 8000));
    }
    // Pieces are counted in characters, and a cut never splits one.
    const std::string e = "\xC3\xA9", cjk = "\xE6\xA8\x99", emoji = "\xF0\x9F\x9A\xA7";
    struct Wide {
        std::string keyin;
        std::string pieces[4];
    } wide[] = {
        {std::string(7999, 'a') + e, {std::string(2000, 'a'), std::string(2000, 'a'), std::string(2000, 'a'),
                                      std::string(1999, 'a') + e}},
        {std::string(1999, 'a') + emoji + "b", {std::string(1999, 'a') + emoji, "b", "", ""}},
        {std::string(1999, 'a') + cjk + cjk, {std::string(1999, 'a') + cjk, cjk, "", ""}},
    };
    for (const Wide& w : wide) {
        std::string pieces[4];
        ftmIO_buildUserKeyinColumns(w.keyin.c_str(), pieces);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(pieces[i], w.pieces[i]) << "piece " << i;
    }
    // 8000 characters of two bytes each are all kept.
    std::string greek;
    // 8100 two-byte sequences: 8000 are kept, each piece holding 2000 of them, 4000 bytes.
    for (int i = 0; i < 8100; ++i) greek += "\xCE\xB1";
    std::string pieces[4];
    ftmIO_buildUserKeyinColumns(greek.c_str(), pieces);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pieces[i].size(), 4000u) << "piece " << i;
}

TEST(DictColumns, RowsOfTheOlderColumnSet) {
    // Builds a row of the six common columns plus the given older ones; Type 3 is read as linear.
    auto row = [](std::vector<std::pair<std::string, std::string>> extra) {
        FTMIO_COLUMNS c;
        c.values = {{"Feature", "Old Line"}, {"Description", "from a database"}, {"Flags", "0"}, {"Type", "3"},
                    {"Id", "4"},           {"ParentId", "0"}};
        for (auto& e : extra) c.values.push_back(e);
        return c;
    };
    auto record = std::make_unique<PQLIB_SYMBOLOGYFEATURE>();
    // Prefilled with 99 so the read must write ParentId 0 through the pointer.
    uint32_t parent = 99;
    std::string error;
    FTMIO_COLUMNS legacy = row({{"Match_Colour", "1"}, {"Colour", "5"}, {"Match_Level", "1"}, {"MSLevel", "Old Level"},
                                {"Linear_Match_Line", "1"}, {"Linear_Match_Arc", "1"},
                                {"ExtraInfo.Range", "range:lv=Old*;regex=0;"}});
    ASSERT_EQ(ftmIO_copyFeatureFromDB(record.get(), legacy, &parent, '.', '.', &error), PQLIB_SUCCESS) << error;
    EXPECT_EQ(parent, 0u);
    EXPECT_EQ(record->id, 4u);
    const PQLIB_SYMBOLOGYDIALOG& s = record->symbology;
    EXPECT_EQ(s.featureType, FEATURE_TYPE_LINEAR);
    EXPECT_EQ(s.match.matchColour, 1);
    EXPECT_EQ(s.sample.colour, 5u);
    EXPECT_STREQ(s.sample.levelName, "Old Level");
    // Linear_Match_Line and Linear_Match_Arc become element types 3 and 16.
    EXPECT_EQ(s.match.elementTypeMask[3], 1);
    EXPECT_EQ(s.match.elementTypeMask[16], 1);
    EXPECT_EQ(s.match.rangeToggles[FEATURE_RANGE_LEVEL], 1);
    EXPECT_STREQ(s.levelRange, "Old*");
    // The keyin text was regenerated from what the columns said.
    EXPECT_NE(std::string(s.keyin).find("lv=Old Level"), std::string::npos);

    // A note has no older columns: without Match_Types the row is refused.
    FTMIO_COLUMNS note = row({});
    // Index 3 is the Type column; -7 makes the row a note.
    note.values[3].second = "-7";
    EXPECT_EQ(ftmIO_copyFeatureFromDB(record.get(), note, &parent, '.', '.', &error), PQLIB_ERROR);
    EXPECT_NE(error.find("Match_Types"), std::string::npos);
}

TEST(DictColumns, NumbersWrittenWithAnotherDecimalSeparator) {
    FTMIO_COLUMNS c;
    c.values = {{"Feature", "Label"}, {"Flags", "0"},         {"Type", "17"},
                {"Id", "1"},          {"ParentId", "0"},      {"Match_Types", "17"},
                {"Special_Flags", "16"}, {"UserKeyin1", "th=2,5;Kestraline Criteria elementTypeMask 7:1,17:1;"}};
    auto record = std::make_unique<PQLIB_SYMBOLOGYFEATURE>();
    std::string error;
    // With ',' as the written decimal mark th=2,5 reads as 2.5, while the list 7:1,17:1 keeps its
    // commas as separators.
    ASSERT_EQ(ftmIO_copyFeatureFromDB(record.get(), c, nullptr, ',', '.', &error), PQLIB_SUCCESS) << error;
    EXPECT_DOUBLE_EQ(record->symbology.sample.textHeight, 2.5);
    EXPECT_EQ(record->symbology.match.elementTypeMask[7], 1) << "lists of criteria keyins are left alone";
}

TEST(DictColumns, BadRowsNameTheirColumn) {
    struct Case {
        const char* column;
        const char* value;
        const char* named;
    };
    // Each case breaks one column and the error must name it; broken option and keyin texts are
    // named by the item inside them, such as range or keyin.
    const Case cases[] = {{"Type", "x", "Type"},          {"Id", "", "Id"},
                          {"ParentId", "-1", "ParentId"}, {"Type", "-6", "Type"},
                          {"Special_Flags", "many", "Special_Flags"}, {"Extra_Info", "range:lv=A;", "range"},
                          {"ElmType_Info", "UDS=zz;", "ElmType_Info"}, {"UserKeyin1", "Kestraline Criteria noSuchThing 1;", "keyin"}};
    for (const Case& c : cases) {
        FTMIO_COLUMNS cols;
        cols.values = {{"Feature", "F"}, {"Flags", "0"}, {"Type", "3"}, {"Id", "1"}, {"ParentId", "0"}, {"Match_Types", "3"}};
        bool replaced = false;
        // A listed column has its value replaced; one not in the base row, such as Special_Flags,
        // is appended.
        for (auto& [k, v] : cols.values)
            if (k == c.column) v = c.value, replaced = true;
        if (!replaced) cols.values.push_back({c.column, c.value});
        auto record = std::make_unique<PQLIB_SYMBOLOGYFEATURE>();
        std::string error;
        EXPECT_EQ(ftmIO_copyFeatureFromDB(record.get(), cols, nullptr, '.', '.', &error), PQLIB_ERROR) << c.column;
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
    }
}

TEST(DictColumns, OptionColumnsAloneRestoreTheirCriteria) {
    // Without the keyin text, what ElmType_Info and Extra_Info say must come back by itself: a
    // row read and written again gives the same columns, for every feature of the table.
    Root table(dicttest::buildRichTable());
    std::vector<PQLIB_SYMBOLOGYFEATURE*> all;
    // Collects every feature at any depth, skipping groups and separators, by walking siblings and
    // recursing into children.
    std::function<void(PQLIB_SYMBOLOGYFEATURE*)> walk = [&](PQLIB_SYMBOLOGYFEATURE* x) {
        for (; x; x = x->next) {
            if (!(x->flags & FEATURE_FLAG_GROUP) && x->symbology.featureType != FEATURE_TYPE_SEPARATOR) all.push_back(x);
            walk(x->firstChild);
        }
    };
    walk(table.root->firstChild);
    // The rich table holds seven such features.
    ASSERT_EQ(all.size(), 7u);
    for (PQLIB_SYMBOLOGYFEATURE* x : all) {
        SCOPED_TRACE(x->symbology.name);
        std::vector<std::string> cols;
        ASSERT_EQ(ftmIORow_buildRow(x, cols), PQLIB_SUCCESS);
        FTMIO_COLUMNS row;
        // Only the columns before UserKeyin1 are given, so nothing can come from the keyin text.
        for (int c = 0; c < FTMIO_USERKEYIN1; ++c) row.values.push_back({FTMIO_COLUMN_NAMES[c], cols[c]});
        auto back = std::make_unique<PQLIB_SYMBOLOGYFEATURE>();
        std::string error;
        ASSERT_EQ(ftmIO_copyFeatureFromDB(back.get(), row, nullptr, '.', '.', &error), PQLIB_SUCCESS) << error;
        PQLIB_SYMBOLOGYDIALOG& s = back->symbology;
        EXPECT_EQ(s.textStyleMask, x->symbology.textStyleMask);
        // The style overrides are written only beside a named text style, which the keyin carries.
        s.match.matchTextStyle = x->symbology.match.matchTextStyle;
        s.sample.textStyleName = x->symbology.sample.textStyleName;
        // Rebuilding each column from what was read must give the written text again, so the
        // option columns carry all their criteria alone.
        EXPECT_EQ(ftmIO_buildElmTypeInfo(&s), cols[FTMIO_ELMTYPEINFO]);
        EXPECT_EQ(ftmIO_buildExtraInfo(&s), cols[FTMIO_EXTRAINFO]);
        EXPECT_EQ(ftmIORow_buildMatchTypes(s.match.elementTypeMask), cols[FTMIO_MATCHTYPES]);
        EXPECT_EQ(std::to_string(featureSpecialFlags_encode(&s)), cols[FTMIO_SPECIALFLAGS]);
    }
}

TEST(DictColumns, RangeTextsWithSemicolonsOrQuotesComeBackWhole) {
    // A range text is written as it stands unless a semicolon or a quote in it would end the item
    // or open a quoted text; then it is written in CSV form.  Every text reads back as it was.
    struct Case {
        const char* levelRange;
        const char* written;  // the lv item as written
    } cases[] = {
        {"Road*", "lv=Road*"},
        {"O'Brien*;x", "lv=\"O'Brien*;x\""},
        {"say \"hi\"", "lv=\"say \"\"hi\"\"\""},
        {"\"lead", "lv=\"\"\"lead\""},
        {"a;regex=1", "lv=\"a;regex=1\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levelRange);
        // *s = {} clears every field, so only what the case sets is written.
        auto s = std::make_unique<PQLIB_SYMBOLOGYDIALOG>();
        *s = {};
        s->featureType = FEATURE_TYPE_LINEAR;
        s->checkOption = -1;
        s->match.rangeToggles[FEATURE_RANGE_LEVEL] = 1;
        pqString_setField(s->levelRange, c.levelRange);
        s->match.rangeToggles[FEATURE_RANGE_COLOUR] = 1;
        pqString_setField(s->colourRange, "1-5");
        const std::string text = ftmIO_buildExtraInfo(s.get());
        // A range holding ';' or '"' is put in quotes with inner quotes doubled, e.g. say "hi"
        // becomes "say ""hi""", and a leading quote becomes three quotes.
        EXPECT_EQ(text, "range:" + std::string(c.written) + ";co=1-5;regex=0;");
        auto back = std::make_unique<PQLIB_SYMBOLOGYDIALOG>();
        *back = {};
        std::string error;
        ASSERT_EQ(ftmIORow_readExtraInfo(back.get(), text, &error), PQLIB_SUCCESS) << error;
        EXPECT_STREQ(back->levelRange, c.levelRange);
        EXPECT_STREQ(back->colourRange, "1-5");
        EXPECT_EQ(back->match.rangeToggles[FEATURE_RANGE_LEVEL], 1);
    }
}

TEST_F(DictFile, StoredFixtureReadsAndWritesBackUnchanged) {
    // A file as an installation stores it: what it holds and every byte of it must not drift.
    std::string fixture = kltest::dataPath("dict/Roads.dict");
    std::unique_ptr<Root> loaded;
    ASSERT_EQ(load(fixture, loaded), PQLIB_SUCCESS) << lastMessage();
    Root expected(dicttest::buildRichTable());
    dicttest::expectSameForest(expected.root->firstChild, loaded->root->firstChild);
    FEATURETABLE_INFO info = dicttest::infoFor(loaded->root);
    ASSERT_EQ(fDict_saveDictionary(&info, dir.file("Roads.dict"), "Acme Surveys", 4), PQLIB_SUCCESS);
    EXPECT_EQ(kltest::readFile(dir.file("Roads.dict")), kltest::readFile(fixture));
}

TEST_F(DictFile, ProgressFromFiftyOneRecordsInGraphicsMode) {
    // Builds a table of the given number of groups, each one record, stored with an empty company
    // line.
    auto tableOf = [&](int features) {
        Root table(featureTable_createList("Big"));
        for (int i = 0; i < features; ++i) dicttest::addGroup(table.root, ("G" + std::to_string(i)).c_str());
        FEATURETABLE_INFO info = dicttest::infoFor(table.root, "Big");
        std::string path = dir.file("Big" + std::to_string(features) + ".dict");
        EXPECT_EQ(fDict_saveDictionary(&info, path, "", 4), PQLIB_SUCCESS);
        return path;
    };
    struct Case {
        int features;
        bool graphics;
        bool shown;
    };
    // Progress shows only in graphics mode and only from 51 records; 50 stays silent.
    for (const Case& c : {Case{50, true, false}, Case{51, true, true}, Case{51, false, false}}) {
        std::string path = tableOf(c.features);
        mainMode_setGraphics(c.graphics);
        hostMsg_reset();
        std::unique_ptr<Root> loaded;
        EXPECT_EQ(load(path, loaded), PQLIB_SUCCESS);
        std::string title = "Importing Feature Table 'Big" + std::to_string(c.features) + "'";
        // The status area ends at 100% when progress was shown.
        EXPECT_EQ(hostMsg_last(HostMsgArea::Status) == title + " 100%", c.shown) << c.features << " " << c.graphics;
    }
    mainMode_setGraphics(true);
}

TEST_F(DictFile, AFailedStoreLeavesThePreviousFile) {
    std::string path = saveRich(dir);
    const std::string before = kltest::readFile(path);
    // A directory at the temporary name keeps the new file from being made, so the store fails and
    // the old file keeps every byte.
    std::filesystem::create_directories(hostFile_temporaryName(path));  // the new file cannot be made
    Root empty(featureTable_createList("Roads"));
    FEATURETABLE_INFO info = dicttest::infoFor(empty.root);
    EXPECT_EQ(fDict_saveDictionary(&info, path, "Acme Surveys", 4), PQLIB_ERROR);
    EXPECT_EQ(kltest::readFile(path), before);
    // An empty path, a last argument of 3 where every good store passes 4, and a column write with
    // no store under way are each refused.
    EXPECT_EQ(fDict_saveDictionary(&info, "", "Acme Surveys", 4), PQLIB_ERROR);
    EXPECT_EQ(fDict_saveDictionary(&info, dir.file("x.dict"), "Acme Surveys", 3), PQLIB_ERROR);
    EXPECT_EQ(fDict_writeColumn("outside a store"), PQLIB_ERROR);
}

// Rows find their parents by id: groups only, the last row of an id deciding, and siblings kept
// in the order read whether they follow one another or come back after a nested group.
TEST(DictRowTree, ParentsAreTheGroupsReadBefore) {
    Root table(featureTable_createList("Rows"));
    FDICT_ROWTREE tree;
    // The tree attaches rows under table.root as they are read.
    fDict_beginRowTree(&tree, table.root);
    auto attach = [&](const char* name, uint32_t id, uint32_t parentId, bool group, std::string* why) {
        // Each row is made as a linear feature or a group, with the id and parent id it would
        // carry in a file.
        auto* made = new PQLIB_SYMBOLOGYFEATURE();
        made->symbology.name = name;
        made->symbology.featureType = FEATURE_TYPE_LINEAR;
        made->flags = group ? FEATURE_FLAG_GROUP : 0;
        made->id = id;
        return fDict_attachMadeRow(&tree, made, parentId, why);
    };
    std::string why;
    // Roads (1) gets Edge, the group Kerbs (3) and Centre; Kerb goes under Kerbs, after which
    // Centre comes back to Roads.
    ASSERT_EQ(attach("Roads", 1, 0, true, &why), PQLIB_SUCCESS) << why;
    ASSERT_EQ(attach("Edge", 2, 1, false, &why), PQLIB_SUCCESS) << why;
    ASSERT_EQ(attach("Kerbs", 3, 1, true, &why), PQLIB_SUCCESS) << why;
    ASSERT_EQ(attach("Kerb", 4, 3, false, &why), PQLIB_SUCCESS) << why;
    ASSERT_EQ(attach("Centre", 5, 1, false, &why), PQLIB_SUCCESS) << why;
    struct Bad {
        const char* name;
        uint32_t id, parentId;
    } bad[] = {{"under a feature", 6, 2}, {"under nothing read", 7, 9}, {"under the feature that took id 3", 8, 3}};
    // A feature row that reuses the group's id 3 hides the group from later rows.
    ASSERT_EQ(attach("Takes 3", 3, 1, false, &why), PQLIB_SUCCESS) << why;
    // Parent 2 is a feature, 9 was never read and 3 now names the feature Takes 3; each is refused
    // with the same reason text.
    for (const Bad& b : bad) {
        why.clear();
        EXPECT_EQ(attach(b.name, b.id, b.parentId, false, &why), PQLIB_ERROR) << b.name;
        EXPECT_EQ(why, "its parent " + std::to_string(b.parentId) + " is not a group read before it.") << b.name;
    }
    std::string order;
    // Roads' children in read order, with the nested group Kerbs kept between Edge and Centre.
    for (PQLIB_SYMBOLOGYFEATURE* f = table.root->firstChild->firstChild; f; f = f->next) order += f->symbology.name.str() + ";";
    EXPECT_EQ(order, "Edge;Kerbs;Centre;Takes 3;");
    // Kerb is the only child of Kerbs, the second child of Roads.
    EXPECT_STREQ(table.root->firstChild->firstChild->next->firstChild->symbology.name.c_str(), "Kerb");
}
