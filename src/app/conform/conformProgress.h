// The completion bar of a long piece of work inside the conform pass (a large complex element
// worked through component by component, a long list of elements deleted): the status line shows the text, a bar of ten steps
// and the percentage, again only when the bar moves on a step.  Nothing is kept between bars.
#pragma once

#include <cstddef>
#include <string>

// Complex elements of more components than this show a completion bar.
constexpr size_t CONFORM_LARGE_COMPLEX = 100;

struct ConformProgress {
    std::string text;
    int shown = -1;  // the last step shown (-1: none yet)
};

// "TEXT [#####-----] 50%" for a percentage 0-100 (clamped).
std::string conformProgress_bar(const std::string& text, int percent);
// Starts a bar at 0%.
void conformProgress_begin(ConformProgress& bar, const std::string& text);
// Shows done of total when the bar has moved on a step since it was last shown.
void conformProgress_update(ConformProgress& bar, size_t done, size_t total);
// Shows 100% (when the bar was started and has not reached it).
void conformProgress_end(ConformProgress& bar);
