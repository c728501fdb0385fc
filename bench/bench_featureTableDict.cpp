// Loading and storing a feature table of 5,000 and of 100,000 features from and to its
// dictionary file, and building it from its JSON source, in features per second, against a plain
// read of the same file's bytes; the peak memory of the process is given as maxRSS.  The table
// is laid out as a drafting standard lays it out: groups per discipline and state, features with
// levels, symbology, ranges and the keyin texts that put the host into their symbology.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/file/fDict.h"
#include "app/featuretables/file/fileTableJson.h"
#include "app/log/mainMode.h"
#include "benchFeatureTable.h"

namespace fs = std::filesystem;

namespace {

struct Fixture {
    fs::path dir;
    std::string path;
    int features = 0;
    PQLIB_SYMBOLOGYFEATURE* root = nullptr;
    FEATURETABLE_INFO info{};
    explicit Fixture(int count) : features(count) {
        mainMode_setGraphics(false);
        dir = fs::temp_directory_path() / ("kl-bench-dict-" + std::to_string(::getpid()) + "-" + std::to_string(count));
        fs::create_directories(dir);
        path = (dir / "Standard.dict").string();
        root = benchtable::buildTable(count);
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

// One table per size; the tables of the runs before stay, so maxRSS grows with each size.
Fixture& fixture(int count) {
    static std::map<int, std::unique_ptr<Fixture>> tables;
    auto& f = tables[count];
    if (!f) f = std::make_unique<Fixture>(count);
    return *f;
}

double maxRssMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void BM_StoreTable(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    std::string out = (f.dir / "Store.dict").string();
    for (auto _ : state) benchmark::DoNotOptimize(fDict_saveDictionary(&f.info, out, "Bench", 4));
    state.counters["features/s"] = benchmark::Counter(f.features, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes"] = static_cast<double>(fs::file_size(out));
    state.counters["maxRSS_MB"] = maxRssMB();
}

void BM_LoadTable(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        PQLIB_SYMBOLOGYFEATURE* dest = featureTable_createList("Standard");
        if (fDict_loadDictionary(dest, 0, f.path) != 0) state.SkipWithError("load failed");
        // Freeing the table is not part of loading it.
        state.PauseTiming();
        featureTable_destroyList(&dest);
        state.ResumeTiming();
    }
    state.counters["maxRSS_MB"] = maxRssMB();
    state.counters["features/s"] = benchmark::Counter(f.features, benchmark::Counter::kIsIterationInvariantRate);
}

// `table build`: the table's JSON source (as `table dump` writes it) read and written as a
// dictionary file.
void BM_BuildTableFromJson(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    std::string json, error;
    if (fileTableJson_dump(f.path, json, &error) != 0) return state.SkipWithError(error.c_str());
    // The table is named after its file, so the built copy goes to a folder of its own.
    fs::create_directories(f.dir / "built");
    std::string source = (f.dir / "Standard.json").string(), out = (f.dir / "built" / "Standard.dict").string();
    std::ofstream(source, std::ios::binary) << json;
    for (auto _ : state)
        if (fileTableJson_build(source, out, true, &error) != 0) state.SkipWithError(error.c_str());
    state.counters["features/s"] = benchmark::Counter(f.features, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["json_bytes"] = static_cast<double>(json.size());
    state.counters["maxRSS_MB"] = maxRssMB();
}

// The file's bytes read through a stream, as the comparison case has been read since the load
// target was set against it.
void BM_ReadFileBytes(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::ifstream in(f.path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(f.path));
}

// The same bytes read as the loader reads them: the size asked first, then one read into a
// buffer of that size.  Faster than the stream above; both are shown so that the load can be
// set against either.
void BM_ReadFileBytesAtOnce(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::ifstream in(f.path, std::ios::binary | std::ios::ate);
        const std::streamoff size = in.tellg();
        in.seekg(0);
        std::string bytes(static_cast<size_t>(size), '\0');
        in.read(bytes.data(), size);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(f.path));
}

}  // namespace

BENCHMARK(BM_StoreTable)->Arg(benchtable::kFeatures)->Arg(benchtable::kManyFeatures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTable)->Arg(benchtable::kFeatures)->Arg(benchtable::kManyFeatures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildTableFromJson)->Arg(benchtable::kFeatures)->Arg(benchtable::kManyFeatures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFileBytes)->Arg(benchtable::kFeatures)->Arg(benchtable::kManyFeatures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFileBytesAtOnce)->Arg(benchtable::kFeatures)->Arg(benchtable::kManyFeatures)->Unit(benchmark::kMillisecond);
