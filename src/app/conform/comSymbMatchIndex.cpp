/*
 * Builds and queries an index that lets the first-match search over feature tables skip features
 * whose level cannot fit. The build walks each table through featureTable_modifyFeatureList with
 * collect. One Collect record is shared by every table, so its counter numbers features in a
 * single order across all of them. Each kept feature goes into the all list and into either its
 * level bucket or the always list. A look-up then either scans all, or merges the element's bucket
 * with always by that order number, and tests each candidate with feature_matchBySymbology until
 * one matches.
 */
#include "app/conform/comSymbMatchIndex.h"

#include "app/conform/featureMatch.h"
#include "app/featuretables/featureTree.h"

namespace {

// The level name as an index key; false when it holds bytes outside ASCII.
bool levelKey(const char* name, std::string& key) {
    // On a false return the key holds only a partial prefix, and callers ignore it.
    key.clear();
    for (const char* p = name; *p; ++p) {
        unsigned char ch = static_cast<unsigned char>(*p);
        if (ch >= 0x80) return false;
        // Only A to Z are folded, by adding 32, so "Road_A" becomes "road_a".
        key += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
    }
    return true;
}

struct Collect {
    COMSYMB_MATCHINDEX* index;
    uint32_t order;
};

int collect(PQLIB_SYMBOLOGYFEATURE* f, void* arg) {
    auto* c = static_cast<Collect*>(arg);
    // The number is taken before the skip test, so skipped features still use up a position and
    // the numbers stay positions in the full walk.
    uint32_t order = c->order++;
    const PQLIB_SYMBOLOGYDIALOG& s = f->symbology;
    // Groups, separators and unknown features never match; leaving them out changes nothing.
    if ((f->flags & FEATURE_FLAG_GROUP) || s.featureType == FEATURE_TYPE_UNKNOWN || s.featureType == FEATURE_TYPE_SEPARATOR)
        return 0;
    COMSYMB_MATCHINDEX::Entry e{order, f};
    c->index->all.push_back(e);
    std::string key;
    // A feature is filed under its level only when it compares the level, no level range is in use
    // with useRanges, and its name folds in ASCII. Every other feature goes to always.
    bool byLevel = s.match.matchLevel && !(c->index->useRanges && s.match.rangeToggles[FEATURE_RANGE_LEVEL]) &&
                   levelKey(s.sample.levelName, key);
    if (byLevel) c->index->byLevel[key].push_back(e);
    else c->index->always.push_back(e);
    return 0;
}

}  // namespace

void comSymbMatchIndex_build(const std::vector<PQLIB_SYMBOLOGYFEATURE*>& tables, bool useRanges,
                             COMSYMB_MATCHINDEX* index) {
    if (!index) return;
    *index = COMSYMB_MATCHINDEX{};
    index->useRanges = useRanges;
    Collect c{index, 0};
    // Null tables are skipped, and the rest are walked in the order given.
    for (PQLIB_SYMBOLOGYFEATURE* t : tables)
        if (t) featureTable_modifyFeatureList(t, collect, &c);
}

PQLIB_SYMBOLOGYFEATURE* comSymbMatchIndex_find(const COMSYMB_MATCHINDEX& index, const PQLIB_SYMBOLOGY* element,
                                               bool applyScale, double drawingScale, double errorUors,
                                               double errorScale, const char* scaleList, HostModelRef* model) {
    if (!element) return nullptr;
    // This empty list is read when the element's level has no bucket, so the merge then walks only
    // always.
    static const std::vector<COMSYMB_MATCHINDEX::Entry> none;
    const std::vector<COMSYMB_MATCHINDEX::Entry>* own = &none;
    std::string key;
    // An element level outside ASCII cannot be keyed, so every feature is tried in walk order.
    if (!levelKey(element->levelName, key)) {
        for (const auto& e : index.all)
            if (feature_matchBySymbology(e.feature, element, index.useRanges, applyScale, drawingScale, errorUors,
                                         errorScale, scaleList, model))
                return e.feature;
        return nullptr;
    }
    auto it = index.byLevel.find(key);
    if (it != index.byLevel.end()) own = &it->second;
    auto a = own->begin(), b = index.always.begin();
    // Both lists are ascending because entries were appended during the walk. Taking the smaller
    // order each time restores walk order: with bucket orders 3 and 9 and always orders 1 and 5,
    // the features are tried as 1, 3, 5, 9. Order numbers are unique, so there are no ties.
    while (a != own->end() || b != index.always.end()) {
        const COMSYMB_MATCHINDEX::Entry* e;
        if (b == index.always.end() || (a != own->end() && a->order < b->order)) e = &*a++;
        else e = &*b++;
        if (feature_matchBySymbology(e->feature, element, index.useRanges, applyScale, drawingScale, errorUors,
                                     errorScale, scaleList, model))
            return e->feature;
    }
    return nullptr;
}
