/*
 * Encodes the element model's HostElmInfo into little-endian element records, and checks and
 * decodes such records again. A record is a header (longer for graphic elements), then type data
 * laid out per element type, then an optional element properties block for fill, pattern and
 * line-style scale, then a run of attribute linkages. The header gives the record size and the
 * start of the linkages as counts of 16-bit words. hostElm_encode writes through Writer and
 * computes the range of laid-out types with hostElm_computeRange. hostElm_decode runs
 * hostElm_check first and then reads through Reader, whose first failure turns every later read
 * into a zero.
 */
#include "host/hostElm.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "host/hostError.h"
#include "host/hostStatus.h"
#include "host/hostSymb.h"
#include "host/hostSymbStyle.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- writing ----

struct Writer {
    // The record being built. Every method appends, so the fields come out in call order.
    std::vector<uint8_t>& b;
    explicit Writer(std::vector<uint8_t>& out) : b(out) {}
    // Each write grows the buffer and then stores through the hostElm_put helpers, least
    // significant byte first.
    void u16(uint16_t v) {
        size_t o = b.size();
        b.resize(o + 2);
        hostElm_put16(b.data(), o, v);
    }
    void u32(uint32_t v) {
        size_t o = b.size();
        b.resize(o + 4);
        hostElm_put32(b.data(), o, v);
    }
    void u64(uint64_t v) {
        size_t o = b.size();
        b.resize(o + 8);
        hostElm_put64(b.data(), o, v);
    }
    void d(double v) {
        size_t o = b.size();
        b.resize(o + 8);
        hostElm_putDouble(b.data(), o, v);
    }
    // 2D records hold only x and y; z is neither written here nor read back in readPoint.
    void point(const HostPoint& p, bool is3d) {
        d(p.x);
        d(p.y);
        if (is3d) d(p.z);
    }
    // A string is a 16-bit byte count and its bytes, with no terminator. Callers pad afterwards
    // where a whole word is needed.
    bool str(const std::string& s, const char* what, std::string* err) {
        if (s.size() > 0xFFFF) {
            hostError_set(err, std::string(what) + " is longer than 65535 bytes");
            return false;
        }
        u16(static_cast<uint16_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return true;
    }
    void pad() {
        // Records are measured in 16-bit words, so data of odd length gets one zero byte.
        if (b.size() % 2) b.push_back(0);
    }
};

// 3D elements store a quaternion of four doubles, 2D elements a single rotation in degrees;
// matFromQuat and matFromAngle turn them into matrices.
void writeOrientation(Writer& w, const HostElmInfo& in, bool is3d) {
    if (is3d) {
        for (double q : in.quat) w.d(q);
    } else {
        w.d(in.rotation);
    }
}

// ---- reading ----

struct Reader {
    const uint8_t* p;
    size_t pos;
    // The limit for every read: the start of the attribute linkages, narrowed by readProperties to
    // the end of the properties block.
    size_t end;
    std::string* err;
    // Once false, every read returns zero and leaves pos, so a decoder can read a whole layout and
    // check ok once at the end.
    bool ok = true;
    bool need(size_t n, const char* what) {
        if (!ok) return false;
        // pos > end guards the subtraction, and comparing end - pos with n means pos + n is never
        // formed and cannot overflow.
        if (pos > end || end - pos < n) return overrun(what);
        return true;
    }
    // The failures are out of line, so the reads themselves stay small enough to inline.
    [[gnu::noinline, gnu::cold]] bool overrun(const char* what) {
        ok = false;
        hostError_set(err, std::string(what) + " at byte " + std::to_string(pos) + " runs past the type data, which ends at byte " +
                        std::to_string(end));
        return false;
    }
    [[gnu::noinline, gnu::cold]] bool countOverrun(size_t count, const char* what) {
        ok = false;
        hostError_set(err, std::string(what) + " count " + std::to_string(count) + " at byte " + std::to_string(pos) +
                        " does not fit in the type data, which ends at byte " + std::to_string(end));
        return false;
    }
    uint16_t u16(const char* what) {
        if (!need(2, what)) return 0;
        uint16_t v = hostElm_get16(p, pos);
        pos += 2;
        return v;
    }
    uint32_t u32(const char* what) {
        if (!need(4, what)) return 0;
        uint32_t v = hostElm_get32(p, pos);
        pos += 4;
        return v;
    }
    uint64_t u64(const char* what) {
        if (!need(8, what)) return 0;
        uint64_t v = hostElm_get64(p, pos);
        pos += 8;
        return v;
    }
    double d(const char* what) {
        if (!need(8, what)) return 0;
        double v = hostElm_getDouble(p, pos);
        pos += 8;
        return v;
    }
    // Into the caller's string, which keeps its room from one element to the next.
    void str(std::string& out, const char* what) {
        uint16_t n = u16(what);
        // With a length that runs past the end, the string is emptied and ok is already false; pos
        // does not move.
        if (!need(n, what)) return out.clear();
        out.assign(reinterpret_cast<const char*>(p + pos), n);
        pos += n;
    }
    // A count of items of itemBytes each must fit in what is left.
    bool countFits(size_t count, size_t itemBytes, const char* what) {
        if (!ok) return false;
        size_t left = pos <= end ? end - pos : 0;
        // Dividing, rather than multiplying count by itemBytes, keeps a huge count from
        // overflowing. Example: with 100 bytes left and 3D points of 24 bytes, at most 4 fit.
        if (itemBytes && count > left / itemBytes) return countOverrun(count, what);
        return true;
    }
};

// Points are read straight into their places: a point read into a temporary and copied
// stalled the copy on its own stores.
void readPoint(Reader& r, HostPoint& pt, bool is3d, const char* what) {
    pt.x = r.d(what);
    pt.y = r.d(what);
    if (is3d) pt.z = r.d(what);
}

// count points, which the caller has found to fit.
void readPoints(Reader& r, std::vector<HostPoint>& points, size_t count, bool is3d, const char* what) {
    // resize keeps the vector's capacity, so decoding into the same HostElmInfo reuses it.
    points.resize(count);
    for (HostPoint& pt : points) readPoint(r, pt, is3d, what);
}

void readOrientation(Reader& r, HostElmInfo& out, bool is3d) {
    if (is3d) {
        for (double& q : out.quat) q = r.d("orientation");
    } else {
        out.rotation = r.d("rotation");
    }
}

// ---- element properties block ----

bool writeProperties(Writer& w, const HostElmInfo& in, std::string* err) {
    // A block is written only when something differs from the defaults: a fill, a pattern or a
    // non-zero line-style scale. Otherwise nothing is added.
    uint16_t present = 0;
    if (in.fillType != HOST_FILL_NONE) present |= HOST_ELMXP_FILL;
    if (in.patternKind != HOST_PATTERN_NONE) present |= HOST_ELMXP_PATTERN;
    if (in.lineStyleScale != 0) present |= HOST_ELMXP_STYLESCALE;
    if (!present) return true;
    // Fill and patterns are refused on an element hostElm_isClosed does not accept, such as an
    // open B-spline.
    if ((present & (HOST_ELMXP_FILL | HOST_ELMXP_PATTERN)) && !hostElm_isClosed(in)) {
        hostError_set(err, hostElm_typeName(in.type) + " is not a closed element and cannot carry " +
                        (present & HOST_ELMXP_FILL ? "fill" : "a pattern"));
        return false;
    }
    if (in.fillType > HOST_FILL_OUTLINE) {
        hostError_set(err, "fill type " + std::to_string(in.fillType) + " is not one of 0-2");
        return false;
    }
    if (in.patternKind > HOST_PATTERN_CELL) {
        hostError_set(err, "pattern kind " + std::to_string(in.patternKind) + " is not one of 0-3");
        return false;
    }
    if (in.patternKind == HOST_PATTERN_CELL && in.patternCell.empty()) {
        hostError_set(err, "a cell pattern needs the name of its pattern cell");
        return false;
    }
    // Where the block begins, so its length in words can be stored into its second word once the
    // block is complete.
    size_t start = w.b.size();
    w.u16(present);
    w.u16(0);  // length, below
    if (present & HOST_ELMXP_FILL) {
        w.u16(in.fillType);
        // A zero word, which readProperties reads and drops.
        w.u16(0);
        w.u32(in.fillColour);
    }
    if (present & HOST_ELMXP_PATTERN) {
        w.u16(in.patternKind);
        w.u16(0);
        w.d(in.patternSpacing);
        w.d(in.patternAngle);
        w.d(in.patternSpacing2);
        w.d(in.patternAngle2);
        w.d(in.patternScale);
        if (!w.str(in.patternCell, "pattern cell name", err)) return false;
        // Pads after the cell name so the line-style scale and the block length stay in whole
        // words.
        w.pad();
    }
    if (present & HOST_ELMXP_STYLESCALE) w.d(in.lineStyleScale);
    // The length counts the whole block, its two header words included. Example: fill alone is 4 +
    // 8 = 12 bytes, 6 words.
    size_t words = (w.b.size() - start) / 2;
    if (words > 0xFFFF) {
        hostError_set(err, "element properties are longer than 65535 words");
        return false;
    }
    hostElm_put16(w.b.data(), start + 2, static_cast<uint16_t>(words));
    return true;
}

// ---- geometry ----

struct Mat3 {
    double m[3][3];
};

// Rotation matrix of the quaternion (w, x, y, z), normalised first. A zero, NaN or infinite norm
// falls back to the identity, so an all-zero quat means no rotation.
Mat3 matFromQuat(const double q[4]) {
    double w = q[0], x = q[1], y = q[2], z = q[3];
    double n = std::sqrt(w * w + x * x + y * y + z * z);
    if (!(n > 0) || !std::isfinite(n)) n = 1, w = 1, x = y = z = 0;
    w /= n, x /= n, y /= n, z /= n;
    // The columns are the rotated x, y and z axes; addArc and the text range take the first two as
    // the element's own axes.
    Mat3 r{{{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
            {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
            {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}}};
    return r;
}

// Rotation about z for 2D elements. Example: 90 degrees gives c = 0 (to rounding) and s = 1, so
// the x axis maps to (0, 1, 0).
Mat3 matFromAngle(double degrees) {
    double a = degrees * kPi / 180.0, c = std::cos(a), s = std::sin(a);
    Mat3 r{{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
    return r;
}

Mat3 orientationOf(const HostElmInfo& in, bool is3d) { return is3d ? matFromQuat(in.quat) : matFromAngle(in.rotation); }

struct Box {
    // Stays false until the first point, which sets both corners. A Box with no point added leaves
    // r as HostRange's default.
    bool any = false;
    HostRange r;
    void add(const HostPoint& p) {
        if (!any) {
            r.low = r.high = p;
            any = true;
            return;
        }
        r.low.x = std::min(r.low.x, p.x), r.low.y = std::min(r.low.y, p.y), r.low.z = std::min(r.low.z, p.z);
        r.high.x = std::max(r.high.x, p.x), r.high.y = std::max(r.high.y, p.y), r.high.z = std::max(r.high.z, p.z);
    }
};

HostPoint flat(HostPoint p, bool is3d) {
    // z is forced to 0 for 2D elements, so a z left in the data never enters their range.
    if (!is3d) p.z = 0;
    return p;
}

// Extent of an elliptical arc: the end points and every axis extreme that lies on the sweep.
void addArc(Box& box, const HostPoint& o, const Mat3& m, double a, double b, double start, double sweep, bool is3d) {
    // u and v are the element's x and y axes scaled by the primary and secondary radii; the point
    // at parameter t is o + u cos t + v sin t.
    double u[3] = {m.m[0][0] * a, m.m[1][0] * a, m.m[2][0] * a};
    double v[3] = {m.m[0][1] * b, m.m[1][1] * b, m.m[2][1] * b};
    auto at = [&](double t) {
        HostPoint p{o.x + u[0] * std::cos(t) + v[0] * std::sin(t), o.y + u[1] * std::cos(t) + v[1] * std::sin(t),
                    o.z + u[2] * std::cos(t) + v[2] * std::sin(t)};
        return flat(p, is3d);
    };
    double s = start * kPi / 180.0, w = sweep * kPi / 180.0;
    // A sweep of a full turn, to within 1e-12 radians, takes all six extremes without the interval
    // test.
    bool full = std::fabs(w) >= 2 * kPi - 1e-12;
    box.add(at(s));
    box.add(at(s + w));
    for (int i = 0; i < 3; ++i) {
        // On coordinate i the derivative -u sin t + v cos t is zero at t0 = atan2(v, u) and at t0
        // + pi, where that coordinate reaches its maximum and minimum.
        double t0 = std::atan2(v[i], u[i]);
        for (double t : {t0, t0 + kPi}) {
            bool on = full;
            if (!on) {
                // Measuring from the lower of the two end angles also covers a negative sweep.
                // Example: an unrotated circle swept from 0 to 90 degrees: x peaks at t = 0, which
                // is on the sweep; t = pi is not, so only the right extreme joins the two end
                // points.
                double lo = std::min(s, s + w), span = std::fabs(w);
                double rel = std::fmod(t - lo, 2 * kPi);
                if (rel < 0) rel += 2 * kPi;
                on = rel <= span;
            }
            if (on) box.add(at(t));
        }
    }
}

// Counts characters by skipping continuation bytes (10xxxxxx), so a two-byte degree sign widens
// the text box by one character.
size_t utf8Count(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

// ---- byte access ----

void hostElm_put16(uint8_t* p, size_t o, uint16_t v) {
    // Values are written byte by byte, least significant first, so the layout depends neither on
    // the host's byte order nor on alignment.
    p[o] = static_cast<uint8_t>(v);
    p[o + 1] = static_cast<uint8_t>(v >> 8);
}
void hostElm_put32(uint8_t* p, size_t o, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[o + i] = static_cast<uint8_t>(v >> (8 * i));
}
void hostElm_put64(uint8_t* p, size_t o, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[o + i] = static_cast<uint8_t>(v >> (8 * i));
}
// A double is stored as its IEEE bit pattern, copied out with memcpy.
void hostElm_putDouble(uint8_t* p, size_t o, double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    hostElm_put64(p, o, u);
}

// The size word counts 16-bit words, so it is doubled. Null or fewer than 8 bytes give 0.
size_t hostElm_recordBytes(const uint8_t* bytes, size_t n) {
    if (!bytes || n < 8) return 0;
    return static_cast<size_t>(hostElm_get32(bytes, HOST_ELM_OFS_SIZE)) * 2;
}
bool hostElm_isGraphic(const uint8_t* bytes) { return hostElm_get16(bytes, HOST_ELM_OFS_FLAGS) & HOST_ELMFLAG_GRAPHIC; }
// Only graphic records carry the properties word, so a non-graphic record is never 3D.
bool hostElm_is3d(const uint8_t* bytes) {
    return hostElm_isGraphic(bytes) && (hostElm_get32(bytes, HOST_ELM_OFS_PROPS) & HOST_ELMPROP_3D);
}

// ---- types ----

bool hostElm_isLaidOutType(int t) {
    // Types whose range encode computes and which may carry an element properties block. Type 66
    // is on the list but is encoded and decoded as raw bytes.
    switch (t) {
        case 2: case 3: case 4: case 6: case 7: case 11: case 12: case 14: case 15: case 16: case 17: case 22:
        case 27: case 33: case 34: case 35: case 37: case 66:
            return true;
        default:
            return false;
    }
}

// Any type from 1 to 127 is accepted; only some have a name or a layout here.
bool hostElm_isKnownType(int t) { return t >= 1 && t <= 127; }

bool hostElm_isClosed(const HostElmInfo& in) {
    switch (in.type) {
        case HOST_ELM_SHAPE: case HOST_ELM_COMPLEXSHAPE: case HOST_ELM_ELLIPSE: return true;
        // A B-spline counts as closed only with bit 0 of its flags set.
        case HOST_ELM_BSPLINE: return (in.splineFlags & 1) != 0;
        default: return false;
    }
}

namespace {
// Indexed by numeric value: 0 none, 1 opaque, 2 outline, the range writeProperties and
// readProperties enforce.
const char* const kFillNames[] = {"none", "opaque", "outline"};
const char* const kPatternNames[] = {"none", "hatch", "crossHatch", "cell"};
const char* const kFrameNames[] = {"none", "line", "box", "rotatedBox", "circle", "capsule", "hexagon", "rotatedHexagon",
                                   "triangle", "pentagon", "octagon"};
const char* const kDimKindNames[] = {"unspecified", "size", "location", "angle", "arc", "radius", "diameter",
                                     "ordinate", "centreMark", "label", "note", "leader"};

template <size_t N>
std::string nameOf(const char* const (&names)[N], uint16_t v) {
    // A value beyond the table gives an empty name instead of reading past it.
    return v < N ? names[v] : std::string();
}
template <size_t N>
int numberOf(const char* const (&names)[N], const std::string& name) {
    // Exact, case-sensitive match; -1 for a name not in the table.
    for (size_t i = 0; i < N; ++i)
        if (name == names[i]) return static_cast<int>(i);
    return -1;
}
}  // namespace

std::string hostElm_fillName(uint16_t v) { return nameOf(kFillNames, v); }
int hostElm_fillFromName(const std::string& n) { return numberOf(kFillNames, n); }
std::string hostElm_patternName(uint16_t v) { return nameOf(kPatternNames, v); }
int hostElm_patternFromName(const std::string& n) { return numberOf(kPatternNames, n); }
std::string hostElm_frameName(uint16_t v) { return nameOf(kFrameNames, v); }
int hostElm_frameFromName(const std::string& n) { return numberOf(kFrameNames, n); }
std::string hostElm_dimKindName(uint16_t v) { return nameOf(kDimKindNames, v); }
int hostElm_dimKindFromName(const std::string& n) { return numberOf(kDimKindNames, n); }

// Cell, text node, complex chain, complex shape and shared-cell definition, the types whose type
// data begins with componentWords and componentCount.
bool hostElm_isComplexType(int t) { return t == 2 || t == 7 || t == 12 || t == 14 || t == 34; }

std::string hostElm_typeName(int t) {
    switch (t) {
        case 1: return "Library Cell";
        case 2: return "Cell";
        case 3: return "Line";
        case 4: return "Line String";
        // Shape and complex shape share a name.
        case 6: case 14: return "Shape";
        case 7: return "Text Node";
        case 11: return "Curve";
        case 12: return "Complex Chain";
        case 13: return "Conic";
        case 15: return "Ellipse";
        case 16: return "Arc";
        case 17: return "Text";
        case 18: return "Surface";
        case 19: return "Solid";
        case 23: return "Cone";
        case 24: return "BSpline Surface";
        case 27: return "Bspline Curve";
        case 33: return "Dimension";
        case 34: return "Shared Cell Definition";
        case 35: return "Shared Cell Instance";
        case 37: return "Tag";
        case 105: return "Mesh";
        case 106: return "Extended Element";
        default: return "Element Type " + std::to_string(t);
    }
}

namespace {
struct TypeKey {
    int type;
    const char* key;
};
// Keys of the text form. hostElm_typeKey gives "opaque" for a type not listed, and
// hostElm_typeFromKey gives 0, which is no valid type, for an unknown key.
constexpr TypeKey kTypeKeys[] = {
    {2, "cell"}, {3, "line"}, {4, "lineString"}, {6, "shape"}, {7, "textNode"}, {11, "curve"},
    {12, "complexChain"}, {14, "complexShape"}, {15, "ellipse"}, {16, "arc"}, {17, "text"},
    {22, "pointString"}, {27, "bsplineCurve"}, {33, "dimension"}, {34, "sharedCellDefinition"},
    {35, "sharedCell"}, {37, "tag"}, {66, "applicationData"},
};
}  // namespace

int hostElm_typeFromKey(const std::string& key) {
    for (auto& k : kTypeKeys)
        if (key == k.key) return k.type;
    return 0;
}

std::string hostElm_typeKey(int type) {
    for (auto& k : kTypeKeys)
        if (type == k.type) return k.key;
    return "opaque";
}

// ---- encode ----

int hostElm_encode(const HostElmInfo& in, std::vector<uint8_t>& out, std::string* err) {
    // The record is built in out and is complete only once the size and attribute words are stored
    // at the end.
    out.clear();
    if (in.type < 1 || in.type > 127 || !hostElm_isKnownType(in.type)) {
        hostError_set(err, "unknown element type " + std::to_string(in.type));
        return HOST_ERROR;
    }
    bool laidOut = hostElm_isLaidOutType(in.type);
    // For laid-out types the graphic bit follows from the type (all but application data are
    // graphic), and in.graphic is ignored; hostElm_check refuses any other combination on reading.
    bool graphic = laidOut ? in.type != HOST_ELM_APPDATA : in.graphic;
    // The 3D flag counts only on graphic elements, which alone hold the properties word.
    bool is3d = graphic && (in.properties & HOST_ELMPROP_3D);
    out.reserve(256);
    // The header starts zero-filled; the size and attribute words stay zero until they are filled
    // in last.
    out.resize(graphic ? HOST_ELM_DISPLAY_BYTES : HOST_ELM_HEADER_BYTES, 0);
    uint8_t* h = out.data();
    // Only the bookkeeping bits of in.bookkeeping are kept; the graphic and locked bits come from
    // their own fields.
    uint16_t flags = static_cast<uint16_t>((in.bookkeeping & HOST_ELMFLAG_BOOKKEEPING) | (graphic ? HOST_ELMFLAG_GRAPHIC : 0) |
                                           (in.locked ? HOST_ELMFLAG_LOCKED : 0));
    hostElm_put16(h, HOST_ELM_OFS_TYPE, static_cast<uint16_t>(in.type));
    hostElm_put16(h, HOST_ELM_OFS_FLAGS, flags);
    hostElm_put32(h, HOST_ELM_OFS_LEVEL, in.level);
    hostElm_put64(h, HOST_ELM_OFS_ID, in.id);
    hostElm_putDouble(h, HOST_ELM_OFS_MTIME, in.modTime);
    // Laid-out types get a range computed from their geometry; other types keep in.range as given.
    HostRange range = laidOut ? hostElm_computeRange(in) : in.range;
    if (graphic) {
        hostElm_put32(h, HOST_ELM_OFS_GGROUP, in.graphicGroup);
        hostElm_put32(h, HOST_ELM_OFS_PRIORITY, static_cast<uint32_t>(in.priority));
        hostElm_put32(h, HOST_ELM_OFS_PROPS, in.properties);
        hostElm_put32(h, HOST_ELM_OFS_STYLE, in.style);
        hostElm_put32(h, HOST_ELM_OFS_WEIGHT, in.weight);
        hostElm_put32(h, HOST_ELM_OFS_COLOUR, in.colour);
        const double rv[6] = {range.low.x, range.low.y, range.low.z, range.high.x, range.high.y, range.high.z};
        for (int i = 0; i < 6; ++i) hostElm_putDouble(h, HOST_ELM_OFS_RANGE + 8 * i, rv[i]);
    }
    Writer w(out);
    auto pointList = [&](size_t minCount) -> bool {
        if (in.points.size() < minCount) {
            hostError_set(err, hostElm_typeName(in.type) + " needs at least " + std::to_string(minCount) + " points, has " +
                            std::to_string(in.points.size()));
            return false;
        }
        return true;
    };
    switch (in.type) {
        case HOST_ELM_LINE:
            if (in.points.size() != 2) {
                hostError_set(err, "Line needs exactly 2 points, has " + std::to_string(in.points.size()));
                return HOST_ERROR;
            }
            w.point(in.points[0], is3d);
            w.point(in.points[1], is3d);
            break;
        case HOST_ELM_LINESTRING:
        case HOST_ELM_SHAPE:
        case HOST_ELM_CURVE:
        case HOST_ELM_POINTSTRING:
            // Minimum point counts: shape 3, point string 1, line string and curve 2.
            if (!pointList(in.type == HOST_ELM_SHAPE ? 3 : (in.type == HOST_ELM_POINTSTRING ? 1 : 2))) return HOST_ERROR;
            w.u32(static_cast<uint32_t>(in.points.size()));
            for (auto& p : in.points) w.point(p, is3d);
            break;
        case HOST_ELM_BSPLINE:
            if (!pointList(2)) return HOST_ERROR;
            w.u32(static_cast<uint32_t>(in.points.size()));
            w.u16(in.order);
            w.u16(in.splineFlags);
            for (auto& p : in.points) w.point(p, is3d);
            break;
        case HOST_ELM_ELLIPSE:
            w.d(in.primary);
            w.d(in.secondary);
            writeOrientation(w, in, is3d);
            w.point(in.origin, is3d);
            break;
        case HOST_ELM_ARC:
            w.d(in.startAngle);
            w.d(in.sweepAngle);
            w.d(in.primary);
            w.d(in.secondary);
            writeOrientation(w, in, is3d);
            w.point(in.origin, is3d);
            break;
        case HOST_ELM_TEXT: {
            if (in.text.size() > 0xFFFF) {
                hostError_set(err, "text string is longer than 65535 bytes");
                return HOST_ERROR;
            }
            if (in.edfs.size() > 0xFFFF) {
                hostError_set(err, "too many enter-data fields");
                return HOST_ERROR;
            }
            for (auto& f : in.edfs) {
                // f.start is widened so that start + length cannot wrap; a field may end exactly
                // at the end of the text.
                if (static_cast<size_t>(f.start) + f.length > in.text.size()) {
                    hostError_set(err, "enter-data field at " + std::to_string(f.start) + " of length " + std::to_string(f.length) +
                                    " lies outside the text string");
                    return HOST_ERROR;
                }
            }
            w.u32(in.font);
            w.u16(in.justification);
            // 1 when the text's length is odd, which is when the final w.pad adds a byte after the
            // string.
            w.u16(static_cast<uint16_t>(in.text.size() % 2));  // pad bytes after the string
            w.d(in.width);
            w.d(in.height);
            writeOrientation(w, in, is3d);
            w.point(in.origin, is3d);
            w.d(in.lineSpacing);
            w.d(in.slant);
            w.u16(static_cast<uint16_t>(in.edfs.size()));
            w.u16(in.lineSpacingType);
            w.u16(in.textFlags);
            w.u32(in.textStyle);
            w.u32(in.overrideMask);
            w.u32(in.overrideColour);
            for (auto& f : in.edfs) {
                w.u16(f.start);
                w.u16(f.length);
                w.u16(f.justification);
            }
            if (!w.str(in.text, "text string", err)) return HOST_ERROR;
            break;
        }
        case HOST_ELM_TEXTNODE:
            if (in.textFrame > HOST_FRAME_LAST) {
                hostError_set(err, "text frame " + std::to_string(in.textFrame) + " is not one of 0-" + std::to_string(HOST_FRAME_LAST));
                return HOST_ERROR;
            }
            w.u32(in.componentWords);
            w.u16(in.componentCount);
            w.u16(in.textFrame);
            w.u32(in.font);
            w.u16(in.justification);
            w.u16(in.lineSpacingType);
            w.u32(in.nodeNumber);
            w.u16(in.maxLineLength);
            w.u16(in.textFlags);
            w.d(in.width);
            w.d(in.height);
            writeOrientation(w, in, is3d);
            w.point(in.origin, is3d);
            w.d(in.lineSpacing);
            w.d(in.slant);
            w.u32(in.textStyle);
            w.u32(in.overrideMask);
            break;
        case HOST_ELM_CELL:
        case HOST_ELM_SHAREDCELLDEF:
            // componentWords and componentCount are written as given; nothing here counts the
            // components that follow.
            w.u32(in.componentWords);
            w.u16(in.componentCount);
            w.u16(in.cellFlags);
            w.point(in.origin, is3d);
            for (double s : in.scale) w.d(s);
            for (double a : in.angles) w.d(a);
            w.d(in.annotationScale);
            if (!w.str(in.name, "cell name", err)) return HOST_ERROR;
            break;
        case HOST_ELM_CHAIN:
        case HOST_ELM_COMPLEXSHAPE:
            w.u32(in.componentWords);
            w.u16(in.componentCount);
            w.u16(0);
            break;
        case HOST_ELM_SHAREDCELL:
            w.u16(in.cellFlags);
            w.point(in.origin, is3d);
            for (double s : in.scale) w.d(s);
            for (double a : in.angles) w.d(a);
            w.d(in.annotationScale);
            if (!w.str(in.name, "shared-cell name", err)) return HOST_ERROR;
            break;
        case HOST_ELM_DIMENSION:
            // The counts are 16-bit words, so more than 65535 points or settings cannot be stored.
            if (in.points.size() > 0xFFFF || in.dimSettings.size() > 0xFFFF) {
                hostError_set(err, "dimension has too many points or settings");
                return HOST_ERROR;
            }
            w.u32(in.dimStyle);
            w.u16(in.dimType);
            w.u16(in.dimFlags);
            w.u32(in.font);
            w.u16(static_cast<uint16_t>(in.points.size()));
            w.u16(static_cast<uint16_t>(in.dimSettings.size()));
            for (auto& p : in.points) w.point(p, is3d);
            for (auto& s : in.dimSettings) {
                w.u16(s.id);
                w.u16(0);
                w.d(s.value);
            }
            break;
        case HOST_ELM_TAG:
            w.u64(in.tagTarget);
            w.u16(in.tagType);
            w.u16(in.tagFlags);
            w.point(in.origin, is3d);
            if (!w.str(in.tagSet, "tag-set name", err) || !w.str(in.tagName, "tag name", err)) return HOST_ERROR;
            switch (in.tagType) {
                case HOST_TAG_TEXT:
                    if (!w.str(in.tagText, "tag value", err)) return HOST_ERROR;
                    break;
                case HOST_TAG_SHORT:
                case HOST_TAG_LONG: {
                    // Short and long tags are both stored in 32 bits; only the range check tells
                    // them apart. Example: a short tag of 40000, or of 1.5, is refused.
                    double lo = in.tagType == HOST_TAG_SHORT ? -32768.0 : -2147483648.0;
                    double hi = in.tagType == HOST_TAG_SHORT ? 32767.0 : 2147483647.0;
                    if (!(in.tagNumber >= lo && in.tagNumber <= hi) || in.tagNumber != std::trunc(in.tagNumber)) {
                        hostError_set(err, "tag value " + std::to_string(in.tagNumber) + " is not an integer of the tag's type");
                        return HOST_ERROR;
                    }
                    // Going through int32_t first keeps the two's-complement bits of a negative
                    // value.
                    w.u32(static_cast<uint32_t>(static_cast<int32_t>(in.tagNumber)));
                    break;
                }
                case HOST_TAG_DOUBLE:
                    w.d(in.tagNumber);
                    break;
                default:
                    hostError_set(err, "unknown tag type " + std::to_string(in.tagType));
                    return HOST_ERROR;
            }
            break;
        default:  // application data and opaque records
            // Application data and opaque types take in.raw as their whole type data.
            out.insert(out.end(), in.raw.begin(), in.raw.end());
            break;
    }
    // Brings the type data to a whole word before the properties block and the linkages.
    w.pad();
    // Only laid-out graphic elements can carry a properties block, so fill set on a raw or
    // non-graphic record is not written.
    if (laidOut && graphic && !writeProperties(w, in, err)) return HOST_ERROR;
    // Where the linkages begin; halved, this is the header's attribute word.
    size_t attr = out.size();
    for (auto& l : in.linkages) {
        // Each linkage must be whole words, at least two, and the length bits of its first word
        // must give its own size in words. Example: a 12-byte linkage needs 6 there.
        if (l.size() < 4 || l.size() % 2 || l.size() / 2 > HOST_LINKAGE_WORDS_MASK ||
            (hostElm_get16(l.data(), 0) & HOST_LINKAGE_WORDS_MASK) != l.size() / 2) {
            hostError_set(err, "attribute linkage of " + std::to_string(l.size()) + " bytes has a wrong length word");
            return HOST_ERROR;
        }
        out.insert(out.end(), l.begin(), l.end());
    }
    if (out.size() > HOST_ELM_MAX_BYTES) {
        hostError_set(err, hostElm_typeName(in.type) + " record of " + std::to_string(out.size()) + " bytes is larger than " +
                        std::to_string(HOST_ELM_MAX_BYTES) + " bytes");
        return HOST_ERROR;
    }
    // The size and the attribute offset go in last, in words, once the record is complete.
    hostElm_put32(out.data(), HOST_ELM_OFS_SIZE, static_cast<uint32_t>(out.size() / 2));
    hostElm_put32(out.data(), HOST_ELM_OFS_ATTR, static_cast<uint32_t>(attr / 2));
    return HOST_SUCCESS;
}

// ---- check and decode ----

int hostElm_check(const uint8_t* p, size_t n, std::string* err) {
    // The type, flags and size word lie in the first 8 bytes, so shorter input is refused before
    // any of them is read.
    if (!p || n < 8) {
        hostError_set(err, "element record is truncated: " + std::to_string(n) + " bytes, the header needs 32");
        return HOST_ERROR;
    }
    uint16_t type = hostElm_get16(p, HOST_ELM_OFS_TYPE);
    if (type < 1 || type > 127 || !hostElm_isKnownType(type)) {
        hostError_set(err, "unknown element type " + std::to_string(type));
        return HOST_ERROR;
    }
    // Widened to 64 bits before doubling, so a huge word count cannot wrap.
    uint64_t bytes = static_cast<uint64_t>(hostElm_get32(p, HOST_ELM_OFS_SIZE)) * 2;
    bool graphic = hostElm_isGraphic(p);
    size_t minBytes = graphic ? HOST_ELM_DISPLAY_BYTES : HOST_ELM_HEADER_BYTES;
    if (n < HOST_ELM_HEADER_BYTES || (graphic && n < HOST_ELM_DISPLAY_BYTES)) {
        hostError_set(err, hostElm_typeName(type) + " record is truncated: " + std::to_string(n) + " bytes, the header needs " +
                        std::to_string(minBytes));
        return HOST_ERROR;
    }
    // The declared size must cover the header, fit within the n bytes given and stay within
    // HOST_ELM_MAX_BYTES; bytes after the declared size are ignored.
    if (bytes < minBytes || bytes > n || bytes > HOST_ELM_MAX_BYTES) {
        hostError_set(err, hostElm_typeName(type) + " size of " + std::to_string(bytes / 2) + " words (at byte 4) is outside the record of " +
                        std::to_string(n) + " bytes");
        return HOST_ERROR;
    }
    uint64_t attr = static_cast<uint64_t>(hostElm_get32(p, HOST_ELM_OFS_ATTR)) * 2;
    // Linkages start after the header and no later than the end of the record; attr equal to bytes
    // means none.
    if (attr < minBytes || attr > bytes) {
        hostError_set(err, hostElm_typeName(type) + " attribute offset of " + std::to_string(attr / 2) +
                        " words (at byte 8) is outside the element of " + std::to_string(bytes / 2) + " words");
        return HOST_ERROR;
    }
    if (hostElm_isLaidOutType(type) && graphic != (type != HOST_ELM_APPDATA)) {
        hostError_set(err, hostElm_typeName(type) + " has a wrong graphic bit in its header flags (byte 2)");
        return HOST_ERROR;
    }
    // Walks the chain of linkages: each needs 4 bytes, a length of at least 2 words, and must end
    // inside the record.
    for (size_t at = attr; at < bytes;) {
        if (bytes - at < 4) {
            hostError_set(err, "attribute linkage at byte " + std::to_string(at) + " is truncated");
            return HOST_ERROR;
        }
        size_t words = hostElm_get16(p, at) & HOST_LINKAGE_WORDS_MASK;
        if (words < 2 || at + words * 2 > bytes) {
            hostError_set(err, "attribute linkage at byte " + std::to_string(at) + " has a length of " + std::to_string(words) +
                            " words, outside the element");
            return HOST_ERROR;
        }
        at += words * 2;
    }
    return HOST_SUCCESS;
}

namespace {

// The linkages into out (emptied first).
void readLinkages(const uint8_t* p, size_t n, std::vector<std::vector<uint8_t>>& out) {
    // Does not fail, unlike hostElm_check: it stops at the first linkage that does not fit and
    // keeps those before it.
    out.clear();
    size_t bytes = hostElm_recordBytes(p, n);
    // A record that claims more bytes than are there yields no linkages.
    if (bytes > n || bytes < HOST_ELM_HEADER_BYTES) return;
    size_t at = static_cast<size_t>(hostElm_get32(p, HOST_ELM_OFS_ATTR)) * 2;
    while (at + 4 <= bytes) {
        size_t words = hostElm_get16(p, at) & HOST_LINKAGE_WORDS_MASK;
        if (words < 2 || at + words * 2 > bytes) break;
        out.emplace_back(p + at, p + at + words * 2);
        at += words * 2;
    }
}

// Reads the block writeProperties writes. The block's own length bounds the reads: r.end is
// narrowed to the block's end and set back once the block has been read whole.
int readProperties(Reader& r, HostElmInfo& out) {
    size_t start = r.pos;
    uint16_t present = r.u16("element properties");
    uint16_t words = r.u16("element properties length");
    if (!r.ok) return HOST_ERROR;
    auto fail = [&](const std::string& what) {
        r.ok = false;
        hostError_set(r.err, hostElm_typeName(out.type) + " element properties at byte " + std::to_string(start) + ": " + what);
        return HOST_ERROR;
    };
    // A block with no presence bits, or with bits outside HOST_ELMXP_ALL, is refused;
    // writeProperties never writes an empty one.
    if (present == 0 || (present & ~HOST_ELMXP_ALL)) return fail("unknown property bits " + std::to_string(present));
    size_t end = start + static_cast<size_t>(words) * 2;
    // A block must hold at least its two header words and end within the type data.
    if (words < 2 || end > r.end) return fail("a length of " + std::to_string(words) + " words runs past the type data");
    size_t outer = r.end;
    r.end = end;
    if (present & HOST_ELMXP_FILL) {
        out.fillType = r.u16("fill type");
        r.u16("fill");
        out.fillColour = r.u32("fill colour");
        // Fill present with type none is refused, since the writer sets the fill bit only for
        // another type.
        if (r.ok && (out.fillType == HOST_FILL_NONE || out.fillType > HOST_FILL_OUTLINE))
            return fail("fill type " + std::to_string(out.fillType) + " is not 1 (opaque) or 2 (outline)");
    }
    if (present & HOST_ELMXP_PATTERN) {
        out.patternKind = r.u16("pattern kind");
        r.u16("pattern");
        out.patternSpacing = r.d("pattern spacing");
        out.patternAngle = r.d("pattern angle");
        out.patternSpacing2 = r.d("pattern spacing");
        out.patternAngle2 = r.d("pattern angle");
        out.patternScale = r.d("pattern scale");
        r.str(out.patternCell, "pattern cell name");
        // Skips the pad byte after an odd-length cell name, mirroring w.pad in writeProperties.
        if (r.ok && r.pos % 2) ++r.pos;
        if (r.ok && (out.patternKind == HOST_PATTERN_NONE || out.patternKind > HOST_PATTERN_CELL))
            return fail("pattern kind " + std::to_string(out.patternKind) + " is not one of 1-3");
        if (r.ok && out.patternKind == HOST_PATTERN_CELL && out.patternCell.empty()) return fail("a cell pattern without a cell name");
    }
    if (present & HOST_ELMXP_STYLESCALE) out.lineStyleScale = r.d("line-style scale");
    if (!r.ok) return HOST_ERROR;
    // The block must be used exactly; bytes left within its declared length are an error.
    if (r.pos != end) return fail(std::to_string(end - r.pos) + " unexpected bytes at byte " + std::to_string(r.pos));
    if ((present & (HOST_ELMXP_FILL | HOST_ELMXP_PATTERN)) && !hostElm_isClosed(out))
        return fail("fill or a pattern on an element that is not closed");
    r.end = outer;
    return HOST_SUCCESS;
}

}  // namespace

// The record is checked first. Reads then run from the end of the header to the attribute offset,
// so type data is never taken from the linkages.
int hostElm_decode(const uint8_t* p, size_t n, HostElmInfo& out, std::string* err) {
    if (hostElm_check(p, n, err) != HOST_SUCCESS) return HOST_ERROR;
    // Copied from a blank rather than replaced by a new one, so that an `out` decoded into again
    // and again (a scan's) keeps the room of its lists and strings instead of freeing it.
    static const HostElmInfo kBlank{};
    out = kBlank;
    out.type = hostElm_get16(p, HOST_ELM_OFS_TYPE);
    uint16_t flags = hostElm_get16(p, HOST_ELM_OFS_FLAGS);
    out.graphic = flags & HOST_ELMFLAG_GRAPHIC;
    out.locked = flags & HOST_ELMFLAG_LOCKED;
    out.bookkeeping = flags & HOST_ELMFLAG_BOOKKEEPING;
    out.level = hostElm_get32(p, HOST_ELM_OFS_LEVEL);
    out.id = hostElm_get64(p, HOST_ELM_OFS_ID);
    out.modTime = hostElm_getDouble(p, HOST_ELM_OFS_MTIME);
    size_t bytes = hostElm_recordBytes(p, n);
    size_t attr = static_cast<size_t>(hostElm_get32(p, HOST_ELM_OFS_ATTR)) * 2;
    // Type data follows the display header in graphic records and the common header otherwise.
    size_t start = out.graphic ? HOST_ELM_DISPLAY_BYTES : HOST_ELM_HEADER_BYTES;
    bool is3d = false;
    if (out.graphic) {
        out.graphicGroup = hostElm_get32(p, HOST_ELM_OFS_GGROUP);
        out.priority = static_cast<int32_t>(hostElm_get32(p, HOST_ELM_OFS_PRIORITY));
        out.properties = hostElm_get32(p, HOST_ELM_OFS_PROPS);
        out.style = hostElm_get32(p, HOST_ELM_OFS_STYLE);
        out.weight = hostElm_get32(p, HOST_ELM_OFS_WEIGHT);
        out.colour = hostElm_get32(p, HOST_ELM_OFS_COLOUR);
        double rv[6];
        for (int i = 0; i < 6; ++i) rv[i] = hostElm_getDouble(p, HOST_ELM_OFS_RANGE + 8 * i);
        out.range = HostRange{{rv[0], rv[1], rv[2]}, {rv[3], rv[4], rv[5]}};
        is3d = out.properties & HOST_ELMPROP_3D;
    }
    Reader r{p, start, attr, err};
    switch (out.type) {
        case HOST_ELM_LINE:
            out.points.resize(2);
            readPoint(r, out.points[0], is3d, "line start");
            readPoint(r, out.points[1], is3d, "line end");
            break;
        case HOST_ELM_LINESTRING:
        case HOST_ELM_SHAPE:
        case HOST_ELM_CURVE:
        case HOST_ELM_POINTSTRING:
        case HOST_ELM_BSPLINE: {
            uint32_t count = r.u32("vertex count");
            if (out.type == HOST_ELM_BSPLINE) {
                out.order = r.u16("spline order");
                out.splineFlags = r.u16("spline flags");
            }
            // The count is checked against the bytes left before the vector is resized, so a
            // corrupt count cannot allocate a huge list.
            if (!r.countFits(count, is3d ? 24 : 16, "vertex")) break;
            readPoints(r, out.points, count, is3d, "vertex");
            break;
        }
        case HOST_ELM_ELLIPSE:
        case HOST_ELM_ARC:
            if (out.type == HOST_ELM_ARC) {
                out.startAngle = r.d("start angle");
                out.sweepAngle = r.d("sweep angle");
            }
            out.primary = r.d("primary axis");
            out.secondary = r.d("secondary axis");
            readOrientation(r, out, is3d);
            readPoint(r, out.origin, is3d, "origin");
            break;
        case HOST_ELM_TEXT: {
            out.font = r.u32("font");
            out.justification = r.u16("justification");
            // The pad word encode writes is read and dropped; the pad byte itself is skipped after
            // the switch.
            r.u16("text data word");
            out.width = r.d("text width");
            out.height = r.d("text height");
            readOrientation(r, out, is3d);
            readPoint(r, out.origin, is3d, "origin");
            out.lineSpacing = r.d("line spacing");
            out.slant = r.d("slant");
            uint16_t edfCount = r.u16("enter-data-field count");
            out.lineSpacingType = r.u16("line-spacing type");
            out.textFlags = r.u16("text flags");
            out.textStyle = r.u32("text style");
            out.overrideMask = r.u32("override mask");
            out.overrideColour = r.u32("override colour");
            // Each enter-data field takes 6 bytes: start, length and justification.
            if (!r.countFits(edfCount, 6, "enter-data-field")) break;
            for (uint16_t i = 0; i < edfCount && r.ok; ++i) {
                HostEdf f;
                f.start = r.u16("enter-data field");
                f.length = r.u16("enter-data field");
                f.justification = r.u16("enter-data field");
                out.edfs.push_back(f);
            }
            r.str(out.text, "text string");
            for (auto& f : out.edfs) {
                // The same bound encode uses: a field may end at the end of the text but not
                // beyond it.
                if (r.ok && static_cast<size_t>(f.start) + f.length > out.text.size()) {
                    r.ok = false;
                    hostError_set(err, "enter-data field at " + std::to_string(f.start) + " of length " + std::to_string(f.length) +
                                    " lies outside the text string of " + std::to_string(out.text.size()) + " bytes");
                }
            }
            break;
        }
        case HOST_ELM_TEXTNODE: {
            out.componentWords = r.u32("component words");
            out.componentCount = r.u16("component count");
            uint16_t nodeFlags = r.u16("node flags");
            out.textFrame = nodeFlags & HOST_NODEFLAG_FRAME_MASK;
            // The node flags may hold only a frame: any bit outside the mask, or a frame above
            // HOST_FRAME_LAST, is refused.
            if (r.ok && (nodeFlags != out.textFrame || out.textFrame > HOST_FRAME_LAST)) {
                r.ok = false;
                hostError_set(err, "text node flags " + std::to_string(nodeFlags) + " at byte 110 hold no valid text frame (0-" +
                                std::to_string(HOST_FRAME_LAST) + ")");
            }
            out.font = r.u32("font");
            out.justification = r.u16("justification");
            out.lineSpacingType = r.u16("line-spacing type");
            out.nodeNumber = r.u32("node number");
            out.maxLineLength = r.u16("maximum line length");
            out.textFlags = r.u16("text flags");
            out.width = r.d("text width");
            out.height = r.d("text height");
            readOrientation(r, out, is3d);
            readPoint(r, out.origin, is3d, "origin");
            out.lineSpacing = r.d("line spacing");
            out.slant = r.d("slant");
            out.textStyle = r.u32("text style");
            out.overrideMask = r.u32("override mask");
            break;
        }
        case HOST_ELM_CELL:
        case HOST_ELM_SHAREDCELLDEF:
            out.componentWords = r.u32("component words");
            out.componentCount = r.u16("component count");
            out.cellFlags = r.u16("cell flags");
            readPoint(r, out.origin, is3d, "origin");
            for (double& s : out.scale) s = r.d("scale");
            for (double& a : out.angles) a = r.d("rotation");
            out.annotationScale = r.d("annotation scale");
            r.str(out.name, "cell name");
            break;
        case HOST_ELM_CHAIN:
        case HOST_ELM_COMPLEXSHAPE:
            out.componentWords = r.u32("component words");
            out.componentCount = r.u16("component count");
            r.u16("complex flags");
            break;
        case HOST_ELM_SHAREDCELL:
            out.cellFlags = r.u16("cell flags");
            readPoint(r, out.origin, is3d, "origin");
            for (double& s : out.scale) s = r.d("scale");
            for (double& a : out.angles) a = r.d("rotation");
            out.annotationScale = r.d("annotation scale");
            r.str(out.name, "shared-cell name");
            break;
        case HOST_ELM_DIMENSION: {
            out.dimStyle = r.u32("dimension style");
            out.dimType = r.u16("dimension type");
            out.dimFlags = r.u16("dimension flags");
            out.font = r.u32("font");
            uint16_t points = r.u16("dimension point count");
            uint16_t settings = r.u16("dimension setting count");
            if (!r.countFits(points, is3d ? 24 : 16, "dimension point")) break;
            readPoints(r, out.points, points, is3d, "dimension point");
            // Each setting takes 12 bytes: its id, a zero word and a double value.
            if (!r.countFits(settings, 12, "dimension setting")) break;
            for (uint16_t i = 0; i < settings && r.ok; ++i) {
                HostDimSetting s;
                s.id = r.u16("dimension setting");
                r.u16("dimension setting");
                s.value = r.d("dimension setting");
                out.dimSettings.push_back(s);
            }
            break;
        }
        case HOST_ELM_TAG:
            out.tagTarget = r.u64("tag target");
            out.tagType = r.u16("tag type");
            out.tagFlags = r.u16("tag flags");
            readPoint(r, out.origin, is3d, "origin");
            r.str(out.tagSet, "tag-set name");
            r.str(out.tagName, "tag name");
            switch (out.tagType) {
                case HOST_TAG_TEXT: r.str(out.tagText, "tag value"); break;
                case HOST_TAG_SHORT:
                // The 32 bits are read as signed, so negative short and long values come back
                // negative.
                case HOST_TAG_LONG: out.tagNumber = static_cast<int32_t>(r.u32("tag value")); break;
                case HOST_TAG_DOUBLE: out.tagNumber = r.d("tag value"); break;
                default:
                    if (r.ok) {
                        r.ok = false;
                        hostError_set(err, "unknown tag type " + std::to_string(out.tagType) + " at byte 112");
                    }
            }
            break;
        default:
            // Types without a layout here keep everything up to the linkages as raw bytes, which
            // encode writes back unchanged.
            out.raw.assign(p + start, p + attr);
            r.pos = attr;
            break;
    }
    if (!r.ok) return HOST_ERROR;
    // Laid-out data may be followed by one pad byte, then by the element properties block.
    if (hostElm_isLaidOutType(out.type) && out.graphic) {
        // One pad byte is skipped; anything after it, before the linkages, must be a properties
        // block.
        if (r.pos % 2 && r.pos < attr) ++r.pos;
        if (r.pos < attr && readProperties(r, out) != HOST_SUCCESS) return HOST_ERROR;
    }
    // At most one spare byte may remain before the linkages. For raw types pos was set to attr, so
    // they never fail here.
    if (attr - r.pos > 1) {
        hostError_set(err, hostElm_typeName(out.type) + " has " + std::to_string(attr - r.pos) + " unexpected bytes at byte " + std::to_string(r.pos) +
                        " before its attribute linkages");
        return HOST_ERROR;
    }
    // The linkages are read up to the record's declared size, not to n.
    readLinkages(p, bytes, out.linkages);
    return HOST_SUCCESS;
}


std::vector<std::vector<uint8_t>> hostElm_linkages(const uint8_t* p, size_t n) {
    std::vector<std::vector<uint8_t>> out;
    readLinkages(p, n, out);
    return out;
}

// A linkage is a length word (in words, plus the user-data bit when asked), the primary id, then
// the payload padded to an even length. Example: a 5-byte payload gives 4 + 5 + 1 = 10 bytes and a
// length of 5 words.
std::vector<uint8_t> hostElm_makeLinkage(uint16_t primaryId, const std::vector<uint8_t>& payload, bool userData) {
    size_t bytes = 4 + payload.size() + (payload.size() % 2);
    std::vector<uint8_t> l(bytes, 0);
    for (size_t i = 0; i < payload.size(); ++i) l[4 + i] = payload[i];
    uint16_t words = static_cast<uint16_t>(std::min<size_t>(bytes / 2, HOST_LINKAGE_WORDS_MASK));
    hostElm_put16(l.data(), 0, static_cast<uint16_t>(words | (userData ? HOST_LINKAGE_USERDATA : 0)));
    hostElm_put16(l.data(), 2, primaryId);
    return l;
}

// ---- range ----

bool hostElm_rangeIsEmpty(const HostRange& r) { return r.low.x > r.high.x || r.low.y > r.high.y || r.low.z > r.high.z; }

// All four corners go into a Box, so the result covers both ranges even when a low point is above
// its high point.
HostRange hostElm_rangeUnion(const HostRange& a, const HostRange& b) {
    Box box;
    box.add(a.low);
    box.add(a.high);
    box.add(b.low);
    box.add(b.high);
    return box.r;
}

// 2D elements are flattened to z = 0 before their points are added.
HostRange hostElm_computeRange(const HostElmInfo& in) {
    bool is3d = in.properties & HOST_ELMPROP_3D;
    Box box;
    switch (in.type) {
        case HOST_ELM_LINE:
        case HOST_ELM_LINESTRING:
        case HOST_ELM_SHAPE:
        case HOST_ELM_CURVE:
        case HOST_ELM_POINTSTRING:
        case HOST_ELM_BSPLINE:
        case HOST_ELM_DIMENSION:
            // Point-list types, dimensions included, are bounded by their points alone.
            for (auto& p : in.points) box.add(flat(p, is3d));
            break;
        case HOST_ELM_ELLIPSE:
            // An ellipse is bounded as an arc of 360 degrees starting at 0.
            addArc(box, flat(in.origin, is3d), orientationOf(in, is3d), in.primary, in.secondary, 0, 360, is3d);
            break;
        case HOST_ELM_ARC:
            addArc(box, flat(in.origin, is3d), orientationOf(in, is3d), in.primary, in.secondary, in.startAngle, in.sweepAngle,
                   is3d);
            break;
        case HOST_ELM_TEXT: {
            // The text box: one character width per character, one text height, turned about
            // the origin by the text's rotation.
            Mat3 m = orientationOf(in, is3d);
            // At least one character's width, so an empty string still gets a box. Example: "AB"
            // with width 2 and height 3 spans 4 by 3 before rotation.
            double w = in.width * static_cast<double>(std::max<size_t>(1, utf8Count(in.text))), h = in.height;
            HostPoint o = flat(in.origin, is3d);
            for (auto [cx, cy] : {std::pair{0.0, 0.0}, {w, 0.0}, {0.0, h}, {w, h}}) {
                HostPoint p{o.x + m.m[0][0] * cx + m.m[0][1] * cy, o.y + m.m[1][0] * cx + m.m[1][1] * cy,
                            o.z + m.m[2][0] * cx + m.m[2][1] * cy};
                box.add(flat(p, is3d));
            }
            break;
        }
        default:
            // Cells, shared cells, text nodes, tags and raw types get a box around their origin
            // alone.
            box.add(flat(in.origin, is3d));
            break;
    }
    return box.r;
}

// ---- colours of format version 1 ----

void hostElm_convertLegacyColours(uint8_t* p, size_t n) {
    // Walks records laid end to end and recodes each graphic record's header colour, plus a text's
    // override colour and a dimension's colour settings, through hostSymb_colourFromLegacy. It
    // stops at the first record that fails hostElm_check and leaves the rest as they are.
    for (size_t at = 0; at + HOST_ELM_HEADER_BYTES <= n;) {
        size_t bytes = hostElm_recordBytes(p + at, n - at);
        if (bytes < HOST_ELM_HEADER_BYTES || bytes > n - at || hostElm_check(p + at, bytes, nullptr) != HOST_SUCCESS) return;
        uint8_t* rec = p + at;
        if (hostElm_isGraphic(rec)) {
            hostElm_put32(rec, HOST_ELM_OFS_COLOUR, hostSymb_colourFromLegacy(hostElm_get32(rec, HOST_ELM_OFS_COLOUR)));
            HostElmInfo e;
            // Decoding comes after the header colour is rewritten and is used only for the type
            // data; the new values are stored straight into the record at fixed offsets.
            if (hostElm_decode(rec, bytes, e, nullptr) == HOST_SUCCESS) {
                bool is3d = hostElm_is3d(rec);
                if (e.type == HOST_ELM_TEXT) {
                    // The override colour follows the enter-data-field count and four words.
                    size_t ofs = (is3d ? HOST_TEXT_OFS_EDFCOUNT_3D : HOST_TEXT_OFS_EDFCOUNT_2D) + 14;
                    hostElm_put32(rec, ofs, hostSymb_colourFromLegacy(e.overrideColour));
                } else if (e.type == HOST_ELM_DIMENSION) {
                    // Settings follow the fixed part (16 bytes) and the points: 16-bit id,
                    // 16-bit zero, double value.
                    size_t ofs = HOST_ELM_DISPLAY_BYTES + 16 + e.points.size() * (is3d ? 24 : 16);
                    for (auto& set : e.dimSettings) {
                        // Only settings hostSymbStyle_isDimColourProp names as colours, with a
                        // value inside the range of a uint32_t, are recoded.
                        if (hostSymbStyle_isDimColourProp(set.id) && set.value >= 0 && set.value <= 4294967295.0)
                            hostElm_putDouble(rec, ofs + 4, hostSymb_colourFromLegacy(static_cast<uint32_t>(set.value)));
                        ofs += 12;
                    }
                }
            }
        }
        // Records follow one another directly, each as long as its size word says.
        at += bytes;
    }
}
