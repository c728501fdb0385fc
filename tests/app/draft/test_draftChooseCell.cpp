// The cell chooser at the terminal: the cells of the attached libraries filtered by name, and the
// errors when there is nothing to choose from.
#include <gtest/gtest.h>

#include "app/draft/draftChooseCell.h"
#include "host/hostCell.h"
#include "host/hostDgn.h"
#include "host/hostDgnJson.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostStatus.h"
#include "support/testHost.h"
#include "support/testSupport.h"

namespace {

// The example cells.json is imported into a library that is not yet attached, and an empty design
// with model M is opened as the session file.
struct ChooseCell : ::testing::Test {
    kltest::TempDir dir;
    std::string library;
    void SetUp() override {
        hostMsg_reset();
        hostMsg_setTerminal(false);
        kltest::resetHost();
        std::string err;
        library = dir.file("cells.kdgn");
        ASSERT_EQ(hostDgnJson_import(std::string(KL_SOURCE_DIR) + "/examples/designs/cells.json", library, false, &err),
                  HOST_SUCCESS) << err;
        kltest::writeFile(dir.file("d.json"), R"({"models":[{"name":"M","uorPerMaster":1000,"elements":[]}]})");
        ASSERT_EQ(hostDgnJson_import(dir.file("d.json"), dir.file("d.kdgn"), false, &err), HOST_SUCCESS) << err;
        ASSERT_EQ(hostDgn_openSession(dir.file("d.kdgn"), false, &err), HOST_SUCCESS) << err;
    }
    void TearDown() override {
        hostDgn_closeSession();
        kltest::resetHost();
    }
};

TEST_F(ChooseCell, ListsTheCellsOfTheAttachedLibrariesThatMatchTheFilter) {
    std::vector<std::string> lines;
    std::string error;
    // With no library attached, listing fails even with an empty filter.
    EXPECT_EQ(draftChooseCell_list("", &lines, &error), HOST_ERROR);
    EXPECT_EQ(error, "No cell library is attached to the design file");

    // Attaching the library to the active model's file makes its four cells listable.
    ASSERT_EQ(hostCell_attachLibrary(hostModel_file(hostModel_getActive()), library, &error), HOST_SUCCESS) << error;
    ASSERT_EQ(draftChooseCell_list("", &lines, &error), HOST_SUCCESS) << error;
    EXPECT_EQ(lines.size(), 4u);  // MANHOLE, GULLY, LAMP, NORTH
    // The expected line uses the library path as the host stores it, not the path that was passed
    // to attach.
    std::string attached = hostCell_libraries(hostModel_file(hostModel_getActive())).front();
    // "man*" matches MANHOLE despite the different letter case. Each line is the library path, a
    // tab and then the cell name.
    ASSERT_EQ(draftChooseCell_list("man*", &lines, &error), HOST_SUCCESS) << error;
    EXPECT_EQ(lines, (std::vector<std::string>{attached + "\tMANHOLE"}));
    // A filter that matches no cell fails, and the error quotes the filter.
    EXPECT_EQ(draftChooseCell_list("X?Z", &lines, &error), HOST_ERROR);
    EXPECT_EQ(error, "No cell in the attached cell libraries matches \"X?Z\"");

    // Once the session is closed, listing fails before any library is looked at.
    hostDgn_closeSession();
    EXPECT_EQ(draftChooseCell_list("", &lines, &error), HOST_ERROR);
    EXPECT_EQ(error, "No design file is open");
}

}  // namespace
