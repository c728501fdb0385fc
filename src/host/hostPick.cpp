/*
 * Turns data points and resets into picks. A data point in master units is first offered to the
 * event hooks and converted to units of resolution. It then goes to a pending level selection in
 * the view module, else to the running primitive's accept function, else to the default command
 * that selects the topmost element under it. One process-wide PickState holds the primitive's
 * callbacks, the last accepted point and the locate tolerance. Locating queries the model's
 * elements by stored range, highest file position first, then tests each candidate's own geometry
 * in plan.
 */
#include "host/hostPick.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "host/hostDgn.h"
#include "host/hostDgnInternal.h"
#include "host/hostElmdscr.h"
#include "host/hostError.h"
#include "host/hostEvent.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostNumber.h"
#include "host/hostSelect.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "host/hostView.h"

namespace {

// In master units; callers of hostPick_locate scale it by the model's units of resolution per
// master unit.
constexpr double kDefaultTolerance = 0.5;

struct PickState {
    bool primitive = false;
    std::string name;
    HostPrimitiveAccept accept;
    HostPrimitiveReset reset;
    // Counts primitive starts, so that a reset can tell whether its function started a new one.
    unsigned long generation = 0;
    // Set only once a data point has passed the event hooks and the finiteness check.
    bool hasPoint = false;
    HostPoint lastPoint;
    // Master units, kept finite and at 0 or more by hostPick_setTolerance.
    double tolerance = kDefaultTolerance;
};

PickState& state() {
    static PickState s;
    return s;
}

bool parseNumber(const std::string& text, double* out) {
    std::string t = hostText_trim(text);
    if (t.empty()) return false;
    // strtod sets errno only on failure such as overflow, so it is cleared first and an
    // overflowing value is rejected; the whole trimmed text must be read, so "1.5x" fails.
    errno = 0;
    double v = 0;
    if (hostNumber_readPrefix(t, &v) != t.size() || errno != 0 || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// Plan distance from p to the segment a-b.
double segmentDistance(const HostPoint& p, const HostPoint& a, const HostPoint& b) {
    double dx = b.x - a.x, dy = b.y - a.y;
    double len2 = dx * dx + dy * dy;
    // t is p's projection on the segment as a fraction of its length, and a zero-length segment
    // gives t 0, the distance to a. For p (1,1), a (0,0), b (2,0): t = 2/4 = 0.5, closest point
    // (1,0), distance 1.
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
    t = std::fmax(0.0, std::fmin(1.0, t));
    double cx = a.x + t * dx - p.x, cy = a.y + t * dy - p.y;
    return std::sqrt(cx * cx + cy * cy);
}

bool rangeNear(const HostRange& r, const HostPoint& p, double tol) {
    if (hostElm_rangeIsEmpty(r)) return false;
    // The stored plan range grown by tol on each side; z is not tested.
    return p.x >= r.low.x - tol && p.x <= r.high.x + tol && p.y >= r.low.y - tol && p.y <= r.high.y + tol;
}

// Whether one record's own geometry passes within tol of p.
bool recordNear(const HostElmInfo& e, const HostPoint& p, double tol) {
    switch (e.type) {
        case HOST_ELM_LINE:
        case HOST_ELM_LINESTRING:
        case HOST_ELM_SHAPE:
        case HOST_ELM_CURVE:
        case HOST_ELM_BSPLINE:
        case HOST_ELM_DIMENSION: {
            if (e.points.empty()) return false;
            // A lone point is tested as a zero-length segment.
            if (e.points.size() == 1) return segmentDistance(p, e.points[0], e.points[0]) <= tol;
            for (size_t i = 0; i + 1 < e.points.size(); ++i)
                if (segmentDistance(p, e.points[i], e.points[i + 1]) <= tol) return true;
            return false;
        }
        case HOST_ELM_POINTSTRING:
            for (const HostPoint& q : e.points)
                if (segmentDistance(p, q, q) <= tol) return true;
            return false;
        case HOST_ELM_ELLIPSE:
        case HOST_ELM_ARC: {
            // 3D arcs and ellipses are tested by their stored range only.
            if (e.properties & HOST_ELMPROP_3D) return rangeNear(e.range, p, tol);
            // The curve as a fine polygon: its chords stay within a small fraction of the radius.
            double sweep = e.type == HOST_ELM_ARC ? e.sweepAngle : 360.0;
            double start = e.type == HOST_ELM_ARC ? e.startAngle : 0.0;
            const double rad = M_PI / 180.0;
            double rot = e.rotation * rad, c = std::cos(rot), s = std::sin(rot);
            // 720 steps give 0.5 degree per chord on a full ellipse, where a chord's gap from a
            // circle is about a hundred-thousandth of the radius.
            const int steps = 720;
            HostPoint prev;
            for (int i = 0; i <= steps; ++i) {
                double a = (start + sweep * i / steps) * rad;
                double lx = e.primary * std::cos(a), ly = e.secondary * std::sin(a);
                // Rotated about the origin by the element's rotation; z is left 0 because only
                // plan distance counts.
                HostPoint q{e.origin.x + lx * c - ly * s, e.origin.y + lx * s + ly * c, 0};
                if (i > 0 && segmentDistance(p, prev, q) <= tol) return true;
                prev = q;
            }
            return false;
        }
        default:
            // Other types fall back to their stored range.
            return rangeNear(e.range, p, tol);
    }
}

bool isVisibleGraphic(const HostElmInfo& e) { return e.graphic && !(e.properties & HOST_ELMPROP_INVISIBLE); }

// Whether the descriptor of a top-level element is found at p.
bool descriptorNear(const uint8_t* bytes, size_t n, const HostPoint& p, double tol) {
    std::vector<HostElmComponent> records;
    // Unreadable records give false, so a damaged element is never picked.
    if (hostElmdscr_records(bytes, n, records, nullptr) != HOST_SUCCESS || records.empty()) return false;
    HostElmInfo head;
    // An invisible or non-graphic header hides the whole element, whatever its components are.
    if (hostElm_decode(bytes, records[0].bytes, head, nullptr) != HOST_SUCCESS || !isVisibleGraphic(head)) return false;
    if (records.size() == 1) return recordNear(head, p, tol);
    for (size_t i = 1; i < records.size(); ++i) {
        const HostElmComponent& r = records[i];
        if (hostElm_isComplexType(r.type)) continue;  // nested headers: their components are tested
        HostElmInfo part;
        // A component that does not decode is skipped, not taken as a failure of the whole
        // element.
        if (hostElm_decode(bytes + r.offset, r.bytes, part, nullptr) != HOST_SUCCESS) continue;
        if (isVisibleGraphic(part) && recordNear(part, p, tol)) return true;
    }
    return false;
}

HostPoint toUor(const HostModelRef* model, const HostPoint& master) {
    const HostModelInfo& m = hostModel_info(model);
    // Master point times uorPerMaster plus the global origin: master (2, 3, 0) with 1000 per
    // master and origin 0 gives (2000, 3000, 0).
    return {master.x * m.uorPerMaster + m.globalOrigin.x, master.y * m.uorPerMaster + m.globalOrigin.y,
            master.z * m.uorPerMaster + m.globalOrigin.z};
}

// The default command: select what is under the point, or clear the selection.
int defaultDataPoint(HostModelRef* model, const HostPoint& uor, int view, std::string* err) {
    // With the default 0.5 master units and 1000 units per master, the tolerance is 500 units of
    // resolution.
    double tol = state().tolerance * hostModel_info(model).uorPerMaster;
    uint32_t pos = 0;
    if (hostPick_locate(model, uor, tol, view, &pos, err) != HOST_SUCCESS) return HOST_ERROR;
    // Iterates over a copy of the selection so unhighlighting cannot disturb the loop; the old
    // selection is dropped even when nothing is found.
    for (const HostSelectEntry& e : std::vector<HostSelectEntry>(hostSelect_list())) hostView_highlight(e.model, e.filePos, false, nullptr);
    hostSelect_clear();
    if (pos == 0) {
        hostMsg_status("No element found");
        return HOST_SUCCESS;
    }
    hostSelect_add(model, pos);
    hostView_highlight(model, pos, true, nullptr);
    HostElmDescr d;
    std::string type = "Element";
    // The type name comes from the header's type field; when the element cannot be read the
    // message says "Element".
    if (hostElmdscr_read(model, pos, d, nullptr) == HOST_SUCCESS && !d.bytes.empty())
        type = hostElm_typeName(hostElm_get16(d.bytes.data(), HOST_ELM_OFS_TYPE));
    hostMsg_status(type + " at file position " + std::to_string(pos) + " selected");
    return HOST_SUCCESS;
}

}  // namespace

// A running primitive is replaced without its reset function being called.
void hostPick_startPrimitive(const std::string& name, HostPrimitiveAccept accept, HostPrimitiveReset reset) {
    PickState& s = state();
    s.primitive = true;
    s.name = name;
    s.accept = std::move(accept);
    s.reset = std::move(reset);
    // Every start and end bumps the counter that hostPick_resetInput compares.
    ++s.generation;
}

void hostPick_endPrimitive() {
    PickState& s = state();
    s.primitive = false;
    s.name.clear();
    s.accept = nullptr;
    s.reset = nullptr;
    ++s.generation;
}

bool hostPick_isPrimitiveActive() { return state().primitive; }
std::string hostPick_primitiveName() { return state().name; }

int hostPick_dataPoint(const HostPoint& masterPoint, int view, std::string* err) {
    if (view < 0 || view >= HOST_VIEW_COUNT) {
        // Views are counted from 0 here but named from 1, so an index of -1 is reported as "view
        // 0".
        hostError_set(err, "view " + std::to_string(view + 1) + " does not exist (views are 1 to " + std::to_string(HOST_VIEW_COUNT) + ")");
        return HOST_ERROR;
    }
    HostModelRef* model = hostModel_getActive();
    if (!model) {
        hostError_set(err, "No design file is open");
        return HOST_ERROR;
    }
    HostInput in;
    in.kind = HOST_INPUT_DATAPOINT;
    in.point[0] = masterPoint.x;
    in.point[1] = masterPoint.y;
    in.point[2] = masterPoint.z;
    in.view = view;
    // When the event hooks do not pass the point on, it counts as handled: nothing is recorded and
    // no command sees it.
    if (!hostEvent_input(in)) return HOST_SUCCESS;

    HostPoint uor = toUor(model, masterPoint);
    // A huge master value times uorPerMaster can overflow to infinity, which is refused before the
    // point is recorded or used.
    if (!std::isfinite(uor.x) || !std::isfinite(uor.y) || !std::isfinite(uor.z)) {
        hostError_set(err, "Data point is outside the design plane");
        return HOST_ERROR;
    }
    PickState& s = state();
    s.hasPoint = true;
    s.lastPoint = uor;
    // A pending level selection takes the point before any primitive or the default command.
    if (hostView_hasPendingLevels()) return hostView_select(view, err);
    if (s.primitive) {
        if (s.accept) {
            HostPrimitiveAccept accept = s.accept;  // it may end or replace the primitive
            accept(uor, view);
        }
        // A primitive without an accept function still takes the point, so nothing is selected.
        return HOST_SUCCESS;
    }
    return defaultDataPoint(model, uor, view, err);
}

int hostPick_resetInput(std::string* err) {
    (void)err;
    HostInput in;
    in.kind = HOST_INPUT_RESET;
    in.view = hostView_current();
    // As with data points, a reset the event hooks keep counts as handled.
    if (!hostEvent_input(in)) return HOST_SUCCESS;
    PickState& s = state();
    if (s.primitive) {
        HostPrimitiveReset reset = s.reset;
        unsigned long before = s.generation;
        if (reset) reset();
        // A reset ends the primitive, unless its reset function started a command of its own.
        if (s.generation == before) hostPick_endPrimitive();
        return HOST_SUCCESS;
    }
    // With no primitive running, a reset drops the whole selection and its highlighting.
    for (const HostSelectEntry& e : std::vector<HostSelectEntry>(hostSelect_list())) hostView_highlight(e.model, e.filePos, false, nullptr);
    hostSelect_clear();
    return HOST_SUCCESS;
}

bool hostPick_parsePoint(const std::string& text, HostPoint* point) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        // Splits at every comma, so "1,2," gives an empty third part that then fails to parse.
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // Two or three coordinates, and with two z stays 0; parts are trimmed, so " 1 , 2 " reads as
    // (1, 2, 0).
    if (parts.size() < 2 || parts.size() > 3) return false;
    double v[3] = {0, 0, 0};
    for (size_t i = 0; i < parts.size(); ++i)
        if (!parseNumber(parts[i], &v[i])) return false;
    if (point) *point = {v[0], v[1], v[2]};
    return true;
}

int hostPick_keyin(const std::string& rawText, bool* recognised) {
    std::string text = hostText_trim(rawText);
    // Text that is neither "reset" nor starts with "xy=" (in any case) is not recognised and
    // returns HOST_ERROR without a message.
    if (recognised) *recognised = false;
    std::string err;
    if (hostText_equalNoCase(text, "reset")) {
        if (recognised) *recognised = true;
        if (hostPick_resetInput(&err) != HOST_SUCCESS) {
            hostMsg_error(err);
            return HOST_ERROR;
        }
        return HOST_SUCCESS;
    }
    if (!hostText_startsWithNoCase(text, "xy=")) return HOST_ERROR;
    if (recognised) *recognised = true;
    HostPoint p;
    if (!hostPick_parsePoint(text.substr(3), &p)) {
        hostMsg_error("Invalid data point \"" + text.substr(3) + "\": expected xy=X,Y or xy=X,Y,Z");
        return HOST_ERROR;
    }
    // The parsed point is in master units and goes to the current view.
    if (hostPick_dataPoint(p, hostView_current(), &err) != HOST_SUCCESS) {
        hostMsg_error(err);
        return HOST_ERROR;
    }
    return HOST_SUCCESS;
}

bool hostPick_lastPoint(HostPoint* point) {
    // point may be null, to ask only whether a point has been recorded.
    if (state().hasPoint && point) *point = state().lastPoint;
    return state().hasPoint;
}

// filePos must not be null; it is set to 0 first, so both a miss and a failure leave 0.
int hostPick_locate(HostModelRef* model, const HostPoint& point, double tolerance, int view, uint32_t* filePos,
                    std::string* err) {
    *filePos = 0;
    if (!model) {
        hostError_set(err, "No design file is open");
        return HOST_ERROR;
    }
    if (view < 0 || view >= HOST_VIEW_COUNT) {
        hostError_set(err, "view " + std::to_string(view + 1) + " does not exist (views are 1 to " + std::to_string(HOST_VIEW_COUNT) + ")");
        return HOST_ERROR;
    }
    // The negated comparison also rejects NaN, and isfinite rejects infinity; the tolerance here
    // is already in units of resolution.
    if (!(tolerance >= 0) || !std::isfinite(tolerance)) {
        hostError_set(err, "the locate tolerance must be 0 or more");
        return HOST_ERROR;
    }
    // Candidates by their stored range, topmost (highest file position) first: the first whose
    // geometry passes near the point is the answer.
    HostDgnFile* file = hostModel_file(model);
    sqlite3_stmt* st = hostDgnDb_statement(file,
                                           "SELECT key, level, data FROM elements WHERE key >= ? AND key <= ? AND deleted = 0 "
                                           "AND hx >= ? AND lx <= ? AND hy >= ? AND ly <= ? ORDER BY key DESC");
    if (!st) {
        hostError_set(err, hostDgnDb_where(model) + ": " + hostDgnDb_error(file));
        return HOST_ERROR;
    }
    // Keys for file positions 1 to 0xFFFFFFFF of this model bound the query to that model's
    // elements.
    sqlite3_bind_int64(st, 1, hostElmDb_key(model->modelId, 1));
    sqlite3_bind_int64(st, 2, hostElmDb_key(model->modelId, 0xFFFFFFFFu));
    // Keeps elements whose stored plan range overlaps the point's box grown by the tolerance.
    sqlite3_bind_double(st, 3, point.x - tolerance);
    sqlite3_bind_double(st, 4, point.x + tolerance);
    sqlite3_bind_double(st, 5, point.y - tolerance);
    sqlite3_bind_double(st, 6, point.y + tolerance);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        // Elements on levels not displayed in the view are passed over.
        if (!hostView_isLevelDisplayed(view, file, static_cast<uint32_t>(sqlite3_column_int64(st, 1)))) continue;
        const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(st, 2));
        size_t n = static_cast<size_t>(sqlite3_column_bytes(st, 2));
        // A damaged element is nothing to pick: the records are checked before they are read.
        if (bytes && descriptorNear(bytes, n, point, tolerance)) {
            *filePos = static_cast<uint32_t>(sqlite3_column_int64(st, 0) & 0xFFFFFFFF);
            // After the break rc is still SQLITE_ROW, which counts as success below.
            break;
        }
    }
    // Any other result code from sqlite3_step is a database failure and is reported.
    bool failed = rc != SQLITE_ROW && rc != SQLITE_DONE;
    if (failed) hostError_set(err, hostDgnDb_where(model) + ": " + hostDgnDb_error(file));
    // Reset rather than finalized, so the statement can be stepped again on the next call.
    sqlite3_reset(st);
    return failed ? HOST_ERROR : HOST_SUCCESS;
}

double hostPick_tolerance() { return state().tolerance; }

int hostPick_setTolerance(double masterUnits, std::string* err) {
    // Same rule as hostPick_locate: NaN and infinity are refused, 0 is allowed.
    if (!(masterUnits >= 0) || !std::isfinite(masterUnits)) {
        hostError_set(err, "the locate tolerance must be 0 or more");
        return HOST_ERROR;
    }
    state().tolerance = masterUnits;
    return HOST_SUCCESS;
}

// Restores every field, including the default tolerance and a generation of 0.
void hostPick_reset() { state() = PickState{}; }
