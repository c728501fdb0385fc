// Structural edits of feature trees: creating features and linking them, moving them (one step
// or to either end, alone or as a selection), copying subtrees and chains, and deleting by id
// (moving, copying, pasting and deleting one feature as the editor does are featureFunc's).  Every operation ends with the forest
// numbered again where the order of ids changed.
//
// Ownership: new features are owned by the tree they are linked into; an unlinked result (no
// list and no anchor, or a copied chain) belongs to the caller, who frees it with
// featureTable_destroyList.  The switch of the multi-delete prompt is process-wide.
#pragma once

#include <cstdint>

#include "app/featuretables/featureFunc.h"
#include "app/featuretables/featureRecord.h"
#include "app/featuretables/featureTable.h"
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
PQLIB_SYMBOLOGYFEATURE* featureEdit_addNewAfter(PQLIB_SYMBOLOGYFEATURE* list, const PQLIB_SYMBOLOGYDIALOG* source,
                                            PQLIB_SYMBOLOGYFEATURE* sibling, uint32_t flags);
// The same two for a record already made and filled (unlinked, from featureTree_allocate or new):
// the record itself is linked instead of a copy, and freed when it cannot be.
PQLIB_SYMBOLOGYFEATURE* featureEdit_addMadeUnderFeature(PQLIB_SYMBOLOGYFEATURE* list, PQLIB_SYMBOLOGYFEATURE* made,
                                                    PQLIB_SYMBOLOGYFEATURE* anchor, uint32_t flags);
PQLIB_SYMBOLOGYFEATURE* featureEdit_addMadeAfter(PQLIB_SYMBOLOGYFEATURE* list, PQLIB_SYMBOLOGYFEATURE* made,
                                             PQLIB_SYMBOLOGYFEATURE* sibling, uint32_t flags);

// Detaches the feature and pastes it at target with mode, numbering the forest.  Refused
// (nothing changed) when target is the feature or lies inside it.
int feature_moveFeature(PQLIB_SYMBOLOGYFEATURE* list, PQLIB_SYMBOLOGYFEATURE* feature,
                        PQLIB_SYMBOLOGYFEATURE* target, int mode);
// Moves every selected feature of the forest one step, keeping a block of selected siblings in
// order; the tables of moved features are marked modified in tableInfoList (when given); the
// moved features end selected again and specialOps is cleared everywhere.
int feature_moveSelections(PQLIB_SYMBOLOGYFEATURE* forest, PQLIB_LINKEDLISTNODE* tableInfoList, int direction);

// A new table root named after the feature holding a copy of it and (for a group) of all its
// descendants, ids and parent ids as in the source.  Null on failure (nothing left allocated).
PQLIB_SYMBOLOGYFEATURE* feature_copyChain(PQLIB_SYMBOLOGYFEATURE* feature);
// Copies of first and all its following siblings with their subtrees, as one unlinked chain
// numbered from 0.  Null on failure.
PQLIB_SYMBOLOGYFEATURE* feature_copyChainWithSiblings(PQLIB_SYMBOLOGYFEATURE* first);

// Deletes the feature with that id (refused for list itself: use featureTable_destroyChain).
int feature_deleteById(PQLIB_SYMBOLOGYFEATURE* list, uint32_t id);
// The multi-delete prompt switch (on at start).
void featureEdit_setPromptMultiDelete(bool on);
bool featureEdit_getPromptMultiDelete();

// The first table of the forest a feature belongs to.
PQLIB_SYMBOLOGYFEATURE* featureEdit_forestOf(PQLIB_SYMBOLOGYFEATURE* feature);
