// One DXF entity into elements of the host's model (see hostDxfReadCtx.h).  Geometry is turned
// into units of resolution here; coordinates given in an entity's own plane (circles, arcs,
// texts, light polylines, inserts, hatches, solids) are carried into world coordinates.
#include <algorithm>
#include <cmath>
#include <limits>

#include "host/hostCell.h"
#include "host/hostDxfReadCtx.h"
#include "host/hostStatus.h"
#include "host/hostSymbStyle.h"
#include "host/hostSymbValues.h"
#include "host/hostText.h"

namespace hostDxfRead {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr size_t kNone = std::numeric_limits<size_t>::max();
// Points in one line string or shape: a longer polyline becomes a complex chain of pieces, so
// that each record stays well inside the largest record the host stores.
constexpr size_t kMaxPointsPerRecord = 4000;
// Copies one INSERT may place as an array; more is taken as a damaged count.
constexpr int64_t kMaxArrayCopies = 100000;

double deg(double rad) { return rad * 180.0 / kPi; }
double rad(double d) { return d * kPi / 180.0; }

HostPoint add(HostPoint a, HostPoint b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
HostPoint mul(HostPoint a, double k) { return {a.x * k, a.y * k, a.z * k}; }
HostPoint cross(HostPoint a, HostPoint b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double len(HostPoint a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
HostPoint unit(HostPoint a) {
    double l = len(a);
    return l > 0 ? mul(a, 1 / l) : HostPoint{1, 0, 0};
}

// The plane of an entity: its extrusion direction and the axes the arbitrary-axis rule gives it.
struct Ocs {
    HostPoint n{0, 0, 1}, ax{1, 0, 0}, ay{0, 1, 0};
    bool plain = true;     // (0, 0, 1): coordinates are world coordinates
    bool mirrored = false; // (0, 0, -1): the plane seen from below (x runs the other way)
};

Ocs ocsOf(HostPoint n) {
    Ocs o;
    if (len(n) == 0) return o;
    n = unit(n);
    o.n = n;
    o.plain = false;
    if (std::fabs(n.x) < 1e-12 && std::fabs(n.y) < 1e-12) {
        o.plain = n.z > 0;
        o.mirrored = n.z < 0;
    }
    if (o.plain) return o;
    HostPoint ax = (std::fabs(n.x) < 1.0 / 64 && std::fabs(n.y) < 1.0 / 64) ? cross({0, 1, 0}, n) : cross({0, 0, 1}, n);
    o.ax = unit(ax);
    o.ay = unit(cross(n, o.ax));
    return o;
}

HostPoint toWorld(const Ocs& o, HostPoint p) {
    if (o.plain) return p;
    return add(add(mul(o.ax, p.x), mul(o.ay, p.y)), mul(o.n, p.z));
}

// The orientation whose local x axis is `x` and local z axis `z` (both world directions).
void setQuat(HostElmInfo& e, HostPoint x, HostPoint z) {
    x = unit(x);
    z = unit(z);
    HostPoint y = unit(cross(z, x));
    x = cross(y, z);
    double m[3][3] = {{x.x, y.x, z.x}, {x.y, y.y, z.y}, {x.z, y.z, z.z}};
    double tr = m[0][0] + m[1][1] + m[2][2], w, qx, qy, qz;
    if (tr > 0) {
        double s = std::sqrt(tr + 1.0) * 2;
        w = 0.25 * s, qx = (m[2][1] - m[1][2]) / s, qy = (m[0][2] - m[2][0]) / s, qz = (m[1][0] - m[0][1]) / s;
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        double s = std::sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]) * 2;
        w = (m[2][1] - m[1][2]) / s, qx = 0.25 * s, qy = (m[0][1] + m[1][0]) / s, qz = (m[0][2] + m[2][0]) / s;
    } else if (m[1][1] > m[2][2]) {
        double s = std::sqrt(1.0 + m[1][1] - m[0][0] - m[2][2]) * 2;
        w = (m[0][2] - m[2][0]) / s, qx = (m[0][1] + m[1][0]) / s, qy = 0.25 * s, qz = (m[1][2] + m[2][1]) / s;
    } else {
        double s = std::sqrt(1.0 + m[2][2] - m[0][0] - m[1][1]) * 2;
        w = (m[1][0] - m[0][1]) / s, qx = (m[0][2] + m[2][0]) / s, qy = (m[1][2] + m[2][1]) / s, qz = 0.25 * s;
    }
    e.quat[0] = w, e.quat[1] = qx, e.quat[2] = qy, e.quat[3] = qz;
}

// Sets the orientation of an element turned by `angle` degrees in the plane of `o`: a rotation
// about z in a 2D model, a quaternion in a 3D one.  In a 2D model a mirrored plane turns the
// other way; the caller mirrors what lies in the plane (angles, sweeps).
void orient(const Ctx& c, const Ocs& o, double angle, HostElmInfo& e) {
    if (!c.is3d) {
        e.rotation = o.mirrored ? 180.0 - angle : angle;
        return;
    }
    double a = rad(angle);
    HostPoint x = add(mul(o.ax, std::cos(a)), mul(o.ay, std::sin(a)));
    setQuat(e, x, o.n);
    e.rotation = angle;
}

// The groups of one record.
struct Groups {
    Ctx& c;
    size_t b, e;
    size_t find(int code) const {
        for (size_t i = b + 1; i < e; ++i)
            if (c.code(i) == code) return i;
        return kNone;
    }
    bool has(int code) const { return find(code) != kNone; }
    double num(int code, double dflt) const {
        size_t i = find(code);
        return i == kNone ? dflt : c.num(i);
    }
    int64_t integer(int code, int64_t dflt) const {
        size_t i = find(code);
        return i == kNone ? dflt : c.integer(i);
    }
    std::string text(int code) const {
        size_t i = find(code);
        return i == kNone ? std::string() : c.text(i);
    }
    // The point of codes x, x+10, x+20 in drawing units (absent: 0).
    HostPoint point(int x) const {
        size_t ix = find(x), iy = find(x + 10), iz = find(x + 20);
        if (ix == kNone && iy != kNone) c.fail(iy, "group code " + std::to_string(x + 10) + " (y) without the " + std::to_string(x) + " (x) it belongs to");
        HostPoint p;
        if (ix != kNone) p.x = c.num(ix);
        if (iy != kNone) p.y = c.num(iy);
        if (iz != kNone) p.z = c.num(iz);
        return p;
    }
    uint32_t line() const { return c.line(b); }
    std::string name() const { return std::string(c.raw(b)); }
};

// The symbology and placement every entity has.
struct Common {
    uint32_t level = 0, colour = HOST_COLOUR_BYLEVEL, weight = HOST_WEIGHT_BYLEVEL, style = HOST_STYLE_BYLEVEL;
    bool paper = false, invisible = false;
    Ocs ocs;
};

Common readCommon(Ctx& c, const Groups& g) {
    Common k;
    std::string layer = "0";
    HostPoint n{0, 0, 1};
    bool hasTrue = false;
    for (size_t i = g.b + 1; i < g.e; ++i) {
        switch (c.code(i)) {
            case 8: layer = c.text(i); break;
            case 62: if (!hasTrue) k.colour = colourOf(c.integer(i)); break;
            case 420: {
                int64_t v = c.integer(i);
                k.colour = HOST_COLOUR_EXTENDED | (static_cast<uint32_t>(v) & HOST_COLOUR_RGB_MASK);
                hasTrue = true;
                break;
            }
            case 370: k.weight = weightOf(c, c.integer(i)); break;
            case 6: k.style = c.lineStyle(c.text(i)); break;
            case 67: k.paper = c.integer(i) == 1; break;
            case 60: k.invisible = c.integer(i) == 1; break;
            case 210: n.x = c.num(i); break;
            case 220: n.y = c.num(i); break;
            case 230: n.z = c.num(i); break;
            default: break;
        }
    }
    k.level = c.level(layer);
    k.ocs = ocsOf(n);
    return k;
}

HostElmInfo base(const Ctx& c, const Common& k, int type) {
    HostElmInfo e;
    e.type = type;
    e.level = k.level;
    e.colour = k.colour;
    e.weight = k.weight;
    e.style = k.style;
    e.properties = HOST_ELMPROP_SNAPPABLE | (c.is3d ? HOST_ELMPROP_3D : 0) | (k.invisible ? HOST_ELMPROP_INVISIBLE : 0);
    return e;
}

// A point in units of resolution: from the entity's plane into the world, flat in a 2D model.
HostPoint uor(const Ctx& c, const Ocs& o, HostPoint p) {
    HostPoint w = mul(toWorld(o, p), c.uor);
    if (!c.is3d) w.z = 0;
    return w;
}

struct Vertex {
    HostPoint p;        // in the entity's plane, drawing units
    double bulge = 0;
};

// An arc of the plane of `o`: centre and radius in drawing units, angles in degrees (the sweep
// counter-clockwise in that plane when positive).
HostElmInfo arcInPlane(const Ctx& c, const Common& k, HostPoint centre, double r, double start, double sweep) {
    HostElmInfo e = base(c, k, HOST_ELM_ARC);
    e.origin = uor(c, k.ocs, centre);
    e.primary = e.secondary = r * c.uor;
    if (!c.is3d && k.ocs.mirrored) {
        // Seen from above, the plane's x runs the other way: the arc runs clockwise from 180 - start.
        e.startAngle = 180.0 - start;
        e.sweepAngle = -sweep;
    } else {
        e.startAngle = start;
        e.sweepAngle = sweep;
    }
    orient(c, k.ocs, 0, e);
    if (!c.is3d) e.rotation = 0;
    return e;
}

// Line strings of at most kMaxPointsPerRecord points, each sharing its first point with the
// last of the one before.
std::vector<HostElmInfo> pieces(const HostElmInfo& proto, const std::vector<HostPoint>& pts) {
    std::vector<HostElmInfo> out;
    for (size_t s = 0; s + 1 < pts.size();) {
        size_t n = std::min(kMaxPointsPerRecord, pts.size() - s);
        HostElmInfo e = proto;
        e.type = n == 2 ? HOST_ELM_LINE : HOST_ELM_LINESTRING;
        e.points.assign(pts.begin() + static_cast<long>(s), pts.begin() + static_cast<long>(s + n));
        out.push_back(std::move(e));
        s += n - 1;
    }
    return out;
}

// A polyline of the plane of `k.ocs` with its bulges: a line string or shape, or a complex chain
// or shape of line strings and arcs.  False when it has fewer than two distinct places.
bool polyline(const Ctx& c, const Common& k, std::vector<Vertex> vs, bool closed, HostElmNode& out) {
    if (vs.empty()) return false;
    if (closed && vs.size() > 1 && vs.front().p == vs.back().p && vs.back().bulge == 0) vs.pop_back();
    bool bulges = false;
    size_t segs = closed ? vs.size() : vs.size() - 1;
    for (size_t i = 0; i < segs; ++i)
        if (vs[i].bulge != 0) bulges = true;
    HostElmInfo proto = base(c, k, HOST_ELM_LINESTRING);
    if (vs.size() == 1) {
        // A polyline of one vertex marks a place, as a point does.
        proto.type = HOST_ELM_LINE;
        proto.points = {uor(c, k.ocs, vs[0].p), uor(c, k.ocs, vs[0].p)};
        out.info = proto;
        return true;
    }
    if (!bulges) {
        std::vector<HostPoint> pts;
        for (auto& v : vs) pts.push_back(uor(c, k.ocs, v.p));
        if (closed && pts.size() >= 3 && pts.size() < kMaxPointsPerRecord) {
            pts.push_back(pts.front());
            proto.type = HOST_ELM_SHAPE;
            proto.points = std::move(pts);
            out.info = proto;
            return true;
        }
        if (closed) pts.push_back(pts.front());
        auto parts = pieces(proto, pts);
        if (parts.size() == 1) {
            out.info = parts[0];
            return true;
        }
        out.info = base(c, k, closed ? HOST_ELM_COMPLEXSHAPE : HOST_ELM_CHAIN);
        for (auto& p : parts) out.components.push_back({p, {}});
        return true;
    }
    out.info = base(c, k, closed ? HOST_ELM_COMPLEXSHAPE : HOST_ELM_CHAIN);
    std::vector<HostPoint> run;  // straight segments waiting to become a line string
    auto flush = [&]() {
        if (run.size() >= 2)
            for (auto& p : pieces(proto, run)) out.components.push_back({p, {}});
        run.clear();
    };
    for (size_t i = 0; i < segs; ++i) {
        const Vertex& a = vs[i];
        const Vertex& b = vs[(i + 1) % vs.size()];
        // A bulge too small to bend the segment measurably is a straight segment.
        if (std::fabs(a.bulge) < 1e-9 || (a.p.x == b.p.x && a.p.y == b.p.y)) {
            if (run.empty()) run.push_back(uor(c, k.ocs, a.p));
            run.push_back(uor(c, k.ocs, b.p));
            continue;
        }
        flush();
        // The bulge is the tangent of a quarter of the included angle, positive counter-clockwise.
        double bl = a.bulge, dx = b.p.x - a.p.x, dy = b.p.y - a.p.y, chord = std::hypot(dx, dy);
        double off = chord * (1 - bl * bl) / (4 * bl);
        HostPoint mid{(a.p.x + b.p.x) / 2, (a.p.y + b.p.y) / 2, a.p.z};
        HostPoint centre{mid.x - dy / chord * off, mid.y + dx / chord * off, a.p.z};
        double r = chord * (1 + bl * bl) / (4 * std::fabs(bl));
        double start = deg(std::atan2(a.p.y - centre.y, a.p.x - centre.x));
        double sweep = deg(4 * std::atan(bl));
        out.components.push_back({arcInPlane(c, k, centre, r, start, sweep), {}});
    }
    flush();
    if (out.components.size() == 1 && !closed) {
        HostElmNode only = out.components[0];
        out = only;
    }
    return true;
}

int nodeDepth(const std::vector<HostElmNode>& list) {
    int d = 0;
    for (auto& e : list) d = std::max(d, 1 + nodeDepth(e.components));
    return d;
}

size_t nodeCount(const std::vector<HostElmNode>& list) {
    size_t n = 0;
    for (auto& e : list) n += 1 + nodeCount(e.components);
    return n;
}

// Justification 0-14 of a TEXT's horizontal (72) and vertical (73) alignment.
uint16_t textJustification(int64_t h, int64_t v) {
    if (h == 3 || h == 5) return 2;
    if (h == 4) return 7;
    int col = h == 1 ? 1 : (h == 2 ? 2 : 0);
    int row = v == 3 ? 0 : (v == 2 ? 1 : 2);
    static const uint16_t table[3][3] = {{0, 1, 2}, {6, 7, 8}, {12, 13, 14}};
    return table[col][row];
}

uint16_t mtextJustification(int64_t a) {
    static const uint16_t table[10] = {0, 0, 6, 12, 1, 7, 13, 2, 8, 14};
    return a >= 1 && a <= 9 ? table[a] : 0;
}

void setTextStyle(Ctx& c, const std::string& name, HostElmInfo& e) {
    auto it = c.textStyles.find(hostText_lowered(name));
    if (it == c.textStyles.end()) {
        // The format's default style may be left out of a short file; another name is worth a word.
        if (!hostText_equalNoCase(name, "Standard")) c.note("text style '" + name + "' is used but not listed in the STYLE table; its texts have no text style");
        return;
    }
    e.textStyle = it->second;
    auto f = c.textStyleFonts.find(hostText_lowered(name));
    if (f != c.textStyleFonts.end()) e.font = f->second;
}

// TEXT, ATTRIB and ATTDEF drawn as a text.
HostElmInfo textOf(Ctx& c, const Groups& g, const Common& k, const std::string& value) {
    HostElmInfo e = base(c, k, HOST_ELM_TEXT);
    double h = g.num(40, 0), wf = g.num(41, 1), rot = g.num(50, 0);
    int64_t hj = g.integer(72, 0), vj = g.integer(g.name() == "TEXT" ? 73 : 74, 0);
    HostPoint p1 = g.point(10), p2 = g.has(11) ? g.point(11) : p1;
    HostPoint at = (hj != 0 || vj != 0) ? p2 : p1;
    e.text = hostDxfText_plain(value, &e.textFlags);
    e.height = h * c.uor;
    e.width = h * wf * c.uor;
    if (hj == 3 || hj == 5) {
        // Aligned and fitted texts fill the line between their two points.
        double d = std::hypot(p2.x - p1.x, p2.y - p1.y);
        size_t chars = 0;
        for (unsigned char ch : e.text) chars += (ch & 0xC0) != 0x80;
        if (d > 0 && chars > 0) {
            e.width = d / static_cast<double>(chars) * c.uor;
            if (hj == 3) e.height = e.width / (wf > 0 ? wf : 1);
            rot = deg(std::atan2(p2.y - p1.y, p2.x - p1.x));
        }
        at = p1;
    }
    e.justification = textJustification(hj, vj);
    e.slant = g.num(51, 0);
    e.origin = uor(c, k.ocs, at);
    orient(c, k.ocs, rot, e);
    setTextStyle(c, g.text(7).empty() ? "Standard" : g.text(7), e);
    return e;
}

// MTEXT: one text, or a text node with a text for each line.
HostElmNode mtextOf(Ctx& c, const Groups& g, const Common& k) {
    std::string raw;
    bool hasDir = false;
    for (size_t i = g.b + 1; i < g.e; ++i) {
        if (c.code(i) == 3 || c.code(i) == 1) raw += c.utf8(i);
        if (c.code(i) == 11) hasDir = true;
    }
    // The direction of the lines: a world vector (11/21/31), else the angle 50 in the plane.
    HostPoint x;
    if (hasDir) {
        x = g.point(11);
    } else {
        double a = rad(g.num(50, 0));
        x = add(mul(k.ocs.ax, std::cos(a)), mul(k.ocs.ay, std::sin(a)));
    }
    if (len(x) == 0) x = k.ocs.ax;
    x = unit(x);
    HostPoint down = unit(cross(x, k.ocs.n));  // from one line to the next
    std::vector<std::string> lines = hostDxfText_mtextLines(raw);
    double h = g.num(40, 0) * c.uor, factor = g.num(44, 1);
    // A multi-line text's insertion point is in world coordinates.
    HostPoint o = mul(g.point(10), c.uor);
    if (!c.is3d) o.z = 0;
    HostElmInfo t = base(c, k, HOST_ELM_TEXT);
    t.height = t.width = h;
    t.justification = mtextJustification(g.integer(71, 1));
    t.origin = o;
    t.rotation = deg(std::atan2(x.y, x.x));
    if (c.is3d) setQuat(t, x, k.ocs.n);
    setTextStyle(c, g.text(7).empty() ? "Standard" : g.text(7), t);
    if (lines.size() == 1) {
        t.text = lines[0];
        return {t, {}};
    }
    HostElmNode node;
    node.info = t;
    node.info.type = HOST_ELM_TEXTNODE;
    node.info.text.clear();
    // Line pitch of the format: 5/3 of the height times the spacing factor.
    double pitch = h * 5.0 / 3.0 * factor;
    node.info.lineSpacing = pitch - h;
    for (size_t i = 0; i < lines.size(); ++i) {
        HostElmInfo line = t;
        line.text = lines[i];
        HostPoint at = add(o, mul(down, pitch * static_cast<double>(i)));
        line.origin = c.is3d ? at : HostPoint{at.x, at.y, 0};
        node.components.push_back({line, {}});
    }
    return node;
}

// The vertices of a light polyline (code 10 starts a vertex; 20 and 42 belong to it).
std::vector<Vertex> lwVertices(Ctx& c, const Groups& g, double elevation) {
    std::vector<Vertex> vs;
    for (size_t i = g.b + 1; i < g.e; ++i) {
        int code = c.code(i);
        if (code == 10) {
            vs.push_back({{c.num(i), 0, elevation}, 0});
        } else if (code == 20 || code == 42) {
            if (vs.empty()) c.fail(i, "group code " + std::to_string(code) + " before the first vertex (group code 10)");
            if (code == 20) vs.back().p.y = c.num(i);
            else vs.back().bulge = c.num(i);
        }
    }
    int64_t count = g.integer(90, static_cast<int64_t>(vs.size()));
    if (count != static_cast<int64_t>(vs.size()))
        c.fail(g.b, "LWPOLYLINE gives " + std::to_string(count) + " vertices (group code 90) but has " + std::to_string(vs.size()));
    return vs;
}

// B-spline curve from control points; a spline given only by fit points becomes a curve
// through them.
bool splineOf(Ctx& c, const Groups& g, const Common& k, HostElmNode& out) {
    std::vector<HostPoint> poles, fits;
    for (size_t i = g.b + 1; i < g.e; ++i) {
        int code = c.code(i);
        if (code == 10 || code == 11) {
            (code == 10 ? poles : fits).push_back({c.num(i), 0, 0});
        } else if (code == 20 || code == 30 || code == 21 || code == 31) {
            auto& list = (code == 20 || code == 30) ? poles : fits;
            if (list.empty()) c.fail(i, "group code " + std::to_string(code) + " before the first point of its list");
            (code == 20 || code == 21 ? list.back().y : list.back().z) = c.num(i);
        }
    }
    int64_t flags = g.integer(70, 0), degree = g.integer(71, 3);
    int64_t nPoles = g.integer(73, static_cast<int64_t>(poles.size())), nFits = g.integer(74, static_cast<int64_t>(fits.size()));
    if (nPoles != static_cast<int64_t>(poles.size()))
        c.fail(g.b, "SPLINE gives " + std::to_string(nPoles) + " control points (group code 73) but has " + std::to_string(poles.size()));
    if (nFits != static_cast<int64_t>(fits.size()))
        c.fail(g.b, "SPLINE gives " + std::to_string(nFits) + " fit points (group code 74) but has " + std::to_string(fits.size()));
    if (degree < 1 || degree > 25) c.fail(g.find(71) == kNone ? g.b : g.find(71), "SPLINE degree " + std::to_string(degree) + " is not from 1 to 25");
    HostElmInfo e = base(c, k, HOST_ELM_BSPLINE);
    Ocs world;
    if (poles.size() >= 2) {
        for (auto& p : poles) e.points.push_back(uor(c, world, p));
        e.order = static_cast<uint16_t>(degree + 1);
        e.splineFlags = (flags & 1) ? 1 : 0;
        if (e.points.size() > kMaxPointsPerRecord) c.fail(g.b, "SPLINE has more than " + std::to_string(kMaxPointsPerRecord) + " control points");
    } else if (fits.size() >= 2) {
        e.type = HOST_ELM_CURVE;
        for (auto& p : fits) e.points.push_back(uor(c, world, p));
        if (e.points.size() > kMaxPointsPerRecord) c.fail(g.b, "SPLINE has more than " + std::to_string(kMaxPointsPerRecord) + " fit points");
    } else {
        return false;
    }
    out.info = e;
    return true;
}

uint16_t dimKind(int64_t type) {
    switch (type & 7) {
        case 0: case 1: return HOST_DIM_SIZE;
        case 2: case 5: return HOST_DIM_ANGLE;
        case 3: return HOST_DIM_DIAMETER;
        case 4: return HOST_DIM_RADIUS;
        case 6: return HOST_DIM_ORDINATE;
        default: return HOST_DIM_UNSPECIFIED;
    }
}

// One boundary path of a HATCH, read from the cursor on; the shape or complex shape it draws.
struct Cursor {
    Ctx& c;
    size_t i, e;
    size_t expect(int code, const char* what) {
        if (i >= e || c.code(i) != code)
            c.fail(i < e ? i : e - 1, std::string("HATCH: expected group code ") + std::to_string(code) + " (" + what + ")" +
                                         (i < e ? ", found " + std::to_string(c.code(i)) : ", found the end of the entity"));
        return i++;
    }
    bool at(int code) const { return i < e && c.code(i) == code; }
    double num(int code, const char* what) { return c.num(expect(code, what)); }
    // A count that must fit in what is left of the entity (each item takes at least `per` groups).
    int64_t count(int code, const char* what, int per) {
        size_t at = expect(code, what);
        int64_t n = c.integer(at);
        if (n < 0 || n > static_cast<int64_t>((e - i) / static_cast<size_t>(per) + 1))
            c.fail(at, std::string("HATCH: ") + what + " " + std::to_string(n) + " is more than the entity holds");
        return n;
    }
};

bool hatchPath(Ctx& c, Cursor& cur, const Common& k, double elevation, HostElmNode& out, int64_t& flags) {
    flags = cur.c.integer(cur.expect(92, "boundary path type"));
    std::vector<HostElmNode> parts;
    std::vector<Vertex> poly;
    bool isPoly = (flags & 2) != 0;
    if (isPoly) {
        bool hasBulge = cur.c.integer(cur.expect(72, "has bulge")) != 0;
        cur.c.integer(cur.expect(73, "is closed"));
        int64_t n = cur.count(93, "vertex count", 2);
        for (int64_t v = 0; v < n; ++v) {
            Vertex vx;
            vx.p.x = cur.num(10, "vertex x");
            vx.p.y = cur.num(20, "vertex y");
            vx.p.z = elevation;
            if (hasBulge && cur.at(42)) vx.bulge = cur.num(42, "bulge");
            poly.push_back(vx);
        }
    } else {
        int64_t n = cur.count(93, "edge count", 3);
        std::vector<HostPoint> run;  // connected line edges waiting to become a line string
        auto flushRun = [&]() {
            if (run.size() >= 2) {
                HostElmInfo ls = base(c, k, run.size() == 2 ? HOST_ELM_LINE : HOST_ELM_LINESTRING);
                for (auto& p : run) ls.points.push_back(uor(c, k.ocs, p));
                parts.push_back({ls, {}});
            }
            run.clear();
        };
        for (int64_t ed = 0; ed < n; ++ed) {
            int64_t kind = cur.c.integer(cur.expect(72, "edge type"));
            if (kind == 1) {
                HostPoint a{cur.num(10, "line start x"), cur.num(20, "line start y"), elevation};
                HostPoint b{cur.num(11, "line end x"), cur.num(21, "line end y"), elevation};
                if (!run.empty() && !(run.back() == a)) flushRun();
                if (run.empty()) run.push_back(a);
                run.push_back(b);
                continue;
            }
            flushRun();
            if (kind == 2) {
                HostPoint centre{cur.num(10, "arc centre x"), cur.num(20, "arc centre y"), elevation};
                double r = cur.num(40, "arc radius"), s = cur.num(50, "arc start angle"), en = cur.num(51, "arc end angle");
                bool ccw = cur.c.integer(cur.expect(73, "arc direction")) != 0;
                double sweep = en - s;
                while (sweep <= 0) sweep += 360;
                while (sweep > 360) sweep -= 360;
                // A clockwise edge gives its angles measured clockwise.
                HostElmInfo a = ccw ? arcInPlane(c, k, centre, r, s, sweep) : arcInPlane(c, k, centre, r, -s, -sweep);
                parts.push_back({a, {}});
            } else if (kind == 3) {
                HostPoint centre{cur.num(10, "ellipse centre x"), cur.num(20, "ellipse centre y"), elevation};
                HostPoint major{cur.num(11, "major axis x"), cur.num(21, "major axis y"), 0};
                double ratio = cur.num(40, "axis ratio"), s = cur.num(50, "start angle"), en = cur.num(51, "end angle");
                bool ccw = cur.c.integer(cur.expect(73, "direction")) != 0;
                double sweep = en - s;
                while (sweep <= 0) sweep += 360;
                while (sweep > 360) sweep -= 360;
                HostElmInfo a = arcInPlane(c, k, centre, len(major), ccw ? s : -s, ccw ? sweep : -sweep);
                a.secondary = a.primary * ratio;
                double ang = deg(std::atan2(major.y, major.x));
                if (!c.is3d) {
                    a.rotation = k.ocs.mirrored ? 180.0 - ang : ang;
                } else {
                    orient(c, k.ocs, ang, a);
                }
                parts.push_back({a, {}});
            } else if (kind == 4) {
                int64_t degree = cur.c.integer(cur.expect(94, "spline degree"));
                if (cur.at(73)) ++cur.i;
                if (cur.at(74)) ++cur.i;
                int64_t nk = cur.count(95, "knot count", 1), np = cur.count(96, "control point count", 2);
                for (int64_t q = 0; q < nk; ++q) cur.num(40, "knot");
                HostElmInfo sp = base(c, k, HOST_ELM_BSPLINE);
                for (int64_t q = 0; q < np; ++q) {
                    HostPoint p{cur.num(10, "control point x"), cur.num(20, "control point y"), elevation};
                    if (cur.at(42)) ++cur.i;
                    sp.points.push_back(uor(c, k.ocs, p));
                }
                if (cur.at(97)) {
                    int64_t nf = cur.count(97, "fit point count", 2);
                    for (int64_t q = 0; q < nf; ++q) cur.num(11, "fit point x"), cur.num(21, "fit point y");
                }
                while (cur.at(12) || cur.at(22) || cur.at(13) || cur.at(23)) ++cur.i;
                if (degree < 1 || degree > 25) cur.c.fail(cur.i - 1, "HATCH: spline edge degree " + std::to_string(degree) + " is not from 1 to 25");
                sp.order = static_cast<uint16_t>(degree + 1);
                if (sp.points.size() >= 2) parts.push_back({sp, {}});
            } else {
                c.fail(cur.i - 1, "HATCH: edge type " + std::to_string(kind) + " is none of 1 (line), 2 (arc), 3 (ellipse), 4 (spline)");
            }
        }
        if (parts.empty() && run.size() >= 3) {
            for (auto& p : run) poly.push_back({p, 0});
            run.clear();
        }
        flushRun();
    }
    // Source objects of an associative hatch: handles, not geometry.
    if (cur.at(97)) {
        int64_t n = cur.count(97, "source object count", 1);
        for (int64_t q = 0; q < n; ++q) cur.expect(330, "source object handle");
    }
    if (!poly.empty()) {
        if (!polyline(c, k, poly, true, out)) return false;
        if (out.info.type == HOST_ELM_CHAIN) out.info.type = HOST_ELM_COMPLEXSHAPE;
        if (out.info.type == HOST_ELM_LINESTRING || out.info.type == HOST_ELM_LINE) return false;
        return true;
    }
    if (parts.empty()) return false;
    out.info = base(c, k, HOST_ELM_COMPLEXSHAPE);
    out.components = std::move(parts);
    return true;
}

size_t hatchOf(Ctx& c, const Groups& g, const Common& k, std::vector<HostElmNode>& out) {
    HostPoint elev = g.point(10);
    Cursor cur{c, g.b + 1, g.e};
    // The header up to the path count; the paths follow it directly.
    size_t at91 = g.find(91);
    if (at91 == kNone) c.fail(g.b, "HATCH without its boundary path count (group code 91)");
    cur.i = at91;
    int64_t paths = cur.count(91, "boundary path count", 2);
    bool solid = g.integer(70, 0) == 1;
    std::vector<HostElmNode> shapes;
    for (int64_t p = 0; p < paths; ++p) {
        HostElmNode n;
        int64_t flags = 0;
        if (!hatchPath(c, cur, k, elev.z, n, flags)) continue;
        // A path that is neither an outer boundary (1) nor the outermost (16) is an island.
        if (paths > 1 && !(flags & (1 | 16))) n.info.properties |= HOST_ELMPROP_HOLE;
        shapes.push_back(std::move(n));
    }
    // The pattern after the paths: style, type, angle, scale, double flag, then its lines.
    double angle = 0, spacing = 0, angle2 = 0, spacing2 = 0;
    int lines = 0;
    bool gradient = false;
    for (size_t i = cur.i; i < g.e; ++i) {
        int code = c.code(i);
        if (code == 450) gradient = c.integer(i) != 0;
        if (code != 53) continue;
        // One pattern line: 53 angle, 43/44 base point, 45/46 offset to the next line.
        double a = c.num(i), ox = 0, oy = 0;
        for (size_t q = i + 1; q < g.e && c.code(q) != 53 && c.code(q) != 79; ++q) {
            if (c.code(q) == 45) ox = c.num(q);
            if (c.code(q) == 46) oy = c.num(q);
        }
        double s = std::fabs(-std::sin(rad(a)) * ox + std::cos(rad(a)) * oy);
        if (lines == 0) angle = a, spacing = s;
        else if (lines == 1 && std::fabs(a - angle) > 1e-9) angle2 = a, spacing2 = s;
        ++lines;
    }
    for (auto& s : shapes) {
        if (solid || gradient) {
            s.info.fillType = HOST_FILL_OPAQUE;
            s.info.fillColour = k.colour;
        } else if (spacing > 0) {
            s.info.patternKind = spacing2 > 0 ? HOST_PATTERN_CROSSHATCH : HOST_PATTERN_HATCH;
            s.info.patternSpacing = spacing * c.uor;
            s.info.patternAngle = angle;
            s.info.patternSpacing2 = spacing2 * c.uor;
            s.info.patternAngle2 = angle2;
        }
        out.push_back(std::move(s));
    }
    return shapes.size();
}

}  // namespace

uint32_t colourOf(int64_t aci) {
    if (aci < 0) aci = -aci;
    if (aci == 0) return HOST_COLOUR_BYCELL;
    if (aci >= 1 && aci <= 255) return static_cast<uint32_t>(aci);
    return HOST_COLOUR_BYLEVEL;
}

uint32_t weightOf(const Ctx& c, int64_t lw) {
    if (lw == -1) return HOST_WEIGHT_BYLEVEL;
    if (lw == -2) return HOST_WEIGHT_BYCELL;
    if (lw < 0) lw = c.lwDefault;
    static const int table[] = {0, 5, 9, 13, 15, 18, 20, 25, 30, 35, 40, 50, 53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
    // The nearest listed value, the thinner on a tie.
    uint32_t best = 0;
    for (uint32_t i = 0; i < sizeof table / sizeof table[0]; ++i)
        if (std::llabs(table[i] - lw) < std::llabs(table[best] - lw)) best = i;
    return best;
}

namespace {

// Mirrors a placed element in x (about the y axis through the origin), with its components: an
// arc or ellipse turned by theta and swept from s by w becomes one turned by -theta, swept from
// 180 - s by -w; a text keeps reading forwards at the mirrored angle.
void mirrorX(HostElmNode& n) {
    HostElmInfo& e = n.info;
    for (auto& p : e.points) p.x = -p.x;
    e.origin.x = -e.origin.x;
    e.rotation = -e.rotation;
    if (e.type == HOST_ELM_ARC) {
        e.startAngle = 180.0 - e.startAngle;
        e.sweepAngle = -e.sweepAngle;
    }
    if (e.type == HOST_ELM_CELL) {
        e.scale[0] = -e.scale[0];
        e.angles[2] = -e.angles[2];
    }
    for (auto& k : n.components) mirrorX(k);
}

}  // namespace

void placeBlock(Ctx& c, const Block& blk, HostElmNode& cell, size_t& used, size_t budget, size_t at) {
    // Copies of copies grow with every level: what they may add is bounded by the size of the
    // file, so a small file cannot ask for unbounded memory or time.
    used += nodeCount(blk.elements);
    if (used > budget)
        c.fail(at, "INSERT of block '" + blk.name + "': the blocks placed inside one another copy more than " + std::to_string(budget) +
                       " elements");
    if (nodeDepth(blk.elements) >= 32) c.fail(at, "INSERT of block '" + blk.name + "': cells nested deeper than 32 levels");
    HostCellDef def;
    def.name = blk.name;
    def.elements = blk.elements;
    double sx = cell.info.scale[0], sy = cell.info.scale[1], rot = cell.info.angles[2];
    // A placement mirrored in one axis mirrors the members first; mirrored in both it is a half turn.
    if ((sx < 0) != (sy < 0)) {
        for (auto& e : def.elements) mirrorX(e);
    } else if (sx < 0) {
        rot += 180;
    }
    double scale[3] = {std::fabs(sx), std::fabs(sy), std::fabs(cell.info.scale[2])};
    HostElmNode placed;
    std::string why;
    if (hostCell_buildInstance(def, cell.info.origin, scale, rot, c.is3d, placed, &why) != HOST_SUCCESS) c.fail(at, why);
    cell.components = std::move(placed.components);
}

size_t nextRecord(const Ctx& c, size_t i, size_t end) {
    for (++i; i < end; ++i)
        if (c.code(i) == 0) return i;
    return end;
}

size_t convertEntity(Ctx& c, size_t i, size_t end, bool inBlock, std::vector<HostElmNode>& out, std::vector<std::vector<Attr>>& attrs,
                     bool* paper) {
    size_t next = nextRecord(c, i, end);
    Groups g{c, i, next};
    std::string name = hostText_uppered(g.name());
    auto done = [&](HostElmNode n) {
        out.push_back(std::move(n));
        attrs.emplace_back();
    };
    if (name == "ATTDEF" && inBlock) return next;  // the block's tag set holds it
    static const char* const kSkipped[] = {"VERTEX", "SEQEND", "ATTRIB"};
    for (const char* s : kSkipped)
        if (name == s) {
            // A VERTEX, ATTRIB or SEQEND outside the polyline or insert it belongs to.
            c.fail(i, name + " without the POLYLINE or INSERT it belongs to");
        }
    Common k = readCommon(c, g);
    if (paper) *paper = k.paper;
    if (name == "LINE") {
        HostElmInfo e = base(c, k, HOST_ELM_LINE);
        Ocs world;
        e.points = {uor(c, world, g.point(10)), uor(c, world, g.point(11))};
        done({e, {}});
    } else if (name == "POINT") {
        HostElmInfo e = base(c, k, HOST_ELM_LINE);
        Ocs world;
        HostPoint p = uor(c, world, g.point(10));
        e.points = {p, p};
        done({e, {}});
    } else if (name == "CIRCLE" || name == "ARC") {
        HostPoint centre = g.point(10);
        double r = g.num(40, 0);
        if (!(r > 0)) {
            // Nothing to draw; the rest of the drawing is still worth reading.
            c.skip(name + " with a radius of 0 or less");
            return next;
        }
        if (name == "CIRCLE") {
            HostElmInfo e = base(c, k, HOST_ELM_ELLIPSE);
            e.origin = uor(c, k.ocs, centre);
            e.primary = e.secondary = r * c.uor;
            orient(c, k.ocs, 0, e);
            if (!c.is3d) e.rotation = 0;
            done({e, {}});
        } else {
            double s = g.num(50, 0), en = g.num(51, 360), sweep = en - s;
            while (sweep <= 0) sweep += 360;
            while (sweep > 360) sweep -= 360;
            done({arcInPlane(c, k, centre, r, s, sweep), {}});
        }
    } else if (name == "ELLIPSE") {
        HostPoint centre = g.point(10), major = g.point(11), n = k.ocs.n;
        double ratio = g.num(40, 1), t0 = g.num(41, 0), t1 = g.num(42, 2 * kPi);
        double a = len(major);
        if (!(a > 0)) {
            c.skip("ELLIPSE with a major axis of length 0");
            return next;
        }
        if (!(ratio > 0) || ratio > 1.000001) c.fail(g.b, "ELLIPSE axis ratio " + std::to_string(ratio) + " is not from 0 to 1 (group code 40)");
        double sweep = deg(t1 - t0);
        while (sweep <= 0) sweep += 360;
        while (sweep > 360 + 1e-9) sweep -= 360;
        bool full = std::fabs(sweep - 360) < 1e-9;
        HostElmInfo e = base(c, k, full ? HOST_ELM_ELLIPSE : HOST_ELM_ARC);
        Ocs world;
        e.origin = uor(c, world, centre);
        e.primary = a * c.uor;
        e.secondary = a * ratio * c.uor;
        e.startAngle = deg(t0);
        e.sweepAngle = sweep;
        if (c.is3d) {
            setQuat(e, major, n);
            e.rotation = deg(std::atan2(major.y, major.x));
        } else {
            e.rotation = deg(std::atan2(major.y, major.x));
            // Seen from below the plane, the ellipse runs the other way round.
            if (k.ocs.mirrored) e.startAngle = -deg(t1);
        }
        done({e, {}});
    } else if (name == "LWPOLYLINE") {
        HostElmNode n;
        if (polyline(c, k, lwVertices(c, g, g.num(38, 0)), (g.integer(70, 0) & 1) != 0, n)) done(n);
        else c.skip("LWPOLYLINE without vertices");
    } else if (name == "POLYLINE") {
        int64_t flags = g.integer(70, 0);
        std::vector<Vertex> vs;
        size_t j = next;
        for (; j < end && hostText_equalNoCase(c.raw(j), "VERTEX"); j = nextRecord(c, j, end)) {
            Groups v{c, j, nextRecord(c, j, end)};
            int64_t vf = v.integer(70, 0);
            if (vf & 16) continue;  // a spline frame point: the fitted vertices follow
            if (flags & (16 | 64)) continue;
            vs.push_back({v.point(10), v.num(42, 0)});
        }
        if (j >= end || !hostText_equalNoCase(c.raw(j), "SEQEND")) c.fail(i, "POLYLINE without its SEQEND");
        next = nextRecord(c, j, end);
        if (flags & 16) {
            c.skip("POLYLINE (polygon mesh)");
        } else if (flags & 64) {
            c.skip("POLYLINE (polyface mesh)");
        } else {
            Common kk = k;
            double elev = g.point(10).z;
            if (flags & 8) {
                kk.ocs = Ocs{};  // a 3D polyline's vertices are world coordinates
                for (auto& v : vs) v.bulge = 0;
            } else {
                for (auto& v : vs) v.p.z = elev;
            }
            HostElmNode n;
            if (polyline(c, kk, vs, (flags & 1) != 0, n)) done(n);
            else c.skip("POLYLINE without vertices");
        }
    } else if (name == "SPLINE") {
        HostElmNode n;
        if (splineOf(c, g, k, n)) done(n);
        else c.skip("SPLINE without points");
    } else if (name == "TEXT" || name == "ATTDEF") {
        if (name == "ATTDEF") {
            c.skip("ATTDEF outside a block");
        } else {
            size_t t = g.find(1);
            done({textOf(c, g, k, t == kNone ? std::string() : c.utf8(t)), {}});
        }
    } else if (name == "MTEXT") {
        done(mtextOf(c, g, k));
    } else if (name == "INSERT") {
        std::string blockName = g.text(2);
        size_t j = next;
        std::vector<Attr> tags;
        for (; j < end && hostText_equalNoCase(c.raw(j), "ATTRIB"); j = nextRecord(c, j, end)) {
            Groups a{c, j, nextRecord(c, j, end)};
            Attr t;
            t.set = blockName;
            t.tag = a.text(2);
            t.value = hostDxfText_plain(a.find(1) == kNone ? "" : c.utf8(a.find(1)), nullptr);
            t.displayed = (a.integer(70, 0) & 1) == 0;
            tags.push_back(t);
        }
        bool hadAttribs = j != next;
        if (hadAttribs || g.integer(66, 0) == 1) {
            if (j < end && hostText_equalNoCase(c.raw(j), "SEQEND")) j = nextRecord(c, j, end);
            else if (hadAttribs) c.fail(i, "INSERT with attributes without its SEQEND");
        }
        next = j;
        if (blockName.empty()) c.fail(i, "INSERT without the name of its block (group code 2)");
        auto bit = c.blocks.find(hostText_lowered(blockName));
        // Inside a block, the block placed may be defined further on: it is noted by name and
        // copied in once every block is read (hostDxfRead's expansion).
        if (bit == c.blocks.end() && !inBlock) c.fail(i, "INSERT of block '" + blockName + "', which the file does not define");
        // The tag set carries the block's name as its BLOCK record writes it.
        if (bit != c.blocks.end())
            for (auto& t : tags) t.set = bit->second.name;
        HostPoint at = g.point(10);
        double sx = g.num(41, 1), sy = g.num(42, 1), sz = g.num(43, 1), rot = g.num(50, 0);
        int64_t cols = g.integer(70, 1), rows = g.integer(71, 1);
        double dc = g.num(44, 0), dr = g.num(45, 0);
        if (cols < 1) cols = 1;
        if (rows < 1) rows = 1;
        if (cols * rows > kMaxArrayCopies)
            c.fail(i, "INSERT array of " + std::to_string(cols) + " x " + std::to_string(rows) + " copies is more than " +
                          std::to_string(kMaxArrayCopies));
        if (sx == 0 || sy == 0 || sz == 0) {
            c.skip("INSERT with a scale of 0");
            return next;
        }
        if (bit != c.blocks.end() && bit->second.elements.empty()) {
            c.skip("INSERT of an empty block");
            return next;
        }
        if (inBlock && !tags.empty()) c.skip("ATTRIB of an INSERT inside a block", static_cast<long>(tags.size()));
        if (!c.is3d && k.ocs.mirrored) {
            // Seen from above, a block placed in a mirrored plane is mirrored in x and turns the other way.
            sx = -sx;
            rot = -rot;
        }
        for (int64_t r = 0; r < rows; ++r)
            for (int64_t col = 0; col < cols; ++col) {
                double a = rad(rot), ox = static_cast<double>(col) * dc, oy = static_cast<double>(r) * dr;
                HostPoint p{at.x + ox * std::cos(a) - oy * std::sin(a), at.y + ox * std::sin(a) + oy * std::cos(a), at.z};
                HostElmNode n;
                n.info = base(c, k, HOST_ELM_CELL);
                n.info.name = bit == c.blocks.end() ? blockName : bit->second.name;
                n.info.origin = uor(c, k.ocs, p);
                n.info.scale[0] = sx, n.info.scale[1] = sy, n.info.scale[2] = sz;
                n.info.angles[2] = rot;
                // In a block the placement waits for the expansion; elsewhere the cell is built now.
                if (!inBlock) placeBlock(c, bit->second, n, c.written, c.writeBudget, g.b);
                out.push_back(std::move(n));
                attrs.push_back(inBlock ? std::vector<Attr>{} : tags);
            }
    } else if (name == "DIMENSION") {
        HostElmInfo e = base(c, k, HOST_ELM_DIMENSION);
        std::string style = g.text(3).empty() ? "Standard" : g.text(3);
        auto it = c.dimStyles.find(hostText_lowered(style));
        if (it == c.dimStyles.end()) {
            // A style the table does not list: made with the format's defaults, and said so.
            HostDimStyle d;
            d.name = style;
            d.textHeight = d.textWidth = 0.18 * c.uor;
            d.termWidth = d.termHeight = 0.18 * c.uor;
            d.extOffset = 0.0625 * c.uor;
            d.extOverlap = 0.18 * c.uor;
            std::string why;
            if (hostSymbStyle_addDimStyle(c.file, d, &why) != HOST_SUCCESS) c.fail(i, "dimension style '" + style + "': " + why);
            it = c.dimStyles.emplace(hostText_lowered(style), d.id).first;
            c.note("dimension style '" + style + "' is used but not listed in the DIMSTYLE table; it was made with the format's defaults");
        }
        e.dimStyle = it->second;
        int64_t type = g.integer(70, 0);
        e.dimType = dimKind(type);
        size_t t = g.find(1);
        if (t != kNone && !c.raw(t).empty() && c.raw(t) != "<>") e.dimFlags = 1;
        Ocs world;
        for (int code : {13, 14, 15, 16, 10})
            if (g.has(code)) e.points.push_back(uor(c, world, g.point(code)));
        if (e.points.empty()) e.points.push_back(uor(c, world, HostPoint{}));
        done({e, {}});
    } else if (name == "LEADER") {
        // A leader is a dimension of the kind the model has for it: its vertices and its style.
        HostElmInfo e = base(c, k, HOST_ELM_DIMENSION);
        e.dimType = HOST_DIM_LEADER;
        std::vector<HostPoint> pts;
        for (size_t q = g.b + 1; q < g.e; ++q) {
            int code = c.code(q);
            if (code == 10) {
                pts.push_back({c.num(q), 0, 0});
            } else if (code == 20 || code == 30) {
                if (pts.empty()) c.fail(q, "group code " + std::to_string(code) + " before the first vertex (group code 10)");
                (code == 20 ? pts.back().y : pts.back().z) = c.num(q);
            }
        }
        int64_t count = g.integer(76, static_cast<int64_t>(pts.size()));
        if (count != static_cast<int64_t>(pts.size()))
            c.fail(g.b, "LEADER gives " + std::to_string(count) + " vertices (group code 76) but has " + std::to_string(pts.size()));
        if (pts.size() > kMaxPointsPerRecord) c.fail(g.b, "LEADER has more than " + std::to_string(kMaxPointsPerRecord) + " vertices");
        if (pts.empty()) {
            c.skip("LEADER without vertices");
            return next;
        }
        Ocs world;
        for (auto& p : pts) e.points.push_back(uor(c, world, p));
        std::string style = g.text(3).empty() ? "Standard" : g.text(3);
        auto it = c.dimStyles.find(hostText_lowered(style));
        if (it != c.dimStyles.end()) e.dimStyle = it->second;
        else c.note("dimension style '" + style + "' of a LEADER is not listed in the DIMSTYLE table; the leader has none");
        done({e, {}});
    } else if (name == "HATCH") {
        if (hatchOf(c, g, k, out) == 0) c.skip("HATCH without a boundary");
        while (attrs.size() < out.size()) attrs.emplace_back();
    } else if (name == "SOLID" || name == "TRACE" || name == "3DFACE") {
        bool face = name == "3DFACE";
        HostPoint p[4] = {g.point(10), g.point(11), g.point(12), g.point(13)};
        if (!g.has(13)) p[3] = p[2];
        Ocs plane = face ? Ocs{} : k.ocs;
        // A solid's outline runs 1, 2, 4, 3; a face's 1, 2, 3, 4.  A repeated last corner makes a triangle.
        std::vector<HostPoint> ring = face ? std::vector<HostPoint>{p[0], p[1], p[2]} : std::vector<HostPoint>{p[0], p[1], p[3]};
        if (!(p[3] == p[2])) ring.insert(ring.end(), face ? p[3] : p[2]);
        HostElmInfo e = base(c, k, HOST_ELM_SHAPE);
        for (auto& q : ring) e.points.push_back(uor(c, plane, q));
        e.points.push_back(e.points.front());
        if (!face) {
            e.fillType = HOST_FILL_OPAQUE;
            e.fillColour = k.colour;
        }
        done({e, {}});
    } else {
        c.skip(name.empty() ? "(an entity without a name)" : name);
    }
    return next;
}

}  // namespace hostDxfRead
