// The cell-library cache: the file it writes (first line and cell lines), that a valid cache is
// used as it stands, and that a changed library, another path, other settings or a damaged file
// make it rebuild.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <utime.h>

#include "app/conform/comSymbMatchCellCache.h"
#include "app/ground/mainSettings.h"
#include "host/hostDgnJson.h"
#include "host/hostStatus.h"
#include "support/testSupport.h"

namespace {

// Reads the file in binary mode, so the cache text is compared byte for byte, including the final
// newline.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Each test gets a new temporary directory with a two-cell library. The global settings are copied
// in SetUp and put back in TearDown, because the test changes the clear-by-attribute settings and
// those appear in the cache's first line.
struct CellCacheTest : ::testing::Test {
    kltest::TempDir dir;
    std::string lib, cache, cacheFile;
    DICTIONARY_SETTINGS saved{};
    void SetUp() override {
        std::memcpy(&saved, &gSettings, sizeof saved);
        gSettings.cfg.iNumClearByAttrib = 1;
        // 22224 is the value expected as ClearModifyOnAttrib in the first line of the cache.
        gSettings.cfg.clearByAttrib[0] = 22224;
        // The cell "GULLY, SMALL" and the level "Kerb, é" contain the same ", " that separates the
        // fields of a cache line, so reading them back checks that such names are parsed
        // correctly.
        kltest::writeFile(dir.file("lib.json"), R"({"levels":[{"id":30,"name":"DRAINAGE"},{"id":31,"name":"Kerb, é"}],
          "models":[
            {"name":"MANHOLE","elements":[
              {"type":"ellipse","level":"DRAINAGE","origin":[0,0],"primary":600},
              {"type":"ellipse","level":"DRAINAGE","origin":[0,0],"primary":300},
              {"type":"line","level":"Kerb, é","points":[[-300,0],[300,0]]}]},
            {"name":"GULLY, SMALL","elements":[
              {"type":"text","level":"DRAINAGE","text":"G 12","width":1,"origin":[0,0],"fields":[{"start":2,"length":2}]}]}]})");
        std::string err;
        lib = dir.file("lib.kdgn");
        ASSERT_EQ(hostDgnJson_import(dir.file("lib.json"), lib, false, &err), HOST_SUCCESS) << err;
        cache = dir.file("cache");
        // The cache file is the library's file name plus ".cellcache", inside the cache directory.
        // The tests read and overwrite it directly.
        cacheFile = dir.file("cache/lib.kdgn.cellcache");
    }
    void TearDown() override { std::memcpy(&gSettings, &saved, sizeof saved); }
    // The return value of the lookup is ignored here. Callers read found and the other fields from
    // the returned info.
    COMSYMB_CELLINFO find(const std::string& cell, int level = 0) {
        COMSYMB_CELLINFO info;
        comSymbMatch_findCellInLibraryCached(lib, cell, level, &info, cache);
        return info;
    }
};

TEST_F(CellCacheTest, WritesTheCacheFileExactly) {
    // The first lookup builds the cache. The lowercase name still finds "MANHOLE".
    COMSYMB_CELLINFO m = find("manhole");
    ASSERT_TRUE(m.found);
    EXPECT_EQ(m.name, "MANHOLE");
    // The three components are the two ellipses and the line.
    EXPECT_EQ(m.componentCount, 3u);
    EXPECT_NE(m.geometryChecksum, 0u);
    EXPECT_NE(m.levelChecksum, 0u);

    struct stat st {};
    ASSERT_EQ(stat(lib.c_str(), &st), 0);
    std::tm tm{};
    // LibDate and LibTime come from the library's modification time in UTC. For example, 14:07:09
    // gives LibTime 140709.
    gmtime_r(&st.st_mtime, &tm);
    char first[1024];
    std::snprintf(first, sizeof first,
                  "EDF=1,StripWM=0,LibDate=%d,LibTime=%d,LibSize=%d,ChecksumFlags=16496,EDFCount=1,Version=2,"
                  "CellCount=2,LibPath=\"%s\",HiddenCells=%d,SDKVersion=26.00.00.945,ClearModifyOnAttrib=22224\n",
                  (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday,
                  tm.tm_hour * 10000 + tm.tm_min * 100 + tm.tm_sec, static_cast<int>(st.st_size), lib.c_str(),
                  gSettings.cfg.bCheckHiddenCells ? 1 : 0);
    std::string text = readAll(cacheFile);
    ASSERT_EQ(text.substr(0, text.find('\n') + 1), first);
    // Cells in name order; a name holding ", " still reads back.
    std::string rest = text.substr(text.find('\n') + 1);
    // rfind with position 0 only matches at the start, so this checks that GULLY's line comes
    // first: the cells are in name order.
    EXPECT_EQ(rest.rfind("GULLY, SMALL, ", 0), 0u) << rest;
    EXPECT_NE(rest.find("\nMANHOLE, "), std::string::npos) << rest;
    COMSYMB_CELLINFO g = find("GULLY, SMALL");
    ASSERT_TRUE(g.found);
    EXPECT_EQ(g.dataFieldCount, 1u);
    char line[256];
    // A cell line holds the name, the two checksums in uppercase hex, the date with no decimals,
    // 0, and the component count (3).
    std::snprintf(line, sizeof line, "MANHOLE, %X, %X, %.0lf, 0, 3\n", m.geometryChecksum, m.levelChecksum, m.date);
    EXPECT_NE(rest.find(line), std::string::npos) << rest;
}

TEST_F(CellCacheTest, UsesAValidCacheAndRebuildsAStaleOne) {
    ASSERT_TRUE(find("MANHOLE").found);
    // Plant a value in the cache: a cache that is used as it stands returns it.
    std::string text = readAll(cacheFile);
    size_t at = text.find("\nMANHOLE, ");
    // The header is kept and the MANHOLE line is replaced by one with geometry checksum ABCDEF.
    // The header still matches the library, so a lookup that returns 0xABCDEF shows the cache was
    // used without a rebuild.
    std::string planted = text.substr(0, at) + "\nMANHOLE, ABCDEF, 1, 0, 0, 3\n";
    kltest::writeFile(cacheFile, planted);
    EXPECT_EQ(find("MANHOLE").geometryChecksum, 0xABCDEFu);
    EXPECT_FALSE(find("NOPE").found);
    EXPECT_TRUE(find("MAN*", 1).found);

    // Each case spoils the cache in one way. A rebuild is detected by the checksum no longer being
    // the planted one.
    struct Stale {
        const char* what;
        void (*spoil)(const std::string& cacheFile, const std::string& lib);
    } stale[] = {
        {"library touched", [](const std::string&, const std::string& lib) {
             // Setting the modification time to a fixed second changes LibDate and LibTime away
             // from the header's values.
             struct utimbuf t {1000000000, 1000000000};
             utime(lib.c_str(), &t);
         }},
        {"other library path", [](const std::string& f, const std::string& lib) {
             std::string t = readAll(f);
             size_t p = t.find(lib);
             kltest::writeFile(f, t.replace(p, lib.size(), "/elsewhere/lib.kdgn"));
         }},
        {"other settings", [](const std::string& f, const std::string&) {
             std::string t = readAll(f);
             size_t p = t.find("Version=2");
             // 9 is the length of "Version=2".
             kltest::writeFile(f, t.replace(p, 9, "Version=1"));
         }},
        {"damaged", [](const std::string& f, const std::string&) { kltest::writeFile(f, "garbage\n\x01\x02"); }},
        {"cell count differs", [](const std::string& f, const std::string&) {
             std::string t = readAll(f);
             size_t p = t.find("CellCount=2");
             // 11 is the length of "CellCount=2".
             kltest::writeFile(f, t.replace(p, 11, "CellCount=3"));
         }},
    };
    for (const Stale& s : stale) {
        kltest::writeFile(cacheFile, planted);
        find("MANHOLE");  // builds on the touched library once
        // The planted MANHOLE line is put back on top of the freshly built header, so only the
        // spoil step below makes the cache stale.
        kltest::writeFile(cacheFile, readAll(cacheFile).replace(readAll(cacheFile).find("\nMANHOLE, "), std::string::npos,
                                                               "\nMANHOLE, ABCDEF, 1, 0, 0, 3\n"));
        s.spoil(cacheFile, lib);
        COMSYMB_CELLINFO info = find("MANHOLE");
        EXPECT_TRUE(info.found) << s.what;
        EXPECT_NE(info.geometryChecksum, 0xABCDEFu) << s.what;
    }
}

TEST_F(CellCacheTest, MissingLibrary) {
    COMSYMB_CELLINFO info;
    EXPECT_FALSE(comSymbMatch_findCellInLibraryCached(dir.file("none.kdgn"), "MANHOLE", 0, &info, cache));
    EXPECT_FALSE(info.libraryFound);
    // A null info pointer also gives false, even though the library exists.
    EXPECT_FALSE(comSymbMatch_findCellInLibraryCached(lib, "MANHOLE", 0, nullptr, cache));
}

}  // namespace
