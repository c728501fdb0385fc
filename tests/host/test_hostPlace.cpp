// Placement commands: the elements that place line / linestring / smartline / shape / text write
// from data points, with the active parameters, and what they refuse.
#include <gtest/gtest.h>

#include "host/hostActive.h"
#include "host/hostDgn.h"
#include "host/hostDgnJson.h"
#include "host/hostElmdscr.h"
#include "host/hostEvent.h"
#include "host/hostKeyin.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostPick.h"
#include "host/hostPlace.h"
#include "host/hostStatus.h"
#include "host/hostSymbStyle.h"
#include "support/testSupport.h"

namespace {

// 1000 units of resolution per master unit; level ROAD is id 10, style HIDDEN number 8 (the
// first custom number), font 3 "Engineering", text style NAMES id 1.
const char* kDesign = R"({"levels":[{"id":10,"name":"ROAD"},{"id":11,"name":"DIMS"}],"lineStyles":[{"name":"HIDDEN"}],
  "dimensionStyles":[{"name":"ROAD-WIDTH"}],
  "fonts":[{"number":3,"name":"Engineering"}],
  "textStyles":[{"name":"NAMES","font":"Engineering","width":2,"height":2,"justification":7}],
  "models":[{"name":"M","uorPerMaster":1000,"elements":[]}]})";

// Each test imports kDesign into its own temporary p.kdgn and opens it as the session. The active
// model starts empty, so placed elements take file positions 1, 2, 3 in the order they are
// written.
struct PlaceTest : ::testing::Test {
    kltest::TempDir dir;
    HostModelRef* model = nullptr;
    // Host state that keyins touch is reset first, so a level, pattern cell, text string or
    // half-done placement from an earlier test cannot leak into this one.
    void SetUp() override {
        hostMsg_reset();
        hostMsg_setTerminal(false);
        hostKeyin_reset();
        hostActive_reset();
        hostEvent_removeAll();
        hostPick_reset();
        hostPlace_reset();
        std::string err;
        ASSERT_EQ(hostDgnJson_importText(kDesign, "p.json", dir.file("p.kdgn"), false, &err), HOST_SUCCESS) << err;
        ASSERT_EQ(hostDgn_openSession(dir.file("p.kdgn"), false, &err), HOST_SUCCESS) << err;
        model = hostModel_getActive();
    }
    void TearDown() override {
        hostPlace_reset();
        hostPick_reset();
        hostActive_reset();
        hostDgn_closeSession();
        hostKeyin_reset();
        hostMsg_reset();
    }
    // The first keyin that does not return HOST_SUCCESS fails the test, showing that keyin and the
    // last error. Refused placements still return success and report only in the error area.
    void run(std::initializer_list<const char*> keyins) {
        for (const char* k : keyins) ASSERT_EQ(hostKeyin_execute(k), HOST_SUCCESS) << k << ": " << hostMsg_last(HostMsgArea::Error);
    }
    // The checks are non-fatal, so after a failed read or decode the caller's own checks fail on
    // whatever the node held.
    HostElmInfo element(uint32_t pos) {
        HostElmDescr d;
        HostElmNode node;
        std::string err;
        EXPECT_EQ(hostElmdscr_read(model, pos, d, &err), HOST_SUCCESS) << err;
        EXPECT_EQ(hostElmdscr_decode(d.bytes.data(), d.bytes.size(), node, &err), HOST_SUCCESS) << err;
        return node.info;
    }
    // The last position equals the element count because the model starts empty and these tests
    // delete nothing.
    uint32_t count() { return hostElmdscr_lastPosition(model); }
};

// Coordinates are keyed in master units and stored at 1000 units of resolution each, so xy=1,2
// becomes {1000, 2000, 0}. Three points chain into two lines that share (1,0). The reset ends the
// chain, and the next two points start a third line.
TEST_F(PlaceTest, LinesChainFromPointToPoint) {
    run({"lv=ROAD", "co=3", "wt=2", "lc=HIDDEN", "active class construction", "linestyle scale 2", "place line",
         "xy=0,0", "xy=1,0", "xy=1,2", "reset", "xy=5,5", "xy=6,6"});
    ASSERT_EQ(count(), 3u);
    HostElmInfo first = element(1);
    EXPECT_EQ(first.type, HOST_ELM_LINE);
    EXPECT_EQ(first.level, 10u);
    EXPECT_EQ(first.colour, 3u);
    EXPECT_EQ(first.weight, 2u);
    EXPECT_EQ(first.style, 8u);
    EXPECT_EQ(first.properties & HOST_ELMPROP_CLASS_MASK, 2u);
    EXPECT_DOUBLE_EQ(first.lineStyleScale, 2.0);
    EXPECT_EQ(first.points, (std::vector<HostPoint>{{0, 0, 0}, {1000, 0, 0}}));
    EXPECT_EQ(element(2).points, (std::vector<HostPoint>{{1000, 0, 0}, {1000, 2000, 0}}));
    // The reset started again: the next line begins at the next point.
    EXPECT_EQ(element(3).points, (std::vector<HostPoint>{{5000, 5000, 0}, {6000, 6000, 0}}));
    // The status message names the last position written, which here is the third line.
    EXPECT_EQ(hostMsg_last(HostMsgArea::Status), "Element placed at file position 3");
}

// A smartline ends on the reset: three points give a linestring, two give a plain line, and one
// gives nothing. A shape needs at least three points.
TEST_F(PlaceTest, LineStringsAndShapesEndWithAReset) {
    run({"lv=ROAD", "place smartline", "xy=0,0", "xy=1,0", "xy=1,1", "reset", "xy=0,0", "xy=2,0", "reset",
         "xy=7,7", "reset", "place shape", "xy=0,0", "xy=1,0", "xy=1,1", "reset", "xy=0,0", "xy=1,1", "reset"});
    ASSERT_EQ(count(), 3u);  // a single point and a two-point shape write nothing
    EXPECT_EQ(element(1).type, HOST_ELM_LINESTRING);
    EXPECT_EQ(element(1).points.size(), 3u);
    EXPECT_EQ(element(2).type, HOST_ELM_LINE);
    HostElmInfo shape = element(3);
    EXPECT_EQ(shape.type, HOST_ELM_SHAPE);
    // The closing vertex repeats the first, so three keyed points give four stored ones.
    EXPECT_EQ(shape.points.size(), 4u);
    EXPECT_EQ(shape.points.front(), shape.points.back());
}

// Blocks, circles, arcs, ellipses and points from their data points; closed ones take the active
// fill and area mode.
TEST_F(PlaceTest, CurvesAndBlocksFromTheirPoints) {
    // Fill and area settings hold from their keyin onward. So the block and circle are opaque with
    // fill colour 5, the ellipse is the first hole, and the arc has no fill. The circle is given
    // as centre, then a point on it, so radius 3 gives 3000. The ellipse values match (0,0) as
    // centre, (0,4) ending a primary axis 4000 long at 90 degrees, and (-1,2) lying 1 unit off
    // that axis.
    run({"lv=ROAD", "co=2", "active fill opaque", "active fillcolor 5", "place block", "xy=0,0", "xy=2,1",
         "place circle", "xy=1,1", "xy=1,4", "active area hole", "place ellipse", "xy=0,0", "xy=0,4", "xy=-1,2",
         "active fill none", "place arc", "xy=0,0", "xy=1,0", "xy=0,-1", "place point", "xy=3,3"});
    ASSERT_EQ(count(), 5u);
    HostElmInfo block = element(1);
    EXPECT_EQ(block.type, HOST_ELM_SHAPE);
    EXPECT_EQ(block.points, (std::vector<HostPoint>{{0, 0, 0}, {2000, 0, 0}, {2000, 1000, 0}, {0, 1000, 0}, {0, 0, 0}}));
    EXPECT_EQ(block.fillType, HOST_FILL_OPAQUE);
    EXPECT_EQ(block.fillColour, 5u);
    EXPECT_EQ(block.colour, 2u);
    HostElmInfo circle = element(2);
    EXPECT_EQ(circle.type, HOST_ELM_ELLIPSE);
    EXPECT_EQ(circle.origin, (HostPoint{1000, 1000, 0}));
    EXPECT_DOUBLE_EQ(circle.primary, 3000);
    EXPECT_DOUBLE_EQ(circle.secondary, 3000);
    EXPECT_EQ(circle.properties & HOST_ELMPROP_HOLE, 0u);
    HostElmInfo ellipse = element(3);
    EXPECT_DOUBLE_EQ(ellipse.primary, 4000);
    EXPECT_DOUBLE_EQ(ellipse.secondary, 1000);
    EXPECT_DOUBLE_EQ(ellipse.rotation, 90);
    EXPECT_EQ(ellipse.properties & HOST_ELMPROP_HOLE, HOST_ELMPROP_HOLE);
    HostElmInfo arc = element(4);
    EXPECT_EQ(arc.type, HOST_ELM_ARC);
    EXPECT_DOUBLE_EQ(arc.primary, 1000);
    EXPECT_DOUBLE_EQ(arc.startAngle, 0);
    EXPECT_DOUBLE_EQ(arc.sweepAngle, 270);  // counter-clockwise round to the end point
    EXPECT_EQ(arc.fillType, HOST_FILL_NONE);
    HostElmInfo point = element(5);
    // A point is written as a zero-length line whose two ends are the same.
    EXPECT_EQ(point.type, HOST_ELM_LINE);
    EXPECT_EQ(point.points, (std::vector<HostPoint>{{3000, 3000, 0}, {3000, 3000, 0}}));
    // Degenerate input writes nothing and says why.
    run({"place block", "xy=0,0", "xy=0,5"});
    EXPECT_EQ(hostMsg_last(HostMsgArea::Error), "A block needs two opposite corners that differ in x and y");
    // Centre and edge coincide, so the radius is 0. The message names an ellipse because a circle
    // is written as an ellipse element.
    run({"place circle", "xy=1,1", "xy=1,1"});
    EXPECT_EQ(hostMsg_last(HostMsgArea::Error), "An ellipse needs a radius greater than 0");
    EXPECT_EQ(count(), 5u);
}

// Dimensions and notes take the dimension level, style, font and the active dimension settings.
TEST_F(PlaceTest, DimensionsAndNotesTakeTheDimensionSettings) {
    // The dimension lands on DIMS (11) even though the active level is ROAD, yet it still takes
    // its colour from co=1.
    run({"lv=ROAD", "co=1", "dimension level DIMS", "dimstyle active ROAD-WIDTH", "dimension text height 2",
         "dimension text color 4", "dimension text font Engineering", "dimension text justification right",
         "dimension extension color 6", "place dimension", "xy=0,0", "xy=10,0", "place note", "xy=1,1", "xy=4,5"});
    ASSERT_EQ(count(), 2u);
    HostElmInfo dim = element(1);
    EXPECT_EQ(dim.type, HOST_ELM_DIMENSION);
    EXPECT_EQ(dim.dimType, HOST_DIM_SIZE);
    EXPECT_EQ(dim.level, 11u);
    EXPECT_EQ(dim.colour, 1u);
    EXPECT_EQ(dim.dimStyle, 1u);
    EXPECT_EQ(dim.font, 3u);
    EXPECT_EQ(dim.points, (std::vector<HostPoint>{{0, 0, 0}, {10000, 0, 0}}));
    HostDimStyle style;
    // The element holds its dimension settings as overrides. Applying them to a
    // default-constructed style gives the values in force, with text height 2 stored as 2000.
    HostDimStyle effective = hostSymbStyle_applyDimSettings(style, dim.dimSettings);
    EXPECT_DOUBLE_EQ(effective.textHeight, 2000);
    EXPECT_EQ(effective.textColour, 4u);
    EXPECT_EQ(effective.extColour, 6u);
    EXPECT_EQ(effective.font, 3u);
    EXPECT_EQ(effective.justification, 2);
    HostElmInfo note = element(2);
    EXPECT_EQ(note.dimType, HOST_DIM_NOTE);
    EXPECT_EQ(note.points, (std::vector<HostPoint>{{1000, 1000, 0}, {4000, 5000, 0}}));
}

// Hatching, cross-hatching and patterns fill the area of the vertices given, closed by a reset.
TEST_F(PlaceTest, HatchesAndPatternsFromTheActivePattern) {
    // Unlike coordinates, the pd spacing is stored as keyed, 0.5, not multiplied by 1000.
    run({"lv=ROAD", "pd=0.5", "pa=45", "place hatch", "xy=0,0", "xy=4,0", "xy=4,4", "reset", "place crosshatch",
         "xy=0,0", "xy=4,0", "xy=4,4", "reset"});
    ASSERT_EQ(count(), 2u);
    HostElmInfo hatch = element(1);
    EXPECT_EQ(hatch.type, HOST_ELM_SHAPE);
    EXPECT_EQ(hatch.points.size(), 4u);
    EXPECT_EQ(hatch.patternKind, HOST_PATTERN_HATCH);
    EXPECT_DOUBLE_EQ(hatch.patternSpacing, 0.5);
    EXPECT_DOUBLE_EQ(hatch.patternAngle, 45);
    HostElmInfo cross = element(2);
    EXPECT_EQ(cross.patternKind, HOST_PATTERN_CROSSHATCH);
    // The second set of cross-hatch lines runs at pa plus 90: 45 + 90 = 135.
    EXPECT_DOUBLE_EQ(cross.patternAngle2, 135);
    run({"place pattern", "xy=0,0", "xy=4,0", "xy=4,4", "reset"});
    EXPECT_EQ(hostMsg_last(HostMsgArea::Error), "No pattern cell: give it with ap=NAME");
    // The refused pattern wrote nothing, so this one takes position 3.
    run({"ap=BRICK", "ps=2", "place pattern", "xy=0,0", "xy=4,0", "xy=4,4", "reset"});
    ASSERT_EQ(count(), 3u);
    EXPECT_EQ(element(3).patternKind, HOST_PATTERN_CELL);
    EXPECT_EQ(element(3).patternCell, "BRICK");
    EXPECT_DOUBLE_EQ(element(3).patternScale, 2);
}

TEST_F(PlaceTest, TextTakesTheTextSettings) {
    // th and tw are stored in units of resolution, so 2.5 becomes 2500. They are not replaced by
    // the size 2 of the NAMES style made active after them, while justification 7 does come from
    // that style. The string keeps its accents and quotes, and each data point places one text
    // element.
    run({"lv=ROAD", "ft=Engineering", "th=2.5", "tw=1.5", "aa=90", "textstyle active NAMES", "textstyle color 4",
         "string=Ünïcödé \"quoted\"", "place text", "xy=10,20", "xy=30,40"});
    ASSERT_EQ(count(), 2u);
    HostElmInfo t = element(1);
    EXPECT_EQ(t.type, HOST_ELM_TEXT);
    EXPECT_EQ(t.text, "Ünïcödé \"quoted\"");
    EXPECT_EQ(t.font, 3u);
    EXPECT_DOUBLE_EQ(t.height, 2500);
    EXPECT_DOUBLE_EQ(t.width, 1500);
    EXPECT_DOUBLE_EQ(t.rotation, 90);
    EXPECT_EQ(t.textStyle, 1u);
    EXPECT_EQ(t.justification, 7);
    EXPECT_EQ(t.overrideMask & HOST_TEXTOVR_COLOUR, HOST_TEXTOVR_COLOUR);
    EXPECT_EQ(t.overrideColour, 4u);
    EXPECT_EQ(t.origin, (HostPoint{10000, 20000, 0}));
    EXPECT_EQ(element(2).origin, (HostPoint{30000, 40000, 0}));
}

// Cells come from the file's cell libraries, at the active scale and angle.
TEST_F(PlaceTest, CellsFromTheActiveCellLibrary) {
    std::string err;
    ASSERT_EQ(hostDgnJson_importText(R"({"levels":[{"id":10,"name":"ROAD"}],"models":[{"name":"MANHOLE","uorPerMaster":1000,
        "elements":[{"type":"line","level":"ROAD","points":[[0,0],[500,0]]}]}]})",
                                     "lib.json", dir.file("lib.kdgn"), false, &err),
              HOST_SUCCESS)
        << err;
    // Both keyins must succeed, even though the second names the library in different letter case.
    run({"tfset active celllib lib.kdgn", "tfset active celllib LIB.kdgn", "ac=MANHOLE", "as=2", "aa=90", "place cell",
         "xy=10,0"});
    ASSERT_EQ(count(), 1u);
    HostElmInfo cell = element(1);
    EXPECT_EQ(cell.type, HOST_ELM_CELL);
    EXPECT_EQ(cell.name, "MANHOLE");
    EXPECT_EQ(cell.origin, (HostPoint{10000, 0, 0}));
    EXPECT_DOUBLE_EQ(cell.scale[0], 2);
    // Expected failures go through hostKeyin_execute, since run would stop on any return other
    // than HOST_SUCCESS.
    hostKeyin_execute("tfset active celllib missing.kdgn");
    EXPECT_EQ(hostMsg_last(HostMsgArea::Error), "Cell library \"missing.kdgn\" not found");
    // An unknown cell name appears in the error seen after the next data point, and nothing is
    // written.
    hostKeyin_execute("ac=NOSUCH");
    hostKeyin_execute("xy=1,1");
    EXPECT_NE(hostMsg_last(HostMsgArea::Error).find("NOSUCH"), std::string::npos) << hostMsg_last(HostMsgArea::Error);
    EXPECT_EQ(count(), 1u);
}

// What cannot be placed is named and nothing is written.
TEST_F(PlaceTest, RefusalsWriteNothing) {
    struct Case {
        std::vector<const char*> setup;
        const char* message;
    } cases[] = {
        {{"place text", "xy=1,1"}, "No text to place: give it with string=TEXT"},
        {{"string=x", "place text", "xy=1,1"}, "Level \"Default\" not found"},
    };
    for (const Case& c : cases) {
        // After hostActive_reset the active level is "Default", which kDesign does not define. So
        // the second case fails on the level even once a string is given.
        hostActive_reset();
        for (const char* k : c.setup) hostKeyin_execute(k);
        EXPECT_EQ(hostMsg_last(HostMsgArea::Error), c.message);
        EXPECT_EQ(count(), 0u);
    }
    // A dimension waits for its second point.
    run({"lv=ROAD", "place dimension", "xy=1,1"});
    // After one point the dimension primitive is still active, waiting for its second point.
    EXPECT_TRUE(hostPick_isPrimitiveActive());
    EXPECT_EQ(count(), 0u);
    // The default command ends the placement.
    run({"place line", "xy=0,0"});
    // Starting the default command drops the line after its first point, so the next data point
    // completes nothing.
    hostActive_startDefaultCommand();
    run({"xy=1,1"});
    EXPECT_EQ(count(), 0u);
}

}  // namespace
