// A drafter's session run by the kestraline executable on the example installation: three features
// picked from the Drafting Menu and placed with data points, then checked.
#include <gtest/gtest.h>

#include "support/testSupport.h"

namespace {

// The examples are imported into a temporary directory, and the session and the check then run on
// those copies.
TEST(DraftSession, PlacedFeaturesMatchTheirFeatures) {
    kltest::TempDir dir;
    std::string root = std::string(KL_SOURCE_DIR) + "/examples/";
    std::string d = dir.path.string() + "/";
    // Each design JSON becomes a .kdgn of the same name in the temporary directory; a failed
    // import stops the test and shows the tool's stderr.
    for (const char* name : {"cells", "check-clean"}) {
        kltest::RunResult r = kltest::runKestraline(
            {"dgn", "import", root + "designs/" + name + ".json", d + name + ".kdgn"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // The batch run applies the keyins of place-road.keyins to check-clean.kdgn at the Application
    // level and logs to session.log; the two variables are set in the child's environment.
    kltest::RunResult session = kltest::runKestraline(
        {"batch", "--cfg", root + "client/Config/Kestraline.cfg", "--level", "Application", "--log",
         d + "session.log", "--keyins", root + "draft/place-road.keyins", d + "check-clean.kdgn"},
        "", {"KL_EXAMPLE_ROOT=" + root, "KL_DEMO_CLIENT_DIR=" + d});
    ASSERT_EQ(session.status, 0) << session.err;
    std::string log = kltest::readFile(d + "session.log");
    // A status line titled Place '...' shows that the feature was activated.
    EXPECT_NE(log.find("status: Place 'Drainage Pipe'"), std::string::npos) << log;
    EXPECT_NE(log.find("status: Place 'Road Name'"), std::string::npos) << log;

    // The check tests the drafted design against two dictionary tables of the example standards.
    std::string tables = root + "server/Standards/Highways/Disciplines/Roads/";
    kltest::RunResult check =
        kltest::runKestraline({"check", d + "check-clean.kdgn", "--table", tables + "Roads.dict", "--table",
                               tables + "Survey.dict", "--cfg", root + "designs/check.cfg"});
    ASSERT_EQ(check.status, 0) << check.err;
    // Each row is matched as a whole tab-separated line, newline included, so a row with an extra
    // column fails.
    EXPECT_NE(check.out.find("20\tLine\tDRAINAGE\tLinework.Drainage Pipe\n"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("21\tText\tROAD-TEXT\tText.Road Name\n"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("22\tCell\tDRAINAGE\tCells.Gully\n"), std::string::npos) << check.out;
    // The summary must report no unmatched element.
    EXPECT_NE(check.out.find("checked 21, matched 21, unmatched 0"), std::string::npos) << check.out;
}

}  // namespace
