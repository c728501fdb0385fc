/*
 * Deletes the flagged features of a list in two walks. The first walk collects every feature
 * carrying the flag, and only the topmost feature of each flagged branch is freed, together with
 * its subtree. The second walk then clears the flag on everything that is left.
 */
#include "app/featuretables/featureList.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/featuretables/featureDefaults.h"
#include "app/featuretables/featureEdit.h"
#include "app/featuretables/featureFunc.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTableInfo.h"
#include "app/featuretables/featureTree.h"
#include "pqlib/pqStatus.h"

int featureList_deleteAndClearByFlag(PQLIB_SYMBOLOGYFEATURE* list, uint32_t flag) {
    if (!list || !flag) return PQLIB_ERROR;
    // The callback below fills this vector and returns 0 for each feature, as the clearing
    // callback further down does.
    std::vector<PQLIB_SYMBOLOGYFEATURE*> doomed;
    featureTable_modifyFeaturesByFlag(
        list,
        [](PQLIB_SYMBOLOGYFEATURE* f, void* arg) {
            static_cast<std::vector<PQLIB_SYMBOLOGYFEATURE*>*>(arg)->push_back(f);
            return 0;
        },
        &doomed, false, flag);
    // Parents come before their children here; freeing a parent frees its children, so skip
    // anything inside a feature already deleted.
    std::vector<PQLIB_SYMBOLOGYFEATURE*> roots;
    for (PQLIB_SYMBOLOGYFEATURE* f : doomed) {
        if (f == list) continue;
        bool insideDeleted = false;
        // Example: A is flagged, and so are its child B and grandchild C. Then roots holds only A,
        // because B finds A as its parent and C finds it as its grandparent, so no feature is
        // freed twice.
        for (PQLIB_SYMBOLOGYFEATURE* p = f->parent; p && !insideDeleted; p = p->parent)
            for (PQLIB_SYMBOLOGYFEATURE* r : roots)
                if (r == p) insideDeleted = true;
        if (!insideDeleted) roots.push_back(f);
    }
    for (PQLIB_SYMBOLOGYFEATURE* f : roots) featureFunc_deleteSubtree(f);
    // This walk runs after every deletion, so it only meets features that still exist.
    featureTable_modifyFeatureList(
        list,
        [](PQLIB_SYMBOLOGYFEATURE* f, void* arg) {
            f->flags &= ~*static_cast<uint32_t*>(arg);
            return 0;
        },
        &flag);
    return PQLIB_SUCCESS;
}
