// The report cache: its row sets as the file holds them (hexadecimal bit masks, and the row
// numbers earlier viewers wrote), the file read back equal, and the run and the viewer sharing one
// file in the report's own folder.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/log/mainMode.h"
#include "app/report/reportCache.h"
#include "app/report/viewRep.h"
#include "host/hostMsg.h"
#include "host/hostUi.h"
#include "pqlib/pqStatus.h"
#include "reportFixture.h"
#include "support/testSupport.h"

namespace {

std::vector<bool> rowsOf(std::initializer_list<size_t> marked) {
    std::vector<bool> out;
    for (size_t r : marked) {
        if (out.size() <= r) out.resize(r + 1, false);
        out[r] = true;
    }
    return out;
}

TEST(ReportCacheRows, BitMasksAndEarlierRowNumbers) {
    struct Case {
        std::vector<bool> rows;
        const char* text;
    };
    const Case masks[] = {
        {{}, ""},
        {rowsOf({0}), "01"},
        {rowsOf({0, 1}), "03"},
        {rowsOf({2}), "04"},
        {rowsOf({7, 8}), "8001"},
        {rowsOf({15}), "0080"},
        {{false, false, false}, ""},  // trailing unmarked rows say nothing
    };
    for (const Case& c : masks) {
        EXPECT_EQ(reportCache_encodeRows(c.rows), c.text);
        std::vector<bool> back;
        ASSERT_TRUE(reportCache_decodeRows(c.text, ReportCacheForm::Masks, &back)) << c.text;
        std::vector<bool> expected = c.rows;
        while (!expected.empty() && !expected.back()) expected.pop_back();
        EXPECT_EQ(back, expected) << c.text;
    }
    // Lower-case digits are read too.
    std::vector<bool> rows;
    ASSERT_TRUE(reportCache_decodeRows("ff", ReportCacheForm::Masks, &rows));
    EXPECT_EQ(rows, std::vector<bool>(8, true));

    // Row numbers from 1, as earlier viewers kept them.
    const std::pair<const char*, std::vector<bool>> numbers[] = {
        {"1-3,7", rowsOf({0, 1, 2, 6})},
        {"12", rowsOf({11})},  // the same text as a mask is rows 2 and 5
        {" 2 , 4-5 ", rowsOf({1, 3, 4})},
    };
    for (const auto& [text, expected] : numbers) {
        ASSERT_TRUE(reportCache_decodeRows(text, ReportCacheForm::RowNumbers, &rows)) << text;
        EXPECT_EQ(rows, expected) << text;
    }
    ASSERT_TRUE(reportCache_decodeRows("12", ReportCacheForm::Masks, &rows));
    EXPECT_EQ(rows, rowsOf({1, 4}));
    for (const char* bad : {"zz", "123", "1-3"}) EXPECT_FALSE(reportCache_decodeRows(bad, ReportCacheForm::Masks, &rows)) << bad;
    for (const char* bad : {"0-1", "3-1", "1,x", "99999999999", "FF"})
        EXPECT_FALSE(reportCache_decodeRows(bad, ReportCacheForm::RowNumbers, &rows)) << bad;
}

TEST(ReportCacheFile, ReadsBackEqualAndMarksRows) {
    kltest::TempDir dir;
    const std::string path = reportCache_path(reportCache_reportFolder(dir.path.string() + "\\", "Straße_1"));
    EXPECT_EQ(path, dir.path.string() + "/Straße_1/report.xml");
    std::string error;
    ASSERT_EQ(reportCache_create(path, "Straße_1", "Reports DB", "zoë", &error), PQLIB_SUCCESS) << error;
    REPORT_CACHE cache;
    ASSERT_EQ(reportCache_read(path, &cache, &error), PQLIB_SUCCESS) << error;
    EXPECT_EQ(cache.reportName, "Straße_1");
    EXPECT_EQ(cache.databaseName, "Reports DB");
    EXPECT_EQ(cache.userName, "zoë");
    EXPECT_GT(cache.created, 0);
    for (auto& table : cache.rows)
        for (auto& set : table) EXPECT_TRUE(set.empty());

    ASSERT_EQ(reportCache_mark(path, ReportCacheTable::ErrorSummary, ReportCacheChange::Dropped, 9), PQLIB_SUCCESS);
    ASSERT_EQ(reportCache_mark(path, ReportCacheTable::ErrorSummary, ReportCacheChange::Dropped, 0), PQLIB_SUCCESS);
    EXPECT_TRUE(reportCache_isMarked(path, ReportCacheTable::ErrorSummary, ReportCacheChange::Dropped, 9));
    EXPECT_FALSE(reportCache_isMarked(path, ReportCacheTable::ErrorSummary, ReportCacheChange::Deleted, 9));
    EXPECT_FALSE(reportCache_isMarked(path, ReportCacheTable::ErrorList, ReportCacheChange::Dropped, 9));
    std::string text = kltest::readFile(path);
    EXPECT_NE(text.find("<ErrorSummary RowsConformed=\"\" RowsDropped=\"0102\" RowsDeleted=\"\""), std::string::npos)
        << text;

    // Written and read again, a cache with many rows is the same cache.
    REPORT_CACHE big = cache;
    big.rows[0][0] = std::vector<bool>(70000, false);
    for (size_t r = 0; r < 70000; r += 3) big.rows[0][0][r] = true;
    big.rows[0][0].back() = true;
    big.rows[2][2] = rowsOf({65534});
    ASSERT_EQ(reportCache_write(path, big, &error), PQLIB_SUCCESS) << error;
    REPORT_CACHE back;
    ASSERT_EQ(reportCache_read(path, &back, &error), PQLIB_SUCCESS) << error;
    EXPECT_EQ(back.rows[0][0], big.rows[0][0]);
    EXPECT_EQ(back.rows[2][2], big.rows[2][2]);
    EXPECT_EQ(back.created, big.created);

    // A damaged file is an error naming it; marking it changes nothing.
    kltest::writeFile(path, "<Report_Cache ReportName=");
    EXPECT_EQ(reportCache_read(path, &back, &error), PQLIB_ERROR);
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_EQ(reportCache_mark(path, ReportCacheTable::ErrorList, ReportCacheChange::Deleted, 1), PQLIB_ERROR);
    EXPECT_EQ(kltest::readFile(path), "<Report_Cache ReportName=");
    kltest::writeFile(path, "<Other/>");
    EXPECT_EQ(reportCache_read(path, &back, &error), PQLIB_ERROR);
    EXPECT_EQ(error, "'" + path + "' is not a report cache (its root is not Report_Cache)");
    EXPECT_EQ(reportCache_destroy(path), PQLIB_SUCCESS);
    EXPECT_FALSE(std::filesystem::exists(path));

    // A cache whose folder cannot be made (a file stands where a folder would be) says so and
    // leaves the file alone.
    kltest::writeFile(dir.file("plain"), "a file\n");
    const std::string blocked = dir.file("plain") + "/Run/report.xml";
    EXPECT_EQ(reportCache_create(blocked, "Run", "Reports DB", "zoë", &error), PQLIB_ERROR);
    EXPECT_EQ(error, "cannot create the folder '" + dir.file("plain") + "/Run': Not a directory");
    EXPECT_EQ(kltest::readFile(dir.file("plain")), "a file\n");
}

// The cache the run makes is the one the viewer keeps its row states in: the run's name, user
// and time stay, the viewer's rows go in as masks, and a cache an earlier viewer left beside the
// table files (row numbers) is still read.
TEST(ReportCacheFile, TheRunAndTheViewerShareOneFile) {
    hostUi_reset();
    hostMsg_setTerminal(false);
    mainMode_setGraphics(true);
    viewRep_reset();
    kltest::TempDir dir;
    const std::string folder = dir.path.string() + "/";
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 12; ++i)
        rows.push_back({"/d/a.kdgn", "Plan", "Linear", "Line", "ROAD", "3", "2", "", "1.0", "row " + std::to_string(i)});
    reportfixture::writeXmlTable(folder, REPORTVIEW_KIND_ALLERRORS, "Run1", rows);
    const std::string path = reportCache_path(reportCache_reportFolder(folder, "Run1"));
    std::string error;
    ASSERT_EQ(reportCache_create(path, "Run1", folder, "API Report", &error), PQLIB_SUCCESS) << error;
    REPORT_CACHE made;
    ASSERT_EQ(reportCache_read(path, &made, &error), PQLIB_SUCCESS) << error;

    viewRep_setSource({ReportViewStorage::NativeFile, "Run1", folder, ""});
    EXPECT_EQ(viewRep_cachePath(), path);
    ASSERT_EQ(viewRep_setKind(REPORTVIEW_KIND_ALLERRORS), PQLIB_SUCCESS);
    ASSERT_EQ(viewRep_submit(), PQLIB_SUCCESS);
    viewRep_updateAllIcons({0, 9}, ReportViewRowState::Conformed);
    viewRep_updateAllIcons({11}, ReportViewRowState::Deleted);
    REPORT_CACHE kept;
    ASSERT_EQ(reportCache_read(path, &kept, &error), PQLIB_SUCCESS) << error;
    EXPECT_EQ(kept.userName, "API Report");
    EXPECT_EQ(kept.databaseName, folder);
    EXPECT_EQ(kept.created, made.created);
    EXPECT_EQ(kept.rows[0][0], rowsOf({0, 9}));
    EXPECT_EQ(kept.rows[0][2], rowsOf({11}));
    EXPECT_TRUE(reportCache_isMarked(path, ReportCacheTable::ErrorList, ReportCacheChange::Conformed, 9));

    // An earlier viewer's cache beside the tables, in row numbers.
    ASSERT_EQ(reportCache_destroy(path), PQLIB_SUCCESS);
    kltest::writeFile(folder + "report.xml",
                      "<Report_Cache ReportName=\"Run1\" DatabaseName=\"\" UserName=\"zoë\" ReportCreated=\"\">"
                      "<ErrorList RowsConformed=\"\" RowsDropped=\"2-3\" RowsDeleted=\"12\"/></Report_Cache>");
    viewRep_reset();
    viewRep_setSource({ReportViewStorage::NativeFile, "Run1", folder, ""});
    ASSERT_EQ(viewRep_setKind(REPORTVIEW_KIND_ALLERRORS), PQLIB_SUCCESS);
    ASSERT_EQ(viewRep_submit(), PQLIB_SUCCESS);
    EXPECT_EQ(viewRep_rowState(0), ReportViewRowState::None);
    EXPECT_EQ(viewRep_rowState(1), ReportViewRowState::Dropped);
    EXPECT_EQ(viewRep_rowState(2), ReportViewRowState::Dropped);
    EXPECT_EQ(viewRep_rowState(11), ReportViewRowState::Deleted);
    // The next change goes to the report's own folder, in masks.
    viewRep_updateAllIcons({4}, ReportViewRowState::Conformed);
    ASSERT_EQ(reportCache_read(path, &kept, &error), PQLIB_SUCCESS) << error;
    EXPECT_EQ(kept.rows[0][1], rowsOf({1, 2}));
    EXPECT_EQ(kept.rows[0][0], rowsOf({4}));
    EXPECT_EQ(kept.rows[0][2], rowsOf({11}));
    viewRep_reset();
    hostMsg_setTerminal(true);
    hostUi_reset();
}

}  // namespace
