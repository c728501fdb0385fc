/*
 * Answers flag and type questions about a single record, each returning false for a null record.
 */
#include "app/featuretables/featureFlags.h"

#include "app/featuretables/featureFunc.h"
#include "pqlib/pqStatus.h"

namespace {
}  // namespace

bool feature_isGroup(const PQLIB_SYMBOLOGYFEATURE* f) { return f && (f->flags & FEATURE_FLAG_GROUP); }

bool feature_isDropdown(const PQLIB_SYMBOLOGYFEATURE* f) {
    // A dropdown flag on a record that is not a group does not count.
    return f && (f->flags & FEATURE_FLAG_GROUP) && (f->flags & FEATURE_FLAG_DROPDOWN);
}

bool feature_isHidden(const PQLIB_SYMBOLOGYFEATURE* f) { return f && (f->flags & FEATURE_FLAG_HIDDEN_ANY); }

bool featureFlags_isSeparator(const PQLIB_SYMBOLOGYFEATURE* f) {
    return f && f->symbology.featureType == FEATURE_TYPE_SEPARATOR;
}

namespace {


}  // namespace

bool featureFlags_isShownInDraft(const PQLIB_SYMBOLOGYFEATURE* f, bool shortMenu) {
    if (!f) return false;
    // hiddenInDraft and hiddenByUser hide in both menu modes; hiddenInShortMenu hides only when
    // shortMenu is true.
    if (f->flags & (FEATURE_FLAG_HIDDENINDRAFT | FEATURE_FLAG_HIDDENBYUSER)) return false;
    return !(shortMenu && (f->flags & FEATURE_FLAG_HIDDENINSHORTMENU));
}

bool featureFlags_isListedInDropdown(const PQLIB_SYMBOLOGYFEATURE* child) {
    // A separator is never listed, whatever its flags; hiddenInShortMenu does not keep a child out
    // of the dropdown.
    if (!child || featureFlags_isSeparator(child)) return false;
    return !(child->flags &
             (FEATURE_FLAG_HIDDENBYUSER | FEATURE_FLAG_EXCLUDEDFROMDROPDOWN | FEATURE_FLAG_HIDDENINDRAFT));
}
