/*
 * Encodes one decoded element record, and recursively its components, as DGN version 7 element
 * bytes. Enc is a scratch buffer bound to the write context: its helpers append fields, shift
 * coordinates by the drawing's origin, and on an out-of-range value set err and clear ok instead
 * of writing. hostDgn7WriteElm_encode reserves the header, then fills the type-specific body and
 * linkages. It then patches level, type, length and range, and appends the components encoded as
 * members. Substitutions that still give a valid element go to problems, while anything unwritable
 * returns HOST_ERROR with err set.
 */
#include "host/hostDgn7WriteElm.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/hostDgn7Codec.h"
#include "host/hostError.h"
#include "host/hostStatus.h"
#include "host/hostSymbValues.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// ok turns false at the first out-of-range value and stays false, so callers check it once after a
// run of fields.
struct Enc {
    const HostDgn7WriteCtx& ctx;
    std::vector<uint8_t> b;
    std::vector<std::string>& problems;
    std::string* err;
    bool ok = true;
    bool is3d() const { return ctx.units.is3d; }
    void grow(size_t n) { b.resize(b.size() + n, 0); }
    void word(uint16_t v) {
        grow(2);
        hostDgn7Codec_putWord(b.data(), b.size() - 2, v);
    }
    void byte(uint8_t v) { b.push_back(v); }
    // The value is rounded to the nearest integer before the range check. An out-of-range or NaN
    // value appends nothing, so later offsets no longer match; this is why encode returns on !ok
    // before deriving anything from the buffer's size.
    bool int32(double v, const char* what) {
        double r = std::nearbyint(v);
        if (!(r >= -2147483648.0 && r <= 2147483647.0)) {
            ok = false;
            hostError_set(err, std::string(what) + " " + std::to_string(v) + " is beyond the format's 32-bit range");
            return false;
        }
        grow(4);
        hostDgn7Codec_putInt32(b.data(), b.size() - 4, static_cast<int32_t>(r));
        return true;
    }
    // A 2D drawing gets only x and y, so a point takes 8 bytes there and 12 in 3D.
    void point(const HostPoint& p) {
        int32(p.x + ctx.units.origin[0], "coordinate");
        int32(p.y + ctx.units.origin[1], "coordinate");
        if (is3d()) int32(p.z + ctx.units.origin[2], "coordinate");
    }
    void dfloat(double v, const char* what) {
        grow(8);
        if (!hostDgn7Codec_putDfloat(b.data(), b.size() - 8, v)) {
            ok = false;
            hostError_set(err, std::string(what) + " " + std::to_string(v) + " is beyond the format's range");
        }
    }
    void dpoint(const HostPoint& p) {
        dfloat(p.x + ctx.units.origin[0], "coordinate");
        dfloat(p.y + ctx.units.origin[1], "coordinate");
        if (is3d()) dfloat(p.z + ctx.units.origin[2], "coordinate");
    }
    // In 3D each quaternion part is scaled by 2^31 and clamped, so 1.0 becomes 2147483647. In 2D
    // the rotation is reduced to -180..180 degrees and stored in 1/360000 degree: 450 becomes 90,
    // then 32400000.
    void orientation(const HostElmInfo& e) {
        if (is3d())
            for (double q : e.quat) int32(std::clamp(q * 2147483648.0, -2147483648.0, 2147483647.0), "quaternion part");
        else
            int32(std::remainder(e.rotation, 360.0) * 360000.0, "rotation");
    }
    // A size is stored as size * 1000 / 6, so 6 becomes 1000 and 0.3 becomes 50.
    void mult(double size) { int32(size * 1000.0 / 6.0, "text size"); }
};

// Labels problems and errors with the type name, adding the level only when it is not 0.
std::string where(const HostElmInfo& e) { return hostElm_typeName(e.type) + (e.level ? " on level " + std::to_string(e.level) : ""); }

// ByLevel takes the level's colour from the context, or a default LevelSymb for a level the
// context lacks; ByCell becomes 0, each noted. Values up to 255 are already indices. A value whose
// top byte is 0x01 carries RGB in its low three bytes (0x01FF8000 is [255, 128, 0]) and maps to
// the first table entry with that colour. Anything else becomes 0 with a problem.
uint8_t colourIndex(const HostElmInfo& e, const HostDgn7WriteCtx& ctx, std::vector<std::string>& problems) {
    uint32_t c = e.colour;
    auto levelSymb = [&]() { return e.level < ctx.levels.size() ? ctx.levels[e.level] : HostDgn7WriteCtx::LevelSymb{}; };
    if (c == HOST_COLOUR_BYLEVEL) {
        problems.push_back(where(e) + ": colour ByLevel (written as the level's colour)");
        c = levelSymb().colour;
    } else if (c == HOST_COLOUR_BYCELL) {
        problems.push_back(where(e) + ": colour ByCell (written as colour 0)");
        c = 0;
    }
    if (c <= 255) return static_cast<uint8_t>(c);
    if ((c & 0xFF000000u) == 0x01000000u) {
        HostRgb rgb{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
        for (size_t i = 0; i < 256; ++i)
            if (ctx.colours[i] == rgb) return static_cast<uint8_t>(i);
        problems.push_back(where(e) + ": extended colour [" + std::to_string(rgb.red) + ", " + std::to_string(rgb.green) + ", " +
                           std::to_string(rgb.blue) + "] has no entry in the colour table (written as colour 0)");
    } else {
        problems.push_back(where(e) + ": colour " + std::to_string(c) + " (written as colour 0)");
    }
    return 0;
}

// ByLevel and ByCell are resolved as in colourIndex, and values out of range become 0. The byte is
// weight << 3 | style, so weight 2 with style 3 gives 0x13.
uint8_t symbology(const HostElmInfo& e, const HostDgn7WriteCtx& ctx, std::vector<std::string>& problems) {
    uint32_t w = e.weight, s = e.style;
    auto levelSymb = [&]() { return e.level < ctx.levels.size() ? ctx.levels[e.level] : HostDgn7WriteCtx::LevelSymb{}; };
    if (w == HOST_WEIGHT_BYLEVEL) {
        problems.push_back(where(e) + ": weight ByLevel (written as the level's weight)");
        w = levelSymb().weight;
    } else if (w == HOST_WEIGHT_BYCELL) {
        problems.push_back(where(e) + ": weight ByCell (written as weight 0)");
        w = 0;
    }
    if (s == HOST_STYLE_BYLEVEL) {
        problems.push_back(where(e) + ": line style ByLevel (written as the level's style)");
        s = levelSymb().style;
    } else if (s == HOST_STYLE_BYCELL) {
        problems.push_back(where(e) + ": line style ByCell (written as style 0)");
        s = 0;
    }
    if (w > 31) {
        problems.push_back(where(e) + ": weight " + std::to_string(w) + " (written as weight 0)");
        w = 0;
    }
    if (s > 7) {
        problems.push_back(where(e) + ": custom line style " + std::to_string(s) + " (written as style 0)");
        s = 0;
    }
    return static_cast<uint8_t>((w << 3) | s);
}

// A user-data linkage is copied whole, with the bits below 0xF000 of its first word replaced by
// its length in words minus one: an 8-byte linkage has 4 words and gets 3. Such linkages are kept
// only from 2 to 256 words. Other linkages drop their first two bytes and add the rest as it was,
// and the total is padded to even length.
void linkages(Enc& x, const HostElmInfo& e) {
    for (auto& l : e.linkages) {
        if (l.size() < 2) continue;
        uint16_t w0 = hostElm_get16(l.data(), 0);
        if (w0 & HOST_LINKAGE_USERDATA) {
            size_t words = l.size() / 2;
            if (words < 2 || words > 256) {
                x.problems.push_back(where(e) + ": a linkage of " + std::to_string(words) + " words (left out)");
                continue;
            }
            size_t at = x.b.size();
            x.b.insert(x.b.end(), l.begin(), l.end());
            hostDgn7Codec_putWord(x.b.data(), at, static_cast<uint16_t>((w0 & 0xF000) | (words - 1)));
        } else {
            // Kept whole when read: the payload is the file's bytes.
            x.b.insert(x.b.end(), l.begin() + 2, l.end());
        }
    }
    if (x.b.size() % 2) x.b.push_back(0);
}

// Range of the element in the file's units, from the record's range.
void range(Enc& x, const HostElmInfo& e, uint8_t* at) {
    const HostRange& r = e.range;
    // Low corners round down and high corners round up after the origin shift, so the stored box
    // still encloses the element. z is 0 in 2D, and each value is clamped to 32 bits and written
    // at offsets 4, 8, 12 (low) and 16, 20, 24 (high).
    double lo[3] = {std::floor(r.low.x + x.ctx.units.origin[0]), std::floor(r.low.y + x.ctx.units.origin[1]),
                    x.is3d() ? std::floor(r.low.z + x.ctx.units.origin[2]) : 0};
    double hi[3] = {std::ceil(r.high.x + x.ctx.units.origin[0]), std::ceil(r.high.y + x.ctx.units.origin[1]),
                    x.is3d() ? std::ceil(r.high.z + x.ctx.units.origin[2]) : 0};
    for (int i = 0; i < 3; ++i) {
        auto clampI = [](double v) {
            return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
        };
        hostDgn7Codec_putRange(at, 4 + 4 * static_cast<size_t>(i), clampI(lo[i]));
        hostDgn7Codec_putRange(at, 16 + 4 * static_cast<size_t>(i), clampI(hi[i]));
    }
}

}  // namespace

int hostDgn7WriteElm_encode(const HostElmNode& node, const HostDgn7WriteCtx& ctx, bool member, std::vector<uint8_t>& out,
                            std::vector<std::string>& problems, std::string* err) {
    const HostElmInfo& e = node.info;
    Enc x{ctx, {}, problems, err};
    int type = e.type;
    switch (type) {
        // These types are refused outright; Writer::encode still gives a childless dimension a
        // second chance with its original bytes.
        case HOST_ELM_BSPLINE: case HOST_ELM_DIMENSION: case HOST_ELM_SHAREDCELLDEF: case HOST_ELM_SHAREDCELL: case HOST_ELM_TAG:
            return hostError_fail(err, where(e) + ": DGN version 7 has no layout this program writes for it");
        default:
            break;
    }
    // The level has six bits in byte 0, so ids above 63 cannot be written.
    if (e.level > 63) return hostError_fail(err, where(e) + ": level id " + std::to_string(e.level) + " is beyond 63");
    // display marks elements with the 36-byte display header, which gets an attribute word and
    // linkages, and a range when graphic.
    bool display = type == HOST_ELM_APPDATA || hostDgn7ReadElm_hasDisplayHeader(type);
    if (type == HOST_ELM_APPDATA || !e.graphic) {
        // Application data and opaque records without a display header: the element header,
        // then the bytes kept as they were.
        x.grow(4);
        x.b.insert(x.b.end(), e.raw.begin(), e.raw.end());
        if (x.b.size() % 2) x.b.push_back(0);
        size_t attr = x.b.size();
        if (display) {
            // The raw bytes must reach byte 36, i.e. at least 32 of them. The word at byte 30 then
            // counts the words past byte 32, measured before linkages: an attr of 40 gives 4.
            if (attr < 36) return hostError_fail(err, where(e) + ": its data is too short for a display header");
            linkages(x, e);
            hostDgn7Codec_putWord(x.b.data(), 30, static_cast<uint16_t>((attr - 32) / 2));
        }
    } else {
        // A graphic element gets the full 36-byte header. Its range is filled only at the end,
        // once the body is complete.
        x.grow(36);
        x.b[34] = symbology(e, ctx, problems);
        x.b[35] = colourIndex(e, ctx, problems);
        if (e.graphicGroup > 0xFFFF) problems.push_back(where(e) + ": graphic group " + std::to_string(e.graphicGroup) + " (left out)");
        hostDgn7Codec_putWord(x.b.data(), 28, e.graphicGroup > 0xFFFF ? 0 : static_cast<uint16_t>(e.graphicGroup));
        // The record's bits 0x000F, 0x0600 and 0x8000 are kept. Bit 0x0100 follows the lock,
        // 0x4000 is set when the element is not snappable, 0x1000 follows text or cell view
        // independence, and 0x0800 marks linkages.
        uint16_t props = static_cast<uint16_t>((e.properties & 0x000F) | (e.properties & 0x0600) | (e.properties & 0x8000));
        if (e.locked) props |= 0x0100;
        if (!(e.properties & HOST_ELMPROP_SNAPPABLE)) props |= 0x4000;
        if ((e.textFlags & HOST_TEXTFLAG_VIEW_INDEPENDENT) || (e.cellFlags & HOST_CELLFLAG_VIEW_INDEPENDENT)) props |= 0x1000;
        if (!e.linkages.empty()) props |= 0x0800;
        hostDgn7Codec_putWord(x.b.data(), 32, props);
        // These settings have no field in the header written here, so each is only reported.
        if (e.fillType != HOST_FILL_NONE) problems.push_back(where(e) + ": fill (left out)");
        if (e.patternKind != HOST_PATTERN_NONE) problems.push_back(where(e) + ": pattern (left out)");
        if (e.lineStyleScale != 0) problems.push_back(where(e) + ": line-style scale (left out)");
        if (e.priority != 0) problems.push_back(where(e) + ": display priority (left out)");
        if (e.textStyle != 0) problems.push_back(where(e) + ": text style (left out; the text keeps its own settings)");
        size_t ps = x.is3d() ? 12 : 8;
        (void)ps;
        switch (type) {
            case HOST_ELM_LINE:
                // A line needs exactly two points. The point-list types start with a one-word
                // vertex count, so more than 65535 vertices are refused.
                if (e.points.size() != 2) return hostError_fail(err, where(e) + ": a line needs 2 points");
                x.point(e.points[0]);
                x.point(e.points[1]);
                break;
            case HOST_ELM_LINESTRING: case HOST_ELM_SHAPE: case HOST_ELM_CURVE: case HOST_ELM_POINTSTRING:
                if (e.points.size() > 0xFFFF) return hostError_fail(err, where(e) + ": too many vertices");
                x.word(static_cast<uint16_t>(e.points.size()));
                for (auto& p : e.points) x.point(p);
                break;
            case HOST_ELM_CHAIN: case HOST_ELM_COMPLEXSHAPE:
                // The word at byte 36 is patched with the complex length once the components are
                // encoded.
                x.word(0);  // total length, set below
                x.word(static_cast<uint16_t>(node.components.size()));
                break;
            case HOST_ELM_TEXTNODE:
                x.word(0);
                x.word(static_cast<uint16_t>(node.components.size()));
                // The node number, maximum line length and font are capped to their field widths
                // rather than refused.
                x.word(static_cast<uint16_t>(std::min<uint32_t>(e.nodeNumber, 0xFFFF)));
                x.byte(static_cast<uint8_t>(std::min<uint16_t>(e.maxLineLength, 255)));
                x.byte(0);
                x.byte(static_cast<uint8_t>(std::min<uint32_t>(e.font, 255)));
                x.byte(static_cast<uint8_t>(e.justification));
                x.int32(e.lineSpacing, "line spacing");
                x.mult(e.width);
                x.mult(e.height);
                x.orientation(e);
                x.point(e.origin);
                break;
            case HOST_ELM_TEXT: {
                std::vector<uint8_t> chars;
                // Text that cannot be converted, or longer than the 255 bytes a one-byte count
                // holds, is refused. A font above 255 is written as 0 and reported.
                if (!hostDgn7Codec_textBytes(e.text, chars))
                    return hostError_fail(err, where(e) + ": text '" + e.text + "' has characters beyond 16 bits or broken UTF-8");
                if (chars.size() > 255) return hostError_fail(err, where(e) + ": text of " + std::to_string(chars.size()) + " bytes (the format holds 255)");
                if (e.font > 255) problems.push_back(where(e) + ": font " + std::to_string(e.font) + " (written as font 0)");
                x.byte(static_cast<uint8_t>(e.font > 255 ? 0 : e.font));
                x.byte(static_cast<uint8_t>(e.justification));
                x.mult(e.width);
                x.mult(e.height);
                x.orientation(e);
                x.point(e.origin);
                std::vector<HostEdf> edfs;
                // Only fields starting before 255 and at most 255 long are kept. Starts are
                // written one-based, so a field at 0 is stored as 1; the characters are padded to
                // even length before these pairs.
                for (auto& f : e.edfs)
                    if (f.start < 255 && f.length <= 255) edfs.push_back(f);
                x.byte(static_cast<uint8_t>(chars.size()));
                x.byte(static_cast<uint8_t>(std::min<size_t>(edfs.size(), 255)));
                x.b.insert(x.b.end(), chars.begin(), chars.end());
                if (x.b.size() % 2) x.b.push_back(0);
                for (size_t i = 0; i < edfs.size() && i < 255; ++i) {
                    x.byte(static_cast<uint8_t>(edfs[i].start + 1));
                    x.byte(static_cast<uint8_t>(edfs[i].length));
                }
                break;
            }
            case HOST_ELM_ELLIPSE:
                // Axes and origin are stored as doubles through dfloat, not as 32-bit points; a
                // value dfloat cannot store clears ok.
                x.dfloat(e.primary, "axis");
                x.dfloat(e.secondary, "axis");
                x.orientation(e);
                x.dpoint(e.origin);
                break;
            case HOST_ELM_ARC:
                // The start angle uses the same 1/360000-degree units and -180..180 reduction as
                // the rotation. The sweep goes through its own codec routine.
                x.int32(std::remainder(e.startAngle, 360.0) * 360000.0, "start angle");
                x.grow(4);
                hostDgn7Codec_putSweep(x.b.data(), x.b.size() - 4, e.sweepAngle);
                x.dfloat(e.primary, "axis");
                x.dfloat(e.secondary, "axis");
                x.orientation(e);
                x.dpoint(e.origin);
                break;
            case HOST_ELM_CELL: {
                // The four bytes grown here sit at offsets 38 to 41, where the name goes as two
                // radix-50 words.
                x.word(0);
                x.grow(4);
                if (!hostDgn7Codec_putRadix50(x.b.data(), 38, 2, e.name)) {
                    problems.push_back(where(e) + ": cell name '" + e.name + "' (the format holds 6 letters, digits, $ . %; left out)");
                }
                x.word(1);  // class bitmap: primary
                uint16_t levels[4] = {0, 0, 0, 0};
                // Each component's level sets one bit in four words: level L goes to word (L - 1)
                // / 16, bit (L - 1) % 16, so level 20 sets bit 3 of word 1. Levels outside 1..64
                // set nothing.
                for (auto& c : node.components)
                    if (c.info.level >= 1 && c.info.level <= 64) levels[(c.info.level - 1) / 16] |= static_cast<uint16_t>(1u << ((c.info.level - 1) % 16));
                for (uint16_t l : levels) x.word(l);
                HostRange r = e.range;
                x.point(r.low);
                x.point(r.high);
                // Angles are in degrees. Every matrix entry is multiplied by 214748 and stored as
                // a 32-bit integer, so an unrotated cell at scale 1 stores 214748 on the diagonal
                // and 0 elsewhere. The 2D case is the rotation about z alone, as a 2 by 2 matrix.
                double a = e.angles[2] * kPi / 180.0;
                if (x.is3d()) {
                    double ax = e.angles[0] * kPi / 180.0, ay = e.angles[1] * kPi / 180.0;
                    double cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay), cz = std::cos(a), sz = std::sin(a);
                    // Rz * Ry * Rx, each column scaled by its axis's scale.
                    double m[9] = {cz * cy, cz * sy * sx - sz * cx, cz * sy * cx + sz * sx,
                                   sz * cy, sz * sy * sx + cz * cx, sz * sy * cx - cz * sx,
                                   -sy,     cy * sx,                cy * cx};
                    for (int i = 0; i < 9; ++i) x.int32(m[i] * e.scale[i % 3] * 214748.0, "cell transform");
                } else {
                    x.int32(std::cos(a) * e.scale[0] * 214748.0, "cell transform");
                    x.int32(-std::sin(a) * e.scale[1] * 214748.0, "cell transform");
                    x.int32(std::sin(a) * e.scale[0] * 214748.0, "cell transform");
                    x.int32(std::cos(a) * e.scale[1] * 214748.0, "cell transform");
                }
                x.point(e.origin);
                break;
            }
            default:
                // Other graphic types take their body from raw, padded to even length.
                x.b.insert(x.b.end(), e.raw.begin(), e.raw.end());
                if (x.b.size() % 2) x.b.push_back(0);
                break;
        }
        // A field out of range stops here, before any offset derived from the buffer's size is
        // written.
        if (!x.ok) return HOST_ERROR;
        size_t attr = x.b.size();
        // Counts the body's words past byte 32, measured before linkages, so the linkages start
        // right after: a 2D line's body ends at byte 52, giving 10.
        hostDgn7Codec_putWord(x.b.data(), 30, static_cast<uint16_t>((attr - 32) / 2));
        linkages(x, e);
    }
    if (!x.ok) return HOST_ERROR;
    // The length word holds the words after the first two, so 0xFFFE is the largest count
    // accepted.
    if (x.b.size() / 2 - 2 > 0xFFFE) return hostError_fail(err, where(e) + ": element of " + std::to_string(x.b.size()) + " bytes is too long");
    // Byte 0 holds the level in six bits plus 0x80 for a member, and byte 1 holds the type. A
    // 52-byte line gets a length of 52 / 2 - 2 = 24.
    x.b[0] = static_cast<uint8_t>((e.level & 0x3F) | (member ? 0x80 : 0));
    x.b[1] = static_cast<uint8_t>(type);
    hostDgn7Codec_putWord(x.b.data(), 2, static_cast<uint16_t>(x.b.size() / 2 - 2));
    // Application data and records without graphics keep whatever their raw bytes held in the
    // range slots.
    if (display && e.graphic && type != HOST_ELM_APPDATA) range(x, e, x.b.data());
    size_t headerWords = x.b.size() / 2;
    // Components are encoded recursively as members. Their problems join the same list, and any
    // hard failure fails the parent.
    std::vector<uint8_t> members;
    for (auto& c : node.components)
        if (hostDgn7WriteElm_encode(c, ctx, true, members, problems, err) != HOST_SUCCESS) return HOST_ERROR;
    // The word at byte 36 is header word 18, so headerWords - 19 counts the header words after it;
    // the members' words are added on. For example, a 40-byte header with 60 bytes of members
    // gives 1 + 30 = 31.
    if (hostElm_isComplexType(type) && display) {
        size_t total = headerWords - 19 + members.size() / 2;
        if (total > 0xFFFF) return hostError_fail(err, where(e) + ": complex element of " + std::to_string(total) + " words is too long");
        hostDgn7Codec_putWord(x.b.data(), 36, static_cast<uint16_t>(total));
    }
    // The element's bytes come first and its members straight after, appended to whatever out
    // already holds.
    out.insert(out.end(), x.b.begin(), x.b.end());
    out.insert(out.end(), members.begin(), members.end());
    return HOST_SUCCESS;
}
