/*
 * Chooses and places the cell of the feature being drafted from the cell libraries of the session
 * design file, driven by four DraftCmd keyins. The options live in one static record keyed by the
 * drafted feature's id: current() resets it whenever activeFeatureId changes, so a Regex setting
 * holds only for the feature it was given for. Each placing keyin checks its 0/1 argument, gets a
 * cell from chooseCell, which asks through a radio choice only when several cells match, makes it
 * active with an ac= keyin and then sends "place cell".
 */
#include "app/draft/draftCell.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/draft/draftContext.h"
#include "app/ground/mainSettings.h"
#include "host/hostActive.h"
#include "host/hostCell.h"
#include "host/hostDgn.h"
#include "host/hostKeyin.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostPick.h"
#include "host/hostRef.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "host/hostUi.h"
#include "pqlib/pqStringMatch.h"

namespace {

// featureId ties the options to one feature; regexFor ignores the record for any other id.
struct CellOptions {
    uint32_t featureId = FEATURE_ID_NONE;
    bool regex = false;
};

CellOptions& options() {
    static CellOptions o;
    return o;
}

// The options of the feature being drafted (those of a feature drafted before are forgotten).
CellOptions* current() {
    uint32_t id = draftContext_context().activeFeatureId;
    if (id == FEATURE_ID_NONE) {
        hostMsg_error("No feature is being drafted");
        return nullptr;
    }
    // A newly drafted feature starts with regex off, so a SelectCell Regex given for an earlier
    // feature no longer applies.
    if (options().featureId != id) options() = CellOptions{id, false};
    return &options();
}

// Only an exact "0" or "1" after trimming blanks is accepted; "yes", "" or "2" report an error
// naming the DraftCmd and leave *out untouched.
bool parseToggle(const std::string& unparsed, const char* word, bool* out) {
    std::string v = hostText_trimBlanks(unparsed);
    if (v == "0" || v == "1") {
        *out = v == "1";
        return true;
    }
    hostMsg_error("Invalid value \"" + v + "\" in \"DraftCmd " + word + "\": expected 0 or 1");
    return false;
}

bool regexFor(const PQLIB_SYMBOLOGYFEATURE* feature) {
    return options().featureId == feature->id && options().regex;
}

// Makes the chosen cell the active one: "" when none could be chosen (the reason shown).
std::string chooseCell(const PQLIB_SYMBOLOGYFEATURE* feature) {
    std::string pattern = feature->symbology.sample.cellName;
    if (pattern.empty()) {
        hostMsg_error(std::string("Feature '") + feature->symbology.name + "' names no cell");
        return "";
    }
    HostDgnFile* file = hostDgn_sessionFile();
    if (!file || hostCell_libraries(file).empty()) {
        hostMsg_error("No cell library is attached to the design file");
        return "";
    }
    // The regex toggle is used only when it was set while this same feature was being drafted.
    std::vector<std::string> cells = draftCell_candidates(feature, regexFor(feature));
    if (cells.empty()) {
        hostMsg_error("No cell in the attached cell libraries matches \"" + pattern + "\"");
        return "";
    }
    // A single match is taken without asking; a cancelled choice (a negative index) yields "" so
    // the callers stop.
    if (cells.size() == 1) return cells.front();
    int chosen = hostUi_radioChoice("draft.selectCell", "Choose Cell",
                                    std::string("Cells for feature '") + feature->symbology.name + "':", cells, 0,
                                    nullptr, nullptr);
    return chosen < 0 ? "" : cells[static_cast<size_t>(chosen)];
}

bool makeActive(const std::string& cell) {
    // The cell name is sent in quotes inside the ac= keyin; only HOST_SUCCESS counts as made
    // active.
    return hostKeyin_send("ac=\"" + cell + "\"", true) == HOST_SUCCESS;
}

const PQLIB_SYMBOLOGYFEATURE* draftedFeature() { return draftContext_featureById(draftContext_context().activeFeatureId); }

}  // namespace

std::vector<std::string> draftCell_candidates(const PQLIB_SYMBOLOGYFEATURE* feature, bool regex) {
    std::vector<std::string> out;
    HostDgnFile* file = hostDgn_sessionFile();
    if (!feature || !file) return out;
    std::string pattern = feature->symbology.sample.cellName;
    // The level is chosen in order: Perl when regex is on, else the feature's own cell-name
    // wildcard level when valid, else the configured wildcard type when it is valid and no richer
    // than Alternatives; with none of these the name is compared with no wildcards.
    PQSTRING_WILDCARD_Level level = PQSTRING_WILDCARD_None;
    if (regex) {
        level = PQSTRING_WILDCARD_Perl;
        // A regular expression names the whole cell name, as a wildcard pattern does.
        if (pattern.empty() || pattern.front() != '^') pattern = "^(?:" + pattern + ")$";
    } else if (pqStringMatch_isValidLevel(feature->symbology.cellNameWildcard)) {
        level = static_cast<PQSTRING_WILDCARD_Level>(feature->symbology.cellNameWildcard);
    }
    if (level == PQSTRING_WILDCARD_None && pqStringMatch_isValidLevel(gSettings.cfg.iWildcardType) &&
        gSettings.cfg.iWildcardType <= PQSTRING_WILDCARD_Alternatives)
        level = static_cast<PQSTRING_WILDCARD_Level>(gSettings.cfg.iWildcardType);
    for (const std::string& library : hostCell_libraries(file)) {
        std::vector<std::string> names;
        std::string err;
        // Library paths are resolved against the design file's path; a library that cannot be
        // listed is reported and skipped, so the others still contribute.
        if (hostCell_list(hostRef_resolvePath(hostDgn_path(file), library), names, &err) != HOST_SUCCESS) {
            hostMsg_error(err);
            continue;
        }
        for (const std::string& name : names) {
            bool matched = false;
            // An invalid pattern returns an empty list, dropping the matches already collected
            // from earlier libraries.
            if (pqStringMatch_withWildcards(matched, pattern, name, level, false) != 0) {
                hostMsg_error("Invalid cell name pattern \"" + pattern + "\"");
                return {};
            }
            // The linear find keeps the first occurrence, so a name found in two libraries appears
            // once, at its first library's place.
            if (matched && std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
        }
    }
    return out;
}

void cmd_kestraline_draftcmd_selectcell_regex(const std::string& unparsed) {
    bool on = false;
    if (!parseToggle(unparsed, "SelectCell Regex", &on)) return;
    if (CellOptions* o = current()) o->regex = on;
}

void cmd_kestraline_draftcmd_selectcell_dialog(const std::string& unparsed) {
    std::string arg = hostText_trimBlanks(unparsed);
    char* end = nullptr;
    // The argument must be a whole decimal number: "12" is looked up, while "12a" or an empty
    // argument finds no feature.
    unsigned long id = std::strtoul(arg.c_str(), &end, 10);
    const PQLIB_SYMBOLOGYFEATURE* feature = nullptr;
    if (!arg.empty() && *end == '\0') feature = draftContext_featureById(static_cast<uint32_t>(id));
    if (!feature) {
        hostMsg_error("No feature with the id \"" + arg + "\" is loaded");
        return;
    }
    std::string cell = chooseCell(feature);
    if (cell.empty() || !makeActive(cell)) return;
    // Unlike PlaceCell Interactive, this works for any loaded feature id, with no feature needing
    // to be drafted.
    hostKeyin_send("place cell", true);
}

void cmd_kestraline_draftcmd_placecell_interactive(const std::string& unparsed) {
    bool on = false;
    // current() both requires a feature being drafted and resets the options when that feature
    // changed.
    if (!parseToggle(unparsed, "PlaceCell Interactive", &on) || !current()) return;
    if (!on) {
        // Off starts the host's default command, so no placement command stays current.
        hostActive_startDefaultCommand();
        return;
    }
    const PQLIB_SYMBOLOGYFEATURE* feature = draftedFeature();
    if (!feature) return;
    std::string cell = chooseCell(feature);
    if (cell.empty() || !makeActive(cell)) return;
    hostKeyin_send("place cell", true);
}

void cmd_kestraline_draftcmd_placecell_origin(const std::string& unparsed) {
    bool on = false;
    // Nothing happens for 0; the placement also needs an active model and a data point already
    // given.
    if (!parseToggle(unparsed, "PlaceCell Origin", &on) || !current() || !on) return;
    const PQLIB_SYMBOLOGYFEATURE* feature = draftedFeature();
    HostModelRef* model = hostModel_getActive();
    HostPoint last;
    if (!feature || !model) return;
    if (!hostPick_lastPoint(&last)) {
        hostMsg_error("No data point given to place the cell at");
        return;
    }
    std::string cell = chooseCell(feature);
    if (cell.empty() || !makeActive(cell)) return;
    // One cell through the host's own cell placement, then the placement that was current.
    std::string before = hostActive_get().placementCommand;
    hostKeyin_send("place cell", true);
    // The last point is in UORs and is given back in master units: with 1000 UORs per master unit,
    // (5000, 2000, 0) becomes (5, 2, 0).
    double uor = hostModel_info(model).uorPerMaster;
    HostPoint at{last.x / uor, last.y / uor, last.z / uor};
    std::string err;
    // A refused data point is reported, but the previous command is still restored below.
    if (hostPick_dataPoint(at, 0, &err) != HOST_SUCCESS) hostMsg_error(err);
    // No previous command means the default command; when it already was "place cell", that
    // command stays running.
    if (before.empty())
        hostActive_startDefaultCommand();
    else if (before != "place cell")
        hostKeyin_send(before, true);
}
