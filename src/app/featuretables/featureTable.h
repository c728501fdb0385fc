// Feature tables as trees: creating a table root, replacing or emptying the editor's working
// tree, the emptiness test, sorting siblings by name, type, level or description, walking a list
// in pre-order (or children first, or only the features carrying a flag), numbering it,
// counting and freeing it, hiding and dropdown marking of subtrees, and finding a table by name
// or the suggestion table.  The root
// of a table is a feature record itself (name = table name, flags group | folderOpen, ids 0);
// the table's features are its children.  The tables of the active discipline form one forest:
// a sibling chain of roots in load order.
//
// A root from featureTable_createList belongs to the caller until it is linked into the forest.
#pragma once

#include <cstdarg>

#include "app/featuretables/featureRecord.h"

// Sort keys.
constexpr int FEATURE_SORT_NAME = 0;         // numeric when both begin with a digit, else case-blind
constexpr int FEATURE_SORT_TYPE = 1;         // feature type code
constexpr int FEATURE_SORT_LEVEL = 4;        // integers when both are whole numbers, else bytes
constexpr int FEATURE_SORT_DESCRIPTION = 5;  // case-blind

// What the walks of a list call for each feature (1 stops the walk).
using FeatureCallback = int (*)(PQLIB_SYMBOLOGYFEATURE* feature, void* argument);
using FeatureCallbackV = int (*)(PQLIB_SYMBOLOGYFEATURE* feature, va_list args);

// A new, unlinked table root; null for a null name or when memory runs out.  A name that does not
// fit the name field is cut on a character boundary.
PQLIB_SYMBOLOGYFEATURE* featureTable_createList(const char* tableName);
// Replaces *tree with an empty root named tableName.  The old tree is freed only once the new
// root exists, so a failure leaves it as it was.
int featureTable_initList(PQLIB_SYMBOLOGYFEATURE** tree, const char* tableName);
// Frees *tree; with reload an empty root of the same name takes its place.
int featureTable_flush(PQLIB_SYMBOLOGYFEATURE** tree, bool reload);
// True when no member of the chain has any feature (and for null).
bool featureTable_isEmpty(const PQLIB_SYMBOLOGYFEATURE* list);

// True when a must come after b under the key.  Separators are never out of order.
bool featureTable_isOutOfOrder(const PQLIB_SYMBOLOGYFEATURE* a, const PQLIB_SYMBOLOGYFEATURE* b, int key);
// Exchange sort with step-back over the sibling chain that starts at *first; *first becomes the
// new first member (a parent's firstChild follows as well).  Equal members keep their order.
int featureTable_sortSiblings(PQLIB_SYMBOLOGYFEATURE** first, int key);
// The same for the chain and, recursively, inside every group.  Unless all, only pairs of
// selected members are compared; inside a selected group every member counts as selected.
int featureTable_sortListInGroups(PQLIB_SYMBOLOGYFEATURE** first, int key, bool all);

// Without hide: clear all three hiding flags; with hide: set the mode's flag and clear the other
// two.  With recurse on a group every descendant gets the same change.  PQLIB_ERROR for null or
// a mode outside 0-2 (when hiding), nothing changed.
int featureTable_setHidden(PQLIB_SYMBOLOGYFEATURE* feature, bool hide, int mode, bool recurse);

// Sets or clears dropdown, on every descendant too with recurse.
int featureTable_setDropdown(PQLIB_SYMBOLOGYFEATURE* feature, bool on, bool recurse);

// The table root named tableName (case-sensitive).  Unless fromHere, the search starts at the
// forest head reached from feature (its topmost ancestor's first sibling); otherwise at feature.
PQLIB_SYMBOLOGYFEATURE* featureTable_findByTableName(PQLIB_SYMBOLOGYFEATURE* feature, const char* tableName,
                                                     bool fromHere);

PQLIB_SYMBOLOGYFEATURE* featureTable_getSuggestionTable(PQLIB_SYMBOLOGYFEATURE* forest);

// Pre-order walk of list and all descendants: the callback is called for each member; the walk
// stops at, and returns, the first member for which it returns nonzero.  The callback must not
// free the member.  Null when the walk ends.
PQLIB_SYMBOLOGYFEATURE* featureTable_modifyFeatureList(PQLIB_SYMBOLOGYFEATURE* list,
                                                       FeatureCallback callback, void* argument);

// The same handing the arguments after callback to every call as a fresh va_list.
PQLIB_SYMBOLOGYFEATURE* featureTable_modifyFeatureListV(PQLIB_SYMBOLOGYFEATURE* list,
                                                        FeatureCallbackV callback, ...);

PQLIB_SYMBOLOGYFEATURE* featureTable_modifyFeatureListVAList(PQLIB_SYMBOLOGYFEATURE* list,
                                                             FeatureCallbackV callback, va_list args);

// Walk restricted to members whose flags share a bit with mask.  With childrenFirst a member's
// children are walked before the member (then the callback may free the member); otherwise
// after it (then it must not).  The next sibling is read before the callback.
PQLIB_SYMBOLOGYFEATURE* featureTable_modifyFeaturesByFlag(PQLIB_SYMBOLOGYFEATURE* list,
                                                          FeatureCallback callback, void* argument,
                                                          bool childrenFirst, uint32_t mask);

PQLIB_SYMBOLOGYFEATURE* featureTable_modifyFeaturesByFlagV(PQLIB_SYMBOLOGYFEATURE* list,
                                                           FeatureCallbackV callback,
                                                           bool childrenFirst, uint32_t mask, ...);

PQLIB_SYMBOLOGYFEATURE* featureTable_modifyFeaturesByFlagVAList(PQLIB_SYMBOLOGYFEATURE* list,
                                                                FeatureCallbackV callback,
                                                                bool childrenFirst, uint32_t mask,
                                                                va_list args);

// Numbers list and its descendants in pre-order from 0; a member with a parent gets the
// parent's id as parentId (top-level members keep theirs).
int featureTable_addListIds(PQLIB_SYMBOLOGYFEATURE* list);

// Members of the chain and all descendants, minus one: FEATURE_ID_NONE for no list, 0 for a
// table root without features.
uint32_t featureTable_getListSize(PQLIB_SYMBOLOGYFEATURE* list);

// Frees the whole chain from *list on with all descendants (without unlinking) and clears *list.
int featureTable_destroyList(PQLIB_SYMBOLOGYFEATURE** list);

// Detaches one feature found in *list and frees it with its descendants; when it was the head,
// *list becomes its next sibling.  PQLIB_ERROR when the feature is not in the list.
int featureTable_destroyChain(PQLIB_SYMBOLOGYFEATURE** list, PQLIB_SYMBOLOGYFEATURE* feature);
