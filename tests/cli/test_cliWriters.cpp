// Design files and the processes that write them, as a user meets them at the command line: a
// session killed in the middle of a change-all and the file imported over afterwards opens
// whole, with the imported content; a second session on a file that one is writing is told who
// writes it and gets it read-only, and an import over it is refused.  And every command that
// reads a file a user names refuses a pipe, a device or a folder at once, with one message.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <string>
#include <thread>

#include "support/testSupport.h"

namespace fs = std::filesystem;

namespace {

const std::string kExamples = std::string(KL_SOURCE_DIR) + "/examples/";

std::string shellQuoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A command line of the executable for the shell, with its environment first.
std::string commandLine(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::string command = "env";
    for (const std::string& e : env) command += " " + shellQuoted(e);
    command += " " + shellQuoted(KL_EXE);
    for (const std::string& a : args) command += " " + shellQuoted(a);
    return command;
}

// Runs the executable with nothing on its input and at most `seconds` to finish: status 124 when
// it had to be stopped.
kltest::RunResult runTimed(const kltest::TempDir& dir, const std::vector<std::string>& args,
                           const std::vector<std::string>& env = {}, int seconds = 20) {
    std::string out = dir.file("timed.out"), err = dir.file("timed.err");
    std::string command = "timeout -s KILL " + std::to_string(seconds) + " " + commandLine(args, env) + " < /dev/null > " +
                          shellQuoted(out) + " 2> " + shellQuoted(err);
    int raw = std::system(command.c_str());
    kltest::RunResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    if (r.status == 137) r.status = 124;  // killed by timeout
    r.out = kltest::readFile(out);
    r.err = kltest::readFile(err);
    return r;
}

// A process started in the background by the shell; its pid read back.
pid_t startInBackground(const kltest::TempDir& dir, const std::string& command) {
    std::string pidFile = dir.file("background.pid");
    std::string line = "(" + command + ") & echo $! > " + shellQuoted(pidFile);
    if (std::system(line.c_str()) != 0) return -1;
    return static_cast<pid_t>(std::stoi(kltest::readFile(pidFile)));
}

void waitGone(pid_t pid) {
    for (int i = 0; i < 200 && kill(pid, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// The example workstation over a copy of the example server (no scan period: the pass covers the
// whole file), as the conform pass runs at a terminal.
struct Workstation {
    kltest::TempDir dir;
    std::string root = dir.file("examples") + "/", client = dir.file("client") + "/";
    Workstation() {
        fs::create_directories(client);
        fs::create_directories(root);
        fs::copy(kExamples + "server", root + "server", fs::copy_options::recursive);
        std::string cfgPath = root + "server/Config/Global Configuration.cfg";
        kltest::writeFile(cfgPath, std::regex_replace(kltest::readFile(cfgPath),
                                                      std::regex("\n_KESTRALINE_SCANPERIOD_[A-Z]+ *=[^\n]*"), ""));
        kltest::writeFile(dir.file("answers.txt"), "*logged into discipline* => OK\n");
    }
    std::vector<std::string> sessionArgs(const std::string& design) {
        return {"--cfg",     kExamples + "client/Config/Kestraline.cfg",
                "--level",   "Application",
                "--answers", dir.file("answers.txt"),
                "--keyin",   "kestraline database autologin",
                "--keyin",   "kestraline tables Roads",
                design};
    }
    std::vector<std::string> env() { return {"KL_EXAMPLE_ROOT=" + root, "KL_DEMO_CLIENT_DIR=" + client}; }
    // The example road sketch with its elements replaced by n kerb lines of one colour.
    std::string kerbs(int n, int colour, const std::string& name) {
        nlohmann::json doc = nlohmann::json::parse(kltest::readFile(kExamples + "designs/conform-demo.json"));
        nlohmann::json& elements = doc["models"][0]["elements"];
        elements = nlohmann::json::array();
        for (int i = 0; i < n; ++i)
            elements.push_back({{"type", "lineString"}, {"level", "KERB"}, {"colour", colour}, {"weight", "ByLevel"},
                                {"style", "ByLevel"}, {"points", {{0, i}, {60, i}, {120, i}}}});
        std::string path = dir.file(name);
        kltest::writeFile(path, doc.dump());
        return path;
    }
};

// The colours of the first model's elements, as `dgn dump` reads them.
std::map<std::string, int> coloursOf(const std::string& design) {
    kltest::RunResult dump = kltest::runKestraline({"dgn", "dump", design});
    EXPECT_EQ(dump.status, 0) << dump.err;
    std::map<std::string, int> count;
    if (dump.status != 0) return count;
    const nlohmann::json doc = nlohmann::json::parse(dump.out);
    for (const nlohmann::json& e : doc["models"][0]["elements"]) ++count[e["colour"].dump()];
    return count;
}

}  // namespace

TEST(DesignFileWriters, AKilledSessionsJournalNeverReachesTheFileImportedOverIt) {
    Workstation w;
    const std::string design = w.dir.file("many.kdgn");
    const std::string first = w.kerbs(2000, 4, "many.json"), second = w.kerbs(1500, 2, "other.json");
    kltest::writeFile(w.dir.file("typed.txt"), "kestraline conform start\nchangeall 1\nexit\n");
    // A kill between two writes leaves no journal: rounds go on until three kills have left one.
    std::mt19937 random(37);
    int interrupted = 0;
    for (int round = 0; round < 12 && interrupted < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(kltest::runKestraline({"dgn", "import", "--force", first, design}).status, 0);
        // A session changing every kerb line is killed a moment after the change began.
        std::string out = w.dir.file("killed.out");
        fs::remove(out);
        pid_t pid = startInBackground(w.dir, "cd " + shellQuoted(w.dir.path.string()) + " && exec " +
                                                 commandLine(w.sessionArgs(design), w.env()) + " < typed.txt > " +
                                                 shellQuoted(out) + " 2>&1");
        ASSERT_GT(pid, 0);
        bool changing = false;
        for (int i = 0; i < 600 && !changing; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            changing = kltest::readFile(out).find("Changing all matching elements") != std::string::npos;
        }
        // Killed as soon as a write is seen under way (its journal beside the file), or at a
        // random moment within the change when none is seen: each change commits on its own, so
        // the moments inside a write are short (and rarer still in a slower, instrumented build).
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200 + random() % 600);
        while (std::chrono::steady_clock::now() < until && !fs::exists(design + "-journal"))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ASSERT_EQ(kill(pid, SIGKILL), 0) << "the session ended before it was killed";
        waitGone(pid);
        ASSERT_TRUE(changing) << kltest::readFile(out);
        if (fs::exists(design + "-journal")) ++interrupted;

        // Imported over: the new content, whole, whatever the killed session left beside the file.
        kltest::RunResult imp = kltest::runKestraline({"dgn", "import", "--force", second, design});
        ASSERT_EQ(imp.status, 0) << imp.err;
        EXPECT_FALSE(fs::exists(design + "-journal"));
        kltest::RunResult open = kltest::runKestraline({"batch", design});
        ASSERT_EQ(open.status, 0) << open.err;
        kltest::RunResult check = kltest::runKestraline({"dgn", "check", design});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        EXPECT_EQ(check.err, "kestraline: '" + design + "': no damage found\n");
        EXPECT_EQ(coloursOf(design), (std::map<std::string, int>{{"2", 1500}}));
    }
    EXPECT_EQ(interrupted, 3) << "too few kills came in the middle of a write";
}

TEST(DesignFileWriters, ASecondWriterIsToldWhoWritesTheFile) {
    kltest::TempDir dir;
    const std::string design = dir.file("plan.kdgn");
    ASSERT_EQ(kltest::runKestraline({"dgn", "import", kExamples + "designs/conform-demo.json", design}).status, 0);
    // Sessions of the example workstation.
    fs::create_directories(dir.file("client"));
    const std::vector<std::string> env = {"KL_EXAMPLE_ROOT=" + kExamples, "KL_DEMO_CLIENT_DIR=" + dir.file("client") + "/"};
    kltest::writeFile(dir.file("answers.txt"), "*logged into discipline* => OK\n");
    auto session = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--cfg", kExamples + "client/Config/Kestraline.cfg", "--level", "Application",
                                   "--answers", dir.file("answers.txt")});
        return args;
    };
    auto batch = [&](const std::vector<std::string>& args) {
        std::vector<std::string> all = session(args);
        all.insert(all.begin(), "batch");
        return kltest::runKestraline(all, "", env);
    };
    // The first session reads its keyins from a pipe that this test holds open.
    const std::string typed = dir.file("typed");
    ASSERT_EQ(mkfifo(typed.c_str(), 0600), 0);
    pid_t first = startInBackground(dir, "exec " + commandLine(session({design}), env) + " < " + shellQuoted(typed) + " > " +
                                             shellQuoted(dir.file("first.out")) + " 2>&1");
    ASSERT_GT(first, 0);
    int keyins = open(typed.c_str(), O_WRONLY);
    ASSERT_GE(keyins, 0);
    for (int i = 0; i < 200 && !fs::exists(dir.file(".plan.kdgn.lock")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(dir.file(".plan.kdgn.lock"))) << kltest::readFile(dir.file("first.out"));
    const std::string holder = "'" + design + "' is open for writing by ";
    const std::string process = "(process " + std::to_string(first) + ")";

    // A batch session: told when the file opens, its write refused, and it fails saying so.
    kltest::RunResult second = batch({"--keyin", "set decimals 3", design});
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.out.find(holder), std::string::npos) << second.out;
    EXPECT_NE(second.out.find(process + "; it is opened read-only\n"), std::string::npos) << second.out;
    EXPECT_NE(second.err.find("kestraline: 1 write to the design file did not happen; the first: " + holder),
              std::string::npos)
        << second.err;

    // A tool that would replace the file is refused, and nothing is changed.
    const std::string before = kltest::readFile(design);
    kltest::RunResult imp = kltest::runKestraline({"dgn", "import", "--force", kExamples + "designs/conform-demo.json", design});
    EXPECT_EQ(imp.status, 1);
    EXPECT_NE(imp.err.find(holder), std::string::npos) << imp.err;
    EXPECT_NE(imp.err.find(process + "; nothing was written\n"), std::string::npos) << imp.err;
    EXPECT_EQ(kltest::readFile(design), before);

    // The first session writes as before and ends normally; then the file is anybody's.
    const std::string end = "set decimals 5\nexit\n";
    ASSERT_EQ(write(keyins, end.data(), end.size()), static_cast<ssize_t>(end.size()));
    close(keyins);
    waitGone(first);
    EXPECT_FALSE(fs::exists(dir.file(".plan.kdgn.lock")));
    kltest::RunResult dump = kltest::runKestraline({"dgn", "dump", design});
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_EQ(nlohmann::json::parse(dump.out)["models"][0]["decimalPlaces"], 5) << kltest::readFile(dir.file("first.out"));
    EXPECT_EQ(batch({"--keyin", "set decimals 2", design}).status, 0);
}

// Every command that reads a file the user names, given a pipe nobody writes to, a device that
// never ends and a folder: each refuses it at once, naming it, with the one message.
TEST(NotRegularFiles, EveryReadingCommandRefusesThemAtOnce) {
    kltest::TempDir dir;
    const std::string design = dir.file("plan.kdgn"), table = dir.file("Roads.dict");
    ASSERT_EQ(kltest::runKestraline({"dgn", "import", kExamples + "designs/conform-demo.json", design}).status, 0);
    fs::copy_file(kExamples + "server/Standards/Highways/Disciplines/Roads/Roads.dict", table);
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(dir.file("folder"));
    const std::string out = dir.file("out");
    // A job named on the command line is told by its extension: these stand for the three.
    const std::string fifoJob = dir.file("pipe.keyin"), zeroJob = dir.file("zero.keyin"), folderJob = dir.file("folder.keyin");
    ASSERT_EQ(mkfifo(fifoJob.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", zeroJob);
    fs::create_directories(folderJob);
    fs::create_directories(dir.file("client"));
    const std::vector<std::string> workstation = {"KL_EXAMPLE_ROOT=" + kExamples, "KL_DEMO_CLIENT_DIR=" + dir.file("client") + "/"};
    // X stands for the file that is not one.
    const std::vector<std::vector<std::string>> commands = {
        {"X"},
        {"batch", "X"},
        {"batch", "--keyins", "X"},
        {"batch", "--answers", "X", "--keyin", "host info"},
        {"batch", "--cfg", "X", "--keyin", "host info"},
        {"cfg", "-f", "X", "list"},
        {"dgn", "import", "X", out},
        {"dgn", "info", "X"},
        {"dgn", "dump", "X"},
        {"dgn", "check", "X"},
        {"dgn", "export", "X", out},
        {"check", "X", "--table", table},
        {"check", design, "--table", "X"},
        {"check", design, "--table", table, "--cfg", "X"},
        {"verify", "X"},
        {"verify", design, "--key", "X"},
        {"keys", "fingerprint", "X"},
        {"table", "build", "X", out},
        {"table", "dump", "X"},
        {"table", "info", "X"},
        {"table", "exportcsv", "X", out},
        {"table", "importcsv", "X", dir.file("Imported.dict")},
    };
    const std::vector<std::string> startupJob = {"batch", "--cfg", kExamples + "client/Config/Kestraline.cfg", "--level",
                                                 "Application", "-ijJOB"};
    struct Bad {
        std::string file, job;
    };
    for (const Bad& bad : {Bad{fifo, fifoJob}, Bad{"/dev/zero", zeroJob}, Bad{dir.file("folder"), folderJob}}) {
        std::vector<std::vector<std::string>> all = commands;
        all.push_back(startupJob);
        for (std::vector<std::string> args : all) {
            std::string line, named = bad.file;
            for (std::string& a : args) {
                if (a == "X") a = bad.file;
                if (a == "-ijJOB") {
                    a = "-ij" + bad.job;
                    named = bad.job;
                }
                line += " " + a;
            }
            SCOPED_TRACE(line);
            auto started = std::chrono::steady_clock::now();
            kltest::RunResult r = runTimed(dir, args, workstation);
            double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            EXPECT_NE(r.status, 124) << "still reading after 20 s";
            EXPECT_NE(r.status, 0);
            EXPECT_LT(seconds, 10);
            const std::string said = r.err + r.out;
            EXPECT_NE(said.find(named), std::string::npos) << said;
            EXPECT_TRUE(said.find("is not a regular file") != std::string::npos ||
                        said.find("is a folder, not a file") != std::string::npos)
                << said;
            EXPECT_FALSE(fs::exists(out));
        }
    }
}
