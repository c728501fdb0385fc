// Feature tables in a database, on every engine: a table stored in the database reads back equal
// to the same table read from its dictionary file; tables live side by side; hostile names and
// texts are stored exactly; rows of the older column set are read; and the storage switch
// creates, renames, deletes, lists, imports and stores database tables, keeping the previous
// rows when a store fails.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/featuretables/db/ftmDB.h"
#include "app/featuretables/db/ftmDBDiscipline.h"
#include "app/featuretables/featureKeyin.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTableInfo.h"
#include "app/featuretables/featureTableStore.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/file/fDict.h"
#include "app/featuretables/file/fileDict.h"
#include "app/featuretables/file/ftmIORow.h"
#include "app/featuretables/ftmIO.h"
#include "app/featuretables/ftmStorage.h"
#include "app/log/mainMode.h"
#include "file/dictTestTable.h"
#include "host/hostCfg.h"
#include "host/hostUi.h"
#include "host/hostUiAnswers.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqDBUtils.h"
#include "pqlib/pqStatus.h"
#include "support/testDatabase.h"
#include "support/testHost.h"
#include "support/testSupport.h"

namespace {

// Every name this executable gives a feature table begins so, so that runs sharing a database
// cluster never touch each other's tables.
const std::string PREFIX = "FtmDb";

std::string name(const std::string& rest) { return PREFIX + rest; }

// The first feature of the tree in pre-order with that name.
const PQLIB_SYMBOLOGYFEATURE* findNamed(const PQLIB_SYMBOLOGYFEATURE* first, const char* wanted) {
    for (const PQLIB_SYMBOLOGYFEATURE* f = first; f; f = f->next) {
        if (std::strcmp(f->symbology.name, wanted) == 0) return f;
        if (const PQLIB_SYMBOLOGYFEATURE* below = findNamed(f->firstChild, wanted)) return below;
    }
    return nullptr;
}

struct Root {
    PQLIB_SYMBOLOGYFEATURE* root = nullptr;
    explicit Root(PQLIB_SYMBOLOGYFEATURE* r) : root(r) {}
    ~Root() { featureTable_destroyList(&root); }
};

// A keyin of about 7500 characters: administrator keyins kept ahead of the generated ones, so
// that all four keyin columns are filled.
std::string longKeyin() {
    std::string keyin;
    for (int i = 0; keyin.size() < 7300; ++i)
        keyin += "echo O'Brien said \"" + std::string(180, static_cast<char>('a' + i % 26)) + "\" -- select * from x;\n";
    return keyin;
}

// Adds the features whose texts a database must store exactly.
void addHostileFeatures(PQLIB_SYMBOLOGYFEATURE* root) {
    PQLIB_SYMBOLOGYFEATURE* group =
        dicttest::addGroup(root, "O'Brien's \"Group\"; DROP TABLE x; --", 0, "'); DELETE FROM FeatureTable_Info; --");
    dicttest::addFeature(group, "SELECT * FROM \"Table_x\" WHERE '1'='1'", FEATURE_TYPE_LINEAR, 0,
                         [](PQLIB_SYMBOLOGYDIALOG& s) {
                             dicttest::set(s.description, "it's a \"quoted\"; description -- with ?, %s and \\");
                             dicttest::set(s.sample.levelName, "Level 'quoted'; drop");
                             s.match.matchLevel = 1;
                             s.match.rangeToggles[FEATURE_RANGE_LEVEL] = 1;
                             dicttest::set(s.levelRange, "O'Brien*");
                         });
    dicttest::addFeature(group, "Long Keyin", FEATURE_TYPE_LINEAR, 0, [](PQLIB_SYMBOLOGYDIALOG& s) {
        dicttest::set(s.keyin, longKeyin().c_str());
        s.match.matchColour = 1;
        s.sample.colour = 6;
    });
}

class FtmDatabase : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        kltest::resetHost();
        hostUi_setResponder(HostUiResponder::Scripted);
        mainMode_setGraphics(true);
        hostCfg_define("KESTRALINE_CACHE_DIR", dir.file("Cache") + "/", HOSTCFG_LEVEL_USER);
        std::string skip;
        if (!kltest::prepareTestDatabase(&db, GetParam(), dir, &skip)) GTEST_SKIP() << skip;
        hostCfg_define("_KESTRALINE_FILEDSN_DIR", " " + dir.file("elsewhere") + " ; " + db.searchPath + "\t",
                       HOSTCFG_LEVEL_USER);
        ASSERT_EQ(ftmDBDiscipline_activateDiscipline(db.dsnName), PQLIB_SUCCESS) << lastMessage();
        dropOurs();
        list = featureTableInfo_createList();
    }

    void TearDown() override {
        featureTable_destroyList(&forest);
        pqList_destroy(&list);
        if (pqDB_isConnected()) dropOurs();
        pqDB_disconnectDatabase();
        ftmStorage_setActiveDiscipline("", "");
        ftmStorage_setStorageType(FTM_STORAGE_FILE);
        hostUi_reset();
        hostCfg_reset();
    }

    // Drops every table and information row this executable may have made.
    void dropOurs() {
        std::vector<std::string> tables;
        ASSERT_EQ(pqDB_describeDatabase(&tables), PQLIB_SUCCESS);
        for (const std::string& t : tables)
            if (t.find(PREFIX) != std::string::npos) pqDB_dropTable(t, nullptr);
        if (pqDB_findTable(FTMDB_INFO_TABLE))
            pqDB_processSQL("DELETE FROM " + pqDB_quoteTableName(FTMDB_INFO_TABLE) + " WHERE TableName LIKE '" +
                            PREFIX + "%';");
    }

    std::string lastMessage() { return hostUi_history().empty() ? "" : hostUi_history().back().text; }

    // The rich table (plus the hostile features) saved as a dictionary file and read back.
    std::unique_ptr<Root> richFromDictionary(const std::string& tableName, bool hostile) {
        Root built(dicttest::buildRichTable(tableName.c_str()));
        if (hostile) addHostileFeatures(built.root);
        featureTable_addListIds(built.root);
        FEATURETABLE_INFO info = dicttest::infoFor(built.root, tableName);
        std::string path = dir.file(tableName + ".dict");
        EXPECT_EQ(fDict_saveDictionary(&info, path, "Acme Surveys", 4), PQLIB_SUCCESS);
        auto loaded = std::make_unique<Root>(featureTable_createList(tableName.c_str()));
        EXPECT_EQ(fDict_loadDictionary(loaded->root, 0, path), PQLIB_SUCCESS) << lastMessage();
        return loaded;
    }

    // Stores a table through the storage switch.
    int store(PQLIB_SYMBOLOGYFEATURE* root, const std::string& tableName) {
        FEATURETABLE_INFO info = dicttest::infoFor(root, tableName);
        return fileDict_exportTable(&info, nullptr, "carol", "", "Acme Surveys");
    }

    // Imports a table through the storage switch into the test's forest; its root or null.
    PQLIB_SYMBOLOGYFEATURE* import(const std::string& tableName, int* status = nullptr) {
        FEATURETABLE_INFO info{};
        std::strncpy(info.tableName, tableName.c_str(), sizeof info.tableName - 1);
        int s = featureTable_importTable(&info, &forest, "");
        if (status) *status = s;
        return s == PQLIB_SUCCESS ? info.features : nullptr;
    }

    std::vector<std::string> listedNames() {
        PQLIB_LINKEDLISTNODE* l = featureTableInfo_createList();
        EXPECT_EQ(ftm_readFeatureTableList(l, ""), PQLIB_SUCCESS) << lastMessage();
        std::vector<std::string> names;
        for (int i = 1; i <= pqList_getSize(l); ++i) {
            auto* info = static_cast<FEATURETABLE_INFO*>(pqList_getMemberByIndex(l, i));
            if (std::string(info->tableName).rfind(PREFIX, 0) == 0) names.push_back(info->tableName);
        }
        pqList_destroy(&l);
        return names;
    }

    kltest::TempDir dir;
    kltest::TestDatabase db;
    PQLIB_SYMBOLOGYFEATURE* forest = nullptr;
    PQLIB_LINKEDLISTNODE* list = nullptr;
};

}  // namespace

TEST_P(FtmDatabase, ActivatingADisciplineAttachesItsFileDsnAndSwitchesToTheDatabase) {
    EXPECT_FALSE(ftmStorage_isFileStorage());
    EXPECT_EQ(ftmStorage_getDisciplineName(), db.dsnName);
    EXPECT_EQ(pqDB_getActiveFileDSNPath(), db.dsnPath);

    // A name that no folder holds leaves the switch alone.
    ftmStorage_setStorageType(FTM_STORAGE_FILE);
    EXPECT_EQ(ftmDBDiscipline_activateDiscipline("No Such Discipline"), PQLIB_ERROR);
    EXPECT_TRUE(ftmStorage_isFileStorage());
    EXPECT_NE(lastMessage().find("could not be located in the defined search path"), std::string::npos) << lastMessage();
}

TEST_P(FtmDatabase, TableStoredInTheDatabaseReadsBackEqualToItsDictionaryFile) {
    const std::string tableName = name("Roads");
    std::unique_ptr<Root> fromFile = richFromDictionary(tableName, true);
    ASSERT_TRUE(hostUi_history().empty()) << lastMessage();
    ASSERT_EQ(store(fromFile->root, tableName), PQLIB_SUCCESS) << lastMessage();

    PQLIB_SYMBOLOGYFEATURE* fromDb = import(tableName);
    ASSERT_NE(fromDb, nullptr) << lastMessage();
    EXPECT_TRUE(hostUi_history().empty()) << lastMessage();
    dicttest::expectSameForest(fromFile->root->firstChild, fromDb->firstChild);
    EXPECT_EQ(featureTable_getListSize(fromDb), featureTable_getListSize(fromFile->root));
    EXPECT_STREQ(fromDb->symbology.description, "Road features");

    // The long keyin filled all four columns and came back whole.
    const PQLIB_SYMBOLOGYFEATURE* longOne = findNamed(fromDb->firstChild, "Long Keyin");
    ASSERT_NE(longOne, nullptr);
    EXPECT_GT(featureKeyin_storedLength(longOne->symbology.keyin), 3 * FTMIO_KEYIN_PIECE);
    int cursor = 0;
    ASSERT_EQ(pqDB_openCursorWithID(&cursor, "SELECT * FROM " + pqDB_quoteTableName(ftmDB_getSqlTableName(tableName.c_str())) +
                                                 " ORDER BY Id;"),
              PQLIB_SUCCESS);
    MS_sqlda row;
    size_t rows = 0;
    std::string longestPiece4, hostileName;
    while (pqDB_fetchRowByID(&row, cursor) == 0) {
        ++rows;
        std::string n = pqDBUtils_getSqlColumnString(row, "Feature");
        if (n == "Long Keyin") longestPiece4 = pqDBUtils_getSqlColumnString(row, "UserKeyin4");
        if (n.find("O'Brien") != std::string::npos) hostileName = n;
    }
    pqDB_closeCursorByID(cursor);
    EXPECT_EQ(rows, static_cast<size_t>(featureTable_getListSize(fromFile->root)));
    EXPECT_FALSE(longestPiece4.empty());
    // Texts are stored as given, not doubled or escaped.
    EXPECT_EQ(hostileName, "O'Brien's \"Group\"; DROP TABLE x; --");

    // The same table stored again from what the database gave reads back the same again, and
    // the stamp of the store is in the table's information.
    FEATURETABLE_INFO info{};
    ASSERT_EQ(ftmStorage_getSingleTableInfo(&info, tableName.c_str(), ""), PQLIB_SUCCESS);
    EXPECT_NE(std::string(info.modified).find(" by carol."), std::string::npos) << info.modified;
    EXPECT_STREQ(info.created, "2026-01-02 03:04:05 by alice.");
    EXPECT_STREQ(info.dictVersion, "3.7");
    EXPECT_EQ(info.recordCount, static_cast<uint32_t>(rows));
}

TEST_P(FtmDatabase, EveryTableOfTheForestIsStoredAndTheListLoadsThemBack) {
    std::unique_ptr<Root> roads = richFromDictionary(name("Roads"), false);
    std::unique_ptr<Root> signs = richFromDictionary(name("Signs"), true);
    // A forest of the two tables as the table manager holds it.
    PQLIB_SYMBOLOGYFEATURE* head = roads->root;
    roads->root = nullptr;
    forest = head;
    ASSERT_EQ(feature_pasteChainByFeature(forest, signs->root, nullptr, FEATURE_PASTE_AFTER_SIBLING, true), PQLIB_SUCCESS);
    signs->root = nullptr;
    ASSERT_EQ(ftmIO_exportAllTables(&forest, list, "carol", "", "Acme Surveys"), PQLIB_SUCCESS) << lastMessage();
    EXPECT_EQ(pqList_getSize(list), 2);

    PQLIB_SYMBOLOGYFEATURE* stored = forest;
    forest = nullptr;
    Root keep(stored);
    PQLIB_LINKEDLISTNODE* loadedList = featureTableInfo_createList();
    PQLIB_SYMBOLOGYFEATURE* loaded = nullptr;
    ASSERT_EQ(featureTable_importTableFromList(&loaded, loadedList, name("Roads") + " , " + name("Signs"), "", true),
              PQLIB_SUCCESS)
        << lastMessage();
    Root keepLoaded(loaded);
    dicttest::expectSameForest(stored, loaded);
    EXPECT_EQ(pqList_getSize(loadedList), 2);
    pqList_destroy(&loadedList);
}

TEST_P(FtmDatabase, TablesLiveSideBySideEachWithItsOwnIndex) {
    std::string message;
    ASSERT_EQ(ftm_createNewFeatureTable(name("One").c_str(), "first", "dave", "Acme", {}, &message), PQLIB_SUCCESS)
        << message;
    ASSERT_EQ(ftm_createNewFeatureTable(name("Two").c_str(), "second", "dave", "Acme", {}, &message), PQLIB_SUCCESS)
        << message;
    std::unique_ptr<Root> roads = richFromDictionary(name("Rich"), false);
    ASSERT_EQ(store(roads->root, name("One")), PQLIB_SUCCESS) << lastMessage();
    ASSERT_EQ(store(roads->root, name("Two")), PQLIB_SUCCESS) << lastMessage();
    // Storing again replaces the rows (and the index) without a clash.
    ASSERT_EQ(store(roads->root, name("One")), PQLIB_SUCCESS) << lastMessage();
    for (const std::string& t : {name("One"), name("Two")}) {
        PQLIB_SYMBOLOGYFEATURE* back = import(t);
        ASSERT_NE(back, nullptr) << t << ": " << lastMessage();
        dicttest::expectSameForest(roads->root->firstChild, back->firstChild, t);
        // The index keeps Id unique.
        std::string sqlTable = ftmDB_getSqlTableName(t.c_str());
        EXPECT_NE(pqDB_processSQLWithValues("INSERT INTO " + pqDB_quoteTableName(sqlTable) + " (Type, Id, ParentId) VALUES (?, ?, ?);",
                                            {std::string("-5"), std::string("1"), std::string("0")},
                                            {PQDB_SQL_INTEGER, PQDB_SQL_INTEGER, PQDB_SQL_INTEGER}),
                  PQLIB_SUCCESS)
            << t;
    }
}

TEST_P(FtmDatabase, CreateRenameDeleteAndListThroughTheSwitch) {
    std::string message;
    // A name the database must quote and convert: ';' kept, '-' and '(' become '#'.
    const std::string odd = name(";Drop-(x)");
    ASSERT_EQ(ftm_createNewFeatureTable(name("New").c_str(), "It's new", "dave", "Acme", {}, &message), PQLIB_SUCCESS)
        << message;
    ASSERT_EQ(ftm_createNewFeatureTable(odd.c_str(), "", "dave", "Acme", {}, &message), PQLIB_SUCCESS) << message;
    EXPECT_TRUE(pqDB_findTable("Table_" + PREFIX + ";Drop##x#"));
    EXPECT_EQ(ftm_createNewFeatureTable(name("New").c_str(), "", "dave", "Acme", {}, &message), PQLIB_ERROR);
    EXPECT_EQ(message.rfind("A Feature Table named '" + name("New") + "' already exists", 0), 0u) << message;
    // Names are checked before anything is made.
    EXPECT_EQ(ftm_createNewFeatureTable("O'Brien", "", "dave", "Acme", {}, &message), PQLIB_ERROR);
    EXPECT_NE(message.find("apostrophe"), std::string::npos);

    std::vector<std::string> names = listedNames();
    std::vector<std::string> expected = {name("New"), odd};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    FEATURETABLE_INFO info{};
    ASSERT_EQ(ftmStorage_getSingleTableInfo(&info, name("New").c_str(), ""), PQLIB_SUCCESS);
    EXPECT_STREQ(info.description, "It's new");
    EXPECT_NE(std::string(info.created).find(" by dave."), std::string::npos);
    EXPECT_STREQ(info.created, info.modified);
    EXPECT_EQ(info.recordCount, 0u);

    ASSERT_EQ(ftm_renameFeatureTable(name("New").c_str(), name("Renamed").c_str(), {}, &message), PQLIB_SUCCESS)
        << message;
    expected = {name("Renamed"), odd};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listedNames(), expected);
    ASSERT_EQ(ftmStorage_getSingleTableInfo(&info, name("Renamed").c_str(), ""), PQLIB_SUCCESS);
    EXPECT_STREQ(info.description, "It's new");
    // The old name is free again, index name included.
    EXPECT_EQ(ftm_createNewFeatureTable(name("New").c_str(), "", "dave", "Acme", {}, &message), PQLIB_SUCCESS)
        << message;
    EXPECT_EQ(ftm_renameFeatureTable(name("Renamed").c_str(), name("New").c_str(), {}, &message), PQLIB_ERROR);
    EXPECT_NE(message.find("already exists"), std::string::npos) << message;
    EXPECT_EQ(ftm_renameFeatureTable(name("Gone").c_str(), name("Other").c_str(), {}, &message), PQLIB_ERROR);
    EXPECT_NE(message.find("ERROR: Couldn't find Feature Table:"), std::string::npos) << message;

    ASSERT_EQ(fileDict_deleteFeatureTable(name("Renamed").c_str(), &message), PQLIB_SUCCESS) << message;
    ASSERT_EQ(fileDict_deleteFeatureTable(odd.c_str(), &message), PQLIB_SUCCESS) << message;
    EXPECT_EQ(listedNames(), std::vector<std::string>{name("New")});
    EXPECT_EQ(ftmStorage_getSingleTableInfo(&info, name("Renamed").c_str(), ""), PQLIB_ERROR);
    EXPECT_EQ(fileDict_deleteFeatureTable(name("Renamed").c_str(), &message), PQLIB_ERROR);
    EXPECT_NE(message.find("ERROR: Couldn't find Feature Table:"), std::string::npos) << message;
    // No backups for database tables.
    EXPECT_EQ(featureTable_backup(name("New").c_str(), false, true), PQLIB_SUCCESS);
}

TEST_P(FtmDatabase, AMissingTableCannotBeFound) {
    int status = PQLIB_SUCCESS;
    EXPECT_EQ(import(name("Nowhere"), &status), nullptr);
    EXPECT_EQ(status, PQLIB_ERROR);
    EXPECT_EQ(lastMessage(), "ERROR: Couldn't find Feature Dictionary:\n '" + db.dsnName + "/Table_" + name("Nowhere") + "'");
    EXPECT_EQ(forest, nullptr);
}

TEST_P(FtmDatabase, RowsOfTheOlderColumnSetAreRead) {
    // A table as earlier versions wrote it: per-property columns instead of Match_Types, and
    // group rows without a Type.
    const std::string sqlTable = ftmDB_getSqlTableName(name("Legacy").c_str());
    MS_sqlda columns;
    for (const char* text : {"Feature", "Description", "MSLevel", "ExtraInfo.Range"})
        pqDBUtils_appendSqlColumn(&columns, text, PQDB_SQL_VARCHAR, 255, 0, true);
    for (const char* number : {"Flags", "Type", "Id", "ParentId", "Match_Colour", "Colour", "Match_Level",
                               "Linear_Match_Line", "Linear_Match_Arc"})
        pqDBUtils_appendSqlColumn(&columns, number, PQDB_SQL_INTEGER, 4, 0, true);
    ASSERT_EQ(pqDB_createTableFromSqlData(sqlTable, columns, nullptr), PQLIB_SUCCESS) << pqDB_getLastErrorMessage();
    const std::string insert = "INSERT INTO " + pqDB_quoteTableName(sqlTable);
    ASSERT_EQ(pqDB_processSQL(insert + " (Feature, Description, Flags, Id, ParentId) VALUES ('Old Group', 'from before', 8, 1, 0);"),
              PQLIB_SUCCESS);
    ASSERT_EQ(pqDB_processSQL(insert + " (Feature, Description, Flags, Type, Id, ParentId, Match_Colour, Colour, Match_Level, "
                                       "MSLevel, Linear_Match_Line, Linear_Match_Arc, " +
                              pqDB_quoteColumnName("ExtraInfo.Range") +
                              ") VALUES ('Old Line', 'a line', 0, 3, 2, 1, 1, 5, 1, 'Old Level', 1, 1, 'range:lv=Old*;regex=0;');"),
              PQLIB_SUCCESS);

    PQLIB_SYMBOLOGYFEATURE* root = import(name("Legacy"));
    ASSERT_NE(root, nullptr) << lastMessage();
    const PQLIB_SYMBOLOGYFEATURE* group = root->firstChild;
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->symbology.name, "Old Group");
    EXPECT_TRUE(group->flags & FEATURE_FLAG_GROUP);
    ASSERT_NE(group->firstChild, nullptr);
    const PQLIB_SYMBOLOGYDIALOG& s = group->firstChild->symbology;
    EXPECT_STREQ(s.name, "Old Line");
    EXPECT_EQ(s.featureType, FEATURE_TYPE_LINEAR);
    EXPECT_EQ(s.match.matchColour, 1);
    EXPECT_EQ(s.sample.colour, 5u);
    EXPECT_STREQ(s.sample.levelName, "Old Level");
    EXPECT_EQ(s.match.elementTypeMask[3], 1);
    EXPECT_EQ(s.match.elementTypeMask[16], 1);
    EXPECT_STREQ(s.levelRange, "Old*");
    // Listed under its own name although it has no information row.
    std::vector<std::string> names = listedNames();
    EXPECT_NE(std::find(names.begin(), names.end(), name("Legacy")), names.end());
}

TEST_P(FtmDatabase, AFailedStoreKeepsThePreviousRows) {
    std::unique_ptr<Root> roads = richFromDictionary(name("Keep"), false);
    ASSERT_EQ(store(roads->root, name("Keep")), PQLIB_SUCCESS) << lastMessage();
    const std::string sqlTable = ftmDB_getSqlTableName(name("Keep").c_str());
    const long before = pqDB_getNumTableRows(sqlTable);
    ASSERT_GT(before, 0);

    // Something else holds the name the previous rows move to while the new ones take over, so
    // the store fails after every new row was written.
    const std::string blocker = FTMDB_OLD_PREFIX + sqlTable;
    ASSERT_EQ(pqDB_processSQL("CREATE INDEX " + pqDB_quoteTableName(blocker) + " ON " + pqDB_quoteTableName(sqlTable) +
                              " (Flags);"),
              PQLIB_SUCCESS)
        << pqDB_getLastErrorMessage();
    Root changed(dicttest::buildRichTable(name("Keep").c_str()));
    dicttest::addGroup(changed.root, "Added");
    featureTable_addListIds(changed.root);
    hostUi_reset();
    hostUi_setResponder(HostUiResponder::Scripted);
    EXPECT_EQ(store(changed.root, name("Keep")), PQLIB_ERROR);
    EXPECT_EQ(lastMessage().rfind("ERROR: Couldn't store the Feature Table '" + name("Keep") + "' in the database '" +
                                      db.dsnName + "'.",
                                  0),
              0u)
        << lastMessage();
    EXPECT_EQ(pqDB_getNumTableRows(sqlTable), before);
    EXPECT_FALSE(pqDB_findTable(FTMDB_NEW_PREFIX + sqlTable));
    PQLIB_SYMBOLOGYFEATURE* back = import(name("Keep"));
    ASSERT_NE(back, nullptr) << lastMessage();
    dicttest::expectSameForest(roads->root->firstChild, back->firstChild);

    // A store cut off between its two renames leaves the previous rows under the other name:
    // reading the table finds them and puts them back.
    ASSERT_EQ(pqDB_processSQL("DROP INDEX " + pqDB_quoteTableName(blocker) + ";"), PQLIB_SUCCESS);
    ASSERT_EQ(pqDB_renameTable(sqlTable, blocker, nullptr), PQLIB_SUCCESS);
    featureTable_destroyList(&forest);
    back = import(name("Keep"));
    ASSERT_NE(back, nullptr) << lastMessage();
    dicttest::expectSameForest(roads->root->firstChild, back->firstChild);
    EXPECT_TRUE(pqDB_findTable(sqlTable));
    EXPECT_FALSE(pqDB_findTable(blocker));
}

TEST_P(FtmDatabase, NamesThatConvertAlikeNeverShareATable) {
    // Equal in their first 25 characters: both convert to one cut-short database table.
    const std::string north = name("HighwaysDrainageFeatures_North"), south = name("HighwaysDrainageFeatures_South");
    ASSERT_EQ(ftmDB_getSqlTableName(north.c_str()), ftmDB_getSqlTableName(south.c_str()));
    Root first(dicttest::buildRichTable(north.c_str()));
    featureTable_addListIds(first.root);
    ASSERT_EQ(store(first.root, north), PQLIB_SUCCESS) << lastMessage();

    Root second(featureTable_createList(south.c_str()));
    dicttest::addFeature(second.root, "Culvert", FEATURE_TYPE_LINEAR, 0, [](PQLIB_SYMBOLOGYDIALOG&) {});
    featureTable_addListIds(second.root);
    hostUi_reset();
    EXPECT_EQ(store(second.root, south), PQLIB_ERROR);
    EXPECT_NE(lastMessage().find("'" + south + "' cannot be stored: its database table '" +
                                 ftmDB_getSqlTableName(south.c_str()) + "' already holds the Feature Table '" + north + "'"),
              std::string::npos)
        << lastMessage();

    // The first table is whole, and storing it again still works.
    hostUi_reset();
    PQLIB_SYMBOLOGYFEATURE* back = import(north);
    ASSERT_NE(back, nullptr) << lastMessage();
    dicttest::expectSameForest(first.root->firstChild, back->firstChild);
    EXPECT_EQ(store(first.root, north), PQLIB_SUCCESS) << lastMessage();
}

TEST_P(FtmDatabase, NonAsciiTextsReadBackByteForByte) {
    const std::string tableName = name("Texte");
    // Latin, Greek, CJK and emoji in names, descriptions and keyins; one keyin has a
    // four-byte character on the boundary of its first two columns.
    struct Text {
        const char* name;
        const char* description;
        std::string keyin;
    } texts[] = {
        {"Bordure \xC3\xA9troite", "Fa\xC3\xA7" "ade \xE2\x80\x93 c\xC3\xB4t\xC3\xA9", "echo \xC3\xA0 bient\xC3\xB4t;\n"},
        {"\xCE\x9F\xCE\xB4\xCF\x8C\xCF\x82", "\xCE\xA0\xCE\xB5\xCE\xB6\xCE\xBF\xCE\xB4\xCF\x81\xCF\x8C\xCE\xBC\xCE\xB9\xCE\xBF", "echo \xCE\xB1\xCE\xB2\xCE\xB3;\n"},
        {"\xE9\x81\x93\xE8\xB7\xAF\xE6\xA8\x99\xE8\xAD\x98", "\xE6\xA8\x99\xE8\xAD\x98 \xF0\x9F\x9A\xA7", "echo \xE9\x81\x93;\n"},
        {"Boundary \xF0\x9F\x9A\xA7", "across the first cut", "echo " + std::string(1993, 'a') + "\xF0\x9F\x9A\xA7" "b;\n"},
    };
    Root built(featureTable_createList(tableName.c_str()));
    for (const Text& t : texts) {
        PQLIB_SYMBOLOGYFEATURE* f = dicttest::addFeature(built.root, t.name, FEATURE_TYPE_LINEAR, 0, [](PQLIB_SYMBOLOGYDIALOG&) {});
        dicttest::set(f->symbology.description, t.description);
        dicttest::set(f->symbology.keyin, t.keyin.c_str());
    }
    featureTable_addListIds(built.root);
    ASSERT_EQ(store(built.root, tableName), PQLIB_SUCCESS) << lastMessage();
    PQLIB_SYMBOLOGYFEATURE* back = import(tableName);
    ASSERT_NE(back, nullptr) << lastMessage();
    const PQLIB_SYMBOLOGYFEATURE* f = back->firstChild;
    for (const Text& t : texts) {
        ASSERT_NE(f, nullptr);
        EXPECT_STREQ(f->symbology.name, t.name);
        EXPECT_STREQ(f->symbology.description, t.description);
        EXPECT_EQ(std::string(f->symbology.keyin).find(t.keyin.substr(0, t.keyin.size() - 1)), 0u) << t.name;
        f = f->next;
    }
}

namespace {

// One version of a table for the kill and lock tests: `count` features named "<letter><n>",
// each with a keyin, and the information row's description "Version <letter>".
struct Version {
    char letter;
    int count;
    std::unique_ptr<Root> root;
    FEATURETABLE_INFO info{};
    Version(const std::string& tableName, char l, int n) : letter(l), count(n) {
        root = std::make_unique<Root>(featureTable_createList(tableName.c_str()));
        PQLIB_SYMBOLOGYFEATURE* group = dicttest::addGroup(root->root, (std::string(1, l) + " group").c_str());
        for (int i = 0; i < n; ++i) {
            std::string featureName = std::string(1, l) + std::to_string(i);
            PQLIB_SYMBOLOGYFEATURE* f =
                dicttest::addFeature(group, featureName.c_str(), FEATURE_TYPE_LINEAR, 0, [](PQLIB_SYMBOLOGYDIALOG&) {});
            dicttest::set(f->symbology.keyin, ("lv=L" + featureName + ";\n").c_str());
        }
        featureTable_addListIds(root->root);
        info = dicttest::infoFor(root->root, tableName);
        dicttest::set(info.description, ("Version " + std::string(1, l)).c_str());
    }
};

// What the database holds of the table: "" when it is one whole version (header and rows
// alike), else what is wrong.  *letter is the version found.
std::string wholeVersion(const std::string& tableName, const Version& a, const Version& b, char* letter) {
    FEATURETABLE_INFO info{};
    if (ftmDBDiscipline_getSingleTableInfo(&info, tableName.c_str()) != PQLIB_SUCCESS) return "the table is missing";
    const std::string description = info.description;
    const Version* v = description == "Version A" ? &a : description == "Version B" ? &b : nullptr;
    if (!v) return "the information row says '" + description + "'";
    *letter = v->letter;
    Root back(featureTable_createList(tableName.c_str()));
    if (ftmDB_loadTable(back.root, 0, tableName.c_str()) != PQLIB_SUCCESS) return "the rows do not read";
    const PQLIB_SYMBOLOGYFEATURE* group = back.root->firstChild;
    if (!group || group->symbology.name != std::string(1, v->letter) + " group") return "the group is not version " + description;
    int n = 0;
    for (const PQLIB_SYMBOLOGYFEATURE* f = group->firstChild; f; f = f->next, ++n) {
        const std::string expected = std::string(1, v->letter) + std::to_string(n);
        if (f->symbology.name != expected) return "row " + std::to_string(n) + " is '" + f->symbology.name + "' under " + description;
    }
    if (n != v->count) return std::to_string(n) + " rows under " + description;
    if (static_cast<int>(info.recordCount) != v->count + 1) return "the row count is " + std::to_string(info.recordCount);
    return "";
}

// Runs body in a child process with its own connection to the database; the parent's connection
// is closed first, as a forked process must not share it.
pid_t inChild(const kltest::TestDatabase& db, const std::function<void()>& body) {
    pqDB_disconnectDatabase();
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (pqDB_attachDatabase(db.dsnName, db.searchPath) != PQLIB_SUCCESS) _exit(3);
        body();
        pqDB_disconnectDatabase();
        _exit(0);
    }
    return pid;
}

}  // namespace

// A store killed at any moment leaves the previous table whole or the new one whole, its
// information row with it; the next store and load work as if nothing had happened.
TEST_P(FtmDatabase, AStoreKilledAtAnyMomentLeavesOneWholeTable) {
    const std::string tableName = name("Killed");
    Version a(tableName, 'A', 1500), b(tableName, 'B', 1100);
    std::string error;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(ftmDB_storeTable(a.root->root, &a.info, "Acme", &error), PQLIB_SUCCESS) << error;
    const auto oneStore = std::chrono::steady_clock::now() - started;

    int seen[2] = {0, 0};
    const int tries = 8;
    for (int k = 0; k < tries; ++k) {
        // The child stores B and A in turn until it is killed, somewhere in its first two stores.
        pid_t pid = inChild(db, [&] {
            for (int i = 0;; ++i) {
                Version& v = i % 2 == 0 ? b : a;
                std::string why;
                if (ftmDB_storeTable(v.root->root, &v.info, "Acme", &why) != PQLIB_SUCCESS) _exit(4);
            }
        });
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(oneStore * (2 * k + 1) / tries);
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with " << WEXITSTATUS(status);
        ASSERT_EQ(pqDB_attachDatabase(db.dsnName, db.searchPath), PQLIB_SUCCESS);
        char letter = 0;
        EXPECT_EQ(wholeVersion(tableName, a, b, &letter), "") << "killed after " << k << "/" << tries;
        if (letter) ++seen[letter == 'B'];
    }
    // Scratch tables of a killed store never show, and storing works again.
    EXPECT_EQ(listedNames(), std::vector<std::string>{tableName});
    ASSERT_EQ(ftmDB_storeTable(a.root->root, &a.info, "Acme", &error), PQLIB_SUCCESS) << error;
    char letter = 0;
    EXPECT_EQ(wholeVersion(tableName, a, b, &letter), "");
    EXPECT_EQ(letter, 'A');
    EXPECT_EQ(pqDB_findTable(FTMDB_NEW_PREFIX + ftmDB_getSqlTableName(tableName.c_str())), 0);
    EXPECT_EQ(pqDB_findTable(FTMDB_OLD_PREFIX + ftmDB_getSqlTableName(tableName.c_str())), 0);
    RecordProperty("versions seen A/B", std::to_string(seen[0]) + "/" + std::to_string(seen[1]));
}

// Two stores of one table at once take turns: each finds the table whole; a store that cannot
// get its turn in time changes nothing and says which table it could not store.
TEST_P(FtmDatabase, TwoStoresAtOnceTakeTurnsAndTheLoserIsTold) {
    const std::string tableName = name("Turns");
    Version a(tableName, 'A', 800), b(tableName, 'B', 600);
    std::string error;
    ASSERT_EQ(ftmDB_storeTable(a.root->root, &a.info, "Acme", &error), PQLIB_SUCCESS) << error;

    pid_t pid = inChild(db, [&] {
        for (int i = 0; i < 4; ++i) {
            std::string why;
            if (ftmDB_storeTable(b.root->root, &b.info, "Acme", &why) != PQLIB_SUCCESS) _exit(4);
        }
    });
    ASSERT_GT(pid, 0);
    ASSERT_EQ(pqDB_attachDatabase(db.dsnName, db.searchPath), PQLIB_SUCCESS);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ftmDB_storeTable(a.root->root, &a.info, "Acme", &error), PQLIB_SUCCESS) << error;
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's stores failed: " << status;
    char letter = 0;
    EXPECT_EQ(wholeVersion(tableName, a, b, &letter), "");

    // Another session holding the lock (a child in an open transaction) keeps a store out; the
    // store gives up after its wait, names the table, and changes nothing.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid = inChild(db, [&] {
        char byte = 'x';
        if (pqDB_beginTransaction() != PQLIB_SUCCESS || pqDB_lockTableForWriting(FTMDB_INFO_TABLE, 1000) != PQLIB_SUCCESS)
            byte = 'f';
        if (write(ready[1], &byte, 1) != 1) _exit(6);
        std::this_thread::sleep_for(std::chrono::seconds(3));
        pqDB_endTransaction(false);
    });
    ASSERT_GT(pid, 0);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    close(ready[1]);
    ASSERT_EQ(byte, 'x');
    // SQLite's driver waits as long as its data source says: a File DSN for the same database
    // file says 300 ms.
    if (GetParam() == "SQLite") {
        std::filesystem::create_directories(dir.file("short"));
        kltest::writeFile(dir.file("short/Short.dsn"),
                          "[ODBC]\nDRIVER=SQLite3\nDatabase=" + dir.file("test.db") + "\nTimeout=300\n");
        ASSERT_EQ(pqDB_attachDatabase("Short", dir.file("short")), PQLIB_SUCCESS);
    } else {
        ASSERT_EQ(pqDB_attachDatabase(db.dsnName, db.searchPath), PQLIB_SUCCESS);
    }
    const char before = letter;
    ftmDB_setStoreWait(300);
    error.clear();
    const Version& other = letter == 'A' ? b : a;
    EXPECT_EQ(ftmDB_storeTable(other.root->root, &other.info, "Acme", &error), PQLIB_ERROR);
    ftmDB_setStoreWait(FTMDB_STORE_WAIT_MS);
    EXPECT_EQ(error.rfind("ERROR: Feature Table '" + tableName + "' was not stored: another store into this database "
                          "did not finish in time.",
                          0),
              0u)
        << error;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(wholeVersion(tableName, a, b, &letter), "");
    EXPECT_EQ(letter, before);
}

INSTANTIATE_TEST_SUITE_P(Engines, FtmDatabase, ::testing::ValuesIn(kltest::DATABASE_ENGINES),
                         [](const ::testing::TestParamInfo<std::string>& param) { return param.param; });
