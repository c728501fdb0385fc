// Stored feature tables: table names, backup numbering, importing through the cache, storing
// with its backup and its fallback to the cache folder, lists of tables, creating, renaming
// and deleting tables, clearing the cache, and the database side of the storage switch.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTableStore.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/file/fDict.h"
#include "app/featuretables/file/fDictCache.h"
#include "app/featuretables/file/fileDict.h"
#include "app/featuretables/file/fileDictCache.h"
#include "app/featuretables/file/fileTableJson.h"
#include "app/featuretables/ftmStorage.h"
#include "app/ground/mainSettings.h"
#include "app/log/mainMode.h"
#include "dictTestTable.h"
#include "host/hostCfg.h"
#include "host/hostUi.h"
#include "host/hostUiAnswers.h"
#include "pqlib/pqStatus.h"
#include "support/testHost.h"
#include "support/testSupport.h"

namespace fs = std::filesystem;

namespace {

// Tests drive the storage layer against a fresh temporary folder: the fixture points the cache
// setting at a Cache subfolder, makes Std/Transport the active discipline in file storage, caps
// backups at three and scripts the host UI so that messages land in a history the tests read back.
// infoFor fills a table header around a feature tree, and writeTable builds the rich test table,
// saves it at the path ftmStorage_getTablePath gives and frees the tree, so most tests start from
// real files on disk. Tests then check files, cache stamps and the exact text of the last message.
// TearDown frees the shared forest and info list and restores the global storage type, discipline,
// backup cap, UI and configuration, because every test shares them.
FEATURETABLE_INFO infoFor(PQLIB_SYMBOLOGYFEATURE* root, const char* name, const char* modified) {
    FEATURETABLE_INFO info{};
    // info{} zeroed every byte, so copying at most size - 1 characters keeps the final terminator
    // and a long name is cut rather than overrunning the field.
    std::strncpy(info.tableName, name, sizeof info.tableName - 1);
    std::strcpy(info.description, "Description of table");
    std::strcpy(info.created, "2026-01-02 03:04:05 by alice.");
    // The modified stamp is what import compares with the cache's stamp, so callers vary it to
    // force or avoid a re-read of the file.
    std::strncpy(info.modified, modified, sizeof info.modified - 1);
    info.dictMajor = 1;
    std::strcpy(info.tricadText, "TRICAD=False");
    // The header only points at the tree; writeTable frees the tree itself once it is saved.
    info.features = root;
    return info;
}

class TableStorage : public ::testing::Test {
protected:
    void SetUp() override {
        kltest::resetHost();
        // The scripted responder records each message instead of prompting, which is what
        // lastMessage and hostUi_history read.
        hostUi_setResponder(HostUiResponder::Scripted);
        mainMode_setGraphics(true);
        // The trailing slash does not survive into fDictCache_getCacheRoot, which ClearingTheCache
        // expects to equal the folder without it.
        hostCfg_define("KESTRALINE_CACHE_DIR", dir.file("Cache") + "/", HOSTCFG_LEVEL_USER);
        // The discipline folder must exist before any table can be saved into it.
        fs::create_directories(dir.file("Std/Transport"));
        ftmStorage_setStorageType(FTM_STORAGE_FILE);
        ftmStorage_setActiveDiscipline(dir.file("Std/Transport"), "Transport");
        // With a cap of three, the two explicit backups and the delete in
        // BackupCopiesMovesAndReportsMissingSource land in Roads_1, Roads_2 and Roads_3.
        gSettings.cfg.iTableBackupMax = 3;
    }
    // Storage type is set back to file because DatabaseStorageWithoutADatabaseFailsClearly
    // switches it to database.
    void TearDown() override {
        featureTable_destroyList(&forest);
        pqList_destroy(&list);
        ftmStorage_setActiveDiscipline("", "");
        ftmStorage_setStorageType(FTM_STORAGE_FILE);
        // A cap of 0 is the unnumbered case: BackupNumbering shows it yields the plain T.dict
        // name.
        gSettings.cfg.iTableBackupMax = 0;
        hostUi_reset();
        hostCfg_reset();
    }
    // Writes the rich table as <name>.dict in the discipline folder.
    void writeTable(const char* name, const char* modified, bool extraFeature = false) {
        PQLIB_SYMBOLOGYFEATURE* root = dicttest::buildRichTable(name);
        // The extra group is appended last, so a later import can prove it re-read the file by
        // finding "Added Later" as the last sibling.
        if (extraFeature) dicttest::addGroup(root, "Added Later");
        FEATURETABLE_INFO info = infoFor(root, name, modified);
        std::string path;
        // ASSERT inside a void helper returns only from the helper, so the calling test carries on
        // after a failure here.
        ASSERT_EQ(ftmStorage_getTablePath(path, name), PQLIB_SUCCESS);
        ASSERT_EQ(fDict_saveDictionary(&info, path, "Acme", 4), PQLIB_SUCCESS);
        // The header still points at the freed tree but goes out of scope unused.
        featureTable_destroyList(&root);
    }
    // An empty history gives an empty string, so a missing message fails an expectation instead of
    // calling back() on an empty container.
    std::string lastMessage() { return hostUi_history().empty() ? "" : hostUi_history().back().text; }
    std::string cachePath(const char* table) {
        std::string p;
        // EXPECT rather than ASSERT because the helper returns a value; on failure the returned
        // path is empty.
        EXPECT_EQ(fDict_getCachePath(p, table, "Transport"), PQLIB_SUCCESS);
        return p;
    }
    kltest::TempDir dir;
    PQLIB_SYMBOLOGYFEATURE* forest = nullptr;
    // Created with the fixture and freed in TearDown, so each test starts with an empty info list.
    PQLIB_LINKEDLISTNODE* list = featureTableInfo_createList();
};

}  // namespace

// Plain test without the fixture: name checking touches no storage.
TEST(TableNames, Rules) {
    const std::string space = "Table Name 'Road Edge' is invalid.\n\nFeature Table names can not contain a space.";
    const std::string apostrophe = "Table Name 'Road's' is invalid.\n\nFeature Table names can not contain an apostrophe.";
    auto reserved = [](const char* n) {
        return std::string("The Table Name '") + n +
               "' is a reserved word in Kestraline.\n\nReserved words are used for by Kestraline or the database vendor to store extra information unreleated to Feature Tables. Please choose another table name to continue.";
    };
    // Twenty-five characters is already too long, while the first case shows twenty-four is
    // accepted.
    const std::string tooLong = "Table name: '" + std::string(25, 'T') +
                                "' is too long.\n\nFeature Tables must be less than 25 characters, in order to support all database applications. You can put more information in the 'Description' field if necessary.";
    struct Case {
        std::string name;
        std::string message;  // empty: valid
    };
    // Reserved words match regardless of case: the list passed below holds lowercase "index", yet
    // "INDEX" is rejected, and both spellings of suggested_features are refused.
    const Case cases[] = {
        {std::string(24, 'T'), ""},
        {"Roads_2026", ""},
        {std::string(25, 'T'), tooLong},
        {"Road Edge", space},
        {"Road's", apostrophe},
        {"suggested_features", reserved("suggested_features")},
        {"Suggested_Features", reserved("Suggested_Features")},
        {"INDEX", reserved("INDEX")},
        {"", "Table Name '' is invalid.\n\nFeature Table names can not be empty."},
        {"../Other", "Table Name '../Other' is invalid.\n\nFeature Table names can not contain any of the characters / \\ : * ? \" < > |."},
        {"a\\b", "Table Name 'a\\b' is invalid.\n\nFeature Table names can not contain any of the characters / \\ : * ? \" < > |."},
    };
    for (const Case& c : cases) {
        // The sentinel proves valid names overwrite the message with an empty string rather than
        // leaving it alone.
        std::string message = "unchanged";
        // The returned verdict must agree with whether a message was produced.
        EXPECT_EQ(ftm_isValidTableName(c.name.c_str(), {"index", "user"}, &message), c.message.empty()) << c.name;
        EXPECT_EQ(message, c.message) << c.name;
    }
}

TEST_F(TableStorage, BackupNumbering) {
    const std::string backup = dir.file("Backup");
    struct Case {
        const char* what;
        int max;
        // Files are written in this order with rising timestamps, so list order is age order.
        std::vector<std::string> present;  // oldest first
        std::string next;
    };
    // Below the cap the next free number is used, compared as numbers (T_10 then T_11, not
    // letters); at or above the cap the oldest file is reused, e.g. T_2 written first wins over
    // T_1 and T_3; names that are not T_<number>.dict are ignored; a cap of 0 or less means the
    // plain name.
    const Case cases[] = {
        {"none yet", 3, {}, "T_1.dict"},
        {"some", 3, {"T_1.dict", "T_2.dict"}, "T_3.dict"},
        {"numbers, not letters", 20, {"T_9.dict", "T_10.dict"}, "T_11.dict"},
        {"the maximum reached", 3, {"T_2.dict", "T_1.dict", "T_3.dict"}, "T_2.dict"},
        {"more than the maximum", 3, {"T_4.dict", "T_3.dict", "T_1.dict", "T_2.dict"}, "T_4.dict"},
        {"other tables do not count", 2, {"T_1.dict", "TT_1.dict", "T_x.dict", "T_1.dict.bak"}, "T_2.dict"},
        {"no maximum", 0, {"T_1.dict"}, "T.dict"},
        {"negative maximum", -1, {}, "T.dict"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder so files from the previous case do not count.
        fs::remove_all(backup);
        fs::create_directories(backup);
        // Starting ten hours back and stepping five minutes keeps every stamp in the past and
        // strictly increasing.
        auto time = fs::file_time_type::clock::now() - std::chrono::hours(10);
        for (const std::string& name : c.present) {
            kltest::writeFile(backup + "/" + name, name);
            fs::last_write_time(backup + "/" + name, time);
            time += std::chrono::minutes(5);
        }
        EXPECT_EQ(featureTableStore_nextBackupName("T", backup, c.max), c.next);
    }
}

TEST_F(TableStorage, BackupCopiesMovesAndReportsMissingSource) {
    writeTable("Roads", "2026-02-03 by bob.");
    std::string table;
    ASSERT_EQ(ftmStorage_getTablePath(table, "Roads"), PQLIB_SUCCESS);
    std::string original = kltest::readFile(table);
    const std::string backupDir = dir.file("Std/Transport/Backup");
    ASSERT_EQ(featureTable_backup("Roads", false, true), PQLIB_SUCCESS);
    // The second backup takes _2 because _1 now exists; the table file itself stays in place.
    ASSERT_EQ(featureTable_backup("Roads", false, true), PQLIB_SUCCESS);
    EXPECT_EQ(kltest::readFile(backupDir + "/Roads_1.dict"), original);
    EXPECT_EQ(kltest::readFile(backupDir + "/Roads_2.dict"), original);
    EXPECT_TRUE(fs::exists(table));

    // Deleting moves the file into the backups.
    std::string message;
    // Deleting moves the table into the backup numbering, taking the third slot.
    ASSERT_EQ(fileDict_deleteFeatureTable("Roads", &message), PQLIB_SUCCESS);
    EXPECT_FALSE(fs::exists(table));
    EXPECT_EQ(kltest::readFile(backupDir + "/Roads_3.dict"), original);

    // With the table gone the backup has no source and reports it, because the last argument is
    // true.
    EXPECT_EQ(featureTable_backup("Roads", false, true), PQLIB_ERROR);
    EXPECT_EQ(lastMessage(), "ERROR: Couldn't find original Dictionary File for backup:\n '" + table + "'");
    // History is cleared so the next check sees only what the silent call produces.
    hostUi_reset();
    // Same missing source but last argument false: failure is returned with no message.
    EXPECT_EQ(featureTable_backup("Roads", false, false), PQLIB_ERROR);
    EXPECT_TRUE(hostUi_history().empty());
    EXPECT_EQ(fileDict_deleteFeatureTable("Roads", &message), PQLIB_ERROR);
    EXPECT_EQ(message, "ERROR: Couldn't find Feature Table:\n '" + table + "'");

    // A Backup folder that cannot be made.
    writeTable("Roads", "x by y.");
    fs::remove_all(backupDir);
    // A plain file at the folder's path makes creating the backup folder fail.
    kltest::writeFile(backupDir, "a file where the folder should be");
    EXPECT_EQ(featureTable_backup("Roads", false, true), PQLIB_ERROR);
    EXPECT_EQ(lastMessage(), "ERROR: Dictionary File Backup directory cannot be created.\n\nCheck the write permissions for the directory:\n '" +
                                 backupDir + "'");
}

TEST_F(TableStorage, ImportUsesTheCacheWhileTheStampsAgree) {
    writeTable("Roads", "2026-02-03 10:00:00 by bob.");
    // Only the name is filled in; import fills in the features and the cache stamp.
    FEATURETABLE_INFO info{};
    std::strcpy(info.tableName, "Roads");
    ASSERT_EQ(featureTable_importTable(&info, &forest, "Transport"), PQLIB_SUCCESS) << lastMessage();
    EXPECT_EQ(info.features, forest);
    EXPECT_STREQ(forest->symbology.name, "Roads");
    EXPECT_STREQ(forest->symbology.description, "Description of table");
    // The first import wrote the cache and records the table's own modified stamp as the cache
    // stamp.
    EXPECT_STREQ(info.cacheModified, "2026-02-03 10:00:00 by bob.");
    ASSERT_TRUE(fs::exists(cachePath("Roads")));
    EXPECT_EQ(fileDict_getCacheDates("Roads", "Transport"), "2026-02-03 10:00:00 by bob.");
    PQLIB_SYMBOLOGYFEATURE* expected = dicttest::buildRichTable();
    dicttest::expectSameForest(forest->firstChild, expected->firstChild);

    // The same stamp: the cache is read, not the table's file (whose rows are now damaged).
    std::string table;
    ftmStorage_getTablePath(table, "Roads");
    std::string bytes = kltest::readFile(table);
    // The replacement keeps the same length, so the file's layout is intact and only a feature's
    // text differs; reading the file would show up as a forest mismatch.
    bytes.replace(bytes.find("Road Edge"), 9, "Road Edgf");
    kltest::writeFile(table, bytes);
    featureTable_destroyList(&forest);
    // The header is reused and the file's stamp is unchanged, so the cache is read and no message
    // appears.
    ASSERT_EQ(featureTable_importTable(&info, &forest, "Transport"), PQLIB_SUCCESS);
    EXPECT_TRUE(hostUi_history().empty()) << lastMessage();
    dicttest::expectSameForest(forest->firstChild, expected->firstChild);

    // A newer store: the file is read and the cache rewritten.
    writeTable("Roads", "2026-02-04 11:00:00 by carol.", true);
    featureTable_destroyList(&forest);
    ASSERT_EQ(featureTable_importTable(&info, &forest, "Transport"), PQLIB_SUCCESS);
    EXPECT_STREQ(feature_getLastSibling(forest->firstChild)->symbology.name, "Added Later");
    EXPECT_EQ(fileDict_getCacheDates("Roads", "Transport"), "2026-02-04 11:00:00 by carol.");
    featureTable_destroyList(&expected);

    // Missing table.
    FEATURETABLE_INFO missing{};
    std::strcpy(missing.tableName, "Rails");
    EXPECT_EQ(featureTable_importTable(&missing, &forest, "Transport"), PQLIB_ERROR);
    EXPECT_EQ(lastMessage(), "ERROR: Couldn't find Feature Dictionary:\n '" + dir.file("Std/Transport/Rails.dict") + "'");
    // The failed import appends nothing after the Roads table already in the forest.
    EXPECT_EQ(forest->next, nullptr);
}

// The per-user cache keeps non-ASCII texts and wide rows exactly: the table read through the
// cache describes itself as the table read from its file does.
TEST_F(TableStorage, NonAsciiAndWideTablesReadBackEqualThroughTheCache) {
    std::string path, error;
    ASSERT_EQ(ftmStorage_getTablePath(path, "Wide"), PQLIB_SUCCESS);
    // Builds the Wide table file from a JSON description in the test data.
    ASSERT_EQ(fileTableJson_build(kltest::dataPath("dict/Wide.json"), path, false, &error), PQLIB_SUCCESS) << error;
    std::string fromFile, company;
    // The description dumped straight from the file is the reference both imports must match.
    ASSERT_EQ(fileTableJson_dump(path, fromFile, &error), PQLIB_SUCCESS) << error;
    FEATURETABLE_INFO header{};
    // The file's header supplies every field of the described table, so the two descriptions can
    // differ only in their features.
    ASSERT_EQ(fDict_getSingleFileInfo(path, &header, &company), PQLIB_SUCCESS);
    std::strcpy(header.tableName, "Wide");

    // ASSERT inside the lambda returns only from the lambda; the test continues and reports the
    // failure.
    auto describeImported = [&](std::string* out) {
        featureTable_destroyList(&forest);
        FEATURETABLE_INFO info{};
        std::strcpy(info.tableName, "Wide");
        ASSERT_EQ(featureTable_importTable(&info, &forest, "Transport"), PQLIB_SUCCESS) << lastMessage();
        FEATURETABLE_INFO described = header;
        described.features = info.features;
        ASSERT_EQ(fileTableJson_dumpTable(&described, company, "Wide", *out, &error), PQLIB_SUCCESS) << error;
    };
    std::string first, cached;
    describeImported(&first);  // read from the file, cache written
    ASSERT_TRUE(fs::exists(cachePath("Wide")));
    // The table's file is damaged: only the cache can give the rows back now.
    std::string bytes = kltest::readFile(path);
    // Same-length replacement near the end of the file damages a row without changing the layout,
    // so only a cache read can still match.
    bytes.replace(bytes.rfind("Groupe"), 6, "Groupf");
    kltest::writeFile(path, bytes);
    describeImported(&cached);
    EXPECT_TRUE(hostUi_history().empty()) << lastMessage();
    EXPECT_EQ(first, fromFile);
    EXPECT_EQ(cached, fromFile);
}

TEST_F(TableStorage, ImportFromListAppendsInOrderAndStopsAtTheFirstFailure) {
    writeTable("Roads", "a by b.");
    writeTable("Rails", "c by d.");
    // What shows the tables hears of every load, with the forest as loaded.
    std::vector<std::string> heard;
    // The callback gets the whole forest and the info list after every load, even one that fails.
    ASSERT_EQ(ftmStorage_addTablesLoadedFunction([&](PQLIB_SYMBOLOGYFEATURE* loaded, PQLIB_LINKEDLISTNODE* infos) {
                  std::string names;
                  for (PQLIB_SYMBOLOGYFEATURE* t = loaded; t; t = t->next) names += std::string(t->symbology.name) + ";";
                  heard.push_back(names + std::to_string(pqList_getSize(infos)));
              }),
              PQLIB_SUCCESS);
    // Spaces around names and commas are trimmed; each name becomes a table appended in list
    // order.
    ASSERT_EQ(featureTable_importTableFromList(&forest, list, " Roads , Rails", "Transport", false), PQLIB_SUCCESS);
    ASSERT_EQ(pqList_getSize(list), 2);
    EXPECT_STREQ(forest->symbology.name, "Roads");
    ASSERT_NE(forest->next, nullptr);
    EXPECT_STREQ(forest->next->symbology.name, "Rails");
    // Ids run across the whole forest: Rails' root follows every entry counted under Roads plus
    // Roads' own root, so if that count were 10 Rails' root would be 12.
    EXPECT_EQ(forest->next->id, featureTable_getListSize(forest->firstChild) + 1 + 1);
    FEATURETABLE_INFO* rails = featureTableInfo_findByName(list, "Rails");
    ASSERT_NE(rails, nullptr);
    EXPECT_STREQ(rails->tricadText, "TRICAD=False");
    EXPECT_EQ(rails->features, forest->next);

    // Known names are only marked; an unknown one ends the loop with failure.
    rails->loadRequested = 0;
    // Rails is marked, "Nothing" fails and stops the loop, so Roads is never reached and the list
    // stays at two entries.
    EXPECT_EQ(featureTable_importTableFromList(&forest, list, "Rails,Nothing,Roads", "Transport", false), PQLIB_ERROR);
    EXPECT_EQ(rails->loadRequested, 1);
    EXPECT_EQ(pqList_getSize(list), 2);

    // Reset starts again.
    ASSERT_EQ(featureTable_importTableFromList(&forest, list, "Rails", "Transport", true), PQLIB_SUCCESS);
    EXPECT_EQ(pqList_getSize(list), 1);
    EXPECT_STREQ(forest->symbology.name, "Rails");
    EXPECT_EQ(forest->next, nullptr);
    // The middle entry shows the callback also ran for the call that failed.
    EXPECT_EQ(heard, (std::vector<std::string>{"Roads;Rails;2", "Roads;Rails;2", "Rails;1"}));
    ftmStorage_clearTablesLoadedFunctions();
    ASSERT_EQ(featureTable_importTableFromList(&forest, list, "Roads", "Transport", false), PQLIB_SUCCESS);
    // With the callbacks cleared, a further load adds nothing to what was heard.
    EXPECT_EQ(heard.size(), 3u);
}

TEST_F(TableStorage, ExportWritesBackupStampAndCache) {
    writeTable("Roads", "a by b.");
    writeTable("Rails", "c by d.");
    ASSERT_EQ(featureTable_importTableFromList(&forest, list, "Roads,Rails", "Transport", false), PQLIB_SUCCESS);
    FEATURETABLE_INFO* rails = featureTableInfo_findByName(list, "Rails");
    dicttest::addGroup(rails->features, "New Group");
    // The root's id plus two selects a feature inside Rails for the flag.
    feature_getById(forest, rails->features->id + 2)->flags |= FEATURE_FLAG_FLAGGED;  // cleared, still stored
    // The modified mark is what makes export write the table.
    rails->modifiedFlag = 1;
    // The file before export is kept to show export backs it up first, into Rails_1.
    std::string before = kltest::readFile(dir.file("Std/Transport/Rails.dict"));

    ASSERT_EQ(fileDict_exportTable(rails, &forest, "carol", "Transport", "Acme"), PQLIB_SUCCESS) << lastMessage();
    EXPECT_EQ(rails->modifiedFlag, 0);
    std::string modified = rails->modified;
    // The new stamp ends with the user name, " by carol." being the last ten characters.
    EXPECT_EQ(modified.substr(modified.size() - 10), " by carol.");
    EXPECT_EQ(kltest::readFile(dir.file("Std/Transport/Backup/Rails_1.dict")), before);
    EXPECT_EQ(fileDict_getCacheDates("Rails", "Transport"), modified);
    // The forest is whole again and numbered across both tables.
    EXPECT_EQ(forest->next, rails->features);
    EXPECT_EQ(rails->features->previous, forest);
    // Rails' root id is the count under Roads' first child plus two, the same numbering as after
    // import.
    EXPECT_EQ(rails->features->id, featureTable_getListSize(forest->firstChild) + 2);

    // Read back: the new group is there.
    PQLIB_SYMBOLOGYFEATURE* back = featureTable_createList("Rails");
    ASSERT_EQ(fDict_loadDictionary(back, 0, dir.file("Std/Transport/Rails.dict")), PQLIB_SUCCESS);
    EXPECT_STREQ(feature_getLastSibling(back->firstChild)->symbology.name, "New Group");
    // The file's tree has one more entry than the children counted from Rails' first child, its
    // root.
    EXPECT_EQ(featureTable_getListSize(back), featureTable_getListSize(rails->features->firstChild) + 1);
    featureTable_destroyList(&back);
}

TEST_F(TableStorage, ExportFallsBackToTheCacheFolder) {
    writeTable("Roads", "a by b.");
    ASSERT_EQ(featureTable_importTableFromList(&forest, list, "Roads", "Transport", false), PQLIB_SUCCESS);
    FEATURETABLE_INFO* roads = featureTableInfo_findByName(list, "Roads");
    std::string table = dir.file("Std/Transport/Roads.dict");
    // A folder where the file should be: it cannot be replaced.
    fs::remove(table);
    // A folder with content where the table file should be makes the write fail.
    fs::create_directories(table + "/blocked");
    roads->modifiedFlag = 1;
    EXPECT_EQ(fileDict_exportTable(roads, &forest, "carol", "Transport", "Acme"), PQLIB_ERROR);
    const auto& history = hostUi_history();
    // The write error is followed by a second message naming where the fallback copy went.
    ASSERT_GE(history.size(), 2u);
    EXPECT_EQ(history[history.size() - 2].text,
              "ERROR: Couldn't write to output file:\n '" + table +
                  "'\n\nPlease check that you have the necessary privileges to write to this location.");
    EXPECT_EQ(history.back().text, "A backup dictionary file has been created in:\n\n '" +
                                       fs::path(cachePath("Roads")).parent_path().string() +
                                       "'.\n\nThis file can be imported using the Feature Table Editor's 'Import' command.");
    // Although export returns an error, the fallback still updates the cache stamp and clears the
    // modified mark.
    EXPECT_EQ(fileDict_getCacheDates("Roads", "Transport"), std::string(roads->modified));
    EXPECT_EQ(roads->modifiedFlag, 0);
}

TEST_F(TableStorage, CreateRenameAndList) {
    std::string message;
    ASSERT_EQ(ftm_createNewFeatureTable("Water", "Water mains", "dave", "Acme", {}, &message), PQLIB_SUCCESS) << message;
    FEATURETABLE_INFO info{};
    ASSERT_EQ(fileDict_getSingleTableInfoA(&info, "Water", "Transport"), PQLIB_SUCCESS);
    EXPECT_STREQ(info.description, "Water mains");
    // A new table's created and modified stamps are the same, both ending " by dave." (nine
    // characters).
    EXPECT_STREQ(info.created, info.modified);
    EXPECT_EQ(std::string(info.created).substr(std::strlen(info.created) - 9), " by dave.");
    EXPECT_EQ(info.recordCount, 0u);
    // The table was never imported, so there is no cache stamp yet.
    EXPECT_STREQ(info.cacheModified, FTM_CACHE_NOT_FOUND);

    // A second table of the same name is refused.
    EXPECT_EQ(ftm_createNewFeatureTable("Water", "again", "dave", "Acme", {}, &message), PQLIB_ERROR);
    EXPECT_EQ(ftm_createNewFeatureTable("Bad Name", "", "dave", "Acme", {}, &message), PQLIB_ERROR);
    EXPECT_EQ(message, "Table Name 'Bad Name' is invalid.\n\nFeature Table names can not contain a space.");

    ASSERT_EQ(ftm_createNewFeatureTable("Gas", "", "dave", "Acme", {}, &message), PQLIB_SUCCESS);
    // Renaming onto an existing table fails; renaming to a free name moves the file away.
    EXPECT_EQ(ftm_renameFeatureTable("Water", "Gas", {}, &message), PQLIB_ERROR);
    ASSERT_EQ(ftm_renameFeatureTable("Water", "Sewer", {}, &message), PQLIB_SUCCESS) << message;
    EXPECT_FALSE(fs::exists(dir.file("Std/Transport/Water.dict")));

    // A file that does not parse as a table is left out of the list.
    kltest::writeFile(dir.file("Std/Transport/Broken.dict"), "not a table\n");
    ASSERT_EQ(ftm_readFeatureTableList(list, "Transport"), PQLIB_SUCCESS);
    ASSERT_EQ(pqList_getSize(list), 2);
    // Positions in the info list count from 1 here.
    EXPECT_STREQ(static_cast<FEATURETABLE_INFO*>(pqList_getMemberByIndex(list, 1))->tableName, "Gas");
    EXPECT_STREQ(static_cast<FEATURETABLE_INFO*>(pqList_getMemberByIndex(list, 2))->tableName, "Sewer");
}

TEST_F(TableStorage, ClearingTheCache) {
    writeTable("Roads", "a by b.");
    writeTable("Rails", "c by d.");
    ASSERT_EQ(featureTable_importTableFromList(&forest, list, "Roads,Rails", "Transport", false), PQLIB_SUCCESS);
    const std::string root = fDictCache_getCacheRoot();
    EXPECT_EQ(root, dir.file("Cache"));
    // Cache files live under the cache root, then a version folder and the discipline, with an
    // upper-case extension.
    EXPECT_EQ(cachePath("Roads"), root + "/8.0/Transport/Roads.DICT");

    ASSERT_EQ(fileDict_deleteCache("Roads", "Transport"), PQLIB_SUCCESS);
    EXPECT_EQ(lastMessage(), "The following Cache File was deleted: \n " + cachePath("Roads"));
    EXPECT_EQ(fileDict_getCacheDates("Roads", "Transport"), FTM_CACHE_NOT_FOUND);
    // A second delete of the same cache file fails because it is already gone.
    EXPECT_EQ(fileDict_deleteCache("Roads", "Transport"), PQLIB_ERROR);

    cmd_kestraline_clear_cache("");
    // Only Rails' cache file remains; the two folder levels above it are counted too, while the
    // root itself stays.
    EXPECT_EQ(lastMessage(), "Deleted 1 cache files and 2 folders in:\n '" + root +
                                 "'.\n\nFeature tables and cell library information will now be re-read on demand.");
    EXPECT_TRUE(fs::is_directory(root));
    cmd_kestraline_clear_cache("");
    EXPECT_EQ(lastMessage(), "No cache files were found in directory:\n\n '" + root + "'");

    // A cache folder at the top of a drive is refused so that clearing never deletes from there.
    hostCfg_define("KESTRALINE_CACHE_DIR", "/", HOSTCFG_LEVEL_USER);
    EXPECT_EQ(fileDict_deleteAllCacheFiles(), PQLIB_ERROR);
    EXPECT_EQ(lastMessage(), "ERROR: The cache folder '/' is the top of a drive; no files were deleted.");
}

TEST_F(TableStorage, NamesThatLeaveTheirFolderAreNeverPaths) {
    std::string path = "unchanged";
    for (const char* bad : {"../x", "..", "a/b", "c:\\x", ""}) {
        EXPECT_EQ(ftmStorage_getTablePath(path, bad), PQLIB_ERROR) << bad;
        EXPECT_EQ(fDict_getCachePath(path, bad, "Transport"), PQLIB_ERROR) << bad;
        // A bad discipline is refused for cache paths too, except the empty one, which is
        // accepted.
        EXPECT_EQ(fDict_getCachePath(path, "Roads", bad), bad[0] ? PQLIB_ERROR : PQLIB_SUCCESS) << bad;
    }
    // A branded name from a design file that points elsewhere is not loaded.
    EXPECT_EQ(featureTable_importTableFromList(&forest, list, "../../etc/passwd", "Transport", false), PQLIB_ERROR);
    EXPECT_EQ(forest, nullptr);
}

TEST_F(TableStorage, DatabaseStorageWithoutADatabaseFailsClearly) {
    writeTable("Roads", "a by b.");
    // From here on the same calls go to the database side, which has no database attached.
    ftmStorage_setStorageType(FTM_STORAGE_DATABASE);
    FEATURETABLE_INFO info{};
    std::strcpy(info.tableName, "Roads");
    std::string message;
    EXPECT_EQ(featureTable_importTable(&info, &forest, "Transport"), PQLIB_ERROR);
    // The database side names the table Table_Roads instead of a file path.
    EXPECT_EQ(lastMessage(), "ERROR: Couldn't find Feature Dictionary:\n 'Table_Roads'");
    EXPECT_EQ(forest, nullptr);
    EXPECT_EQ(ftm_createNewFeatureTable("Other", "", "dave", "Acme", {}, &message), PQLIB_ERROR);
    EXPECT_EQ(message, "Error:  No database is attached.");
    EXPECT_EQ(fileDict_deleteFeatureTable("Roads", &message), PQLIB_ERROR);
    EXPECT_EQ(message, "ERROR: Couldn't find Feature Table:\n 'Table_Roads'");
    EXPECT_EQ(ftm_readFeatureTableList(list, "Transport"), PQLIB_ERROR);
    EXPECT_EQ(lastMessage(), "ERROR: Couldn't read the list of Feature Tables: no database is attached.");
    // Backups only concern files: nothing to do, nothing copied, and the file is untouched.
    EXPECT_EQ(featureTable_backup("Roads", false, true), PQLIB_SUCCESS);
    EXPECT_FALSE(fs::exists(dir.file("Std/Transport/Backup")));
    EXPECT_TRUE(fs::exists(dir.file("Std/Transport/Roads.dict")));
}
