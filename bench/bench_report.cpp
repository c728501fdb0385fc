// A report job over 200 generated design files of the example's kind (the clean example's
// elements five times over and the eight faults of the faults example, 98 elements each),
// checked against the example tables Roads and Survey into the embedded SQLite report database:
// files per second, elements per second, and the share of the time spent matching, reading
// (scanning and capturing) and writing rows; and the plain scan of the same files (every element
// read, nothing matched) in the same run.  Prints the resident memory after the run.
//
// The files are built once into $KL_BENCH_DIR (default: the system temporary folder).
#include <benchmark/benchmark.h>
#include <chrono>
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
double gRunSeconds = 0, gScanSeconds = 0;
long gScanned = 0, gRss = 0;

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
        int rc = batchReport_run(job, o, &gResult);
        gRunSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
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
        auto t0 = std::chrono::steady_clock::now();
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
        gScanSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
}

BENCHMARK(BM_ReportJob)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const REPORT_COUNTERS& c = gResult.counters;
    double t = gRunSeconds > 0 ? gRunSeconds : 1;
    std::printf("report job: %d files, %ld elements, %ld errors in %.2f s\n", kFiles, c.elementsChecked, c.errors, t);
    std::printf("  %.1f files/s, %.0f elements/s\n", c.filesProcessed / t, c.elementsChecked / t);
    std::printf("  matching %.0f%%, reading (scan and capture) %.0f%%, writing rows %.0f%%, the rest %.0f%%\n",
                100 * c.matchSeconds / t, 100 * (c.scanSeconds - c.matchSeconds) / t, 100 * c.writeSeconds / t,
                100 * (t - c.scanSeconds - c.writeSeconds) / t);
    std::printf("plain scan of the same files: %ld elements in %.2f s, %.0f elements/s, %.1f files/s\n", gScanned,
                gScanSeconds, gScanned / (gScanSeconds > 0 ? gScanSeconds : 1), kFiles / (gScanSeconds > 0 ? gScanSeconds : 1));
    std::printf("resident memory after the report job: %ld kB\n", gRss);
    benchmark::Shutdown();
    return 0;
}
