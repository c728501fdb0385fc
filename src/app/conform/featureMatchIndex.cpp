#include "app/conform/featureMatchIndex.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/conform/comSymbMatch.h"
#include "app/conform/comSymbMatchContext.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTree.h"
#include "pqlib/pqString.h"

namespace {

constexpr int kLowestType = 1, kHighestType = 110;  // the types the comparison's gate knows

using Ordinals = std::vector<uint32_t>;
using TypeSet = std::bitset<FEATURE_ELEMENT_TYPES>;

// The level name as the level comparison sees it: each character upper-cased
// (pqString_toUpperChar) after the same UTF-8 decoding, hashed.  Two names the comparison calls
// equal hash alike; names that merely collide only cost an extra candidate.
uint64_t levelKey(std::string_view name) {
    uint64_t h = 1469598103934665603ull;
    size_t i = 0;
    while (i < name.size()) {
        auto byte = static_cast<unsigned char>(name[i]);
        char32_t c;
        if (byte < 0x80) {  // ASCII, as most level names are: no decoding needed
            c = (byte >= 'a' && byte <= 'z') ? byte - 32 : byte;
            ++i;
        } else {
            c = pqString_toUpperChar(pqString_utf8DecodeAt(name, &i));
        }
        // One multiply per character: a chain of four per character was a large part of a search.
        h = (h ^ c) * 1099511628211ull;
    }
    return h ^ (h >> 29);  // the table indexes by the low bits
}

bool neverMatches(const PQLIB_SYMBOLOGYFEATURE* f) {
    return (f->flags & FEATURE_FLAG_GROUP) || f->symbology.featureType == FEATURE_TYPE_UNKNOWN ||
           f->symbology.featureType == FEATURE_TYPE_SEPARATOR;
}

// The element types the comparison's type gate lets through for this feature: those of its mask,
// and a cell against a shared-cell feature (or the reverse), which goes on to be told apart later.
TypeSet typesLetThrough(const PQLIB_SYMBOLOGYDIALOG& s) {
    TypeSet out;
    for (int t = kLowestType; t <= kHighestType; ++t) {
        bool sharedDiffers = (t == 35 && s.sample.elementType == 2 && !s.match.elementTypeMask[35]) ||
                             (t == 2 && s.sample.elementType == 35 && !s.match.elementTypeMask[2]);
        if (sharedDiffers || s.match.elementTypeMask[t]) out.set(static_cast<size_t>(t));
    }
    return out;
}

// The ordinals of each level key, looked up once per element: an open-addressed table of keys
// (a power of two of slots, at most half full) over one array of ordinal runs, so a lookup
// touches one or two cache lines instead of a node list.
class LevelTable {
public:
    void build(const std::unordered_map<uint64_t, Ordinals>& byKey) {
        size_t slots = 16;
        while (slots < byKey.size() * 2) slots *= 2;
        slots_.assign(slots, Slot{});
        mask_ = slots - 1;
        ordinals_.clear();
        for (const auto& [key, list] : byKey) {
            size_t i = key & mask_;
            while (slots_[i].count) i = (i + 1) & mask_;
            slots_[i] = Slot{key, static_cast<uint32_t>(ordinals_.size()), static_cast<uint32_t>(list.size())};
            ordinals_.insert(ordinals_.end(), list.begin(), list.end());
        }
        keys_ = byKey.size();
    }
    // The ascending ordinals filed under key: [first, first + count).
    const uint32_t* find(uint64_t key, size_t& count) const {
        for (size_t i = key & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (!s.count) break;
            if (s.key == key) {
                count = s.count;
                return ordinals_.data() + s.first;
            }
        }
        count = 0;
        return nullptr;
    }
    size_t keys() const { return keys_; }
    size_t bytes() const { return slots_.capacity() * sizeof(Slot) + ordinals_.capacity() * sizeof(uint32_t); }

private:
    struct Slot {
        uint64_t key = 0;
        uint32_t first = 0, count = 0;  // count 0: an empty slot
    };
    std::vector<Slot> slots_{16};
    std::vector<uint32_t> ordinals_;
    size_t mask_ = 15, keys_ = 0;
};

struct Index {
    std::vector<PQLIB_SYMBOLOGYFEATURE*> features;  // by ordinal, walk order
    std::vector<TypeSet> types;                     // by ordinal
    std::vector<COMSYMB_QUICKFORM> quick;           // by ordinal
    // Features that compare their level by name, by level key (all types; filtered by `types`).
    // Those with a level range string switched on are here too, for searches without ranges.
    LevelTable byLevel;
    std::array<Ordinals, FEATURE_ELEMENT_TYPES> anyLevel;    // no level comparison, by type
    std::array<Ordinals, FEATURE_ELEMENT_TYPES> rangeLevel;  // level range string on, by type
    size_t anyLevelCount = 0;

    explicit Index(PQLIB_SYMBOLOGYFEATURE* list) {
        std::unordered_map<uint64_t, Ordinals> byKey;
        struct Filing {
            Index* index;
            std::unordered_map<uint64_t, Ordinals>* byKey;
        } filing{this, &byKey};
        featureTable_modifyFeatureList(
            list,
            [](PQLIB_SYMBOLOGYFEATURE* f, void* arg) -> int {
                auto* w = static_cast<Filing*>(arg);
                w->index->file(f, *w->byKey);
                return 0;
            },
            &filing);
        byLevel.build(byKey);
    }

    void file(PQLIB_SYMBOLOGYFEATURE* f, std::unordered_map<uint64_t, Ordinals>& byKey) {
        if (neverMatches(f)) return;
        const PQLIB_SYMBOLOGYDIALOG& s = f->symbology;
        TypeSet t = typesLetThrough(s);
        if (t.none()) return;
        auto ordinal = static_cast<uint32_t>(features.size());
        features.push_back(f);
        types.push_back(t);
        quick.push_back(comSymbMatch_quickForm(s));
        if (!s.match.matchLevel) {
            ++anyLevelCount;
            addByType(anyLevel, t, ordinal);
            return;
        }
        byKey[levelKey(s.sample.levelName.str())].push_back(ordinal);
        if (s.match.rangeToggles[FEATURE_RANGE_LEVEL]) addByType(rangeLevel, t, ordinal);
    }

    static void addByType(std::array<Ordinals, FEATURE_ELEMENT_TYPES>& lists, const TypeSet& t, uint32_t ordinal) {
        for (int k = kLowestType; k <= kHighestType; ++k)
            if (t.test(static_cast<size_t>(k))) lists[static_cast<size_t>(k)].push_back(ordinal);
    }

    PQLIB_SYMBOLOGYFEATURE* findFirst(const PQLIB_SYMBOLOGY* element, bool useRanges, FeatureMatchIndexTest test,
                                      void* argument, bool quickForms) const {
        int type = element->elementType;
        if (type < kLowestType || type > kHighestType) return nullptr;  // the gate lets nothing through
        auto slot = static_cast<size_t>(type);
        static const Ordinals kNone;
        size_t aSize = 0;
        const uint32_t* a = byLevel.find(levelKey(element->levelName.str()), aSize);
        const Ordinals& b = anyLevel[slot];
        const Ordinals& c = useRanges ? rangeLevel[slot] : kNone;
        // Merge the three ascending lists; a feature in more than one is offered once.
        size_t i = 0, j = 0, k = 0;
        constexpr uint32_t kEnd = UINT32_MAX;
        uint32_t last = kEnd;
        for (;;) {
            uint32_t x = i < aSize ? a[i] : kEnd, y = j < b.size() ? b[j] : kEnd, z = k < c.size() ? c[k] : kEnd;
            uint32_t next = std::min(x, std::min(y, z));
            if (next == kEnd) return nullptr;
            if (next == x) ++i;
            if (next == y) ++j;
            if (next == z) ++k;
            if (next == last) continue;
            last = next;
            if (!types[next].test(slot)) continue;  // filed by level, for other types
            int quickAnswer = quickForms ? comSymbMatch_quick(quick[next], *element, useRanges) : -1;
            if (quickAnswer == 0) continue;
            if (quickAnswer == 1 || test(features[next], argument)) return features[next];
        }
    }

    size_t bytes() const {
        size_t n = sizeof *this + features.capacity() * sizeof(void*) + types.capacity() * sizeof(TypeSet);
        n += quick.capacity() * sizeof(COMSYMB_QUICKFORM);
        for (const COMSYMB_QUICKFORM& q : quick) {
            if (q.levelName.capacity() > 15) n += q.levelName.capacity() + 1;
            if (q.styleName.capacity() > 15) n += q.styleName.capacity() + 1;
        }
        n += byLevel.bytes();
        for (const auto& l : anyLevel) n += l.capacity() * sizeof(uint32_t);
        for (const auto& l : rangeLevel) n += l.capacity() * sizeof(uint32_t);
        return n;
    }
};

// A few indexes, one per walk list, all valid for one change count of the trees.
struct Cache {
    uint64_t changeCount = 0;
    std::vector<std::pair<PQLIB_SYMBOLOGYFEATURE*, std::unique_ptr<Index>>> entries;
};
constexpr size_t kMaxLists = 4;

Cache& cache() {
    static Cache c;
    return c;
}

const Index& indexFor(PQLIB_SYMBOLOGYFEATURE* list) {
    Cache& c = cache();
    uint64_t now = featureTree_getChangeCount();
    if (c.changeCount != now) {
        c.entries.clear();
        c.changeCount = now;
    }
    for (auto& e : c.entries)
        if (e.first == list) return *e.second;
    if (c.entries.size() >= kMaxLists) c.entries.erase(c.entries.begin());
    c.entries.emplace_back(list, std::make_unique<Index>(list));
    return *c.entries.back().second;
}

}  // namespace

PQLIB_SYMBOLOGYFEATURE* featureMatchIndex_findFirst(PQLIB_SYMBOLOGYFEATURE* list, const PQLIB_SYMBOLOGY* element,
                                                    bool useRanges, FeatureMatchIndexTest test, void* argument,
                                                    bool quickForms) {
    if (!list || !element || !test) return nullptr;
    return indexFor(list).findFirst(element, useRanges, test, argument, quickForms);
}

FeatureMatchIndexStats featureMatchIndex_getStats(PQLIB_SYMBOLOGYFEATURE* list) {
    FeatureMatchIndexStats out;
    if (!list) return out;
    const Index& index = indexFor(list);
    out.features = index.features.size();
    out.anyLevel = index.anyLevelCount;
    out.levelKeys = index.byLevel.keys();
    out.bytes = index.bytes();
    return out;
}
