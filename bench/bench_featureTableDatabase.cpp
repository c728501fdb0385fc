// Storing a feature table of 5,000 features in an SQLite database through its ODBC driver, and
// loading it back into the forest, in features per second: the path of a database discipline at
// every login (load) and every save from the editor (store).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/featuretables/db/ftmDB.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTree.h"
#include "app/log/mainMode.h"
#include "benchFeatureTable.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqStatus.h"

namespace fs = std::filesystem;

namespace {

// The info is zeroed and strncpy copies at most one byte less than the field, so the name stays
// terminated even when it is cut short.
FEATURETABLE_INFO infoNamed(const char* name) {
    FEATURETABLE_INFO info{};
    std::strncpy(info.tableName, name, sizeof info.tableName - 1);
    return info;
}

// Shared by both benchmarks: it writes a data source file naming the SQLite driver and a database
// file, builds the 5,000-row table and stores it once as Standard, so the load has a table to
// read.
struct Fixture {
    fs::path dir;
    PQLIB_SYMBOLOGYFEATURE* root = nullptr;
    bool ready = false;
    Fixture() {
        mainMode_setGraphics(false);
        dir = fs::temp_directory_path() / ("kl-bench-db-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::ofstream((dir / "Bench.dsn").string()) << "[ODBC]\nDRIVER=SQLite3\nDatabase=Bench.sqlite\n";
        root = benchtable::buildTable();
        std::string error;
        const FEATURETABLE_INFO standard = infoNamed("Standard");
        // ready holds only when both the attach and the first store succeed; the store is not
        // tried if the attach fails.
        ready = pqDB_attachDatabase("Bench", dir.string()) == PQLIB_SUCCESS &&
                ftmDB_storeTable(root, &standard, "", &error) == PQLIB_SUCCESS;
    }
    // Runs at program exit: the database is disconnected before the table is freed and the folder
    // removed.
    ~Fixture() {
        pqDB_disconnectDatabase();
        featureTable_destroyList(&root);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_StoreTableSQLite(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ready) state.SkipWithError("the SQLite database could not be set up");
    std::string error;
    // Stored under its own name, Store, and not under the Standard name the load reads.
    const FEATURETABLE_INFO store = infoNamed("Store");
    for (auto _ : state)
        if (ftmDB_storeTable(f.root, &store, "", &error) != PQLIB_SUCCESS) state.SkipWithError(error.c_str());
    // Reports 5,000 features times the iterations, divided by the time taken.
    state.counters["features/s"] = benchmark::Counter(benchtable::kFeatures, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LoadTableSQLite(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ready) state.SkipWithError("the SQLite database could not be set up");
    for (auto _ : state) {
        // A fresh list each iteration; here its freeing falls inside the timing.
        PQLIB_SYMBOLOGYFEATURE* dest = featureTable_createList("Standard");
        if (ftmDB_loadTable(dest, 0, "Standard") != PQLIB_SUCCESS) state.SkipWithError("load failed");
        featureTable_destroyList(&dest);
    }
    state.counters["features/s"] = benchmark::Counter(benchtable::kFeatures, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_StoreTableSQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTableSQLite)->Unit(benchmark::kMillisecond);
