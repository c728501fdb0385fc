// Checking a model of 1,000,000 elements against standards of 100, 5,000 and 10,000 features,
// in the same run as the raw SQLite read of the same element blobs (the baseline every figure is
// divided by: what reading the drawing costs at the least) and the host's plain element scan.
// Each standard is checked twice: as built, one element in twenty matching no feature (5 %
// unmatched), and with colours not compared, every element matched.  Each element is read in two
// stages (pqSymbCapture_readForMatch, then featureMatch_findMatchingFeatureForRead, which completes the
// record only when a candidate feature compares more than the first stage holds); the same with
// the whole record read first (pqSymbCapture_readFromElementExt and pqSymb_findMatchingFeatureExt) is
// timed too, and so is the whole read alone.  The plain scan only reads every element through
// the host.  Prints elements per second of each, the ratio to the raw read, and the cost per
// element of 10,000 features against 100.  scripts/bench-check runs the real `kestraline check`
// over the same model.
//
// The standards are realistic in shape: the features elements match lie in the first 800 (by
// level, element type and colour), the rest are other levels that no element uses, and one
// element in twenty has a colour no feature allows, so it walks the whole standard.
//
// Times are the thread's processor time (what the work costs, whatever else the machine runs at
// the same time), and each figure is the best of $KL_BENCH_REPEAT runs (3 by default).
//
// The model is built once into $KL_BENCH_DIR (default: the system temporary folder) and reused;
// $KL_BENCH_ELEMENTS sets another element count (for a quick run).
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <sqlite3.h>

#include "app/conform/featureMatch.h"
#include "app/conform/pqSymbCapture.h"
#include "app/conform/pqSymbMatch.h"
#include "app/featuretables/featureEdit.h"
#include "app/featuretables/featureRecord.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTree.h"
#include "app/ground/mainSettings.h"
#include "host/hostDgn.h"
#include "host/hostElmdscr.h"
#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostScan.h"
#include "host/hostStatus.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"

namespace {

constexpr int kLevels = 100;
const int kTypes[4] = {HOST_ELM_LINE, HOST_ELM_LINESTRING, HOST_ELM_SHAPE, HOST_ELM_TEXT};

uint32_t elementCount() {
    const char* n = std::getenv("KL_BENCH_ELEMENTS");
    return n ? static_cast<uint32_t>(std::strtoul(n, nullptr, 10)) : 1000000u;
}

int repeatCount() {
    const char* n = std::getenv("KL_BENCH_REPEAT");
    int r = n ? std::atoi(n) : 3;
    return r > 0 ? r : 1;
}

// Processor time of this thread, in seconds.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Keeps the best rate of the repeated runs.
void keepBest(std::map<std::string, double>& rates, const std::string& key, double rate) {
    rates[key] = std::max(rates[key], rate);
}

std::string benchPath() {
    const char* dir = std::getenv("KL_BENCH_DIR");
    std::filesystem::path p = dir ? dir : std::filesystem::temp_directory_path().string();
    return (p / ("kl-bench-match-" + std::to_string(elementCount()) + ".kdgn")).string();
}

std::string levelName(int i) {
    char b[16];
    std::snprintf(b, sizeof b, "L%03d", i);
    return b;
}

HostElmNode element(uint32_t i) {
    HostElmNode n;
    HostElmInfo& e = n.info;
    double x = (i % 1000) * 10.0, y = (i / 1000) * 10.0;
    e.level = 1 + i % kLevels;
    e.type = kTypes[(i / kLevels) % 4];
    e.colour = i % 20 == 19 ? 9 : (i / 400) % 2;  // colour 9: no feature allows it
    switch (e.type) {
        case HOST_ELM_LINE: e.points = {{x, y, 0}, {x + 8, y + 3, 0}}; break;
        case HOST_ELM_LINESTRING:
            for (int k = 0; k < 6; ++k) e.points.push_back({x + k, y + (k % 2), 0});
            break;
        case HOST_ELM_SHAPE: e.points = {{x, y, 0}, {x + 4, y, 0}, {x + 4, y + 4, 0}, {x, y, 0}}; break;
        default:
            e.text = "CHAINAGE " + std::to_string(i);
            e.width = e.height = 1.5;
            e.origin = {x, y, 0};
    }
    return n;
}

void build(const std::string& path) {
    std::error_code ec;
    std::string tmp = path + ".building", err;
    std::filesystem::remove(tmp, ec);
    HostDgnFile* f = nullptr;
    if (hostDgn_create(tmp, &f, &err) != HOST_SUCCESS) throw std::runtime_error(err);
    for (int l = 0; l < kLevels; ++l) {
        HostLevelInfo li;
        li.id = static_cast<uint32_t>(l + 1);
        li.name = levelName(l);
        if (hostLevel_create(f, li, &err) != HOST_SUCCESS) throw std::runtime_error(err);
    }
    HostModelInfo m;
    m.name = "Bench";
    hostModel_create(f, m, &err);
    HostModelRef* model = hostModel_get(f, m.id);
    auto t0 = std::chrono::steady_clock::now();
    hostDgn_batchBegin(f, &err);
    for (uint32_t i = 0; i < elementCount(); ++i) {
        HostElmDescr d;
        if (hostElmdscr_build(element(i), d.bytes, &err) != HOST_SUCCESS || hostElmdscr_append(model, d, &err) != HOST_SUCCESS)
            throw std::runtime_error(err);
    }
    if (hostDgn_batchCommit(f, &err) != HOST_SUCCESS) throw std::runtime_error(err);
    hostDgn_close(f);
    std::filesystem::rename(tmp, path);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("built %u elements in %.1f s\n", elementCount(), s);
}

// A standard of n features: feature i < 800 applies to level i % 100, type (i / 100) % 4 and
// colour (i / 400) % 2 (colour not compared with allMatch); the others to levels no element uses.
PQLIB_SYMBOLOGYFEATURE* standard(int n, bool allMatch = false) {
    PQLIB_SYMBOLOGYFEATURE* root = featureTable_createList("Bench");
    PQLIB_SYMBOLOGYFEATURE* last = nullptr;
    for (int i = 0; i < n; ++i) {
        PQLIB_SYMBOLOGYFEATURE* f = featureTree_allocate();
        PQLIB_SYMBOLOGYDIALOG& s = f->symbology;
        int type = kTypes[(i / kLevels) % 4];
        s.featureType = type == HOST_ELM_TEXT ? FEATURE_TYPE_TEXT : type == HOST_ELM_SHAPE ? FEATURE_TYPE_SHAPE
                                                                                          : FEATURE_TYPE_LINEAR;
        std::string name = "F" + std::to_string(i);
        pqString_setField(s.name, name);
        std::string level = i < 800 ? levelName(i % kLevels) : "UNUSED" + std::to_string(i);
        pqString_setField(s.sample.levelName, level);
        s.sample.colour = static_cast<uint32_t>((i / 400) % 2);
        s.sample.elementType = type;
        s.sample.lineStyleScale = 1;
        s.sample.textColour = PQSYMB_COLOUR_NONE;
        s.match.elementTypeMask[type] = 1;
        s.match.matchLevel = 1;
        s.match.matchColour = allMatch ? 0 : 1;
        s.checkOption = -1;
        last = last ? featureEdit_addMadeAfter(root, f, last, 0) : featureEdit_addMadeUnderFeature(root, f, root, 0);
    }
    featureTable_addListIds(root);
    return root;
}

std::string& file() {
    static std::string path;
    if (path.empty()) {
        path = benchPath();
        if (!std::filesystem::exists(path)) build(path);
    }
    return path;
}

std::map<std::string, double> rates;

// The raw read: every element row's bytes straight from SQLite, nothing decoded.
void BM_RawRead(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    uint64_t total = 0;
    double seconds = 0;
    for (auto _ : state) {
        double t0 = cpuSeconds();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT key, data FROM elements WHERE deleted = 0 ORDER BY key", -1, &st, nullptr);
        uint64_t n = 0, sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto* b = static_cast<const uint8_t*>(sqlite3_column_blob(st, 1));
            sum += (b ? b[0] : 0) + static_cast<uint64_t>(sqlite3_column_bytes(st, 1));
            ++n;
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(sum);
        total += n;
        seconds += cpuSeconds() - t0;
    }
    sqlite3_close(db);
    keepBest(rates, "raw read", total / seconds);
    state.counters["elements_per_second"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}
std::map<std::string, double> matchedShare;

void BM_PlainScan(benchmark::State& state) {
    HostDgnFile* f = nullptr;
    std::string err;
    if (hostDgn_open(file(), true, &f, &err) != HOST_SUCCESS) return state.SkipWithError(err.c_str());
    HostModelRef* model = hostModel_find(f, "Bench");
    uint64_t total = 0;
    double seconds = 0;
    for (auto _ : state) {
        double t0 = cpuSeconds();
        HostScanCriteria c;
        HostScan* scan = hostScan_begin(model, c, &err);
        HostScanHit hit;
        HostElmDescr d;
        uint64_t n = 0, sum = 0;
        while (hostScan_nextDescr(scan, hit, d, &err) == HOST_SUCCESS) {
            sum += d.bytes[0];
            ++n;
        }
        hostScan_end(scan);
        benchmark::DoNotOptimize(sum);
        total += n;
        seconds += cpuSeconds() - t0;
    }
    hostDgn_close(f);
    keepBest(rates, "plain scan", total / seconds);
    state.counters["elements_per_second"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}

// How an element is read and matched.
enum CheckMode { kInTwoStages = 0, kWalkWholeRecord = 1, kWholeRecord = 2, kAllMatched = 3 };

// Scans every element of the model once per benchmark iteration with one capture context,
// calling perElement for each; adds the processor time to seconds and gives the elements seen.
template <typename PerElement>
uint64_t scanEveryElement(benchmark::State& state, HostModelRef* model, double& seconds, PerElement&& perElement) {
    uint64_t total = 0;
    std::string err;
    for (auto _ : state) {
        double t0 = cpuSeconds();
        HostScanCriteria c;
        HostScan* scan = hostScan_begin(model, c, &err);
        HostScanHit hit;
        HostElmDescr d;
        PQSYMB_CAPTURECONTEXT ctx;
        while (hostScan_nextDescr(scan, hit, d, &err) == HOST_SUCCESS) {
            perElement(hit, d, ctx);
            ++total;
        }
        hostScan_end(scan);
        seconds += cpuSeconds() - t0;
    }
    return total;
}

void BM_Check(benchmark::State& state) {
    int features = static_cast<int>(state.range(0));
    auto mode = static_cast<CheckMode>(state.range(1));
    mainSettings_applyDefaults(&gSettings, "");
    PQLIB_SYMBOLOGYFEATURE* root = standard(features, mode == kAllMatched);
    HostDgnFile* f = nullptr;
    std::string err;
    if (hostDgn_open(file(), true, &f, &err) != HOST_SUCCESS) return state.SkipWithError(err.c_str());
    HostModelRef* model = hostModel_find(f, "Bench");
    auto record = std::make_unique<PQLIB_SYMBOLOGY>();
    uint64_t matched = 0;
    double seconds = 0;
    const uint64_t total = scanEveryElement(state, model, seconds, [&](const HostScanHit& hit, HostElmDescr& d,
                                                                       PQSYMB_CAPTURECONTEXT& ctx) {
        PQLIB_SYMBOLOGYFEATURE* found = nullptr;
        if (mode == kInTwoStages || mode == kAllMatched) {
            if (pqSymbCapture_readForMatch(&d, nullptr, hit.filePos, model, record.get(), &ctx) == PQLIB_SUCCESS)
                found = featureMatch_findMatchingFeatureForRead(root, record.get(), &ctx, false, false, 1, 0, 0, nullptr, model);
        } else {
            pqSymbCapture_readFromElementExt(&d, nullptr, hit.filePos, model, record.get(), &ctx);
            found = mode == kWalkWholeRecord
                        ? featureMatch_findByWalk(root, record.get(), false, false, 1, 0, 0, nullptr, model)
                        : pqSymb_findMatchingFeatureExt(root, record.get(), false, false, 1, 0, 0, nullptr, model);
        }
        if (found) ++matched;
    });
    hostDgn_close(f);
    featureTable_destroyList(&root);
    std::string key = std::to_string(features) + (mode == kInTwoStages      ? " features"
                                                  : mode == kAllMatched      ? " all matched"
                                                  : mode == kWalkWholeRecord ? " walk"
                                                                             : " whole");
    keepBest(rates, key, total / seconds);
    matchedShare[key] = total ? static_cast<double>(matched) / total : 0;
    state.counters["elements_per_second"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}

// The capture alone (no matching): what reading the records costs over the plain scan.
void BM_Capture(benchmark::State& state) {
    mainSettings_applyDefaults(&gSettings, "");
    HostDgnFile* f = nullptr;
    std::string err;
    if (hostDgn_open(file(), true, &f, &err) != HOST_SUCCESS) return state.SkipWithError(err.c_str());
    HostModelRef* model = hostModel_find(f, "Bench");
    auto record = std::make_unique<PQLIB_SYMBOLOGY>();
    double seconds = 0;
    const uint64_t total = scanEveryElement(state, model, seconds, [&](const HostScanHit& hit, HostElmDescr& d,
                                                                       PQSYMB_CAPTURECONTEXT& ctx) {
        pqSymbCapture_readFromElementExt(&d, nullptr, hit.filePos, model, record.get(), &ctx);
    });
    hostDgn_close(f);
    keepBest(rates, "capture", total / seconds);
    state.counters["elements_per_second"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(repeatCount());
BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(repeatCount());
BENCHMARK(BM_Capture)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(repeatCount());
// The two-stage read with the index for the three standards, the same with the whole record
// read first, and the plain walk for the smallest (the walk over 10,000 features takes far too
// long for a million elements).
BENCHMARK(BM_Check)
    ->Args({100, kInTwoStages})
    ->Args({5000, kAllMatched})
    ->Args({5000, kInTwoStages})
    ->Args({10000, kInTwoStages})
    ->Args({100, kWholeRecord})
    ->Args({5000, kWholeRecord})
    ->Args({10000, kWholeRecord})
    ->Args({100, kWalkWholeRecord})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(repeatCount());

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    file();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double raw = rates["raw read"];
    std::printf("%u elements; figures in elements per processor second, ratio to the raw SQLite read\n", elementCount());
    std::printf("raw SQLite read:      %10.0f\n", raw);
    for (const char* k : {"plain scan", "capture", "100 features", "5000 all matched", "5000 features", "10000 features",
                          "100 whole", "5000 whole", "10000 whole", "100 walk"}) {
        if (!rates.count(k)) continue;
        std::printf("%-21s %10.0f  (%.2f of the raw read", (std::string(k) + ":").c_str(), rates[k],
                    raw > 0 ? rates[k] / raw : 0);
        if (matchedShare.count(k)) std::printf(", %.0f%% matched", matchedShare[k] * 100);
        std::printf(")\n");
    }
    std::printf("(features: read in two stages, 5 %% of the elements matching no feature; all matched: the same "
                "with every element matched; whole: the whole record read first; walk: the plain walk)\n");
    if (rates.count("5000 features") && rates.count("5000 all matched"))
        std::printf("5000 features, 5 %% unmatched against all matched: %.2fx the time\n",
                    rates["5000 all matched"] / rates["5000 features"]);
    if (rates.count("100 features") && rates.count("10000 features"))
        std::printf("cost per element, 10000 against 100 features: %.2fx\n",
                    rates["100 features"] / rates["10000 features"]);
    return 0;
}
