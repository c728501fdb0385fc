// Feature flags: testing, setting and clearing them, the kinds they make (group, dropdown,
// hidden), hiding and dropdown marking of whole subtrees, and the visibility rules of the Draft
// menus and of dropdown groups.  Works on the records it is given; keeps nothing.
#pragma once

#include <cstdint>

#include "app/featuretables/featureRecord.h"

// The account right that lets its holder see features hidden by the user (the signed-in
// user's rights word, bit value 2).
constexpr uint32_t FEATURE_USERRIGHT_SEEHIDDEN = 0x2;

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

bool feature_isGroup(const PQLIB_SYMBOLOGYFEATURE* feature);
bool feature_isDropdown(const PQLIB_SYMBOLOGYFEATURE* feature);  // group and dropdown
bool feature_isHidden(const PQLIB_SYMBOLOGYFEATURE* feature);    // any of the three hiding flags
bool feature_isSeparator(const PQLIB_SYMBOLOGYFEATURE* feature);
// True when hiddenByUser is set, showHidden is false and the user's rights (null: nobody
// signed in) do not carry FEATURE_USERRIGHT_SEEHIDDEN.
bool featureFunc_isFeatureHiddenByUser(const PQLIB_SYMBOLOGYFEATURE* feature, const uint32_t* userRights,
                                       bool showHidden);

// Hiding modes of featureTable_setHidden.
constexpr int FEATURE_HIDE_SHORTMENU = 0;
constexpr int FEATURE_HIDE_DRAFT = 1;
constexpr int FEATURE_HIDE_USER = 2;
// Without hide: clear all three hiding flags; with hide: set the mode's flag and clear the other
// two.  With recurse on a group every descendant gets the same change.  PQLIB_ERROR for null or
// a mode outside 0-2 (when hiding), nothing changed.
int featureTable_setHidden(PQLIB_SYMBOLOGYFEATURE* feature, bool hide, int mode, bool recurse);
// Sets or clears dropdown, on every descendant too with recurse.
int featureTable_setDropdown(PQLIB_SYMBOLOGYFEATURE* feature, bool on, bool recurse);

// Whether a Draft menu shows the feature: not hiddenInDraft, not hiddenByUser, and not
// hiddenInShortMenu while the menu is in short mode.
bool feature_isShownInDraft(const PQLIB_SYMBOLOGYFEATURE* feature, bool shortMenu);
// Whether a dropdown group lists this child: not a separator, and none of hiddenByUser,
// excludedFromDropdown, hiddenInDraft.
bool feature_isListedInDropdown(const PQLIB_SYMBOLOGYFEATURE* child);
