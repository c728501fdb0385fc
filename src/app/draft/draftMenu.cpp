/*
 * Builds and runs the drafting menu over the loaded feature forest, keeping a list of open dialog
 * ids in a static vector. draftMenu_build walks the forest into numbered entries, draftMenu_format
 * prints them, and draftMenu_find turns a typed answer into a feature. runMenu joins these steps
 * and hands the pick to draft_callByFeature. The keyin handlers close dialogs, reopen ranges, tear
 * off a group into a new dialog, or show the menu with an optional answer. The draft context's
 * menuOpen flag is set whenever the first dialog is shown and cleared only by closing them all.
 */
#include "app/draft/draftMenu.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "app/draft/draftActivate.h"
#include "app/draft/draftContext.h"
#include "app/draft/draftRanges.h"
#include "app/featuretables/featureFunc.h"
#include "app/featuretables/featureName.h"
#include "app/featuretables/featureTree.h"
#include "app/ground/mainSettings.h"
#include "app/log/errorMsg.h"
#include "app/log/mainMode.h"
#include "host/hostText.h"
#include "host/hostUi.h"
#include "pqlib/pqStatus.h"

namespace {

// Ids of the dialogs the menu treats as open; the first dialog's id is added whenever the main
// menu is shown.
std::vector<int>& openDialogs() {
    static std::vector<int> dialogs;
    return dialogs;
}

// A feature with any of these flags is left out, and so is its whole subtree when it is a group.
constexpr uint32_t kHidden = FEATURE_FLAG_HIDDENINDRAFT | FEATURE_FLAG_HIDDENBYUSER | FEATURE_FLAG_FLAGGED;

// One walk over the forest. The group count is shared across all depths, and feature numbers run
// from 1 in walk order, so they match what the user sees.
struct Builder {
    bool shortMode = false;
    bool limit = true;
    int groups = 0;
    int features = 0;
    bool truncated = false;
    std::vector<DraftMenuEntry> out;

    // Walks siblings through next and descends only into groups, one depth level at a time.
    void walk(PQLIB_SYMBOLOGYFEATURE* first, int depth, bool inDropdown) {
        for (PQLIB_SYMBOLOGYFEATURE* f = first; f; f = f->next) {
            if (f->flags & kHidden) continue;
            if (shortMode && (f->flags & FEATURE_FLAG_HIDDENINSHORTMENU)) continue;
            bool group = (f->flags & FEATURE_FLAG_GROUP) != 0;
            // A separator shows as a dashed line, takes no number, and is never matched by
            // draftMenu_find.
            if (!group && f->symbology.featureType == FEATURE_TYPE_SEPARATOR) {
                out.push_back({DraftMenuEntry::Separator, depth, 0, "--------", f});
                continue;
            }
            if (group) {
                // Once the sub-menu limit is reached, each further group is skipped together with
                // its children, and the caller is told through truncated.
                if (limit && groups >= DRAFTMENU_MAX_SUBMENUS) {
                    truncated = true;
                    continue;
                }
                ++groups;
                std::string label = f->symbology.name;
                if (f->flags & FEATURE_FLAG_DROPDOWN) label += " [dropdown]";
                if (f->flags & FEATURE_FLAG_DRAFTMARKED) label += " [menu]";
                out.push_back({DraftMenuEntry::Group, depth, 0, label, f});
                // Whether a group is a dropdown is passed only to its direct children; a nested
                // group passes its own flag instead.
                walk(f->firstChild, depth + 1, (f->flags & FEATURE_FLAG_DROPDOWN) != 0);
                continue;
            }
            // The exclusion flag matters only directly under a dropdown group; elsewhere such a
            // feature is listed.
            if (inDropdown && (f->flags & FEATURE_FLAG_EXCLUDEDFROMDROPDOWN)) continue;
            // Numbers are given after every skip, so hidden or excluded features leave no gaps in
            // the numbering.
            out.push_back({DraftMenuEntry::Feature, depth, ++features, f->symbology.name, f});
        }
    }
};

void showLimitWarning() {
    errorMsg_logMessageExtV(
        "draft.submenuLimit", ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true,
        "WARNING: The current Kestraline Drafting Menu has exceeded the limitation of %d sub-menus per dialog.\n\nTo "
        "display all of the sub-menus in the selected Feature Tables, you will need to tear-off some of the groups "
        "into separate Drafting Menu dialog boxes.\n\nSee the online help for more information, or contact "
        "Norvane:\n %s.",
        DRAFTMENU_MAX_SUBMENUS, gSettings.cfg.cTechSupportUrlA);
}

// Returns true, after warning, when no feature tables are loaded.
bool noTables(PQLIB_SYMBOLOGYFEATURE* first) {
    if (first) return false;
    errorMsg_logMessageExt("draft.noTables",
                           "No feature tables are loaded. Load them with KESTRALINE TABLES, then open the Drafting "
                           "Menu again.",
                           ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
    return true;
}

// Shows a menu over a chain and activates what the user picks (answer given, or asked for).
int runMenu(PQLIB_SYMBOLOGYFEATURE* first, bool shortMode, const std::string& title, int dialog,
            const std::string& givenAnswer, bool ask = true) {
    bool truncated = false;
    std::vector<DraftMenuEntry> entries = draftMenu_build(first, shortMode, &truncated);
    // An answer given with the keyin is used directly: nothing is printed and no prompt is shown.
    std::string answer = hostText_trim(givenAnswer);
    if (answer.empty()) {
        // A pick given with the keyin needs no menu on the screen.
        std::cout << draftMenu_format(entries, title) << std::flush;
        if (truncated) showLimitWarning();
        // With ask off or outside graphics mode, the menu is only printed.
        if (!ask || !mainMode_isGraphics()) return PQLIB_SUCCESS;
        // A nonzero result from the prompt, such as a cancelled prompt, ends the call as a success
        // with nothing picked.
        if (hostUi_textPromptExt("draft.pick", title, "", "Feature number or full name (empty: none)", "", &answer) !=
            0)
            return PQLIB_SUCCESS;
        answer = hostText_trim(answer);
        if (answer.empty()) return PQLIB_SUCCESS;
    }
    PQLIB_SYMBOLOGYFEATURE* feature = draftMenu_find(entries, answer);
    if (!feature) {
        errorMsg_logMessageExt("draft.noSuchFeature",
                               "The Drafting Menu has no feature '" + answer +
                                   "': give the number shown before it or its full name.",
                               ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
        return PQLIB_ERROR;
    }
    // The top parent is passed along with the feature itself so the activation knows which table
    // the feature belongs to.
    return draft_callByFeature(dialog, feature_getTopParent(feature), feature, nullptr, nullptr, feature->id);
}

}  // namespace

std::vector<DraftMenuEntry> draftMenu_build(PQLIB_SYMBOLOGYFEATURE* first, bool shortMode, bool* truncated) {
    Builder b;
    b.shortMode = shortMode;
    // The sub-menu limit applies unless the configuration says to ignore it.
    b.limit = !gSettings.cfg.bDraftIgnoreSubmenuLimit;
    b.walk(first, 0, false);
    if (truncated) *truncated = b.truncated;
    return b.out;
}

std::string draftMenu_format(const std::vector<DraftMenuEntry>& entries, const std::string& title) {
    std::string out = title + "\n";
    for (const DraftMenuEntry& e : entries) {
        // Two spaces per depth level plus two; feature numbers are right-aligned in four columns,
        // so feature 7 at depth 1 prints four spaces, "   7", two spaces and then the label.
        std::string indent(static_cast<size_t>(e.depth) * 2 + 2, ' ');
        if (e.kind == DraftMenuEntry::Feature) {
            std::string n = std::to_string(e.number);
            out += indent + std::string(n.size() < 4 ? 4 - n.size() : 0, ' ') + n + "  " + e.label + "\n";
        } else {
            out += indent + e.label + "\n";
        }
    }
    return out;
}

PQLIB_SYMBOLOGYFEATURE* draftMenu_find(const std::vector<DraftMenuEntry>& entries, const std::string& answer) {
    std::string a = hostText_trim(answer);
    if (a.empty()) return nullptr;
    // Only all-digit answers shorter than nine characters are tried as numbers, which keeps atoi
    // within int.
    bool digits = std::all_of(a.begin(), a.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits && a.size() < 9) {
        int n = std::atoi(a.c_str());
        for (const DraftMenuEntry& e : entries)
            if (e.kind == DraftMenuEntry::Feature && e.number == n) return e.feature;
    }
    // A digit answer that matches no number can still match a name. Names without the table part
    // are checked across all entries before any name with the table part, and the first match
    // wins.
    for (bool withTable : {false, true})
        for (const DraftMenuEntry& e : entries)
            if (e.kind == DraftMenuEntry::Feature && featureFunc_matchFullName(e.feature, a.c_str(), withTable, false))
                return e.feature;
    return nullptr;
}

int draftMenu_openDialog() {
    std::vector<int>& open = openDialogs();
    // At the limit the user gets an error and -1 is returned, and no id is taken.
    if (static_cast<int>(open.size()) >= DRAFTMENU_MAX_DIALOGS) {
        errorMsg_logMessageExtV(
            "draft.dialogLimit", ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true,
            "ERROR: No more Kestraline Draft dialogs can be open. The maximum number allowed in this version is "
            "%d.\n\nSee the online help for more information, or contact Norvane:\n %s.",
            DRAFTMENU_MAX_DIALOGS, gSettings.cfg.cTechSupportUrlA);
        return -1;
    }
    // Takes the lowest free id from the first dialog up; for example, with the first and third ids
    // open, the second is returned.
    int id = DRAFTMENU_FIRST_DIALOG;
    while (std::find(open.begin(), open.end(), id) != open.end()) ++id;
    open.push_back(id);
    return id;
}

// Returns a copy, so the caller cannot change the open list.
std::vector<int> draftMenu_openDialogs() { return openDialogs(); }

void draftMenu_close() {
    openDialogs().clear();
    draftContext_context().menuOpen = false;
}

int draftMenu_show(bool shortMode, bool ask) {
    PQLIB_SYMBOLOGYFEATURE* forest = draftContext_tables();
    if (noTables(forest)) return PQLIB_ERROR;
    std::vector<int>& open = openDialogs();
    // The first dialog is registered once, however often the menu is shown.
    if (std::find(open.begin(), open.end(), DRAFTMENU_FIRST_DIALOG) == open.end()) open.push_back(DRAFTMENU_FIRST_DIALOG);
    draftContext_context().menuOpen = true;
    return runMenu(forest, shortMode, draftContext_context().title, DRAFTMENU_FIRST_DIALOG, "", ask);
}

void cmd_kestraline_draftmenu(const std::string& unparsed) {
    std::string rest = hostText_trim(unparsed);
    std::vector<HostTextToken> tokens = hostText_tokenize(rest);
    std::string first = tokens.empty() ? "" : hostText_lowered(tokens[0].text);
    // tail(i) gives the original text from token i onward, trimmed, so names keep their spaces and
    // case.
    auto tail = [&](size_t i) { return i < tokens.size() ? hostText_trim(rest.substr(tokens[i].start)) : std::string(); };
    PQLIB_SYMBOLOGYFEATURE* forest = draftContext_tables();

    if (first == "close") {
        std::string which = hostText_lowered(tail(1));
        std::vector<int>& open = openDialogs();
        // Only closing everything clears menuOpen; closing a single id just removes it from the
        // list.
        if (which.empty() || which == "all") {
            draftMenu_close();
            return;
        }
        char* end = nullptr;
        long id = std::strtol(which.c_str(), &end, 10);
        auto it = std::find(open.begin(), open.end(), static_cast<int>(id));
        // Trailing characters after the number, or an id that is not open, make the request fail
        // with a warning.
        if (*end != '\0' || it == open.end()) {
            errorMsg_logMessageExt("draft.noSuchDialog", "No Drafting Menu dialog '" + tail(1) + "' is open.",
                                   ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
            return;
        }
        open.erase(it);
        return;
    }
    // Reopening ranges is handled before the tables check, so it works even with no tables loaded.
    if (first == "ranges") {
        draftRanges_reopen();
        return;
    }
    if (noTables(forest)) return;
    if (first == "tearoff") {
        std::string name = tail(1);
        PQLIB_SYMBOLOGYFEATURE* group = nullptr;
        // The callback accepts only groups whose full name matches. Names without the table part
        // are tried across the whole forest before names with it.
        for (bool withTable : {false, true}) {
            if (group) break;
            std::pair<const std::string*, bool> args{&name, withTable};
            group = draft_modifyFeatureList(
                forest,
                [](PQLIB_SYMBOLOGYFEATURE* f, void* ctx) -> int {
                    auto* a = static_cast<std::pair<const std::string*, bool>*>(ctx);
                    return (f->flags & FEATURE_FLAG_GROUP) && featureFunc_matchFullName(f, a->first->c_str(), a->second, false);
                },
                &args);
        }
        if (!group) {
            errorMsg_logMessageExt("draft.noSuchGroup", "The Drafting Menu has no group '" + name + "' to tear off.",
                                   ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
            return;
        }
        // The group is found before a dialog id is taken, so an unknown name uses no dialog slot.
        int dialog = draftMenu_openDialog();
        if (dialog < 0) return;
        // A torn-off menu lists only the group's descendants, never in short mode, and its title
        // carries the dialog id.
        runMenu(group->firstChild, false, std::string(group->symbology.name) + " (Drafting Menu " +
                std::to_string(dialog) + ")", dialog, "");
        return;
    }
    bool shortMode = first == "short";
    // Without "short", the whole text is the answer: "12" picks feature 12, while empty text shows
    // the menu and asks.
    std::string answer = shortMode ? tail(1) : rest;
    std::vector<int>& open = openDialogs();
    if (std::find(open.begin(), open.end(), DRAFTMENU_FIRST_DIALOG) == open.end()) open.push_back(DRAFTMENU_FIRST_DIALOG);
    draftContext_context().menuOpen = true;
    runMenu(forest, shortMode, draftContext_context().title, DRAFTMENU_FIRST_DIALOG, answer);
}

void cmd_kestraline_draft(const std::string& unparsed) {
    std::string text = hostText_trim(unparsed);
    // Ten digits at most, read with strtoull so the range check below cannot overflow; ids at or
    // above FEATURE_ID_NONE are refused.
    bool digits = !text.empty() && text.size() <= 10 &&
                  std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits && std::strtoull(text.c_str(), nullptr, 10) >= FEATURE_ID_NONE) digits = false;
    if (!digits) {
        errorMsg_logMessageExt("draft.badId",
                               "KESTRALINE Draft needs the id of a feature (a number), not '" + text + "'.",
                               ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
        return;
    }
    uint32_t id = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
    PQLIB_SYMBOLOGYFEATURE* feature = draftContext_featureById(id);
    // Groups and entries without a parent cannot be drafted; this usually means the tables changed
    // since the menu was built.
    if (!feature || (feature->flags & FEATURE_FLAG_GROUP) || !feature->parent) {
        errorMsg_logMessageExt("draft.unknownFeature",
                               "Unknown feature activated in Draft menu.\n\nTry reloading the Feature Tables.",
                               ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
        return;
    }
    // Dialog 0 is passed, unlike picks made from a menu.
    draft_callByFeature(0, feature_getTopParent(feature), feature, nullptr, nullptr, id);
}
