// The executable's cfg command: expand and list over real configuration files.
#include <gtest/gtest.h>

#include "support/testSupport.h"

#include <tuple>

namespace {

const std::string kSite = kltest::dataPath("cfg/show/site.cfg");
const std::string kLockWarning =
    ":23: configuration variable 'KL_VERSION' is locked at Site level; its definition at User level is ignored\n";

}  // namespace

// Deferred $(...) references are resolved when expanded, while immediate ${...} ones were fixed
// when defined, so they can differ. Here KL_DEFERRED follows the later KL_CFGDIR root /mnt/other/
// and KL_IMMEDIATE kept /srv/kl/. The second run reads the tree fixture with no --level and has no
// warnings on stderr.
TEST(CfgCommand, ExpandMixesDeferredAndImmediateValuesFromNestedFiles) {
    auto r = kltest::runKestraline({"cfg", "-f", kSite, "--level", "site", "expand",
                                    "$(KL_DEFERRED)|$(KL_IMMEDIATE)|${KL_LIST}|$(KL_CHECK)"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "/mnt/other/Config/deferred|/srv/kl/Config/immediate|a;b;c|elif\n");
    EXPECT_EQ(r.err, kSite + kLockWarning);

    auto tree = kltest::runKestraline({"cfg", "-f", kltest::dataPath("cfg/tree/main.cfg"), "expand",
                                       "$(ORDER) / $(LEAF) / $(NESTED)"});
    EXPECT_EQ(tree.status, 0) << tree.err;
    // NESTED keeps the backslash from its file. Expansion does not convert separators.
    EXPECT_EQ(tree.out, "main;a;b;c / leaf main;a;b;c / /srv/office/Standards\\nested\n");
    EXPECT_EQ(tree.err, "");
}

TEST(CfgCommand, ListShowsNameLevelAndValueSortedAndFiltered) {
    // The test harness's own KL_ variables are left out of the environment.
    auto r = kltest::runKestraline({"cfg", "-f", kSite, "--level", "Site", "list", "kl_*"}, "", {"KL_TEST_PG_FILEDSN"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The pattern kl_* matched upper-case names, so matching ignores case. Lines are sorted by
    // name. KL_LATE reports User, the level of its own definition, even though the file was read
    // at Site. A locked variable adds the level of its lock.
    EXPECT_EQ(r.out,
              "KL_CFGDIR [Site] = /mnt/other/Config/\n"
              "KL_CHECK [Site] = elif\n"
              "KL_DEFERRED [Site] = /mnt/other/Config/deferred\n"
              "KL_IMMEDIATE [Site] = /srv/kl/Config/immediate\n"
              "KL_LATE [User] = user\n"
              "KL_LIST [Site] = a;b;c\n"
              "KL_SERVER [Site] = /mnt/other/\n"
              "KL_VERSION [Site, locked at Site] = 812\n");
    EXPECT_EQ(r.err, kSite + kLockWarning);
}

// Predefined variables come from the executable's folder and the environment. MS_TEMP gets a
// trailing slash added to TMPDIR. APPDATA is taken from XDG_DATA_HOME.
TEST(CfgCommand, SessionVariablesComeFromTheHostAndTheEnvironment) {
    auto r = kltest::runKestraline({"cfg", "list"},
                                   "", {"KL_FROM_ENV=$(MSDIR)", "XDG_DATA_HOME=/data/u", "TMPDIR=/scratch"});
    EXPECT_EQ(r.status, 0) << r.err;
    // exeDir keeps everything up to and including the last '/'. For example,
    // "/build/bin/kestraline" gives "/build/bin/".
    std::string exeDir = std::string(KL_EXE).substr(0, std::string(KL_EXE).rfind('/') + 1);
    EXPECT_NE(r.out.find("MSDIR [Predefined] = " + exeDir + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("MS_TEMP [Predefined] = /scratch/\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("_USTN_APPL [Predefined] = " + exeDir + "config/appl/\n"), std::string::npos) << r.out;
    // The environment value "$(MSDIR)" is itself expanded, so KL_FROM_ENV yields the executable's
    // folder.
    auto env = kltest::runKestraline({"cfg", "expand", "$(KL_FROM_ENV)|$(APPDATA)"}, "",
                                     {"KL_FROM_ENV=$(MSDIR)", "XDG_DATA_HOME=/data/u"});
    EXPECT_EQ(env.out, exeDir + "|/data/u\n");
}

// Failures in configuration content exit with 1 and print the bare message. Usage errors exit with
// 2 and add the "kestraline:" prefix and the usage text. In the second case no --level is given,
// so the file is read at System and the lock warning names System. Reading then goes on to the
// next -f file, whose error ends the run.
TEST(CfgCommand, ErrorsPrintOneLineOnStderrAndExitNonZero) {
    const std::string broken = kltest::dataPath("cfg/show/broken.cfg");
    const std::string usage = "Usage: kestraline cfg [OPTIONS] SUBCOMMAND\nRun 'kestraline cfg --help' for its arguments.\n";
    const std::string levels = " (use System, Application, Site, Project, Workset, Role or User)\n";
    const std::vector<std::tuple<std::vector<std::string>, int, std::string>> cases = {
        {{"cfg", "-f", broken, "list"}, 1, broken + ":2: %if without %endif\n"},
        {{"cfg", "-f", kSite, "-f", broken, "expand", "x"}, 1, kSite + ":23: configuration variable 'KL_VERSION' is locked at System level; its definition at User level is ignored\n" + broken + ":2: %if without %endif\n"},
        {{"cfg", "expand", "$(KL_NOT_DEFINED_ANYWHERE)"}, 1, "undefined configuration variable 'KL_NOT_DEFINED_ANYWHERE'\n"},
        {{"cfg", "expand", "$(dir (KL_A, KL_B))"}, 1, "operator 'dir' takes one argument, found 2 in '$(dir (KL_A, KL_B))'\n"},
        {{"cfg", "-f", "/no/such.cfg", "expand", "x"}, 1, "/no/such.cfg: cannot read the file: No such file or directory\n"},
        // Usage errors: status 2, the reason and the usage.
        {{"cfg", "--level", "Predefined", "expand", "x"}, 2, "kestraline: configuration files cannot be read at level Predefined" + levels + usage},
        {{"cfg", "--level", "Siite", "expand", "x"}, 2, "kestraline: unknown configuration level 'Siite'" + levels + usage},
        {{"cfg", "-f", kSite}, 2, "kestraline: 'kestraline cfg' needs one of its commands: expand list\n" + usage},
    };
    // Every failure must leave stdout empty. Only stderr carries the reason.
    for (const auto& [args, status, err] : cases) {
        auto r = kltest::runKestraline(args);
        EXPECT_EQ(r.status, status) << err;
        EXPECT_EQ(r.out, "") << err;
        EXPECT_EQ(r.err, err);
    }
}

// Tracing the path operators on "/srv/kl/Config/Global Configuration.cfg": devdir gives
// "/srv/kl/Config/", parentdevdir gives "/srv/kl/", and basename drops both folder and extension.
// Without --level the definitions report System.
TEST(CfgCommand, ListShowsValuesComputedByPathOperators) {
    kltest::TempDir dir;
    std::string f = dir.file("office.cfg");
    kltest::writeFile(f,
                      "KL_ADMIN = /srv/kl/Config/Global Configuration.cfg\n"
                      "KL_SERVER = $(parentdevdir (KL_ADMIN))\n"
                      "KL_SITE = ${devdir (KL_ADMIN)}Site/\n"
                      "KL_NAME = $(basename (KL_ADMIN))\n");
    auto r = kltest::runKestraline({"cfg", "-f", f, "list", "KL_*"}, "", {"KL_TEST_PG_FILEDSN"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "KL_ADMIN [System] = /srv/kl/Config/Global Configuration.cfg\n"
              "KL_NAME [System] = Global Configuration\n"
              "KL_SERVER [System] = /srv/kl/\n"
              "KL_SITE [System] = /srv/kl/Config/Site/\n");
}
