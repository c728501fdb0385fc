// Views of the session.  Nothing is drawn: fitting, zooming to a range and highlighting an
// element are recorded, so that the session and the tests can see what the user would have been
// shown, and each view keeps the range it shows.  This module owns the eight views and the record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/hostElm.h"

struct HostModelRef;

constexpr int HOST_VIEW_COUNT = 8;

enum HostViewOp { HOST_VIEW_FIT = 1, HOST_VIEW_ZOOM = 2, HOST_VIEW_HIGHLIGHT = 3, HOST_VIEW_UNHIGHLIGHT = 4 };

struct HostViewAction {
    int op = 0;
    int view = 0;  // 0-7; -1 for highlighting, which shows in every view
    HostRange range;
    HostModelRef* model = nullptr;
    uint32_t filePos = 0;
};

// Fits a view to every element of a model (an empty model leaves the view as it is).
int hostView_fit(int view, HostModelRef* model, std::string* err);
int hostView_zoomToRange(int view, const HostRange& range, std::string* err);
int hostView_highlight(HostModelRef* model, uint32_t filePos, bool on, std::string* err);
HostRange hostView_range(int view);
bool hostView_isHighlighted(HostModelRef* model, uint32_t filePos);
const std::vector<HostViewAction>& hostView_history();
void hostView_reset();
