// What an element that matches no feature costs against one that matches, in the same run, as
// kestraline check meets them (pqSymbCheck_model): the search for its feature, and for an element
// without one the ranking of every feature and the differences of the nearest three.  Standards
// of 500, 5,000 and 10,000 features; the elements lie on 100 levels of the file's level table.
// Two small models: every element of one matches a feature, every element of the other has a
// colour no feature allows (each on its own level and type, so no two are alike).
//
// Prints the processor time per element of each, and the ratio of an unmatched element to a
// matched one (the goal: a few matched elements' worth).  Times are the thread's processor time;
// each figure is the best of $KL_BENCH_REPEAT runs (3 by default).  The file is built in the
// system temporary folder (or $KL_BENCH_DIR) and removed at the end.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "app/conform/pqSymbCheck.h"
#include "app/featuretables/featureEdit.h"
#include "app/featuretables/featureRecord.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTree.h"
#include "app/ground/comConfig.h"
#include "app/ground/mainSettings.h"
#include "host/hostDgn.h"
#include "host/hostElmdscr.h"
#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostStatus.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"

namespace {

constexpr int kLevels = 100;
constexpr uint32_t kElements = 400;  // per model
const int kTypes[2] = {HOST_ELM_LINE, HOST_ELM_LINESTRING};

int repeatCount() {
    const char* n = std::getenv("KL_BENCH_REPEAT");
    int r = n ? std::atoi(n) : 3;
    return r > 0 ? r : 1;
}

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::string levelName(int i) {
    char b[16];
    std::snprintf(b, sizeof b, "L%03d", i);
    return b;
}

// Element i: level i % 100, type (i / 100) % 2, colour (i / 200) % 2, which feature
// (level, type, colour) matches; colour 9 when it is to match nothing.
HostElmNode element(uint32_t i, bool unmatched) {
    HostElmNode n;
    HostElmInfo& e = n.info;
    double x = (i % 20) * 10.0, y = (i / 20) * 10.0;
    e.level = 1 + i % kLevels;
    e.type = kTypes[(i / kLevels) % 2];
    e.colour = unmatched ? 9 : (i / 200) % 2;
    if (e.type == HOST_ELM_LINE) e.points = {{x, y, 0}, {x + 8, y + 3, 0}};
    else
        for (int k = 0; k < 6; ++k) e.points.push_back({x + k, y + (k % 2), 0});
    return n;
}

std::string build() {
    const char* dir = std::getenv("KL_BENCH_DIR");
    std::filesystem::path folder = dir ? dir : std::filesystem::temp_directory_path().string();
    std::string path = (folder / ("kl-bench-rank-" + std::to_string(getpid()) + ".kdgn")).string(), err;
    HostDgnFile* f = nullptr;
    if (hostDgn_create(path, &f, &err) != HOST_SUCCESS) throw std::runtime_error(err);
    for (int l = 0; l < kLevels; ++l) {
        HostLevelInfo li;
        li.id = static_cast<uint32_t>(l + 1);
        li.name = levelName(l);
        li.colour = static_cast<uint32_t>(l % 8);
        if (hostLevel_create(f, li, &err) != HOST_SUCCESS) throw std::runtime_error(err);
    }
    for (const char* name : {"Matched", "Unmatched"}) {
        HostModelInfo m;
        m.name = name;
        if (hostModel_create(f, m, &err) != HOST_SUCCESS) throw std::runtime_error(err);
        HostModelRef* model = hostModel_get(f, m.id);
        hostDgn_batchBegin(f, &err);
        for (uint32_t i = 0; i < kElements; ++i) {
            HostElmDescr d;
            if (hostElmdscr_build(element(i, name[0] == 'U'), d.bytes, &err) != HOST_SUCCESS ||
                hostElmdscr_append(model, d, &err) != HOST_SUCCESS)
                throw std::runtime_error(err);
        }
        if (hostDgn_batchCommit(f, &err) != HOST_SUCCESS) throw std::runtime_error(err);
    }
    hostDgn_close(f);
    return path;
}

// n features: feature i < 400 applies to level i % 100, type (i / 100) % 2 and colour
// (i / 200) % 2; the others to levels of the standard that this drawing does not use.
PQLIB_SYMBOLOGYFEATURE* standard(int n) {
    PQLIB_SYMBOLOGYFEATURE* root = featureTable_createList("Bench");
    PQLIB_SYMBOLOGYFEATURE* last = nullptr;
    for (int i = 0; i < n; ++i) {
        PQLIB_SYMBOLOGYFEATURE* f = featureTree_allocate();
        PQLIB_SYMBOLOGYDIALOG& s = f->symbology;
        int type = kTypes[(i / kLevels) % 2];
        s.featureType = FEATURE_TYPE_LINEAR;
        pqString_setField(s.name, "F" + std::to_string(i));
        pqString_setField(s.sample.levelName, i < 400 ? levelName(i % kLevels) : "UNUSED" + std::to_string(i));
        s.sample.colour = static_cast<uint32_t>((i / 200) % 2);
        s.sample.elementType = type;
        s.sample.lineStyleScale = 1;
        pqString_setField(s.sample.lineStyleName, "0");
        s.sample.textColour = PQSYMB_COLOUR_NONE;
        s.match.elementTypeMask[HOST_ELM_LINE] = s.match.elementTypeMask[HOST_ELM_LINESTRING] = 1;
        s.match.matchLevel = s.match.matchColour = s.match.matchWeight = s.match.matchStyle = 1;
        s.checkOption = -1;
        last = last ? featureEdit_addMadeAfter(root, f, last, 0) : featureEdit_addMadeUnderFeature(root, f, root, 0);
    }
    featureTable_addListIds(root);
    return root;
}

std::string& file() {
    static std::string path = build();
    return path;
}

std::map<std::string, double> perElement;  // best seconds per element

void BM_Check(benchmark::State& state) {
    const int features = static_cast<int>(state.range(0));
    const bool unmatched = state.range(1) != 0;
    mainSettings_applyDefaults(&gSettings, "");
    comConfig_applyDefaults(&gSettings);
    std::vector<PQLIB_SYMBOLOGYFEATURE*> tables{standard(features)};
    HostDgnFile* f = nullptr;
    std::string err;
    if (hostDgn_open(file(), true, &f, &err) != HOST_SUCCESS) return state.SkipWithError(err.c_str());
    HostModelRef* model = hostModel_find(f, unmatched ? "Unmatched" : "Matched");
    PQSYMB_CHECKSUMMARY sum;
    double best = 1e9;
    for (auto _ : state) {
        double t0 = cpuSeconds();
        pqSymbCheck_model(model, tables, PQSYMB_CHECKOPTIONS{}, nullptr, nullptr, &sum);
        double each = (cpuSeconds() - t0) / std::max<size_t>(1, sum.checked);
        best = std::min(best, each);
    }
    hostDgn_close(f);
    featureTable_destroyList(&tables.front());
    if (sum.checked != kElements || sum.unmatched != (unmatched ? kElements : 0))
        return state.SkipWithError("the models did not check as built");
    std::string key = std::to_string(features) + (unmatched ? " unmatched" : " matched");
    perElement[key] = perElement.count(key) ? std::min(perElement[key], best) : best;
    state.counters["us_per_element"] = best * 1e6;
}

BENCHMARK(BM_Check)
    ->ArgsProduct({{500, 5000, 10000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(repeatCount());

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    file();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove(file(), ec);
    std::printf("processor time per element (kestraline check, %u elements a model)\n", kElements);
    for (int n : {500, 5000, 10000}) {
        std::string k = std::to_string(n);
        if (!perElement.count(k + " matched") || !perElement.count(k + " unmatched")) continue;
        double m = perElement[k + " matched"], u = perElement[k + " unmatched"];
        std::printf("%6d features: matched %8.1f us, unmatched %9.1f us, unmatched / matched %7.1fx\n", n, m * 1e6,
                    u * 1e6, u / m);
    }
    if (perElement.count("500 unmatched") && perElement.count("10000 unmatched"))
        std::printf("unmatched, 10000 against 500 features: %.1fx\n",
                    perElement["10000 unmatched"] / perElement["500 unmatched"]);
    return 0;
}
