/*
 * Implements the shared comparison context: the level symbology and colour table looked up for one
 * comparison, and the single way checks book a match or a difference. comSymbMatchContext_prepare
 * fills the units and both levels' symbology once, and comSymbMatchContext_colourTable reads the
 * colour table only on first use. While a scope is open (depth above zero), both lookups go
 * through one process-wide cache keyed by file, so ranking many features against one element reads
 * each only once. comSymbMatchContext_differs sets the flag by the toggle's offset, appends the
 * message and books the score.
 */
#include "app/conform/comSymbMatchContext.h"

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <string>
#include <unordered_map>

#include "app/conform/comSymbTolerance.h"
#include "app/symbology/pqSymbology.h"
#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "pqlib/pqStringDynamic.h"

namespace {

// The symbology a level gives its elements, as the comparison needs it.
struct LevelLook {
    // found stays false when the file has no level of that name; lookLevel then leaves the
    // context's fields as they were.
    bool found = false;
    uint32_t colour = 0, weight = 0;
    std::string style;
};

// depth counts open scopes; at zero nothing is kept. table is good only while valid and only for
// file; levels holds entries only for levelsFile.
struct ColourCache {
    int depth = 0;
    bool valid = false;
    HostDgnFile* file = nullptr;
    HostColourTable table{};
    HostDgnFile* levelsFile = nullptr;
    std::unordered_map<std::string, LevelLook> levels;  // by name, case folded as the level table compares
};

// A function-local static, so every comparison in the process shares the one cache, created on
// first use.
ColourCache& colourCache() {
    static ColourCache cache;
    return cache;
}

// With no file, or when the read fails, the default table is returned, so a caller always gets
// some table.
HostColourTable readColourTable(HostDgnFile* file) {
    HostColourTable table;
    if (!file || hostSymb_getColourTable(file, table) != HOST_SUCCESS) table = hostSymb_defaultColourTable();
    return table;
}

LevelLook readLevel(HostDgnFile* file, const std::string& name) {
    LevelLook look;
    HostLevelInfo info;
    if (hostLevel_byName(file, name, info) != HOST_SUCCESS) return look;
    look.found = true;
    look.colour = info.colour;
    look.weight = info.weight;
    look.style = hostSymb_lineStyleText(file, info.style);
    return look;
}

// The level's symbology into the context's fields (left as they are for a level the file lacks).
void lookLevel(HostDgnFile* file, const char* name, uint32_t& colour, uint32_t& weight, std::string& style) {
    // A null file or a null or empty name looks nothing up, and the fields keep their defaults.
    if (!file || !name || !*name) return;
    ColourCache& cache = colourCache();
    LevelLook look;
    if (cache.depth == 0) {
        look = readLevel(file, name);
    } else {
        // The level entries belong to one file, because the same name can carry other symbology in
        // another file, so switching files drops them.
        if (cache.levelsFile != file) {
            cache.levels.clear();
            cache.levelsFile = file;
        }
        // The key is lowered, so "Walls" and "WALLS" share one entry. A level that was not found
        // is stored too, so it is not looked up again within the scope.
        std::string key = hostText_lowered(name);
        auto it = cache.levels.find(key);
        if (it == cache.levels.end()) it = cache.levels.emplace(std::move(key), readLevel(file, name)).first;
        look = it->second;
    }
    if (!look.found) return;
    colour = look.colour;
    weight = look.weight;
    style = look.style;
}

}  // namespace

void comSymbMatchContext_prepare(COMSYMB_MATCHCONTEXT& c) {
    c.uorPerMaster = comSymbTolerance_uorPerMaster(c.model);
    HostDgnFile* file = c.model ? hostModel_file(c.model) : nullptr;
    // The levels are looked up only when a score record is given, and only once per context
    // because of levelsLooked.
    if (c.score && !c.levelsLooked) {
        lookLevel(file, comSymbMatchContext_field(c.feature->sample.levelName), c.featureLevelColour, c.featureLevelWeight,
                  c.featureLevelStyle);
        lookLevel(file, comSymbMatchContext_field(c.element->levelName), c.elementLevelColour, c.elementLevelWeight,
                  c.elementLevelStyle);
        c.levelsLooked = true;
    }
}

void comSymbMatchContext_beginColourCache() { ++colourCache().depth; }

void comSymbMatchContext_endColourCache() {
    ColourCache& cache = colourCache();
    // The depth check keeps an unmatched end from going below zero. Only the end of the outermost
    // scope drops the table and the level entries.
    if (cache.depth > 0 && --cache.depth == 0) {
        cache.valid = false;
        cache.levels.clear();
        cache.levelsFile = nullptr;
    }
}

const HostColourTable& comSymbMatchContext_colourTable(COMSYMB_MATCHCONTEXT& c) {
    // colours is filled once per context, so later calls return the same table without touching
    // the cache.
    if (!c.colours) {
        HostDgnFile* file = c.model ? hostModel_file(c.model) : nullptr;
        ColourCache& cache = colourCache();
        if (cache.depth == 0) {
            c.colours = readColourTable(file);
        } else {
            if (!cache.valid || cache.file != file) {
                cache.table = readColourTable(file);
                cache.file = file;
                cache.valid = true;
            }
            c.colours = cache.table;
        }
    }
    return *c.colours;
}

void comSymbMatchContext_matched(COMSYMB_MATCHCONTEXT& c, int weighting, bool viaFallback) {
    // Units-only scoring adds weighting + 1 to matched, clamped at zero: weighting 2 books 3
    // units, and weighting -5 books 0.
    if (c.unitsOnly) return comSymbMatchScore_book(c.score, static_cast<uint32_t>(std::max(0, weighting + 1)), 0, 0);
    if (viaFallback) comSymbMatchScore_bookFallback(c.score, weighting);
    else comSymbMatchScore_bookExact(c.score, weighting);
}

void comSymbMatchContext_setFlag(COMSYMB_MATCHCONTEXT& c, const int32_t* toggle) {
    if (!c.flags || !toggle) return;
    // The toggle's index is its offset, in int32 steps, from the start of feature->match. The same
    // index is set in c.flags, so both are treated as parallel int32 arrays. A toggle at the third
    // int32 sets flags[2], and one outside the flags' size is ignored.
    const int32_t* base = reinterpret_cast<const int32_t*>(&c.feature->match);
    ptrdiff_t index = toggle - base;
    if (index < 0 || static_cast<size_t>(index) >= sizeof(PQLIB_MATCHFLAGS) / sizeof(int32_t)) return;
    reinterpret_cast<int32_t*>(c.flags)[index] = 1;
}

bool comSymbMatchContext_differs(COMSYMB_MATCHCONTEXT& c, const int32_t* toggle, int weighting, int partial, const char* format,
                          ...) {
    c.result = false;
    comSymbMatchContext_setFlag(c, toggle);
    // The message is formatted only when a differences text was given; entries are joined by
    // newlines.
    if (c.differences && format) {
        va_list args;
        va_start(args, format);
        std::string entry = pqStringDynamic_vformat(format, args);
        va_end(args);
        pqStringDynamic_listAppendV(*c.differences, "\n", "%s", entry.c_str());
    }
    // A negative partial leaves the last recorded partial as it was.
    if (partial >= 0) c.lastPartial = partial;
    // When stopping, this returns before booking, so the difference that stops the comparison adds
    // nothing to the score.
    if (c.stopAtFirst) {
        c.stopped = true;
        return true;
    }
    if (c.unitsOnly) comSymbMatchScore_book(c.score, 0, static_cast<uint32_t>(std::max(0, weighting + 1)), 0);
    else if (partial < 0) comSymbMatchScore_bookDifferenceOnly(c.score);
    else comSymbMatchScore_bookDifference(c.score, weighting, partial);
    return false;
}

std::string comSymbMatchContext_colourText(uint32_t colour) {
    std::string out;
    // The bytes are split from the colour with red in the highest of the three.
    uint8_t rgb[3] = {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                      static_cast<uint8_t>(colour)};
    pqSymb_getColourAsString(out, colour, rgb, nullptr);
    return out;
}
