/*
 * Turns one DGN version 7 element's bytes into a HostElmInfo. hostDgn7ReadElm_decode resets the
 * output and reads the element header. Types without a display header end there as opaque records.
 * For the others it checks that the linkage offset stored at byte 30 lies inside the element,
 * which fixes Ctx::dataEnd. A per-type helper then reads the type data, with every offset checked
 * against dataEnd through Ctx::has. Last, linkages() reads the bytes from dataEnd to the element's
 * end. Every position is read as a byte offset into the buffer of n bytes that the caller hands
 * in.
 */
#include "host/hostDgn7ReadElm.h"

#include <cmath>

#include "host/hostDgn7Codec.h"
#include "host/hostError.h"
#include "host/hostStatus.h"

namespace {

constexpr double kQuatOne = 2147483648.0;  // quaternion parts are fractions of 2^31
constexpr double kCellOne = 214748.0;      // cell transforms: 214748 stands for 1.0
constexpr double kPi = 3.14159265358979323846;

// The state every helper shares for one element. dataEnd starts at n and is narrowed to the
// linkage offset once the display header is checked, so has() then tests against the type data
// only and never reaches into the linkages.
struct Ctx {
    const uint8_t* p;
    size_t n;         // bytes of the element
    size_t dataEnd;   // where the linkages start (the end of the type data)
    size_t at;        // the element's offset in the file
    const HostDgn7Units& u;
    std::string* err;
    int fail(const std::string& what) const {
        return hostError_fail(err, "byte " + std::to_string(at) + ": " + what);
    }
    // The type data needs `need` bytes from the element's start.
    bool has(size_t need) const { return need <= dataEnd; }
};

// Integer vertex in units of resolution, shifted by the global origin. A 2D file stores 8 bytes
// per point and never reads or sets z; a 3D file stores 12.
HostPoint point(const Ctx& c, size_t o) {
    HostPoint pt;
    pt.x = hostDgn7Codec_int32(c.p, o) - c.u.origin[0];
    pt.y = hostDgn7Codec_int32(c.p, o + 4) - c.u.origin[1];
    if (c.u.is3d) pt.z = hostDgn7Codec_int32(c.p, o + 8) - c.u.origin[2];
    return pt;
}

// The same shift for points stored as doubles (ellipse and arc origins): 16 bytes in 2D, 24 in 3D.
HostPoint dpoint(const Ctx& c, size_t o) {
    HostPoint pt;
    pt.x = hostDgn7Codec_dfloat(c.p, o) - c.u.origin[0];
    pt.y = hostDgn7Codec_dfloat(c.p, o + 8) - c.u.origin[1];
    if (c.u.is3d) pt.z = hostDgn7Codec_dfloat(c.p, o + 16) - c.u.origin[2];
    return pt;
}

// 2D rotation (1/360000 degree) or 3D quaternion (4 x int32 over 2^31); returns the bytes read.
size_t orientation(const Ctx& c, size_t o, HostElmInfo& e) {
    // Example: a part stored as 2^30 becomes 0.5.
    if (c.u.is3d) {
        for (int i = 0; i < 4; ++i) e.quat[i] = hostDgn7Codec_int32(c.p, o + 4 * static_cast<size_t>(i)) / kQuatOne;
        return 16;
    }
    // Example: a stored 9000000 becomes 25 degrees.
    e.rotation = hostDgn7Codec_int32(c.p, o) / 360000.0;
    return 4;
}

// Walks the linkage area from dataEnd to the element's end, one run per pass, and stops once fewer
// than 2 bytes are left. An error is returned only when a kept-whole run is too long for the
// length word.
int linkages(const Ctx& c, HostElmInfo& e) {
    size_t o = c.dataEnd;
    while (o + 2 <= c.n) {
        uint16_t w0 = hostDgn7Codec_word(c.p, o);
        size_t bytes = 0;
        bool user = (w0 & 0x1000) != 0;
        // The low byte counts words minus one. For example, a first word of 0x1003 gives 2*(3+1) =
        // 8 bytes.
        if (user) bytes = 2 * (static_cast<size_t>(w0 & 0xFF) + 1);
        else if (w0 == 0 && o + 8 <= c.n) bytes = 8;
        // A run shorter than 4 bytes or past the element's end swallows the rest of the element,
        // so the loop always ends after it.
        if (bytes < 4 || o + bytes > c.n) {
            // Bytes no linkage rule explains: kept whole, written back as they are.
            user = false;
            bytes = c.n - o;
        }
        std::vector<uint8_t> l;
        if (user) {
            l.assign(c.p + o, c.p + o + bytes);
            // Only the word count is rewritten, with the flag nibble kept: 0x1003 for 8 bytes
            // becomes 0x1004.
            hostElm_put16(l.data(), 0, static_cast<uint16_t>((w0 & 0xF000) | (bytes / 2)));
        } else {
            // A kept-whole run gains a leading word of its own that counts the words including
            // itself. For example, 8 bytes get the prefix 5, followed by the 8 bytes unchanged.
            if (bytes / 2 + 1 > HOST_LINKAGE_WORDS_MASK) return c.fail("attribute linkages of " + std::to_string(bytes) + " bytes are too long");
            l.resize(2);
            hostElm_put16(l.data(), 0, static_cast<uint16_t>(bytes / 2 + 1));
            l.insert(l.end(), c.p + o, c.p + o + bytes);
        }
        e.linkages.push_back(std::move(l));
        o += bytes;
    }
    return HOST_SUCCESS;
}

// Reads a word count at countAt and then that many packed vertices. The count is checked against
// the type data before any vertex is read, so a false count fails instead of reading past dataEnd.
int points(const Ctx& c, HostElmInfo& e, size_t countAt) {
    if (!c.has(countAt + 2)) return c.fail("element of type " + std::to_string(e.type) + " is too short for its vertex count");
    // Example: 5 vertices in 3D need 2 + 5*12 = 62 bytes after countAt.
    size_t count = hostDgn7Codec_word(c.p, countAt), ps = c.u.is3d ? 12 : 8;
    if (!c.has(countAt + 2 + count * ps))
        return c.fail("element of type " + std::to_string(e.type) + " announces " + std::to_string(count) +
                      " vertices, more than its " + std::to_string(c.dataEnd) + " bytes hold");
    for (size_t i = 0; i < count; ++i) e.points.push_back(point(c, countAt + 2 + i * ps));
    return HOST_SUCCESS;
}

int text(const Ctx& c, HostElmInfo& e) {
    bool d3 = c.u.is3d;
    // The 3D layout is longer by the 12 extra bytes of the quaternion (16 bytes against 4), which
    // moves the origin and the count.
    size_t originAt = d3 ? 62 : 50, countAt = d3 ? 74 : 58;
    if (!c.has(countAt + 2)) return c.fail("text element is too short for its fixed part");
    e.font = c.p[36];
    e.justification = c.p[37];
    // Stored sizes are scaled by 6/1000: a stored 1000 becomes 6.0.
    e.width = hostDgn7Codec_int32(c.p, 38) * 6.0 / 1000.0;
    e.height = hostDgn7Codec_int32(c.p, 42) * 6.0 / 1000.0;
    orientation(c, 46, e);
    e.origin = point(c, originAt);
    // Character and field counts are single bytes, so at most 255 of each.
    size_t nchars = c.p[countAt], nedf = c.p[countAt + 1], at = countAt + 2;
    if (!c.has(at + nchars)) return c.fail("text element announces " + std::to_string(nchars) + " characters, more than it holds");
    e.text = hostDgn7Codec_text(c.p + at, nchars);
    // Enter-data fields: a start (counted from 1) and a length byte each, after the characters
    // padded to a word.  Kept only when they lie inside the string.
    size_t edfAt = at + nchars + (nchars % 2);
    // Fields that do not fit inside the type data are skipped without error.
    if (nedf && c.has(edfAt + 2 * nedf)) {
        std::vector<HostEdf> edfs;
        for (size_t i = 0; i < nedf; ++i) {
            HostEdf f;
            // The stored start counts from 1. A stored 0 is clamped to 0 like a stored 1, so both
            // begin at the first character.
            f.start = static_cast<uint16_t>(c.p[edfAt + 2 * i] ? c.p[edfAt + 2 * i] - 1 : 0);
            f.length = c.p[edfAt + 2 * i + 1];
            f.justification = e.justification;
            // One field that reaches past the decoded string drops every field: the function
            // returns before edfs is assigned, and the text is kept.
            if (static_cast<size_t>(f.start) + f.length > e.text.size()) return HOST_SUCCESS;
            edfs.push_back(f);
        }
        e.edfs = std::move(edfs);
    }
    return HOST_SUCCESS;
}

int textNode(const Ctx& c, HostElmInfo& e) {
    bool d3 = c.u.is3d;
    size_t originAt = d3 ? 74 : 62;
    // Only the end of the origin is checked, because every other field lies before it.
    if (!c.has(originAt + (d3 ? 12 : 8))) return c.fail("text node is too short for its fixed part");
    e.nodeNumber = hostDgn7Codec_word(c.p, 40);
    e.maxLineLength = c.p[42];
    e.font = c.p[44];
    e.justification = c.p[45];
    e.lineSpacing = hostDgn7Codec_int32(c.p, 46);
    e.width = hostDgn7Codec_int32(c.p, 50) * 6.0 / 1000.0;
    e.height = hostDgn7Codec_int32(c.p, 54) * 6.0 / 1000.0;
    orientation(c, 58, e);
    e.origin = point(c, originAt);
    return HOST_SUCCESS;
}

// Reduces the cell's transform to an origin, per-axis scales and one rotation angle.
int cell(const Ctx& c, HostElmInfo& e) {
    bool d3 = c.u.is3d;
    size_t trAt = d3 ? 76 : 68, originAt = d3 ? 112 : 84;
    if (!c.has(originAt + (d3 ? 12 : 8))) return c.fail("cell header is too short for its fixed part");
    bool ok = true;
    // The name comes from two radix-50 words at byte 38. The validity flag is filled but not
    // consulted.
    e.name = hostDgn7Codec_radix50(c.p, 38, 2, &ok);
    e.origin = point(c, originAt);
    if (d3) {
        double m[9];
        for (int i = 0; i < 9; ++i) m[i] = hostDgn7Codec_int32(c.p, trAt + 4 * static_cast<size_t>(i)) / kCellOne;
        // Each scale is the length of one column of the 3x3 matrix. Only the rotation about z is
        // derived.
        for (int i = 0; i < 3; ++i) e.scale[i] = std::sqrt(m[i] * m[i] + m[3 + i] * m[3 + i] + m[6 + i] * m[6 + i]);
        e.angles[2] = std::atan2(m[3], m[0]) * 180.0 / kPi;
    } else {
        // Example: a = d = 214748 and b = cc = 0 give scales 1 and 1 and angle 0.
        double a = hostDgn7Codec_int32(c.p, trAt) / kCellOne, b = hostDgn7Codec_int32(c.p, trAt + 4) / kCellOne;
        double cc = hostDgn7Codec_int32(c.p, trAt + 8) / kCellOne, d = hostDgn7Codec_int32(c.p, trAt + 12) / kCellOne;
        e.scale[0] = std::hypot(a, cc);
        e.scale[1] = std::hypot(b, d);
        // A negative determinant marks a mirrored cell; the mirroring is carried by a negative y
        // scale.
        if (a * d - b * cc < 0) e.scale[1] = -e.scale[1];
        e.angles[2] = std::atan2(cc, a) * 180.0 / kPi;
    }
    return HOST_SUCCESS;
}

}  // namespace

// The types listed are stored with no display header and no linkages, and decode keeps them as
// opaque records.
bool hostDgn7ReadElm_hasDisplayHeader(int type) {
    switch (type) {
        case 0: case 1: case 8: case 9: case 10: case 32: case 44: case 48: case 49: case 50: case 51: case 57:
        case 60: case 61: case 62: case 63:
            return false;
        default:
            return true;
    }
}

bool hostDgn7ReadElm_isKeptAside(int type, int level) {
    // The control element, digitizer setup, level symbology and the colour table (type 5 on
    // level 1) belong to the file, not to its drawing; shared cells and tags have layouts we do
    // not decode.  Type 0 is no element the model can hold.
    return type == 0 || type == 8 || type == 9 || type == 10 || (type == 5 && level == 1) || type == 34 || type == 35 ||
           type == 37;
}

int hostDgn7ReadElm_decode(const uint8_t* p, size_t n, size_t fileOffset, const HostDgn7Units& units, HostElmInfo& e,
                           std::string* err) {
    e = HostElmInfo{};
    // The type is the low 7 bits of byte 1, and the level is the low 6 bits of byte 0, which gives
    // 0-63.
    e.type = p[1] & 0x7F;
    e.level = p[0] & 0x3F;
    bool display = hostDgn7ReadElm_hasDisplayHeader(e.type);
    // dataEnd is n until the display header has been checked.
    Ctx c{p, n, n, fileOffset, units, err};
    if (!display) {
        // Kept as an opaque record: everything after the element header.
        e.graphic = false;
        // The 4-byte element header is dropped, and nothing else is checked for these types.
        e.raw.assign(p + 4, p + n);
        return HOST_SUCCESS;
    }
    if (n < 36) return c.fail("element of type " + std::to_string(e.type) + " is " + std::to_string(n) + " bytes long, shorter than its 36-byte header");
    // The word counts words from byte 32. For example, 10 gives byte 52. Anything below 36 would
    // overlap the display header.
    size_t attr = 32 + 2 * static_cast<size_t>(hostDgn7Codec_word(p, 30));
    if (attr < 36 || attr > n)
        return c.fail("element of type " + std::to_string(e.type) + " places its attribute linkages at byte " + std::to_string(attr) +
                      ", outside its " + std::to_string(n) + " bytes");
    c.dataEnd = attr;
    e.graphicGroup = hostDgn7Codec_word(p, 28);
    uint16_t props = hostDgn7Codec_word(p, 32);
    // Four low bits and three single flags are copied unchanged. The 0x4000 bit is stored inverted
    // as HOST_ELMPROP_SNAPPABLE, and 0x0100 goes to locked instead.
    e.properties = (props & 0x000F) | (props & 0x0200) | (props & 0x0400) | (props & 0x8000);
    if (!(props & 0x4000)) e.properties |= HOST_ELMPROP_SNAPPABLE;
    if (units.is3d) e.properties |= HOST_ELMPROP_3D;
    e.locked = (props & 0x0100) != 0;
    // Byte 34 packs the style in its low 3 bits and the weight in its upper 5 bits.
    e.style = p[34] & 0x07;
    e.weight = p[34] >> 3;
    e.colour = p[35];
    if (props & 0x1000) e.textFlags |= HOST_TEXTFLAG_VIEW_INDEPENDENT;
    int rc = HOST_SUCCESS;
    size_t ps = units.is3d ? 12 : 8;
    switch (e.type) {
        case HOST_ELM_LINE:
            if (!c.has(36 + 2 * ps)) return c.fail("line is too short for its two points");
            e.points = {point(c, 36), point(c, 36 + ps)};
            break;
        case HOST_ELM_LINESTRING:
        case HOST_ELM_SHAPE:
        case HOST_ELM_CURVE:
        case HOST_ELM_POINTSTRING:
            rc = points(c, e, 36);
            break;
        case HOST_ELM_CHAIN:
        case HOST_ELM_COMPLEXSHAPE:
        case HOST_ELM_CELL:
            // Only the 40-byte minimum is checked here; members arrive as separate elements.
            if (!c.has(40)) return c.fail("complex header is too short for its length and member count");
            if (e.type == HOST_ELM_CELL) rc = cell(c, e);
            break;
        case HOST_ELM_TEXTNODE:
            rc = textNode(c, e);
            break;
        case HOST_ELM_TEXT:
            rc = text(c, e);
            break;
        case HOST_ELM_ELLIPSE: {
            size_t originAt = units.is3d ? 68 : 56;
            if (!c.has(originAt + (units.is3d ? 24 : 16))) return c.fail("ellipse is too short for its axes and origin");
            e.primary = hostDgn7Codec_dfloat(p, 36);
            e.secondary = hostDgn7Codec_dfloat(p, 44);
            orientation(c, 52, e);
            e.origin = dpoint(c, originAt);
            break;
        }
        case HOST_ELM_ARC: {
            size_t originAt = units.is3d ? 76 : 64;
            if (!c.has(originAt + (units.is3d ? 24 : 16))) return c.fail("arc is too short for its angles, axes and origin");
            e.startAngle = hostDgn7Codec_int32(p, 36) / 360000.0;
            e.sweepAngle = hostDgn7Codec_sweep(p, 40);
            e.primary = hostDgn7Codec_dfloat(p, 44);
            e.secondary = hostDgn7Codec_dfloat(p, 52);
            orientation(c, 60, e);
            e.origin = dpoint(c, originAt);
            break;
        }
        case HOST_ELM_DIMENSION:
            break;  // symbology only: the writer keeps the file's bytes of its data
        case HOST_ELM_APPDATA:
            // Our application data has no display header: the file's bytes after the element
            // header, up to the linkages, are its data.
            e.graphic = false;
            e.raw.assign(p + 4, p + attr);
            break;
        default:
            // Types the model does not lay out keep their type data as raw bytes, and their range
            // block, shifted by the origin, stands in for geometry. z stays 0 in 2D.
            e.raw.assign(p + 36, p + attr);
            e.range.low = {hostDgn7Codec_range(p, 4) - units.origin[0], hostDgn7Codec_range(p, 8) - units.origin[1],
                           units.is3d ? hostDgn7Codec_range(p, 12) - units.origin[2] : 0};
            e.range.high = {hostDgn7Codec_range(p, 16) - units.origin[0], hostDgn7Codec_range(p, 20) - units.origin[1],
                            units.is3d ? hostDgn7Codec_range(p, 24) - units.origin[2] : 0};
            break;
    }
    if (rc != HOST_SUCCESS) return rc;
    // Props bit 0x1000 was first read as a text flag, and for cells it is copied to cellFlags.
    if (e.type == HOST_ELM_CELL || e.type == HOST_ELM_SHAREDCELL) {
        if (props & 0x1000) e.cellFlags |= HOST_CELLFLAG_VIEW_INDEPENDENT;
    }
    // Every type except the two text types has textFlags cleared, so that bit is never left set on
    // them.
    if (e.type != HOST_ELM_TEXT && e.type != HOST_ELM_TEXTNODE) e.textFlags = 0;
    return linkages(c, e);
}
