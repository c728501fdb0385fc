// Structural edits of feature trees: creating features and linking them, moving them (one step
// or to either end, alone or as a selection), copying single features, subtrees and chains, and
// deleting them (asking before a non-empty group goes).  Every operation ends with the forest
// numbered again where the order of ids changed.
//
// Ownership: new features are owned by the tree they are linked into; an unlinked result (no
// list and no anchor, or a copied chain) belongs to the caller, who frees it with
// featureTable_destroyList.  The switch of the multi-delete prompt is process-wide.
#pragma once

#include <cstdint>

#include "app/featuretables/featureRecord.h"
#include "pqlib/pqList.h"

// Directions of featureFunc_moveFeature.
constexpr int FEATURE_MOVE_TOP = 2500;
constexpr int FEATURE_MOVE_UP = 2501;
constexpr int FEATURE_MOVE_DOWN = 2502;
constexpr int FEATURE_MOVE_BOTTOM = 2503;

// Creates a feature with a copy of source (or, without one, every default from the host's active
// parameters) and links it at anchor (the list head when anchor is null).  Paste mode 12 links
// without renumbering (the provisional id follows the anchor, or the last node of the list when
// the anchor is a group with children); any other mode links with that mode and numbers the
// forest.  A feature without a name, or with autoName, is named: "Untitled Group" for a group,
// else its default name.  Without list and anchor the named record comes back unlinked.  Null
// when memory runs out or the paste is refused.
PQLIB_SYMBOLOGYFEATURE* feature_addNewExt(PQLIB_SYMBOLOGYFEATURE* list, const PQLIB_SYMBOLOGYDIALOG* source,
                                          PQLIB_SYMBOLOGYFEATURE* anchor, int pasteMode, uint32_t flags);
// At the feature with id parentId (null when there is none), mode 12.
PQLIB_SYMBOLOGYFEATURE* feature_addNew(PQLIB_SYMBOLOGYFEATURE* list, const PQLIB_SYMBOLOGYDIALOG* source,
                                       uint32_t parentId, uint32_t flags);
// At a known anchor, mode 12.
PQLIB_SYMBOLOGYFEATURE* feature_addNewUnderFeature(PQLIB_SYMBOLOGYFEATURE* list, const PQLIB_SYMBOLOGYDIALOG* source,
                                                   PQLIB_SYMBOLOGYFEATURE* anchor, uint32_t flags);
// As the next sibling of sibling (a group too), without renumbering: the provisional id follows
// the last node inside sibling.  Readers that build a table row by row keep the last child of
// each group and add with this, so that a table costs time in proportion to its rows.
PQLIB_SYMBOLOGYFEATURE* feature_addNewAfter(PQLIB_SYMBOLOGYFEATURE* list, const PQLIB_SYMBOLOGYDIALOG* source,
                                            PQLIB_SYMBOLOGYFEATURE* sibling, uint32_t flags);
// The same two for a record already made and filled (unlinked, from feature_allocate or new):
// the record itself is linked instead of a copy, and freed when it cannot be.
PQLIB_SYMBOLOGYFEATURE* feature_addMadeUnderFeature(PQLIB_SYMBOLOGYFEATURE* list, PQLIB_SYMBOLOGYFEATURE* made,
                                                    PQLIB_SYMBOLOGYFEATURE* anchor, uint32_t flags);
PQLIB_SYMBOLOGYFEATURE* feature_addMadeAfter(PQLIB_SYMBOLOGYFEATURE* list, PQLIB_SYMBOLOGYFEATURE* made,
                                             PQLIB_SYMBOLOGYFEATURE* sibling, uint32_t flags);

// Detaches the feature and pastes it at target with mode, numbering the forest.  Refused
// (nothing changed) when target is the feature or lies inside it.
int feature_moveFeature(PQLIB_SYMBOLOGYFEATURE* list, PQLIB_SYMBOLOGYFEATURE* feature,
                        PQLIB_SYMBOLOGYFEATURE* target, int mode);
// One step in a direction (*direction is FEATURE_MOVE_*): to the top, up one, down one (past
// following siblings that are selected) or to the bottom of its siblings.  A move without a
// target (first moved up, last moved down, a top-level feature) does nothing.  A moved feature
// loses selected and gets specialOps.  Returns PQLIB_SUCCESS (also when nothing moved) so that
// it can serve as a walker callback; PQLIB_ERROR for null arguments or an unknown direction.
int featureFunc_moveFeature(PQLIB_SYMBOLOGYFEATURE* feature, void* direction);
// Moves every selected feature of the forest one step, keeping a block of selected siblings in
// order; the tables of moved features are marked modified in tableInfoList (when given); the
// moved features end selected again and specialOps is cleared everywhere.
int feature_moveSelections(PQLIB_SYMBOLOGYFEATURE* forest, PQLIB_LINKEDLISTNODE* tableInfoList, int direction);

// Adds a copy of feature (criteria and flags) to destination under the feature whose id is the
// parent's id (0 without parent) and gives it the source's id and parentId, so that copying a
// subtree in pre-order rebuilds its shape.  Null when the parent cannot be found.
PQLIB_SYMBOLOGYFEATURE* featureFunc_copyFeature(PQLIB_SYMBOLOGYFEATURE* feature, PQLIB_SYMBOLOGYFEATURE* destination);
// Where featureFunc_copyFeatureBetweenTables puts its copy; copy receives the new feature.
struct FEATURE_COPYTARGET {
    PQLIB_SYMBOLOGYFEATURE* list;
    PQLIB_SYMBOLOGYFEATURE* anchor;
    int mode;
    PQLIB_SYMBOLOGYFEATURE* copy;
};
// Copies one feature (without its children) to target->anchor in target->list with target->mode
// and numbers that list.  PQLIB_ERROR when nothing was copied.
int featureFunc_copyFeatureBetweenTables(PQLIB_SYMBOLOGYFEATURE* feature, FEATURE_COPYTARGET* target);
// A new table root named after the feature holding a copy of it and (for a group) of all its
// descendants, ids and parent ids as in the source.  Null on failure (nothing left allocated).
PQLIB_SYMBOLOGYFEATURE* feature_copyChain(PQLIB_SYMBOLOGYFEATURE* feature);
// Copies of first and all its following siblings with their subtrees, as one unlinked chain
// numbered from 0.  Null on failure.
PQLIB_SYMBOLOGYFEATURE* feature_copyChainWithSiblings(PQLIB_SYMBOLOGYFEATURE* first);
// Where featureFunc_pasteFeature pastes.  target is updated so that features pasted one after
// another keep their order; tableInfoList (optional) gets the target's table marked modified.
struct FEATURE_PASTETARGET {
    PQLIB_SYMBOLOGYFEATURE* target;
    PQLIB_LINKEDLISTNODE* tableInfoList;
};
// Pastes a copy of the feature and its subtree at the target: into a group at its end (before
// the only child when it has exactly one), after a non-group; a group target is opened; copies
// lose flagged; the forest is numbered.
int featureFunc_pasteFeature(PQLIB_SYMBOLOGYFEATURE* feature, FEATURE_PASTETARGET* target);

// Deletes a feature with its subtree.  A group with children asks first, while the multi-delete
// prompt is on; anything but OK leaves everything as it was and returns PQLIB_ERROR; ticking
// "Do not show me again." turns the prompt off.
int featureFunc_delete(PQLIB_SYMBOLOGYFEATURE* feature);
// Deletes the feature with that id (refused for list itself: use featureTable_destroyChain).
int feature_deleteById(PQLIB_SYMBOLOGYFEATURE* list, uint32_t id);
// Deletes every feature (children before parents) that carries flag, except list itself, and
// clears flag on all that remain.
int featureList_deleteAndClearByFlag(PQLIB_SYMBOLOGYFEATURE* list, uint32_t flag);
// The multi-delete prompt switch (on at start).
void feature_setPromptMultiDelete(bool on);
bool feature_getPromptMultiDelete();
