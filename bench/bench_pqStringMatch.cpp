// Matching speed of pqStringMatch_withWildcards on the kind of names a drafting standard holds:
// each iteration matches one feature pattern against a model's worth of level or cell names.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "pqlib/pqStringMatch.h"

namespace {

// Builds every discipline-state-thing combination, 8 × 4 × 12, giving names such as
// "CIVIL-EXIST-BRIDGES".
std::vector<std::string> levelNames() {
    static const char* disciplines[] = {"CIVIL", "ROAD", "DRAIN", "WATER", "ELEC", "TELECOM",
                                        "STRUCT", "SURVEY"};
    static const char* states[] = {"EXIST", "PROP", "DEMO", "TEMP"};
    static const char* things[] = {"BRIDGES", "CENTRELINE", "KERB", "FOOTPATH", "PIPE-150",
                                   "PIPE-300", "MANHOLE", "TEXT", "DIMENSIONS", "HATCH",
                                   "BOUNDARY", "LIGHT-POLE"};
    std::vector<std::string> names;
    for (const char* d : disciplines)
        for (const char* s : states)
            for (const char* t : things) names.push_back(std::string(d) + "-" + s + "-" + t);
    return names;  // 384 names
}

// Gives 8 kinds × 48 numbers. Numbers not divisible by 3 get a trailing "A", so names run "MH_1A",
// "MH_2A", "MH_3", and the optional "A" in the patterns below meets both forms.
std::vector<std::string> cellNames() {
    std::vector<std::string> names;
    static const char* kinds[] = {"MH", "VALVE", "HYDRANT", "POLE", "SIGN", "TREE", "PIT", "NORTH"};
    for (const char* k : kinds)
        for (int n = 1; n <= 48; ++n) names.push_back(std::string(k) + "_" + std::to_string(n) + (n % 3 ? "A" : ""));
    return names;  // 384 names
}

// Matches every pattern against every name once per iteration. Items are counted as pattern-name
// pairs, so 5 patterns over 384 names make 1,920 items an iteration. The result comes back through
// matched, and hits is summed and handed to DoNotOptimize so the calls are not dropped as unused.
void runPatterns(benchmark::State& state, const std::vector<std::string>& names,
                 const std::vector<std::string>& patterns, PQSTRING_WILDCARD_Level level) {
    size_t hits = 0;
    for (auto _ : state) {
        for (const auto& pattern : patterns)
            for (const auto& name : names) {
                bool matched = false;
                pqStringMatch_withWildcards(matched, pattern, name, level, false);
                hits += matched;
            }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * patterns.size() * names.size()));
}

void BM_Level1_LevelNames(benchmark::State& state) {
    runPatterns(state, levelNames(), {"CIVIL-EXIST-B*", "*-PROP-*", "ROAD-????" "-KERB", "*PIPE-*0",
                                      "DRAIN-EXIST-MANHOLE"},
                PQSTRING_WILDCARD_Simple);
}

void BM_Level3_LevelNames(benchmark::State& state) {
    runPatterns(state, levelNames(), {"[CIVIL,ROAD]-EXIST-*", "*-[EXIST,PROP]-PIPE-[1-3]*",
                                      "WATER-*-PIPE-|||", "[^A-C]*-TEMP-*", "ELEC-PROP-LIGHT-POLE|"},
                PQSTRING_WILDCARD_Alternatives);
}

void BM_Level3_CellNames(benchmark::State& state) {
    runPatterns(state, cellNames(), {"[MH,PIT]_*", "VALVE_[1-4]|", "*_1[0-9]A", "[TREE,POLE]_?|A"},
                PQSTRING_WILDCARD_Alternatives);
}

void BM_Level4_LevelNames(benchmark::State& state) {
    // The Perl level takes regular expressions, here the intents of the simple patterns above
    // rewritten with ^ and $ anchors.
    runPatterns(state, levelNames(), {"^CIVIL-EXIST-B", "-PROP-", "^ROAD-.{4}-KERB$", "PIPE-[0-9]+0$",
                                      "^DRAIN-EXIST-MANHOLE$"},
                PQSTRING_WILDCARD_Perl);
}

void BM_Level4_CellNames(benchmark::State& state) {
    runPatterns(state, cellNames(), {"^(MH|PIT)_", "^VALVE_[1-4]A?$", "_1[0-9]A$", "^(TREE|POLE)_.A?$"},
                PQSTRING_WILDCARD_Perl);
}

// Many stars against a long subject that almost matches: the remembered walk keeps this short.
void BM_Level1_ManyStars(benchmark::State& state) {
    // The final B never occurs in a subject of only A's, so every call fails to match, hits stays
    // 0 and each iteration counts one item.
    const std::string subject(static_cast<size_t>(state.range(0)), 'A');
    runPatterns(state, {subject}, {"*A*A*A*A*A*A*A*A*A*A*B"}, PQSTRING_WILDCARD_Simple);
}

}  // namespace

// No fixed iteration count, so the library runs each until its timing settles and reports items
// per second.
BENCHMARK(BM_Level1_LevelNames);
BENCHMARK(BM_Level3_LevelNames);
BENCHMARK(BM_Level3_CellNames);
BENCHMARK(BM_Level4_LevelNames);
BENCHMARK(BM_Level4_CellNames);
// Subject lengths of 64, 256 and 1024 show how the failing match grows with length.
BENCHMARK(BM_Level1_ManyStars)->Arg(64)->Arg(256)->Arg(1024);
