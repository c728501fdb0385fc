// The links of feature trees: allocating and freeing feature records, pasting sibling chains,
// detaching, lookups by id and the sibling and ancestor helpers (the walks over a whole list,
// its numbering and freeing are featureTable's).  Features are relinked in place and never copied here.
//
// A change count goes up with every relinking, renumbering or freeing, and whenever a caller
// that edits criteria in place says so, so that what is derived from a tree (the matcher's
// index) knows when to derive it again.
//
// "List" is the head of a sibling chain: normally the forest head (the first table root) or a
// table root.  Ownership: a record from featureTree_allocate belongs to the caller until it is
// linked into a tree; a tree belongs to whoever holds its head and is freed with
// featureTable_destroyList.  Everything runs on the host's one thread; nothing is kept here.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "app/featuretables/featureRecord.h"
#include "app/featuretables/featureTable.h"

// Paste modes: bit 1 before the target, bit 2 as a sibling even when the target is a group.
constexpr int FEATURE_PASTE_BEFORE = 1;
constexpr int FEATURE_PASTE_SIBLING = 2;
constexpr int FEATURE_PASTE_INTO_END = 12;    // into a group at its end, or after a non-group
constexpr int FEATURE_PASTE_INTO_START = 9;   // into a group at its start, or before a non-group
constexpr int FEATURE_PASTE_BEFORE_SIBLING = 3;
constexpr int FEATURE_PASTE_AFTER_SIBLING = 2;


// The change count: different after any change to any tree since it was last read.
uint64_t featureTree_getChangeCount();
// To be called after editing the criteria of a linked feature in place.
void featureTree_noteChanged();

// A zero-filled record with featureType Linear; null when memory runs out.
PQLIB_SYMBOLOGYFEATURE* featureTree_allocate();
// A new record holding a copy of symbology (links, flags and ids zero); null when memory is out.
PQLIB_SYMBOLOGYFEATURE* featureTree_allocateWith(const PQLIB_SYMBOLOGYDIALOG& symbology);
// Frees one record and all its descendants without touching its neighbours.
void featureTree_free(PQLIB_SYMBOLOGYFEATURE* feature);

// Links a sibling chain (chain->previous must be null) relative to target:
//   no target: after the last sibling of list (parents unchanged);
//   a group target without FEATURE_PASTE_SIBLING: as its children, first with
//     FEATURE_PASTE_BEFORE, else last; every member gets the target as parent;
//   otherwise: as the target's siblings, before it with FEATURE_PASTE_BEFORE, else after.
// With renumber the forest of list is numbered again.  PQLIB_ERROR for a null list or chain, a
// chain whose first member still has a previous sibling, or a target inside the chain (which
// would make a cycle); nothing is changed then.  Pasting before the first top-level member makes
// the chain the new first member: find the head again with feature_getFirstSibling.
int feature_pasteChainByFeature(PQLIB_SYMBOLOGYFEATURE* list, PQLIB_SYMBOLOGYFEATURE* chain,
                                PQLIB_SYMBOLOGYFEATURE* target, int mode, bool renumber);
// The same with the target found by id (an id that is not found pastes with no target).
int feature_pasteChainById(PQLIB_SYMBOLOGYFEATURE* list, PQLIB_SYMBOLOGYFEATURE* chain,
                           uint32_t targetId, int mode, bool renumber);

// Unlinks a feature (its subtree stays attached to it) from its siblings and parent.
int feature_detachFeature(PQLIB_SYMBOLOGYFEATURE* feature);

using FeatureOneArgOperation = int (*)(PQLIB_SYMBOLOGYFEATURE* feature, int value);

PQLIB_SYMBOLOGYFEATURE* feature_getFirstSibling(PQLIB_SYMBOLOGYFEATURE* feature);
PQLIB_SYMBOLOGYFEATURE* feature_getLastSibling(PQLIB_SYMBOLOGYFEATURE* feature);
// The last node of the list in pre-order (the deepest last descendant of the last sibling).
PQLIB_SYMBOLOGYFEATURE* feature_getLastChild(PQLIB_SYMBOLOGYFEATURE* list);
// The topmost ancestor (the table root for a feature of a table).
PQLIB_SYMBOLOGYFEATURE* feature_getTopParent(PQLIB_SYMBOLOGYFEATURE* feature);

// The first member in pre-order with that id; null for FEATURE_ID_NONE (without walking).
PQLIB_SYMBOLOGYFEATURE* feature_getById(PQLIB_SYMBOLOGYFEATURE* list, uint32_t id);
// True when feature is list, one of its siblings after it, or a descendant of those.
bool featureTree_isInList(PQLIB_SYMBOLOGYFEATURE* list, const PQLIB_SYMBOLOGYFEATURE* feature);
