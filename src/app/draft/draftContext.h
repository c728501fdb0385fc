// The draft context: what drafting remembers between one activation and the next.  The tables
// the Drafting Menu shows, the feature last activated (by id, with a fallback name and key-in
// text for an item that has no feature record), the activation mode, the Drafting Menu's title,
// the feature whose placement is active (which the element-written check compares new elements
// with), whether its settings still have to be applied, and the conform pass's side of drafting
// (installed by whoever runs the conform dialog).  This module owns that one record; it lives
// from load to unload and is cleared when a design file closes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/featuretables/featureRecord.h"

// Activation modes.
constexpr int DRAFT_MODE_PLACE = 0;
constexpr int DRAFT_MODE_SELECTION = 1;
constexpr int DRAFT_MODE_CONFORMCHANGE = 4;

// Sizes of the fallback texts (characters, the terminator not counted).
constexpr size_t DRAFT_FALLBACK_NAME_MAX = 254;
constexpr size_t DRAFT_FALLBACK_KEYIN_MAX = 8191;

// The Drafting Menu's title when nothing is being drafted.
constexpr const char* DRAFT_TITLE_MENU = "Drafting Menu";

// The conform pass as drafting sees it: the context starts with the hooks that reach the pass
// (draftConform_hooks); a test may put its own in.  Without them, no conform dialog is open.
struct DraftConformHooks {
    std::function<bool()> isOpen;                                  // the conform dialog is open
    std::function<bool()> changeOptionOn;                          // its conform-change option
    std::function<int(PQLIB_SYMBOLOGYFEATURE* feature)> setFeature;  // new feature for the element under review
    std::function<void()> stop;                                    // stop a pass started from the Drafting Menu
};

struct DraftContext {
    PQLIB_SYMBOLOGYFEATURE* tables = nullptr;  // the forest the menu shows (null: the session's)
    uint32_t lastFeatureId = FEATURE_ID_NONE;
    int mode = DRAFT_MODE_PLACE;
    std::string fallbackName;                  // at most DRAFT_FALLBACK_NAME_MAX
    std::string fallbackKeyin;                 // at most DRAFT_FALLBACK_KEYIN_MAX
    std::string title = DRAFT_TITLE_MENU;
    uint32_t activeFeatureId = FEATURE_ID_NONE;  // the feature being placed, checked on append
    bool settingsPending = false;              // activated before a design file could take them
    bool byRangesOpen = false;                 // the Draft-by-ranges choices are offered
    // The feature's criteria with the values chosen from its ranges (null: none chosen), sizes
    // at drawing scale 1 as the write-back takes them.
    std::shared_ptr<PQLIB_SYMBOLOGYDIALOG> rangesChoice;
    bool menuOpen = false;                     // the Drafting Menu has been shown
    DraftConformHooks conform;
};

DraftContext& draftContext_context();
// The tables drafting works on: the context's, else the session's loaded tables.
PQLIB_SYMBOLOGYFEATURE* draftContext_tables();
// The feature with that id in draftContext_tables(); null when none.
PQLIB_SYMBOLOGYFEATURE* draftContext_featureById(uint32_t id);

void draftContext_setConformHooks(DraftConformHooks hooks);
bool draftContext_conformIsOpen();

// Remembers the fallback name and key-in text, each cut to its size on a character boundary.
void draftContext_setFallback(const char* name, const char* keyinText);

// A design file is closing: the active feature, the pending settings and the mode are forgotten.
void draftContext_clearPending();
// Everything back to the start (unload, tests); hooks set by draftContext_setConformHooks stay unless
// clearHooks, which puts back those that reach the conform pass itself (draftConform_hooks).
void draftContext_resetContext(bool clearHooks);
