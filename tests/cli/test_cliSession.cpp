// The executable's command line as a user meets it: usage errors exit 2 with the reason and the
// command's usage, a mistyped command is named, batch says what it lacks, folders are refused as
// keyins and answers files, and every command's --help lists its arguments.
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "support/testSupport.h"

namespace fs = std::filesystem;

// Each row of the table is run on its own. A row holds the arguments, the exit status expected and
// the exact stderr expected. Every row must leave stdout empty, so a refused invocation prints its
// reason and usage only on stderr.
TEST(CommandLine, HostileInvocationsGetTheirReasonAndStatus) {
    kltest::TempDir dir;
    fs::create_directories(dir.file("folder"));
    const std::string keyins = dir.file("k.txt");
    // The file holds real content so it can be read back after every row has run, which shows that
    // no invocation writes to it, whether the invocation names it or not.
    kltest::writeFile(keyins, "\xEF\xBB\xBFlv=X\n");
    // The usage block printed after the reason belongs to the command that failed. Batch rows
    // expect batchUsage, and the dgn and cfg rows spell out their own usage lines inline.
    const std::string usage = "Usage: kestraline [OPTIONS] [designfile] [SUBCOMMAND]\nRun 'kestraline --help' for its arguments.\n";
    const std::string batchUsage = "Usage: kestraline batch [OPTIONS]\nRun 'kestraline batch --help' for its arguments.\n";
    // The tuple order is arguments, exit status, stderr. An empty stderr string means the exact
    // text is not compared and only the leading "kestraline: " is checked.
    const std::vector<std::tuple<std::vector<std::string>, int, std::string>> cases = {
        {{"tabel"}, 2, "kestraline: 'tabel' is not a command (did you mean 'table'?), nor a design file that exists\n" + usage},
        {{"dng"}, 2, "kestraline: 'dng' is not a command (did you mean 'dgn'?), nor a design file that exists\n" + usage},
        {{"zzzzzz"}, 2, "kestraline: 'zzzzzz' is not a command, nor a design file that exists\n" + usage},
        {{"--bogus"}, 2, "kestraline: The following argument was not expected: --bogus\n" + usage},
        {{"batch"}, 2, "kestraline: batch has nothing to do: give a design file, --keyin or --keyins, --cfg, or the "
                       "application's arguments (such as -ij<job>)\n" + batchUsage},
        {{"batch", "--keyins", dir.file("folder"), "x.kdgn"}, 2, "kestraline: --keyins " + dir.file("folder") + ": is a folder, not a file\n" + batchUsage},
        {{"batch", "--answers", dir.file("folder"), "--keyins", keyins}, 2, "kestraline: --answers " + dir.file("folder") + ": is a folder, not a file\n" + batchUsage},
        {{"--keyins", dir.file("folder")}, 2, "kestraline: --keyins " + dir.file("folder") + ": is a folder, not a file\n" + usage},
        {{"batch", "--level", "Predefined", "--keyins", keyins}, 2, "kestraline: --level Predefined: not a configuration level a file can be read at (System, Application, Site, Project, Workset, Role or User)\n" + batchUsage},
        {{"batch", "a.kdgn", "b.kdgn"}, 2, "kestraline: unexpected argument \"b.kdgn\": one design file only\n" + batchUsage},
        {{"dgn"}, 2, "kestraline: 'kestraline dgn' needs one of its commands: import export dump info check\nUsage: kestraline dgn [OPTIONS] SUBCOMMAND\nRun 'kestraline dgn --help' for its arguments.\n"},
        {{"dgn", "import", "only.json"}, 2, "kestraline: OUT is required\nUsage: kestraline dgn import [OPTIONS] IN OUT\nRun 'kestraline dgn import --help' for its arguments.\n"},
        {{"cfg", "list", "--nope"}, 2, "kestraline: The following argument was not expected: --nope\nUsage: kestraline cfg list [OPTIONS] [PATTERN]\nRun 'kestraline cfg list --help' for its arguments.\n"},
        {{"dgn", "info", dir.file("folder")}, 1, ""},  // a command's own failure: status 1 with its reason
    };
    // This snapshot is taken before any case runs, so the comparison after the loop covers all the
    // rows together.
    std::string keyinsBefore = kltest::readFile(keyins);
    for (const auto& [args, status, err] : cases) {
        // runKestraline returns the exit status and the captured stdout and stderr of one run of
        // the executable.
        auto r = kltest::runKestraline(args);
        std::string shown;
        // This builds a space-joined copy of the arguments used only to label failures. For
        // example, {"dgn","import","only.json"} becomes "dgn import only.json ".
        for (auto& a : args) shown += a + " ";
        // The actual stderr is printed next to a wrong status, so a failure shows what the
        // executable said.
        EXPECT_EQ(r.status, status) << shown << "\n" << r.err;
        EXPECT_EQ(r.out, "") << shown;
        // Exact comparison happens only where the row gives a message. The last row fails inside
        // the command with status 1, and only its prefix is pinned.
        if (!err.empty()) {
            EXPECT_EQ(r.err, err) << shown;
        } else {
            // rfind starting at position 0 can only match at the start, so this asserts that
            // stderr begins with "kestraline: ".
            EXPECT_EQ(r.err.rfind("kestraline: ", 0), 0u) << shown << r.err;
        }
    }
    // The keyins file must be byte-for-byte unchanged after every refused invocation, including
    // those that name it next to a bad argument.
    EXPECT_EQ(kltest::readFile(keyins), keyinsBefore);
}

// Each help page must exit 0 and contain every listed word somewhere on stdout. These are
// substring checks, so the order and layout of the arguments are not pinned.
TEST(CommandLine, EveryCommandsHelpListsItsArguments) {
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases = {
        {{"--help"}, {"--keyin", "--keyins", "--answers", "--cfg", "--level", "--log", "designfile", "batch", "cfg", "dgn", "table"}},
        {{"batch", "--help"}, {"--keyin", "--keyins", "--answers", "--cfg", "--level", "--log", "APP-ARGS", "DESIGNFILE"}},
        {{"cfg", "--help"}, {"--file", "--level", "expand", "list"}},
        {{"cfg", "expand", "--help"}, {"TEXT"}},
        {{"cfg", "list", "--help"}, {"PATTERN"}},
        {{"dgn", "--help"}, {"import", "dump", "info"}},
        {{"dgn", "import", "--help"}, {"IN", "OUT", "--force"}},
        {{"dgn", "dump", "--help"}, {"FILE", "--ids"}},
        {{"table", "--help"}, {"build", "dump", "info", "exportcsv"}},
        {{"table", "build", "--help"}, {"--force"}},
        {{"check", "--help"}, {"--fail-on-errors", "--junit", "--html", "Exit status: 0 checked"}},
        {{"reportxlsx", "--help"}, {"--report"}},
        {{"verify", "--help"}, {"DESIGNFILE"}},
    };
    // Every help page ends with every command, so one page leads to all the others.
    const std::string commands = "Commands: batch, cfg, dgn, table, check, reportxlsx, verify, keys.  Run 'kestraline COMMAND "
                                 "--help' for the arguments of each.\n";
    // Every page, at top level or for a subcommand, is also expected to carry the same closing
    // commands line.
    for (const auto& [args, words] : cases) {
        auto r = kltest::runKestraline(args);
        EXPECT_EQ(r.status, 0) << args[0];
        // Each missing word is reported on its own, with the whole page attached.
        for (const auto& w : words) EXPECT_NE(r.out.find(w), std::string::npos) << args[0] << " " << w << "\n" << r.out;
        EXPECT_NE(r.out.find(commands), std::string::npos) << args[0] << "\n" << r.out;
    }
}
