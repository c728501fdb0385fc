/*
 * Builds what the conform dialog shows for the current stop, reading and writing the shared
 * conform state. conform_showMatches ranks the features of every loaded table against the current
 * element's symbology and sorts them best first. It drops features the user never picks and those
 * the text filter rejects, then stores the rest as candidates with the first one selected. The
 * text helpers read that list and the element again to describe the element, explain an empty list
 * and join a candidate's differences, and conformShow_text assembles them. conform_showUnmatched
 * highlights the element, offers to turn its level on and zooms the current view to it.
 */
#include "app/conform/conformShow.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <iostream>

#include "app/conform/conformState.h"
#include "app/conform/featureMatch.h"
#include "app/conform/featureMatchInputs.h"
#include "app/featuretables/featureFlags.h"
#include "app/featuretables/featureName.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/featureType.h"
#include "app/ground/mainSettings.h"
#include "app/log/errorMsg.h"
#include "app/tools/tools.h"
#include "app/tools/toolsDrawingScale.h"
#include "host/hostElmdscr.h"
#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostStatus.h"
#include "host/hostView.h"
#include "pqlib/pqString.h"
#include "pqlib/pqStringDynamic.h"
#include "pqlib/pqStringMatch.h"
#include "pqlib/pqStringTruncate.h"

namespace {

// Both extension flags are passed as false.
std::string fullName(const PQLIB_SYMBOLOGYFEATURE* f) {
    std::string out;
    feature_buildFullPathNameAExt(out, f, false, false);
    return out;
}

// The pattern is wrapped in asterisks so it matches anywhere in the subject: "road" matches "Main
// road edge". Simple wildcards inside the pattern still apply.
bool filterMatches(const char* pattern, const char* subject) {
    bool matched = false;
    std::string p = std::string("*") + pattern + "*";
    pqStringMatch_withWildcards(matched, p.c_str(), subject, PQSTRING_WILDCARD_Simple, false);
    return matched;
}

// The parent groups of a feature inside its table, joined with full stops.
std::string parentGroups(const PQLIB_SYMBOLOGYFEATURE* f) {
    std::string out;
    // The loop stops at the node without a parent, so the table itself is left out and each older
    // ancestor goes in front: for a feature under group B under group A under table T the result
    // is "A.B".
    for (const PQLIB_SYMBOLOGYFEATURE* p = f ? f->parent : nullptr; p && p->parent; p = p->parent)
        out = std::string(p->symbology.name) + (out.empty() ? "" : "." + out);
    return out;
}

}  // namespace

int conform_showMatches() {
    CONFORM_STATE& s = conformState_state();
    // The old list and selection are cleared first, so the early error return leaves an empty list
    // rather than a stale one.
    s.candidates.clear();
    s.selected = -1;
    if (!s.symbology) return HOST_ERROR;
    int form = gSettings.conform.display.iScoreMethod;
    // A score method outside the known range falls back to the full score form.
    if (form < FEATUREMATCH_RANK_MATCHED || form > FEATUREMATCH_RANK_SCORE) form = FEATUREMATCH_RANK_SCORE;
    std::vector<FeatureMatchRank> ranks;
    for (PQLIB_SYMBOLOGYFEATURE* table = conformState_forest(); table; table = table->next) {
        // Each table is ranked on its own and the results are concatenated.
        std::vector<FeatureMatchRank> r = featureMatch_rank(table, s.symbology.get(), form, s.model);
        ranks.insert(ranks.end(), r.begin(), r.end());
    }
    // A stable sort keeps features of equal value in table order, and within a table in the order
    // featureMatch_rank gave them.
    std::stable_sort(ranks.begin(), ranks.end(),
                     [](const FeatureMatchRank& a, const FeatureMatchRank& b) { return a.value > b.value; });
    const char* filter = gSettings.conform.filter.cStringFilterA;
    int mode = gSettings.conform.filter.iFilterMode;
    for (const FeatureMatchRank& r : ranks) {
        // Temporary and flagged features (the ignore list) stand for elements, not for the
        // standard; users never pick them.
        if (r.feature->flags & (FEATURE_FLAG_TEMPORARY | FEATURE_FLAG_FLAGGED | FEATURE_FLAG_HIDDENBYUSER)) continue;
        // An empty filter keeps every candidate. Mode bits 1, 2, 4 and 8 test the full name, the
        // sample level name, the description and the parent groups. A candidate is kept when any
        // enabled field contains the filter, so mode 0 with a filter drops them all.
        if (filter[0]) {
            const PQLIB_SYMBOLOGYDIALOG& sy = r.feature->symbology;
            bool keep = ((mode & 1) && filterMatches(filter, fullName(r.feature).c_str())) ||
                        ((mode & 2) && filterMatches(filter, sy.sample.levelName)) ||
                        ((mode & 4) && filterMatches(filter, sy.description)) ||
                        ((mode & 8) && filterMatches(filter, parentGroups(r.feature).c_str()));
            if (!keep) continue;
        }
        CONFORM_CANDIDATE c;
        c.feature = r.feature;
        c.id = r.feature->id;
        c.score = r.score;
        c.text = r.text;
        c.name = fullName(r.feature);
        s.candidates.push_back(std::move(c));
    }
    // Records the feature tree's change count at the time the list was built.
    s.forestChange = featureTree_getChangeCount();
    if (!s.candidates.empty()) s.selected = 0;
    return HOST_SUCCESS;
}

std::string conformShow_emptyListText() {
    const CONFORM_STATE& s = conformState_state();
    PQLIB_SYMBOLOGYFEATURE* forest = conformState_forest();
    bool anyFeature = false;
    // The loop stops at the first table that has any child feature.
    for (PQLIB_SYMBOLOGYFEATURE* t = forest; t && !anyFeature; t = t->next) anyFeature = t->firstChild != nullptr;
    if (!anyFeature) return "No Features Are Currently Loaded";
    if (gSettings.conform.filter.cStringFilterA[0]) {
        int mode = gSettings.conform.filter.iFilterMode;
        // The lowest enabled filter bit chooses the wording, so mode 3 reports feature names.
        if (mode & 1) return "No Matching Feature Names Found";
        if (mode & 2) return "No Matching Level Names Found";
        if (mode & 4) return "No Matching Feature Descriptions Found";
        if (mode & 8) return "No Matching Feature Groups Found";
    }
    // Without a current symbology the type is FEATURE_TYPE_ANY.
    int type = s.symbology ? feature_getFeatureType(s.symbology->elementType, false) : FEATURE_TYPE_ANY;
    const char* typeName = feature_getFeatureTypeName(type);
    // Features of the type that exist but are all hidden from the user.
    bool hiddenOnly = false;
    // Any non-empty ranking in the matched form means features of this type are loaded but were
    // all left out of the list, so the "No Visible" wording is used.
    if (s.symbology)
        for (PQLIB_SYMBOLOGYFEATURE* t = forest; t; t = t->next) {
            std::vector<FeatureMatchRank> r = featureMatch_rank(t, s.symbology.get(), FEATUREMATCH_RANK_MATCHED, s.model);
            if (!r.empty()) hiddenOnly = true;
        }
    const std::string text = pqStringDynamic_format(
        hiddenOnly ? "No Visible %s Features Are Currently Loaded" : "No %s Features Are Currently Loaded",
        typeName && *typeName ? typeName : "Element");
    return text;
}

std::string conformShow_describeCurrent() {
    const CONFORM_STATE& s = conformState_state();
    if (!s.symbology) return "";
    const PQLIB_SYMBOLOGY& r = *s.symbology;
    std::string component;
    bool invisible = false;
    HostElmDescr d;
    std::string err;
    uint64_t id = 0;
    if (hostElmdscr_read(s.model, s.currentElement, d, &err) == HOST_SUCCESS) {
        // The offset is clamped to the descriptor's size, so the pointer never goes past its end.
        const uint8_t* e = d.bytes.data() + std::min(s.currentOffset, d.bytes.size());
        // The ID and the invisible flag are read only when the display bytes fit at the offset, or
        // at offset 0. Otherwise the ID stays 0 and the element counts as visible.
        if (s.currentOffset + HOST_ELM_DISPLAY_BYTES <= d.bytes.size() || s.currentOffset == 0) {
            id = hostElm_get64(e, HOST_ELM_OFS_ID);
            if (hostElm_isGraphic(e)) invisible = hostElm_get32(e, HOST_ELM_OFS_PROPS) & HOST_ELMPROP_INVISIBLE;
        }
        // A nonzero offset means a component inside a complex element. The header at byte 0 is
        // named by the low seven bits of its type word.
        if (s.currentOffset)
            component = " component of " + hostElm_typeName(hostElm_get16(d.bytes.data(), HOST_ELM_OFS_TYPE) & 0x7F);
    }
    const std::string text =
        pqStringDynamic_format("Unmatched %s%s %s:\nElement ID: %" PRIu64, r.elementTypeName.c_str(), component.c_str(),
                               invisible ? "invisible" : "element", id);
    return text;
}

std::vector<std::string> conformShow_candidateDifferences(const CONFORM_CANDIDATE& c) {
    const CONFORM_STATE& s = conformState_state();
    std::vector<std::string> out;
    if (!s.symbology || !c.feature) return out;
    std::string differences;
    featureMatch_differencesWith(c.feature, s.symbology.get(), featureMatchInputs_forModel(s.model), &differences, nullptr,
                                 s.model);
    // Splits on newlines and drops empty pieces: "a\n\nb" gives {"a", "b"}.
    size_t start = 0;
    while (start < differences.size()) {
        size_t nl = differences.find('\n', start);
        if (nl == std::string::npos) nl = differences.size();
        if (nl > start) out.push_back(differences.substr(start, nl - start));
        start = nl + 1;
    }
    return out;
}

std::string conformShow_candidateDetails(const CONFORM_CANDIDATE& c) {
    // The list shows differences up to 250 characters, cut where one ends.
    std::string all;
    for (const std::string& d : conformShow_candidateDifferences(c)) {
        std::string next = all.empty() ? d : all + ", " + d;
        // The length is counted in UTF-8 characters. Joining stops at the first difference that
        // would pass 250, and later shorter ones are not tried. If the first difference alone is
        // too long, the field stays empty.
        if (pqString_utf8Length(next) > 250) break;
        all = next;
    }
    const std::string text = pqStringDynamic_format("Difference:       %s\nParent Groups: '%s'\nDescription:     %s",
                                                    all.c_str(), parentGroups(c.feature).c_str(),
                                                    c.feature ? c.feature->symbology.description.c_str() : "");
    return text;
}

int conform_showUnmatched() {
    CONFORM_STATE& s = conformState_state();
    // Needs both a model and a current element; a failed read of the element also returns
    // HOST_ERROR before anything is highlighted.
    if (!s.model || !s.currentElement) return HOST_ERROR;
    HostElmDescr d;
    std::string err;
    if (hostElmdscr_read(s.model, s.currentElement, d, &err) != HOST_SUCCESS) return HOST_ERROR;
    hostView_highlight(s.model, s.currentElement, true, &err);
    HostRange range{{s.symbology->rangeLow[0], s.symbology->rangeLow[1], s.symbology->rangeLow[2]},
                    {s.symbology->rangeHigh[0], s.symbology->rangeHigh[1], s.symbology->rangeHigh[2]}};
    // The extent is the larger of the X and Y sides of the symbology's range.
    double dx = range.high.x - range.low.x, dy = range.high.y - range.low.y;
    double extent = std::max(dx, dy);
    // A level that is switched off hides the element the user is asked about.
    HostLevelInfo level;
    // The level is read at the component's offset, so a component is judged by its own level.
    uint32_t levelId = hostElm_get32(d.bytes.data() + std::min(s.currentOffset, d.bytes.size() - 1), HOST_ELM_OFS_LEVEL);
    // The question is asked only when the level exists and is off in the current view. Answering
    // yes switches it on there.
    if (hostLevel_byId(hostModel_file(s.model), levelId, level) == HOST_SUCCESS &&
        !hostView_isLevelDisplayed(hostView_current(), hostModel_file(s.model), levelId)) {
        const std::string text = pqStringDynamic_format(
            "The element is on level '%s', which is not currently displayed.\n\nDo you wish to turn this level on?",
            level.name.c_str());
        if (errorMsg_logMessageExt("conform.levelOff", text, ErrorMsgBox::YesNo, ERRORMSG_ICON_QUESTION, true) ==
            ERRORMSG_RESULT_YES)
            hostView_setLevelDisplay(hostView_current(), hostModel_file(s.model), {levelId}, true, &err);
    }
    // The zero-size check comes after the highlight and the level question, so those still happen,
    // but the view is not zoomed.
    if (extent <= 0) {
        s.message = "The current element has zero size.";
        return HOST_SUCCESS;
    }
    double minimum = gSettings.conform.dMinimumRange;
    double zoom = gSettings.conform.dZoomFactor > 0 ? gSettings.conform.dZoomFactor : 1;
    HostRange shown = range;
    // Zoom factors of 0 or less count as 1. With minimum 1000, extent 200 and zoom 2, 400 < 1000,
    // so a 1000 by 1000 square around the centre is shown and the message is set. Otherwise a zoom
    // of 2 turns a 100 by 50 range into 200 by 100 around the same centre.
    if (minimum > 0 && extent * zoom < minimum) {
        const std::string text = pqStringDynamic_format(
            "The currently located element has a range of %.0lf UORs, which is smaller than the Kestraline's "
            "current minimum zoom threshold (%.0lf UORs). To see the element closer, decrease the minimum zoom "
            "threshold in the Display Options window.",
            extent, minimum);
        s.message = text;
        double half = minimum / 2, cx = (range.low.x + range.high.x) / 2, cy = (range.low.y + range.high.y) / 2;
        shown.low.x = cx - half;
        shown.high.x = cx + half;
        shown.low.y = cy - half;
        shown.high.y = cy + half;
    } else if (zoom != 1) {
        double cx = (range.low.x + range.high.x) / 2, cy = (range.low.y + range.high.y) / 2;
        shown.low.x = cx - dx * zoom / 2;
        shown.high.x = cx + dx * zoom / 2;
        shown.low.y = cy - dy * zoom / 2;
        shown.high.y = cy + dy * zoom / 2;
    }
    // Only X and Y are changed; Z stays as the element's range gave it.
    hostView_zoomToRange(hostView_current(), shown, &err);
    return HOST_SUCCESS;
}

std::string conformShow_text() {
    CONFORM_STATE& s = conformState_state();
    std::string out = "== " + (s.tableTitle.empty() ? std::string("Conform") : s.tableTitle) + " ==\n";
    // A model-wide error takes precedence over the current element. Its fixes are numbered from 1,
    // and the selected one is marked with "<".
    if (s.globalError != ConformGlobalError::None) {
        out += s.globalText + "\n";
        for (size_t i = 0; i < s.fixes.size(); ++i)
            out += "  " + std::to_string(i + 1) + ") " + s.fixes[i].text + (static_cast<int>(i) == s.selected ? "  <" : "") + "\n";
    } else if (conformState_hasCurrent()) {
        out += conformShow_describeCurrent() + "\n";
        if (s.candidates.empty()) {
            out += "  " + conformShow_emptyListText() + "\n";
        } else {
            // At most CONFORM_LIST_SHOWN lines, extended to reach the selection: with selection 14
            // the first 15 lines are printed.
            size_t shown = std::min(s.candidates.size(), CONFORM_LIST_SHOWN);
            if (s.selected >= static_cast<int>(shown)) shown = s.selected + 1;
            for (size_t i = 0; i < shown; ++i) {
                const std::string line = pqStringDynamic_format(
                    "  %2zu) %s  %s%s\n", i + 1, s.candidates[i].text.c_str(), s.candidates[i].name.c_str(),
                    static_cast<int>(i) == s.selected ? "  <" : "");
                out += line;
            }
            if (shown < s.candidates.size())
                out += "  ... " + std::to_string(s.candidates.size() - shown) + " more (select N shows the N-th)\n";
            // The chosen candidate is the selected one, or the first one when the selection is out
            // of range.
            if (CONFORM_CANDIDATE* c = conformState_chosenCandidate()) out += conformShow_candidateDetails(*c) + "\n";
        }
    } else if (s.message.empty()) {
        // The start hint appears only when there is no message; any message is printed last,
        // whatever the branch.
        out += "No element is shown. Type 'kestraline conform start' to begin.\n";
    }
    if (!s.message.empty()) out += "Message: " + s.message + "\n";
    return out;
}
