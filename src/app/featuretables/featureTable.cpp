#include "app/featuretables/featureTable.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/featuretables/featureTree.h"
#include "host/hostNumber.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"
#include "pqlib/pqStringMatch.h"

PQLIB_SYMBOLOGYFEATURE* featureTable_createList(const char* tableName) {
    if (!tableName) return nullptr;
    PQLIB_SYMBOLOGYFEATURE* root = feature_allocate();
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
    featureTable_destroyList(tree);
    *tree = root;
    return PQLIB_SUCCESS;
}

int featureTable_flush(PQLIB_SYMBOLOGYFEATURE** tree, bool reload) {
    if (!tree) return PQLIB_ERROR;
    if (!reload) return featureTable_destroyList(tree);
    if (!*tree) return PQLIB_ERROR;
    const std::string name = (*tree)->symbology.name;
    return featureTable_initList(tree, name.c_str());
}

bool featureTable_isEmpty(const PQLIB_SYMBOLOGYFEATURE* list) {
    for (const PQLIB_SYMBOLOGYFEATURE* t = list; t; t = t->next)
        if (t->firstChild) return false;
    return true;
}

namespace {

bool beginsWithDigit(const char* s) { return std::isdigit(static_cast<unsigned char>(s[0])) != 0; }

}  // namespace

bool featureTable_isOutOfOrder(const PQLIB_SYMBOLOGYFEATURE* a, const PQLIB_SYMBOLOGYFEATURE* b, int key) {
    if (!a || !b) return false;
    if (a->symbology.featureType == FEATURE_TYPE_SEPARATOR || b->symbology.featureType == FEATURE_TYPE_SEPARATOR)
        return false;
    switch (key) {
        case FEATURE_SORT_NAME: {
            const char* x = a->symbology.name;
            const char* y = b->symbology.name;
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
            if (pqStringMatch_isWholeNumber(x) && pqStringMatch_isWholeNumber(y))
                return std::strtoull(x, nullptr, 10) > std::strtoull(y, nullptr, 10);
            return std::strcmp(x, y) > 0;
        }
        case FEATURE_SORT_DESCRIPTION:
            return pqStringMatch_cmpNoCase(a->symbology.description, b->symbology.description) > 0;
        default:
            return false;
    }
}

namespace {

// Exchanges a and its next sibling b.
void swapWithNext(PQLIB_SYMBOLOGYFEATURE* a) {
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
    return all || parentSelected || (f->flags & FEATURE_FLAG_SELECTED);
}

void sortChain(PQLIB_SYMBOLOGYFEATURE** first, int key, bool all, bool parentSelected) {
    // Mixed numeric and text level names do not form one consistent order ("20" < "100" <
    // "1x" < "20"); a consistent order never needs more exchanges than pairs, so stop there.
    size_t n = 0;
    for (PQLIB_SYMBOLOGYFEATURE* f = *first; f; f = f->next) ++n;
    size_t budget = n * n + 1;
    PQLIB_SYMBOLOGYFEATURE* cur = *first;
    while (cur && cur->next && budget) {
        PQLIB_SYMBOLOGYFEATURE* b = cur->next;
        if (counts(cur, all, parentSelected) && counts(b, all, parentSelected) &&
            featureTable_isOutOfOrder(cur, b, key)) {
            swapWithNext(cur);
            --budget;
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
        if (!(f->flags & FEATURE_FLAG_GROUP) || !f->firstChild) continue;
        bool selected = parentSelected || (f->flags & FEATURE_FLAG_SELECTED);
        sortInGroups(&f->firstChild, key, all, selected);
    }
}

}  // namespace

int featureTable_sortSiblings(PQLIB_SYMBOLOGYFEATURE** first, int key) {
    if (!first || !*first) return PQLIB_ERROR;
    sortChain(first, key, true, false);
    return PQLIB_SUCCESS;
}

int featureTable_sortListInGroups(PQLIB_SYMBOLOGYFEATURE** first, int key, bool all) {
    if (!first || !*first) return PQLIB_ERROR;
    sortInGroups(first, key, all, false);
    return PQLIB_SUCCESS;
}
