/*
 * Builds, links, moves, copies and deletes feature records in the trees that featureTree
 * allocates. New records come from makeRecord, either as a copy of dialog symbology or from the
 * host's defaults. They are named by nameIfNeeded and linked by linkAt or linkAfter through
 * feature_pasteChainByFeature, and both linkers free the record when the paste is refused. Moves
 * detach the feature, paste it at the target and renumber the whole forest with
 * featureTable_addListIds; feature_moveSelections drives one-step moves through
 * featureFunc_moveFeature. Copies rebuild subtrees record by record and wire the parent, child and
 * sibling links themselves.
 */
#include "app/featuretables/featureEdit.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/featuretables/featureDefaults.h"
#include "app/featuretables/featureFunc.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTableInfo.h"
#include "app/featuretables/featureTree.h"
#include "host/hostUi.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"

namespace {

// Read by featureFunc_delete before it asks about a non-empty group, and turned off there when the
// user ticks the do-not-show box; it stays off until featureEdit_setPromptMultiDelete turns it on
// again.
bool gPromptMultiDelete = true;


// Walks parent links upward from node itself, so a node counts as inside itself;
// feature_moveFeature uses this to refuse moving a feature onto itself or into its own subtree.
bool isInside(const PQLIB_SYMBOLOGYFEATURE* node, const PQLIB_SYMBOLOGYFEATURE* ancestor) {
    for (const PQLIB_SYMBOLOGYFEATURE* p = node; p; p = p->parent)
        if (p == ancestor) return true;
    return false;
}

// A named feature is kept unless it carries autoName. An unnamed group becomes "Untitled Group",
// and any other unnamed or autoName feature gets the generated name. Example: a linear feature
// named "Kerb" with autoName is renamed; the same feature without autoName keeps "Kerb".
void nameIfNeeded(PQLIB_SYMBOLOGYFEATURE* f) {
    if (f->symbology.name[0] && !(f->flags & FEATURE_FLAG_AUTONAME)) return;
    // Names are generated from symbology, which a group does not have: a named group keeps its
    // name even when it carries autoName.
    if (f->symbology.name[0] && (f->flags & FEATURE_FLAG_GROUP)) return;
    std::string name;
    if (f->flags & FEATURE_FLAG_GROUP)
        name = FEATURE_UNTITLED_GROUP_NAME;
    else
        featureDefaults_getNameA(f, name);
    pqString_setField(f->symbology.name, name);
}

}  // namespace

void featureEdit_setPromptMultiDelete(bool on) { gPromptMultiDelete = on; }
bool featureEdit_getPromptMultiDelete() { return gPromptMultiDelete; }

namespace {

// A new record: a copy of source, or every default from the host's active parameters.
PQLIB_SYMBOLOGYFEATURE* makeRecord(const PQLIB_SYMBOLOGYDIALOG* source) {
    // Without a source the record starts as a linear feature, so the default options take that
    // type's element type and toggles. Passing fromActive and allOptions as true takes every
    // symbology default the host's active parameters cover.
    PQLIB_SYMBOLOGYFEATURE* f = source ? featureTree_allocateWith(*source) : featureTree_allocate();
    if (f && !source) {
        f->symbology.featureType = FEATURE_TYPE_LINEAR;
        feature_setDefaultOptions(&f->symbology, true, true);
    }
    return f;
}

// Links the record f as feature_addNewExt describes; f is freed when the paste is refused.
PQLIB_SYMBOLOGYFEATURE* linkAt(PQLIB_SYMBOLOGYFEATURE* list, PQLIB_SYMBOLOGYFEATURE* f, PQLIB_SYMBOLOGYFEATURE* anchor,
                               int pasteMode, uint32_t flags) {
    // Flags are replaced, not merged, and set before naming, because nameIfNeeded reads the group
    // and autoName bits.
    f->flags = flags;
    // Provisional id: one past the anchor's, or 1 with no anchor; the mode-12 branch below sets it
    // again.
    f->id = anchor ? anchor->id + 1 : 1;
    nameIfNeeded(f);
    PQLIB_SYMBOLOGYFEATURE* link = anchor ? anchor : list;
    // With neither anchor nor list there is nothing to paste into, so the named record comes back
    // unlinked and the caller owns it.
    if (!link) return f;
    // With only an anchor, the anchor also serves as the list the paste works on.
    if (!list) list = link;
    int status;
    // Mode 12 pastes without renumbering, so the id is set here by hand. After a group with
    // children it follows the id from feature_getLastChild(list); otherwise it is one past the
    // link, e.g. anchor id 7 gives 8.
    if (pasteMode == 12) {
        if ((link->flags & FEATURE_FLAG_GROUP) && link->firstChild)
            f->id = feature_getLastChild(list)->id + 1;
        else
            f->id = link->id + 1;
        status = feature_pasteChainByFeature(list, f, link, 12, false);
    } else {
        // Any other mode is pasted with renumbering on, so the provisional id is replaced by the
        // forest's numbering.
        status = feature_pasteChainByFeature(list, f, link, pasteMode, true);
    }
    // A refused paste leaves f unlinked, so it is freed here and null is returned; callers must
    // not use f after a null result.
    if (status != PQLIB_SUCCESS) {
        featureTree_free(f);
        return nullptr;
    }
    return f;
}

// Links the record f as featureEdit_addNewAfter describes; f is freed when the paste is refused.
PQLIB_SYMBOLOGYFEATURE* linkAfter(PQLIB_SYMBOLOGYFEATURE* list, PQLIB_SYMBOLOGYFEATURE* f,
                                  PQLIB_SYMBOLOGYFEATURE* sibling, uint32_t flags) {
    f->flags = flags;
    nameIfNeeded(f);
    // The id follows the last node inside sibling, so after a group with descendants it lands past
    // them. Example: group 4 whose last inner node is 9 gives 10.
    f->id = feature_getLastChild(sibling)->id + 1;
    // Renumbering is off, so each add costs only the paste itself.
    if (feature_pasteChainByFeature(list, f, sibling, FEATURE_PASTE_AFTER_SIBLING, false) != PQLIB_SUCCESS) {
        featureTree_free(f);
        return nullptr;
    }
    return f;
}

}  // namespace

// Creation and linking are split so that records built elsewhere (featureEdit_addMade*) go through
// the same linkAt.
PQLIB_SYMBOLOGYFEATURE* feature_addNewExt(PQLIB_SYMBOLOGYFEATURE* list, const PQLIB_SYMBOLOGYDIALOG* source,
                                          PQLIB_SYMBOLOGYFEATURE* anchor, int pasteMode, uint32_t flags) {
    PQLIB_SYMBOLOGYFEATURE* f = makeRecord(source);
    return f ? linkAt(list, f, anchor, pasteMode, flags) : nullptr;
}

PQLIB_SYMBOLOGYFEATURE* feature_addNew(PQLIB_SYMBOLOGYFEATURE* list, const PQLIB_SYMBOLOGYDIALOG* source,
                                       uint32_t parentId, uint32_t flags) {
    // Unlike feature_addNewExt, this needs both a list and an existing feature with parentId; it
    // never returns an unlinked record.
    if (!list) return nullptr;
    PQLIB_SYMBOLOGYFEATURE* anchor = feature_getById(list, parentId);
    if (!anchor) return nullptr;
    return feature_addNewExt(list, source, anchor, 12, flags);
}

PQLIB_SYMBOLOGYFEATURE* feature_addNewUnderFeature(PQLIB_SYMBOLOGYFEATURE* list, const PQLIB_SYMBOLOGYDIALOG* source,
                                                   PQLIB_SYMBOLOGYFEATURE* anchor, uint32_t flags) {
    // A null anchor is refused here instead of falling back to the list head as feature_addNewExt
    // would.
    if (!anchor) return nullptr;
    return feature_addNewExt(list, source, anchor, 12, flags);
}

PQLIB_SYMBOLOGYFEATURE* featureEdit_addNewAfter(PQLIB_SYMBOLOGYFEATURE* list, const PQLIB_SYMBOLOGYDIALOG* source,
                                            PQLIB_SYMBOLOGYFEATURE* sibling, uint32_t flags) {
    // Both list and sibling are required because linkAfter reads the sibling's last node for the
    // id.
    if (!list || !sibling) return nullptr;
    PQLIB_SYMBOLOGYFEATURE* f = makeRecord(source);
    return f ? linkAfter(list, f, sibling, flags) : nullptr;
}

PQLIB_SYMBOLOGYFEATURE* featureEdit_addMadeUnderFeature(PQLIB_SYMBOLOGYFEATURE* list, PQLIB_SYMBOLOGYFEATURE* made,
                                                    PQLIB_SYMBOLOGYFEATURE* anchor, uint32_t flags) {
    // Ownership of made passes in on every path: a missing anchor frees it at once, so the caller
    // never frees it.
    if (!made) return nullptr;
    if (!anchor) {
        featureTree_free(made);
        return nullptr;
    }
    return linkAt(list, made, anchor, 12, flags);
}

PQLIB_SYMBOLOGYFEATURE* featureEdit_addMadeAfter(PQLIB_SYMBOLOGYFEATURE* list, PQLIB_SYMBOLOGYFEATURE* made,
                                             PQLIB_SYMBOLOGYFEATURE* sibling, uint32_t flags) {
    if (!made) return nullptr;
    // As above: made is freed when there is no list or sibling to link it to.
    if (!list || !sibling) {
        featureTree_free(made);
        return nullptr;
    }
    return linkAfter(list, made, sibling, flags);
}

int feature_moveFeature(PQLIB_SYMBOLOGYFEATURE* list, PQLIB_SYMBOLOGYFEATURE* feature, PQLIB_SYMBOLOGYFEATURE* target,
                        int mode) {
    // Nothing is detached until these checks pass, so a refusal changes nothing.
    if (!list || !feature || !target || isInside(target, feature)) return PQLIB_ERROR;
    // The forest head may be the feature itself; number from what stays.
    PQLIB_SYMBOLOGYFEATURE* forest = featureEdit_forestOf(target);
    feature_detachFeature(feature);
    int status = feature_pasteChainByFeature(target, feature, target, mode, false);
    // Renumbers from the first top-level table of the forest found before the detach, whatever
    // status the paste returned.
    featureTable_addListIds(feature_getFirstSibling(feature_getTopParent(forest)));
    return status;
}

int feature_moveSelections(PQLIB_SYMBOLOGYFEATURE* forest, PQLIB_LINKEDLISTNODE* tableInfoList, int direction) {
    // Directions outside FEATURE_MOVE_TOP to FEATURE_MOVE_BOTTOM (2500 to 2503) are refused before
    // any flag changes.
    if (!forest) return PQLIB_ERROR;
    if (direction < FEATURE_MOVE_TOP || direction > FEATURE_MOVE_BOTTOM) return PQLIB_ERROR;
    std::vector<PQLIB_SYMBOLOGYFEATURE*> selected;
    // Clears specialOps on every feature first, because featureFunc_moveFeature sets it only on
    // features that actually moved, and the loop below reads it.
    featureTable_modifyFeatureList(
        forest,
        [](PQLIB_SYMBOLOGYFEATURE* f, void*) {
            f->flags &= ~FEATURE_FLAG_SPECIALOPS;
            return 0;
        },
        nullptr);
    // The selected features are gathered before any move, since moving changes tree order and
    // clears their selected flag.
    featureTable_modifyFeaturesByFlag(
        forest,
        [](PQLIB_SYMBOLOGYFEATURE* f, void* arg) {
            static_cast<std::vector<PQLIB_SYMBOLOGYFEATURE*>*>(arg)->push_back(f);
            return 0;
        },
        &selected, true, FEATURE_FLAG_SELECTED);
    // Moving towards the end (one step down) or to the top, the later of a block goes first, so
    // that the block keeps its order; up one step and to the bottom the earlier goes first.
    bool reverse = direction == FEATURE_MOVE_DOWN || direction == FEATURE_MOVE_TOP;
    for (size_t i = 0; i < selected.size(); ++i) {
        // Example, moving down with siblings A B C D where B and C are selected: C goes first to
        // after D (A B D C), then B goes after D (A D B C), so B still precedes C.
        PQLIB_SYMBOLOGYFEATURE* f = selected[reverse ? selected.size() - 1 - i : i];
        // The direction is passed by address because featureFunc_moveFeature takes it as a void
        // pointer.
        featureFunc_moveFeature(f, &direction);
        // Only features that really moved carry specialOps, so a feature already at the top, for
        // example, leaves its table unmarked.
        if ((f->flags & FEATURE_FLAG_SPECIALOPS) && tableInfoList)
            featureTable_setModifiedByFeature(tableInfoList, f, true);
    }
    // Restores the selection that featureFunc_moveFeature cleared on moved features, and removes
    // the specialOps marks it set.
    for (PQLIB_SYMBOLOGYFEATURE* f : selected) f->flags = (f->flags | FEATURE_FLAG_SELECTED) & ~FEATURE_FLAG_SPECIALOPS;
    return PQLIB_SUCCESS;
}

namespace {

// A copy of one record with links cleared and the same flags and ids.
PQLIB_SYMBOLOGYFEATURE* copyRecord(const PQLIB_SYMBOLOGYFEATURE* source) {
    // Only symbology, flags, id and parentId are copied. The tree links are left as
    // featureTree_allocate gives them, for the caller to set.
    PQLIB_SYMBOLOGYFEATURE* copy = featureTree_allocate();
    if (!copy) return nullptr;
    copy->symbology = source->symbology;
    copy->flags = source->flags;
    copy->id = source->id;
    copy->parentId = source->parentId;
    return copy;
}

// Copies a subtree; null (with nothing left allocated) on failure.
PQLIB_SYMBOLOGYFEATURE* copySubtree(const PQLIB_SYMBOLOGYFEATURE* source) {
    // Recurses once per level, so the recursion depth equals the subtree's height.
    PQLIB_SYMBOLOGYFEATURE* copy = copyRecord(source);
    if (!copy) return nullptr;
    PQLIB_SYMBOLOGYFEATURE* last = nullptr;
    // Children are copied in order and chained through previous and next, so the copy keeps the
    // source's sibling order.
    for (const PQLIB_SYMBOLOGYFEATURE* c = source->firstChild; c; c = c->next) {
        PQLIB_SYMBOLOGYFEATURE* child = copySubtree(c);
        // On a failed child the partial copy is passed to featureTree_free and null is returned.
        if (!child) {
            featureTree_free(copy);
            return nullptr;
        }
        child->parent = copy;
        if (last) {
            last->next = child;
            child->previous = last;
        } else {
            copy->firstChild = child;
        }
        last = child;
    }
    return copy;
}

}  // namespace

// The copy is wrapped in a fresh table root: cleared symbology except the name, and table-root
// flags, so the result stands as a table of its own.
PQLIB_SYMBOLOGYFEATURE* feature_copyChain(PQLIB_SYMBOLOGYFEATURE* feature) {
    if (!feature) return nullptr;
    PQLIB_SYMBOLOGYFEATURE* root = featureTree_allocate();
    if (!root) return nullptr;
    root->symbology = {};
    root->symbology.name = feature->symbology.name;
    root->flags = FEATURE_FLAGS_TABLEROOT;
    PQLIB_SYMBOLOGYFEATURE* copy = copySubtree(feature);
    if (!copy) {
        featureTree_free(root);
        return nullptr;
    }
    copy->parent = root;
    root->firstChild = copy;
    return root;
}

PQLIB_SYMBOLOGYFEATURE* feature_copyChainWithSiblings(PQLIB_SYMBOLOGYFEATURE* first) {
    if (!first) return nullptr;
    PQLIB_SYMBOLOGYFEATURE* head = nullptr;
    PQLIB_SYMBOLOGYFEATURE* last = nullptr;
    for (PQLIB_SYMBOLOGYFEATURE* s = first; s; s = s->next) {
        PQLIB_SYMBOLOGYFEATURE* copy = copySubtree(s);
        if (!copy) {
            // featureTable_destroyList frees what has been chained so far; head is still null if
            // the first copy failed.
            featureTable_destroyList(&head);
            return nullptr;
        }
        if (last) {
            last->next = copy;
            copy->previous = last;
        } else {
            head = copy;
        }
        last = copy;
    }
    // The chain is renumbered, so unlike feature_copyChain the copies do not keep the source ids.
    featureTable_addListIds(head);
    return head;
}

namespace {


}  // namespace

int feature_deleteById(PQLIB_SYMBOLOGYFEATURE* list, uint32_t id) {
    // A missing id and the list head are refused. Otherwise the delete goes through
    // featureFunc_delete, so a non-empty group may ask the user, and Cancel returns an error.
    PQLIB_SYMBOLOGYFEATURE* f = feature_getById(list, id);
    if (!f || f == list) return PQLIB_ERROR;
    return featureFunc_delete(f);
}

// Climbs to the top parent, then to its first sibling: the head of the chain of tables the feature
// belongs to.
PQLIB_SYMBOLOGYFEATURE* featureEdit_forestOf(PQLIB_SYMBOLOGYFEATURE* feature) {
    return feature_getFirstSibling(feature_getTopParent(feature));
}
