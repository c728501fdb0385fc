// Loading and storing a feature table of 5,000 features from and to its dictionary file, in
// features per second, against a plain read of the same file's bytes.  The table is laid out as
// a drafting standard lays it out: groups per discipline and state, features with levels,
// symbology, ranges and the keyin texts that put the host into their symbology.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/file/fDict.h"
#include "app/main/mainMode.h"
#include "benchFeatureTable.h"

namespace fs = std::filesystem;

namespace {

struct Fixture {
    fs::path dir;
    std::string path;
    PQLIB_SYMBOLOGYFEATURE* root = nullptr;
    FEATURETABLE_INFO info{};
    Fixture() {
        mainMode_setGraphics(false);
        dir = fs::temp_directory_path() / ("kl-bench-dict-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        path = (dir / "Standard.dict").string();
        root = benchtable::buildTable();
        std::strcpy(info.tableName, "Standard");
        std::strcpy(info.description, "Benchmark standard");
        std::strcpy(info.created, "2026-01-01 00:00:00 by bench.");
        std::strcpy(info.modified, "2026-01-01 00:00:00 by bench.");
        std::strcpy(info.tricadText, "TRICAD=False");
        info.features = root;
        fDict_saveDictionary(&info, path, "Bench", 4);
    }
    ~Fixture() {
        featureTable_destroyList(&root);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_StoreTable(benchmark::State& state) {
    Fixture& f = fixture();
    std::string out = (f.dir / "Store.dict").string();
    for (auto _ : state) benchmark::DoNotOptimize(fDict_saveDictionary(&f.info, out, "Bench", 4));
    state.counters["features/s"] = benchmark::Counter(benchtable::kFeatures, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes"] = static_cast<double>(fs::file_size(out));
}

void BM_LoadTable(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        PQLIB_SYMBOLOGYFEATURE* dest = featureTable_createList("Standard");
        if (fDict_loadDictionary(dest, 0, f.path) != 0) state.SkipWithError("load failed");
        featureTable_destroyList(&dest);
    }
    state.counters["features/s"] = benchmark::Counter(benchtable::kFeatures, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ReadFileBytes(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        std::ifstream in(f.path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(f.path));
}

}  // namespace

BENCHMARK(BM_StoreTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond);
