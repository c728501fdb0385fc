// What a check found, file by file, in the form the readers of a run take it: a verdict for
// every design file and model (PASS, FAIL, NOT CHECKED, DAMAGED) with its counts and its first
// errors, the errors tallied by kind of fault, by feature and by level, what was left unchecked
// and why, and the exit status a scheduler acts on.  The report run and the check command both
// fill these records; the HTML report, the JUnit file and the summary read them.  Plain values
// owned by their holder; nothing is kept between calls.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The verdict words of a row.
constexpr const char* REPORT_OUTCOME_PASS = "PASS";
constexpr const char* REPORT_OUTCOME_FAIL = "FAIL";
constexpr const char* REPORT_OUTCOME_NOT_CHECKED = "NOT CHECKED";
constexpr const char* REPORT_OUTCOME_DAMAGED = "DAMAGED";

// The errors of a row kept to show with it (the rest are counted only).
constexpr size_t REPORT_OUTCOME_FIRST_ERRORS = 10;

// Exit statuses of a run: it ran and nothing is wrong (or errors were found and nobody asked to
// fail on them); it could not run or an output was not written; it could not start on what it
// was given (a usage error, or a design file too damaged to be checked as if whole); errors were
// found and the run was asked to fail on them.
constexpr int REPORT_EXIT_OK = 0;
constexpr int REPORT_EXIT_FAILED = 1;
constexpr int REPORT_EXIT_CANNOT_START = 2;
constexpr int REPORT_EXIT_ERRORS_FOUND = 3;

// One error as it is shown with its row.
struct REPORT_OUTCOME_ERROR {
    uint32_t filePos = 0;
    std::string elementType;
    std::string level;
    std::string nearest;      // the nearest feature's full name ("" none)
    std::string description;  // the differences from it, or why nothing is near
};

// A design file and model, or a reference checked under one.
struct REPORT_OUTCOME_ROW {
    std::string path;
    std::string model;
    std::string reference;  // the reference's logical name ("" for the master model)
    std::string verdict = REPORT_OUTCOME_PASS;
    std::string reason;     // why it was not checked, or what in it is damaged
    long checked = 0, errors = 0, damaged = 0;
    double seconds = 0;
    std::vector<REPORT_OUTCOME_ERROR> firstErrors;
};

// Something the run was given or could have followed but did not check, and why.
struct REPORT_OUTCOME_SKIP {
    std::string what;
    std::string why;
};

// The tallies of errors by one grouping, largest first when listed.
using REPORT_OUTCOME_TALLY = std::map<std::string, long>;

struct REPORT_OUTCOME {
    std::vector<REPORT_OUTCOME_ROW> rows;
    std::vector<REPORT_OUTCOME_SKIP> skipped;
    REPORT_OUTCOME_TALLY byFault, byFeature, byLevel;
};

// The kinds of fault, in the order they are shown.
const std::vector<std::string>& reportOutcome_faultKinds();
// The kinds of fault of one error, each once, from its differences from the nearest feature
// (none near: "unmatched").
std::vector<std::string> reportOutcome_faultKindsOf(const std::vector<std::string>& differences, bool nearest);
// Books an error of a row: counted, kept among its first errors, and tallied by fault, feature
// (the nearest feature, "(none)" without one) and level.
void reportOutcome_addError(REPORT_OUTCOME* outcome, REPORT_OUTCOME_ROW* row, const REPORT_OUTCOME_ERROR& error,
                            const std::vector<std::string>& differences);
// The verdict of a row once checked: FAIL with errors, DAMAGED with unreadable elements (and no
// errors), else PASS.  A row marked NOT CHECKED keeps it.
void reportOutcome_settle(REPORT_OUTCOME_ROW* row);
// Conformance in whole percent of the elements checked (100 when none were).
int reportOutcome_conformance(long checked, long errors);
// A tally as (name, count) pairs, largest count first, then by name.
std::vector<std::pair<std::string, long>> reportOutcome_sorted(const REPORT_OUTCOME_TALLY& tally);
// "FILE" or "FILE, MODEL" or "FILE, MODEL > REFERENCE": how a row is named to a reader.
std::string reportOutcome_rowName(const REPORT_OUTCOME_ROW& row);
// The lines that say what was not checked, for the summary and the batch log ("" when all was).
std::string reportOutcome_skippedText(const REPORT_OUTCOME& outcome);
// The exit status: REPORT_EXIT_FAILED when the run failed, else REPORT_EXIT_ERRORS_FOUND when
// errors were found and failOnErrors asks to fail on them, else REPORT_EXIT_OK.
int reportOutcome_exitStatus(bool failed, long errors, bool failOnErrors);
