/*
 * Builds, empties, walks, numbers, sorts and frees the sibling-linked feature trees whose roots
 * form the table forest. A table starts as one root record carrying the table's name and the group
 * and folder-open flags; features are linked under it by next, previous, firstChild and parent.
 * Most walks go along a chain and recurse into firstChild, and they stop at the first record for
 * which a callback returns nonzero. Sorting exchanges adjacent siblings in place and can be
 * limited to selected records. Ids come from one pre-order count over a chain, so a parent's id is
 * always set before its children read it.
 */
#include "app/featuretables/featureTable.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/featuretables/featureFlags.h"
#include "app/featuretables/featureName.h"
#include "app/featuretables/featureTree.h"
#include "host/hostNumber.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"
#include "pqlib/pqStringMatch.h"

PQLIB_SYMBOLOGYFEATURE* featureTable_createList(const char* tableName) {
    // A null name gives no root, so every root carries a table name.
    if (!tableName) return nullptr;
    PQLIB_SYMBOLOGYFEATURE* root = featureTree_allocate();
    if (!root) return nullptr;
    root->symbology.featureType = 0;
    pqString_setField(root->symbology.name, tableName);
    root->flags = FEATURE_FLAGS_TABLEROOT;
    return root;
}

int featureTable_initList(PQLIB_SYMBOLOGYFEATURE** tree, const char* tableName) {
    if (!tree || !tableName) return PQLIB_ERROR;
    PQLIB_SYMBOLOGYFEATURE* root = featureTable_createList(tableName);
    if (!root) return PQLIB_ERROR;
    // The new root is made before the old tree is destroyed, so a failed allocation leaves the
    // caller's tree untouched.
    featureTable_destroyList(tree);
    *tree = root;
    return PQLIB_SUCCESS;
}

int featureTable_flush(PQLIB_SYMBOLOGYFEATURE** tree, bool reload) {
    if (!tree) return PQLIB_ERROR;
    if (!reload) return featureTable_destroyList(tree);
    if (!*tree) return PQLIB_ERROR;
    // The name is copied into a std::string first, because destroying the tree frees the root
    // record that holds it.
    const std::string name = (*tree)->symbology.name;
    return featureTable_initList(tree, name.c_str());
}

bool featureTable_isEmpty(const PQLIB_SYMBOLOGYFEATURE* list) {
    // The table is empty when no record in the chain has children. A list holding only bare table
    // roots therefore counts as empty.
    for (const PQLIB_SYMBOLOGYFEATURE* t = list; t; t = t->next)
        if (t->firstChild) return false;
    return true;
}

namespace {

void applyToSubtree(PQLIB_SYMBOLOGYFEATURE* feature, bool recurse, uint32_t set, uint32_t clear) {
    // Clear is applied before set, so a bit that appears in both masks ends up set.
    feature->flags = (feature->flags & ~clear) | set;
    if (!recurse) return;
    for (PQLIB_SYMBOLOGYFEATURE* c = feature->firstChild; c; c = c->next) applyToSubtree(c, true, set, clear);
}


// One walker for both callback forms: call(feature) returns the callback's result.
template <typename Call>
PQLIB_SYMBOLOGYFEATURE* walkByFlag(PQLIB_SYMBOLOGYFEATURE* list, Call& call, bool childrenFirst,
                                   uint32_t mask) {
    PQLIB_SYMBOLOGYFEATURE* next = nullptr;
    // The next link is read before the callback runs, so the walk continues along the links as
    // they stood beforehand.
    for (PQLIB_SYMBOLOGYFEATURE* f = list; f; f = next) {
        next = f->next;
        // When childrenFirst is true the walk is post-order: a record's subtree is visited before
        // the record itself. Otherwise it is pre-order.
        if (childrenFirst && f->firstChild) {
            PQLIB_SYMBOLOGYFEATURE* found = walkByFlag(f->firstChild, call, childrenFirst, mask);
            if (found) return found;
        }
        // In pre-order mode, firstChild is also read before the callback runs.
        PQLIB_SYMBOLOGYFEATURE* children = childrenFirst ? nullptr : f->firstChild;
        // Only records with at least one mask bit set are passed to the callback. The children of
        // a record that does not match are still walked, and a mask of 0 calls nothing.
        if ((f->flags & mask) && call(f)) return f;
        if (children) {
            PQLIB_SYMBOLOGYFEATURE* found = walkByFlag(children, call, childrenFirst, mask);
            if (found) return found;
        }
    }
    return nullptr;
}


void numberChain(PQLIB_SYMBOLOGYFEATURE* list, uint32_t& counter) {
    for (PQLIB_SYMBOLOGYFEATURE* f = list; f; f = f->next) {
        // The counter is incremented before use, so a counter that starts at all ones gives the
        // first record id 0. Pre-order numbering ensures the parent's id is already current when
        // it is copied into parentId.
        f->id = ++counter;
        if (f->parent) f->parentId = f->parent->id;
        if (f->firstChild) numberChain(f->firstChild, counter);
    }
}

uint32_t countChain(const PQLIB_SYMBOLOGYFEATURE* list) {
    uint32_t n = 0;
    for (const PQLIB_SYMBOLOGYFEATURE* f = list; f; f = f->next) n += 1 + countChain(f->firstChild);
    return n;
}

bool beginsWithDigit(const char* s) { return std::isdigit(static_cast<unsigned char>(s[0])) != 0; }

}  // namespace

bool featureTable_isOutOfOrder(const PQLIB_SYMBOLOGYFEATURE* a, const PQLIB_SYMBOLOGYFEATURE* b, int key) {
    if (!a || !b) return false;
    // A separator is never out of order in either position, so no exchange ever moves one, and
    // each separator divides its chain into parts that sort separately.
    if (a->symbology.featureType == FEATURE_TYPE_SEPARATOR || b->symbology.featureType == FEATURE_TYPE_SEPARATOR)
        return false;
    switch (key) {
        case FEATURE_SORT_NAME: {
            const char* x = a->symbology.name;
            const char* y = b->symbology.name;
            // Names that both begin with a digit are compared by their leading numbers. For
            // example, "10 Walls" against "9 Doors" gives 10 > 9, so "9 Doors" moves first. Any
            // other pair is compared without regard to case.
            if (beginsWithDigit(x) && beginsWithDigit(y)) {
                double vx = 0, vy = 0;
                hostNumber_readPrefix(x, &vx);
                hostNumber_readPrefix(y, &vy);
                return vx > vy;
            }
            return pqStringMatch_cmpNoCase(x, y) > 0;
        }
        case FEATURE_SORT_TYPE:
            return a->symbology.featureType > b->symbology.featureType;
        case FEATURE_SORT_LEVEL: {
            const char* x = a->symbology.sample.levelName;
            const char* y = b->symbology.sample.levelName;
            // Level names that are both whole numbers compare numerically, so "9" comes before
            // "10". Mixed or text names compare byte by byte and case-sensitively.
            if (pqStringMatch_isWholeNumber(x) && pqStringMatch_isWholeNumber(y))
                return std::strtoull(x, nullptr, 10) > std::strtoull(y, nullptr, 10);
            return std::strcmp(x, y) > 0;
        }
        case FEATURE_SORT_DESCRIPTION:
            return pqStringMatch_cmpNoCase(a->symbology.description, b->symbology.description) > 0;
        // An unknown key never reports a pair as out of order, so sorting with it leaves the chain
        // unchanged.
        default:
            return false;
    }
}

namespace {

// Exchanges a and its next sibling b.
void swapWithNext(PQLIB_SYMBOLOGYFEATURE* a) {
    // Requires a to have a next sibling. When a heads a chain that has a parent, the parent's
    // firstChild is moved to b; a top-level head is left for the caller to update.
    PQLIB_SYMBOLOGYFEATURE* b = a->next;
    PQLIB_SYMBOLOGYFEATURE* p = a->previous;
    PQLIB_SYMBOLOGYFEATURE* n = b->next;
    if (p)
        p->next = b;
    else if (a->parent)
        a->parent->firstChild = b;
    b->previous = p;
    b->next = a;
    a->previous = b;
    a->next = n;
    if (n) n->previous = a;
}

bool counts(const PQLIB_SYMBOLOGYFEATURE* f, bool all, bool parentSelected) {
    // A record takes part when all records are sorted, when an ancestor group is selected, or when
    // it is selected itself.
    return all || parentSelected || (f->flags & FEATURE_FLAG_SELECTED);
}

void sortChain(PQLIB_SYMBOLOGYFEATURE** first, int key, bool all, bool parentSelected) {
    // Mixed numeric and text level names do not form one consistent order ("20" < "100" <
    // "1x" < "20"); a consistent order never needs more exchanges than pairs, so stop there.
    size_t n = 0;
    for (PQLIB_SYMBOLOGYFEATURE* f = *first; f; f = f->next) ++n;
    // For example, a chain of 3 records allows at most 10 exchanges.
    size_t budget = n * n + 1;
    PQLIB_SYMBOLOGYFEATURE* cur = *first;
    // The pass steps back after each exchange to compare the moved record with its new
    // predecessor. A record that does not take part blocks exchanges across it.
    while (cur && cur->next && budget) {
        PQLIB_SYMBOLOGYFEATURE* b = cur->next;
        if (counts(cur, all, parentSelected) && counts(b, all, parentSelected) &&
            featureTable_isOutOfOrder(cur, b, key)) {
            swapWithNext(cur);
            --budget;
            // At the top level there is no parent to update, so the caller's head pointer is moved
            // here when the first record is exchanged.
            if (*first == cur) *first = b;
            cur = b->previous ? b->previous : b;
        } else {
            cur = b;
        }
    }
}

void sortInGroups(PQLIB_SYMBOLOGYFEATURE** first, int key, bool all, bool parentSelected) {
    sortChain(first, key, all, parentSelected);
    for (PQLIB_SYMBOLOGYFEATURE* f = *first; f; f = f->next) {
        // The sort recurses only into groups that have children. A selected group passes its
        // selection down, so all of its descendants are sorted.
        if (!(f->flags & FEATURE_FLAG_GROUP) || !f->firstChild) continue;
        bool selected = parentSelected || (f->flags & FEATURE_FLAG_SELECTED);
        sortInGroups(&f->firstChild, key, all, selected);
    }
}

}  // namespace

int featureTable_sortSiblings(PQLIB_SYMBOLOGYFEATURE** first, int key) {
    if (!first || !*first) return PQLIB_ERROR;
    // All siblings of the one chain are sorted; child chains are left as they are.
    sortChain(first, key, true, false);
    return PQLIB_SUCCESS;
}

int featureTable_sortListInGroups(PQLIB_SYMBOLOGYFEATURE** first, int key, bool all) {
    if (!first || !*first) return PQLIB_ERROR;
    sortInGroups(first, key, all, false);
    return PQLIB_SUCCESS;
}

int featureTable_setHidden(PQLIB_SYMBOLOGYFEATURE* feature, bool hide, int mode, bool recurse) {
    if (!feature) return PQLIB_ERROR;
    uint32_t set = 0;
    if (hide) {
        switch (mode) {
            // The hidden modes are exclusive. All three hidden flags are cleared and then the one
            // chosen flag is set, and hide=false clears all three whatever the mode.
            case FEATURE_HIDE_SHORTMENU: set = FEATURE_FLAG_HIDDENINSHORTMENU; break;
            case FEATURE_HIDE_DRAFT: set = FEATURE_FLAG_HIDDENINDRAFT; break;
            case FEATURE_HIDE_USER: set = FEATURE_FLAG_HIDDENBYUSER; break;
            default: return PQLIB_ERROR;
        }
    }
    applyToSubtree(feature, recurse, set, FEATURE_FLAG_HIDDEN_ANY);
    return PQLIB_SUCCESS;
}

int featureTable_setDropdown(PQLIB_SYMBOLOGYFEATURE* feature, bool on, bool recurse) {
    if (!feature) return PQLIB_ERROR;
    // Switching the dropdown flag off clears it on the feature and, with recurse, on every
    // descendant.
    applyToSubtree(feature, recurse, on ? FEATURE_FLAG_DROPDOWN : 0, FEATURE_FLAG_DROPDOWN);
    return PQLIB_SUCCESS;
}

PQLIB_SYMBOLOGYFEATURE* featureTable_findByTableName(PQLIB_SYMBOLOGYFEATURE* feature, const char* tableName,
                                                     bool fromHere) {
    if (!feature || !tableName) return nullptr;
    // Unless fromHere is true, the search starts at the first record of the top-level chain that
    // holds the feature. The comparison is an exact, case-sensitive match along siblings only.
    PQLIB_SYMBOLOGYFEATURE* start = fromHere ? feature : feature_getFirstSibling(feature_getTopParent(feature));
    for (PQLIB_SYMBOLOGYFEATURE* t = start; t; t = t->next)
        if (std::strcmp(t->symbology.name, tableName) == 0) return t;
    return nullptr;
}

PQLIB_SYMBOLOGYFEATURE* featureTable_getSuggestionTable(PQLIB_SYMBOLOGYFEATURE* forest) {
    return featureTable_findByTableName(forest, FEATURE_SUGGESTION_TABLE, false);
}

PQLIB_SYMBOLOGYFEATURE* featureTable_modifyFeatureList(PQLIB_SYMBOLOGYFEATURE* list,
                                                       FeatureCallback callback, void* argument) {
    if (!callback) return nullptr;
    for (PQLIB_SYMBOLOGYFEATURE* f = list; f; f = f->next) {
        // The walk is pre-order and returns the first record for which the callback is nonzero.
        // Null is returned when no callback stops it.
        if (callback(f, argument)) return f;
        if (f->firstChild) {
            PQLIB_SYMBOLOGYFEATURE* found = featureTable_modifyFeatureList(f->firstChild, callback, argument);
            if (found) return found;
        }
    }
    return nullptr;
}

PQLIB_SYMBOLOGYFEATURE* featureTable_modifyFeatureListV(PQLIB_SYMBOLOGYFEATURE* list,
                                                        FeatureCallbackV callback, ...) {
    va_list args;
    va_start(args, callback);
    PQLIB_SYMBOLOGYFEATURE* found = featureTable_modifyFeatureListVAList(list, callback, args);
    va_end(args);
    return found;
}

PQLIB_SYMBOLOGYFEATURE* featureTable_modifyFeatureListVAList(PQLIB_SYMBOLOGYFEATURE* list,
                                                             FeatureCallbackV callback, va_list args) {
    if (!callback) return nullptr;
    for (PQLIB_SYMBOLOGYFEATURE* f = list; f; f = f->next) {
        va_list copy;
        // Each callback gets its own copy, because a va_list read by one callback cannot be read
        // again. The untouched original is what the recursive call receives.
        va_copy(copy, args);
        int stop = callback(f, copy);
        va_end(copy);
        if (stop) return f;
        if (f->firstChild) {
            PQLIB_SYMBOLOGYFEATURE* found = featureTable_modifyFeatureListVAList(f->firstChild, callback, args);
            if (found) return found;
        }
    }
    return nullptr;
}

PQLIB_SYMBOLOGYFEATURE* featureTable_modifyFeaturesByFlag(PQLIB_SYMBOLOGYFEATURE* list,
                                                          FeatureCallback callback, void* argument,
                                                          bool childrenFirst, uint32_t mask) {
    if (!callback) return nullptr;
    auto call = [&](PQLIB_SYMBOLOGYFEATURE* f) { return callback(f, argument); };
    return walkByFlag(list, call, childrenFirst, mask);
}

PQLIB_SYMBOLOGYFEATURE* featureTable_modifyFeaturesByFlagV(PQLIB_SYMBOLOGYFEATURE* list,
                                                           FeatureCallbackV callback,
                                                           bool childrenFirst, uint32_t mask, ...) {
    va_list args;
    va_start(args, mask);
    PQLIB_SYMBOLOGYFEATURE* found =
        featureTable_modifyFeaturesByFlagVAList(list, callback, childrenFirst, mask, args);
    va_end(args);
    return found;
}

PQLIB_SYMBOLOGYFEATURE* featureTable_modifyFeaturesByFlagVAList(PQLIB_SYMBOLOGYFEATURE* list,
                                                                FeatureCallbackV callback,
                                                                bool childrenFirst, uint32_t mask,
                                                                va_list args) {
    if (!callback) return nullptr;
    auto call = [&](PQLIB_SYMBOLOGYFEATURE* f) {
        va_list copy;
        va_copy(copy, args);
        int stop = callback(f, copy);
        va_end(copy);
        return stop;
    };
    return walkByFlag(list, call, childrenFirst, mask);
}

int featureTable_addListIds(PQLIB_SYMBOLOGYFEATURE* list) {
    if (!list) return PQLIB_ERROR;
    featureTree_noteChanged();
    // Starting the counter at all ones makes the first record's id 0 after the wrap.
    uint32_t counter = FEATURE_ID_NONE;
    numberChain(list, counter);
    return PQLIB_SUCCESS;
}

uint32_t featureTable_getListSize(PQLIB_SYMBOLOGYFEATURE* list) {
    // The result is one less than the number of records in the chain and all their descendants.
    // For example, one table root holding three features gives 4 - 1 = 3.
    return countChain(list) - 1;  // all ones for no list
}

int featureTable_destroyList(PQLIB_SYMBOLOGYFEATURE** list) {
    if (!list) return PQLIB_ERROR;
    PQLIB_SYMBOLOGYFEATURE* f = *list;
    while (f) {
        PQLIB_SYMBOLOGYFEATURE* next = f->next;
        // Records are handed to featureTree_free one by one along the chain, and next is read
        // before each is freed.
        featureTree_free(f);
        f = next;
    }
    *list = nullptr;
    return PQLIB_SUCCESS;
}

int featureTable_destroyChain(PQLIB_SYMBOLOGYFEATURE** list, PQLIB_SYMBOLOGYFEATURE* feature) {
    // The feature must be in the list. When it heads the list, the caller's head moves to its next
    // sibling before the feature is unlinked and freed.
    if (!list || !*list || !feature || !featureTree_isInList(*list, feature)) return PQLIB_ERROR;
    if (*list == feature) *list = feature->next;
    feature_detachFeature(feature);
    featureTree_free(feature);
    return PQLIB_SUCCESS;
}
