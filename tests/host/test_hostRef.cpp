// References and cells: attachments with a scale and nested references enumerated with their
// models, missing files reported; cells found in attached cell libraries and placed.
#include <gtest/gtest.h>

#include "host/hostCell.h"
#include "host/hostDgn.h"
#include "host/hostDgnJson.h"
#include "host/hostEvent.h"
#include "host/hostModel.h"
#include "host/hostRef.h"
#include "host/hostStatus.h"
#include "support/testSupport.h"

namespace {

// Writes the JSON into the temporary directory and imports it as name.kdgn there, so the imported
// files can refer to each other by plain file name.
void import(const kltest::TempDir& dir, const std::string& name, const std::string& json) {
    std::string err;
    kltest::writeFile(dir.file(name + ".json"), json);
    ASSERT_EQ(hostDgnJson_import(dir.file(name + ".json"), dir.file(name + ".kdgn"), false, &err), HOST_SUCCESS) << err;
}

}  // namespace

// Plan attaches border's sheet at scale 500 with nest depth 1, plus a missing file and a missing
// model. Border's sheet in turn attaches north at scale 0.5. Enumeration lists each attachment
// followed by what is seen through it, giving four entries: three direct and one nested.
TEST(HostRef, NestedReferencesAreEnumeratedWithTheirModelsAndScales) {
    kltest::TempDir dir;
    import(dir, "north", R"({"models":[{"name":"Arrow","elements":[{"type":"line","points":[[0,0],[0,10]]}]}]})");
    import(dir, "border", R"({"models":[{"name":"Default"},{"name":"A1 Sheet","kind":"sheet",
        "references":[{"file":"north.kdgn","model":"Arrow","logicalName":"NORTH","scale":0.5}]}]})");
    import(dir, "plan", R"({"models":[{"name":"Plan","references":[
        {"file":"border.kdgn","model":"A1 Sheet","logicalName":"BORDER","scale":500,"nestDepth":1},
        {"file":"sub/../missing.kdgn","logicalName":"GONE"},
        {"file":"border.kdgn","model":"No Such Model","logicalName":"WRONG"}]}]})");
    HostDgnFile* f = nullptr;
    std::string err;
    ASSERT_EQ(hostDgn_open(dir.file("plan.kdgn"), true, &f, &err), HOST_SUCCESS) << err;
    HostModelRef* plan = hostModel_find(f, "Plan");
    auto refs = hostRef_enumerate(plan);
    ASSERT_EQ(refs.size(), 4u);
    EXPECT_EQ(refs[0].info.logicalName, "BORDER");
    EXPECT_EQ(refs[0].depth, 1);
    ASSERT_NE(refs[0].model, nullptr);
    EXPECT_EQ(hostModel_info(refs[0].model).name, "A1 Sheet");
    EXPECT_EQ(hostModel_parent(refs[0].model), plan);
    EXPECT_EQ(refs[0].effectiveScale, 500);
    // The border's own reference, seen through it.
    EXPECT_EQ(refs[1].info.logicalName, "NORTH");
    EXPECT_EQ(refs[1].depth, 2);
    ASSERT_NE(refs[1].model, nullptr);
    EXPECT_EQ(hostModel_info(refs[1].model).name, "Arrow");
    EXPECT_EQ(hostModel_parent(refs[1].model), refs[0].model);
    // Scales multiply down the nesting: 500 × 0.5 = 250.
    EXPECT_EQ(refs[1].effectiveScale, 250);
    EXPECT_EQ(hostModel_displayName(refs[1].model), "north.kdgn, Arrow");
    // Missing file and missing model are reported, not fatal.
    EXPECT_EQ(refs[2].model, nullptr);
    // The problem quotes the path as stored, without resolving its ".." part.
    EXPECT_NE(refs[2].problem.find("reference 'sub/../missing.kdgn'"), std::string::npos) << refs[2].problem;
    EXPECT_NE(refs[2].problem.find("no such file"), std::string::npos) << refs[2].problem;
    EXPECT_EQ(refs[3].model, nullptr);
    EXPECT_NE(refs[3].problem.find("the file has no model 'No Such Model'"), std::string::npos) << refs[3].problem;
    // A nest depth of 0 stops at the direct attachments.
    EXPECT_EQ(hostRef_enumerate(plan, 1).size(), 3u);
    hostDgn_close(f);

    // dgn info prints each nested attachment two spaces deeper than its parent, with the effective
    // scale 250 and NORTH's own nest depth 0. It marks a missing file as MISSING, and only this
    // fragment of the output is looked for.
    auto r = kltest::runKestraline({"dgn", "info", dir.file("plan.kdgn")});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("    slot 1 'BORDER' border.kdgn, model 'A1 Sheet', scale 500, nest depth 1\n"
                         "      slot 1 'NORTH' north.kdgn, model 'Arrow', scale 250, nest depth 0\n"
                         "    slot 2 'GONE' sub/../missing.kdgn: MISSING ("),
              std::string::npos)
        << r.out;
}

// a and b refer to each other with nest depth 5. Enumeration follows a to b once, then reports b's
// attachment back to a as a problem without loading it, so only two entries come back.
TEST(HostRef, AFileThatRefersBackIsNotFollowed) {
    kltest::TempDir dir;
    import(dir, "a", R"({"models":[{"name":"M","references":[{"file":"b.kdgn","nestDepth":5}]}]})");
    import(dir, "b", R"({"models":[{"name":"M","references":[{"file":"a.kdgn","nestDepth":5}]}]})");
    HostDgnFile* f = nullptr;
    std::string err;
    ASSERT_EQ(hostDgn_open(dir.file("a.kdgn"), true, &f, &err), HOST_SUCCESS) << err;
    auto refs = hostRef_enumerate(hostModel_find(f, "M"));
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_NE(refs[0].model, nullptr);
    EXPECT_EQ(refs[1].model, nullptr);
    EXPECT_NE(refs[1].problem.find("refers back"), std::string::npos);
    hostDgn_close(f);
}

TEST(HostRef, AttachModifyDetachCallTheirCallbacks) {
    kltest::TempDir dir;
    import(dir, "plan", R"({"models":[{"name":"Plan"}]})");
    HostDgnFile* f = nullptr;
    std::string err;
    ASSERT_EQ(hostDgn_open(dir.file("plan.kdgn"), false, &f, &err), HOST_SUCCESS) << err;
    HostModelRef* plan = hostModel_find(f, "Plan");
    std::vector<int> kinds;
    int reg = hostEvent_onReference([&](int kind, HostModelRef* parent, uint32_t) {
        EXPECT_EQ(parent, plan);
        kinds.push_back(kind);
    });
    HostRefInfo r;
    r.file = "border.kdgn";
    r.scale = 2;
    // Attaching fills in the slot, which is 1 for the first attachment. border.kdgn does not exist
    // in the directory, yet the attachment is recorded.
    ASSERT_EQ(hostRef_attach(plan, r, &err), HOST_SUCCESS) << err;
    EXPECT_EQ(r.slot, 1u);
    r.scale = 4;
    ASSERT_EQ(hostRef_modify(plan, r, &err), HOST_SUCCESS) << err;
    EXPECT_EQ(hostRef_list(plan)[0].scale, 4);
    HostRefInfo bad = r;
    bad.scale = -1;
    // A negative scale is refused with no event, as the three expected kinds show.
    EXPECT_EQ(hostRef_modify(plan, bad, &err), HOST_ERROR);
    EXPECT_EQ(err, "reference 'border.kdgn': scale must be positive");
    ASSERT_EQ(hostRef_detach(plan, r.id, &err), HOST_SUCCESS) << err;
    // Detaching the same attachment a second time fails and fires nothing.
    EXPECT_EQ(hostRef_detach(plan, r.id, &err), HOST_ERROR);
    // Without a fixture to clear handlers, this removal keeps the handler from running after kinds
    // and plan go out of scope.
    hostEvent_remove(reg);
    EXPECT_EQ(kinds, (std::vector<int>{HOST_REF_ATTACHED, HOST_REF_MODIFIED, HOST_REF_DETACHED}));
    EXPECT_TRUE(hostRef_list(plan).empty());
    hostDgn_close(f);
}

// The library cell MH, on level DRAINAGE with id 5, is placed in the plan by the lower-case name
// mh with origin (100,200), scale 2 and rotation 90.
TEST(HostCell, CellsComeFromAttachedLibrariesPlacedScaledAndTurned) {
    kltest::TempDir dir;
    import(dir, "cells", R"({"levels":[{"id":5,"name":"DRAINAGE","colour":2}],"models":[
        {"name":"MH","description":"manhole","elements":[
          {"type":"ellipse","level":"DRAINAGE","colour":2,"origin":[0,0],"primary":10},
          {"type":"line","level":"DRAINAGE","points":[[0,0],[10,0]]}]},
        {"name":"GULLY","elements":[{"type":"shape","points":[[0,0],[1,0],[1,1],[0,0]]}]}]})");
    import(dir, "plan", R"({"levels":[{"id":7,"name":"drainage"}],"cellLibraries":["cells.kdgn"],"models":[{"name":"Plan","elements":[
        {"type":"cell","name":"mh","fromLibrary":true,"origin":[100,200],"scale":2,"rotation":90}]}]})");
    HostCellDef def;
    std::string err;
    HostDgnFile* f = nullptr;
    ASSERT_EQ(hostDgn_open(dir.file("plan.kdgn"), true, &f, &err), HOST_SUCCESS) << err;
    // Cell names match regardless of letter case, and the definition keeps the library's own
    // spelling.
    ASSERT_EQ(hostCell_find(f, "Gully", def, &err), HOST_SUCCESS) << err;
    EXPECT_EQ(def.name, "GULLY");
    EXPECT_EQ(hostCell_find(f, "KERB", def, &err), HOST_ERROR);
    // The error names the library searched by its full path.
    EXPECT_EQ(err, "cell 'KERB' is in no cell library; searched '" + dir.file("cells.kdgn") + "'");
    HostElmDescr d;
    ASSERT_EQ(hostElmdscr_read(hostModel_find(f, "Plan"), 1, d, &err), HOST_SUCCESS) << err;
    HostElmNode cell;
    ASSERT_EQ(hostElmdscr_decode(d.bytes.data(), d.bytes.size(), cell, &err), HOST_SUCCESS) << err;
    EXPECT_EQ(cell.info.name, "MH");
    // Levels move from the library's ids to the plan's levels of the same names.
    EXPECT_EQ(cell.info.level, 7u);
    EXPECT_EQ(cell.components[0].info.level, 7u);
    EXPECT_EQ(cell.info.angles[2], 90);
    ASSERT_EQ(cell.components.size(), 2u);
    // The line (0,0)-(10,0) scaled by 2, turned by 90 degrees and moved to (100, 200).
    const auto& line = cell.components[1].info;
    EXPECT_NEAR(line.points[1].x, 100, 1e-9);
    EXPECT_NEAR(line.points[1].y, 220, 1e-9);
    // The ellipse's primary of 10 doubles to 20 under scale 2.
    EXPECT_EQ(cell.components[0].info.primary, 20);
    // The header's range covers the placed components.
    EXPECT_NEAR(cell.info.range.low.x, 80, 1e-9);
    EXPECT_NEAR(cell.info.range.high.y, 220, 1e-9);
    hostDgn_close(f);

    kltest::writeFile(dir.file("nolevel.json"), R"({"cellLibraries":["cells.kdgn"],"models":[{"name":"P","elements":[
        {"type":"cell","name":"MH","fromLibrary":true}]}]})");
    // A file with no level of the cell's level name cannot import the cell, and the error gives
    // the element's path within the JSON.
    EXPECT_EQ(hostDgnJson_import(dir.file("nolevel.json"), dir.file("nolevel.kdgn"), false, &err), HOST_ERROR);
    EXPECT_NE(err.find("models[0].elements[0]: cell 'MH' of '" + dir.file("cells.kdgn") + "' uses level 'DRAINAGE', which"),
              std::string::npos)
        << err;
}
