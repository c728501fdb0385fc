/*
 * Fills a TestDatabase with one engine's File DSN and the folder and base name derived from it.
 * PostgreSQL takes the DSN the environment names, or reports a skip; any other engine gets a
 * SQLite File DSN written into dir.
 */
#include "support/testDatabase.h"

#include <cstdlib>
#include <filesystem>

namespace kltest {

bool prepareTestDatabase(TestDatabase* db, const std::string& engine, const TempDir& dir, std::string* skipReason) {
    if (!db) return false;
    *db = TestDatabase();
    db->engine = engine;
    if (engine == "PostgreSQL") {
        const char* dsn = std::getenv("KL_TEST_PG_FILEDSN");
        if (!dsn || !*dsn) {
            if (skipReason)
                *skipReason = "KL_TEST_PG_FILEDSN is not set, so the PostgreSQL runs are skipped "
                              "(make test starts a cluster and sets it; see scripts/pg-test-cluster)";
            return false;
        }
        db->dsnPath = dsn;
        db->driverName = "PostgreSQL Unicode";
    } else {
        db->dsnPath = dir.file("kestraline-test.dsn");
        writeFile(db->dsnPath, "[ODBC]\nDRIVER=SQLite3\nDatabase=" + dir.file("test.db") + "\n");
        db->driverName = "SQLite3";
    }
    // Example: /tmp/kltest-ab12cd/kestraline-test.dsn gives searchPath /tmp/kltest-ab12cd and
    // dsnName kestraline-test.
    db->searchPath = std::filesystem::path(db->dsnPath).parent_path().string();
    db->dsnName = std::filesystem::path(db->dsnPath).stem().string();
    return true;
}

}  // namespace kltest
