/*
 * Draws a ten-step text bar on the status line. Begin shows 0%, update redraws only when the step
 * rises, and end shows 100% once and marks the bar finished, so later updates do nothing.
 */
#include "app/conform/conformProgress.h"

#include <algorithm>

#include "host/hostMsg.h"

namespace {

constexpr int kSteps = 10;

void show(ConformProgress& bar, int step) {
    bar.shown = step;
    hostMsg_status(conformProgress_bar(bar.text, step * 100 / kSteps));
}

}  // namespace

std::string conformProgress_bar(const std::string& text, int percent) {
    percent = std::clamp(percent, 0, 100);
    // Example: 57% fills 5 of the 10 steps and the text ends "57%".
    int filled = percent * kSteps / 100;
    return text + " [" + std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(kSteps - filled), '-') +
           "] " + std::to_string(percent) + "%";
}

void conformProgress_begin(ConformProgress& bar, const std::string& text) {
    bar.text = text;
    show(bar, 0);
}

void conformProgress_update(ConformProgress& bar, size_t done, size_t total) {
    if (bar.shown < 0 || total == 0) return;
    // done is capped at total. Step 10 is held back for conformProgress_end, so 100 of 100 done
    // does not draw here.
    int step = static_cast<int>(std::min(done, total) * kSteps / total);
    if (step > bar.shown && step < kSteps) show(bar, step);
}

void conformProgress_end(ConformProgress& bar) {
    if (bar.shown >= 0 && bar.shown < kSteps) show(bar, kSteps);
    bar.shown = -1;
}
