// Writing a feature onto an element: what differs is changed and the element conforms after;
// refusals (design/model template, size, undefined text style, a level that cannot be had)
// leave the element as it was and clear the done flag with the message given; levels are created
// only with consent; texts are replaced by pattern; cells are replaced from their library.
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "app/conform/comSymbMatch.h"
#include "app/conform/pqSymbCapture.h"
#include "app/conform/pqSymbWrite.h"
#include "app/log/mainMode.h"
#include "host/hostDgn.h"
#include "host/hostDgnJson.h"
#include "host/hostElmdscr.h"
#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostUi.h"
#include "matchFixture.h"

namespace {

using matchtest::set;

// 1 line on KERB colour 5 weight 0; 2 text "ATEXT" on ROAD; 3 cell GULLY from the library.
struct WriteTest : ::testing::Test {
    // Holds every file the fixture writes: lib.json and lib.kdgn, d.json and d.kdgn, and
    // answers.txt when a test scripts dialog answers.
    kltest::TempDir dir;
    HostDgnFile* file = nullptr;
    HostModelRef* model = nullptr;
    // Settings and dialog state are reset before the two imports, so nothing from an earlier test
    // affects them. The library is imported first because the design names lib.kdgn among its cell
    // libraries. The session is opened only after both files exist.
    void SetUp() override {
        matchtest::resetSettings();
        hostUi_reset();
        std::string err;
        // MANHOLE has two ellipses and a line, three elements in all, which is the component count
        // CellReplacedFromLibrary expects. GULLY's single text has a field starting at 2 with
        // length 2, the data field that is dropped when GULLY is replaced.
        kltest::writeFile(dir.file("lib.json"), R"({"levels":[{"id":30,"name":"ROAD"}],"models":[
          {"name":"MANHOLE","elements":[{"type":"ellipse","level":"ROAD","origin":[0,0],"primary":600},
            {"type":"ellipse","level":"ROAD","origin":[0,0],"primary":300},{"type":"line","level":"ROAD","points":[[-300,0],[300,0]]}]},
          {"name":"GULLY","elements":[{"type":"text","level":"ROAD","text":"G 12","width":100,"origin":[0,0],
            "fields":[{"start":2,"length":2}]}]}]})");
        ASSERT_EQ(hostDgnJson_import(dir.file("lib.json"), dir.file("lib.kdgn"), false, &err), HOST_SUCCESS) << err;
        // The text style named here, Notes, is the only one the design defines, so
        // TextStyleChecked can write it. Writing to ROAD takes this design's ROAD (id 10, colour
        // 3, weight 2), not the library's level of the same name.
        kltest::writeFile(dir.file("d.json"), R"({"levels":[{"id":10,"name":"ROAD","colour":3,"weight":2},{"id":11,"name":"KERB"}],
          "textStyles":[{"name":"Notes","width":2,"height":2}],
          "cellLibraries":[")" + dir.file("lib.kdgn") + R"("],
          "models":[{"name":"Plan","elements":[
            {"type":"line","level":"KERB","colour":5,"weight":0,"points":[[0,0],[10,10]]},
            {"type":"text","level":"ROAD","colour":3,"weight":2,"text":"ATEXT","width":2,"height":2,"origin":[0,0]},
            {"type":"cell","level":"ROAD","name":"GULLY","fromLibrary":true,"origin":[100,100]}]}]})");
        ASSERT_EQ(hostDgnJson_import(dir.file("d.json"), dir.file("d.kdgn"), false, &err), HOST_SUCCESS) << err;
        // Elements are addressed by their position in the model named Plan: 1 is the line, 2 is
        // the text and 3 is the cell.
        ASSERT_EQ(hostDgn_openSession(dir.file("d.kdgn"), false, &err), HOST_SUCCESS) << err;
        file = hostDgn_sessionFile();
        model = hostModel_find(file, "Plan");
    }
    // Closes the session and clears the scripted answers and dialog history, so the next test
    // starts with no open file and no recorded boxes.
    void TearDown() override {
        hostDgn_closeSession();
        hostUi_reset();
    }
    // Reads the element's descriptor and captures its symbology into a new record. A failed read
    // is reported with EXPECT, so the record is still returned, possibly unfilled.
    std::unique_ptr<PQLIB_SYMBOLOGY> read(uint32_t pos) {
        auto r = std::make_unique<PQLIB_SYMBOLOGY>();
        HostElmDescr d;
        std::string err;
        EXPECT_EQ(hostElmdscr_read(model, pos, d, &err), HOST_SUCCESS) << err;
        pqSymb_readFromElement(&d, nullptr, pos, model, r.get());
        return r;
    }
    // Returns the raw bytes used to compare an element before and after a refused write. Any read
    // error is ignored, so a failed read returns whatever the descriptor holds.
    std::vector<uint8_t> bytes(uint32_t pos) {
        HostElmDescr d;
        std::string err;
        hostElmdscr_read(model, pos, d, &err);
        return d.bytes;
    }
    // Compares the feature against the symbology read back from the element at pos. Any
    // differences comSymb_match reports are printed when the check fails.
    bool conforms(const PQLIB_SYMBOLOGYDIALOG& f, uint32_t pos) {
        std::string diffs;
        bool ok = comSymb_match(&f, read(pos).get(), 1, 0, 0, nullptr, &diffs, false, nullptr, false, nullptr, model);
        EXPECT_TRUE(ok) << diffs;
        return ok;
    }
    // Each line written here pairs a dialog key with the response given to it. Loading the file
    // and switching to the scripted responder makes the write's boxes answered and recorded in
    // hostUi_history. Tests that never call this run unattended.
    void answer(const std::string& lines) {
        kltest::writeFile(dir.file("answers.txt"), lines);
        std::string err;
        ASSERT_EQ(hostUi_loadAnswers(dir.file("answers.txt"), &err), HOST_SUCCESS) << err;
        hostUi_setResponder(HostUiResponder::Scripted);
        mainMode_setGraphics(true);
    }
};

// Default write options with messages off, for writes where no dialog is expected.
PQSYMB_WRITEOPTIONS quiet() {
    PQSYMB_WRITEOPTIONS o;
    o.showMessages = false;
    return o;
}

// A fresh linear feature is written over the line at position 1, which starts on KERB with colour
// 5 and weight 0. Read back, the line is on ROAD with colour 3 and weight 2, and the written line
// also passes the feature's own match.
TEST_F(WriteTest, LineGetsLevelColourAndWeight) {
    auto f = matchtest::linearFeature();
    PQSYMB_WRITEOPTIONS o = quiet();
    // A successful write also sets the done flag.
    ASSERT_EQ(pqSymbWrite_writeToElementAt(model, 1, &o, f.get()), HOST_SUCCESS);
    EXPECT_TRUE(o.done);
    EXPECT_TRUE(conforms(*f, 1));
    auto r = read(1);
    EXPECT_STREQ(r->levelName, "ROAD");
    EXPECT_EQ(r->colour, 3u);
    EXPECT_EQ(r->weight, 2u);
}

// Each case changes a fresh linear feature so that the write must be refused. The element's bytes
// are compared before and after, to prove that nothing was written.
TEST_F(WriteTest, RefusalsLeaveTheElementAsItWas) {
    struct Case {
        const char* what;
        void (*setUp)(PQLIB_SYMBOLOGYDIALOG&);
    } cases[] = {
        {"design/model template", [](PQLIB_SYMBOLOGYDIALOG& f) { set(f.modelTemplate, "other.kdgn"); }},
        {"size", [](PQLIB_SYMBOLOGYDIALOG& f) {
             // Size is to be matched against a maximum of 0.5 measured in components, and only
             // element type 2 is accepted, so this case targets the cell.
             f.match.matchSize = 1;
             f.maxSize = 0.5;
             f.cellOptions = FEATURE_CELLOPT_SIZEINCOMPONENTS;
             f.match.elementTypeMask[2] = 1;
         }},
        {"missing level, unattended", [](PQLIB_SYMBOLOGYDIALOG& f) { set(f.sample.levelName, "NEW LEVEL"); }},
    };
    for (const Case& c : cases) {
        auto f = matchtest::linearFeature();
        c.setUp(*f);
        // Only the size case sets element type 2, which sends it to the cell at 3; the other cases
        // write the line at 1.
        uint32_t pos = f->match.elementTypeMask[2] ? 3 : 1;
        std::vector<uint8_t> before = bytes(pos);
        PQSYMB_WRITEOPTIONS o = quiet();
        // A refusal returns HOST_ERROR, leaves done false and keeps the element byte for byte as
        // it was.
        EXPECT_EQ(pqSymbWrite_writeToElementAt(model, pos, &o, f.get()), HOST_ERROR) << c.what;
        EXPECT_FALSE(o.done) << c.what;
        EXPECT_EQ(bytes(pos), before) << c.what;
    }
}

// With messages on by default, the template refusal raises a box, answered OK here, and its full
// text is checked against what the write showed.
TEST_F(WriteTest, TemplateRefusalMessage) {
    auto f = matchtest::linearFeature();
    set(f->modelTemplate, "other.kdgn");
    answer("conform.modelTemplate => OK\n");
    // These are default options rather than quiet ones, which is why messageShown is expected to
    // be true.
    PQSYMB_WRITEOPTIONS o;
    EXPECT_EQ(pqSymbWrite_writeToElementAt(model, 1, &o, f.get()), HOST_ERROR);
    EXPECT_TRUE(o.messageShown);
    ASSERT_FALSE(hostUi_history().empty());
    EXPECT_EQ(hostUi_history().back().text,
              "WARNING: This feature can only be written to a design/model matching the template string:\n"
              "'other.kdgn'.\n\nYou need to either manually move the feature to this design/model, rename the current "
              "design/model to match this name, or choose a different feature to change it to.");
}

// The same feature is written three times: first consent is refused and no level is made; then
// consent is given and the line moves onto the new level; finally creation is switched off and
// only a note is shown.
TEST_F(WriteTest, LevelCreatedOnlyWithConsent) {
    auto f = matchtest::linearFeature();
    set(f->sample.levelName, "Straße Kerb");
    answer("conform.createLevel => No\n");
    PQSYMB_WRITEOPTIONS o;
    EXPECT_EQ(pqSymbWrite_writeToElementAt(model, 1, &o, f.get()), HOST_ERROR);
    HostLevelInfo info;
    // After "No", the level is absent from the file, not merely left unassigned to the element.
    EXPECT_NE(hostLevel_byName(file, "Straße Kerb", info), HOST_SUCCESS);
    EXPECT_EQ(hostUi_history().back().title, "Create New Level?");

    answer("conform.createLevel => Yes\n");
    // The options are reset between writes, so a done or messageShown flag from an earlier write
    // cannot pass this check.
    o = PQSYMB_WRITEOPTIONS{};
    EXPECT_EQ(pqSymbWrite_writeToElementAt(model, 1, &o, f.get()), HOST_SUCCESS);
    EXPECT_TRUE(o.done);
    EXPECT_STREQ(read(1)->levelName, "Straße Kerb");

    // Creation switched off: the note, and no level.
    set(f->sample.levelName, "Another");
    answer("conform.levelCreationDisabled => OK\n");
    o = PQSYMB_WRITEOPTIONS{};
    // With creation off, the write does not ask for consent; it shows the note instead and fails.
    o.allowLevelCreation = false;
    EXPECT_EQ(pqSymbWrite_writeToElementAt(model, 1, &o, f.get()), HOST_ERROR);
    EXPECT_EQ(hostUi_history().back().text, "Note: The level 'Another' does not exist.\n\nLevel creation has been disabled.");
}

// Turns a linear feature into a text feature that accepts only element type 17. Its width and
// height of 2 equal the sizes of the text at position 2.
std::unique_ptr<PQLIB_SYMBOLOGYDIALOG> textFeature() {
    auto f = matchtest::linearFeature();
    f->featureType = FEATURE_TYPE_TEXT;
    // Clears the linear element types, so type 17 is the only one the feature accepts.
    std::memset(f->match.elementTypeMask, 0, sizeof f->match.elementTypeMask);
    f->match.elementTypeMask[17] = 1;
    f->sample.elementType = 17;
    f->sample.textWidth = f->sample.textHeight = 2;
    return f;
}

// A text style the design lacks is refused, with a box naming both the style and the feature.
// Writing the defined style Notes then succeeds.
TEST_F(WriteTest, TextStyleChecked) {
    PQSYMB_WRITEOPTIONS o;
    auto g = textFeature();
    g->match.matchTextStyle = 1;
    set(g->sample.textStyleName, "Undefined Style");
    set(g->name, "Labels");
    answer("conform.textStyleUndefined => OK\n");
    // The bytes are taken before the refused write, so they can show it changed nothing.
    std::vector<uint8_t> before = bytes(2);
    o = PQSYMB_WRITEOPTIONS{};
    EXPECT_EQ(pqSymbWrite_writeToElementAt(model, 2, &o, g.get()), HOST_ERROR);
    EXPECT_FALSE(o.done);
    EXPECT_EQ(bytes(2), before);
    EXPECT_EQ(hostUi_history().back().text,
              "WARNING: Text style 'Undefined Style' is not defined in this model. The feature 'Labels' could not be "
              "applied.");

    set(g->sample.textStyleName, "Notes");
    o = quiet();
    // The write goes through with quiet options once the style exists in the design.
    EXPECT_EQ(pqSymbWrite_writeToElementAt(model, 2, &o, g.get()), HOST_SUCCESS);
    EXPECT_STREQ(read(2)->textStyleName, "Notes");
}

// Feature sizes are master units; the model (1000 units of resolution per master unit) stores
// the element's in units of resolution, and the written element conforms read back.
TEST_F(WriteTest, TextSizeWrittenInUnitsOfResolution) {
    // Width, height and line spacing are all matched, so each is written from the sample values.
    auto f = textFeature();
    f->match.matchTextWidth = f->match.matchTextHeight = f->match.matchLineSpacing = 1;
    f->sample.textWidth = 1.8;
    f->sample.textHeight = 2.5;
    f->sample.lineSpacing = 0.9;
    PQSYMB_WRITEOPTIONS o = quiet();
    ASSERT_EQ(pqSymbWrite_writeToElementAt(model, 2, &o, f.get()), HOST_SUCCESS);
    HostElmDescr d;
    std::string err;
    ASSERT_EQ(hostElmdscr_read(model, 2, d, &err), HOST_SUCCESS) << err;
    HostElmNode node;
    // The raw bytes are decoded so that the stored values are seen directly: 1.8, 2.5 and 0.9
    // master units are stored as 1800, 2500 and 900. Reading through read() converts back, giving
    // a height of 2.5.
    ASSERT_EQ(hostElmdscr_decode(d.bytes.data(), d.bytes.size(), node, &err), HOST_SUCCESS) << err;
    EXPECT_DOUBLE_EQ(node.info.width, 1800);
    EXPECT_DOUBLE_EQ(node.info.height, 2500);
    EXPECT_DOUBLE_EQ(node.info.lineSpacing, 900);
    EXPECT_DOUBLE_EQ(read(2)->textHeight, 2.5);
    EXPECT_TRUE(conforms(*f, 2));
}

// The sample "B*" with replacement "B-*" puts the existing "ATEXT" where the asterisk stands,
// giving "B-ATEXT".
TEST_F(WriteTest, TextStringReplacement) {
    auto f = textFeature();
    f->match.matchString = 1;
    set(f->sample.textString, "B*");
    set(f->textReplacement, "B-*");
    PQSYMB_WRITEOPTIONS o = quiet();
    ASSERT_EQ(pqSymbWrite_writeToElementAt(model, 2, &o, f.get()), HOST_SUCCESS);
    EXPECT_STREQ(read(2)->textString, "B-ATEXT");
    EXPECT_TRUE(conforms(*f, 2));
    // Letter case: lower case asked for.
    f->match.matchCase = 1;
    f->sample.textCase = 1;
    // String matching is turned off, so the second write only changes the case. "B-ATEXT" becomes
    // "b-atext" rather than being given a second "B-".
    f->match.matchString = 0;
    o = quiet();
    ASSERT_EQ(pqSymbWrite_writeToElementAt(model, 2, &o, f.get()), HOST_SUCCESS);
    EXPECT_STREQ(read(2)->textString, "b-atext");
}

// A cell feature that accepts only element type 2, with colour, weight and style matching off, so
// the cell name is the only thing written. GULLY at 3 becomes MANHOLE from the library, with three
// components and its x origin of 100 kept.
TEST_F(WriteTest, CellReplacedFromLibrary) {
    auto f = matchtest::linearFeature();
    f->featureType = FEATURE_TYPE_CELL;
    std::memset(f->match.elementTypeMask, 0, sizeof f->match.elementTypeMask);
    f->match.elementTypeMask[2] = 1;
    f->match.matchColour = f->match.matchWeight = f->match.matchStyle = 0;
    f->match.matchCellName = 1;
    set(f->sample.cellName, "MANHOLE");
    // The old cell has one data field, the new none: unattended, the field is dropped.
    PQSYMB_WRITEOPTIONS o = quiet();
    ASSERT_EQ(pqSymbWrite_writeToElementAt(model, 3, &o, f.get()), HOST_SUCCESS);
    auto r = read(3);
    EXPECT_STREQ(r->cellName, "MANHOLE");
    EXPECT_EQ(r->componentCount, 3);
    // The replacement keeps the original cell's origin of (100,100); only x is checked.
    EXPECT_DOUBLE_EQ(r->origin[0], 100);

    set(f->sample.cellName, "NOWHERE");
    // A cell name found in no library fails with an error box, answered OK.
    answer("conform.cellMissing => OK\n");
    o = PQSYMB_WRITEOPTIONS{};
    EXPECT_EQ(pqSymbWrite_writeToElementAt(model, 3, &o, f.get()), HOST_ERROR);
    // Calling rfind at position 0 and comparing with 0 checks that the box text begins with this
    // error; any text after it is not compared.
    EXPECT_EQ(hostUi_history().back().text.rfind("ERROR: Couldn't find cell 'NOWHERE'.", 0), 0u);
}

// Attribute 7000 with no user data still returns success but leaves done false. Once two bytes of
// user data are given, done is set and the first byte, 0x41, reads back.
TEST_F(WriteTest, AttributeNeedsItsUserData) {
    auto f = matchtest::linearFeature();
    f->match.matchAttribute = 1;
    f->sample.attributeId = 7000;
    PQSYMB_WRITEOPTIONS o = quiet();
    EXPECT_EQ(pqSymbWrite_writeToElementAt(model, 1, &o, f.get()), HOST_SUCCESS);
    // A write that changes nothing still succeeds; only done shows whether the feature was
    // applied.
    EXPECT_FALSE(o.done);
    f->sample.userDataSize = 2;
    f->sample.userData[0] = 0x41;
    o = quiet();
    EXPECT_EQ(pqSymbWrite_writeToElementAt(model, 1, &o, f.get()), HOST_SUCCESS);
    EXPECT_TRUE(o.done);
    auto r = read(1);
    EXPECT_EQ(r->attributeId, 7000u);
    EXPECT_EQ(r->userData[0], 0x41);
}

}  // namespace
