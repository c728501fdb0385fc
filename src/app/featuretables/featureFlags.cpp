#include "app/featuretables/featureFlags.h"

#include "pqlib/pqStatus.h"

int featureFunc_checkFlag(const PQLIB_SYMBOLOGYFEATURE* feature, uint32_t mask) {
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

namespace {
int setOrClear(PQLIB_SYMBOLOGYFEATURE* feature, uint32_t mask, int on) {
    return on ? featureFunc_setFlag(feature, mask) : featureFunc_clearFlag(feature, mask);
}
}  // namespace

int featureFunc_setFlagged(PQLIB_SYMBOLOGYFEATURE* f, int on) { return setOrClear(f, FEATURE_FLAG_FLAGGED, on); }
int featureFunc_setFolderOpen(PQLIB_SYMBOLOGYFEATURE* f, int on) { return setOrClear(f, FEATURE_FLAG_FOLDEROPEN, on); }
int featureFunc_setNotFound(PQLIB_SYMBOLOGYFEATURE* f, int on) { return setOrClear(f, FEATURE_FLAG_NOTFOUND, on); }
int featureFunc_setSelected(PQLIB_SYMBOLOGYFEATURE* f, int on) { return setOrClear(f, FEATURE_FLAG_SELECTED, on); }
int featureFunc_setSpecialOps(PQLIB_SYMBOLOGYFEATURE* f, int on) { return setOrClear(f, FEATURE_FLAG_SPECIALOPS, on); }
int featureFunc_setTemporary(PQLIB_SYMBOLOGYFEATURE* f, int on) { return setOrClear(f, FEATURE_FLAG_TEMPORARY, on); }

int featureFunc_setAllParentFoldersOpen(PQLIB_SYMBOLOGYFEATURE* feature, int on) {
    if (!feature) return PQLIB_ERROR;
    for (PQLIB_SYMBOLOGYFEATURE* p = feature->parent; p; p = p->parent) featureFunc_setFolderOpen(p, on);
    return PQLIB_SUCCESS;
}

bool feature_isGroup(const PQLIB_SYMBOLOGYFEATURE* f) { return f && (f->flags & FEATURE_FLAG_GROUP); }

bool feature_isDropdown(const PQLIB_SYMBOLOGYFEATURE* f) {
    return f && (f->flags & FEATURE_FLAG_GROUP) && (f->flags & FEATURE_FLAG_DROPDOWN);
}

bool feature_isHidden(const PQLIB_SYMBOLOGYFEATURE* f) { return f && (f->flags & FEATURE_FLAG_HIDDEN_ANY); }

bool feature_isSeparator(const PQLIB_SYMBOLOGYFEATURE* f) {
    return f && f->symbology.featureType == FEATURE_TYPE_SEPARATOR;
}

bool featureFunc_isFeatureHiddenByUser(const PQLIB_SYMBOLOGYFEATURE* feature, const uint32_t* userRights,
                                       bool showHidden) {
    if (!feature || !(feature->flags & FEATURE_FLAG_HIDDENBYUSER) || showHidden) return false;
    return !(userRights && (*userRights & FEATURE_USERRIGHT_SEEHIDDEN));
}

namespace {

void applyToSubtree(PQLIB_SYMBOLOGYFEATURE* feature, bool recurse, uint32_t set, uint32_t clear) {
    feature->flags = (feature->flags & ~clear) | set;
    if (!recurse) return;
    for (PQLIB_SYMBOLOGYFEATURE* c = feature->firstChild; c; c = c->next) applyToSubtree(c, true, set, clear);
}

}  // namespace

int featureTable_setHidden(PQLIB_SYMBOLOGYFEATURE* feature, bool hide, int mode, bool recurse) {
    if (!feature) return PQLIB_ERROR;
    uint32_t set = 0;
    if (hide) {
        switch (mode) {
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
    applyToSubtree(feature, recurse, on ? FEATURE_FLAG_DROPDOWN : 0, FEATURE_FLAG_DROPDOWN);
    return PQLIB_SUCCESS;
}

bool feature_isShownInDraft(const PQLIB_SYMBOLOGYFEATURE* f, bool shortMenu) {
    if (!f) return false;
    if (f->flags & (FEATURE_FLAG_HIDDENINDRAFT | FEATURE_FLAG_HIDDENBYUSER)) return false;
    return !(shortMenu && (f->flags & FEATURE_FLAG_HIDDENINSHORTMENU));
}

bool feature_isListedInDropdown(const PQLIB_SYMBOLOGYFEATURE* child) {
    if (!child || feature_isSeparator(child)) return false;
    return !(child->flags &
             (FEATURE_FLAG_HIDDENBYUSER | FEATURE_FLAG_EXCLUDEDFROMDROPDOWN | FEATURE_FLAG_HIDDENINDRAFT));
}
