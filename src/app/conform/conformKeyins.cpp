/*
 * Turns the conform keyins into calls on the pass's actions and settings. Each handler first lets
 * conformState_forgetStaleModel drop a model that is gone, then parses its argument and hands over
 * to conformActions, conformCommands or a settings toggle. START, and NEXT or IGNORE before a pass
 * has started, and opening the dialog with no pass running, all install an input monitor. Through
 * it, bare action words typed at the prompt reach the same handlers via actionWord. CHANGE and
 * CHANGEALL with "edit" go through changeEdited, which swaps edited criteria into the feature for
 * one change and then restores them. BATCH runs a whole-model scan of its own and writes what it
 * finds to stdout.
 */
#include "app/conform/conformKeyins.h"

#include <cstdlib>
#include <iostream>
#include <memory>

#include "app/conform/conformActions.h"
#include "app/conform/conformChangeCriteria.h"
#include "app/conform/conformCommands.h"
#include "app/conform/conformDialog.h"
#include "app/conform/conformDraft.h"
#include "app/conform/conformScan.h"
#include "app/conform/conformShow.h"
#include "app/conform/conformState.h"
#include "app/conform/featureMatch.h"
#include "app/featuretables/featureName.h"
#include "app/featuretables/featureTree.h"
#include "app/ground/mainSettings.h"
#include "host/hostElmdscr.h"
#include "host/hostEvent.h"
#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostScan.h"
#include "host/hostStatus.h"
#include "host/hostText.h"

namespace {

// "N", "N edit", "edit" or "": the candidate number (0: the selected one) and whether to edit.
bool parseCandidate(const std::string& unparsed, int* number, bool* edit) {
    *number = 0;
    *edit = false;
    // Tokens are read left to right. "edit" may stand anywhere and a later number replaces an
    // earlier one, so "2 edit" and "edit 2" both give number 2 with edit set, and "3 5" gives 5.
    for (const HostTextToken& t : hostText_tokenize(unparsed)) {
        if (hostText_equalNoCase(t.text, "edit")) {
            *edit = true;
            continue;
        }
        char* end = nullptr;
        long n = std::strtol(t.text.c_str(), &end, 10);
        // strtol must consume the whole token: "2x" leaves end at 'x' and is refused, as are 0,
        // negative numbers and anything above 100000. An empty token leaves *end at the
        // terminator, hence its own test.
        if (t.text.empty() || *end || n < 1 || n > 100000) {
            hostMsg_error("'" + t.text + "' is not a candidate number");
            return false;
        }
        *number = static_cast<int>(n);
    }
    // An empty argument leaves number 0, meaning the selected candidate, and edit false.
    return true;
}

// The edited criteria replace the feature's for this one change: a copy of the feature carries them.
int changeEdited(int number, bool all) {
    CONFORM_STATE& s = conformState_state();
    // With no current unmatched element there is nothing to change, so the dialog is only
    // refreshed.
    if (!conformState_hasCurrent()) return conformDialog_updateDialog(true);
    // The typed number is 1-based, so candidate 2 becomes selected index 1. Number 0 keeps
    // whatever is already selected.
    if (number > 0) {
        if (number > static_cast<int>(s.candidates.size())) {
            hostMsg_error("There is no candidate " + std::to_string(number));
            return HOST_ERROR;
        }
        s.selected = number - 1;
    }
    CONFORM_CANDIDATE* c = conformState_chosenCandidate();
    if (!c) return conformDialog_updateDialog(true);
    // The whole feature is copied so that its symbology can be put back after the change, whatever
    // the change returns.
    PQLIB_SYMBOLOGYFEATURE saved = *c->feature;
    auto criteria = std::make_unique<PQLIB_SYMBOLOGYDIALOG>(c->feature->symbology);
    // The criteria window starts from the feature's own symbology. On failure or cancel nothing
    // has been altered yet.
    if (conformChangeCriteria_getSymbology(criteria.get()) != HOST_SUCCESS) return conformDialog_updateDialog(true);
    // A level typed by hand must be one the design file has: an edit creates no level (the
    // feature's own level is offered to be created, as a plain change does).
    HostLevelInfo level;
    // The check runs only when level matching is on, a level name was entered, and it differs
    // (case ignored) from the feature's own level. A name equal to the feature's level is not
    // looked up here.
    if (criteria->match.matchLevel && !criteria->sample.levelName.empty() && s.model &&
        !hostText_equalNoCase(criteria->sample.levelName.str(), c->feature->symbology.sample.levelName.str()) &&
        hostLevel_byName(hostModel_file(s.model), criteria->sample.levelName.str(), level) != HOST_SUCCESS) {
        hostMsg_error("The level '" + criteria->sample.levelName.str() + "' does not exist in this design file: nothing was changed");
        return conformDialog_updateDialog(true);
    }
    PQLIB_SYMBOLOGYFEATURE* feature = c->feature;
    // Each swap of the criteria is told, so that searches made meanwhile (and after) do not
    // answer from what a search index kept of the feature before.
    feature->symbology = *criteria;
    featureTree_noteChanged();
    // The flag is raised only for the duration of the action call and lowered again whatever the
    // action returns.
    s.changingEdited = true;
    // Number 0 is passed because the selection was already set above.
    int rc = all ? conformActions_actionChangeAll(0) : conformActions_actionChange(0);
    s.changingEdited = false;
    // The feature in the table is left as the standard says.
    feature->symbology = saved.symbology;
    featureTree_noteChanged();
    // The result of the change action is returned, not that of the restore.
    return rc;
}

// With no argument the setting flips. "on"/"1" and "off"/"0" (case ignored) set it. Anything else
// is reported and leaves both the setting and the status line untouched. The new state is shown,
// e.g. "Cell settings prompt on".
void toggle(int32_t& setting, const std::string& unparsed, const char* what) {
    std::string v = hostText_trim(unparsed);
    if (hostText_equalNoCase(v, "on") || v == "1") setting = 1;
    else if (hostText_equalNoCase(v, "off") || v == "0") setting = 0;
    else if (!v.empty()) {
        hostMsg_error("'" + v + "' is not on or off");
        return;
    } else setting = !setting;
    hostMsg_status(std::string(what) + (setting ? " on" : " off"));
}

void toggleByte(uint8_t& setting, const std::string& unparsed, const char* what) {
    // The byte is widened so toggle can be reused, then stored back as exactly 0 or 1. An invalid
    // argument leaves the value as it was.
    int32_t v = setting;
    toggle(v, unparsed, what);
    setting = static_cast<uint8_t>(v != 0);
}

// While a pass is on, the action words typed on their own at the prompt ("next", "change 2",
// "ignoreall" ...) act as their keyins do.
bool actionWord(const std::string& keyin) {
    conformState_forgetStaleModel();
    CONFORM_STATE& s = conformState_state();
    // Before any pass has begun, and with no current error, keyins are left to the host.
    if (!s.started && !conformState_hasCurrent()) return false;
    std::string text = hostText_trim(keyin);
    // The word is what precedes the first space, lowered; the rest is its argument. For example,
    // "Change 2" calls the change handler with "2".
    size_t sp = text.find(' ');
    std::string word = text.substr(0, sp), arg = sp == std::string::npos ? "" : text.substr(sp + 1);
    word = hostText_lowered(word);
    static const std::vector<std::pair<const char*, void (*)(const std::string&)>> kWords = {
        {"next", cmd_kestraline_conform_next},           {"ignore", cmd_kestraline_conform_ignore},
        {"ignoreall", cmd_kestraline_conform_ignoreall}, {"change", cmd_kestraline_conform_change},
        {"changeall", cmd_kestraline_conform_changeall}, {"drop", cmd_kestraline_conform_drop},
        {"dropall", cmd_kestraline_conform_dropall},     {"delete", cmd_kestraline_conform_delete},
        {"deleteall", cmd_kestraline_conform_deleteall}, {"add", cmd_kestraline_conform_add},
        {"selectall", cmd_kestraline_conform_selectall}, {"zoom", cmd_kestraline_conform_zoom},
        {"showdiffs", cmd_kestraline_conform_showdiffs}, {"levels", cmd_kestraline_conform_levels},
        {"draftchange", [](const std::string& a) { conformDraft_setChangeOption(a); }},
        {"mldimrepair", cmd_kestraline_conform_mldimrepair},
        {"autofixtagvalues", cmd_kestraline_conform_autofixtagvalues},
    };
    bool takesArgument = word == "change" || word == "changeall" || word == "showdiffs" || word == "levels" ||
                         word == "draftchange" || word == "mldimrepair" || word == "autofixtagvalues";
    // A word that takes no argument is not claimed when one is given, so "next page" passes
    // through to the host as an ordinary keyin.
    if (!arg.empty() && !takesArgument) return false;
    for (const auto& [name, handler] : kWords)
        if (word == name) {
            handler(arg);
            return true;
        }
    // A word not in the table returns false, and the monitor lets the input through.
    return false;
}

// Registered again at each start, so that a session that removed its monitors (a restart of the
// application) gets it back; a monitor swallows the input by returning false.
void installActionWords() {
    // The id is kept across calls and any earlier monitor from here is removed first, so repeated
    // starts do not stack monitors.
    static int id = -1;
    if (id >= 0) hostEvent_remove(id);
    // The monitor returns true, letting the input pass on, for anything that is not a keyin or
    // that actionWord did not handle.
    id = hostEvent_addInputMonitor(
        [](const HostInput& input) { return !(input.kind == HOST_INPUT_KEYIN && actionWord(input.text)); });
}

}  // namespace

void cmd_kestraline_conform_start(const std::string&) {
    conformState_forgetStaleModel();
    installActionWords();
    conformActions_startPass();
}
void cmd_kestraline_conform_next(const std::string&) {
    conformState_forgetStaleModel();
    // The action words are installed from the first NEXT or IGNORE as well as from START.
    if (!conformState_state().started) installActionWords();
    conformCommands_findNext();
}
void cmd_kestraline_conform_ignore(const std::string&) {
    conformState_forgetStaleModel();
    if (!conformState_state().started) installActionWords();
    conformActions_actionIgnore();
}
void cmd_kestraline_conform_ignoreall(const std::string&) {
    conformState_forgetStaleModel(); conformActions_actionIgnoreAll(); }

void cmd_kestraline_conform_change(const std::string& unparsed) {
    conformState_forgetStaleModel();
    int number = 0;
    bool edit = false;
    // A bad argument has already been reported by parseCandidate, and nothing is changed.
    if (!parseCandidate(unparsed, &number, &edit)) return;
    if (edit) changeEdited(number, false);
    else conformActions_actionChange(number);
}

void cmd_kestraline_conform_changeall(const std::string& unparsed) {
    conformState_forgetStaleModel();
    int number = 0;
    bool edit = false;
    if (!parseCandidate(unparsed, &number, &edit)) return;
    if (edit) changeEdited(number, true);
    else conformActions_actionChangeAll(number);
}

void cmd_kestraline_conform_add(const std::string&) {
    conformState_forgetStaleModel(); conformActions_actionAdd(); }
void cmd_kestraline_conform_match(const std::string&) {
    conformState_forgetStaleModel(); conformActions_actionMatch(false); }
void cmd_kestraline_conform_single(const std::string&) {
    conformState_forgetStaleModel(); conformActions_actionMatch(true); }

void cmd_kestraline_conform_batch(const std::string&) {
    conformState_forgetStaleModel();
    // BATCH works on the active model, not necessarily the model of a running pass.
    HostModelRef* model = hostModel_getActive();
    if (!model) {
        hostMsg_error("No design file is open");
        return;
    }
    // The whole model at once: every element that conforms to no feature, with its nearest feature.
    ConformGetNextErrorS s;
    conformScan_prepareScan(s, model);
    CONFORM_STATS stats;
    // The scan's statistics point at this local block instead of the pass's own counts.
    s.stats = &stats;
    HostScanCriteria criteria;
    int unmatched = 0;
    uint32_t pos = 0;
    size_t offset = 0;
    // When the level filter matches no level, the scan is skipped and only the totals line is
    // printed.
    if (conformScan_buildCriteria(model, conformState_state().levelFilter, criteria)) {
        while (conform_getNextUnmatched(criteria, pos, offset, s, false) == CONFORM_SCAN_FOUND) {
            ++unmatched;
            std::string nearest;
            // Every table of the forest is ranked, but only the first non-empty ranking supplies
            // the nearest name.
            for (PQLIB_SYMBOLOGYFEATURE* t = s.forest; t; t = t->next) {
                std::vector<FeatureMatchRank> r = featureMatch_rank(t, s.record.get(), FEATUREMATCH_RANK_SCORE, model);
                if (!r.empty() && nearest.empty()) feature_buildFullPathNameAExt(nearest, r.front().feature, false, false);
            }
            // Prints one tab-separated line per unmatched element: file position, element type,
            // level and the nearest feature.
            std::cout << s.foundPosition << "\t" << s.record->elementTypeName << "\t" << s.record->levelName << "\t"
                      << (nearest.empty() ? "no features" : "nearest " + nearest) << "\n";
            // The next search resumes from the element and offset just found.
            // conform_getNextUnmatched skips that position up to that offset, so the loop always
            // advances.
            pos = s.foundPosition;
            offset = s.foundOffset;
        }
    }
    std::cout << "checked " << s.visited << ", unmatched " << unmatched << "\n" << std::flush;
}

void cmd_kestraline_conform_delete(const std::string&) {
    conformState_forgetStaleModel(); conformActions_actionDelete(); }
void cmd_kestraline_conform_deleteall(const std::string&) {
    conformState_forgetStaleModel(); conformActions_actionDeleteAll(); }
void cmd_kestraline_conform_levels(const std::string& unparsed) {
    conformState_forgetStaleModel(); conformActions_actionLevels(hostText_trim(unparsed)); }

void cmd_kestraline_conform_scanarea(const std::string& unparsed) {
    conformState_forgetStaleModel();
    std::string area = hostText_trim(unparsed);
    // With no argument the current area is reported. A fence setting takes precedence over a
    // selection setting, and "all" is shown when neither is set.
    if (area.empty()) {
        hostMsg_status(std::string("Scan area: ") +
                       (gSettings.conform.iClipFence ? "fence" : gSettings.conform.iSelectionSet ? "selection" : "all"));
        return;
    }
    conformActions_actionScanArea(area);
}

void cmd_kestraline_conform_drop(const std::string&) {
    conformState_forgetStaleModel(); conformActions_actionDrop(); }
void cmd_kestraline_conform_dropall(const std::string&) {
    conformState_forgetStaleModel(); conformActions_actionDropAll(); }
void cmd_kestraline_conform_zoom(const std::string&) {
    conformState_forgetStaleModel(); conformActions_actionZoom(); }
void cmd_kestraline_conform_findborder(const std::string&) {
    conformState_forgetStaleModel(); conformActions_actionFindBorder(); }

void cmd_kestraline_conform_showdiffs(const std::string& unparsed) {
    conformState_forgetStaleModel();
    int number = 0;
    bool edit = false;
    // SHOWDIFFS takes the same candidate syntax as CHANGE; 0 means the selected candidate.
    if (!parseCandidate(unparsed, &number, &edit)) return;
    conformActions_actionShowDiffs(number);
}

void cmd_kestraline_conform_checkcolourtable(const std::string&) {
    conformState_forgetStaleModel(); conformActions_actionCheckColourTable(); }
void cmd_kestraline_conform_mldimrepair(const std::string& u) {
    conformState_forgetStaleModel();
    toggle(gSettings.conform.iAttemptMultiLineDimRepair, u, "Multi-line dimension repair");
}
void cmd_kestraline_conform_autofixtagvalues(const std::string& u) {
    conformState_forgetStaleModel();
    toggle(gSettings.conform.iAutoFixTagValues, u, "Automatic tag value fixes");
}
void cmd_kestraline_conform_select(const std::string&) {
    conformState_forgetStaleModel(); conformActions_actionSelect(); }
void cmd_kestraline_conform_selectall(const std::string&) {
    conformState_forgetStaleModel(); conformActions_actionSelectAll(); }
void cmd_kestraline_conform_prompt_cellsettings(const std::string& u) {
    conformState_forgetStaleModel();
    toggle(gSettings.conform.display.iPromptCellSettings, u, "Cell settings prompt");
}
void cmd_kestraline_conform_prompt_colourtable(const std::string& u) {
    conformState_forgetStaleModel();
    // This setting is stored as a byte, hence toggleByte.
    toggleByte(gSettings.cfg.bPromptColourTableOnFileOpen, u, "Colour table prompt");
}
void cmd_kestraline_conform_prompt_duplicatecells(const std::string& u) {
    conformState_forgetStaleModel();
    toggleByte(gSettings.conform.display.biPromptDuplicateCellLibs, u, "Duplicate cell libraries prompt");
}
void cmd_kestraline_conform_prompt_dropcell(const std::string&) {
    conformState_forgetStaleModel();
    // The argument is not read: this keyin only turns the drop prompt back on.
    conformActions_resetDropPrompt();
    hostMsg_status("Drop cell prompt on");
}

void cmd_kestraline_dialog_conform(const std::string&) {
    conformState_forgetStaleModel();
    // With no pass running and no current error, opening the dialog starts a pass as START does.
    // Otherwise it only redraws the dialog.
    if (!conformState_state().started && !conformState_hasCurrent()) {
        installActionWords();
        conformActions_startPass();
        return;
    }
    conformDialog_updateDialog(true);
}
