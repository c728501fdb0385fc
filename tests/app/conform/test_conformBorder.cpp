// The scan boundary of the conform pass: the scan border shapes of an attached border sheet
// (placed by the attachment's origin and scale) limit the pass, the elements outside them are the
// model-wide error before the element scan (their count, the advice, select and delete), the
// border-sheet check asks for a sheet and for its scan shapes, and Find border lists every
// standard sheet, attaching the one chosen when it is not attached.
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <string>

#include "app/conform/conformActions.h"
#include "app/conform/conformBorder.h"
#include "app/conform/conformCommands.h"
#include "app/conform/conformState.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/ftmCheck.h"
#include "app/log/mainMode.h"
#include "host/hostElmdscr.h"
#include "host/hostMsg.h"
#include "host/hostRef.h"
#include "host/hostSelect.h"
#include "host/hostUi.h"
#include "host/hostView.h"
#include "matchFixture.h"

namespace {

using matchtest::set;

// The sheet: an outer frame (weight 3) and, inside it, the scan frame (weight 1) from 10,10 to
// 90,40, both on BORDER.  Attached at origin 1000,0 with scale 10, the scan frame covers
// 1100..1900 by 100..400 of the plan.
const char* kSheet = R"({"levels":[{"id":60,"name":"BORDER","colour":0,"weight":3}],
  "models":[{"name":"Sheet","kind":"sheet","uorPerMaster":1000,"elements":[
    {"type":"shape","level":"BORDER","colour":0,"weight":3,"style":0,"points":[[0,0],[100,0],[100,50],[0,50],[0,0]]},
    {"type":"shape","level":"BORDER","colour":0,"weight":1,"style":0,"points":[[10,10],[90,10],[90,40],[10,40],[10,10]]}]}]})";

std::string line(const char* level, int colour, double x0, double x1, double y = 200) {
    return R"({"type":"line","level":")" + std::string(level) + R"(","colour":)" + std::to_string(colour) +
           R"(,"weight":2,"style":0,"points":[[)" + std::to_string(x0) + "," + std::to_string(y) + "],[" +
           std::to_string(x1) + "," + std::to_string(y) + "]]}";
}

char* dup(const char* text) { return text ? strdup(text) : nullptr; }

struct BorderTest : ::testing::Test {
    std::unique_ptr<matchtest::Design> design;
    void SetUp() override {
        matchtest::resetSettings();
        hostUi_reset();
        hostUi_setResponder(HostUiResponder::Scripted);
        mainMode_setGraphics(true);
        conform_initialise("");
        // "Road Edge" (lines on ROAD, colour 3) and "Frames.Scan Frame" (shapes on BORDER of weight 1).
        PQLIB_SYMBOLOGYFEATURE* root = featureTable_createList("Roads");
        PQLIB_SYMBOLOGYFEATURE* road = featureTree_allocate();
        road->symbology = *matchtest::linearFeature();
        feature_pasteChainByFeature(root, road, root, 0, false);
        PQLIB_SYMBOLOGYFEATURE* group = featureTree_allocate();
        pqString_setField(group->symbology.name, "Frames");
        group->flags = FEATURE_FLAG_GROUP;
        feature_pasteChainByFeature(root, group, root, 0, false);
        auto frame = matchtest::linearFeature();
        set(frame->name, "Scan Frame");
        frame->featureType = FEATURE_TYPE_SHAPE;
        set(frame->sample.levelName, "BORDER");
        frame->sample.colour = 0;
        frame->sample.weight = 1;
        frame->sample.elementType = 6;
        frame->match.elementTypeMask[3] = 0;
        frame->match.elementTypeMask[6] = 1;
        PQLIB_SYMBOLOGYFEATURE* f = featureTree_allocate();
        f->symbology = *frame;
        feature_pasteChainByFeature(root, f, group, 0, false);
        *ftmCheck_forest() = root;
        featureTable_addListIds(root);
        featureTree_noteChanged();
        gSettings.cfg.pBorderSheets = dup("border.kdgn, Sheet");
        gSettings.cfg.pBorderSheetsPlotShape = dup("Frames.Scan Frame");
    }
    void TearDown() override {
        conform_initialise("");
        design.reset();
        ftmCheck_destroy();
        hostUi_reset();
        for (char** p : {&gSettings.cfg.pBorderSheets, &gSettings.cfg.pBorderSheetsPlotShape, &gSettings.cfg.pCheckIgnoredLevels,
                         &gSettings.cfg.pPlaceBorderKeyin}) {
            free(*p);
            *p = nullptr;
        }
    }
    // The plan "Work" with the elements, the sheet attached (or not).
    void open(const std::string& elements, bool attach = true) {
        design.reset();
        design = std::make_unique<matchtest::Design>(
            R"(,{"name":"Work","uorPerMaster":1000,)" +
            std::string(attach ? R"("references":[{"file":"border.kdgn","model":"Sheet","scale":10,"origin":[1000,0]}],)"
                               : "") +
            R"("elements":[)" + elements + "]}");
        std::string err;
        ASSERT_EQ(hostDgnJson_importText(kSheet, "border.json", design->dir.file("border.kdgn"), false, &err), HOST_SUCCESS)
            << err;
        ASSERT_EQ(hostModel_setActive(model()), HOST_SUCCESS);
    }
    HostModelRef* model() { return hostModel_find(hostDgn_sessionFile(), "Work"); }
    bool exists(uint32_t pos) {
        HostElmDescr d;
        std::string err;
        return hostElmdscr_read(model(), pos, d, &err) == HOST_SUCCESS;
    }
    void answer(const std::string& lines) {
        std::string err;
        kltest::writeFile(design->dir.file("answers.txt"), lines);
        ASSERT_EQ(hostUi_loadAnswers(design->dir.file("answers.txt"), &err), HOST_SUCCESS) << err;
    }
};

struct Quiet {
    Quiet() { testing::internal::CaptureStdout(); }
    ~Quiet() {
        std::string text = testing::internal::GetCapturedStdout();
        if (::testing::Test::HasFailure()) std::cerr << text;
    }
};

TEST_F(BorderTest, TheScanFrameIsPlacedByTheAttachmentAndOnlyShapesOfItsFeatureCount) {
    open("");
    std::vector<CONFORM_BORDERSHAPE> shapes =
        conformBorder_findShapes(model(), gSettings.cfg.pBorderSheets, gSettings.cfg.pBorderSheetsPlotShape);
    ASSERT_EQ(shapes.size(), 1u);  // the outer frame (weight 3) is not a scan frame
    EXPECT_EQ(shapes[0].range, (HostRange{{1100, 100, 0}, {1900, 400, 0}}));
    EXPECT_EQ(shapes[0].sheet, "border.kdgn, Sheet");
    // A name that is no feature is a level pattern of the sheet: both frames are on BORDER.
    EXPECT_EQ(conformBorder_findShapes(model(), gSettings.cfg.pBorderSheets, "BORD*").size(), 2u);
    EXPECT_TRUE(conformBorder_findShapes(model(), gSettings.cfg.pBorderSheets, "NOSUCH").empty());
    EXPECT_TRUE(conformBorder_findShapes(model(), "other.kdgn", gSettings.cfg.pBorderSheetsPlotShape).empty());
}

TEST_F(BorderTest, ElementsOutsideAreTheFirstStopAndDeletingThemLeavesAPassWithinTheBoundary) {
    // 1 red inside, 2 red outside, 3 good outside, 4 red across the frame's edge.
    open(line("ROAD", 1, 1200, 1300) + "," + line("ROAD", 1, 5000, 5100) + "," + line("ROAD", 3, -500, -400) + "," +
         line("ROAD", 1, 1800, 2500));
    std::optional<Quiet> quiet(std::in_place);
    conformActions_startPass();
    CONFORM_STATE& s = conformState_state();
    EXPECT_EQ(s.globalError, ConformGlobalError::OutsideBorder);
    EXPECT_EQ(s.globalText,
              "Found 2 elements outside the scan boundary.\n\nThese elements should be deleted or moved within the scan "
              "border.");
    ASSERT_EQ(s.fixes.size(), 2u);
    EXPECT_EQ(s.fixes[0].text, "Select elements outside border");
    EXPECT_EQ(s.fixes[1].text, "Delete elements outside border");
    conformActions_actionChange(1);
    EXPECT_TRUE(hostSelect_contains(model(), 2));
    EXPECT_TRUE(hostSelect_contains(model(), 3));
    EXPECT_FALSE(hostSelect_contains(model(), 1));
    EXPECT_EQ(s.message, "2 elements selected.\n\nPress <Next> to continue");
    hostSelect_clear();

    conform_initialise("");
    conformActions_startPass();
    ASSERT_EQ(s.globalError, ConformGlobalError::OutsideBorder);
    conformActions_actionChange(2);
    EXPECT_EQ(s.message, "2 elements deleted.\n\nPress <Next> to continue");
    EXPECT_TRUE(exists(1));
    EXPECT_FALSE(exists(2));
    EXPECT_FALSE(exists(3));
    EXPECT_TRUE(exists(4));
    conformCommands_findNext();
    EXPECT_EQ(s.currentElement, 1u);
    conformCommands_findNext();
    EXPECT_EQ(s.currentElement, 4u);
    conformCommands_findNext();
    quiet.reset();
    EXPECT_EQ(s.message, "End of scan boundary\n\n2 unmatched feature(s)\n0 changed\n0 ignored\n2 deleted\n");
}

TEST_F(BorderTest, TheAdviceFollowsTheCountAndTheExcludedLevels) {
    struct Case {
        std::string elements;
        const char* ignoredLevels;
        const char* text;
    } cases[] = {
        {line("ROAD", 3, 5000, 5100), nullptr,
         "Found 1 element outside the scan boundary.\n\nThis element should be deleted or moved within the scan border."},
        {line("ROAD", 3, 5000, 5100) + "," + line("KERB", 3, 5000, 5100), "KERB",
         "Found 1 element outside the scan boundary.\n\nThis element should be deleted or moved to an excluded level."},
        {line("ROAD", 3, 5000, 5100) + "," + line("ROAD", 3, 6000, 6100) + "," + line("KERB", 3, 5000, 5100), "KERB",
         "Found 2 elements outside the scan boundary.\n\nThese elements should be deleted or moved to an excluded "
         "level."},
        // Only excluded levels outside: nothing to report.
        {line("KERB", 3, 5000, 5100), "KERB", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elements);
        open(c.elements);
        free(gSettings.cfg.pCheckIgnoredLevels);
        gSettings.cfg.pCheckIgnoredLevels = dup(c.ignoredLevels);
        Quiet quiet;
        conform_initialise("");
        conformActions_startPass();
        EXPECT_EQ(conformState_state().globalText, c.text);
    }
}

TEST_F(BorderTest, WithOutsideElementsIgnoredThePassOnlySkipsThem) {
    open(line("ROAD", 1, 1200, 1300) + "," + line("ROAD", 1, 5000, 5100));
    gSettings.cfg.bBorderSheetsIgnoreOutside = 1;
    std::optional<Quiet> quiet(std::in_place);
    conformActions_startPass();
    CONFORM_STATE& s = conformState_state();
    EXPECT_EQ(s.globalError, ConformGlobalError::None);
    EXPECT_EQ(s.currentElement, 1u);
    conformCommands_findNext();
    quiet.reset();
    EXPECT_EQ(s.message, "End of scan boundary\n\n1 unmatched feature(s)\n0 changed\n0 ignored\n");
}

TEST_F(BorderTest, TheBorderSheetCheckAsksForASheetAndForItsScanShapes) {
    open(line("ROAD", 1, 1200, 1300), false);
    gSettings.cfg.bCheckBorderSheets = 1;
    free(gSettings.cfg.pBorderSheets);
    gSettings.cfg.pBorderSheets = dup("border.kdgn, Sheet; a0.kdgn");
    gSettings.cfg.pPlaceBorderKeyin = dup("place cell border");
    std::optional<Quiet> quiet(std::in_place);
    conformActions_startPass();
    CONFORM_STATE& s = conformState_state();
    ASSERT_EQ(s.globalError, ConformGlobalError::BorderSheet);
    EXPECT_EQ(s.globalText,
              "No allowed border sheets are attached to the current model.\n\nChoose a standard border sheet from the "
              "list below:");
    ASSERT_EQ(s.fixes.size(), 3u);
    EXPECT_EQ(s.fixes[0].text, "Attach 'border.kdgn, Sheet'");
    EXPECT_EQ(s.fixes[1].text, "Attach 'a0.kdgn'");
    EXPECT_EQ(s.fixes[2].text, "Place Border Command");
    conformActions_actionChange(1);
    EXPECT_EQ(s.message, "Border sheet 'border.kdgn, Sheet' attached.\n\nPress <Next> to continue");
    ASSERT_EQ(hostRef_list(model()).size(), 1u);
    EXPECT_EQ(hostRef_list(model())[0].modelName, "Sheet");
    // Attached at the origin with scale 1 the frame lies elsewhere: the line is outside it, but
    // this pass has done its model-wide checks; the scan keeps within the new frame.
    conformCommands_findNext();
    EXPECT_EQ(s.message.rfind("End of scan boundary", 0), 0u) << s.message;

    // A scan-shape feature the sheet does not hold.
    free(gSettings.cfg.pBorderSheetsPlotShape);
    gSettings.cfg.pBorderSheetsPlotShape = dup("NOSUCH");
    conform_initialise("");
    conformActions_startPass();
    quiet.reset();
    EXPECT_EQ(s.globalError, ConformGlobalError::BorderSheet);
    EXPECT_EQ(s.globalText,
              "No scan border shapes were detected in the standard border sheet.\n\nMake sure the correct border sheet "
              "is attached and that the administrator has defined the scan shape feature correctly.");
}

TEST_F(BorderTest, FindBorderListsEverySheetAndAttachesOrShowsTheOneChosen) {
    open("");
    free(gSettings.cfg.pBorderSheets);
    gSettings.cfg.pBorderSheets = dup("a0.kdgn; border.kdgn, Sheet");
    answer("conform.borderSheets => border.kdgn, Sheet (attached)\nconform.borderSheets => a0.kdgn\n");
    std::optional<Quiet> quiet(std::in_place);
    conformActions_actionFindBorder();
    ASSERT_FALSE(hostUi_history().empty());
    EXPECT_EQ(hostUi_history().back().answer, "border.kdgn, Sheet (attached)");
    CONFORM_STATE& s = conformState_state();
    EXPECT_EQ(s.message, "1 scan border shape found in 'border.kdgn, Sheet'.");
    EXPECT_EQ(hostView_range(hostView_current()), (HostRange{{1100, 100, 0}, {1900, 400, 0}}));

    // The sheet that is not attached is attached; it is not there, so its shapes are not found.
    conformActions_actionFindBorder();
    quiet.reset();
    std::vector<HostRefInfo> refs = hostRef_list(model());
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(refs[1].file, "a0.kdgn");
    EXPECT_NE(hostUi_history().back().text.find("No scan border shapes were detected"), std::string::npos);
}

// A border sheet whose file is damaged is still attached: it is not attached a second time, and
// the user is told why its shapes cannot be had.
TEST_F(BorderTest, ADamagedSheetIsNotAttachedAgain) {
    open("");
    kltest::writeFile(design->dir.file("border.kdgn"), "not a design file");
    std::vector<CONFORM_BORDERSHEET> sheets = conformBorder_sheets(model(), gSettings.cfg.pBorderSheets);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_TRUE(sheets[0].attached);
    EXPECT_EQ(sheets[0].sheet, nullptr);
    EXPECT_NE(sheets[0].problem.find("cannot be opened"), std::string::npos) << sheets[0].problem;
    answer("conform.borderSheets => 1\n");
    std::optional<Quiet> quiet(std::in_place);
    conformActions_actionFindBorder();
    quiet.reset();
    EXPECT_EQ(hostRef_list(model()).size(), 1u);
    EXPECT_EQ(hostMsg_last(HostMsgArea::Error).rfind("The border sheet 'border.kdgn, Sheet' is attached but cannot be read: ", 0),
              0u)
        << hostMsg_last(HostMsgArea::Error);
}

}  // namespace
