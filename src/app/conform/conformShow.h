// What the conform dialog shows for the current stop: the description of the element (or of the
// model-wide error), the candidate features ranked by closeness in the chosen score form (or the
// fixes of a model-wide error), the differences of the chosen candidate, and the message area.
// At the terminal the dialog is printed to standard output after every action; the element is
// highlighted and zoomed to in the host's views.
#pragma once

#include <string>
#include <vector>

struct CONFORM_CANDIDATE;

// The candidates shown at most in the printed list (every one stays selectable by number).
constexpr size_t CONFORM_LIST_SHOWN = 10;

// Ranks every feature of the loaded tables against the current element (best first) under the
// dialog's filter; the selection goes back to the first candidate.
int conform_showMatches();
// Highlights the current element and zooms to it; asks to turn its level on when it is off,
// and says when it has zero size or is below the minimum zoom threshold.
int conform_showUnmatched();
// The dialog as text: title, description, numbered list (or the empty-list text), differences
// of the chosen candidate and the message area.
std::string conformShow_text();
// "Unmatched %s%s %s:\n%s" for the current element.
std::string conformShow_describeCurrent();
// The text shown when the candidate list is empty.
std::string conformShow_emptyListText();
// The differences of the candidate against the current element, one entry each.
std::vector<std::string> conformShow_candidateDifferences(const CONFORM_CANDIDATE& candidate);
// "Difference:       %s\nParent Groups: '%s'\nDescription:     %s" for the candidate.
std::string conformShow_candidateDetails(const CONFORM_CANDIDATE& candidate);
