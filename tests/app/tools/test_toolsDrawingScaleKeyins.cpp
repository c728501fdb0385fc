// The drawing-scale keyins in a session of the kestraline executable: saving and re-reading the
// scale kept in the design file, the border sheet taking over when it is deleted, multi-scales,
// and a bad value refused with its message.
#include <gtest/gtest.h>

#include "app/ground/mainCommandTable.h"
#include "app/main/mainCommands.h"
#include "support/testSupport.h"

// Each drawing-scale keyin number must have a handler; a failure prints the number in hexadecimal.
TEST(ToolsDrawingScaleKeyins, EveryKeyinHasItsHandler) {
    for (auto number : {CMD_KESTRALINE_SETTINGS_DRAWINGSCALE, CMD_KESTRALINE_TOOLS_DRAWINGSCALE_SAVESCALE,
                        CMD_KESTRALINE_TOOLS_DRAWINGSCALE_DELETESCALE, CMD_KESTRALINE_TOOLS_DRAWINGSCALE_SAVEMULTISCALE,
                        CMD_KESTRALINE_TOOLS_DRAWINGSCALE_DELETEMULTISCALE, CMD_KESTRALINE_TOOLS_DRAWINGSCALE_FROMDGN,
                        CMD_KESTRALINE_TOOLS_DRAWINGSCALE_FROMANNS, CMD_KESTRALINE_TOOLS_DRAWINGSCALE_FROMREF,
                        CMD_KESTRALINE_TOOLS_DRAWINGSCALE_FROMCELL, CMD_KESTRALINE_TOOLS_DRAWINGSCALE_MULTIFROMDGN,
                        CMD_KESTRALINE_TOOLS_DRAWINGSCALE_MULTIFROMREF, CMD_KESTRALINE_TOOLS_DRAWINGSCALE_MULTIFROMCELL,
                        CMD_KESTRALINE_TOOLS_DRAWINGSCALE_EXPANDDOWN, CMD_KESTRALINE_TOOLS_DRAWINGSCALE_SHRINKUP})
        EXPECT_TRUE(mainCommands_hasHandler(number)) << std::hex << number;
}

TEST(ToolsDrawingScaleKeyins, SessionSavesRereadsAndFallsBackToTheBorderSheet) {
    kltest::TempDir dir;
    std::string root = std::string(KL_SOURCE_DIR) + "/examples/";
    kltest::writeFile(dir.file("b.json"), R"({"models":[{"name":"Sheet","elements":[]}]})");
    kltest::writeFile(dir.file("d.json"),
                      R"({"models":[{"name":"Plan","elements":[],"references":[{"file":"border.kdgn","model":"Sheet","scale":50}]}]})");
    // Both designs are imported by running the executable's dgn import, so the session opens real
    // files with a border reference at 50.
    ASSERT_EQ(kltest::runKestraline({"dgn", "import", dir.file("b.json"), dir.file("border.kdgn")}).status, 0);
    ASSERT_EQ(kltest::runKestraline({"dgn", "import", dir.file("d.json"), dir.file("d.kdgn")}).status, 0);
    // The site configuration includes the example client configuration from the source tree and
    // adds the border list; the environment points the example root there and the client folder
    // into the temporary folder.
    kltest::writeFile(dir.file("site.cfg"), "%include " + root + "client/Config/Kestraline.cfg\n"
                                            "_KESTRALINE_BORDERSHEETS = border.kdgn\n");
    std::vector<std::string> env = {"KL_EXAMPLE_ROOT=" + root, "KL_DEMO_CLIENT_DIR=" + dir.path.string() + "/client/"};
    // Each session is a new process: it answers the login box, logs in with the autologin keyin
    // before the given keyins, opens d.kdgn and leaves on the exit line fed to its input.
    auto session = [&](const std::vector<std::string>& keyins) {
        // The example workstation logs in as its group (the login form's defaults) first.
        kltest::writeFile(dir.file("answers.txt"), "*logged into discipline* => OK\n");
        std::vector<std::string> args = {"--cfg", dir.file("site.cfg"), "--level", "Application",
                                         "--answers", dir.file("answers.txt"), "--log", dir.file("session.log"),
                                         "--keyin", "kestraline database autologin"};
        for (const auto& k : keyins) {
            args.push_back("--keyin");
            args.push_back(k);
        }
        args.push_back(dir.file("d.kdgn"));
        return kltest::runKestraline(args, "exit\n", env);
    };
    // SAVESCALE 1:20 stores 20; the multi-scale text is normalised with abc and -5 dropped, 100
    // and 100.0 merged and the scale 20 added, giving 20.00000,100.00000; SAVESCALE abc is refused
    // with its message.
    auto first = session({"KESTRALINE TOOLS DRAWINGSCALE SAVESCALE 1:20",
                          "KESTRALINE TOOLS DRAWINGSCALE SAVEMULTISCALE 100,abc,-5,100.0",
                          "KESTRALINE TOOLS DRAWINGSCALE SAVESCALE abc"});
    ASSERT_EQ(first.status, 0) << first.err;
    // Messages are searched in standard output, standard error and the session log together.
    std::string out = first.out + first.err + kltest::readFile(dir.file("session.log"));
    EXPECT_NE(out.find("Drawing scale 1 : 20.00000 (design file)"), std::string::npos) << out;
    EXPECT_NE(out.find("multi-scales 20.00000,100.00000"), std::string::npos) << out;
    EXPECT_NE(out.find("The drawing scale 'abc' is not a positive number."), std::string::npos) << out;

    // A new session reads both records back; deleting the scale hands over to the border sheet.
    auto second = session({"KESTRALINE TOOLS DRAWINGSCALE FROMDGN", "KESTRALINE TOOLS DRAWINGSCALE MULTIFROMDGN",
                           "KESTRALINE TOOLS DRAWINGSCALE DELETESCALE", "KESTRALINE TOOLS DRAWINGSCALE FROMREF"});
    ASSERT_EQ(second.status, 0) << second.err;
    out = second.out + second.err;
    EXPECT_NE(out.find("Drawing scale 1 : 20.00000 (design file), multi-scales 20.00000,100.00000"), std::string::npos)
        << out;
    EXPECT_NE(out.find("Drawing scale 1 : 50.00000 (border sheet)"), std::string::npos) << out;
}
