// Finding the feature of an element: a standard of 100, 5,000 and 10,000 linear features (each
// on its own level, with colour, weight and style compared) against elements of which nine in
// ten match one of the first few hundred features and one in ten matches none (the walk then
// visits every feature).  Reports elements per second; the records are filled by hand, so this
// measures the matcher alone, without reading elements from a design file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "app/conform/featureMatch.h"
#include "app/featuretables/featureTree.h"
#include "app/main/mainSettings.h"
#include "pqlib/pqString.h"

namespace {

template <size_t N>
void set(char (&field)[N], const char* text) {
    pqString_copyNA(field, text, N);
}

PQLIB_SYMBOLOGYFEATURE* buildTable(int features) {
    PQLIB_SYMBOLOGYFEATURE* root = feature_allocate();
    root->flags = FEATURE_FLAGS_TABLEROOT;
    PQLIB_SYMBOLOGYFEATURE* chain = nullptr;
    PQLIB_SYMBOLOGYFEATURE* last = nullptr;
    for (int i = 0; i < features; ++i) {
        PQLIB_SYMBOLOGYFEATURE* f = feature_allocate();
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

std::vector<std::unique_ptr<PQLIB_SYMBOLOGY>> buildElements(int count, int features) {
    std::mt19937 random(7);
    std::vector<std::unique_ptr<PQLIB_SYMBOLOGY>> out;
    for (int i = 0; i < count; ++i) {
        auto e = std::make_unique<PQLIB_SYMBOLOGY>();
        std::memset(e.get(), 0, sizeof *e);
        e->elementType = 3;
        set(e->lineStyleName, "0");
        if (i % 10 == 9) {
            set(e->levelName, "NO-SUCH-LEVEL");
        } else {
            int k = static_cast<int>(random() % static_cast<unsigned>(std::min(features, 300)));
            char name[32];
            std::snprintf(name, sizeof name, "L%05d", k);
            set(e->levelName, name);
            e->colour = static_cast<uint32_t>(k % 256);
            e->weight = static_cast<uint32_t>(k % 32);
        }
        out.push_back(std::move(e));
    }
    return out;
}

void BM_FindMatchingFeature(benchmark::State& state) {
    mainSettings_applyDefaults(&gSettings, "");
    int features = static_cast<int>(state.range(0));
    PQLIB_SYMBOLOGYFEATURE* table = buildTable(features);
    auto elements = buildElements(2000, features);
    size_t matched = 0;
    for (auto _ : state) {
        for (const auto& e : elements)
            if (pqSymb_findMatchingFeatureExt(table, e.get(), false, true, 1.0, 0, 0, nullptr, nullptr)) ++matched;
    }
    benchmark::DoNotOptimize(matched);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(elements.size()));
    featureTable_destroyList(&table);
}

}  // namespace

BENCHMARK(BM_FindMatchingFeature)->Arg(100)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
