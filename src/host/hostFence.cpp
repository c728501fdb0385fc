/*
 * Holds at most one fence, a polygon kept in xy with z set to 0, and tells its callbacks when a
 * fence is defined or cleared. Ranges are tested against the fence only in x and y, using an
 * even-odd point test and segment intersection. The range tests answer false when no fence is
 * defined. Fence callbacks get ids from this module's own counter.
 */
#include "host/hostFence.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "host/hostStatus.h"

namespace {

// points is empty exactly when no fence is defined.
struct Fence {
    std::vector<HostPoint> points;
    std::vector<std::pair<int, std::function<void(bool)>>> callbacks;
    int nextId = 1;
};

Fence& fence() {
    static Fence f;
    return f;
}

// Works on a copy so a callback may remove itself.
void tell(bool defined) {
    auto cbs = fence().callbacks;
    for (auto& [id, fn] : cbs)
        if (fn) fn(defined);
}

// Even-odd ray cast toward +x. The straddle test keeps b.y - a.y from being zero. For a unit
// square and (0.5, 0.5), only the edge at x = 1 lies to the right, one flip, so inside. poly must
// not be empty, since size() - 1 would wrap.
bool pointInPolygon(double x, double y, const std::vector<HostPoint>& poly) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const HostPoint &a = poly[i], &b = poly[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// The z of (a - o) x (b - o): positive when b lies left of the line from o to a, zero when
// collinear.
double cross(const HostPoint& o, const HostPoint& a, const HostPoint& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// A bounding-box test only; it means "on the segment" just for a point already known to be
// collinear.
bool onSegment(const HostPoint& p, const HostPoint& a, const HostPoint& b) {
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y);
}

// A proper crossing needs each segment's ends strictly on opposite sides of the other; otherwise
// the segments meet only if a collinear endpoint lies within the other segment, so touching
// counts.
bool segmentsMeet(const HostPoint& p1, const HostPoint& p2, const HostPoint& q1, const HostPoint& q2) {
    double d1 = cross(q1, q2, p1), d2 = cross(q1, q2, p2), d3 = cross(p1, p2, q1), d4 = cross(p1, p2, q2);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    return (d1 == 0 && onSegment(p1, q1, q2)) || (d2 == 0 && onSegment(p2, q1, q2)) || (d3 == 0 && onSegment(q1, p1, p2)) ||
           (d4 == 0 && onSegment(q2, p1, p2));
}

std::vector<HostPoint> corners(const HostRange& r) {
    return {{r.low.x, r.low.y, 0}, {r.high.x, r.low.y, 0}, {r.high.x, r.high.y, 0}, {r.low.x, r.high.y, 0}};
}

// j starts at the last vertex, so the polygon's closing edge is tested too.
bool edgesCross(const std::vector<HostPoint>& box, const std::vector<HostPoint>& poly) {
    for (size_t i = 0; i < box.size(); ++i)
        for (size_t k = 0, j = poly.size() - 1; k < poly.size(); j = k++)
            if (segmentsMeet(box[i], box[(i + 1) % box.size()], poly[j], poly[k])) return true;
    return false;
}

}  // namespace

// Redefining a fence also tells the callbacks true, and z values are neither checked nor kept.
int hostFence_define(const std::vector<HostPoint>& polygon, std::string* err) {
    if (polygon.size() < 3) {
        if (err) *err = "a fence needs at least 3 points, " + std::to_string(polygon.size()) + " given";
        return HOST_ERROR;
    }
    for (auto& p : polygon)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            if (err) *err = "a fence point is not a finite number";
            return HOST_ERROR;
        }
    fence().points = polygon;
    for (auto& p : fence().points) p.z = 0;
    tell(true);
    return HOST_SUCCESS;
}

// Callbacks run only when a fence existed.
void hostFence_clear() {
    bool had = !fence().points.empty();
    fence().points.clear();
    if (had) tell(false);
}

bool hostFence_isDefined() { return !fence().points.empty(); }
const std::vector<HostPoint>& hostFence_points() { return fence().points; }

// Needs all corners inside, no proper edge crossing and no fence vertex strictly inside the
// rectangle; touching the boundary is allowed.
bool hostFence_rangeInside(const HostRange& range) {
    const auto& poly = fence().points;
    if (poly.size() < 3) return false;
    auto box = corners(range);
    for (auto& c : box)
        if (!pointInPolygon(c.x, c.y, poly)) return false;
    // All four corners inside; a concave fence may still cut through the rectangle.
    for (size_t i = 0; i < box.size(); ++i)
        for (size_t k = 0, j = poly.size() - 1; k < poly.size(); j = k++) {
            const HostPoint &a = box[i], &b = box[(i + 1) % box.size()];
            double d1 = cross(poly[j], poly[k], a), d2 = cross(poly[j], poly[k], b);
            double d3 = cross(a, b, poly[j]), d4 = cross(a, b, poly[k]);
            if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return false;
        }
    for (auto& p : poly)
        if (p.x > range.low.x && p.x < range.high.x && p.y > range.low.y && p.y < range.high.y) return false;
    return true;
}

bool hostFence_rangeOverlaps(const HostRange& range) { return hostFence_polygonOverlapsRange(fence().points, range); }

// True when a corner is inside the polygon, a vertex is in the rectangle with edges included, or
// the edges meet.
bool hostFence_polygonOverlapsRange(const std::vector<HostPoint>& poly, const HostRange& range) {
    if (poly.size() < 3) return false;
    auto box = corners(range);
    for (auto& c : box)
        if (pointInPolygon(c.x, c.y, poly)) return true;
    for (auto& p : poly)
        if (p.x >= range.low.x && p.x <= range.high.x && p.y >= range.low.y && p.y <= range.high.y) return true;
    return edgesCross(box, poly);
}

int hostFence_onChanged(std::function<void(bool)> fn) {
    auto& f = fence();
    f.callbacks.emplace_back(f.nextId, std::move(fn));
    return f.nextId++;
}

// An unknown id changes nothing.
void hostFence_removeCallback(int id) {
    auto& cbs = fence().callbacks;
    cbs.erase(std::remove_if(cbs.begin(), cbs.end(), [id](const auto& c) { return c.first == id; }), cbs.end());
}
