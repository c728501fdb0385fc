// The conform pass at the terminal, as a user drives it: a scripted session over the example
// road sketch (start, change to a chosen candidate, ignore all, delete, change all) reaches the
// end of the design file with the right counts, and the design file then holds exactly those
// changes (read back with `check` and `dgn dump`).  A session killed during change all leaves a
// design file that opens, each element old or new.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

#include "support/testSupport.h"

namespace fs = std::filesystem;

namespace {

const std::string kExamples = std::string(KL_SOURCE_DIR) + "/examples/";
const std::string kRoads = "/server/Standards/Highways/Disciplines/Roads/Roads.dict";

// The example workstation over a copy of the example server whose configuration sets no scan
// period, so that the pass covers the whole design file.
struct Workstation {
    kltest::TempDir dir;
    std::string root, client;
    Workstation() {
        root = dir.file("examples") + "/";
        client = dir.file("client") + "/";
        fs::create_directories(client);
        fs::create_directories(root);
        fs::copy(kExamples + "server", root + "server", fs::copy_options::recursive);
        std::string cfgPath = root + "server/Config/Global Configuration.cfg";
        std::string cfg = kltest::readFile(cfgPath);
        cfg = std::regex_replace(cfg, std::regex("\n_KESTRALINE_SCANPERIOD_[A-Z]+ *=[^\n]*"), "");
        kltest::writeFile(cfgPath, cfg);
        kltest::writeFile(dir.file("answers.txt"), "*logged into discipline* => OK\n");
    }
    std::string import(const std::string& json, const std::string& name) {
        kltest::RunResult r = kltest::runKestraline({"dgn", "import", json, dir.file(name)});
        EXPECT_EQ(r.status, 0) << r.err;
        return dir.file(name);
    }
    std::vector<std::string> sessionArgs(const std::string& design) {
        return {"--cfg",    kExamples + "client/Config/Kestraline.cfg",
                "--level",  "Application",
                "--answers", dir.file("answers.txt"),
                "--keyin",  "kestraline database autologin",
                "--keyin",  "kestraline tables Roads",
                "--log",    dir.file("session.log"),
                design};
    }
    std::vector<std::string> env() { return {"KL_EXAMPLE_ROOT=" + root, "KL_DEMO_CLIENT_DIR=" + client}; }
    kltest::RunResult session(const std::string& design, const std::string& typed) {
        return kltest::runKestraline(sessionArgs(design), typed, env());
    }
    kltest::RunResult check(const std::string& design) {
        return kltest::runKestraline({"check", design, "--table", root + kRoads});
    }
};

// Nobody logged in, the pass is refused before it starts: no element is shown, the delete
// that follows changes nothing, and the design file keeps every byte.
TEST(ConformSession, NothingIsConformedBeforeALogin) {
    Workstation w;
    // A workstation whose automatic login is off: nobody logs in at the start.
    std::string cfgPath = w.root + "server/Config/Global Configuration.cfg";
    kltest::writeFile(cfgPath, std::regex_replace(kltest::readFile(cfgPath),
                                                  std::regex("_KESTRALINE_AUTOLOGIN_DEFAULTVALUE = 1"),
                                                  "_KESTRALINE_AUTOLOGIN_DEFAULTVALUE = 0"));
    std::string design = w.import(kExamples + "designs/conform-demo.json", "conform-demo.kdgn");
    const std::string before = kltest::readFile(design);
    std::vector<std::string> args = w.sessionArgs(design);
    std::vector<std::string> noLogin;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--keyin") {
            ++i;
            continue;
        }
        noLogin.push_back(args[i]);
    }
    kltest::RunResult r = kltest::runKestraline(noLogin, "kestraline conform start\nkestraline conform delete\nexit\n",
                                                w.env());
    const std::string refusal = "You do not currently have the required 'Conform' privilege.";
    const std::string log = kltest::readFile(w.dir.file("session.log"));
    EXPECT_NE(log.find(refusal), std::string::npos) << log;
    EXPECT_EQ(r.out.find("Unmatched"), std::string::npos) << r.out;
    EXPECT_EQ(kltest::readFile(design), before);
}

TEST(ConformSession, TheRoadSketchIsConformedEndToEnd) {
    Workstation w;
    std::string design = w.import(kExamples + "designs/conform-demo.json", "conform-demo.kdgn");
    // 1 drainage pipe on LIGHTING: change to the first candidate.  2 a heavy road edge: ignore all
    // (3, like it, is not shown).  4 a stray line: delete.  5 a kerb in colour 4: change all (6
    // and 7 with it; 8 conforms already).
    kltest::RunResult r = w.session(design,
                                    "kestraline conform start\n"
                                    "change 1\n"
                                    "next\n"
                                    "ignoreall\n"
                                    "delete\n"
                                    "next\n"
                                    "changeall 1\n"
                                    "kestraline conform next\n"
                                    "exit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Unmatched Line element:\nElement ID: 1\n   1)  81%  Linework.Drainage Pipe  <\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Difference:       level (DRAINAGE)\nParent Groups: 'Linework'\n"), std::string::npos);
    EXPECT_NE(r.out.find("Message: Feature changed to:\n 'Linework.Drainage Pipe'\n\nPress <Next> to continue\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("Message: Feature deleted:\n\nPress <Next> to continue\n"), std::string::npos);
    EXPECT_NE(r.out.find("Message: 3 elements changed to:\n 'Kerbs.Kerb Line'\n\nPress <Next> to continue\n"),
              std::string::npos);
    EXPECT_EQ(r.out.find("Element ID: 3\n"), std::string::npos) << "ignored with element 2";
    EXPECT_NE(r.out.find("Message: End of design file.\n\n4 unmatched feature(s)\n4 changed\n1 ignored\n1 deleted\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.err.find("Unknown command"), std::string::npos) << r.err;

    kltest::RunResult check = w.check(design);
    ASSERT_EQ(check.status, 0) << check.err;
    for (const char* line : {"1\tLine\tDRAINAGE\tLinework.Drainage Pipe\n", "2\tLine\tROAD-EDGE\tno match\n",
                             "3\tLine\tROAD-EDGE\tno match\n", "5\tLine String\tKERB\tKerbs.Kerb Line\n",
                             "6\tLine String\tKERB\tKerbs.Kerb Line\n", "7\tLine String\tKERB\tKerbs.Kerb Line\n",
                             "8\tLine String\tKERB\tKerbs.Kerb Line\n", "9\tLine\tROAD-CL\tLinework.Road Centre Line\n",
                             "checked 8, matched 6, unmatched 2\n"})
        EXPECT_NE(check.out.find(line), std::string::npos) << line << check.out;

    // Nothing else changed: the dump equals the original but for the fixed properties.
    kltest::RunResult dump = kltest::runKestraline({"dgn", "dump", design});
    ASSERT_EQ(dump.status, 0) << dump.err;
    nlohmann::json after = nlohmann::json::parse(dump.out);
    nlohmann::json before = nlohmann::json::parse(kltest::readFile(kExamples + "designs/conform-demo.json"));
    const nlohmann::json& was = before["models"][0]["elements"];
    const nlohmann::json& is = after["models"][0]["elements"];
    ASSERT_EQ(is.size(), was.size() - 1) << "one element deleted";
    EXPECT_EQ(is[0]["level"], "DRAINAGE");
    EXPECT_EQ(is[0]["points"], was[0]["points"]);
    for (int i : {1, 2}) EXPECT_EQ(is[i]["weight"], 5) << i;
    for (int i : {3, 4, 5}) {
        EXPECT_EQ(is[i]["colour"], "ByLevel") << i;
        EXPECT_EQ(is[i]["points"], was[i + 1]["points"]) << i;
    }
}

// Looking around does not move the pass: after showing another candidate's differences,
// setting the level filter, selecting and zooming, the element shown is still the one Change
// writes, and Change writes the candidate chosen before (not the one looked at).
TEST(ConformSession, LookingAroundLeavesThePassWhereItWas) {
    Workstation w;
    std::string design = w.import(kExamples + "designs/conform-demo.json", "conform-demo.kdgn");
    kltest::RunResult r = w.session(design,
                                    "kestraline conform start\n"
                                    "showdiffs 2\n"
                                    "levels *\n"
                                    "kestraline conform select\n"
                                    "zoom\n"
                                    "change\n"
                                    "exit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Differences from '"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Message: Feature changed to:\n 'Linework.Drainage Pipe'\n\nPress <Next> to continue\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("Start the pass again"), std::string::npos) << r.out;
    kltest::RunResult check = w.check(design);
    EXPECT_NE(check.out.find("1\tLine\tDRAINAGE\tLinework.Drainage Pipe\n"), std::string::npos) << check.out;
}

// Change with edited criteria writes no level the design file lacks: the edit is refused with
// the reason, and the element is as it was.
TEST(ConformSession, AnEditedChangeRefusesALevelTheFileLacks) {
    Workstation w;
    kltest::writeFile(w.dir.file("answers.txt"), "*logged into discipline* => OK\n"
                                                 "conform.changeCriteria => level=NO-SUCH-LEVEL\n");
    std::string design = w.import(kExamples + "designs/conform-demo.json", "conform-demo.kdgn");
    const std::string before = kltest::readFile(design);
    kltest::RunResult r = w.session(design, "kestraline conform start\nchange 1 edit\nexit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE((r.out + r.err).find("The level 'NO-SUCH-LEVEL' does not exist in this design file: nothing was changed"),
              std::string::npos)
        << r.out << r.err;
    EXPECT_EQ(r.out.find("Feature changed to"), std::string::npos) << r.out;
    kltest::RunResult check = w.check(design);
    EXPECT_NE(check.out.find("1\tLine\tLIGHTING\tno match\n"), std::string::npos) << check.out;
}

TEST(ConformSession, AKilledChangeAllLeavesEachElementOldOrNew) {
    Workstation w;
    nlohmann::json doc = nlohmann::json::parse(kltest::readFile(kExamples + "designs/conform-demo.json"));
    nlohmann::json& elements = doc["models"][0]["elements"];
    elements = nlohmann::json::array();
    const int count = 2000;
    for (int i = 0; i < count; ++i)
        elements.push_back({{"type", "lineString"}, {"level", "KERB"}, {"colour", 4}, {"weight", "ByLevel"},
                            {"style", "ByLevel"}, {"points", {{0, i}, {60, i}, {120, i}}}});
    kltest::writeFile(w.dir.file("many.json"), doc.dump());
    std::string design = w.import(w.dir.file("many.json"), "many.kdgn");
    kltest::writeFile(w.dir.file("typed.txt"), "kestraline conform start\nchangeall 1\nexit\n");
    // The session is killed once the change has been under way for a second.
    std::string command = "(cd '" + w.dir.path.string() + "' && exec env";
    for (const std::string& e : w.env()) command += " '" + e + "'";
    command += " '" + std::string(KL_EXE) + "'";
    for (const std::string& a : w.sessionArgs(design)) command += " '" + a + "'";
    command += " < typed.txt > killed.out 2>&1) & echo $! > '" + w.dir.file("session.pid") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    pid_t pid = std::stoi(kltest::readFile(w.dir.file("session.pid")));
    bool changing = false;
    for (int i = 0; i < 600 && !changing; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        changing = kltest::readFile(w.dir.file("killed.out")).find("Changing all matching elements") != std::string::npos;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_EQ(kill(pid, SIGKILL), 0) << "the session ended before it was killed";
    // The session was started by a shell that has ended: wait until it is gone.
    for (int i = 0; i < 100 && kill(pid, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(changing) << kltest::readFile(w.dir.file("killed.out"));
    // Opening the file for writing (a session) rolls an interrupted write back.
    kltest::RunResult open = kltest::runKestraline({"batch", design});
    ASSERT_EQ(open.status, 0) << open.err;
    kltest::RunResult check = w.check(design);
    ASSERT_EQ(check.status, 0) << check.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(check.out, m, std::regex("checked (\\d+), matched (\\d+), unmatched (\\d+)")));
    EXPECT_EQ(std::stoi(m[1]), count);
    int changed = std::stoi(m[2]);
    EXPECT_GT(changed, 0);
    EXPECT_LT(changed, count) << "the kill came after the end";
    // Every element reads back whole: its old colour or the new one, nothing between.
    kltest::RunResult dump = kltest::runKestraline({"dgn", "dump", design});
    ASSERT_EQ(dump.status, 0) << dump.err;
    nlohmann::json after = nlohmann::json::parse(dump.out);
    int old = 0, fixed = 0;
    for (const nlohmann::json& e : after["models"][0]["elements"]) {
        if (e["colour"] == 4) ++old;
        else if (e["colour"] == "ByLevel") ++fixed;
    }
    EXPECT_EQ(old + fixed, count);
    EXPECT_EQ(fixed, changed);
}

}  // namespace
