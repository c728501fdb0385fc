// The element layout: every type the host lays out, read back at its fixed byte offsets.
#include <gtest/gtest.h>

#include <functional>

#include "host/hostElm.h"
#include "host/hostElmdscr.h"
#include "host/hostStatus.h"
#include "host/hostSymbStyle.h"

namespace {

// Builds a graphic element whose header fields all hold distinct non-zero values, so each one can
// be told apart when read back at its byte offset. The 3D flag is carried only in the properties
// word; callers fill in the type-specific data themselves.
HostElmInfo graphic(int type, bool is3d) {
    HostElmInfo e;
    e.type = type;
    e.level = 7;
    e.id = 0x0102030405060708ULL;
    e.modTime = 1700000000123.0;
    e.graphicGroup = 11;
    e.priority = -3;
    // Properties are the value 2, the snappable bit, and the 3D bit when asked for. The 2D header
    // test reads back exactly 2 plus the snappable bit at byte 40, with nothing added.
    e.properties = 2 | HOST_ELMPROP_SNAPPABLE | (is3d ? HOST_ELMPROP_3D : 0);
    e.style = 2;
    e.weight = 3;
    e.colour = 4;
    return e;
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT only works in functions returning void. On
// a failed encode the test goes on with whatever bytes were produced, and the error text is
// printed.
std::vector<uint8_t> encode(const HostElmInfo& e) {
    std::vector<uint8_t> b;
    std::string err;
    EXPECT_EQ(hostElm_encode(e, b, &err), HOST_SUCCESS) << err;
    return b;
}

// Reads go through the host's own getters at a byte offset. The tests therefore check positions
// and values without depending on the byte order the encoder chooses.
uint16_t u16(const std::vector<uint8_t>& b, size_t o) { return hostElm_get16(b.data(), o); }
uint32_t u32(const std::vector<uint8_t>& b, size_t o) { return hostElm_get32(b.data(), o); }
double dbl(const std::vector<uint8_t>& b, size_t o) { return hostElm_getDouble(b.data(), o); }

}  // namespace

// Encodes a 2D locked line with one linkage and reads every header and display-header field at its
// fixed byte.
TEST(HostElm, HeaderAndDisplayHeaderAtFixedOffsets) {
    HostElmInfo e = graphic(HOST_ELM_LINE, false);
    e.locked = true;
    e.points = {{1, 2, 0}, {5, -4, 0}};
    e.linkages.push_back(hostElm_makeLinkage(20223, {1, 2, 3}, true));
    auto b = encode(e);
    // Exact bytes of the header: type, flags, size, attribute offset, level, id, time.
    EXPECT_EQ(b[0], 3);
    EXPECT_EQ(b[1], 0);
    EXPECT_EQ(u16(b, 2), HOST_ELMFLAG_GRAPHIC | HOST_ELMFLAG_LOCKED);
    // The size at byte 4 counts 16-bit words, so doubling it must give the whole encoded buffer.
    EXPECT_EQ(u32(b, 4) * 2, b.size());
    // The attribute offset is also in words. It is 104 bytes of headers plus two 2D points of 16
    // bytes each, which makes 136 bytes, and the linkages start there.
    EXPECT_EQ(u32(b, 8) * 2, 104u + 32u);  // two 2D points
    EXPECT_EQ(u32(b, 12), 7u);
    EXPECT_EQ(hostElm_get64(b.data(), 16), 0x0102030405060708ULL);
    EXPECT_EQ(dbl(b, 24), 1700000000123.0);
    EXPECT_EQ(u32(b, 32), 11u);
    // Priority is stored as an unsigned 32-bit word, so it is cast back to signed to see -3.
    EXPECT_EQ(static_cast<int32_t>(u32(b, 36)), -3);
    // No 3D bit appears here because the element was built as 2D.
    EXPECT_EQ(u32(b, 40), 2u | HOST_ELMPROP_SNAPPABLE);
    EXPECT_EQ(u32(b, 44), 2u);
    EXPECT_EQ(u32(b, 48), 3u);
    EXPECT_EQ(u32(b, 52), 4u);
    // Range computed from the points.
    EXPECT_EQ(dbl(b, 56), 1.0);
    EXPECT_EQ(dbl(b, 64), -4.0);
    EXPECT_EQ(dbl(b, 80), 5.0);
    EXPECT_EQ(dbl(b, 88), 2.0);
    // Points from 104; the linkage at the attribute offset: user-data bit, words, primary id.
    EXPECT_EQ(dbl(b, 104), 1.0);
    EXPECT_EQ(dbl(b, 128), -4.0);
    // Converts the attribute offset from words to bytes to find the first linkage.
    size_t attr = u32(b, 8) * 2;
    // The first linkage word holds the user-data bit together with the linkage length in words.
    // The second word holds the id 20223, and the first data byte follows at +4.
    EXPECT_EQ(u16(b, attr), HOST_LINKAGE_USERDATA | 4);
    EXPECT_EQ(u16(b, attr + 2), 20223);
    EXPECT_EQ(b[attr + 4], 1);
}

// Runs the same text element as 3D and as 2D. Width and height stay at 112 and 120 in both, while
// everything after them moves with the dimension.
TEST(HostElm, TextFixedPlaces3dAnd2d) {
    for (bool is3d : {true, false}) {
        HostElmInfo e = graphic(HOST_ELM_TEXT, is3d);
        e.font = 42;
        e.justification = 7;
        e.text = "ROAD A12";
        e.width = 2.5;
        e.height = 3.5;
        e.origin = {100, 200, is3d ? 5.0 : 0.0};
        e.lineSpacing = 1.25;
        e.slant = 15;
        e.edfs = {{5, 3, 0}};
        e.textStyle = 3;
        e.overrideColour = 9;
        auto b = encode(e);
        SCOPED_TRACE(is3d ? "3D" : "2D");
        EXPECT_EQ(u32(b, HOST_TEXT_OFS_FONT), 42u);
        EXPECT_EQ(u16(b, HOST_TEXT_OFS_JUST), 7);
        EXPECT_EQ(dbl(b, 112), 2.5);
        EXPECT_EQ(dbl(b, 120), 3.5);
        // The field-count position depends on the dimension, so the geometry just before it is
        // located by counting back from that position.
        size_t edf = is3d ? HOST_TEXT_OFS_EDFCOUNT_3D : HOST_TEXT_OFS_EDFCOUNT_2D;
        // Geometry ends right before the field count: 3D width, height, quaternion, origin,
        // spacing, slant; 2D width, height, rotation, origin, spacing, slant.
        EXPECT_EQ(dbl(b, edf - 8), 15.0);
        EXPECT_EQ(dbl(b, edf - 16), 1.25);
        // Counting back from the field count: slant is 8 bytes back and line spacing 16 bytes
        // back. The origin lies before them, 3 doubles in 3D and 2 in 2D. Its x is therefore
        // 16+24=40 bytes back in 3D and 16+16=32 bytes back in 2D.
        EXPECT_EQ(dbl(b, edf - (is3d ? 40 : 32)), 100.0);
        EXPECT_EQ(u16(b, edf), 1);
        HostElmInfo back;
        std::string err;
        // Decoding checks the parts read from the variable tail: the string, the field list, and
        // the override colour and text style.
        ASSERT_EQ(hostElm_decode(b.data(), b.size(), back, &err), HOST_SUCCESS) << err;
        EXPECT_EQ(back.text, "ROAD A12");
        EXPECT_EQ(back.edfs, e.edfs);
        EXPECT_EQ(back.overrideColour, 9u);
        EXPECT_EQ(back.textStyle, 3u);
    }
}

// Each case gives where the geometry begins and ends, so every double inside it can be located by
// counting.
TEST(HostElm, ArcEllipseAndTextNodeGeometryPlaces) {
    struct Case {
        int type;
        bool is3d;
        size_t first, end;  // first byte of geometry, one past the last
    } cases[] = {
        {HOST_ELM_ELLIPSE, true, 104, 176}, {HOST_ELM_ELLIPSE, false, 104, 144},
        {HOST_ELM_ARC, true, 104, 192},     {HOST_ELM_ARC, false, 104, 160},
        {HOST_ELM_TEXTNODE, true, 128, 200}, {HOST_ELM_TEXTNODE, false, 128, 168},
    };
    // The spans are worked from the case table. A 3D ellipse spans 72 bytes, which is nine
    // doubles; a 2D ellipse spans 40, or five. Arcs add 16 bytes for the two angles: 88 in 3D and
    // 56 in 2D. Text nodes start later, at 128, and span 72 and 40 bytes.
    for (auto& c : cases) {
        SCOPED_TRACE(hostElm_typeName(c.type) + (c.is3d ? " 3D" : " 2D"));
        HostElmInfo e = graphic(c.type, c.is3d);
        // The test sets every type's fields at once; each type encodes only its own, so one setup
        // serves all six cases.
        e.startAngle = 10;
        e.sweepAngle = 80;
        e.primary = 6;
        e.secondary = 4;
        e.width = 6;
        e.height = 4;
        e.font = 5;
        e.nodeNumber = 12;
        e.origin = {-1, -2, c.is3d ? -3.0 : 0.0};
        auto b = encode(e);
        // The origin is the last point of the geometry.
        size_t dims = c.is3d ? 3 : 2;
        // The origin has 2 or 3 coordinates, so its x sits 8*dims bytes before the end. For
        // example, a 3D ellipse gives 176-24=152.
        EXPECT_EQ(dbl(b, c.end - 8 * dims), -1.0);
        EXPECT_EQ(dbl(b, c.end - 8 * dims + 8), -2.0);
        if (c.type == HOST_ELM_TEXTNODE) {
            EXPECT_EQ(u32(b, HOST_NODE_OFS_FONT), 5u);
            EXPECT_EQ(u32(b, HOST_NODE_OFS_DATA), 12u);
            EXPECT_EQ(dbl(b, c.first), 6.0);
        } else if (c.type == HOST_ELM_ARC) {
            // An arc starts with its start angle, and the sweep follows. The value read 16 bytes
            // in, 6, comes right after the two angles.
            EXPECT_EQ(dbl(b, c.first), 10.0);
            EXPECT_EQ(dbl(b, c.first + 16), 6.0);
        } else {
            EXPECT_EQ(dbl(b, c.first), 6.0);
        }
    }
}

// Encodes one of each laid-out type and the two raw-data kinds. Each must decode without error and
// then re-encode to the identical bytes.
TEST(HostElm, EveryLaidOutTypeRoundTripsAndDecodesItsOwnBytes) {
    std::vector<HostElmInfo> all;
    // The returned reference points into a vector that push_back may reallocate. Each reference
    // below is therefore used only before the next add.
    auto add = [&](int type) -> HostElmInfo& {
        all.push_back(graphic(type, true));
        return all.back();
    };
    add(HOST_ELM_LINESTRING).points = {{0, 0, 0}, {1, 1, 1}, {2, 0, 0}};
    add(HOST_ELM_SHAPE).points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}};
    add(HOST_ELM_CURVE).points = {{0, 0, 0}, {1, 2, 0}, {3, 3, 0}};
    add(HOST_ELM_POINTSTRING).points = {{4, 4, 4}};
    auto& bs = add(HOST_ELM_BSPLINE);
    bs.points = {{0, 0, 0}, {1, 5, 0}, {4, 5, 0}, {5, 0, 0}};
    bs.order = 4;
    auto& dim = add(HOST_ELM_DIMENSION);
    dim.points = {{0, 0, 0}, {10, 0, 0}};
    dim.dimStyle = 2;
    dim.dimSettings = {{3, 2.5}, {9, 1}};
    auto& sc = add(HOST_ELM_SHAREDCELL);
    sc.name = "NORTH";
    sc.scale[0] = 2;
    auto& tag = add(HOST_ELM_TAG);
    tag.tagTarget = 99;
    tag.tagSet = "TITLE";
    tag.tagName = "SHEET";
    tag.tagType = HOST_TAG_LONG;
    tag.tagNumber = -12;
    // Application data is built without graphic() and has no graphic flag. It carries only a level
    // and raw bytes.
    HostElmInfo app;
    app.type = HOST_ELM_APPDATA;
    app.level = 20;
    app.raw = {0xFF, 0x4E, 0, 0, 10, 0};
    all.push_back(app);
    // Type 19 has no layout of its own, so it is kept as raw bytes plus a range.
    HostElmInfo opaque;
    opaque.type = 19;
    opaque.graphic = true;
    opaque.raw = {1, 2, 3, 4};
    opaque.range = {{1, 1, 1}, {2, 2, 2}};
    all.push_back(opaque);
    for (auto& e : all) {
        SCOPED_TRACE(hostElm_typeName(e.type));
        auto b = encode(e);
        HostElmInfo back;
        std::string err;
        ASSERT_EQ(hostElm_decode(b.data(), b.size(), back, &err), HOST_SUCCESS) << err;
        // Byte equality after decode-then-encode shows that decoding loses no field that the
        // encoder writes.
        EXPECT_EQ(encode(back), b) << "bytes differ after a round trip";
    }
    // Fixed places of the tag and application data.
    auto tb = encode(all[7]);
    // The tag's target is a 64-bit value at byte 104, the start of the type data.
    EXPECT_EQ(hostElm_get64(tb.data(), 104), 99u);
    auto ab = encode(app);
    // A non-graphic element's flags word lacks the graphic bit. The word at byte 32 here reads
    // 20223.
    EXPECT_FALSE(hostElm_isGraphic(ab.data()));
    EXPECT_EQ(u16(ab, 32), 20223);
    EXPECT_EQ(u32(ab, 8), u32(ab, 4));  // no linkages: attribute offset is the size
}

// A scan decodes every element into the same record: whatever the element before it held, the
// record must read exactly as one decoded fresh, field by field (fields the type does not lay
// out included, which its bytes alone would not show).
TEST(HostElm, DecodingIntoAUsedRecordGivesWhatAFreshOneGets) {
    // Mixes 2D and 3D, long strings, many points, fills, patterns and several linkages. A stale
    // value from any earlier decode would then show up in a later one.
    std::vector<HostElmInfo> all;
    auto add = [&](int type, bool is3d) -> HostElmInfo& {
        all.push_back(graphic(type, is3d));
        return all.back();
    };
    add(HOST_ELM_LINE, false).points = {{0, 0, 0}, {1, 1, 0}};
    add(HOST_ELM_LINESTRING, true).points = {{0, 0, 0}, {1, 1, 1}, {2, 0, 0}, {3, 3, 3}, {4, 0, 0}, {5, 5, 5}};
    auto& shape = add(HOST_ELM_SHAPE, false);
    shape.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}};
    shape.fillType = HOST_FILL_OPAQUE;
    shape.fillColour = 5;
    shape.patternKind = HOST_PATTERN_CELL;
    shape.patternCell = "BRICK PATTERN OF A LONG NAME";
    shape.patternSpacing = 2;
    shape.lineStyleScale = 2.5;
    auto& text = add(HOST_ELM_TEXT, true);
    text.text = "A TEXT LONGER THAN A SHORT STRING HOLDS";
    text.edfs = {{2, 4, 0}, {10, 3, 1}};
    text.font = 3;
    text.width = text.height = 2.5;
    text.textStyle = 4;
    text.overrideColour = 9;
    text.linkages = {hostElm_makeLinkage(7000, {1, 2, 3, 4}, true), hostElm_makeLinkage(20299, {5, 6}, false)};
    auto& arc = add(HOST_ELM_ARC, false);
    arc.startAngle = 10;
    arc.sweepAngle = 80;
    arc.primary = arc.secondary = 3;
    auto& dim = add(HOST_ELM_DIMENSION, true);
    dim.points = {{0, 0, 0}, {10, 0, 0}};
    dim.dimStyle = 2;
    dim.dimSettings = {{3, 2.5}, {9, 1}};
    auto& sc = add(HOST_ELM_SHAREDCELL, false);
    sc.name = "NORTH ARROW WITH A LONG NAME";
    sc.scale[0] = 2;
    auto& tag = add(HOST_ELM_TAG, false);
    tag.tagTarget = 99;
    tag.tagSet = "TITLE";
    tag.tagName = "SHEET";
    tag.tagText = "A VALUE THAT NEEDS ITS OWN ROOM";
    HostElmInfo opaque;
    opaque.type = 19;
    opaque.raw = {1, 2, 3, 4};
    opaque.range = {{1, 1, 1}, {2, 2, 2}};
    all.push_back(opaque);

    // Each element is first decoded into a new record, which gives the reference result for that
    // element alone.
    std::vector<std::vector<uint8_t>> bytes;
    std::vector<HostElmInfo> fresh;
    std::string err;
    for (const HostElmInfo& e : all) {
        bytes.push_back(encode(e));
        fresh.emplace_back();
        ASSERT_EQ(hostElm_decode(bytes.back().data(), bytes.back().size(), fresh.back(), &err), HOST_SUCCESS) << err;
    }
    // Every element after every other, through one record.
    HostElmInfo used;
    // Covers all 81 ordered pairs of the nine elements, including an element following itself.
    for (size_t before = 0; before < all.size(); ++before)
        for (size_t i = 0; i < all.size(); ++i) {
            SCOPED_TRACE(hostElm_typeName(all[before].type) + " then " + hostElm_typeName(all[i].type));
            // Decodes the earlier element first, so the shared record holds its fields when the
            // second decode starts.
            ASSERT_EQ(hostElm_decode(bytes[before].data(), bytes[before].size(), used, &err), HOST_SUCCESS) << err;
            ASSERT_EQ(hostElm_decode(bytes[i].data(), bytes[i].size(), used, &err), HOST_SUCCESS) << err;
            // Compares whole records, not bytes. A field the second type never lays out, but which
            // the first one left behind, therefore fails here.
            EXPECT_TRUE(used == fresh[i]);
        }
}

// Each case writes one field and reads it at its byte. The offsets show what precedes it: 108
// follows a 4-byte count, 110 follows a count and a 2-byte word, 112 follows 8 bytes, and 106
// follows one 2-byte word.
TEST(HostElm, TypeDataStartsAtByte104ForEveryGraphicType) {
    // The first field of each type's data, read at its fixed place (2D).
    struct Case {
        int type;
        std::function<void(HostElmInfo&)> set;
        size_t offset;
        int width;  // 2, 4, 8 (integer) or -8 (double)
        double expect;
    } cases[] = {
        {HOST_ELM_LINE, [](auto& e) { e.points = {{7, 8, 0}, {9, 9, 0}}; }, 104, -8, 7},
        {HOST_ELM_LINESTRING, [](auto& e) { e.points = {{1, 2, 0}, {3, 4, 0}, {5, 6, 0}}; }, 104, 4, 3},
        {HOST_ELM_SHAPE, [](auto& e) { e.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}}; }, 108, -8, 0},
        {HOST_ELM_CURVE, [](auto& e) { e.points = {{2, 0, 0}, {3, 0, 0}}; }, 108, -8, 2},
        {HOST_ELM_POINTSTRING, [](auto& e) { e.points = {{4, 0, 0}}; }, 104, 4, 1},
        {HOST_ELM_BSPLINE, [](auto& e) { e.points = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, e.order = 3; }, 108, 2, 3},
        {HOST_ELM_CELL, [](auto& e) { e.cellFlags = HOST_CELLFLAG_POINT, e.origin = {5, 6, 0}; }, 110, 2, HOST_CELLFLAG_POINT},
        {HOST_ELM_CELL, [](auto& e) { e.origin = {5, 6, 0}; }, 112, -8, 5},
        {HOST_ELM_CHAIN, [](auto&) {}, 108, 2, 0},
        {HOST_ELM_SHAREDCELLDEF, [](auto& e) { e.name = "N"; }, 108, 2, 0},
        {HOST_ELM_SHAREDCELL, [](auto& e) { e.cellFlags = 2, e.origin = {3, 0, 0}; }, 104, 2, 2},
        {HOST_ELM_SHAREDCELL, [](auto& e) { e.origin = {3, 0, 0}; }, 106, -8, 3},
        {HOST_ELM_DIMENSION, [](auto& e) { e.dimStyle = 12, e.points = {{0, 0, 0}}; }, 104, 4, 12},
        {HOST_ELM_DIMENSION, [](auto& e) { e.font = 9; }, 112, 4, 9},
        {HOST_ELM_TAG, [](auto& e) { e.tagTarget = 77, e.tagName = "N"; }, 104, 8, 77},
        {HOST_ELM_TAG, [](auto& e) { e.tagType = HOST_TAG_DOUBLE; }, 112, 2, HOST_TAG_DOUBLE},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(hostElm_typeName(c.type) + " at " + std::to_string(c.offset));
        HostElmInfo e = graphic(c.type, false);
        c.set(e);
        auto b = encode(e);
        // Each read is widened to double so that a single comparison serves all four widths. Small
        // 64-bit values such as 77 convert exactly.
        double got = c.width == 2   ? u16(b, c.offset)
                     : c.width == 4 ? u32(b, c.offset)
                     : c.width == 8 ? static_cast<double>(hostElm_get64(b.data(), c.offset))
                                    : dbl(b, c.offset);
        EXPECT_EQ(got, c.expect);
    }
}

// Builds a cell with two line components through the descriptor builder, then checks the header
// count, the component words, the component flag and the range.
TEST(HostElm, CellDescriptorHoldsComponentsAndTheirRange) {
    HostElmNode cell;
    cell.info = graphic(HOST_ELM_CELL, false);
    cell.info.name = "MANHOLE";
    cell.info.origin = {50, 50, 0};
    for (int i = 0; i < 2; ++i) {
        HostElmNode c;
        c.info = graphic(HOST_ELM_LINE, false);
        // The lines run from (45,45) to (55,58) and from (46,45) to (56,58). Their union is x 45
        // to 56 and y 45 to 58, which is what the cell's range must hold.
        c.info.points = {{45.0 + i, 45, 0}, {55.0 + i, 58, 0}};
        cell.components.push_back(c);
    }
    std::vector<uint8_t> b;
    std::string err;
    ASSERT_EQ(hostElmdscr_build(cell, b, &err), HOST_SUCCESS) << err;
    std::vector<HostElmComponent> recs;
    ASSERT_EQ(hostElmdscr_records(b.data(), b.size(), recs, &err), HOST_SUCCESS) << err;
    // One record for the cell itself plus one per component.
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(u16(b, HOST_COMPLEX_OFS_COUNT), 2);
    // The complex word count covers only the components' bytes, not the cell's own record.
    EXPECT_EQ(u32(b, HOST_COMPLEX_OFS_WORDS) * 2, recs[1].bytes + recs[2].bytes);
    EXPECT_EQ(recs[1].depth, 1);
    EXPECT_TRUE(u16(b, recs[1].offset + 2) & HOST_ELMFLAG_COMPONENT);
    EXPECT_EQ(dbl(b, 56), 45.0);  // union of the components
    EXPECT_EQ(dbl(b, 80), 56.0);
    EXPECT_EQ(dbl(b, 88), 58.0);
    HostElmNode back;
    ASSERT_EQ(hostElmdscr_decode(b.data(), b.size(), back, &err), HOST_SUCCESS) << err;
    EXPECT_EQ(back.info.name, "MANHOLE");
    EXPECT_EQ(back.components.size(), 2u);
}

TEST(HostElm, FieldsThatCannotBeEncodedAreRefused) {
    struct Case {
        const char* what;
        std::function<void(HostElmInfo&)> set;
        const char* expect;
    } cases[] = {
        {"type outside 1-127", [](auto& e) { e.type = 128; }, "unknown element type 128"},
        {"line of 3 points", [](auto& e) { e.points.push_back({}); }, "Line needs exactly 2 points, has 3"},
        {"short tag out of range", [](auto& e) { e.type = HOST_ELM_TAG, e.tagType = HOST_TAG_SHORT, e.tagNumber = 40000; },
         "is not an integer of the tag's type"},
        {"long tag not whole", [](auto& e) { e.type = HOST_ELM_TAG, e.tagType = HOST_TAG_LONG, e.tagNumber = 1.5; },
         "is not an integer of the tag's type"},
        {"field outside the text", [](auto& e) { e.type = HOST_ELM_TEXT, e.text = "AB", e.edfs = {{1, 2, 0}}; },
         "lies outside the text string"},
        {"too big", [](auto& e) { e.type = HOST_ELM_POINTSTRING, e.points.assign(9000, HostPoint{}); }, "is larger than 131072 bytes"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from a valid two-point line, so each case fails only because of its own change.
        HostElmInfo e = graphic(HOST_ELM_LINE, false);
        e.points = {{0, 0, 0}, {1, 1, 0}};
        c.set(e);
        std::vector<uint8_t> b;
        std::string err;
        // Besides HOST_ERROR, the error text must contain the case's phrase. This keeps each
        // refusal tied to its own reason.
        EXPECT_EQ(hostElm_encode(e, b, &err), HOST_ERROR);
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
    }
}

// Damages a valid line string with a linkage in one place per case and expects decode to refuse
// with a matching reason.
TEST(HostElm, DamagedRecordsAreRefusedWithTheReason) {
    HostElmInfo e = graphic(HOST_ELM_LINESTRING, false);
    e.points = {{0, 0, 0}, {1, 1, 0}};
    e.linkages.push_back(hostElm_makeLinkage(7, {9, 9}, true));
    auto good = encode(e);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* expect;
    } cases[] = {
        {"truncated", [](auto& b) { b.resize(60); }, "truncated"},
        {"size beyond record", [](auto& b) { hostElm_put32(b.data(), 4, 5000); }, "size of 5000 words"},
        {"size below header", [](auto& b) { hostElm_put32(b.data(), 4, 10); }, "size of 10 words"},
        {"attribute offset outside", [](auto& b) { hostElm_put32(b.data(), 8, 9999); }, "attribute offset of 9999"},
        {"type outside 1-127", [](auto& b) { hostElm_put16(b.data(), 0, 0); }, "unknown element type 0"},
        {"vertex count too big", [](auto& b) { hostElm_put32(b.data(), 104, 0x40000000); }, "vertex count"},
        {"zero-length linkage", [](auto& b) { hostElm_put16(b.data(), hostElm_get32(b.data(), 8) * 2, 0x1000); }, "linkage"},
        {"graphic bit cleared", [](auto& b) { hostElm_put16(b.data(), 2, 0); }, "graphic bit"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Copies the good bytes so that each case starts undamaged.
        auto b = good;
        c.damage(b);
        HostElmInfo out;
        std::string err;
        EXPECT_EQ(hostElm_decode(b.data(), b.size(), out, &err), HOST_ERROR);
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
    }
}

// Fill, hatch pattern and style scale form a block placed after the B-spline data. The linkages
// start right after the block.
TEST(HostElm, ElementPropertiesFollowTheTypeDataAndReadBack) {
    // A filled, cross-hatched closed B-spline with a custom style scale and a linkage: the block
    // sits between the type data and the linkages, in the documented order.
    HostElmInfo e = graphic(HOST_ELM_BSPLINE, false);
    e.points = {{0, 0, 0}, {5, 5, 0}, {10, 0, 0}};
    e.order = 3;
    e.splineFlags = 1;
    e.fillType = HOST_FILL_OUTLINE;
    e.fillColour = HOST_COLOUR_EXTENDED | 0x0080FF;
    e.patternKind = HOST_PATTERN_CROSSHATCH;
    e.patternSpacing = 100, e.patternAngle = 45, e.patternSpacing2 = 200, e.patternAngle2 = 135;
    e.lineStyleScale = 2.5;
    e.linkages.push_back(hostElm_makeLinkage(7, {1, 2}, true));
    auto b = encode(e);
    // 104 + 4 (vertex count) + 2 (order) + 2 (flags) + 3*16 (poles) = 160.
    size_t block = 104 + 4 + 2 + 2 + 3 * 16;  // vertex count, order, flags, three 2D poles
    EXPECT_EQ(u16(b, block), HOST_ELMXP_FILL | HOST_ELMXP_PATTERN | HOST_ELMXP_STYLESCALE);
    // The block's second word gives its own length in words. It must reach exactly to the
    // attribute offset.
    size_t words = u16(b, block + 2);
    EXPECT_EQ(u32(b, 8) * 2, block + words * 2);  // the linkages follow the block
    EXPECT_EQ(u16(b, block + 4), HOST_FILL_OUTLINE);
    // The extended fill colour is stored whole as one 32-bit word at +8, and the pattern kind
    // follows at +12.
    EXPECT_EQ(u32(b, block + 8), 0x010080FFu);
    EXPECT_EQ(u16(b, block + 12), HOST_PATTERN_CROSSHATCH);
    // Two spacing and angle pairs occupy +16 to +40. A cell scale of 1 sits at +48, and a name
    // length of 0 at +56. Because of that empty name, the style scale lands at +58.
    EXPECT_EQ(dbl(b, block + 16), 100);
    EXPECT_EQ(dbl(b, block + 24), 45);
    EXPECT_EQ(dbl(b, block + 32), 200);
    EXPECT_EQ(dbl(b, block + 40), 135);
    EXPECT_EQ(dbl(b, block + 48), 1);  // cell scale
    EXPECT_EQ(u16(b, block + 56), 0);  // no pattern cell name
    EXPECT_EQ(dbl(b, block + 58), 2.5);
    HostElmInfo back;
    std::string err;
    ASSERT_EQ(hostElm_decode(b.data(), b.size(), back, &err), HOST_SUCCESS) << err;
    EXPECT_EQ(back.fillType, e.fillType);
    EXPECT_EQ(back.fillColour, e.fillColour);
    EXPECT_EQ(back.patternKind, e.patternKind);
    EXPECT_EQ(back.patternAngle2, 135);
    EXPECT_EQ(back.lineStyleScale, 2.5);
    EXPECT_EQ(back.linkages, e.linkages);
    // Re-encoding the decoded record must reproduce the block byte for byte.
    EXPECT_EQ(encode(back), b);

    // A cell pattern with an odd-length name on a 3D shape; a text with an odd-length string and
    // only a style scale; text node frames and view independence in the flag words.
    HostElmInfo s = graphic(HOST_ELM_SHAPE, true);
    s.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}};
    s.patternKind = HOST_PATTERN_CELL, s.patternCell = "TRE", s.patternScale = 0.5, s.patternSpacing = 10;
    HostElmInfo t = graphic(HOST_ELM_TEXT, false);
    t.text = "Étang", t.width = 1, t.height = 1, t.lineStyleScale = 3;
    t.textFlags = HOST_TEXTFLAG_VIEW_INDEPENDENT;
    HostElmInfo n = graphic(HOST_ELM_TEXTNODE, false);
    n.textFrame = HOST_FRAME_OCTAGON, n.textFlags = HOST_TEXTFLAG_VIEW_INDEPENDENT;
    // Fields a case did not set stay at their defaults on both sides, so the same checks serve all
    // three elements.
    for (HostElmInfo* x : {&s, &t, &n}) {
        auto xb = encode(*x);
        HostElmInfo xr;
        ASSERT_EQ(hostElm_decode(xb.data(), xb.size(), xr, &err), HOST_SUCCESS) << hostElm_typeName(x->type) << ": " << err;
        EXPECT_EQ(xr.patternCell, x->patternCell);
        EXPECT_EQ(xr.patternScale, x->patternScale);
        EXPECT_EQ(xr.lineStyleScale, x->lineStyleScale);
        EXPECT_EQ(xr.textFlags, x->textFlags);
        EXPECT_EQ(xr.textFrame, x->textFrame);
        EXPECT_EQ(encode(xr), xb);
    }
    // A text node's frame is stored in its flags word at the node flags offset.
    EXPECT_EQ(u16(encode(n), HOST_NODE_OFS_FLAGS), HOST_FRAME_OCTAGON);
}

TEST(HostElm, PropertiesThatDoNotFitAreRefused) {
    HostElmInfo line = graphic(HOST_ELM_LINE, false);
    line.points = {{0, 0, 0}, {1, 1, 0}};
    HostElmInfo shape = graphic(HOST_ELM_SHAPE, false);
    shape.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}};
    shape.fillType = HOST_FILL_OPAQUE;
    auto filled = encode(shape);
    // Block start for the filled 2D shape: 104 + 4-byte vertex count + four 16-byte points = 172.
    size_t block = 104 + 4 + 4 * 16;
    struct Case {
        const char* what;
        // Each case fills exactly one of the two functions. The branch below encodes when set is
        // present and decodes damaged bytes otherwise.
        std::function<void(HostElmInfo&)> set;       // for encoding (from the line)
        std::function<void(std::vector<uint8_t>&)> damage;  // for decoding (the filled shape)
        const char* expect;
    } cases[] = {
        {"fill on an open element", [](auto& e) { e.fillType = HOST_FILL_OPAQUE; }, nullptr, "not a closed element and cannot carry fill"},
        {"pattern on an open element", [](auto& e) { e.patternKind = HOST_PATTERN_HATCH; }, nullptr, "cannot carry a pattern"},
        {"text frame 11", [](auto& e) { e.type = HOST_ELM_TEXTNODE, e.textFrame = 11; }, nullptr, "text frame 11 is not one of 0-10"},
        {"unknown property bit", nullptr, [&](auto& b) { hostElm_put16(b.data(), block, 0x0009); }, "unknown property bits 9"},
        {"block longer than the data", nullptr, [&](auto& b) { hostElm_put16(b.data(), block + 2, 400); }, "a length of 400 words"},
        {"fill type 3", nullptr, [&](auto& b) { hostElm_put16(b.data(), block + 4, 3); }, "fill type 3 is not 1 (opaque) or 2 (outline)"},
        {"fill on a line string", nullptr, [](auto& b) { hostElm_put16(b.data(), 0, HOST_ELM_LINESTRING); },
         "fill or a pattern on an element that is not closed"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string err;
        if (c.set) {
            HostElmInfo e = line;
            c.set(e);
            std::vector<uint8_t> b;
            EXPECT_EQ(hostElm_encode(e, b, &err), HOST_ERROR);
        } else {
            auto b = filled;
            c.damage(b);
            HostElmInfo out;
            EXPECT_EQ(hostElm_decode(b.data(), b.size(), out, &err), HOST_ERROR);
        }
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
    }
}

// For each listed type, graphic or not, the raw bytes and linkages must survive a round trip
// unchanged.
TEST(HostElm, EveryTypeOfTheFormatIsKeptAsAnOpaqueRecord) {
    // The types the host does not lay out, graphic or not, keep their bytes and range as written.
    for (int type : {1, 5, 8, 9, 10, 13, 18, 21, 25, 26, 44, 87, 88, 95, 97, 98, 99, 101, 102, 103, 107, 108, 109, 110, 111, 127}) {
        for (bool isGraphic : {true, false}) {
            SCOPED_TRACE(std::to_string(type) + (isGraphic ? " graphic" : " non-graphic"));
            HostElmInfo e = graphic(type, false);
            e.graphic = isGraphic;
            e.raw = {1, 2, 3, 4, 5, 6};
            e.range = {{1, 2, 0}, {3, 4, 0}};
            e.linkages.push_back(hostElm_makeLinkage(9, {7, 7}, false));
            auto b = encode(e);
            HostElmInfo back;
            std::string err;
            ASSERT_EQ(hostElm_decode(b.data(), b.size(), back, &err), HOST_SUCCESS) << err;
            EXPECT_EQ(back.type, type);
            EXPECT_EQ(back.raw, e.raw);
            EXPECT_EQ(back.linkages, e.linkages);
            // Only graphic records are expected to keep their range; a non-graphic one is not
            // checked for it.
            if (isGraphic) {
                EXPECT_EQ(back.range, e.range);
            }
            EXPECT_EQ(encode(back), b);
        }
    }
}

// Colours above 255 in version-1 numbering are renumbered by the expectations below. For example,
// 256+0xC86432 becomes 0x01C86432, and 256+0x0000FF becomes 0x010000FF.
TEST(HostElm, ColoursOfVersionOneRecordsAreRenumbered) {
    // A version-1 text (header and override colour extended) and a dimension with colour
    // settings, stored as one buffer: every colour moves to the one numbering, nothing else.
    HostElmInfo t = graphic(HOST_ELM_TEXT, true);
    t.text = "A", t.width = 1, t.height = 1;
    t.colour = 256 + 0xC86432;
    t.overrideColour = 256 + 0x0000FF;
    HostElmInfo d = graphic(HOST_ELM_DIMENSION, false);
    d.colour = HOST_COLOUR_BYLEVEL;
    d.points = {{0, 0, 0}, {1, 1, 0}};
    d.dimSettings = {{HOST_DIMPROP_TEXTCOLOUR, 256.0 + 0x102030}, {HOST_DIMPROP_EXTCOLOUR, 5}, {HOST_DIMPROP_DIMSCALE, 300}};
    auto bytes = encode(t);
    auto db = encode(d);
    // Both records go in one buffer, so the conversion must walk from one record to the next by
    // their sizes.
    bytes.insert(bytes.end(), db.begin(), db.end());
    hostElm_convertLegacyColours(bytes.data(), bytes.size());
    HostElmInfo t2, d2;
    std::string err;
    // hostElm_recordBytes gives the size of the first record. That is both the length used to
    // decode it and the start of the second record.
    ASSERT_EQ(hostElm_decode(bytes.data(), hostElm_recordBytes(bytes.data(), bytes.size()), t2, &err), HOST_SUCCESS) << err;
    size_t second = hostElm_recordBytes(bytes.data(), bytes.size());
    ASSERT_EQ(hostElm_decode(bytes.data() + second, bytes.size() - second, d2, &err), HOST_SUCCESS) << err;
    EXPECT_EQ(t2.colour, 0x01C86432u);
    EXPECT_EQ(t2.overrideColour, 0x010000FFu);
    EXPECT_EQ(t2.text, "A");
    // The by-level colour and the plain index 5 are left alone. The dimension scale of 300 is not
    // a colour setting, so it is not renumbered.
    EXPECT_EQ(d2.colour, HOST_COLOUR_BYLEVEL);
    ASSERT_EQ(d2.dimSettings.size(), 3u);
    EXPECT_EQ(d2.dimSettings[0].value, double(0x01102030));
    EXPECT_EQ(d2.dimSettings[1].value, 5);    // an index stays
    EXPECT_EQ(d2.dimSettings[2].value, 300);  // not a colour: untouched
}
