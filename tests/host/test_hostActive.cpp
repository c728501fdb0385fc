/*
 * Tests how text keyins change the host's active-parameter record. Each test starts from a cleared
 * message log, keyin table and active record, runs keyins through hostKeyin_execute, then compares
 * hostActive_get() against a HostActiveParams built by hand from the defaults. The record, the
 * error message area and the changed and name-check callbacks are global, so each test resets or
 * installs what it relies on. The refusal and unknown-keyin tests check the exact error text, and
 * they check that nothing in the record changed.
 */
#include <gtest/gtest.h>

#include <functional>

#include "host/hostActive.h"
#include "host/hostKeyin.h"
#include "host/hostMsg.h"
#include "host/hostStatus.h"
#include "support/testHost.h"

namespace {

// Fixture shared by every test below; the resets run before each test, so every comparison starts
// from a default-constructed HostActiveParams.
class HostActive : public ::testing::Test {
protected:
    // The message log and keyin table are reset alongside the active record, because hostMsg_last
    // is read after each keyin and would otherwise show an earlier test's error.
    void SetUp() override {
        hostMsg_reset();
        hostMsg_setTerminal(false);
        hostKeyin_reset();
        hostActive_reset();
    }
    // Clears host-wide state through the test support layer, including callbacks a test installed
    // with hostActive_setChangedCallback or hostActive_setNameCheck.
    void TearDown() override {
        kltest::resetHost();
    }
};

// Builds the expected form of an RGB colour keyin; the static_cast truncates to 8 bits, so callers
// pass only 0-255 channels.
HostColour rgb(int r, int g, int b) {
    HostColour c;
    c.rgb = true;
    c.red = static_cast<std::uint8_t>(r);
    c.green = static_cast<std::uint8_t>(g);
    c.blue = static_cast<std::uint8_t>(b);
    return c;
}

// Builds the expected palette form of a colour; it is also used for the HOST_COLOUR_BYLEVEL and
// HOST_COLOUR_BYCELL sentinels, which are stored in the index.
HostColour indexed(std::uint32_t i) {
    HostColour c;
    c.index = i;
    return c;
}

// Each keyin, run through the dispatcher on the default record, must give exactly the default
// record with this change and nothing else.
TEST_F(HostActive, EachKeyinSetsItsParameterAndNothingElse) {
    using Change = std::function<void(HostActiveParams&)>;
    // One keyin and the edit that turns a default record into the one the keyin should produce; an
    // empty edit means the keyin must leave the record at its defaults.
    struct Case {
        const char* keyin;
        Change change;
    };
    // The expectations fix several parsing rules. The keyword is matched without regard to case
    // ("LV=", "PLACE Note" stored as "place note"). Surrounding double or single quotes are
    // stripped, but braces in "{Dash Dot}" are kept. "Red" maps to palette index 3. "tx=" sets
    // both height and width, and "as=" sets all three scales. A named font stores -1 as its
    // number. Angles wrap into 0-360: -90 gives 270, and 450 gives 90. "none" and "style:(none)"
    // leave the style at its default.
    const std::vector<Case> cases = {
        {"lv=Road Edge", [](auto& p) { p.level = "Road Edge"; }},
        {"LV=\"Road Edge\"", [](auto& p) { p.level = "Road Edge"; }},
        {"active level 12", [](auto& p) { p.level = "12"; }},
        {"co=3", [](auto& p) { p.colour = indexed(3); }},
        {"co=255", [](auto& p) { p.colour = indexed(255); }},
        {"active color Red", [](auto& p) { p.colour = indexed(3); }},
        {"active colour 10,20,255", [](auto& p) { p.colour = rgb(10, 20, 255); }},
        {"co=ByLevel", [](auto& p) { p.colour = indexed(HOST_COLOUR_BYLEVEL); }},
        {"co=bycell", [](auto& p) { p.colour = indexed(HOST_COLOUR_BYCELL); }},
        {"wt=0", [](auto& p) { p.weight = 0; }},
        {"wt=31", [](auto& p) { p.weight = 31; }},
        {"active weight bylevel", [](auto& p) { p.weight = HOST_WEIGHT_BYLEVEL; }},
        {"lc=7", [](auto& p) { p.lineStyle = 7; }},
        {"lc=ByCell", [](auto& p) { p.lineStyle = HOST_STYLE_BYCELL; }},
        {"active style {Dash Dot}", [](auto& p) { p.lineStyle = HOST_STYLE_NAMED; p.lineStyleName = "{Dash Dot}"; }},
        {"active linestyle 'Hidden 2'", [](auto& p) { p.lineStyle = HOST_STYLE_NAMED; p.lineStyleName = "Hidden 2"; }},
        {"active class construction", [](auto& p) { p.elementClass = 2; }},
        {"active class Primary Rule", [](auto& p) { p.elementClass = 4; }},
        {"active class 6", [](auto& p) { p.elementClass = 6; }},
        {"active fill on", [](auto& p) { p.fillMode = 1; }},
        {"active fill outlined", [](auto& p) { p.fillMode = 2; }},
        {"active fillcolor 5", [](auto& p) { p.fillColour = indexed(5); }},
        {"active area hole", [](auto& p) { p.areaMode = 1; }},
        {"active graphicgroup 42", [](auto& p) { p.graphicGroup = 42; }},
        {"tx=2.5", [](auto& p) { p.textHeight = 2.5; p.textWidth = 2.5; }},
        {"th=0.125", [](auto& p) { p.textHeight = 0.125; }},
        {"tw=0.25", [](auto& p) { p.textWidth = 0.25; }},
        {"ls=0", [](auto& p) { p.lineSpacing = 0; }},
        {"active line space 1.5", [](auto& p) { p.lineSpacing = 1.5; }},
        {"lspace At Least", [](auto& p) { p.lineSpacingType = 3; }},
        {"lspace 1", [](auto& p) { p.lineSpacingType = 1; }},
        {"ft=3", [](auto& p) { p.font = 3; }},
        {"active font \"Arial Narrow\"", [](auto& p) { p.font = -1; p.fontName = "Arial Narrow"; }},
        {"textstyle active \"Road Names\"", [](auto& p) { p.textStyle = "Road Names"; }},
        {"textstyle active none", [](auto&) {}},
        {"textstyle color 6", [](auto& p) { p.textColourOverride = true; p.textColour = indexed(6); }},
        {"textstyleset colorflag on", [](auto& p) { p.textColourOverride = true; }},
        {"textstyleset colorvalue 1,2,3", [](auto& p) { p.textColour = rgb(1, 2, 3); }},
        {"dimstyle active \"Metric 1\"", [](auto& p) { p.dimStyle = "Metric 1"; }},
        {"dimstyle active style:(none)", [](auto&) {}},
        {"dimension text height 0.35", [](auto& p) { p.dimTextHeight = 0.35; }},
        {"dimension text width 0.3", [](auto& p) { p.dimTextWidth = 0.3; }},
        {"dimension text color 2", [](auto& p) { p.dimTextColourSet = true; p.dimTextColour = indexed(2); }},
        {"dimension text weight 3", [](auto& p) { p.dimTextWeightSet = true; p.dimTextWeight = 3; }},
        {"ac=NORTH ARROW", [](auto& p) { p.cell = "NORTH ARROW"; }},
        {"active cell TREE", [](auto& p) { p.cell = "TREE"; }},
        {"as=2", [](auto& p) { p.xScale = p.yScale = p.zScale = 2; }},
        {"xs=0.5", [](auto& p) { p.xScale = 0.5; }},
        {"ys=3", [](auto& p) { p.yScale = 3; }},
        {"zs=4", [](auto& p) { p.zScale = 4; }},
        {"aa=45", [](auto& p) { p.angle = 45; }},
        {"aa=-90", [](auto& p) { p.angle = 270; }},
        {"active angle 450", [](auto& p) { p.angle = 90; }},
        {"ap=HATCH1", [](auto& p) { p.patternCell = "HATCH1"; }},
        {"pa=30", [](auto& p) { p.patternAngle = 30; }},
        {"pd=0.5", [](auto& p) { p.patternSpacing = 0.5; }},
        {"ps=0.00250", [](auto& p) { p.patternScale = 0.0025; }},
        {"ts=1.5", [](auto& p) { p.terminatorScale = 1.5; }},
        {"linestyle scale 2.5", [](auto& p) { p.lineStyleScale = 2.5; }},
        {"lock useannotationscale on", [](auto& p) { p.annotationScaleLock = true; }},
        {"place text", [](auto& p) { p.placementCommand = "place text"; }},
        {"PLACE Note", [](auto& p) { p.placementCommand = "place note"; }},
        {"place cell", [](auto& p) { p.placementCommand = "place cell"; }},
        {"place line", [](auto& p) { p.placementCommand = "place line"; }},
        {"place crosshatch", [](auto& p) { p.placementCommand = "place crosshatch"; }},
    };
    // Each case resets the active record and messages first, so one keyin's result or error cannot
    // leak into the next case's comparison.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyin);
        hostActive_reset();
        hostMsg_reset();
        HostActiveParams expected;
        c.change(expected);
        // On failure the streamed error message shows why the dispatcher refused the keyin.
        EXPECT_EQ(hostKeyin_execute(c.keyin), HOST_SUCCESS) << hostMsg_last(HostMsgArea::Error);
        // The whole record is compared, so a keyin that also touches a second field fails even
        // when its own field is right.
        EXPECT_TRUE(hostActive_get() == expected);
    }
}

// Refused values must return HOST_ERROR with a message that names the parameter and quotes the raw
// value, and they must leave the record untouched and fire no change event.
TEST_F(HostActive, BadValuesAreRefusedByNameAndChangeNothing) {
    struct Case {
        const char* keyin;
        const char* error;
    };
    // The cases probe each range edge. Colour index 256 and -1 are out of 0-255. An RGB value
    // needs exactly three parts, each at most 255. Weight must be an integer 0-31, so 2.5 fails.
    // Sizes must be finite and above 0, so 0, 1e999 (which overflows) and nan fail. An empty value
    // gives "Missing value", and for lv="" the message echoes the keyin without the empty quotes.
    const Case cases[] = {
        {"co=256", "Invalid colour \"256\": expected 0-255, red,green,blue, a colour name, ByLevel or ByCell"},
        {"co=-1", "Invalid colour \"-1\": expected 0-255, red,green,blue, a colour name, ByLevel or ByCell"},
        {"active color purple", "Invalid colour \"purple\": expected 0-255, red,green,blue, a colour name, ByLevel or ByCell"},
        {"co=1,2", "Invalid colour \"1,2\": expected 0-255, red,green,blue, a colour name, ByLevel or ByCell"},
        {"co=1,2,300", "Invalid colour \"1,2,300\": expected 0-255, red,green,blue, a colour name, ByLevel or ByCell"},
        {"wt=32", "Invalid weight \"32\": expected 0-31, ByLevel or ByCell"},
        {"wt=2.5", "Invalid weight \"2.5\": expected 0-31, ByLevel or ByCell"},
        {"lc=8", "Invalid line style \"8\": expected 0-7, a line style name, ByLevel or ByCell"},
        {"lc=-1", "Invalid line style \"-1\": expected 0-7, a line style name, ByLevel or ByCell"},
        {"active class 7", "Invalid class \"7\": expected 0-6 or a class name"},
        {"active fill maybe", "Invalid fill mode \"maybe\": expected on, off, none, opaque or outlined"},
        {"active area void", "Invalid area mode \"void\": expected solid or hole"},
        {"th=0", "Invalid text height \"0\": expected a number greater than 0"},
        {"tw=-1", "Invalid text width \"-1\": expected a number greater than 0"},
        {"tx=abc", "Invalid text size \"abc\": expected a number greater than 0"},
        {"th=1e999", "Invalid text height \"1e999\": expected a number greater than 0"},
        {"th=nan", "Invalid text height \"nan\": expected a number greater than 0"},
        {"ls=-0.5", "Invalid line spacing \"-0.5\": expected a number of 0 or more"},
        {"lspace Double", "Invalid line spacing type \"Double\": expected 0-3, Exact, Automatic, From Line Top or At Least"},
        {"ft=70000", "Invalid font \"70000\": expected 0-65535 or a font name"},
        {"as=0", "Invalid active scale \"0\": expected a number greater than 0"},
        {"aa=east", "Invalid active angle \"east\": expected a number of degrees"},
        {"lock useannotationscale maybe", "Invalid annotation scale lock \"maybe\": expected on or off"},
        {"dimension text weight 40", "Invalid dimension text weight \"40\": expected 0-31, ByLevel or ByCell"},
        {"co=", "Missing value in keyin \"co=\""},
        {"lv=\"\"", "Missing value in keyin \"lv=\""},
        {"active color", "Missing value in keyin \"active color\""},
        {"textstyle active", "Missing value in keyin \"textstyle active\""},
    };
    // Start from a record that differs from the defaults, so that a partial change would show.
    ASSERT_EQ(hostKeyin_execute("co=9"), HOST_SUCCESS);
    // Level and colour are both moved off their defaults, so a refused keyin that wrote either
    // field before failing would be caught.
    ASSERT_EQ(hostKeyin_execute("lv=Kerb"), HOST_SUCCESS);
    // Snapshot taken after the setup keyins and before the callback is installed; every refused
    // keyin is compared against it.
    const HostActiveParams before = hostActive_get();
    int calls = 0;
    // The counter is installed only now, so the two setup changes above are not counted and any
    // call means a refused keyin fired an event.
    hostActive_setChangedCallback([&](const HostActiveParams&, const HostActiveParams&) { ++calls; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyin);
        EXPECT_EQ(hostKeyin_execute(c.keyin), HOST_ERROR);
        EXPECT_EQ(hostMsg_last(HostMsgArea::Error), c.error);
        EXPECT_TRUE(hostActive_get() == before);
    }
    EXPECT_EQ(calls, 0);
}

// The changed callback fires once per keyin that alters the record, after the write, with the old
// and new records; a keyin that sets the current value fires nothing.
TEST_F(HostActive, ChangedCallbackRunsOnceAfterEachRealChange) {
    // Only the colour index is recorded, so events caused by other fields appear as pairs with
    // equal colours.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> seen;  // colour before, after
    hostActive_setChangedCallback([&](const HostActiveParams& before, const HostActiveParams& after) {
        // Called after the change: the record already holds the new value.
        EXPECT_TRUE(hostActive_get() == after);
        seen.emplace_back(before.colour.index, after.colour.index);
    });
    EXPECT_EQ(hostKeyin_execute("co=3"), HOST_SUCCESS);
    // "red" is palette index 3, which is already active, so the record is unchanged and no pair is
    // added.
    EXPECT_EQ(hostKeyin_execute("active color red"), HOST_SUCCESS);  // the same colour: no event
    EXPECT_EQ(hostKeyin_execute("co=4"), HOST_SUCCESS);
    // This changes only placementCommand, so its event appears as the pair {4, 4}.
    EXPECT_EQ(hostKeyin_execute("place text"), HOST_SUCCESS);
    // Clearing the placement command is a real change too, which gives the fourth pair {4, 4}.
    hostActive_startDefaultCommand();
    EXPECT_EQ(hostActive_get().placementCommand, "");
    EXPECT_EQ(seen, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 3}, {3, 4}, {4, 4}, {4, 4}}));
    // Passing nullptr removes the callback; the "co=5" change after it must not grow the list.
    hostActive_setChangedCallback(nullptr);
    EXPECT_EQ(hostKeyin_execute("co=5"), HOST_SUCCESS);
    EXPECT_EQ(seen.size(), 4u);
}

// The name check is asked before a level or text style is stored; returning false refuses the
// keyin with a "not found" error and leaves the record at its defaults.
TEST_F(HostActive, NameCheckRefusesUnknownNames) {
    hostActive_setNameCheck([](HostActiveName kind, const std::string& name) {
        return !(kind == HostActiveName::Level && name == "Nowhere") &&
               !(kind == HostActiveName::TextStyle && name == "Ghost");
    });
    EXPECT_EQ(hostKeyin_execute("lv=Nowhere"), HOST_ERROR);
    EXPECT_EQ(hostMsg_last(HostMsgArea::Error), "Level \"Nowhere\" not found");
    EXPECT_EQ(hostKeyin_execute("textstyle active Ghost"), HOST_ERROR);
    EXPECT_EQ(hostMsg_last(HostMsgArea::Error), "Text style \"Ghost\" not found");
    EXPECT_TRUE(hostActive_get() == HostActiveParams{});
    EXPECT_EQ(hostKeyin_execute("lv=Somewhere"), HOST_SUCCESS);
    EXPECT_EQ(hostActive_get().level, "Somewhere");
}

// Keyins that only look like active-parameter keyins (an unknown keyword, "place" alone, an extra
// word, an incomplete "dimension text", or a long form used as "colour=") are left for the
// dispatcher. hostActive_keyin clears the recognised flag and writes no message, and the
// dispatcher then reports "Unknown command".
TEST_F(HostActive, UnknownHostKeyinsAreNotAnsweredHere) {
    for (const char* text : {"active nothing 3", "place", "place text now", "dimension text", "xx=3",
                             "colour=3"}) {
        SCOPED_TRACE(text);
        // Starts as true, so the check below shows that hostActive_keyin itself clears the flag.
        bool recognised = true;
        hostMsg_reset();
        EXPECT_EQ(hostActive_keyin(text, &recognised), HOST_ERROR);
        EXPECT_FALSE(recognised);
        EXPECT_TRUE(hostMsg_history().empty());
        EXPECT_EQ(hostKeyin_execute(text), HOST_ERROR);
        EXPECT_EQ(hostMsg_last(HostMsgArea::Error), std::string("Unknown command \"") + text + "\"");
    }
    // None of the unrecognised keyins may have changed the record.
    EXPECT_TRUE(hostActive_get() == HostActiveParams{});
}

}  // namespace
