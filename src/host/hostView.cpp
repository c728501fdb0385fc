/*
 * Keeps the session's eight views in one process-wide record and logs each change as an action
 * instead of drawing. Fitting, zooming, opening and closing views, and level changes update
 * per-view state and append to the history; highlights are kept as a list of model and element
 * pairs. Each view's level display is keyed by file path and is combined with the file's level
 * table when queried. A pending level change from hostView_setPendingLevels waits until
 * hostView_select applies it to one view or to all of them.
 */
#include "host/hostView.h"

#include <algorithm>
#include <map>
#include <set>

#include "host/hostDgnInternal.h"
#include "host/hostLevel.h"
#include "host/hostStatus.h"

namespace {

// Holds the file by path rather than by record; set tells whether a change is pending.
struct PendingLevels {
    bool set = false;
    std::string filePath;
    std::vector<uint32_t> levels;
    bool on = true;
};

struct Views {
    HostRange ranges[HOST_VIEW_COUNT];
    bool open[HOST_VIEW_COUNT] = {true, false, false, false, false, false, false, false};
    // Levels turned off in each view, by the path of their file: a file closed and opened again
    // keeps its display for the session, and no state hangs on a freed file record.
    std::map<std::string, std::set<uint32_t>> levelsOff[HOST_VIEW_COUNT];
    int current = 0;
    PendingLevels pending;
    std::vector<HostViewAction> history;
    // The model and element-position pairs now highlighted, with no duplicates.
    std::vector<std::pair<HostModelRef*, uint32_t>> highlighted;
};

Views& views() {
    static Views v;
    return v;
}

bool badView(int view, std::string* err) {
    if (view >= 0 && view < HOST_VIEW_COUNT) return false;
    // Messages number views from 1, so index 8 is reported as view 9.
    if (err) *err = "view " + std::to_string(view + 1) + " does not exist (views are 1 to " + std::to_string(HOST_VIEW_COUNT) + ")";
    return true;
}

}  // namespace

int hostView_fit(int view, HostModelRef* model, std::string* err) {
    if (badView(view, err)) return HOST_ERROR;
    if (!model) {
        if (err) *err = "no model to fit";
        return HOST_ERROR;
    }
    sqlite3_stmt* st = hostDgnDb_statement(model->file,
                                           "SELECT MIN(lx), MIN(ly), MIN(lz), MAX(hx), MAX(hy), MAX(hz), COUNT(lx) FROM elements "
                                           "WHERE key >= ? AND key <= ? AND deleted = 0");
    if (!st) return HOST_ERROR;
    // Keys from element 1 up to the largest 32-bit position of this model select its rows; deleted
    // rows are excluded by the query.
    sqlite3_bind_int64(st, 1, hostElmDb_key(model->modelId, 1));
    sqlite3_bind_int64(st, 2, hostElmDb_key(model->modelId, 0xFFFFFFFFu));
    // The action starts with the view's current range, so when COUNT(lx) is 0 the view keeps its
    // range and the fit is still recorded.
    HostViewAction a{HOST_VIEW_FIT, view, views().ranges[view], model, 0};
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int64(st, 6) > 0) {
        a.range = {{sqlite3_column_double(st, 0), sqlite3_column_double(st, 1), sqlite3_column_double(st, 2)},
                   {sqlite3_column_double(st, 3), sqlite3_column_double(st, 4), sqlite3_column_double(st, 5)}};
    }
    // Reset after reading so the statement can be stepped again.
    sqlite3_reset(st);
    views().ranges[view] = a.range;
    views().history.push_back(a);
    return HOST_SUCCESS;
}

int hostView_zoomToRange(int view, const HostRange& range, std::string* err) {
    if (badView(view, err)) return HOST_ERROR;
    if (hostElm_rangeIsEmpty(range)) {
        if (err) *err = "cannot zoom to an empty range";
        return HOST_ERROR;
    }
    views().ranges[view] = range;
    views().history.push_back({HOST_VIEW_ZOOM, view, range, nullptr, 0});
    return HOST_SUCCESS;
}

int hostView_highlight(HostModelRef* model, uint32_t filePos, bool on, std::string* err) {
    if (!model || filePos == 0) {
        if (err) *err = "no element to highlight";
        return HOST_ERROR;
    }
    auto& h = views().highlighted;
    auto key = std::make_pair(model, filePos);
    // Turning on an element that is already highlighted, or off one that is not, changes nothing,
    // but the action is still recorded.
    auto it = std::find(h.begin(), h.end(), key);
    if (on && it == h.end()) h.push_back(key);
    if (!on && it != h.end()) h.erase(it);
    views().history.push_back({on ? HOST_VIEW_HIGHLIGHT : HOST_VIEW_UNHIGHLIGHT, -1, HostRange{}, model, filePos});
    return HOST_SUCCESS;
}

// A view out of range yields an empty range instead of an error.
HostRange hostView_range(int view) { return view >= 0 && view < HOST_VIEW_COUNT ? views().ranges[view] : HostRange{}; }

bool hostView_isHighlighted(HostModelRef* model, uint32_t filePos) {
    auto& h = views().highlighted;
    return std::find(h.begin(), h.end(), std::make_pair(model, filePos)) != h.end();
}

const std::vector<HostViewAction>& hostView_history() { return views().history; }

// A fresh Views restores the member defaults: view 0 open and current, nothing pending, and empty
// history and highlights.
void hostView_reset() { views() = Views{}; }

int hostView_setOpen(int view, bool open, std::string* err) {
    if (badView(view, err)) return HOST_ERROR;
    // When nothing changes, nothing is recorded.
    if (views().open[view] == open) return HOST_SUCCESS;
    views().open[view] = open;
    views().history.push_back({open ? HOST_VIEW_OPEN : HOST_VIEW_CLOSE, view, views().ranges[view], nullptr, 0});
    return HOST_SUCCESS;
}

bool hostView_isOpen(int view) { return view >= 0 && view < HOST_VIEW_COUNT && views().open[view]; }

int hostView_current() { return views().current; }

int hostView_setLevelDisplay(int view, HostDgnFile* file, const std::vector<uint32_t>& levelIds, bool on, std::string* err) {
    if (badView(view, err)) return HOST_ERROR;
    if (!file) {
        if (err) *err = "no design file is open";
        return HOST_ERROR;
    }
    // operator[] creates the file's set on first use.
    std::set<uint32_t>& off = views().levelsOff[view][hostDgn_path(file)];
    for (uint32_t id : levelIds) {
        if (on)
            off.erase(id);
        else
            off.insert(id);
    }
    // Recorded even when every id was already in the requested state.
    views().history.push_back({HOST_VIEW_LEVELS, view, views().ranges[view], nullptr, 0});
    return HOST_SUCCESS;
}

bool hostView_isLevelDisplayed(int view, HostDgnFile* file, uint32_t levelId) {
    if (view < 0 || view >= HOST_VIEW_COUNT || !file) return false;
    HostLevelInfo level;
    // A view can only hide more: a level that is off in the file's table, or missing from it, is
    // off in every view.
    if (hostLevel_byId(file, levelId, level) != HOST_SUCCESS || !level.displayed) return false;
    const auto& byFile = views().levelsOff[view];
    auto it = byFile.find(hostDgn_path(file));
    return it == byFile.end() || it->second.count(levelId) == 0;
}

void hostView_copyLevelDisplay(const std::string& fromPath, const std::string& toPath) {
    Views& v = views();
    for (auto& byFile : v.levelsOff) {
        auto it = byFile.find(fromPath);
        // A source with no entry removes the target's settings, so the target always ends up
        // matching the source.
        if (it == byFile.end())
            byFile.erase(toPath);
        else
            byFile[toPath] = it->second;
    }
    // A pending change on the old path follows the file to its new path.
    if (v.pending.set && v.pending.filePath == fromPath) v.pending.filePath = toPath;
}

void hostView_setPendingLevels(HostDgnFile* file, const std::vector<uint32_t>& levelIds, bool on) {
    PendingLevels& p = views().pending;
    // A null file clears the pending change.
    p.set = file != nullptr;
    p.filePath = file ? hostDgn_path(file) : std::string();
    p.levels = levelIds;
    p.on = on;
}

bool hostView_hasPendingLevels() { return views().pending.set; }

int hostView_select(int view, std::string* err) {
    // HOST_VIEW_ALL (-1) is let through before the range check, which would refuse it.
    if (view != HOST_VIEW_ALL && badView(view, err)) return HOST_ERROR;
    Views& v = views();
    if (v.pending.set) {
        // The change is taken and cleared before it is applied, so it is used only once.
        PendingLevels p = std::move(v.pending);
        v.pending = PendingLevels{};
        for (int i = 0; i < HOST_VIEW_COUNT; ++i) {
            if (view != HOST_VIEW_ALL && i != view) continue;
            std::set<uint32_t>& off = v.levelsOff[i][p.filePath];
            for (uint32_t id : p.levels) {
                if (p.on)
                    off.erase(id);
                else
                    off.insert(id);
            }
            // One action for each view touched; HOST_VIEW_ALL records eight.
            v.history.push_back({HOST_VIEW_LEVELS, i, v.ranges[i], nullptr, 0});
        }
    }
    // Selecting all views applies the change but keeps the current view.
    if (view != HOST_VIEW_ALL) v.current = view;
    return HOST_SUCCESS;
}
