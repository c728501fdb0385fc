// The database engines the database tests run against: SQLite through its ODBC driver, with a
// File DSN and a database file in the test's scratch folder (always available), and the
// PostgreSQL cluster whose File DSN KL_TEST_PG_FILEDSN names (scripts/pg-test-cluster; make
// test sets it).  Tests of different executables share that cluster, so each executable uses
// table names of its own and drops what it creates.
#pragma once

#include <string>
#include <vector>

#include "support/testSupport.h"

namespace kltest {

// The engine names used as test parameters.
inline const std::vector<std::string> DATABASE_ENGINES = {"SQLite", "PostgreSQL"};

struct TestDatabase {
    std::string engine;
    std::string dsnPath;     // the File DSN
    std::string dsnName;     // its base name, as a discipline names it
    std::string searchPath;  // the folder holding it, as _KESTRALINE_FILEDSN_DIR lists it
    std::string driverName;  // the DRIVER the File DSN names
};

// Sets up the File DSN of the engine (the SQLite one inside dir).  False, with the reason in
// *skipReason, when the engine is not available in this run.
bool prepareTestDatabase(TestDatabase* db, const std::string& engine, const TempDir& dir, std::string* skipReason);

}  // namespace kltest
