// The tables of a design file: levels (and the level-table events), the colour table and the
// one colour numbering (and the conversion of files of the earlier one), line styles, fonts, text and dimension styles, tag sets with tags on elements, item types; and the
// session's file and model events.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>
#include <string>

#include "host/hostActive.h"
#include "host/hostDgn.h"
#include "host/hostDgnItem.h"
#include "host/hostElmdscr.h"
#include "host/hostEvent.h"
#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostStatus.h"
#include "host/hostSymb.h"
#include "host/hostSymbStyle.h"
#include "host/hostTag.h"
#include "support/testSupport.h"

namespace {

// Each test gets a new file t.kdgn in its own temporary directory with one model "Default"; the
// file is closed when the fixture goes out of scope. The model pointer is taken by the id that
// hostModel_create fills into m.
struct Fixture {
    kltest::TempDir dir;
    HostDgnFile* file = nullptr;
    HostModelRef* model = nullptr;
    Fixture() {
        std::string err;
        EXPECT_EQ(hostDgn_create(dir.file("t.kdgn"), &file, &err), HOST_SUCCESS) << err;
        HostModelInfo m;
        m.name = "Default";
        EXPECT_EQ(hostModel_create(file, m, &err), HOST_SUCCESS) << err;
        model = hostModel_get(file, m.id);
    }
    ~Fixture() { hostDgn_close(file); }
    // Appends a line from (0,0,0) to (3,4,0) to the model and returns the position that
    // hostElmdscr_append writes into d.filePos. The checks are EXPECT, not ASSERT, so on a failure
    // it still returns, and the position may then be 0.
    uint32_t addLine() {
        HostElmNode n;
        n.info.type = HOST_ELM_LINE;
        n.info.points = {{0, 0, 0}, {3, 4, 0}};
        HostElmDescr d;
        std::string err;
        EXPECT_EQ(hostElmdscr_build(n, d.bytes, &err), HOST_SUCCESS);
        EXPECT_EQ(hostElmdscr_append(model, d, &err), HOST_SUCCESS) << err;
        return d.filePos;
    }
};

}  // namespace

TEST(HostLevel, CreateFindUpdateAndTellTheLevelTableChanged) {
    Fixture fx;
    // The model is made active for this test and set back to none at its end, so that later tests
    // do not start with an active model.
    hostModel_setActive(fx.model);
    std::vector<uint32_t> levelEvents;
    std::vector<int> writtenTypes;
    // Every level change made here must be a change of the table; the level ids are kept in the
    // order the events arrive.
    int r1 = hostEvent_onLevelChanged([&](int change, HostDgnFile*, uint32_t id) {
        EXPECT_EQ(change, HOST_LEVEL_CHANGE_TABLE);
        levelEvents.push_back(id);
    });
    // Keeps the first 16-bit word of each written element's new bytes, or 0 when the event has no
    // new descriptor, so the kinds of elements the level writes produce can be compared.
    int r2 = hostEvent_onElementWritten([&](int, HostModelRef*, uint32_t, const HostElmDescr* nd, const HostElmDescr*) {
        writtenTypes.push_back(nd ? hostElm_get16(nd->bytes.data(), 0) : 0);
    });
    std::string err;
    HostLevelInfo a;
    a.name = "Road Edge";
    a.colour = 3;
    // No id is given here; hostLevel_create assigns one and writes it back into a, which the later
    // lookups compare against.
    ASSERT_EQ(hostLevel_create(fx.file, a, &err), HOST_SUCCESS) << err;
    HostLevelInfo b;
    // An explicit id is kept as given, and the event for this level reports 64.
    b.id = 64;
    b.name = "TEXT";
    ASSERT_EQ(hostLevel_create(fx.file, b, &err), HOST_SUCCESS) << err;
    // Level names clash regardless of case: "road EDGE" collides with "Road Edge". The error
    // quotes the name as it was asked for, and no event is raised.
    HostLevelInfo dup;
    dup.name = "road EDGE";
    EXPECT_EQ(hostLevel_create(fx.file, dup, &err), HOST_ERROR);
    EXPECT_NE(err.find("already has a level named 'road EDGE'"), std::string::npos) << err;
    HostLevelInfo found;
    // A lookup by name also ignores case, and it returns the stored colour with the id.
    ASSERT_EQ(hostLevel_byName(fx.file, "ROAD edge", found), HOST_SUCCESS);
    EXPECT_EQ(found.id, a.id);
    EXPECT_EQ(found.colour, 3u);
    found.displayed = false;
    // This update is the third level event. Its new displayed flag is read back by id.
    ASSERT_EQ(hostLevel_update(fx.file, found, &err), HOST_SUCCESS) << err;
    ASSERT_EQ(hostLevel_byId(fx.file, a.id, found), HOST_SUCCESS);
    EXPECT_FALSE(found.displayed);
    // An id that no level has is an error, not an empty result.
    EXPECT_EQ(hostLevel_byId(fx.file, 999, found), HOST_ERROR);
    hostEvent_remove(r1);
    hostEvent_remove(r2);
    hostModel_setActive(nullptr);
    // Three events: the two creates and the update. The refused duplicate adds none.
    EXPECT_EQ(levelEvents, (std::vector<uint32_t>{a.id, 64, a.id}));
    // Each level change is written as a level-table element, once per event.
    EXPECT_EQ(writtenTypes, (std::vector<int>{HOST_ELM_LEVELTABLE, HOST_ELM_LEVELTABLE, HOST_ELM_LEVELTABLE}));
}

// The levels are read once and kept with the open file; whatever changes the table afterwards
// is seen by the next lookup: a change through the file itself and a commit of another session
// on the same file.
TEST(HostLevel, ALevelTableKeptInMemorySeesEveryChange) {
    Fixture fx;
    std::string err;
    HostLevelInfo a;
    a.name = "KERB";
    a.colour = 3;
    ASSERT_EQ(hostLevel_create(fx.file, a, &err), HOST_SUCCESS) << err;
    HostLevelInfo found;
    ASSERT_EQ(hostLevel_byName(fx.file, "kerb", found), HOST_SUCCESS);
    EXPECT_EQ(found.colour, 3u);
    EXPECT_EQ(hostLevel_byName(fx.file, "KERB-OLD", found), HOST_ERROR);

    // Changed through this file: renamed and recoloured.
    found.name = "KERB-OLD";
    // Renaming and recolouring go through one update. After it the old name no longer finds the
    // level, and the new name is found regardless of case.
    found.colour = 5;
    ASSERT_EQ(hostLevel_update(fx.file, found, &err), HOST_SUCCESS) << err;
    EXPECT_EQ(hostLevel_byName(fx.file, "KERB", found), HOST_ERROR);
    ASSERT_EQ(hostLevel_byName(fx.file, "kerb-old", found), HOST_SUCCESS);
    EXPECT_EQ(found.colour, 5u);

    // Another session adds a level and commits it.
    HostDgnFile* other = nullptr;
    // A second connection to the same path creates a level and closes, which commits it. fx.file
    // is not reopened before the lookup that follows.
    ASSERT_EQ(hostDgn_open(fx.dir.file("t.kdgn"), false, &other, &err), HOST_SUCCESS) << err;
    HostLevelInfo b;
    b.name = "FOOTWAY";
    ASSERT_EQ(hostLevel_create(other, b, &err), HOST_SUCCESS) << err;
    hostDgn_close(other);
    ASSERT_EQ(hostLevel_byName(fx.file, "footway", found), HOST_SUCCESS);
    EXPECT_EQ(found.id, b.id);
    // Two levels in all: the renamed KERB-OLD and the FOOTWAY the other connection added.
    EXPECT_EQ(hostLevel_list(fx.file).size(), 2u);
}

TEST(HostSymb, ColourTableLineStylesAndFonts) {
    Fixture fx;
    std::string err;
    HostColourTable t;
    // A newly created file holds the default colour table.
    ASSERT_EQ(hostSymb_getColourTable(fx.file, t), HOST_SUCCESS);
    EXPECT_EQ(t, hostSymb_defaultColourTable());
    int changes = 0;
    // Counts only events for this file, so an event for any other file would not make the count 1.
    int reg = hostEvent_onColourTableChanged([&](HostDgnFile* f) { changes += f == fx.file; });
    t[5] = HostRgb{1, 2, 3};
    // Setting the whole table raises the event exactly once, not once per changed entry.
    ASSERT_EQ(hostSymb_setColourTable(fx.file, t, &err), HOST_SUCCESS);
    hostEvent_remove(reg);
    EXPECT_EQ(changes, 1);
    HostRgb rgb;
    ASSERT_EQ(hostSymb_colourRgb(fx.file, 5, rgb), HOST_SUCCESS);
    EXPECT_EQ(rgb, (HostRgb{1, 2, 3}));
    // An extended colour made from red, green and blue lies above the 256 table indices. Its
    // look-up gives the same three values back without using the table.
    uint32_t ext = hostSymb_extendedColour({200, 100, 50});
    EXPECT_GE(ext, 256u);
    ASSERT_EQ(hostSymb_colourRgb(fx.file, ext, rgb), HOST_SUCCESS);
    EXPECT_EQ(rgb, (HostRgb{200, 100, 50}));
    // ByLevel stands for no colour of its own, so it has no red, green and blue to return.
    EXPECT_EQ(hostSymb_colourRgb(fx.file, HOST_COLOUR_BYLEVEL, rgb), HOST_ERROR);

    // Number 0 asks for a number to be chosen, and in a new file the first one given is 8. The
    // chosen number is written back into ls.
    HostLineStyle ls{0, "Dash Dot"};
    ASSERT_EQ(hostSymb_addLineStyle(fx.file, ls, &err), HOST_SUCCESS) << err;
    EXPECT_EQ(ls.number, 8u);
    // A number the standard styles use, such as 3, cannot be taken by a named style.
    HostLineStyle bad{3, "Three"};
    EXPECT_EQ(hostSymb_addLineStyle(fx.file, bad, &err), HOST_ERROR);
    EXPECT_NE(err.find("number 3 is a standard style"), std::string::npos) << err;
    EXPECT_EQ(hostSymb_lineStyleText(fx.file, 8), "Dash Dot");
    // A style number without a name is shown as the number itself: 2 among the standard ones, 77
    // for one that is not defined. ByLevel and ByCell are shown as words.
    EXPECT_EQ(hostSymb_lineStyleText(fx.file, 2), "2");
    EXPECT_EQ(hostSymb_lineStyleText(fx.file, HOST_STYLE_BYLEVEL), "ByLevel");
    EXPECT_EQ(hostSymb_lineStyleText(fx.file, HOST_STYLE_BYCELL), "ByCell");
    EXPECT_EQ(hostSymb_lineStyleText(fx.file, 77), "77");

    // Two fonts share a name but differ in number and in their third value. Adding a second font
    // with number 1 is refused.
    ASSERT_EQ(hostSymb_addFont(fx.file, {1, "Engineering", 0}, &err), HOST_SUCCESS);
    ASSERT_EQ(hostSymb_addFont(fx.file, {40, "Engineering", 2}, &err), HOST_SUCCESS);
    EXPECT_EQ(hostSymb_addFont(fx.file, {1, "Other", 0}, &err), HOST_ERROR);
    HostFont font;
    // The third argument of fontByName selects by the fonts' third value, matching names
    // regardless of case. With -1 the name alone decides and font 1 is found. A value no font has,
    // 5, is an error.
    ASSERT_EQ(hostSymb_fontByName(fx.file, "engineering", 2, font), HOST_SUCCESS);
    EXPECT_EQ(font.number, 40u);
    ASSERT_EQ(hostSymb_fontByName(fx.file, "ENGINEERING", -1, font), HOST_SUCCESS);
    EXPECT_EQ(font.number, 1u);
    EXPECT_EQ(hostSymb_fontByName(fx.file, "Engineering", 5, font), HOST_ERROR);
}

TEST(HostSymbStyle, TextAndDimensionStylesByNameAndId) {
    Fixture fx;
    std::string err;
    HostTextStyle ts;
    ts.name = "Label";
    ts.height = 2.5;
    ts.lineSpacingType = 1;
    ts.underline = true;
    // hostSymbStyle_addTextStyle assigns ts.id, which the lookup by name (here in capitals) must
    // return along with height, underline and line spacing type.
    ASSERT_EQ(hostSymbStyle_addTextStyle(fx.file, ts, &err), HOST_SUCCESS) << err;
    HostTextStyle back;
    ASSERT_EQ(hostSymbStyle_textStyleByName(fx.file, "LABEL", back), HOST_SUCCESS);
    EXPECT_EQ(back.id, ts.id);
    EXPECT_EQ(back.height, 2.5);
    EXPECT_TRUE(back.underline);
    EXPECT_EQ(back.lineSpacingType, 1);
    // Adding the same style a second time, under the same name, is refused.
    EXPECT_EQ(hostSymbStyle_addTextStyle(fx.file, ts, &err), HOST_ERROR);

    HostDimStyle ds;
    ds.name = "Road";
    ds.termWidth = 1.5;
    ds.arrow.kind = 2;
    ds.arrow.cell = "ARROW";
    ASSERT_EQ(hostSymbStyle_addDimStyle(fx.file, ds, &err), HOST_SUCCESS) << err;
    HostDimStyle dback;
    ASSERT_EQ(hostSymbStyle_dimStyleById(fx.file, ds.id, dback), HOST_SUCCESS);
    EXPECT_EQ(dback.arrow.cell, "ARROW");
    EXPECT_EQ(dback.termWidth, 1.5);
    // applyDimSettings returns a copy of the style with the given properties overridden. Here the
    // terminator width becomes 3, and 0 switches extension lines off.
    HostDimStyle eff = hostSymbStyle_applyDimSettings(dback, {{HOST_DIMPROP_TERMWIDTH, 3}, {HOST_DIMPROP_EXTENSIONLINES, 0}});
    EXPECT_EQ(eff.termWidth, 3);
    EXPECT_FALSE(eff.extensionLines);
    // Settings read from element bytes may hold any double: those that are no colour are ignored.
    HostDimStyle odd = hostSymbStyle_applyDimSettings(
        dback, {{HOST_DIMPROP_TEXTCOLOUR, 1e300}, {HOST_DIMPROP_FONT, std::nan("")}, {HOST_DIMPROP_ARROWHEAD, -4}});
    // Values out of range, even 1e300, NaN and -4, leave the text colour, font and arrowhead as
    // the style had them.
    EXPECT_EQ(odd.textColour, dback.textColour);
    EXPECT_EQ(odd.font, dback.font);
    EXPECT_EQ(odd.arrowhead, dback.arrowhead);

    // A value of the wrong JSON type is refused. The message names the field as a path under
    // "dimension style".
    nlohmann::json wrong = {{"termWidth", "wide"}};
    HostDimStyle w;
    EXPECT_EQ(hostSymbStyle_dimFromJson(wrong, w, &err), HOST_ERROR);
    EXPECT_EQ(err, "dimension style.termWidth: expected a number");
}

TEST(HostTag, TagsAttachByElementIdAndAreChecked) {
    Fixture fx;
    std::string err;
    HostTagSet set;
    set.name = "TITLE";
    set.tags = {{"SHEET", HOST_TAG_TEXT, "", "Sheet", true}, {"REV", HOST_TAG_SHORT, "0", "Revision", true}};
    ASSERT_EQ(hostTag_defineSet(fx.file, set, &err), HOST_SUCCESS) << err;
    HostTagSet again = set;
    // Tag set names clash regardless of case, and the refused set leaves exactly one set with its
    // two tags.
    again.name = "title";
    EXPECT_EQ(hostTag_defineSet(fx.file, again, &err), HOST_ERROR);
    EXPECT_NE(err.find("already has a tag set named 'title'"), std::string::npos) << err;
    ASSERT_EQ(hostTag_sets(fx.file).size(), 1u);
    EXPECT_EQ(hostTag_sets(fx.file)[0].tags.size(), 2u);
    uint32_t target = fx.addLine();
    HostTagValue sheet;
    // The set is named here in lower case, yet the listed tag carries the defined name "TITLE".
    sheet.setName = "title";
    sheet.tagName = "SHEET";
    sheet.text = "C-101";
    uint32_t tagPos = 0;
    ASSERT_EQ(hostTag_attach(fx.model, target, sheet, &tagPos, &err), HOST_SUCCESS) << err;
    HostTagValue rev;
    rev.setName = "TITLE";
    rev.tagName = "REV";
    rev.type = HOST_TAG_SHORT;
    rev.number = 4;
    // A tag of short type takes its value in number. The position of the new tag element is not
    // asked for here (nullptr).
    ASSERT_EQ(hostTag_attach(fx.model, target, rev, nullptr, &err), HOST_SUCCESS) << err;
    HostTagValue wrong = rev;
    // A value whose type differs from the tag's definition is refused, and so is a tag name the
    // set does not have.
    wrong.type = HOST_TAG_TEXT;
    EXPECT_EQ(hostTag_attach(fx.model, target, wrong, nullptr, &err), HOST_ERROR);
    EXPECT_NE(err.find("holds type 2, not type 1"), std::string::npos) << err;
    wrong.tagName = "NOPE";
    EXPECT_EQ(hostTag_attach(fx.model, target, wrong, nullptr, &err), HOST_ERROR);
    EXPECT_NE(err.find("tag set 'TITLE' has no tag 'NOPE'"), std::string::npos) << err;

    HostElmDescr d;
    ASSERT_EQ(hostElmdscr_read(fx.model, target, d, &err), HOST_SUCCESS);
    // Tags are listed by element id, which is read from the element's bytes at HOST_ELM_OFS_ID
    // rather than by its position.
    uint64_t id = hostElm_get64(d.bytes.data(), HOST_ELM_OFS_ID);
    auto tags = hostTag_list(fx.model, id);
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0].setName, "TITLE");
    // The SHEET tag is listed first, and its position is the one hostTag_attach reported through
    // tagPos.
    EXPECT_EQ(tags[0].filePos, tagPos);
    EXPECT_EQ(hostTag_valueText(tags[0]), "C-101");
    EXPECT_EQ(hostTag_valueText(tags[1]), "4");
    HostTagValue area;
    area.type = HOST_TAG_DOUBLE;
    area.number = 12.5;
    // A double is shown with five decimals: 12.5 becomes "12.50000".
    EXPECT_EQ(hostTag_valueText(area), "12.50000");
    // A tag element pointing at no element is refused.
    HostElmNode orphan;
    // 987654 is an element id that no element in this file has, so the append must fail on the
    // target check.
    orphan.info.type = HOST_ELM_TAG;
    orphan.info.tagTarget = 987654;
    orphan.info.tagSet = "TITLE";
    orphan.info.tagName = "SHEET";
    HostElmDescr od;
    ASSERT_EQ(hostElmdscr_build(orphan, od.bytes, &err), HOST_SUCCESS);
    EXPECT_EQ(hostElmdscr_append(fx.model, od, &err), HOST_ERROR);
    EXPECT_NE(err.find("its target element 987654 does not exist"), std::string::npos) << err;
    // Deleting a tag element removes it from the list.
    ASSERT_EQ(hostElmdscr_delete(fx.model, tagPos, &err), HOST_SUCCESS);
    EXPECT_EQ(hostTag_list(fx.model, id).size(), 1u);
}

TEST(HostItem, ItemTypePropertiesAreStoredWithTheElementId) {
    Fixture fx;
    std::string err;
    HostItemLibrary lib;
    lib.name = "Assets";
    // One item type with four properties, each of a different type.
    lib.items = {{"Manhole", {{"Depth", "double"}, {"Owner", "string"}, {"Count", "integer"}, {"Live", "boolean"}}}};
    ASSERT_EQ(hostItem_defineLibrary(fx.file, lib, &err), HOST_SUCCESS) << err;
    HostItemLibrary again = lib;
    again.name = "ASSETS";
    // Library names clash regardless of case: "ASSETS" collides with "Assets".
    EXPECT_EQ(hostItem_defineLibrary(fx.file, again, &err), HOST_ERROR);
    EXPECT_NE(err.find("already has an item-type library named 'ASSETS'"), std::string::npos) << err;
    ASSERT_EQ(hostItem_libraries(fx.file).size(), 1u);
    EXPECT_EQ(hostItem_libraries(fx.file)[0].items[0].properties.size(), 4u);
    uint32_t pos = fx.addLine();
    HostElmDescr d;
    // The status of this read is not checked; the id is taken from whatever bytes it left in d.
    hostElmdscr_read(fx.model, pos, d, &err);
    uint64_t id = hostElm_get64(d.bytes.data(), HOST_ELM_OFS_ID);
    // Only three of the four properties are given, and the list returns exactly those values, with
    // no entry for Count.
    HostItemInstance inst{"Assets", "Manhole", {{"Depth", "2.5"}, {"Owner", "City"}, {"Live", "true"}}};
    ASSERT_EQ(hostItem_attach(fx.file, id, inst, &err), HOST_SUCCESS) << err;
    auto list = hostItem_list(fx.file, id);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].values, inst.values);
    struct Case {
        HostItemInstance inst;
        uint64_t id;
        const char* expect;
    } cases[] = {
        {{"Assets", "Manhole", {{"Depth", "deep"}}}, id, "value 'deep' is not of type double"},
        {{"Assets", "Manhole", {{"Count", "2.5"}}}, id, "value '2.5' is not of type integer"},
        {{"Assets", "Manhole", {{"Colour", "red"}}}, id, "has no property 'Colour'"},
        {{"Assets", "Kerb", {}}, id, "has no item type 'Kerb'"},
        {{"Other", "Manhole", {}}, id, "item-type library 'Other' is not defined"},
        {{"Assets", "Manhole", {}}, 424242, "no element with id 424242"},
        // Stored as JSON, which holds only UTF-8: refused, and the values already there kept.
        {{"Assets", "Manhole", {{"Owner", "Cit\xff"}}}, id, "holds text that is not valid UTF-8; nothing was written"},
    };
    // Every one of these attaches must fail, each with its own message. Afterwards the values
    // attached first are still there unchanged.
    for (auto& c : cases) {
        EXPECT_EQ(hostItem_attach(fx.file, c.id, c.inst, &err), HOST_ERROR);
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
    }
    EXPECT_EQ(hostItem_list(fx.file, id)[0].values, inst.values);
    // Detaching the only item type leaves the element with an empty list.
    ASSERT_EQ(hostItem_detach(fx.file, id, "Assets", "Manhole", &err), HOST_SUCCESS);
    EXPECT_TRUE(hostItem_list(fx.file, id).empty());
}

TEST(HostDgnSession, FileAndModelEventsOfTheSessionFile) {
    kltest::TempDir dir;
    std::string err, path = dir.file("s.kdgn");
    HostDgnFile* f = nullptr;
    ASSERT_EQ(hostDgn_create(path, &f, &err), HOST_SUCCESS);
    HostModelInfo a, b;
    a.name = "A";
    b.name = "B";
    // The statuses of these creates are not checked. Model A is created first, and that order
    // decides which model the session makes active.
    hostModel_create(f, a, &err);
    hostModel_create(f, b, &err);
    hostDgn_close(f);
    std::vector<std::string> seen;
    // File events are recorded as their state number and path, model events as "model", the change
    // number and the model's name.
    int r1 = hostEvent_onFile([&](const std::string& p, int state) { seen.push_back(std::to_string(state) + " " + p); });
    int r2 = hostEvent_onModelChanged([&](int change, HostModelRef* m) {
        seen.push_back("model " + std::to_string(change) + " " + hostModel_info(m).name);
    });
    ASSERT_EQ(hostDgn_openSession(path, false, &err), HOST_SUCCESS) << err;
    // Opening the session makes the first model, A, active.
    EXPECT_EQ(hostModel_info(hostModel_getActive()).name, "A");
    hostModel_setActive(hostModel_find(hostDgn_sessionFile(), "B"));
    hostDgn_closeSession();
    hostEvent_remove(r1);
    hostEvent_remove(r2);
    EXPECT_EQ(hostModel_getActive(), nullptr);
    EXPECT_EQ(hostDgn_sessionFile(), nullptr);
    // The model change for A comes before file state 1. Switching to B raises the same change
    // number, and closing the session gives state 0 and clears the active model and the session
    // file.
    EXPECT_EQ(seen, (std::vector<std::string>{"model 5 A", "1 " + path, "model 5 B", "0 " + path}));
}

TEST(HostSymb, OneColourNumberingFromKeyinToElementToLookUp) {
    Fixture fx;
    HostColourTable t = hostSymb_defaultColourTable();
    t[5] = HostRgb{1, 2, 3};
    std::string err;
    ASSERT_EQ(hostSymb_setColourTable(fx.file, t, &err), HOST_SUCCESS) << err;
    struct Case {
        const char* keyin;    // as co= takes it
        uint32_t value;       // as elements store it
        bool hasRgb;          // whether the look-up gives red, green, blue
        HostRgb rgb;
    } cases[] = {
        {"5", 5, true, {1, 2, 3}},
        {"ByLevel", HOST_COLOUR_BYLEVEL, false, {}},
        {"bycell", HOST_COLOUR_BYCELL, false, {}},
        {"200,100,50", 0x01C86432, true, {200, 100, 50}},
        {"0x010000FF", 0x010000FF, true, {0, 0, 255}},
        {"16777471", 0x010000FF, true, {0, 0, 255}},  // the same in decimal
        {"0,0,0", 0x01000000, true, {0, 0, 0}},       // extended black is not index 0
    };
    // Each keyin must parse, convert to the value elements store, count as a valid colour, and
    // give red, green and blue only where the case says it does.
    for (auto& c : cases) {
        SCOPED_TRACE(c.keyin);
        HostColour hc;
        ASSERT_TRUE(hostActive_parseColour(c.keyin, &hc));
        EXPECT_EQ(hostActive_colourValue(hc), c.value);
        EXPECT_TRUE(hostSymb_isValidColour(c.value));
        HostRgb rgb;
        ASSERT_EQ(hostSymb_colourRgb(fx.file, c.value, rgb), c.hasRgb ? HOST_SUCCESS : HOST_ERROR);
        if (c.hasRgb) {
            EXPECT_EQ(rgb, c.rgb);
        }
    }
    // Numbers of neither kind: refused by the keyin, invalid for elements, no look-up.
    for (const char* bad : {"256", "0x02000000", "33554432", "0x00FFFFFF", "4294967293"}) {
        SCOPED_TRACE(bad);
        HostColour hc;
        EXPECT_FALSE(hostActive_parseColour(bad, &hc));
        // stoul with base 0 reads "0x" numbers as hexadecimal and the others as decimal, so each
        // bad keyin is checked as the value it spells.
        uint32_t v = static_cast<uint32_t>(std::stoul(bad, nullptr, 0));
        EXPECT_FALSE(hostSymb_isValidColour(v));
        HostRgb rgb;
        EXPECT_EQ(hostSymb_colourRgb(fx.file, v, rgb), HOST_ERROR);
    }
    // The colour built from red, green and blue matches the value the keyin "200,100,50" gave.
    EXPECT_EQ(hostSymb_extendedColour({200, 100, 50}), 0x01C86432u);
}

TEST(HostDgn, AVersionOneFileIsConvertedWhenOpened) {
    // Build a file, then make it what version 1 wrote: extended colours as 256 + RGB.
    kltest::TempDir dir;
    std::string path = dir.file("old.kdgn"), err;
    {
        HostDgnFile* f = nullptr;
        ASSERT_EQ(hostDgn_create(path, &f, &err), HOST_SUCCESS) << err;
        HostModelInfo m;
        m.name = "Plan";
        ASSERT_EQ(hostModel_create(f, m, &err), HOST_SUCCESS) << err;
        HostLevelInfo l;
        l.name = "RGB";
        // The earlier numbering stored an extended colour as 256 plus the red, green and blue
        // packed as 0xRRGGBB.
        l.colour = 256 + 0x0A141E;
        ASSERT_EQ(hostLevel_create(f, l, &err), HOST_SUCCESS) << err;
        HostLevelInfo l2;
        l2.name = "INDEX";
        l2.colour = 7;
        ASSERT_EQ(hostLevel_create(f, l2, &err), HOST_SUCCESS) << err;
        HostTextStyle ts;
        ts.name = "LABEL";
        ts.colour = 256 + 0x00FF00;
        ts.colourOn = true;
        ASSERT_EQ(hostSymbStyle_addTextStyle(f, ts, &err), HOST_SUCCESS) << err;
        // Four lines: an old extended colour, index 3, ByLevel and ByCell. The last three must
        // come through the conversion unchanged.
        for (uint32_t colour : {256u + 0xC86432u, 3u, HOST_COLOUR_BYLEVEL, HOST_COLOUR_BYCELL}) {
            HostElmNode n;
            n.info.type = HOST_ELM_LINE;
            n.info.colour = colour;
            n.info.points = {{0, 0, 0}, {1, 1, 0}};
            HostElmDescr d;
            ASSERT_EQ(hostElmdscr_build(n, d.bytes, &err), HOST_SUCCESS) << err;
            ASSERT_EQ(hostElmdscr_append(hostModel_get(f, m.id), d, &err), HOST_SUCCESS) << err;
        }
        hostDgn_close(f);
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        // Once the file is closed, its header is set straight through SQLite to say version 1, so
        // the next open takes it for a file of the earlier numbering.
        sqlite3_exec(db, "UPDATE file_header SET format_version = 1", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    // Reads the stored colours of the lines at positions 1 to 4, which are taken to be the four
    // appended above, then the two levels' colours and the text style's colour.
    auto colours = [&](HostDgnFile* f) {
        std::vector<uint32_t> out;
        HostModelRef* model = hostModel_find(f, "Plan");
        for (uint32_t pos = 1; pos <= 4; ++pos) {
            HostElmDescr d;
            EXPECT_EQ(hostElmdscr_read(model, pos, d, &err), HOST_SUCCESS) << err;
            out.push_back(hostElm_get32(d.bytes.data(), HOST_ELM_OFS_COLOUR));
        }
        HostLevelInfo l;
        EXPECT_EQ(hostLevel_byName(f, "RGB", l), HOST_SUCCESS);
        out.push_back(l.colour);
        EXPECT_EQ(hostLevel_byName(f, "INDEX", l), HOST_SUCCESS);
        out.push_back(l.colour);
        HostTextStyle ts;
        EXPECT_EQ(hostSymbStyle_textStyleByName(f, "LABEL", ts), HOST_SUCCESS);
        out.push_back(ts.colour);
        return out;
    };
    // Old extended values gain the 0x01 top byte, for example 256 + 0xC86432 becomes 0x01C86432.
    // Index colours 3 and 7 and the ByLevel and ByCell values stay as they are.
    const std::vector<uint32_t> expected = {0x01C86432, 3, HOST_COLOUR_BYLEVEL, HOST_COLOUR_BYCELL, 0x010A141E, 7, 0x0100FF00};

    // Read-only: converted in memory, the file keeps every byte.
    std::string before = kltest::readFile(path);
    HostDgnFile* f = nullptr;
    ASSERT_EQ(hostDgn_open(path, true, &f, &err), HOST_SUCCESS) << err;
    // hostDgn_openedVersion gives the version the file had when it was opened, 1, even though
    // colours are read converted.
    EXPECT_EQ(hostDgn_openedVersion(f), 1);
    EXPECT_EQ(colours(f), expected);
    hostDgn_close(f);
    EXPECT_EQ(kltest::readFile(path), before);

    // Writable: converted in place, once; the next open finds version 2.
    ASSERT_EQ(hostDgn_open(path, false, &f, &err), HOST_SUCCESS) << err;
    EXPECT_EQ(colours(f), expected);
    hostDgn_close(f);
    ASSERT_EQ(hostDgn_open(path, false, &f, &err), HOST_SUCCESS) << err;
    HostDgnHeader h;
    ASSERT_EQ(hostDgn_header(f, h), HOST_SUCCESS);
    EXPECT_EQ(h.formatVersion, HOST_DGN_FORMAT_VERSION);
    EXPECT_EQ(hostDgn_openedVersion(f), HOST_DGN_FORMAT_VERSION);
    EXPECT_EQ(colours(f), expected);
    hostDgn_close(f);
}

TEST(HostDgnSession, OpeningADamagedFileSaysWhatIsDamaged) {
    kltest::TempDir dir;
    std::string err, path = dir.file("s.kdgn");
    HostDgnFile* f = nullptr;
    ASSERT_EQ(hostDgn_create(path, &f, &err), HOST_SUCCESS);
    HostModelInfo m;
    m.name = "Plan";
    ASSERT_EQ(hostModel_create(f, m, &err), HOST_SUCCESS) << err;
    hostDgn_close(f);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // Drops the levels table and leaves the colour table with only indices 0 to 100, so two
    // separate faults are reported.
    sqlite3_exec(db, "DROP TABLE levels; DELETE FROM colours WHERE idx > 100", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    std::string before = kltest::readFile(path);
    // The message history is cleared first, so only the messages from this open are checked.
    hostMsg_reset();
    // Even damaged, the file opens as a read-only session. The faults are reported as messages,
    // not as an error from the open.
    ASSERT_EQ(hostDgn_openSession(path, true, &err), HOST_SUCCESS) << err;
    std::string shown;
    for (auto& line : hostMsg_history()) shown += line + "\n";
    hostDgn_closeSession();
    EXPECT_NE(shown.find("'" + path + "': table levels cannot be read: no such table: levels"), std::string::npos) << shown;
    EXPECT_NE(shown.find("'" + path + "': the colour table has 101 entries instead of 256"), std::string::npos) << shown;
    EXPECT_NE(shown.find("is damaged; `kestraline dgn check` lists what"), std::string::npos) << shown;
    // Opening read-only to report damage leaves every byte of the file as it was.
    EXPECT_EQ(kltest::readFile(path), before);
}
