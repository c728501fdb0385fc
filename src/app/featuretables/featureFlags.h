// The kinds feature flags make (group, dropdown, hidden) and the visibility rules of the Draft
// menus and of dropdown groups (setting and clearing flags is featureFunc's).  Works on the records it is given; keeps nothing.
#pragma once

#include <cstdint>

#include "app/featuretables/featureRecord.h"
#include "app/featuretables/featureTable.h"

// The account right that lets its holder see features hidden by the user (the signed-in
// user's rights word, bit value 2).
constexpr uint32_t FEATURE_USERRIGHT_SEEHIDDEN = 0x2;

bool feature_isGroup(const PQLIB_SYMBOLOGYFEATURE* feature);
bool feature_isDropdown(const PQLIB_SYMBOLOGYFEATURE* feature);  // group and dropdown
bool feature_isHidden(const PQLIB_SYMBOLOGYFEATURE* feature);    // any of the three hiding flags
bool featureFlags_isSeparator(const PQLIB_SYMBOLOGYFEATURE* feature);

// Hiding modes of featureTable_setHidden.
constexpr int FEATURE_HIDE_SHORTMENU = 0;
constexpr int FEATURE_HIDE_DRAFT = 1;
constexpr int FEATURE_HIDE_USER = 2;

// Whether a Draft menu shows the feature: not hiddenInDraft, not hiddenByUser, and not
// hiddenInShortMenu while the menu is in short mode.
bool featureFlags_isShownInDraft(const PQLIB_SYMBOLOGYFEATURE* feature, bool shortMenu);
// Whether a dropdown group lists this child: not a separator, and none of hiddenByUser,
// excludedFromDropdown, hiddenInDraft.
bool featureFlags_isListedInDropdown(const PQLIB_SYMBOLOGYFEATURE* child);
