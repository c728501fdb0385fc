// A report job over 200 generated design files of the example's kind (the clean example's
// elements five times over and the eight faults of the faults example, 98 elements each),
// checked against the example tables Roads and Survey into the embedded SQLite report database,
// with the job's default tables (all errors, both summaries): files and elements per processor second, and the share of the
// (wall) time spent matching, reading (scanning and capturing) and writing rows; and, in the
// same run, the plain scan of the same files (every element read through the host, nothing
// matched) and the raw SQLite read of their element rows.  The figure that counts is the ratio
// of the report job's processor time to the plain scan's (goal: at least 0.3).  The job runs
// twice, the second time over the report the first left (what a user's re-run does).  Prints
// the resident memory after the run.
//
// The files are built once into $KL_BENCH_DIR (default: the system temporary folder).
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <sqlite3.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTableInfo.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/file/fileTableJson.h"
#include "app/ground/comConfig.h"
#include "app/ground/mainSettings.h"
#include "app/ground/mainState.h"
#include "app/log/mainMode.h"
#include "app/report/batchReport.h"
#include "app/users/usersFile.h"
#include "host/hostDgn.h"
#include "host/hostDgnJson.h"
#include "host/hostElmdscr.h"
#include "host/hostModel.h"
#include "host/hostScan.h"
#include "host/hostStatus.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 200;
// The examples folder of the source tree: $KL_SOURCE_DIR, the current folder (make bench runs
// from the top of the repository), or the one above this file.
std::string examplesDir() {
    std::vector<fs::path> candidates;
    if (const char* s = std::getenv("KL_SOURCE_DIR")) candidates.push_back(s);
    candidates.push_back(fs::current_path());
    candidates.push_back(fs::absolute(fs::path(__FILE__)).parent_path().parent_path());
    for (const fs::path& c : candidates)
        if (fs::exists(c / "examples/designs/check-clean.json")) return (c / "examples").string() + "/";
    std::fprintf(stderr, "bench_report: cannot find examples/designs (set KL_SOURCE_DIR)\n");
    std::exit(1);
}
const std::string kExamples = examplesDir();

fs::path benchDir() {
    const char* dir = std::getenv("KL_BENCH_DIR");
    return fs::path(dir ? dir : fs::temp_directory_path().string()) / "kl-bench-report";
}

// Processor time of this process, in seconds.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

long residentKb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

void buildFiles() {
    fs::path dir = benchDir();
    if (fs::exists(dir / ("design-" + std::to_string(kFiles - 1) + ".kdgn"))) return;
    fs::create_directories(dir);
    std::string err;
    hostDgnJson_import(kExamples + "designs/cells.json", (dir / "cells.kdgn").string(), true, &err);
    nlohmann::json clean = nlohmann::json::parse(std::ifstream(kExamples + "designs/check-clean.json"));
    nlohmann::json faults = nlohmann::json::parse(std::ifstream(kExamples + "designs/check-faults.json"));
    nlohmann::json design = clean;
    nlohmann::json elements = nlohmann::json::array();
    for (int copy = 0; copy < 5; ++copy)
        for (const auto& e : clean["models"][0]["elements"]) elements.push_back(e);
    for (const auto& e : faults["models"][0]["elements"]) elements.push_back(e);
    design["models"][0]["elements"] = elements;
    for (int i = 0; i < kFiles; ++i) {
        design["models"][0]["name"] = "Sheet " + std::to_string(i);
        std::string out = (dir / ("design-" + std::to_string(i) + ".kdgn")).string();
        if (hostDgnJson_importText(design.dump(), "bench", out, true, &err) != HOST_SUCCESS)
            std::fprintf(stderr, "cannot build %s: %s\n", out.c_str(), err.c_str());
    }
}

PQLIB_SYMBOLOGYFEATURE* loadTables() {
    std::string tables = kExamples + "server/Standards/Highways/Disciplines/Roads/";
    PQLIB_SYMBOLOGYFEATURE* head = nullptr;
    PQLIB_SYMBOLOGYFEATURE* last = nullptr;
    for (const char* name : {"Roads.dict", "Survey.dict"}) {
        FEATURETABLE_INFO info{};
        std::string company, err;
        if (fileTableJson_loadDictionary(tables + name, &info, &company, &err) != 0) continue;
        if (!head) head = info.features;
        if (last) {
            last->next = info.features;
            info.features->previous = last;
        }
        last = info.features;
        while (last->next) last = last->next;
    }
    return head;
}

REPORT_RUN_RESULT gResult;
double gRunSeconds = 0, gRunWall = 0, gScanSeconds = 0, gRawSeconds = 0;
long gScanned = 0, gRawRows = 0, gRss = 0;

void BM_ReportJob(benchmark::State& state) {
    buildFiles();
    mainSettings_applyDefaults(&gSettings, "");
    comConfig_applyDefaults(&gSettings);
    mainMode_setGraphics(false);
    gMainState.batchLogPath = "/dev/null";
    PQLIB_SYMBOLOGYFEATURE* tables = loadTables();
    for (auto _ : state) {
        REPORT_JOB job = reportJob_defaults();
        job.texts["ReportName"] = "Bench";
        for (int i = 0; i < kFiles; ++i) {
            REPORT_DESIGN_ROW row;
            row.path = (benchDir() / ("design-" + std::to_string(i) + ".kdgn")).string();
            job.rows.push_back(row);
        }
        REPORT_RUN_OPTIONS o;
        o.userName = "bench";
        o.rights = USERS_RIGHT_REPORTS;
        o.tables = tables;
        o.loadedTableNames = "Roads,Survey";
        o.reportFolder = (benchDir() / "reports").string();
        // Progress lines go to stderr in an unattended run; the figures are what matters here.
        std::fflush(stderr);
        int savedErr = dup(2);
        int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 2);
        auto t0 = std::chrono::steady_clock::now();
        const double c0 = cpuSeconds();
        int rc = batchReport_run(job, o, &gResult);
        gRunSeconds = cpuSeconds() - c0;
        gRunWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::fflush(stderr);
        dup2(savedErr, 2);
        close(savedErr);
        close(devNull);
        if (rc != 0) state.SkipWithError(gResult.error.c_str());
    }
    gRss = residentKb();
    featureTable_destroyList(&tables);
}

void BM_PlainScan(benchmark::State& state) {
    buildFiles();
    for (auto _ : state) {
        const double c0 = cpuSeconds();
        gScanned = 0;
        for (int i = 0; i < kFiles; ++i) {
            HostDgnFile* file = nullptr;
            std::string err;
            if (hostDgn_open((benchDir() / ("design-" + std::to_string(i) + ".kdgn")).string(), true, &file, &err) != HOST_SUCCESS)
                continue;
            std::vector<HostModelInfo> models = hostModel_list(file);
            HostScan* scan = hostScan_begin(hostModel_get(file, models.front().id), HostScanCriteria{}, &err);
            HostScanHit hit;
            HostElmDescr descr;
            while (hostScan_nextDescr(scan, hit, descr, &err) != HOST_SCAN_END) ++gScanned;
            hostScan_end(scan);
            hostDgn_close(file);
        }
        gScanSeconds = cpuSeconds() - c0;
    }
}

// The raw read: every element row's bytes of every file, straight from SQLite.
void BM_RawRead(benchmark::State& state) {
    buildFiles();
    for (auto _ : state) {
        const double c0 = cpuSeconds();
        gRawRows = 0;
        uint64_t sum = 0;
        for (int i = 0; i < kFiles; ++i) {
            sqlite3* db = nullptr;
            std::string path = (benchDir() / ("design-" + std::to_string(i) + ".kdgn")).string();
            if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
                sqlite3_stmt* st = nullptr;
                sqlite3_prepare_v2(db, "SELECT key, data FROM elements WHERE deleted = 0 ORDER BY key", -1, &st, nullptr);
                while (sqlite3_step(st) == SQLITE_ROW) {
                    sum += static_cast<uint64_t>(sqlite3_column_bytes(st, 1));
                    ++gRawRows;
                }
                sqlite3_finalize(st);
            }
            sqlite3_close(db);
        }
        benchmark::DoNotOptimize(sum);
        gRawSeconds = cpuSeconds() - c0;
    }
}

BENCHMARK(BM_ReportJob)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const REPORT_COUNTERS& c = gResult.counters;
    double t = gRunSeconds > 0 ? gRunSeconds : 1, w = gRunWall > 0 ? gRunWall : 1;
    double scan = gScanSeconds > 0 ? gScanSeconds : 1, raw = gRawSeconds > 0 ? gRawSeconds : 1;
    std::printf("report job (a re-run): %d files, %ld elements, %ld errors in %.2f processor s (%.2f s wall)\n", kFiles,
                c.elementsChecked, c.errors, t, w);
    std::printf("  %.1f files/s, %.0f elements/s (processor time)\n", c.filesProcessed / t, c.elementsChecked / t);
    std::printf("  of the wall time: matching %.0f%%, reading (scan and capture) %.0f%%, writing rows %.0f%%, the rest %.0f%%\n",
                100 * c.matchSeconds / w, 100 * (c.scanSeconds - c.matchSeconds) / w, 100 * c.writeSeconds / w,
                100 * (w - c.scanSeconds - c.writeSeconds) / w);
    std::printf("plain scan of the same files: %ld elements in %.3f processor s, %.0f elements/s, %.1f files/s\n", gScanned,
                scan, gScanned / scan, kFiles / scan);
    std::printf("raw SQLite read of the same rows: %ld rows in %.3f processor s, %.1f files/s\n", gRawRows, raw,
                kFiles / raw);
    std::printf("report job / plain scan (processor time, files per second): %.3f (goal: at least 0.3)\n", scan / t);
    std::printf("report job / raw read (processor time, files per second):   %.3f\n", raw / t);
    std::printf("resident memory after the report job: %ld kB\n", gRss);
    benchmark::Shutdown();
    return 0;
}
