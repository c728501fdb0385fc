// Views of the session.  Nothing is drawn: fitting, zooming to a range and highlighting an
// element are recorded, so that the session and the tests can see what the user would have been
// shown, and each view keeps the range it shows.  Each view is open or closed and has its own
// level display: a level shows in a view when the level is displayed in the file's level table
// and the view has not turned it off.  Level display is changed in two steps, as the user does
// it: a change is made pending (the on= and of= keyins) and then applied to the views the user
// selects (selview, or a data point in a view).  This module owns the eight views, the current
// view, the pending change and the record.  Views are numbered 0-7 here; users see 1-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/hostElm.h"

struct HostModelRef;
struct HostDgnFile;

constexpr int HOST_VIEW_COUNT = 8;

enum HostViewOp {
    HOST_VIEW_FIT = 1,
    HOST_VIEW_ZOOM = 2,
    HOST_VIEW_HIGHLIGHT = 3,
    HOST_VIEW_UNHIGHLIGHT = 4,
    HOST_VIEW_LEVELS = 5,  // the view's level display changed
    HOST_VIEW_OPEN = 6,
    HOST_VIEW_CLOSE = 7,
};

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
// Forgets everything: views back to their start (view 1 open, the others closed, every level
// displayed, view 1 current), no pending change, an empty record.
void hostView_reset();

// Opening and closing views.  Closing the last open view is allowed; nothing is drawn anyway.
int hostView_setOpen(int view, bool open, std::string* err);
bool hostView_isOpen(int view);

// The view that data points go to and that selview without a pending change makes current.
int hostView_current();

// Turns levels (by id) of a file on or off in one view.
int hostView_setLevelDisplay(int view, HostDgnFile* file, const std::vector<uint32_t>& levelIds, bool on, std::string* err);
// Whether a level of a file shows in a view: the level table's displayed flag and the view's own
// setting.  A level the file does not have does not show.
bool hostView_isLevelDisplayed(int view, HostDgnFile* file, uint32_t levelId);

// The views' level display of one file given to another (its copy under a new name, which the
// session moves to); the copy's own settings, if any, are replaced.
void hostView_copyLevelDisplay(const std::string& fromPath, const std::string& toPath);

// The pending level display change: levels of a file to turn on or off in the views selected next.
// A new pending change replaces the one before.
void hostView_setPendingLevels(HostDgnFile* file, const std::vector<uint32_t>& levelIds, bool on);
bool hostView_hasPendingLevels();
// Selects a view (0-7), or every view with HOST_VIEW_ALL: the pending change, when there is
// one, is applied to it and cleared; a single view becomes the current view.
constexpr int HOST_VIEW_ALL = -1;
int hostView_select(int view, std::string* err);
