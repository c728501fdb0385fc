// Finding the feature of an element: a standard of 100, 5,000 and 10,000 linear features (each
// on its own level, with colour, weight and style compared) against elements of which nine in
// ten match one of the first few hundred features and one in ten matches none (the plain walk
// then visits every feature).  Reports elements per second through the index (the search the
// program uses) over 1,000,000 element records, and of the plain depth-first walk over a smaller
// share of them (at 10,000 features the walk would take many minutes for the million), with
// the index's memory.  The records are filled by hand, so this measures the matcher alone; the
// raw element scan it is compared with is bench_hostScan.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/conform/featureMatch.h"
#include "app/conform/featureMatchIndex.h"
#include "app/conform/pqSymbMatch.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTree.h"
#include "app/ground/mainSettings.h"
#include "pqlib/pqString.h"

namespace {

constexpr int kIndexedElements = 1000000;
constexpr int kWalkedElements = 20000;
// Distinct records: a symbology record is large, so the million searches go round these.
constexpr int kDistinctRecords = 20000;

template <size_t N>
void set(PQLIB_TEXT<N>& field, const char* text) {
    pqString_setField(field, text);
}

long residentKb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

PQLIB_SYMBOLOGYFEATURE* buildTable(int features) {
    PQLIB_SYMBOLOGYFEATURE* root = featureTree_allocate();
    root->flags = FEATURE_FLAGS_TABLEROOT;
    PQLIB_SYMBOLOGYFEATURE* chain = nullptr;
    PQLIB_SYMBOLOGYFEATURE* last = nullptr;
    for (int i = 0; i < features; ++i) {
        PQLIB_SYMBOLOGYFEATURE* f = featureTree_allocate();
        auto& s = f->symbology;
        s.featureType = FEATURE_TYPE_LINEAR;
        char name[32];
        std::snprintf(name, sizeof name, "L%05d", i);
        set(s.name, name);
        set(s.sample.levelName, name);
        s.sample.colour = static_cast<uint32_t>(i % 256);
        s.sample.weight = static_cast<uint32_t>(i % 32);
        set(s.sample.lineStyleName, "0");
        s.match.elementTypeMask[3] = s.match.elementTypeMask[4] = 1;
        s.match.matchLevel = s.match.matchColour = s.match.matchWeight = s.match.matchStyle = 1;
        f->parent = root;
        if (!chain) chain = f;
        if (last) {
            last->next = f;
            f->previous = last;
        }
        last = f;
    }
    root->firstChild = chain;
    featureTable_addListIds(root);
    return root;
}

// Element records in one block.
std::vector<PQLIB_SYMBOLOGY> buildElements(int count, int features) {
    std::mt19937 random(7);
    std::vector<PQLIB_SYMBOLOGY> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        PQLIB_SYMBOLOGY& e = out[static_cast<size_t>(i)];
        e = {};
        e.elementType = 3;
        set(e.lineStyleName, "0");
        if (i % 10 == 9) {
            set(e.levelName, "NO-SUCH-LEVEL");
        } else {
            int k = static_cast<int>(random() % static_cast<unsigned>(std::min(features, 300)));
            char name[32];
            std::snprintf(name, sizeof name, "L%05d", k);
            set(e.levelName, name);
            e.colour = static_cast<uint32_t>(k % 256);
            e.weight = static_cast<uint32_t>(k % 32);
        }
    }
    return out;
}

template <typename Find>
void run(benchmark::State& state, int count, Find find) {
    mainSettings_applyDefaults(&gSettings, "");
    int features = static_cast<int>(state.range(0));
    PQLIB_SYMBOLOGYFEATURE* table = buildTable(features);
    auto elements = buildElements(std::min(count, kDistinctRecords), features);
    long before = residentKb();
    FeatureMatchIndexStats stats = featureMatchIndex_getStats(table);
    long after = residentKb();
    size_t matched = 0;
    for (auto _ : state) {
        for (int i = 0; i < count; ++i)
            if (find(table, &elements[static_cast<size_t>(i) % elements.size()])) ++matched;
    }
    benchmark::DoNotOptimize(matched);
    state.counters["elements_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(count), benchmark::Counter::kIsRate);
    state.counters["index_kB"] = static_cast<double>(stats.bytes) / 1024.0;
    state.counters["index_rss_kB"] = static_cast<double>(after - before);
    state.counters["rss_kB"] = static_cast<double>(residentKb());
    featureTable_destroyList(&table);
}

void BM_FindMatchingFeatureIndexed(benchmark::State& state) {
    run(state, kIndexedElements, [](PQLIB_SYMBOLOGYFEATURE* table, const PQLIB_SYMBOLOGY* e) {
        return pqSymb_findMatchingFeatureExt(table, e, false, true, 1.0, 0, 0, nullptr, nullptr);
    });
}

void BM_FindMatchingFeatureWalk(benchmark::State& state) {
    run(state, kWalkedElements, [](PQLIB_SYMBOLOGYFEATURE* table, const PQLIB_SYMBOLOGY* e) {
        return featureMatch_findByWalk(table, e, false, true, 1.0, 0, 0, nullptr, nullptr);
    });
}

}  // namespace

BENCHMARK(BM_FindMatchingFeatureIndexed)->Arg(100)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_FindMatchingFeatureWalk)->Arg(100)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
