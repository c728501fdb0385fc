// The executable's cfg command: expand and list over real configuration files.
#include <gtest/gtest.h>

#include "support/testSupport.h"

namespace {

const std::string kSite = kltest::dataPath("cfg/show/site.cfg");
const std::string kLockWarning =
    ":23: configuration variable 'KL_VERSION' is locked at Site level; its definition at User level is ignored\n";

}  // namespace

TEST(CfgCommand, ExpandMixesDeferredAndImmediateValuesFromNestedFiles) {
    auto r = kltest::runKestraline({"cfg", "-f", kSite, "--level", "site", "expand",
                                    "$(KL_DEFERRED)|$(KL_IMMEDIATE)|${KL_LIST}|$(KL_CHECK)"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "/mnt/other/Config/deferred|/srv/kl/Config/immediate|a;b;c|elif\n");
    EXPECT_EQ(r.err, kSite + kLockWarning);

    auto tree = kltest::runKestraline({"cfg", "-f", kltest::dataPath("cfg/tree/main.cfg"), "expand",
                                       "$(ORDER) / $(LEAF) / $(NESTED)"});
    EXPECT_EQ(tree.status, 0) << tree.err;
    EXPECT_EQ(tree.out, "main;a;b;c / leaf main;a;b;c / /srv/office/Standards\\nested\n");
    EXPECT_EQ(tree.err, "");
}

TEST(CfgCommand, ListShowsNameLevelAndValueSortedAndFiltered) {
    // The test harness's own KL_ variables are left out of the environment.
    auto r = kltest::runKestraline({"cfg", "-f", kSite, "--level", "Site", "list", "kl_*"}, "", {"KL_TEST_PG_FILEDSN"});
    EXPECT_EQ(r.status, 0) << r.err;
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

TEST(CfgCommand, SessionVariablesComeFromTheHostAndTheEnvironment) {
    auto r = kltest::runKestraline({"cfg", "list"},
                                   "", {"KL_FROM_ENV=$(MSDIR)", "XDG_DATA_HOME=/data/u", "TMPDIR=/scratch"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string exeDir = std::string(KL_EXE).substr(0, std::string(KL_EXE).rfind('/') + 1);
    EXPECT_NE(r.out.find("MSDIR [Predefined] = " + exeDir + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("MS_TEMP [Predefined] = /scratch/\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("_USTN_APPL [Predefined] = " + exeDir + "config/appl/\n"), std::string::npos) << r.out;
    auto env = kltest::runKestraline({"cfg", "expand", "$(KL_FROM_ENV)|$(APPDATA)"}, "",
                                     {"KL_FROM_ENV=$(MSDIR)", "XDG_DATA_HOME=/data/u"});
    EXPECT_EQ(env.out, exeDir + "|/data/u\n");
}

TEST(CfgCommand, ErrorsPrintOneLineOnStderrAndExitNonZero) {
    const std::string broken = kltest::dataPath("cfg/show/broken.cfg");
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"cfg", "-f", broken, "list"}, broken + ":2: %if without %endif\n"},
        {{"cfg", "-f", kSite, "-f", broken, "expand", "x"}, kSite + ":23: configuration variable 'KL_VERSION' is locked at System level; its definition at User level is ignored\n" + broken + ":2: %if without %endif\n"},
        {{"cfg", "expand", "$(KL_NOT_DEFINED_ANYWHERE)"}, "undefined configuration variable 'KL_NOT_DEFINED_ANYWHERE'\n"},
        {{"cfg", "-f", "/no/such.cfg", "expand", "x"}, "/no/such.cfg: cannot read the file: No such file or directory\n"},
        {{"cfg", "--level", "Predefined", "expand", "x"}, "configuration files cannot be read at level Predefined (use System, Application, Site, Project, Workset, Role or User)\n"},
        {{"cfg", "--level", "Siite", "expand", "x"}, "unknown configuration level 'Siite' (use System, Application, Site, Project, Workset, Role or User)\n"},
    };
    for (const auto& [args, err] : cases) {
        auto r = kltest::runKestraline(args);
        EXPECT_EQ(r.status, 1) << err;
        EXPECT_EQ(r.out, "") << err;
        EXPECT_EQ(r.err, err);
    }
    // Without expand or list the command is refused by the option parser.
    auto none = kltest::runKestraline({"cfg", "-f", kSite});
    EXPECT_NE(none.status, 0);
    EXPECT_EQ(none.out, "");
}
