// Operations on one feature of a table: its flags (selected, flagged, folder open, temporary,
// special operations, hidden by the user), opening its parent folders, moving, copying, pasting
// and deleting it, matching its full name, and the one-argument step of the tree walks.  The tree
// itself (siblings, children, lists) is in featureTree; whole tables in featureTable.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/featuretables/featureRecord.h"
#include "pqlib/pqList.h"

// Where featureFunc_copyFeatureBetweenTables puts its copy; copy receives the new feature.
struct FEATURE_COPYTARGET {
    PQLIB_SYMBOLOGYFEATURE* list;
    PQLIB_SYMBOLOGYFEATURE* anchor;
    int mode;
    PQLIB_SYMBOLOGYFEATURE* copy;
};

// Where featureFunc_pasteFeature pastes.  target is updated so that features pasted one after
// another keep their order; tableInfoList (optional) gets the target's table marked modified.
struct FEATURE_PASTETARGET {
    PQLIB_SYMBOLOGYFEATURE* target;
    PQLIB_LINKEDLISTNODE* tableInfoList;
};

// 1 when any bit of mask is set, else 0 (0 for null).
int featureFunc_checkFlag(const PQLIB_SYMBOLOGYFEATURE* feature, uint32_t mask);

int featureFunc_setFlag(PQLIB_SYMBOLOGYFEATURE* feature, uint32_t mask);

int featureFunc_clearFlag(PQLIB_SYMBOLOGYFEATURE* feature, uint32_t mask);

int featureFunc_toggleFlag(PQLIB_SYMBOLOGYFEATURE* feature, uint32_t mask);

// Set (on nonzero) or clear one working flag; the int form fits featureFunc_modifyProcessOneArg.
int featureFunc_setFlagged(PQLIB_SYMBOLOGYFEATURE* feature, int on);

int featureFunc_setFolderOpen(PQLIB_SYMBOLOGYFEATURE* feature, int on);

int featureFunc_setNotFound(PQLIB_SYMBOLOGYFEATURE* feature, int on);

int featureFunc_setSelected(PQLIB_SYMBOLOGYFEATURE* feature, int on);

int featureFunc_setSpecialOps(PQLIB_SYMBOLOGYFEATURE* feature, int on);

int featureFunc_setTemporary(PQLIB_SYMBOLOGYFEATURE* feature, int on);

// Opens (or closes) every group above the feature.
int featureFunc_setAllParentFoldersOpen(PQLIB_SYMBOLOGYFEATURE* feature, int on);

// True when hiddenByUser is set, showHidden is false and the user's rights (null: nobody
// signed in) do not carry FEATURE_USERRIGHT_SEEHIDDEN.
bool featureFunc_isFeatureHiddenByUser(const PQLIB_SYMBOLOGYFEATURE* feature, const uint32_t* userRights,
                                       bool showHidden);

// One step in a direction (*direction is FEATURE_MOVE_*): to the top, up one, down one (past
// following siblings that are selected) or to the bottom of its siblings.  A move without a
// target (first moved up, last moved down, a top-level feature) does nothing.  A moved feature
// loses selected and gets specialOps.  Returns PQLIB_SUCCESS (also when nothing moved) so that
// it can serve as a walker callback; PQLIB_ERROR for null arguments or an unknown direction.
int featureFunc_moveFeature(PQLIB_SYMBOLOGYFEATURE* feature, void* direction);

// Adds a copy of feature (criteria and flags) to destination under the feature whose id is the
// parent's id (0 without parent) and gives it the source's id and parentId, so that copying a
// subtree in pre-order rebuilds its shape.  Null when the parent cannot be found.
PQLIB_SYMBOLOGYFEATURE* featureFunc_copyFeature(PQLIB_SYMBOLOGYFEATURE* feature, PQLIB_SYMBOLOGYFEATURE* destination);

// Copies one feature (without its children) to target->anchor in target->list with target->mode
// and numbers that list.  PQLIB_ERROR when nothing was copied.
int featureFunc_copyFeatureBetweenTables(PQLIB_SYMBOLOGYFEATURE* feature, FEATURE_COPYTARGET* target);

// Pastes a copy of the feature and its subtree at the target: into a group at its end (before
// the only child when it has exactly one), after a non-group; a group target is opened; copies
// lose flagged; the forest is numbered.
int featureFunc_pasteFeature(PQLIB_SYMBOLOGYFEATURE* feature, FEATURE_PASTETARGET* target);

// Deletes a feature with its subtree.  A group with children asks first, while the multi-delete
// prompt is on; anything but OK leaves everything as it was and returns PQLIB_ERROR; ticking
// "Do not show me again." turns the prompt off.
int featureFunc_delete(PQLIB_SYMBOLOGYFEATURE* feature);

// Copies the options of a compatible feature (types compatible under the shapes-as-linear
// setting): the source's keyin text, Draft placement options, range strings and toggles; then
// the target's criteria are read again from that keyin text and the keyin text is built from
// them.  The target keeps its name, description, feature type, element type and element-type
// toggles.  PQLIB_ERROR, target unchanged, for incompatible types or when the keyin text cannot
// be read or built.
int featureFunc_copyFeatureOptions(PQLIB_SYMBOLOGYFEATURE* target, const PQLIB_SYMBOLOGYFEATURE* source);

// True when the feature's name equals the leaf of fullName exactly and its full path name
// (built the same way) equals fullName ignoring case.
bool featureFunc_matchFullName(const PQLIB_SYMBOLOGYFEATURE* feature, const char* fullName,
                               bool includeTableName, bool escaped);

// Adapter for the V walkers: the arguments are an operation int(*)(PQLIB_SYMBOLOGYFEATURE*, int)
// and its int; calls it on the feature and returns 0 so that the walk goes on.
int featureFunc_modifyProcessOneArg(PQLIB_SYMBOLOGYFEATURE* feature, va_list args);

// Detaches a feature and frees it with everything below it.
void featureFunc_deleteSubtree(PQLIB_SYMBOLOGYFEATURE* feature);
