// Scanning a model of 1,000,000 elements (lines, line strings, texts and cells) and reading every
// element through the host, against a plain SQLite read of the same rows, both in processor time
// of this process (wall clock on a shared machine swings by a quarter).  Prints elements per
// processor second of both, their ratio, and the resident memory after opening and after scanning (a scan
// streams rows; opening loads no elements).
//
// The model is built once into $KL_BENCH_DIR (default: the system temporary folder) and reused.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/hostDgn.h"
#include "host/hostElmdscr.h"
#include "host/hostModel.h"
#include "host/hostScan.h"
#include "host/hostStatus.h"

namespace {

// element() lays them out 1000 to a row, so the model covers a 1000 x 1000 grid.
constexpr uint32_t kElements = 1000000;

std::string benchPath() {
    const char* dir = std::getenv("KL_BENCH_DIR");
    // An unset KL_BENCH_DIR falls back to the system temporary folder.
    std::filesystem::path p = dir ? dir : std::filesystem::temp_directory_path().string();
    return (p / "kl-bench-scan-1m.kdgn").string();
}

// Processor time of this process, in seconds.
double cpuSeconds() {
    timespec t{};
    // Counts the processor time of every thread of the process, so time spent waiting on the disk
    // is left out.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Reads VmRSS from /proc/self/status; atol skips the spaces after the tag and stops at the kB
// unit. Returns 0 when the line is missing.
long residentKb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Element i sits at column i % 1000 and row i / 1000, on level 1 + i % 20 with colour i % 8; i %
// 10 picks the kind, giving four lines, three line strings, two texts and one cell in every ten.
// For i = 12345: x = 3450, y = 120, level 6, colour 1, a line string.
HostElmNode element(uint32_t i) {
    HostElmNode n;
    HostElmInfo& e = n.info;
    double x = (i % 1000) * 10.0, y = (i / 1000) * 10.0;
    e.level = 1 + i % 20;
    e.colour = i % 8;
    switch (i % 10) {
        case 0: case 1: case 2: case 3:
            e.type = HOST_ELM_LINE;
            e.points = {{x, y, 0}, {x + 8, y + 3, 0}};
            break;
        case 4: case 5: case 6:
            e.type = HOST_ELM_LINESTRING;
            // Six vertices, with y alternating between y and y + 1.
            for (int k = 0; k < 6; ++k) e.points.push_back({x + k, y + (k % 2), 0});
            break;
        case 7: case 8:
            e.type = HOST_ELM_TEXT;
            e.text = "CHAINAGE " + std::to_string(i);
            e.width = e.height = 1.5;
            e.origin = {x, y, 0};
            break;
        default: {
            e.type = HOST_ELM_CELL;
            e.name = "MANHOLE";
            e.origin = {x, y, 0};
            HostElmNode c1, c2;
            c1.info.type = HOST_ELM_ELLIPSE;
            c1.info.origin = e.origin;
            c1.info.primary = c1.info.secondary = 2;
            c2.info.type = HOST_ELM_LINE;
            c2.info.points = {{x - 2, y, 0}, {x + 2, y, 0}};
            n.components = {c1, c2};
        }
    }
    return n;
}

void build(const std::string& path) {
    std::error_code ec;
    // The old model and any half-built file are removed first; the model is written under a
    // temporary name and renamed only after the commit, so an interrupted build leaves no file at
    // path and the next run builds again.
    std::filesystem::remove(path, ec);
    std::string tmp = path + ".building", err;
    std::filesystem::remove(tmp, ec);
    HostDgnFile* f = nullptr;
    if (hostDgn_create(tmp, &f, &err) != HOST_SUCCESS) throw std::runtime_error(err);
    HostModelInfo m;
    m.name = "Bench";
    hostModel_create(f, m, &err);
    HostModelRef* model = hostModel_get(f, m.id);
    const double t0 = cpuSeconds();
    // All million appends go into one batch, which the commit writes.
    hostDgn_batchBegin(f, &err);
    for (uint32_t i = 0; i < kElements; ++i) {
        HostElmDescr d;
        if (hostElmdscr_build(element(i), d.bytes, &err) != HOST_SUCCESS || hostElmdscr_append(model, d, &err) != HOST_SUCCESS)
            throw std::runtime_error(err);
    }
    if (hostDgn_batchCommit(f, &err) != HOST_SUCCESS) throw std::runtime_error(err);
    hostDgn_close(f);
    std::filesystem::rename(tmp, path);
    double s = cpuSeconds() - t0;
    std::printf("built %u elements in %.1f processor s (%.0f appends per second)\n", kElements, s, kElements / s);
}

std::string& file() {
    static std::string path;
    // The first call builds the model if it is missing and reads it once; later calls return the
    // stored path.
    if (path.empty()) {
        path = benchPath();
        if (!std::filesystem::exists(path)) build(path);
        // One pass beforehand, so that both measurements start from the same warm page cache.
        std::ifstream warm(path, std::ios::binary);
        std::vector<char> buf(1 << 20);
        // read fails on the last, short chunk, but gcount is then above zero, so the loop runs
        // once more; the next read yields nothing and ends it.
        while (warm.read(buf.data(), static_cast<std::streamsize>(buf.size())) || warm.gcount() > 0) {
        }
    }
    return path;
}

// Filled in by the two benchmarks and printed by main after they have run.
double hostRate = 0, plainRate = 0;
long rssOpen = 0, rssScan = 0;

void BM_HostScanAndRead(benchmark::State& state) {
    HostDgnFile* f = nullptr;
    std::string err;
    if (hostDgn_open(file(), true, &f, &err) != HOST_SUCCESS) {
        state.SkipWithError(err.c_str());
        return;
    }
    // Taken after opening and before any scan, to show what opening alone holds.
    rssOpen = residentKb();
    HostModelRef* model = hostModel_find(f, "Bench");
    uint64_t total = 0;
    double seconds = 0;
    for (auto _ : state) {
        // Each iteration's processor time is summed separately, so hostRate covers the scan passes
        // alone.
        const double t0 = cpuSeconds();
        HostScanCriteria c;
        HostScan* scan = hostScan_begin(model, c, &err);
        HostScanHit hit;
        HostElmDescr d;
        uint64_t n = 0, sum = 0;
        while (hostScan_nextDescr(scan, hit, d, &err) == HOST_SUCCESS) {
            // The first byte of every descriptor is summed so that the reads cannot be optimised
            // away.
            sum += d.bytes[0];
            ++n;
        }
        hostScan_end(scan);
        benchmark::DoNotOptimize(sum);
        // Every pass must see all kElements elements.
        if (n != kElements) state.SkipWithError("the scan did not see every element");
        total += n;
        seconds += cpuSeconds() - t0;
    }
    rssScan = residentKb();
    hostDgn_close(f);
    hostRate = total / seconds;
    state.counters["elements_per_second"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}

void BM_PlainSqliteRead(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    uint64_t total = 0;
    double seconds = 0;
    for (auto _ : state) {
        const double t0 = cpuSeconds();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT key, data FROM elements WHERE key >= ? AND key <= ? ORDER BY key", -1, &st, nullptr);
        // The bounds select keys whose upper 32 bits are 1 and whose lower 32 bits run from 1 to
        // 0xFFFFFFFF, so the first bound is 4294967297.
        sqlite3_bind_int64(st, 1, (int64_t{1} << 32) | 1);
        sqlite3_bind_int64(st, 2, (int64_t{1} << 32) | 0xFFFFFFFF);
        uint64_t n = 0, sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto* b = static_cast<const uint8_t*>(sqlite3_column_blob(st, 1));
            // Adding each blob's first byte and length keeps the reads from being optimised away.
            sum += b[0] + static_cast<uint64_t>(sqlite3_column_bytes(st, 1));
            ++n;
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(sum);
        total += n;
        seconds += cpuSeconds() - t0;
    }
    sqlite3_close(db);
    plainRate = total / seconds;
    state.counters["elements_per_second"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_HostScanAndRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainSqliteRead)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// A custom main, so that the model is built and warmed before any measurement and the comparison
// is printed after all of them.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Builds the model if needed and warms the page cache outside any benchmark's timing.
    file();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Prints only when both benchmarks ran, since a filter may have left one out with its rate at
    // 0.
    if (hostRate > 0 && plainRate > 0) {
        std::printf("host scan and read: %.0f elements per processor second\nplain SQLite read:  %.0f elements per "
                    "processor second\nratio host/plain:   %.2f\n",
                    hostRate, plainRate, hostRate / plainRate);
        std::printf("resident memory: %ld kB after opening, %ld kB after scanning %u elements\n", rssOpen, rssScan, kElements);
    }
    return 0;
}
