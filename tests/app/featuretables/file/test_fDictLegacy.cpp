// Dictionary files of formats 2 and 3, whose rows are fixed-size binary records: every record
// size loads into the same forest as the same table stored in format 4 (for what each size
// carries); texts that fill their fields; files that end inside a record in both modes; sizes
// without a layout; records whose parent or fields are wrong.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/featuretables/featureKeyin.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/file/fDict.h"
#include "app/featuretables/file/fDictLegacy.h"
#include "app/featuretables/file/ftmIORow.h"
#include "app/ground/mainSettings.h"
#include "app/log/comLog.h"
#include "app/log/errorMsg.h"
#include "app/log/mainMode.h"
#include "dictTestTable.h"
#include "host/hostCfg.h"
#include "host/hostUi.h"
#include "host/hostUiAnswers.h"
#include "pqlib/pqStatus.h"
#include "support/testHost.h"
#include "support/testSupport.h"

namespace {

// Builds dictionary files of formats 2 and 3 in memory from a feature tree, writes them to a
// temporary directory and loads them through fDict_loadDictionary, checking the result against the
// same tree saved and reloaded in format 4, the messages shown and what gets pasted. appendRecords
// walks the tree and has fDictLegacy_writeRecord emit one record per feature. legacyHeader then
// prefixes the checksummed header, whose record count is the counter the walk leaves behind, so
// the records must be built before the header. The LegacyDict fixture resets host, log and UI
// state around each test and feeds scripted answers to prompts. The LegacyRecord tests call the
// record writer and reader directly and check bytes at their offsets; Root owns a list and
// destroys it when it goes out of scope.
struct Root {
    PQLIB_SYMBOLOGYFEATURE* root = nullptr;
    explicit Root(PQLIB_SYMBOLOGYFEATURE* r) : root(r) {}
    ~Root() { featureTable_destroyList(&root); }
};

// Appends v as four bytes, least significant first; 512, for example, becomes the bytes 00 02 00
// 00.
void appendLE32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Header of an older file: the banner with its line count, the description, the stamps and the
// company, the header checksum, then the record size and the record count.
std::string legacyHeader(int format, uint32_t recordSize, uint32_t recordCount) {
    // The checksum below is computed over exactly this text, final newline included, so any change
    // to these lines must be made before the checksum is taken.
    std::string header = "Kestraline V" + std::to_string(format) +
                         " Kestraline : Version 3.00.01 MicroStation   (English);5\n"
                         "Old table\n1999-05-06 07:08:09 by carol.\n2001-02-03 04:05:06 by dave.\nAcme Surveys\n";
    // The checksum is cast to int32_t, so it is printed as a signed decimal on its own line.
    std::string out = header + std::to_string(static_cast<int32_t>(fDict_calcHeaderChecksum(header))) + "\n";
    // The record size and the record count follow the checksum line as raw little-endian words
    // with no separator between them.
    appendLE32(out, recordSize);
    appendLE32(out, recordCount);
    return out;
}

// Number of leading bytes overwritten as link slots: 32 for the current record and 16 for every
// older revision, matching the first field offsets checked in
// FieldsSitAtTheirOffsetsInEveryRevision.
size_t linkBytes(uint32_t recordSize) { return recordSize == FDICTLEGACY_SIZE_CURRENT ? 32 : 16; }

// The records of every feature below root in pre-order, ids counted from the root as a store
// numbers them.  The link slots get bytes of no meaning, as a memory image would carry.
void appendRecords(const PQLIB_SYMBOLOGYFEATURE* first, uint32_t parentId, uint32_t& counter, uint32_t recordSize,
                   std::string& out) {
    // Siblings are taken through next, and each feature's children are written straight after it,
    // so a parent always precedes its children and ids grow in file order.
    for (const PQLIB_SYMBOLOGYFEATURE* f = first; f; f = f->next) {
        // Pre-increment, so the first feature gets id 1 and id 0 is left for the root; callers
        // pass 0 as the parent id of top-level features.
        uint32_t id = ++counter;
        // fDictLegacy_writeRecord appends to out, so the record starts at the old size.
        size_t at = out.size();
        std::string error;
        // A failed ASSERT returns only from this call, so the outer walk carries on and the test
        // is still marked as failed.
        ASSERT_EQ(fDictLegacy_writeRecord(f, id, parentId, recordSize, out, &error), PQLIB_SUCCESS) << error;
        // Filling the link slots after the write means the loader must rebuild the tree from ids
        // and parent ids alone.
        std::memset(out.data() + at, 0xA5, linkBytes(recordSize));
        appendRecords(f->firstChild, id, counter, recordSize, out);
    }
}

// The root itself is not written; once the walk ends, the counter equals the number of records and
// becomes the header's count.
std::string legacyFile(int format, uint32_t recordSize, const PQLIB_SYMBOLOGYFEATURE* root) {
    std::string records;
    uint32_t counter = 0;
    appendRecords(root->firstChild, 0, counter, recordSize, records);
    return legacyHeader(format, recordSize, counter) + records;
}

// What each revision of the record can carry.
struct Carries {
    bool toggleWord;    // the Special_Flags word
    bool elmTypeInfo;   // the ElmType_Info text
};

// What a record without the toggle word reads as, and the keyin text does not restate: B-spline
// curves count as linear and cells are graphic cells.
void wordlessDefaults(PQLIB_SYMBOLOGYDIALOG& s) {
    // Both options are set on every feature of the old table, so a format 4 copy holds the values
    // that a record without the toggle word loads as.
    s.bsplineAsLinear = 1;
    s.sample.cellKind = PQSYMB_CELLKIND_GRAPHIC;
}

// A small table within the text sizes of the oldest record.  Without the toggle word a record
// reads as a row without Special_Flags, so the features then keep the options that word means.
PQLIB_SYMBOLOGYFEATURE* buildOldTable(Carries carries) {
    using namespace dicttest;
    PQLIB_SYMBOLOGYFEATURE* root = featureTable_createList("Old");
    PQLIB_SYMBOLOGYFEATURE* lines = addGroup(root, "Lines", FEATURE_FLAG_FOLDEROPEN, "Linework");
    addFeature(lines, "Edge", FEATURE_TYPE_LINEAR, 0, [](PQLIB_SYMBOLOGYDIALOG& s) {
        set(s.description, "Road edge; both sides");
        set(s.sample.levelName, "Road Edge");
        s.sample.colour = 3;
        s.sample.weight = 2;
        // The mask is cleared first so that only element types 3, 4 and 12 are set in the
        // comparison.
        std::memset(s.match.elementTypeMask, 0, sizeof s.match.elementTypeMask);
        s.match.elementTypeMask[3] = s.match.elementTypeMask[4] = s.match.elementTypeMask[12] = 1;
        s.match.rangeToggles[FEATURE_RANGE_COLOUR] = 1;
        set(s.colourRange, "1-5");
        s.checkOption = 2;
        wordlessDefaults(s);
    });
    addSeparator(lines);
    addFeature(lines, "Kerb", FEATURE_TYPE_LINEAR, FEATURE_FLAG_HIDDENINDRAFT, [](PQLIB_SYMBOLOGYDIALOG& s) {
        set(s.sample.levelName, "Kerb");
        // Sets every bit of the colour word, so the round trip has to carry all 32 bits of it.
        s.sample.colour = 0xFFFFFFFFu;
        wordlessDefaults(s);
    });
    PQLIB_SYMBOLOGYFEATURE* signs = addGroup(root, "Signs", FEATURE_FLAG_DROPDOWN);
    addFeature(signs, "Stop Sign", FEATURE_TYPE_CELL, 0, [carries](PQLIB_SYMBOLOGYDIALOG& s) {
        set(s.sample.levelName, "Signs");
        s.sample.elementType = 2;
        s.match.matchCellName = 1;
        set(s.sample.cellName, "STOP");
        wordlessDefaults(s);
        // A point cell: the keyin text leaves the kind out, only the toggle word holds it.
        if (carries.toggleWord) {
            s.bsplineAsLinear = 0;
            s.sample.cellKind = PQSYMB_CELLKIND_POINT;
            s.match.matchCellKind = 1;
            s.match.matchProportionalScale = 1;
            s.cellScaleMode = 2;
            s.textScaleMode = 0;
        }
    });
    addFeature(signs, "Label", FEATURE_TYPE_TEXT, FEATURE_FLAG_EXCLUDEDFROMDROPDOWN, [](PQLIB_SYMBOLOGYDIALOG& s) {
        set(s.sample.levelName, "Text");
        s.sample.elementType = 17;
        s.match.matchFontName = 1;
        set(s.sample.fontName, "Arial");
        s.match.matchTextHeight = 1;
        s.sample.textHeight = 2.5;
        wordlessDefaults(s);
    });
    // The hatch feature is added only for revisions that carry ElmType_Info, so tables for the
    // older sizes are built without it.
    if (carries.elmTypeInfo) {
        addFeature(root, "Hatching", FEATURE_TYPE_HATCH, 0, [](PQLIB_SYMBOLOGYDIALOG& s) {
            set(s.sample.levelName, "Hatch");
            s.hatchOptions = 5;
            s.match.matchHatchColour = 1;
            s.sample.hatch.colour = 7;
            s.match.elementTypeMask[6] = s.match.elementTypeMask[14] = 1;
            wordlessDefaults(s);
        });
    }
    // Ids are assigned before the table is written or saved, so both paths start from the same
    // numbered list.
    featureTable_addListIds(root);
    return root;
}

// The table name, description and TRICAD text are short literals that fit their fixed arrays; the
// features stay owned by the caller's Root.
FEATURETABLE_INFO infoFor(PQLIB_SYMBOLOGYFEATURE* root) {
    FEATURETABLE_INFO info{};
    std::strcpy(info.tableName, "Same");
    std::strcpy(info.description, "Old table");
    std::strcpy(info.tricadText, "TRICAD=False");
    info.features = root;
    return info;
}

class LegacyDict : public ::testing::Test {
protected:
    // The log directory is pointed into the temporary directory, and the scripted responder
    // answers prompts from whatever answers a test loads.
    void SetUp() override {
        kltest::resetHost();
        comLog_reset();
        errorMsg_closeLog();
        hostCfg_define("KESTRALINE_LOG_FILE_DIR", dir.path.string() + "/Logs/", HOSTCFG_LEVEL_USER);
        hostUi_setResponder(HostUiResponder::Scripted);
        mainMode_setGraphics(true);
    }
    // Graphics, UI and configuration are restored, so a test that switched graphics off cannot
    // affect the next one.
    void TearDown() override {
        errorMsg_closeLog();
        mainMode_setGraphics(true);
        hostUi_reset();
        hostCfg_reset();
    }
    // The fresh root is owned by out before loading starts, so a test can inspect loaded->root
    // even after the load has failed.
    int load(const std::string& path, std::unique_ptr<Root>& out) {
        out = std::make_unique<Root>(featureTable_createList("Loaded"));
        return fDict_loadDictionary(out->root, 0, path);
    }
    // Gives an empty string when nothing has been shown, so it can be streamed into assertion
    // messages safely.
    std::string lastMessage() { return hostUi_history().empty() ? "" : hostUi_history().back().text; }
    // The text holds lines of the form "key => value", as in the cases of
    // AFileThatEndsInsideARecord.
    void answer(const std::string& text) {
        std::string error;
        ASSERT_EQ(hostUiAnswers_loadText(text, "answers", &error), 0) << error;
    }
    // Loads the table as stored in format 4, for comparison.
    void loadAsFormatFour(PQLIB_SYMBOLOGYFEATURE* table, std::unique_ptr<Root>& out) {
        FEATURETABLE_INFO info = infoFor(table);
        std::string path = dir.file("Same.dict");
        // Saving and then reloading sends both sides of the comparison through the same loader, so
        // only the record decoding can differ.
        ASSERT_EQ(fDict_saveDictionary(&info, path, "Acme Surveys", 4), PQLIB_SUCCESS);
        ASSERT_EQ(load(path, out), PQLIB_SUCCESS) << lastMessage();
    }
    kltest::TempDir dir;
};

const std::string kImporting = "Importing Kestraline v%d dictionary file. This file will be converted to v4 when re-exported.";

// Replaces the placeholder with the format number; importing(3), for example, gives the notice
// with "v3" in it.
std::string importing(int format) {
    std::string text = kImporting;
    text.replace(text.find("%d"), 2, std::to_string(format));
    return text;
}

}  // namespace

// Builds each table, writes it as a legacy file of each record size and format, loads it, then
// saves the same tree in format 4 and compares the two forests.
TEST_F(LegacyDict, EveryRecordSizeLoadsLikeTheSameTableInFormatFour) {
    struct Case {
        uint32_t size;
        Carries carries;
        bool rich;  // the table with every kind of criterion
    };
    // One case per older record size with what that size carries, plus the current size twice:
    // once with the old table and once with the rich table.
    const Case cases[] = {
        {FDICTLEGACY_SIZE_1968, {false, false}, false},
        {FDICTLEGACY_SIZE_1976, {true, false}, false},
        {FDICTLEGACY_SIZE_2232, {true, true}, false},
        {FDICTLEGACY_SIZE_CURRENT, {true, true}, false},
        {FDICTLEGACY_SIZE_CURRENT, {true, true}, true},
    };
    for (const Case& c : cases) {
        // Formats 2 and 3 share the record layouts, so every size is tried with both banners.
        for (int format : {2, 3}) {
            SCOPED_TRACE("record size " + std::to_string(c.size) + ", format " + std::to_string(format) +
                         (c.rich ? ", rich table" : ""));
            // History is cleared for each pass because the test counts the messages shown.
            hostUi_reset();
            hostUi_setResponder(HostUiResponder::Scripted);
            // The source table is rebuilt and destroyed in every pass, since buildOldTable depends
            // on the case.
            Root table(c.rich ? dicttest::buildRichTable() : buildOldTable(c.carries));
            std::string path = dir.file("Old.dict");
            kltest::writeFile(path, legacyFile(format, c.size, table.root));

            std::unique_ptr<Root> legacy;
            ASSERT_EQ(load(path, legacy), PQLIB_SUCCESS) << lastMessage();
            // Only records of an earlier revision announce the conversion.
            if (c.size == FDICTLEGACY_SIZE_CURRENT) {
                EXPECT_TRUE(hostUi_history().empty()) << lastMessage();
            } else {
                ASSERT_EQ(hostUi_history().size(), 1u);
                EXPECT_EQ(lastMessage(), importing(format));
            }
            std::unique_ptr<Root> current;
            loadAsFormatFour(table.root, current);
            // Only the children are compared, since the two roots come from separate createList
            // calls.
            dicttest::expectSameForest(current->root->firstChild, legacy->root->firstChild);
            // The feature count must survive too, so no record may be dropped or added.
            EXPECT_EQ(featureTable_getListSize(legacy->root), featureTable_getListSize(table.root));
        }
    }
}

// Fills the name and description of the oldest record exactly, and pads the keyin text to the end
// of its record, then checks that the reader still stops at each field boundary.
TEST_F(LegacyDict, TextsThatFillTheirFieldsEndWithTheField) {
    // In the 1968-byte record the name has 64 bytes and the description 128; texts of exactly
    // that length have no terminator, and the fields after them are still read as their own.
    const std::string name(64, 'N'), description(127, 'd');
    Root table(featureTable_createList("Full"));
    PQLIB_SYMBOLOGYFEATURE* group = dicttest::addGroup(table.root, name.c_str(), 0, (description + "D").c_str());
    dicttest::addFeature(group, "Edge", FEATURE_TYPE_LINEAR, 0, [](PQLIB_SYMBOLOGYDIALOG& s) {
        dicttest::set(s.sample.levelName, "Road Edge");
        wordlessDefaults(s);
    });
    dicttest::addFeature(group, "Kerb", FEATURE_TYPE_LINEAR, 0, [](PQLIB_SYMBOLOGYDIALOG& s) {
        dicttest::set(s.sample.levelName, "Kerb");
        wordlessDefaults(s);
    });
    // The keyin text is the last field of a record: padded with blanks to its full 1360 bytes
    // (line feeds are not stored) it runs up to the first byte of the next record.
    const std::string original = group->firstChild->symbology.keyin;
    std::string keyin = original;
    size_t lineFeeds = std::count(keyin.begin(), keyin.end(), '\n');
    // There must be room to pad; only characters other than line feeds count toward the 1360
    // bytes.
    ASSERT_LT(keyin.size() - lineFeeds, 1360u);
    // For example, a keyin of 20 characters with 2 line feeds is resized to 1362, which stores as
    // 1360 bytes.
    keyin.resize(1360 + lineFeeds, ' ');
    dicttest::set(group->firstChild->symbology.keyin, keyin.c_str());
    std::string path = dir.file("Full.dict");
    const std::string bytes = legacyFile(3, FDICTLEGACY_SIZE_1968, table.root);
    // The file holds the group, the edge and the kerb in that order, so the edge's record ends
    // where the last record begins.
    const size_t edgeEnd = bytes.size() - FDICTLEGACY_SIZE_1968;  // the kerb's record follows
    // The last byte of the edge's record is a blank from the padding, not a terminator.
    ASSERT_EQ(bytes[edgeEnd - 1], ' ');
    kltest::writeFile(path, bytes);

    std::unique_ptr<Root> loaded;
    ASSERT_EQ(load(path, loaded), PQLIB_SUCCESS) << lastMessage();
    const PQLIB_SYMBOLOGYFEATURE* g = loaded->root->firstChild;
    ASSERT_NE(g, nullptr);
    // The name is read as exactly 64 bytes, without running into the description that follows it.
    EXPECT_EQ(std::string(g->symbology.name), name);
    EXPECT_EQ(std::string(g->symbology.description), description + "D");
    ASSERT_NE(g->firstChild, nullptr);
    EXPECT_STREQ(g->firstChild->symbology.name, "Edge");
    EXPECT_EQ(std::string(g->firstChild->symbology.keyin), original);
    ASSERT_NE(g->firstChild->next, nullptr);
    EXPECT_STREQ(g->firstChild->next->symbology.name, "Kerb");
}

// Cuts a format 3 file short and checks the prompt, the log and what is pasted, with graphics on
// and off.
TEST_F(LegacyDict, AFileThatEndsInsideARecord) {
    Root table(buildOldTable({true, false}));
    const std::string whole = legacyFile(3, FDICTLEGACY_SIZE_1976, table.root);
    // getListSize leaves the root out, just as the writer does, so this equals the header's record
    // count.
    const size_t records = featureTable_getListSize(table.root);  // root excluded
    // The header length is whatever the file holds beyond the records.
    const size_t headerSize = whole.size() - records * FDICTLEGACY_SIZE_1976;
    std::string path = dir.file("Short.dict");
    const std::string corrupt = "WARNING: File\n'" + path + "'\nappears to be corrupt. It contains less data than expected.";
    // Cut inside the fourth record: three whole records remain (the group, the edge, the separator).
    const std::string cut = whole.substr(0, headerSize + 3 * FDICTLEGACY_SIZE_1976 + 100);
    // The count says far more records than the file has: the same question, nothing read beyond.
    std::string overcounted = whole.substr(0, headerSize + 3 * FDICTLEGACY_SIZE_1976);
    // The record count is the last four bytes of the header.
    overcounted.replace(headerSize - 4, 4, std::string("\xff\xff\xff\x7f", 4));
    // The bytes are held by reference; both strings outlive the cases.
    struct Case {
        const char* what;
        const std::string& bytes;
        bool graphics;
        const char* answers;
        int status;
        size_t kept;  // features pasted
    };
    // Declining pastes nothing, while accepting pastes the three whole records. With no answer
    // loaded, the prompt counts as declined; without graphics there is no prompt and the load
    // fails.
    const Case cases[] = {
        {"graphics, declined", cut, true, "featureTables.continueShortDict => No\n", PQLIB_ERROR, 0},
        {"graphics, accepted", cut, true, "featureTables.continueShortDict => Yes\n", PQLIB_SUCCESS, 3},
        {"graphics, count far too large, accepted", overcounted, true, "featureTables.continueShortDict => Yes\n",
         PQLIB_SUCCESS, 3},
        {"graphics, count far too large, declined", overcounted, true, "", PQLIB_ERROR, 0},
        {"no graphics", cut, false, "", PQLIB_ERROR, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hostUi_reset();
        // Answers left from the previous case are cleared, so an empty answers text really means
        // none.
        hostUiAnswers_clear();
        hostUi_setResponder(c.graphics ? HostUiResponder::Scripted : HostUiResponder::None);
        mainMode_setGraphics(c.graphics);
        errorMsg_closeLog();
        // The log is closed and deleted, so the checks read only this case's lines.
        std::filesystem::remove(errorMsg_logPath());
        if (*c.answers) answer(c.answers);
        kltest::writeFile(path, c.bytes);
        std::unique_ptr<Root> loaded;
        EXPECT_EQ(load(path, loaded), c.status);
        EXPECT_EQ(featureTable_getListSize(loaded->root), c.kept);
        if (c.graphics) {
            // The import notice comes first, then the corrupt-file warning with its question.
            ASSERT_EQ(hostUi_history().size(), 2u);
            EXPECT_EQ(hostUi_history()[0].text, importing(3));
            EXPECT_EQ(hostUi_history()[1].text, corrupt + "\n\nContinue loading ?");
        } else {
            EXPECT_TRUE(hostUi_history().empty());
            errorMsg_closeLog();
            // In the log the same warning appears on one line, with its line breaks turned into
            // blanks, and without the question.
            std::string log = kltest::readFile(errorMsg_logPath());
            std::string oneLine = corrupt;
            for (char& ch : oneLine)
                if (ch == '\n') ch = ' ';
            EXPECT_NE(log.find(oneLine + "\n"), std::string::npos) << log;
            EXPECT_EQ(log.find("Continue loading"), std::string::npos) << log;
        }
        // The kept tree is the Lines group holding Edge, with nothing after the group, since Signs
        // lay beyond the cut.
        if (c.kept) {
            const PQLIB_SYMBOLOGYFEATURE* lines = loaded->root->firstChild;
            ASSERT_NE(lines, nullptr);
            EXPECT_STREQ(lines->symbology.name, "Lines");
            ASSERT_NE(lines->firstChild, nullptr);
            EXPECT_STREQ(lines->firstChild->symbology.name, "Edge");
            EXPECT_EQ(lines->next, nullptr);
        }
    }
}

// Record sizes with no layout are refused with one warning that gives the format and size, and
// ends with the support address only when one is configured.
TEST_F(LegacyDict, RecordSizesWithoutALayoutAreRefused) {
    std::string path = dir.file("Odd.dict");
    // The configured address is saved and restored after the loop, since each case overwrites it.
    const std::string saved = gSettings.cfg.cTechSupportUrlA;
    struct Case {
        int format;
        uint32_t size;
        const char* url;
        std::string message;
    };
    const Case cases[] = {
        {3, 1000, "https://support.example/kl/",
         "WARNING: Unknown file format for Kestraline v3 file revision v1000. This file can not be loaded.\n\n"
         "Please contact Norvane Technical Support:\n https://support.example/kl/"},
        {2, 1972, "",
         "WARNING: Unknown file format for Kestraline v2 file revision v1972. This file can not be loaded.\n\n"
         "Please contact Norvane Technical Support."},
        // Larger than any record: refused while the header is read.
        {3, FDICTLEGACY_SIZE_CURRENT + 1, "https://support.example/kl/",
         "WARNING: Unknown file format for Kestraline v3 file revision v27313. This file can not be loaded.\n\n"
         "Please contact Norvane Technical Support:\n https://support.example/kl/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        hostUi_reset();
        hostUi_setResponder(HostUiResponder::Scripted);
        std::strcpy(gSettings.cfg.cTechSupportUrlA, c.url);
        // The header declares one record and exactly that many zero bytes follow, so the unknown
        // size is the only fault in the file.
        kltest::writeFile(path, legacyHeader(c.format, c.size, 1) + std::string(c.size, '\0'));
        std::unique_ptr<Root> loaded;
        EXPECT_EQ(load(path, loaded), PQLIB_ERROR);
        EXPECT_EQ(lastMessage(), c.message);
        EXPECT_EQ(hostUi_history().size(), 1u);
        // A refused file leaves the target list empty.
        EXPECT_EQ(loaded->root->firstChild, nullptr);
    }
    std::strcpy(gSettings.cfg.cTechSupportUrlA, saved.c_str());
}

// Each bad parent or bad field fails the whole load with the corrupt-file warning, and leaves
// nothing pasted from the records that were valid.
TEST_F(LegacyDict, RecordsThatCannotBeReadOrPlacedAreRefusedWithNothingPasted) {
    Root table(featureTable_createList("Bad"));
    PQLIB_SYMBOLOGYFEATURE* g = dicttest::addGroup(table.root, "Group");
    PQLIB_SYMBOLOGYFEATURE* f = dicttest::addFeature(g, "Edge", FEATURE_TYPE_LINEAR, 0, [](PQLIB_SYMBOLOGYDIALOG& s) {
        dicttest::set(s.sample.levelName, "Road Edge");
    });
    // Records of the current size, each (feature, id, parent id), in the order given.
    using Row = std::tuple<const PQLIB_SYMBOLOGYFEATURE*, uint32_t, uint32_t>;
    // Writes records back to back with the given ids and leaves the link slots as written; the
    // header is added later.
    auto records = [](const std::vector<Row>& rows) {
        std::string out;
        std::string error;
        for (const auto& [feature, id, parentId] : rows)
            EXPECT_EQ(fDictLegacy_writeRecord(feature, id, parentId, FDICTLEGACY_SIZE_CURRENT, out, &error), PQLIB_SUCCESS)
                << error;
        return out;
    };
    // The strings start at the first record, so the second record begins one record size in.
    const uint32_t second = FDICTLEGACY_SIZE_CURRENT;  // where the second record begins
    std::string badType = records({{g, 1, 0}, {f, 2, 1}});
    const char type200[4] = {static_cast<char>(200), 0, 0, 0};
    // Offset 44 of the current layout holds the element type, as the offset test shows; 200 is
    // written there as a little-endian word.
    std::memcpy(badType.data() + second + 44, type200, 4);
    std::string badTypes = records({{g, 1, 0}, {f, 2, 1}});
    // "3-x" plus its terminator is four bytes written over the Match_Types text of the second
    // record.
    std::memcpy(badTypes.data() + second + 564, "3-x", 4);  // the Match_Types field
    struct Case {
        const char* what;
        std::string records;
    };
    // Parents must be earlier group records: an unknown id, a parent that comes later in the file,
    // and a feature used as a parent are each refused.
    const Case cases[] = {
        {"parent id of no record", records({{g, 1, 0}, {f, 2, 7}})},
        {"parent read after the record", records({{f, 1, 2}, {g, 2, 0}})},
        {"parent that is a feature", records({{g, 1, 0}, {f, 2, 1}, {f, 3, 2}})},
        {"type that names no element type", badType},
        {"unreadable element types", badTypes},
    };
    std::string path = dir.file("Bad.dict");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hostUi_reset();
        hostUi_setResponder(HostUiResponder::Scripted);
        // The header count is taken from the byte length, so it always matches the records given.
        uint32_t count = static_cast<uint32_t>(c.records.size() / FDICTLEGACY_SIZE_CURRENT);
        kltest::writeFile(path, legacyHeader(3, FDICTLEGACY_SIZE_CURRENT, count) + c.records);
        std::unique_ptr<Root> loaded;
        EXPECT_EQ(load(path, loaded), PQLIB_ERROR);
        // Every case gives the same warning and nothing else; records of the current size show no
        // import notice.
        EXPECT_EQ(lastMessage(), "WARNING: File\n'" + path + "'\nappears to be corrupt. It contains less data than expected.");
        EXPECT_EQ(hostUi_history().size(), 1u);
        EXPECT_EQ(loaded->root->firstChild, nullptr);
    }
}

// Writes a group that claims id 0 and a feature whose parent is 0; the loader treats 0 as the
// table itself.
TEST_F(LegacyDict, ARecordClaimingTheTablesOwnIdDoesNotTakeItsPlace) {
    Root table(featureTable_createList("Zero"));
    PQLIB_SYMBOLOGYFEATURE* g = dicttest::addGroup(table.root, "Group");
    PQLIB_SYMBOLOGYFEATURE* f = dicttest::addFeature(g, "Edge", FEATURE_TYPE_LINEAR, 0, nullptr);
    std::string bytes, error;
    ASSERT_EQ(fDictLegacy_writeRecord(g, 0, 0, FDICTLEGACY_SIZE_CURRENT, bytes, &error), PQLIB_SUCCESS) << error;
    ASSERT_EQ(fDictLegacy_writeRecord(f, 2, 0, FDICTLEGACY_SIZE_CURRENT, bytes, &error), PQLIB_SUCCESS) << error;
    const std::string path = dir.file("Zero.dict");
    kltest::writeFile(path, legacyHeader(3, FDICTLEGACY_SIZE_CURRENT, 2) + bytes);
    std::unique_ptr<Root> loaded;
    ASSERT_EQ(load(path, loaded), PQLIB_SUCCESS) << lastMessage();
    // The feature of parent 0 stands at the top of the table, beside the group, not inside it.
    const PQLIB_SYMBOLOGYFEATURE* first = loaded->root->firstChild;
    ASSERT_NE(first, nullptr);
    // The group has no children, so the feature did not attach to the record that claimed id 0.
    EXPECT_EQ(first->firstChild, nullptr);
    ASSERT_NE(first->next, nullptr);
    EXPECT_STREQ(first->next->symbology.name, "Edge");
}

// The writer refuses a name too long for the oldest layout and an unknown size, and in both cases
// leaves the output untouched; the reader refuses a view whose length matches no layout.
TEST(LegacyRecord, WriterAndReaderRefuseWhatNoLayoutHolds) {
    Root table(featureTable_createList("T"));
    const std::string name = "A name longer than sixty-four bytes does not fit the oldest revision";
    PQLIB_SYMBOLOGYFEATURE* f = dicttest::addFeature(table.root, name.c_str(), FEATURE_TYPE_LINEAR, 0, nullptr);
    std::string out = "kept";
    std::string error;
    EXPECT_EQ(fDictLegacy_writeRecord(f, 1, 0, FDICTLEGACY_SIZE_1968, out, &error), PQLIB_ERROR);
    EXPECT_EQ(error, "The Feature of '" + name + "' needs " + std::to_string(name.size()) +
                         " bytes; a record of 1968 bytes holds 64.");
    EXPECT_EQ(fDictLegacy_writeRecord(f, 1, 0, 2000, out, &error), PQLIB_ERROR);
    EXPECT_EQ(error, "No record layout has 2000 bytes.");
    EXPECT_EQ(out, "kept");

    // The record is appended after the four bytes "kept", so it starts at offset 4.
    ASSERT_EQ(fDictLegacy_writeRecord(f, 1, 0, FDICTLEGACY_SIZE_CURRENT, out, &error), PQLIB_SUCCESS) << error;
    EXPECT_EQ(out.size(), 4u + FDICTLEGACY_SIZE_CURRENT);
    auto record = std::make_unique<PQLIB_SYMBOLOGYFEATURE>();
    // 99 is set beforehand so the check shows that the reader overwrote the parent id.
    uint32_t parent = 99;
    std::string_view bytes(out.data() + 4, FDICTLEGACY_SIZE_CURRENT);
    // The reader chooses the layout from the view's length alone; one byte short of the current
    // size matches none.
    EXPECT_EQ(fDictLegacy_readRecord(bytes.substr(0, 2231), record.get(), &parent, '.', '.', &error), PQLIB_ERROR);
    EXPECT_EQ(error, "No record layout has 2231 bytes.");
    ASSERT_EQ(fDictLegacy_readRecord(bytes, record.get(), &parent, '.', '.', &error), PQLIB_SUCCESS) << error;
    EXPECT_EQ(parent, 0u);
    EXPECT_EQ(record->id, 1u);
    EXPECT_STREQ(record->symbology.keyin, f->symbology.keyin);
}

// Writes one feature at each record size and checks the bytes at the offset of every field that
// size carries.
TEST(LegacyRecord, FieldsSitAtTheirOffsetsInEveryRevision) {
    Root table(featureTable_createList("T"));
    PQLIB_SYMBOLOGYFEATURE* f =
        dicttest::addFeature(table.root, "Edge", FEATURE_TYPE_LINEAR, FEATURE_FLAG_HIDDENINDRAFT, [](PQLIB_SYMBOLOGYDIALOG& s) {
            dicttest::set(s.description, "Road edge");
            dicttest::set(s.sample.levelName, "Road Edge");
            s.sample.elementType = 4;
            std::memset(s.match.elementTypeMask, 0, sizeof s.match.elementTypeMask);
            s.match.elementTypeMask[3] = s.match.elementTypeMask[4] = 1;
            s.match.rangeToggles[FEATURE_RANGE_COLOUR] = 1;
            dicttest::set(s.colourRange, "1-5");
            s.match.matchModel = 1;
            dicttest::set(s.modelTemplate, "Site*");
        });
    auto le32 = [](uint32_t v) {
        std::string out;
        appendLE32(out, v);
        return out;
    };
    std::vector<std::string> columns;
    // The format 4 row supplies the Special_Flags value, with the same id 7 and parent 3, that the
    // records must store as a word.
    ASSERT_EQ(ftmIORow_buildRowExt(f, 7, 3, columns), PQLIB_SUCCESS);
    const std::string special = le32(static_cast<uint32_t>(std::stoll(columns[FTMIO_SPECIALFLAGS])));
    // (offset, bytes) of each field; a text is followed by a NUL unless it fills its field.
    struct Field {
        uint32_t offset;
        std::string bytes;
    };
    struct Case {
        uint32_t size;
        std::vector<Field> fields;
    };
    // The expected texts carry their terminating NUL, so their lengths are given explicitly.
    const std::string name("Edge\0", 5), description("Road edge\0", 10), types("3-4\0", 4);
    const std::string extra = "range:co=1-5;regex=0;" + std::string(1, '\0');
    const std::string model = std::string("Model=\"Site*\";") + '\0';
    const std::string keyin = "lv=Road Edge;";
    // The current layout puts the words 512, id, parent and element type at 32 to 44 and the texts
    // further on. Older layouts start at 16; 1976 adds Special_Flags and a zero word after the
    // keyin text, and 2232 adds the model text after those.
    const Case cases[] = {
        {FDICTLEGACY_SIZE_CURRENT,
         {{32, le32(512)}, {36, le32(7)}, {40, le32(3)}, {44, le32(4)}, {48, special}, {52, name}, {308, description},
          {564, types}, {1076, model}, {5172, extra}, {19120, keyin}}},
        {FDICTLEGACY_SIZE_1968,
         {{16, le32(512)}, {20, le32(7)}, {24, le32(3)}, {28, le32(4)}, {32, name}, {96, description}, {224, types},
          {352, extra}, {608, keyin}}},
        {FDICTLEGACY_SIZE_1976,
         {{16, le32(512)}, {20, le32(7)}, {24, le32(3)}, {28, le32(4)}, {32, name}, {96, description}, {224, types},
          {352, extra}, {608, keyin}, {1968, special}, {1972, le32(0)}}},
        {FDICTLEGACY_SIZE_2232,
         {{16, le32(512)}, {20, le32(7)}, {24, le32(3)}, {28, le32(4)}, {32, name}, {96, description}, {224, types},
          {352, extra}, {608, keyin}, {1968, special}, {1972, le32(0)}, {1976, model}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::string record, error;
        ASSERT_EQ(fDictLegacy_writeRecord(f, 7, 3, c.size, record, &error), PQLIB_SUCCESS) << error;
        // The record starts in an empty string, so its length must equal the layout size exactly.
        ASSERT_EQ(record.size(), c.size);
        for (const Field& field : c.fields)
            EXPECT_EQ(record.substr(field.offset, field.bytes.size()), field.bytes) << "at offset " << field.offset;
    }
}
