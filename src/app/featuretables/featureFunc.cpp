/*
 * The editor's per-feature operations: flag setters with null checks, one-step moves, copying and
 * pasting between tables, deleting with the user's confirmation, copying options between features,
 * and matching full path names. Moves go through feature_moveFeature and mark the moved record
 * with specialOps, which feature_moveSelections reads. Pastes copy through feature_copyChain, drop
 * the temporary root and link the copies with feature_pasteChainByFeature, then renumber the
 * forest. featureFunc_moveFeature and featureFunc_modifyProcessOneArg take their arguments as a
 * void pointer and a va_list.
 */
#include "app/featuretables/featureFunc.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "app/featuretables/featureCopy.h"
#include "app/featuretables/featureDefaults.h"
#include "app/featuretables/featureEdit.h"
#include "app/featuretables/featureFlags.h"
#include "app/featuretables/featureKeyin.h"
#include "app/featuretables/featureName.h"
#include "app/featuretables/featureTableInfo.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/featureType.h"
#include "host/hostUi.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"
#include "pqlib/pqStringMatch.h"

namespace {

// Shared by the single-flag setters: a nonzero on sets the mask, zero clears it; a null feature
// gives PQLIB_ERROR either way.
int setOrClear(PQLIB_SYMBOLOGYFEATURE* feature, uint32_t mask, int on) {
    return on ? featureFunc_setFlag(feature, mask) : featureFunc_clearFlag(feature, mask);
}

}  // namespace

int featureFunc_checkFlag(const PQLIB_SYMBOLOGYFEATURE* feature, uint32_t mask) {
    // Gives 1 when any bit of mask is set, so a multi-bit mask tests for any of them, not all; a
    // null feature gives 0.
    return feature && (feature->flags & mask) ? 1 : 0;
}

int featureFunc_setFlag(PQLIB_SYMBOLOGYFEATURE* feature, uint32_t mask) {
    if (!feature) return PQLIB_ERROR;
    feature->flags |= mask;
    return PQLIB_SUCCESS;
}

int featureFunc_clearFlag(PQLIB_SYMBOLOGYFEATURE* feature, uint32_t mask) {
    if (!feature) return PQLIB_ERROR;
    feature->flags &= ~mask;
    return PQLIB_SUCCESS;
}

int featureFunc_toggleFlag(PQLIB_SYMBOLOGYFEATURE* feature, uint32_t mask) {
    if (!feature) return PQLIB_ERROR;
    feature->flags ^= mask;
    return PQLIB_SUCCESS;
}

int featureFunc_setFlagged(PQLIB_SYMBOLOGYFEATURE* f, int on) { return setOrClear(f, FEATURE_FLAG_FLAGGED, on); }

int featureFunc_setFolderOpen(PQLIB_SYMBOLOGYFEATURE* f, int on) { return setOrClear(f, FEATURE_FLAG_FOLDEROPEN, on); }

int featureFunc_setNotFound(PQLIB_SYMBOLOGYFEATURE* f, int on) { return setOrClear(f, FEATURE_FLAG_NOTFOUND, on); }

int featureFunc_setSelected(PQLIB_SYMBOLOGYFEATURE* f, int on) { return setOrClear(f, FEATURE_FLAG_SELECTED, on); }

int featureFunc_setSpecialOps(PQLIB_SYMBOLOGYFEATURE* f, int on) { return setOrClear(f, FEATURE_FLAG_SPECIALOPS, on); }

int featureFunc_setTemporary(PQLIB_SYMBOLOGYFEATURE* f, int on) { return setOrClear(f, FEATURE_FLAG_TEMPORARY, on); }

int featureFunc_setAllParentFoldersOpen(PQLIB_SYMBOLOGYFEATURE* feature, int on) {
    if (!feature) return PQLIB_ERROR;
    // Starts at the parent, so the feature's own folder state is left alone; every ancestor up to
    // the top is set.
    for (PQLIB_SYMBOLOGYFEATURE* p = feature->parent; p; p = p->parent) featureFunc_setFolderOpen(p, on);
    return PQLIB_SUCCESS;
}

bool featureFunc_isFeatureHiddenByUser(const PQLIB_SYMBOLOGYFEATURE* feature, const uint32_t* userRights,
                                       bool showHidden) {
    // Not hidden when the flag is absent or showHidden is on; otherwise hidden unless userRights
    // is given with the see-hidden bit. Example: flag set, showHidden false, rights 3 gives
    // visible; rights 1 gives hidden.
    if (!feature || !(feature->flags & FEATURE_FLAG_HIDDENBYUSER) || showHidden) return false;
    return !(userRights && (*userRights & FEATURE_USERRIGHT_SEEHIDDEN));
}

int featureFunc_moveFeature(PQLIB_SYMBOLOGYFEATURE* feature, void* direction) {
    if (!feature || !direction) return PQLIB_ERROR;
    PQLIB_SYMBOLOGYFEATURE* target = nullptr;
    int mode = 0;
    // The direction is read as an int through the void pointer; an unknown value returns an error
    // before anything moves.
    switch (*static_cast<int*>(direction)) {
        case FEATURE_MOVE_TOP:
            // Top pastes before the parent's first child. A feature with no parent, a top-level
            // table, leaves target null and stays put.
            if (feature->parent) target = feature->parent->firstChild;
            mode = FEATURE_PASTE_BEFORE_SIBLING;
            break;
        case FEATURE_MOVE_UP:
            // Up pastes before the previous sibling; a first child has none and stays.
            if (feature->parent) target = feature->previous;
            mode = FEATURE_PASTE_BEFORE_SIBLING;
            break;
        case FEATURE_MOVE_DOWN:
            // Down skips following selected siblings, so a block moving down does not hop over its
            // own members. If only selected siblings follow, target ends null and the feature
            // stays.
            if (feature->parent && feature->next) {
                target = feature->next;
                while (target && (target->flags & FEATURE_FLAG_SELECTED)) target = target->next;
            }
            mode = FEATURE_PASTE_AFTER_SIBLING;
            break;
        case FEATURE_MOVE_BOTTOM:
            // Bottom pastes after the last sibling; a feature with no next sibling already is last
            // and stays.
            if (feature->parent && feature->next) target = feature_getLastSibling(feature);
            mode = FEATURE_PASTE_AFTER_SIBLING;
            break;
        default:
            return PQLIB_ERROR;
    }
    // A move with nowhere to go counts as success but sets no specialOps, so its table is not
    // marked modified.
    if (!target || target == feature) return PQLIB_SUCCESS;
    if (feature_moveFeature(featureEdit_forestOf(feature), feature, target, mode) != PQLIB_SUCCESS) return PQLIB_ERROR;
    // Clearing selected lets a sibling moved down afterwards stop at this feature instead of
    // skipping it; specialOps tells the caller this one moved.
    feature->flags &= ~FEATURE_FLAG_SELECTED;
    feature->flags |= FEATURE_FLAG_SPECIALOPS;
    return PQLIB_SUCCESS;
}

PQLIB_SYMBOLOGYFEATURE* featureFunc_copyFeature(PQLIB_SYMBOLOGYFEATURE* feature, PQLIB_SYMBOLOGYFEATURE* destination) {
    if (!feature || !destination) return nullptr;
    // Adds the copy under the destination feature whose id is the source parent's id (0 when there
    // is no parent), then forces the source's own id and parentId onto it; null when no such
    // parent exists.
    PQLIB_SYMBOLOGYFEATURE* copy =
        feature_addNew(destination, &feature->symbology, feature->parent ? feature->parent->id : 0, feature->flags);
    if (!copy) return nullptr;
    copy->id = feature->id;
    copy->parentId = feature->parentId;
    return copy;
}

int featureFunc_copyFeatureBetweenTables(PQLIB_SYMBOLOGYFEATURE* feature, FEATURE_COPYTARGET* target) {
    if (!feature || !target || !target->list) return PQLIB_ERROR;
    // target->copy is written even when it is null, so the caller can tell a failed copy from an
    // earlier refusal.
    PQLIB_SYMBOLOGYFEATURE* copy =
        feature_addNewExt(target->list, &feature->symbology, target->anchor, target->mode, feature->flags);
    target->copy = copy;
    if (!copy) return PQLIB_ERROR;
    featureTable_addListIds(feature_getFirstSibling(feature_getTopParent(target->list)));
    return PQLIB_SUCCESS;
}

int featureFunc_pasteFeature(PQLIB_SYMBOLOGYFEATURE* feature, FEATURE_PASTETARGET* paste) {
    if (!feature || !paste || !paste->target) return PQLIB_ERROR;
    PQLIB_SYMBOLOGYFEATURE* target = paste->target;
    // Opening a target group and marking its table modified happen before the copy is tried, so
    // both stay in effect even if it fails.
    if (target->flags & FEATURE_FLAG_GROUP) target->flags |= FEATURE_FLAG_FOLDEROPEN;
    if (paste->tableInfoList) featureTable_setModifiedByFeature(paste->tableInfoList, target, true);
    PQLIB_SYMBOLOGYFEATURE* root = feature_copyChain(feature);
    if (!root) return PQLIB_ERROR;
    // Clears the flagged mark on every pasted copy; the walk starts below the temporary root.
    featureTable_modifyFeatureList(
        root->firstChild,
        [](PQLIB_SYMBOLOGYFEATURE* f, void*) {
            f->flags &= ~FEATURE_FLAG_FLAGGED;
            return 0;
        },
        nullptr);
    // Unhooks the copies and clears their parent links before the root is freed, leaving them as a
    // free chain to paste.
    PQLIB_SYMBOLOGYFEATURE* copies = root->firstChild;
    root->firstChild = nullptr;
    for (PQLIB_SYMBOLOGYFEATURE* c = copies; c; c = c->next) c->parent = nullptr;
    featureTree_free(root);

    int childCount = 0;
    for (PQLIB_SYMBOLOGYFEATURE* c = target->firstChild; c; c = c->next) ++childCount;
    // A group with exactly one child gets the copies at its start; any other target gets them at
    // its end. Example: one child gives FEATURE_PASTE_INTO_START; no children or three give
    // FEATURE_PASTE_INTO_END.
    int mode = (target->flags & FEATURE_FLAG_GROUP) && childCount == 1 ? FEATURE_PASTE_INTO_START
                                                                       : FEATURE_PASTE_INTO_END;
    PQLIB_SYMBOLOGYFEATURE* forest = featureEdit_forestOf(target);
    if (feature_pasteChainByFeature(forest, copies, target, mode, false) != PQLIB_SUCCESS) {
        // A refused paste frees the copies; the target stays opened and marked modified.
        featureTable_destroyList(&copies);
        return PQLIB_ERROR;
    }
    // The next paste goes after this one, so features pasted one after another keep their order.
    if (childCount == 0) paste->target = copies;
    featureTable_addListIds(forest);
    return PQLIB_SUCCESS;
}

int featureFunc_delete(PQLIB_SYMBOLOGYFEATURE* feature) {
    if (!feature) return PQLIB_ERROR;
    // Only a non-empty group asks, and only while the switch is on. Ticking "Do not show me again"
    // turns the switch off whichever button is pressed.
    if ((feature->flags & FEATURE_FLAG_GROUP) && feature->firstChild && featureEdit_getPromptMultiDelete()) {
        std::string text = std::string("WARNING: Group:\n'") + feature->symbology.name +
                           "'\nis not empty. Do you wish to delete all features and sub-groups within this group?";
        bool dontShow = false;
        HostUiButton answer = hostUi_messageBoxExt("feature.deleteGroup", HostUiKind::Warning,
                                                   "Kestraline Delete Operation", text, HostUiButtons::OKCancel,
                                                   HostUiButton::Cancel, "Do not show me again.", &dontShow);
        if (dontShow) featureEdit_setPromptMultiDelete(false);
        // Any answer but OK leaves the group and all its children in place.
        if (answer != HostUiButton::OK) return PQLIB_ERROR;
    }
    // The children go one by one, each by this same operation: a non-empty sub-group asks in
    // its turn (while the question is not switched off), and declining it keeps that sub-group,
    // and so the group, with what has not been deleted yet.
    while (feature->firstChild)
        if (featureFunc_delete(feature->firstChild) != PQLIB_SUCCESS) return PQLIB_ERROR;
    // By now every child is gone, so only the feature's own record is detached and freed.
    featureFunc_deleteSubtree(feature);
    return PQLIB_SUCCESS;
}

int featureFunc_copyFeatureOptions(PQLIB_SYMBOLOGYFEATURE* target, const PQLIB_SYMBOLOGYFEATURE* source) {
    if (!target || !source) return PQLIB_ERROR;
    // Features with incompatible types are refused before anything changes; the shapes-as-linear
    // setting is passed to the check.
    if (!feature_typesAreCompatible(target->symbology.featureType, source->symbology.featureType,
                                    featureType_getShapesAsLinear()))
        return PQLIB_ERROR;
    // Works on a heap copy of the target's options, so the target is untouched if any later step
    // fails.
    auto work = std::make_unique<PQLIB_SYMBOLOGYDIALOG>(target->symbology);
    const PQLIB_SYMBOLOGYDIALOG& src = source->symbology;
    // Takes the keyin, place command, text placement mode, range drafting and active-angle
    // settings plus the range texts and toggles from the source; every other option stays the
    // target's.
    work->keyin = src.keyin;
    work->placeCommand = src.placeCommand;
    work->textPlacementMode = src.textPlacementMode;
    work->draftByRanges = src.draftByRanges;
    work->draftUseActiveAngle = src.draftUseActiveAngle;
    featureCopy_rangesText(work.get(), &src);
    featureCopy_rangesToggles(work.get(), &src);

    // Read the copied keyin text into the target's own identity.
    auto reread = std::make_unique<PQLIB_SYMBOLOGYDIALOG>(*work);
    // reread is rebuilt from the copied keyin. The target's type and element-type fields and the
    // source's ranges are then put back over what the keyin set, and the keyin is written again
    // from the result.
    featureKeyin_prepareForReading(reread.get());
    if (featureKeyin_getDialogFromKeyin(reread.get(), work->keyin) != PQLIB_SUCCESS) return PQLIB_ERROR;
    reread->featureType = work->featureType;
    reread->sample.elementType = work->sample.elementType;
    reread->sample.elementTypeName = work->sample.elementTypeName;
    std::memcpy(reread->match.elementTypeMask, work->match.elementTypeMask, sizeof reread->match.elementTypeMask);
    featureCopy_rangesText(reread.get(), &src);
    featureCopy_rangesToggles(reread.get(), &src);
    if (featureKeyin_getKeyinFromDialog(reread.get(), reread->keyin) != PQLIB_SUCCESS) return PQLIB_ERROR;
    target->symbology = std::move(*reread);
    // The tree is noted as changed only after the whole copy succeeded.
    featureTree_noteChanged();
    return PQLIB_SUCCESS;
}

bool featureFunc_matchFullName(const PQLIB_SYMBOLOGYFEATURE* feature, const char* fullName, bool includeTableName,
                               bool escaped) {
    if (!feature || !fullName) return false;
    std::string leaf, path;
    // The leaf must equal the feature's own name exactly, case included, before the whole path is
    // compared.
    if (feature_splitNameAndPath(leaf, path, fullName, escaped) != PQLIB_SUCCESS) return false;
    if (leaf != feature->symbology.name) return false;
    std::string full;
    feature_buildFullPathNameAExt(full, feature, includeTableName, escaped);
    // The full path, built with the same table-name and escape settings, is compared without
    // regard to case.
    return pqStringMatch_cmpNoCase(full, fullName) == 0;
}

int featureFunc_modifyProcessOneArg(PQLIB_SYMBOLOGYFEATURE* feature, va_list args) {
    // Reads the operation, then its int value, in that order from the va_list. A null operation or
    // feature is skipped, and the result is always 0.
    FeatureOneArgOperation operation = va_arg(args, FeatureOneArgOperation);
    int value = va_arg(args, int);
    if (operation && feature) operation(feature, value);
    return 0;
}

void featureFunc_deleteSubtree(PQLIB_SYMBOLOGYFEATURE* feature) {
    // Detaches first so the record is out of the tree before featureTree_free releases it; unlike
    // featureFunc_delete, it never asks the user.
    feature_detachFeature(feature);
    featureTree_free(feature);
}
