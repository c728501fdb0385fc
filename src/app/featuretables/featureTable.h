// Feature tables as trees: creating a table root, replacing or emptying the editor's working
// tree, the emptiness test, and sorting siblings by name, type, level or description.  The root
// of a table is a feature record itself (name = table name, flags group | folderOpen, ids 0);
// the table's features are its children.  The tables of the active discipline form one forest:
// a sibling chain of roots in load order.
//
// A root from featureTable_createList belongs to the caller until it is linked into the forest.
#pragma once

#include "app/featuretables/featureRecord.h"

// Sort keys.
constexpr int FEATURE_SORT_NAME = 0;         // numeric when both begin with a digit, else case-blind
constexpr int FEATURE_SORT_TYPE = 1;         // feature type code
constexpr int FEATURE_SORT_LEVEL = 4;        // integers when both are whole numbers, else bytes
constexpr int FEATURE_SORT_DESCRIPTION = 5;  // case-blind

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
