// Locating the element under a data point in a model of 1,000,000 elements (short lines on a
// 1000 x 1000 grid, every tenth a cell of two components), as the default command does for each
// xy= keyin.  Prints the picks per second; each pick must find the element drawn there.
//
// The model is built once into $KL_BENCH_DIR (default: the system temporary folder) and reused.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/hostDgn.h"
#include "host/hostElmdscr.h"
#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostPick.h"
#include "host/hostStatus.h"
#include "host/hostView.h"

namespace {

constexpr uint32_t kSide = 1000;
constexpr uint32_t kElements = kSide * kSide;

std::string benchPath() {
    const char* dir = std::getenv("KL_BENCH_DIR");
    std::filesystem::path p = dir ? dir : std::filesystem::temp_directory_path().string();
    return (p / "kl-bench-pick-1m.kdgn").string();
}

// Element i covers (x, y)-(x+8, y) with x, y = 10 * its grid column and row.
HostElmNode element(uint32_t i) {
    HostElmNode n;
    double x = (i % kSide) * 10.0, y = (i / kSide) * 10.0;
    n.info.level = 1;
    if (i % 10 == 9) {
        n.info.type = HOST_ELM_CELL;
        n.info.name = "MARK";
        n.info.origin = {x, y, 0};
        HostElmNode c1, c2;
        c1.info.type = c2.info.type = HOST_ELM_LINE;
        c1.info.level = c2.info.level = 1;
        c1.info.points = {{x, y, 0}, {x + 8, y, 0}};
        c2.info.points = {{x + 4, y - 2, 0}, {x + 4, y + 2, 0}};
        n.components = {c1, c2};
    } else {
        n.info.type = HOST_ELM_LINE;
        n.info.points = {{x, y, 0}, {x + 8, y, 0}};
    }
    return n;
}

void build(const std::string& path) {
    std::error_code ec;
    std::string tmp = path + ".building", err;
    std::filesystem::remove(tmp, ec);
    HostDgnFile* f = nullptr;
    if (hostDgn_create(tmp, &f, &err) != HOST_SUCCESS) throw std::runtime_error(err);
    HostLevelInfo level;
    level.id = 1;
    level.name = "Default";
    if (hostLevel_create(f, level, &err) != HOST_SUCCESS) throw std::runtime_error(err);
    HostModelInfo m;
    m.name = "Bench";
    m.uorPerMaster = 1;
    hostModel_create(f, m, &err);
    HostModelRef* model = hostModel_get(f, m.id);
    hostDgn_batchBegin(f, &err);
    for (uint32_t i = 0; i < kElements; ++i) {
        HostElmDescr d;
        if (hostElmdscr_build(element(i), d.bytes, &err) != HOST_SUCCESS || hostElmdscr_append(model, d, &err) != HOST_SUCCESS)
            throw std::runtime_error(err);
    }
    if (hostDgn_batchCommit(f, &err) != HOST_SUCCESS) throw std::runtime_error(err);
    hostDgn_close(f);
    std::filesystem::rename(tmp, path);
}

void BM_LocateUnderPoint(benchmark::State& state) {
    std::string path = benchPath(), err;
    if (!std::filesystem::exists(path)) build(path);
    HostDgnFile* f = nullptr;
    if (hostDgn_open(path, true, &f, &err) != HOST_SUCCESS) {
        state.SkipWithError(err.c_str());
        return;
    }
    HostModelRef* model = hostModel_find(f, "Bench");
    uint32_t i = 12345;
    for (auto _ : state) {
        i = (i * 7919 + 13) % kElements;
        double x = (i % kSide) * 10.0 + 4, y = (i / kSide) * 10.0;
        uint32_t pos = 0;
        hostPick_locate(model, {x, y, 0}, 0.5, 0, &pos, &err);
        if (pos != i + 1) {
            state.SkipWithError(("pick at element " + std::to_string(i) + " found " + std::to_string(pos)).c_str());
            break;
        }
    }
    hostDgn_close(f);
    state.counters["picks_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_LocateUnderPoint)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
