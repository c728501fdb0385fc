/*
 * Tallies and classifies the errors of a check. reportOutcome_addError counts each error on its
 * row and keeps the first REPORT_OUTCOME_FIRST_ERRORS of them. When an outcome is given, it also
 * adds to the outcome's tallies by fault kind, nearest feature and level; fault kinds come from
 * matching the difference texts against keyword lists. reportOutcome_settle turns a row's counts
 * into its verdict. The other functions give percentages, sorted tallies, display names, the
 * not-checked text and the exit status.
 */
#include "app/report/reportOutcome.h"

#include <algorithm>

#include "host/hostText.h"

namespace {

bool startsWithAny(const std::string& text, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (hostText_startsWithNoCase(text, w)) return true;
    return false;
}

bool containsAny(const std::string& text, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (hostText_containsNoCase(text, w)) return true;
    return false;
}

// The kind of one difference.  The more particular kinds are asked first: a dimension's colour
// is a dimension fault, a cell's levels a cell fault, a text's override colour a text fault.
std::string kindOf(const std::string& difference) {
    // Matching ignores letter case and surrounding space, and the first test that hits decides. So
    // "dim colour" is a dimension fault and "text tag" a tag fault, since tag is asked first.
    std::string d = hostText_trim(difference);
    if (containsAny(d, {"tag", "item type", "attribute set"})) return "tag";
    if (startsWithAny(d, {"dim", "terminator"})) return "dimension";
    if (containsAny(d, {"cell", "component", "data field", "shared", "non-proportional scale"}) ||
        startsWithAny(d, {"x scale", "y scale", "z scale"}))
        return "cell";
    if (startsWithAny(d, {"font", "text", "string", "slant", "spacing", "upside", "upper-case", "lower-case",
                          "non-proportional text", "override colour", "style override"}))
        return "text";
    if (startsWithAny(d, {"level"})) return "level";
    if (containsAny(d, {"colour", "color"})) return "colour";
    if (containsAny(d, {"weight"})) return "weight";
    // Style is asked last, so "style override", which is in the text list, is a text fault, while
    // "line style" is a style fault.
    if (containsAny(d, {"style"})) return "style";
    return "other";
}

}  // namespace

const std::vector<std::string>& reportOutcome_faultKinds() {
    static const std::vector<std::string> kinds = {"level", "colour",    "weight", "style",     "cell",
                                                   "text",  "dimension", "tag",    "unmatched", "other"};
    return kinds;
}

std::vector<std::string> reportOutcome_faultKindsOf(const std::vector<std::string>& differences, bool nearest) {
    std::vector<std::string> out;
    // An error without a nearest element is "unmatched" alone, whatever its differences say.
    if (!nearest) return {"unmatched"};
    for (const std::string& d : differences) {
        // Blank differences are skipped and repeated kinds collapse, so "level 3/4", "colour 1/2",
        // "level 5/6" give level and colour. If every difference is blank, the error counts as
        // "other".
        if (hostText_trim(d).empty()) continue;
        std::string k = kindOf(d);
        if (std::find(out.begin(), out.end(), k) == out.end()) out.push_back(k);
    }
    if (out.empty()) out.push_back("other");
    return out;
}

void reportOutcome_addError(REPORT_OUTCOME* outcome, REPORT_OUTCOME_ROW* row, const REPORT_OUTCOME_ERROR& error,
                            const std::vector<std::string>& differences) {
    ++row->errors;
    // errors counts every error, while firstErrors stops growing at its cap.
    if (row->firstErrors.size() < REPORT_OUTCOME_FIRST_ERRORS) row->firstErrors.push_back(error);
    if (!outcome) return;
    // One error can add to several fault kinds, so the byFault counts can add up to more than the
    // number of errors.
    for (const std::string& k : reportOutcome_faultKindsOf(differences, !error.nearest.empty())) ++outcome->byFault[k];
    ++outcome->byFeature[error.nearest.empty() ? "(none)" : error.nearest];
    ++outcome->byLevel[error.level.empty() ? "(none)" : error.level];
}

void reportOutcome_settle(REPORT_OUTCOME_ROW* row) {
    // A row marked not checked keeps that verdict; errors outrank damage, so a row with both
    // fails.
    if (row->verdict == REPORT_OUTCOME_NOT_CHECKED) return;
    if (row->errors > 0)
        row->verdict = REPORT_OUTCOME_FAIL;
    else if (row->damaged > 0)
        row->verdict = REPORT_OUTCOME_DAMAGED;
    else
        row->verdict = REPORT_OUTCOME_PASS;
}

int reportOutcome_conformance(long checked, long errors) {
    if (checked <= 0) return 100;
    // The result is truncated toward zero: 7 checked with 3 errors give 57.14, which becomes 57.
    // With nothing checked, the result is 100.
    return static_cast<int>(100.0 * static_cast<double>(checked - errors) / static_cast<double>(checked));
}

std::vector<std::pair<std::string, long>> reportOutcome_sorted(const REPORT_OUTCOME_TALLY& tally) {
    std::vector<std::pair<std::string, long>> out(tally.begin(), tally.end());
    // The stable sort puts the highest counts first, and equal counts keep the order they had in
    // the tally.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return out;
}

std::string reportOutcome_rowName(const REPORT_OUTCOME_ROW& row) {
    std::string name = row.path;
    // For example, "plans/a.dgn, Ground > Site"; the path stands alone when the row has no model
    // or reference.
    if (!row.model.empty()) name += ", " + row.model;
    if (!row.reference.empty()) name += " > " + row.reference;
    return name;
}

std::string reportOutcome_skippedText(const REPORT_OUTCOME& outcome) {
    if (outcome.skipped.empty()) return "";
    std::string text = "Not checked: " + std::to_string(outcome.skipped.size()) + "\n";
    for (const REPORT_OUTCOME_SKIP& s : outcome.skipped) text += "  " + s.what + ": " + s.why + "\n";
    return text;
}

int reportOutcome_exitStatus(bool failed, long errors, bool failOnErrors) {
    // A failed run outranks found errors, and errors change the status only when failOnErrors is
    // set.
    if (failed) return REPORT_EXIT_FAILED;
    if (failOnErrors && errors > 0) return REPORT_EXIT_ERRORS_FOUND;
    return REPORT_EXIT_OK;
}
