// The conform pass over a small design in the session: a model that conforms ends at once with
// the summary; without scan feature types there is no pass; ignore all hides the elements like
// the one ignored and its group goes with the pass; change all rewrites the elements like the
// current one but never one that already carries the chosen feature; an unknown cell whose parts
// conform passes only with its toggle; a component is fixed inside its cell, ranges recomputed;
// a feature drafted with the conform-change option on becomes the change target; a large complex
// element shows a completion bar.
#include <cstring>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <sqlite3.h>
#include <string>

#include "app/conform/conformActions.h"
#include "app/conform/conformCommands.h"
#include "app/conform/conformDraft.h"
#include "app/conform/conformProgress.h"
#include "app/conform/conformScan.h"
#include "app/conform/conformState.h"
#include "app/conform/pqSymbCapture.h"
#include "app/draft/draftActivate.h"
#include "app/draft/draftContext.h"
#include "app/featuretables/featureName.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/ftmCheck.h"
#include "app/log/mainMode.h"
#include "host/hostElmdscr.h"
#include "host/hostMsg.h"
#include "host/hostUi.h"
#include "matchFixture.h"
#include "pqlib/pqStatus.h"

namespace {

using matchtest::set;

// Lines on ROAD (colour 3, weight 2, style 0) conform to "Road Edge"; lines on KERB of
// class Construction conform to "Construction Kerb" (level and class only).
struct PassTest : ::testing::Test {
    std::unique_ptr<matchtest::Design> design;
    void SetUp() override {
        matchtest::resetSettings();
        hostUi_reset();
        hostUi_setResponder(HostUiResponder::Scripted);
        mainMode_setGraphics(true);
        conform_initialise("");
        PQLIB_SYMBOLOGYFEATURE* root = featureTable_createList("Roads");
        auto add = [&](const PQLIB_SYMBOLOGYDIALOG& criteria) {
            PQLIB_SYMBOLOGYFEATURE* f = featureTree_allocate();
            f->symbology = criteria;
            feature_pasteChainByFeature(root, f, root, 0, false);
        };
        add(*matchtest::linearFeature());
        auto kerb = matchtest::linearFeature();
        set(kerb->name, "Construction Kerb");
        set(kerb->sample.levelName, "KERB");
        kerb->match.matchColour = kerb->match.matchWeight = kerb->match.matchStyle = 0;
        kerb->match.matchClass = 1;
        kerb->sample.elementClass = 2;
        add(*kerb);
        *ftmCheck_forest() = root;
        featureTable_addListIds(root);
        featureTree_noteChanged();
    }
    void TearDown() override {
        conform_initialise("");
        design.reset();
        ftmCheck_destroy();
        hostUi_reset();
    }
    void open(const std::string& elements) {
        design.reset();
        // Design takes extra models; the elements go into a second model made active by name.
        design = std::make_unique<matchtest::Design>(R"(,{"name":"Work","uorPerMaster":1000,"elements":[)" + elements + "]}");
        std::string err;
        ASSERT_EQ(hostModel_setActive(hostModel_find(hostDgn_sessionFile(), "Work")), HOST_SUCCESS);
    }
    HostModelRef* model() { return hostModel_find(hostDgn_sessionFile(), "Work"); }
    std::unique_ptr<PQLIB_SYMBOLOGY> read(uint32_t pos) {
        auto r = std::make_unique<PQLIB_SYMBOLOGY>();
        HostElmDescr d;
        std::string err;
        EXPECT_EQ(hostElmdscr_read(model(), pos, d, &err), HOST_SUCCESS) << err;
        pqSymb_readFromElement(&d, nullptr, pos, model(), r.get());
        return r;
    }
    std::vector<uint8_t> bytes(uint32_t pos) {
        HostElmDescr d;
        std::string err;
        hostElmdscr_read(model(), pos, d, &err);
        return d.bytes;
    }
    int countFlagged() {
        int n = 0;
        featureTable_modifyFeatureList(
            *ftmCheck_forest(),
            [](PQLIB_SYMBOLOGYFEATURE* f, void* arg) {
                if (f->flags & (FEATURE_FLAG_FLAGGED | FEATURE_FLAG_TEMPORARY)) ++*static_cast<int*>(arg);
                return 0;
            },
            &n);
        return n;
    }
};

// The dialog printed after each action is not what these tests look at.
struct Quiet {
    Quiet() { testing::internal::CaptureStdout(); }
    // A failure reported while capturing would be lost with the dialog: it is shown then.
    ~Quiet() {
        std::string text = testing::internal::GetCapturedStdout();
        if (::testing::Test::HasFailure()) std::cerr << text;
    }
};

const char* kGoodLine = R"({"type":"line","level":"ROAD","colour":3,"weight":2,"style":0,"points":[[0,0],[1000,0]]})";
const char* kRedLine = R"({"type":"line","level":"ROAD","colour":1,"weight":2,"style":0,"points":[[0,0],[1000,0]]})";

TEST_F(PassTest, AModelThatConformsEndsAtOnceWithTheSummary) {
    open(std::string(kGoodLine) + "," + kGoodLine);
    std::optional<Quiet> quiet(std::in_place);
    ASSERT_EQ(conformActions_startPass(), HOST_SUCCESS);
    quiet.reset();
    const CONFORM_STATE& s = conformState_state();
    EXPECT_FALSE(s.started);
    EXPECT_EQ(s.currentElement, 0u);
    EXPECT_EQ(s.message, "End of design file.\n\n0 unmatched feature(s)\n0 changed\n0 ignored\n");
}

TEST_F(PassTest, WithoutScanFeatureTypesThereIsNoPass) {
    open(kRedLine);
    auto& t = gSettings.conform.scanType;
    t.iLinear = t.iShape = t.iText = t.iCells = t.iDim = t.iTags = t.iHatch = t.iLeader = t.iSolid = t.iToggleAll = 0;
    EXPECT_EQ(conformActions_startPass(), HOST_ERROR);
    EXPECT_FALSE(conformState_state().started);
    EXPECT_EQ(conformState_state().currentElement, 0u);
    ASSERT_FALSE(hostUi_history().empty());
    EXPECT_NE(hostUi_history().back().text.find("WARNING: No scan feature types defined."), std::string::npos);
}

TEST_F(PassTest, IgnoreAllHidesElementsLikeItAndItsGroupGoesWithThePass) {
    // 1 red, 2 good, 3 red (like 1), 4 red on KERB (different).
    open(std::string(kRedLine) + "," + kGoodLine + "," + kRedLine +
         R"(,{"type":"line","level":"KERB","colour":1,"weight":2,"style":0,"points":[[0,0],[5,5]]})");
    std::optional<Quiet> quiet(std::in_place);
    conformActions_startPass();
    EXPECT_EQ(conformState_state().currentElement, 1u);
    conformActions_actionIgnoreAll();
    EXPECT_EQ(conformState_state().currentElement, 4u) << "element 3 has the symbology of element 1";
    EXPECT_EQ(countFlagged(), 2) << "the group and the feature of element 1";
    // The ignore list is no candidate.
    for (const CONFORM_CANDIDATE& c : conformState_state().candidates)
        EXPECT_EQ(c.name.find("Ignore List"), std::string::npos) << c.name;
    conformCommands_findNext();
    quiet.reset();
    EXPECT_FALSE(conformState_state().started);
    EXPECT_NE(conformState_state().message.find("\n2 unmatched feature(s)\n0 changed\n1 ignored\n"), std::string::npos)
        << conformState_state().message;
    EXPECT_EQ(countFlagged(), 0);
    // A new pass shows element 3 again.
    quiet.emplace();
    conformActions_startPass();
    conformCommands_findNext();
    quiet.reset();
    EXPECT_EQ(conformState_state().currentElement, 3u);
}

TEST_F(PassTest, ChangeAllRewritesElementsLikeTheCurrentButNeverOneThatAlreadyCarriesTheFeature) {
    // 1 kerb line of class Primary (no feature), 2 the same, 3 the same of class Construction
    // (conforms to Construction Kerb already), 4 a good road line.
    auto kerb = [](int cls) {
        return R"({"type":"line","level":"KERB","colour":4,"weight":1,"style":0,"class":)" + std::to_string(cls) +
               R"(,"points":[[0,0],[1000,0]]})";
    };
    open(kerb(0) + "," + kerb(0) + "," + kerb(2) + "," + kGoodLine);
    std::vector<uint8_t> third = bytes(3), fourth = bytes(4);
    std::optional<Quiet> quiet(std::in_place);
    conformActions_startPass();
    ASSERT_EQ(conformState_state().currentElement, 1u);
    int chosen = 0;
    for (size_t i = 0; i < conformState_state().candidates.size(); ++i)
        if (conformState_state().candidates[i].name == "Construction Kerb") chosen = static_cast<int>(i + 1);
    ASSERT_GT(chosen, 0);
    conformActions_actionChangeAll(chosen);
    quiet.reset();
    EXPECT_EQ(read(1)->elementClass, 2);
    EXPECT_EQ(read(2)->elementClass, 2);
    EXPECT_EQ(bytes(3), third) << "already carries the feature: not rewritten";
    EXPECT_EQ(bytes(4), fourth);
    EXPECT_EQ(conformState_state().stats.changed, 2);
    EXPECT_EQ(conformState_state().message, "2 elements changed to:\n 'Construction Kerb'\n\nPress <Next> to continue");
    EXPECT_EQ(conformState_state().currentElement, 0u);
}

TEST_F(PassTest, ChangeWritesTheChosenFeatureAndDeleteRemovesTheElement) {
    open(std::string(kRedLine) + "," + kRedLine);
    std::optional<Quiet> quiet(std::in_place);
    conformActions_startPass();
    conformActions_actionChange(1);
    EXPECT_EQ(read(1)->colour, 3u);
    EXPECT_EQ(conformState_state().message, "Feature changed to:\n 'Road Edge'\n\nPress <Next> to continue");
    conformCommands_findNext();
    EXPECT_EQ(conformState_state().currentElement, 2u);
    conformActions_actionDelete();
    conformCommands_findNext();
    quiet.reset();
    HostElmDescr d;
    std::string err;
    EXPECT_NE(hostElmdscr_read(model(), 2, d, &err), HOST_SUCCESS);
    EXPECT_EQ(conformState_state().message,
              "End of design file.\n\n2 unmatched feature(s)\n1 changed\n0 ignored\n1 deleted\n");
}

TEST_F(PassTest, AnUnknownCellWhosePartsConformPassesOnlyWithItsToggle) {
    std::string cell = R"({"type":"cell","name":"NOTINTABLE","level":"ROAD","origin":[0,0],"components":[)" +
                       std::string(kGoodLine) + "," + kGoodLine + "]}";
    for (bool allow : {true, false}) {
        SCOPED_TRACE(allow);
        open(cell);
        gSettings.cfg.bAllowUnknownConformingCells = allow;
        std::optional<Quiet> quiet(std::in_place);
        conformActions_startPass();
        quiet.reset();
        EXPECT_EQ(conformState_state().currentElement, allow ? 0u : 1u);
        conform_initialise("");
    }
}

TEST_F(PassTest, AComponentIsFixedInsideItsCellAndTheCellRangeFollows) {
    gSettings.cfg.bCheckCellComponents = 1;
    // The cell's second line is red and longer than the first.
    open(R"({"type":"cell","name":"NOTINTABLE","level":"ROAD","origin":[0,0],"components":[)" + std::string(kGoodLine) +
         R"(,{"type":"line","level":"ROAD","colour":1,"weight":2,"style":0,"points":[[0,0],[3000,0]]}]})");
    std::optional<Quiet> quiet(std::in_place);
    conformActions_startPass();
    ASSERT_EQ(conformState_state().currentElement, 1u);
    EXPECT_EQ(conformState_state().currentOffset, 0u) << "the cell first: not all its parts conform";
    conformActions_actionIgnore();
    ASSERT_EQ(conformState_state().currentElement, 1u);
    ASSERT_NE(conformState_state().currentOffset, 0u) << "then the part that does not";
    conformActions_actionChange(1);
    quiet.reset();
    HostElmDescr d;
    std::string err;
    ASSERT_EQ(hostElmdscr_read(model(), 1, d, &err), HOST_SUCCESS);
    HostElmNode node;
    ASSERT_EQ(hostElmdscr_decode(d.bytes.data(), d.bytes.size(), node, &err), HOST_SUCCESS) << err;
    ASSERT_EQ(node.components.size(), 2u);
    EXPECT_EQ(node.components[1].info.colour, 3u);
    EXPECT_EQ(node.info.range.high.x, node.components[1].info.range.high.x) << "the cell's range covers its parts";
}

}  // namespace

namespace {

TEST_F(PassTest, AModelNameAgainstTheConventionIsTheFirstStopAndItsFixRenamesTheModel) {
    open(kGoodLine);
    gSettings.cfg.bConventionModelnamePrompt = 1;
    gSettings.cfg.pConventionModelname = strdup("PLAN-*\nSHEET-*");
    std::string err;
    kltest::TempDir dir;
    kltest::writeFile(dir.file("answers.txt"), "conform.modelName => PLAN-01\n");
    ASSERT_EQ(hostUi_loadAnswers(dir.file("answers.txt"), &err), HOST_SUCCESS) << err;
    std::optional<Quiet> quiet(std::in_place);
    conformActions_startPass();
    const CONFORM_STATE& s = conformState_state();
    EXPECT_EQ(s.globalError, ConformGlobalError::ModelName);
    EXPECT_EQ(s.globalText,
              "Invalid model name: 'Work'.\n\nThe model should have a name matching the convention:\nPLAN-*\nSHEET-*."
              "\n\nChoose a new name from the templates below:");
    ASSERT_EQ(s.fixes.size(), 2u);
    EXPECT_EQ(s.fixes[0].text, "Rename model to 'PLAN-*'");
    conformActions_actionChange(1);
    EXPECT_EQ(hostModel_info(s.model).name, "PLAN-01");
    EXPECT_EQ(s.message, "Active model name successfully changed to 'PLAN-01'.\n\nPress <Next> to continue");
    // The element scan follows: the model conforms.
    conformCommands_findNext();
    quiet.reset();
    EXPECT_EQ(s.message.rfind("End of design file.", 0), 0u) << s.message;
    free(gSettings.cfg.pConventionModelname);
    gSettings.cfg.pConventionModelname = nullptr;
}

}  // namespace

namespace {

// A shared cell TREE (a definition of one line on ROAD from 0,0 to 1000,0) placed at 5000,0.
const char* kSharedTree =
    R"({"type":"sharedCellDefinition","name":"TREE","level":"ROAD","origin":[0,0],"components":[)"
    R"({"type":"line","level":"ROAD","colour":3,"weight":2,"style":0,"points":[[0,0],[1000,0]]}]},)"
    R"({"type":"sharedCell","name":"TREE","level":"ROAD","origin":[5000,0],"scale":[2,2,2]})";

TEST_F(PassTest, ASharedCellDropsToANormalCellOrToItsPartsPlacedAsTheInstanceWas) {
    for (int choice : {0, 1}) {
        SCOPED_TRACE(choice);
        open(kSharedTree);
        std::string err;
        kltest::TempDir dir;
        kltest::writeFile(dir.file("answers.txt"), std::string("conform.dropShared => ") +
                                                       (choice ? "Drop to primitive element components" : "Drop to a Normal Cell (type 2)") +
                                                       "\n");
        ASSERT_EQ(hostUi_loadAnswers(dir.file("answers.txt"), &err), HOST_SUCCESS) << err;
        std::optional<Quiet> quiet(std::in_place);
        conformActions_startPass();
        ASSERT_EQ(conformState_state().currentElement, 2u) << "the instance: TREE is no feature";
        conformActions_actionDrop();
        quiet.reset();
        EXPECT_EQ(conformState_state().message, "Feature dropped:\n\nPress <Next> to continue");
        EXPECT_EQ(conformState_state().stats.dropped, 1);
        HostElmDescr d;
        if (choice == 0) {
            ASSERT_EQ(hostElmdscr_read(model(), 2, d, &err), HOST_SUCCESS) << err;
            HostElmNode cell;
            ASSERT_EQ(hostElmdscr_decode(d.bytes.data(), d.bytes.size(), cell, &err), HOST_SUCCESS) << err;
            EXPECT_EQ(cell.info.type, HOST_ELM_CELL);
            EXPECT_EQ(cell.info.name, "TREE");
            ASSERT_EQ(cell.components.size(), 1u);
            EXPECT_DOUBLE_EQ(cell.components[0].info.points[1].x, 7000) << "scaled by 2 from the instance's origin";
        } else {
            EXPECT_NE(hostElmdscr_read(model(), 2, d, &err), HOST_SUCCESS) << "the instance is gone";
            auto part = read(3);
            EXPECT_EQ(part->elementType, 3);
            EXPECT_DOUBLE_EQ(part->rangeHigh[0], 7000);
        }
        conform_initialise("");
    }
}

}  // namespace

namespace {

TEST_F(PassTest, AddPutsTheElementsSymbologyIntoTheTableAndElementsLikeItConformAfter) {
    open(std::string(kRedLine) + "," + kRedLine);
    std::string err;
    kltest::TempDir dir;
    kltest::writeFile(dir.file("answers.txt"), "conform.add => name=Has.Stop\n"
                                               "conform.add => name=Red Road Line; description=Lines in red ✓\n");
    ASSERT_EQ(hostUi_loadAnswers(dir.file("answers.txt"), &err), HOST_SUCCESS) << err;
    std::optional<Quiet> quiet(std::in_place);
    conformActions_startPass();
    conformActions_actionAdd();  // a full stop is no part of a name: refused, nothing added
    EXPECT_EQ(conformState_state().stats.added, 0);
    conformActions_actionAdd();
    EXPECT_EQ(conformState_state().stats.added, 1);
    EXPECT_EQ(conformState_state().message, "Feature added to table:\n 'Red Road Line'\n\nPress <Next> to continue");
    PQLIB_SYMBOLOGYFEATURE* added = feature_getByFullName(*ftmCheck_forest(), "Red Road Line", false, false);
    ASSERT_NE(added, nullptr);
    EXPECT_STREQ(added->symbology.description, "Lines in red ✓");
    conformCommands_findNext();
    quiet.reset();
    EXPECT_EQ(conformState_state().message.rfind("End of design file.\n\n1 unmatched feature(s)\n0 changed\n0 ignored\n1 added to the table\n", 0), 0u)
        << conformState_state().message;
}

}  // namespace

namespace {

// A feature picked from the Drafting Menu while an element is shown: with the conform-change
// option on it becomes the chosen candidate (drafting in its conform-change mode), and
// resetting drafting ends the pass; with the option off drafting places as usual.
TEST_F(PassTest, ADraftedFeatureBecomesTheChangeTargetOnlyWithTheConformChangeOption) {
    open(std::string(kRedLine) + "," + kRedLine);
    std::optional<Quiet> quiet(std::in_place);
    conformActions_startPass();
    CONFORM_STATE& s = conformState_state();
    ASSERT_EQ(s.currentElement, 1u);
    PQLIB_SYMBOLOGYFEATURE* kerb = nullptr;
    int kerbNumber = 0;
    for (size_t i = 0; i < s.candidates.size(); ++i)
        if (s.candidates[i].name == "Construction Kerb") {
            kerb = s.candidates[i].feature;
            kerbNumber = static_cast<int>(i + 1);
        }
    ASSERT_TRUE(kerb);
    ASSERT_NE(kerbNumber, 1) << "the kerb is not the nearest: picking it must move the selection";

    ASSERT_EQ(conformDraft_setChangeOption("off"), HOST_SUCCESS);
    int before = s.selected;
    EXPECT_EQ(draft_callByFeature(0, nullptr, kerb, nullptr, nullptr, FEATURE_ID_NONE), PQLIB_SUCCESS);
    EXPECT_NE(draftContext_context().mode, DRAFT_MODE_CONFORMCHANGE);
    EXPECT_EQ(s.selected, before);

    ASSERT_EQ(conformDraft_setChangeOption("on"), HOST_SUCCESS);
    EXPECT_EQ(draft_callByFeature(0, nullptr, kerb, nullptr, nullptr, FEATURE_ID_NONE), PQLIB_SUCCESS);
    EXPECT_EQ(draftContext_context().mode, DRAFT_MODE_CONFORMCHANGE);
    EXPECT_EQ(s.selected, kerbNumber - 1);
    conformActions_actionChange(0);
    EXPECT_EQ(read(1)->elementClass, 2) << "the kerb feature was written";

    // Nothing shown: drafting is told no pass is open.
    EXPECT_EQ(conformDraft_setFeature(kerb), PQLIB_ERROR);
    conformCommands_findNext();
    ASSERT_EQ(s.currentElement, 2u);
    EXPECT_EQ(draft_callByFeature(0, nullptr, kerb, nullptr, nullptr, FEATURE_ID_NONE), PQLIB_SUCCESS);
    draft_resetFunc();
    quiet.reset();
    EXPECT_FALSE(s.started);
    EXPECT_FALSE(conformState_hasCurrent());
    EXPECT_EQ(conformDraft_setChangeOption("maybe"), HOST_ERROR);
    conformDraft_setChangeOption("off");
    draftContext_resetContext(false);
}

}  // namespace

namespace {

TEST(ConformProgress, TheBarFillsATenthForEachTenPercent) {
    struct {
        int percent;
        const char* text;
    } cases[] = {{0, "Work [----------] 0%"},     {9, "Work [----------] 9%"},  {55, "Work [#####-----] 55%"},
                 {100, "Work [##########] 100%"}, {130, "Work [##########] 100%"}, {-5, "Work [----------] 0%"}};
    for (const auto& c : cases) EXPECT_EQ(conformProgress_bar("Work", c.percent), c.text) << c.percent;
}

// A cell of more than a hundred parts is worked through with a completion bar, shown step by
// step and ended; a small one shows none.
TEST_F(PassTest, ALargeComplexElementShowsACompletionBar) {
    gSettings.cfg.bAllowUnknownConformingCells = 1;
    // With component checking the scan goes through the parts; without it, the unknown cell's parts
    // are matched in one go.  Either way one bar.
    for (auto [parts, components] : {std::pair{120, true}, std::pair{120, false}, std::pair{20, true}}) {
        SCOPED_TRACE(std::to_string(parts) + (components ? " with components" : ""));
        gSettings.cfg.bCheckCellComponents = components;
        std::string cell = R"({"type":"cell","name":"NOTINTABLE","level":"ROAD","origin":[0,0],"components":[)";
        for (int i = 0; i < parts; ++i) cell += std::string(i ? "," : "") + kGoodLine;
        open(cell + "]}");
        hostMsg_reset();
        std::optional<Quiet> quiet(std::in_place);
        conformActions_startPass();
        quiet.reset();
        EXPECT_EQ(conformState_state().message.rfind("End of design file.", 0), 0u) << conformState_state().message;
        std::vector<std::string> bars;
        for (const std::string& line : hostMsg_history())
            if (line.find("Processing large complex element...") != std::string::npos) bars.push_back(line);
        if (parts < 100) {
            EXPECT_TRUE(bars.empty());
            continue;
        }
        // One bar, each step once.
        ASSERT_EQ(bars.size(), 11u);
        EXPECT_NE(bars.front().find("[----------] 0%"), std::string::npos) << bars.front();
        EXPECT_NE(bars[1].find("[#---------] 10%"), std::string::npos) << bars[1];
        EXPECT_NE(bars.back().find("[##########] 100%"), std::string::npos) << bars.back();
        conform_initialise("");
    }
}

}  // namespace

namespace {

// Delete all and drop all ask first, then act on every whole element like the current one and
// nothing else; unanswered, the question's default (No) changes nothing.
TEST_F(PassTest, DeleteAllAndDropAllActOnEveryElementLikeTheCurrentAfterAsking) {
    open(std::string(kRedLine) + "," + kRedLine + "," + kGoodLine + "," + kRedLine);
    std::optional<Quiet> quiet(std::in_place);
    conformActions_startPass();
    conformActions_actionDeleteAll();  // no answer: No
    EXPECT_EQ(conformState_state().currentElement, 1u);
    EXPECT_FALSE(bytes(1).empty());
    std::string err;
    kltest::TempDir dir;
    kltest::writeFile(dir.file("answers.txt"), "conform.deleteAll => Yes\nconform.dropAll => Yes\n");
    ASSERT_EQ(hostUi_loadAnswers(dir.file("answers.txt"), &err), HOST_SUCCESS) << err;
    conformActions_actionDeleteAll();
    const std::string& asked = hostUi_history().back().text;
    EXPECT_EQ(asked.rfind("WARNING: This will delete all elements in the design file that match the symbology:\n'", 0), 0u)
        << asked;
    EXPECT_NE(asked.find("'\n\nAre you sure you wish to delete all of these elements?"), std::string::npos) << asked;
    EXPECT_TRUE(bytes(1).empty());
    EXPECT_TRUE(bytes(2).empty());
    EXPECT_FALSE(bytes(3).empty());
    EXPECT_TRUE(bytes(4).empty());
    EXPECT_EQ(conformState_state().message, "3 elements deleted.");
    EXPECT_EQ(conformState_state().stats.deleted, 3);

    // Two unknown cells and a good line: the cells go to their parts, the line stays.
    std::string cell = R"({"type":"cell","name":"NOTINTABLE","level":"ROAD","origin":[0,0],"components":[)" +
                       std::string(kGoodLine) + "," + kGoodLine + "]}";
    open(cell + "," + kGoodLine + "," + cell);
    conform_initialise("");
    conformActions_startPass();
    ASSERT_EQ(conformState_state().currentElement, 1u);
    std::vector<uint8_t> line = bytes(2);
    conformActions_actionDropAll();
    quiet.reset();
    EXPECT_TRUE(bytes(1).empty());
    EXPECT_TRUE(bytes(3).empty());
    EXPECT_EQ(bytes(2), line);
    EXPECT_EQ(read(4)->elementType, 3) << "the parts are elements of their own";
    EXPECT_EQ(conformState_state().message, "2 elements dropped:\n\nPress <Next> to continue");
    EXPECT_EQ(conformState_state().stats.dropped, 2);
}

}  // namespace

namespace {

// Runs SQL on the session's design file through a connection of its own (the host's sees it at
// its next statement): here, triggers that make the file refuse to change elements, as a full
// disk or another program holding the file would.
void onDesignFile(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(hostDgn_path(hostDgn_sessionFile()).c_str(), &db), SQLITE_OK);
    char* why = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &why), SQLITE_OK) << (why ? why : "");
    sqlite3_free(why);
    sqlite3_close(db);
}

uint64_t elementId(HostModelRef* model, uint32_t pos) {
    HostElmDescr d;
    std::string err;
    EXPECT_EQ(hostElmdscr_read(model, pos, d, &err), HOST_SUCCESS) << err;
    return d.bytes.empty() ? 0 : hostElm_get64(d.bytes.data(), HOST_ELM_OFS_ID);
}

// A fix that cannot be written says why: the read-only warning for a design file open read-only,
// the write's own reason otherwise; the action's status is HOST_ERROR and the element stays.
TEST_F(PassTest, AChangeThatCannotBeWrittenSaysWhy) {
    struct Case {
        const char* what;
        bool readOnly;
        const char* refuse;  // SQL run on the design file first ("" for none)
        std::string message, afterPath;  // the message, then (when the file is named) what follows its name
    } cases[] = {
        {"a design file open read-only", true, "",
         "WARNING: The element could not be rewritten. Please ensure that the active design file is not opened as "
         "read-only.", ""},
        {"a design file that refuses the write", false,
         "CREATE TRIGGER refuse BEFORE UPDATE ON elements BEGIN SELECT RAISE(ABORT, 'the office keeps this file'); END;",
         "WARNING: The element could not be rewritten: '", "': cannot store element: the office keeps this file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(kRedLine);
        std::string path = hostDgn_path(hostDgn_sessionFile()), err;
        if (*c.refuse) onDesignFile(c.refuse);
        if (c.readOnly) {
            hostDgn_closeSession();
            ASSERT_EQ(hostDgn_openSession(path, true, &err), HOST_SUCCESS) << err;
            ASSERT_EQ(hostModel_setActive(model()), HOST_SUCCESS);
        }
        std::vector<uint8_t> before = bytes(1);
        conform_initialise("");
        std::optional<Quiet> quiet(std::in_place);
        conformActions_startPass();
        ASSERT_EQ(conformState_state().currentElement, 1u);
        EXPECT_EQ(conformActions_actionChange(1), HOST_ERROR);
        quiet.reset();
        ASSERT_FALSE(hostUi_history().empty());
        EXPECT_EQ(hostUi_history().back().text, c.message + (c.afterPath.empty() ? "" : path + c.afterPath));
        EXPECT_EQ(bytes(1), before);
        EXPECT_EQ(conformState_state().stats.changed, 0);
    }
}

// Drop says why when the element it was shown is gone; Drop all drops every element it can, then
// says how many it could not and why, taking back the parts of each one it could not drop, and
// its status is HOST_ERROR.
TEST_F(PassTest, DropAndDropAllSayWhatCouldNotBeDropped) {
    std::string cell = R"({"type":"cell","name":"NOTINTABLE","level":"ROAD","origin":[0,0],"components":[)" +
                       std::string(kGoodLine) + "," + kGoodLine + "]}";
    open(cell + "," + cell + "," + cell);
    std::optional<Quiet> quiet(std::in_place);
    conformActions_startPass();
    ASSERT_EQ(conformState_state().currentElement, 1u);
    std::string err;
    ASSERT_EQ(hostElmdscr_delete(model(), 1, &err), HOST_SUCCESS) << err;  // another command took it
    EXPECT_EQ(conformActions_actionDrop(), HOST_ERROR);
    const std::string path = hostDgn_path(hostDgn_sessionFile());
    ASSERT_FALSE(hostUi_history().empty());
    EXPECT_EQ(hostUi_history().back().text,
              "ERROR: Couldn't drop element.\n\n'" + path + "', model 'Work': the element at file position 1 is deleted");

    // The file refuses to delete the second cell: its parts, written first, are taken back.
    open(cell + "," + cell + "," + cell);
    onDesignFile("CREATE TRIGGER refuse BEFORE UPDATE OF deleted ON elements WHEN new.deleted = 1 AND old.element_id = " +
                 std::to_string(elementId(model(), 2)) + " BEGIN SELECT RAISE(ABORT, 'the office keeps this cell'); END;");
    conform_initialise("");
    conformActions_startPass();
    ASSERT_EQ(conformState_state().currentElement, 1u);
    kltest::TempDir dir;
    kltest::writeFile(dir.file("answers.txt"), "conform.dropAll => Yes\n");
    ASSERT_EQ(hostUi_loadAnswers(dir.file("answers.txt"), &err), HOST_SUCCESS) << err;
    EXPECT_EQ(conformActions_actionDropAll(), HOST_ERROR);
    quiet.reset();
    EXPECT_EQ(hostUi_history().back().text, "ERROR: Couldn't drop 1 element in 'Drop All'.\n\nThe first, at file position 2: '" +
                                                hostDgn_path(hostDgn_sessionFile()) +
                                                "', model 'Work': the office keeps this cell");
    EXPECT_EQ(conformState_state().message, "2 elements dropped:\n1 element could not be dropped.\n\nPress <Next> to continue");
    EXPECT_EQ(conformState_state().stats.dropped, 2);
    EXPECT_TRUE(bytes(1).empty());
    EXPECT_FALSE(bytes(2).empty());
    EXPECT_TRUE(bytes(3).empty());
    int live = 0;
    for (uint32_t pos = 1; pos <= 12; ++pos) live += bytes(pos).empty() ? 0 : 1;
    EXPECT_EQ(live, 5) << "the refused cell and the parts of the two dropped ones";
}

}  // namespace
