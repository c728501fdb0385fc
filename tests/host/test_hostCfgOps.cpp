// Path operators in configuration values: every operator over one path, lists, nesting, the
// errors, and their use from configuration files (deferred, immediate, conditions).
#include <gtest/gtest.h>

#include "host/hostCfg.h"
#include "host/hostStatus.h"
#include "support/testSupport.h"

namespace {

// Each test starts and ends with the configuration table cleared through hostCfg_reset, so
// variables defined in one test never reach the next; dir holds the configuration files that the
// last test writes.
struct CfgOpsTest : ::testing::Test {
    kltest::TempDir dir;
    void SetUp() override { hostCfg_reset(); }
    void TearDown() override { hostCfg_reset(); }
};

// Folds a failed expansion into the result as "error: " plus the message, so one EXPECT_EQ covers
// both outcomes and a case that fails shows why in the mismatch instead of a bare status.
std::string expand(const std::string& text) {
    std::string out, error;
    if (hostCfg_expand(text, &out, &error) != HOST_SUCCESS) return "error: " + error;
    return out;
}

}  // namespace

TEST_F(CfgOpsTest, EveryOperatorOverOnePath) {
    ASSERT_EQ(hostCfg_define("WIN", "C:\\Office\\Standards\\Roads\\roads.v2.cfg", 2), HOST_SUCCESS);
    ASSERT_EQ(hostCfg_define("UNIX", "/srv/office/Standards/Roads/roads.cfg", 2), HOST_SUCCESS);
    ASSERT_EQ(hostCfg_define("FOLDER", "/srv/office/Standards/", 2), HOST_SUCCESS);
    ASSERT_EQ(hostCfg_define("BARE", "readme", 2), HOST_SUCCESS);
    // Each row gives an operator, then its result on WIN, UNIX, FOLDER and BARE in that order; an
    // empty cell means nothing comes out, e.g. FOLDER ends in '/', so it has no file name:
    // basename, filename and ext are empty while noext keeps the whole folder.
    const std::tuple<const char*, const char*, const char*, const char*, const char*> cases[] = {
        // operator        WIN                          UNIX                               FOLDER                    BARE
        {"dev", "C:", "", "", ""},
        {"dir", "\\Office\\Standards\\Roads\\", "/srv/office/Standards/Roads/", "/srv/office/Standards/", ""},
        {"devdir", "C:\\Office\\Standards\\Roads\\", "/srv/office/Standards/Roads/", "/srv/office/Standards/", ""},
        {"parentdir", "\\Office\\Standards\\", "/srv/office/Standards/", "/srv/office/", ""},
        {"parentdevdir", "C:\\Office\\Standards\\", "/srv/office/Standards/", "/srv/office/", ""},
        {"basename", "roads.v2", "roads", "", "readme"},
        {"filename", "roads.v2.cfg", "roads.cfg", "", "readme"},
        {"ext", ".cfg", ".cfg", "", ""},
        {"noext", "C:\\Office\\Standards\\Roads\\roads.v2", "/srv/office/Standards/Roads/roads", "/srv/office/Standards/", "readme"},
        {"firstdirpiece", "Office", "srv", "srv", ""},
        {"lastdirpiece", "Roads", "Roads", "Standards", ""},
        {"first", "C:\\Office\\Standards\\Roads\\roads.v2.cfg", "/srv/office/Standards/Roads/roads.cfg", "/srv/office/Standards/", "readme"},
    };
    // Each operator is written four ways: with and without a blank before the argument, with ${}
    // in place of $(), and with blanks inside the parentheses, so spacing and both bracket styles
    // are checked for every row.
    for (auto [op, win, unix, folder, bare] : cases) {
        std::string o = op;
        EXPECT_EQ(expand("$(" + o + " (WIN))"), win) << op;
        EXPECT_EQ(expand("$(" + o + "(UNIX))"), unix) << op;
        EXPECT_EQ(expand("${" + o + " ( FOLDER )}"), folder) << op;
        EXPECT_EQ(expand("$(" + o + " (BARE))"), bare) << op;
        // An undefined variable gives what its empty value gives: nothing, and no error.
        EXPECT_EQ(expand("[$(" + o + " (NOT_DEFINED))]"), "[]") << op;
    }
    // The root is its own parent; a hidden file's name is all base name.
    ASSERT_EQ(hostCfg_define("ROOT", "/", 2), HOST_SUCCESS);
    ASSERT_EQ(hostCfg_define("HIDDEN", "/home/u/.profile", 2), HOST_SUCCESS);
    // Worked case: parentdir and dir of "/" both give "/", and lastdirpiece gives nothing because
    // the root has no named piece.
    EXPECT_EQ(expand("$(parentdir (ROOT))|$(dir (ROOT))|$(lastdirpiece (ROOT))"), "/|/|");
    EXPECT_EQ(expand("$(basename (HIDDEN))|$(ext (HIDDEN))"), ".profile|");
    // Operator names are read without regard to case; text around them stays.
    EXPECT_EQ(expand("<$(FileName (UNIX))>"), "<roads.cfg>");
}

// PATHS is a ';'-separated list and first takes its first entry; EMPTYFIRST starts with an empty
// entry, so first gives nothing rather than skipping to "/x/y.cfg".
TEST_F(CfgOpsTest, ListsNestingConcatAndBuild) {
    ASSERT_EQ(hostCfg_define("PATHS", "/a/b/one.cfg;/c/two.cfg;/d/three.cfg", 2), HOST_SUCCESS);
    ASSERT_EQ(hostCfg_define("SINGLE", "/only/one.cfg", 2), HOST_SUCCESS);
    ASSERT_EQ(hostCfg_define("EMPTYFIRST", ";/x/y.cfg", 2), HOST_SUCCESS);
    ASSERT_EQ(hostCfg_define("WIN", "D:\\Office\\Cells\\border.cel", 2), HOST_SUCCESS);
    ASSERT_EQ(hostCfg_define("ROOT", "/srv/office/", 2), HOST_SUCCESS);
    ASSERT_EQ(hostCfg_define("NAME", "Roads", 2), HOST_SUCCESS);
    // A value built from others, itself used through an operator.
    ASSERT_EQ(hostCfg_define("DERIVED", "$(ROOT)$(NAME)/$(NAME).cfg", 2), HOST_SUCCESS);
    // DERIVED expands to "/srv/office/Roads/Roads.cfg", so parentdir gives "/srv/office/" and dir
    // gives "/srv/office/Roads/"; the build rows show joins: "/x/" and "/y" meet with one '/', a
    // piece starting with '.' is appended with no separator, nothing goes after "D:", and an
    // undefined piece is dropped.
    const std::pair<const char*, const char*> cases[] = {
        {"$(first (PATHS))", "/a/b/one.cfg"},
        {"$(first (SINGLE))", "/only/one.cfg"},
        {"[$(first (EMPTYFIRST))]", "[]"},
        {"$(dir (first (PATHS)))", "/a/b/"},
        {"$(lastdirpiece (parentdir (first (PATHS))))", "a"},
        {"$(basename (filename (noext (WIN))))", "border"},
        {"$(parentdir (DERIVED))", "/srv/office/"},
        {"$(dir ($(DERIVED)))", "/srv/office/Roads/"},
        {"$(concat (NAME, \"-\", NAME))", "Roads-Roads"},
        {"$(concat (\"$(ROOT)Standards/\", NAME, \".cfg\"))", "/srv/office/Standards/Roads.cfg"},
        {"$(concat (\"a, b (c)\"))", "a, b (c)"},
        {"$(concat (NAME, NOT_DEFINED, NAME))", "RoadsRoads"},
        {"$(build (ROOT, NAME, \"roads\", \".cfg\"))", "/srv/office/Roads/roads.cfg"},
        {"$(build (dev (WIN), dir (WIN), basename (WIN), \".bak\"))", "D:\\Office\\Cells\\border.bak"},
        {"$(build (\"D:\", \"Cells\", \"a.cel\"))", "D:Cells/a.cel"},
        {"$(build (\"/x/\", \"/y\", \"z\"))", "/x/y/z"},
        {"$(build (NOT_DEFINED, NAME))", "Roads"},
        {"${devdir (WIN)}x", "D:\\Office\\Cells\\x"},
    };
    for (auto [text, want] : cases) EXPECT_EQ(expand(text), want) << text;
}

// Every malformed case must give the same message from hostCfg_expand and hostCfg_checkSyntax, so
// a syntax check refuses exactly what expansion refuses; an empty message marks text that must be
// accepted by both.
TEST_F(CfgOpsTest, MalformedExpressionsAreErrorsAndPlainTextStaysText) {
    ASSERT_EQ(hostCfg_define("P", "/a/b.c", 2), HOST_SUCCESS);
    const std::pair<const char*, const char*> errors[] = {
        {"$(parent (P))", "unknown operator 'parent' in '$(parent (P))'"},
        {"$(dir (P, P))", "operator 'dir' takes one argument, found 2 in '$(dir (P, P))'"},
        {"$(dir ())", "operator 'dir' takes one argument, found 0 in '$(dir ())'"},
        {"$(concat ())", "operator 'concat' takes one or more arguments, found 0 in '$(concat ())'"},
        {"$(dir (P)", "missing ')' after 'dir (...)' in '$(dir (P)'"},
        {"$(dir (P", "missing ')' after the arguments of 'dir' in '$(dir (P'"},
        {"$(dir (first (P)))x)", ""},  // closed: the trailing ')' is plain text
        {"$(dir (P) extra)", "unexpected 'e' after 'dir (...)' in '$(dir (P) extra)'"},
        {"$(dir (P Q))", "unexpected 'Q' in the arguments of 'dir' in '$(dir (P Q))'"},
        {"$(dir (/a/b))", "expected a variable name, a quoted text or an operator, found '/' in '$(dir (/a/b))'"},
        {"$(concat (\"open))", "unterminated quoted text in '$(concat (\"open))'"},
        {"$(dir (bogus (P)))", "unknown operator 'bogus' in '$(dir (bogus (P)))'"},
    };
    for (auto [text, want] : errors) {
        std::string out, error;
        // The closed case "$(dir (first (P)))x)" expands and checks without error, the ')' after
        // the x being left as text.
        if (*want == 0) {
            EXPECT_EQ(hostCfg_expand(text, &out, &error), HOST_SUCCESS) << text << ": " << error;
            EXPECT_EQ(hostCfg_checkSyntax(text, &error), HOST_SUCCESS) << text;
            continue;
        }
        EXPECT_EQ(hostCfg_expand(text, &out, &error), HOST_ERROR) << text;
        EXPECT_EQ(error, want) << text;
        // error is reused from the expansion just above; the check must write the same message
        // into it.
        EXPECT_EQ(hostCfg_checkSyntax(text, &error), HOST_ERROR) << text;
        EXPECT_EQ(error, want) << text;
    }
    // Deep nesting is refused, not a crash.
    std::string deep = "$(";
    // 5000 openings of "dir (" closed by 5000 ')' and the final ')' of "$(": far past the limit of
    // 64, so the expression must be refused before its depth can exhaust the stack.
    for (int i = 0; i < 5000; ++i) deep += "dir (";
    deep += "P" + std::string(5000, ')') + ")";
    std::string out, error;
    EXPECT_EQ(hostCfg_expand(deep, &out, &error), HOST_ERROR);
    // Only the first 200 characters are shown on failure, since the message may quote the whole
    // long expression.
    EXPECT_NE(error.find("nested more than 64 deep"), std::string::npos) << error.substr(0, 200);
    // A chain of values too deep to expand says so once, without every expression on the way.
    ASSERT_EQ(hostCfg_define("W0", "/a/", 2), HOST_SUCCESS);
    // W<i> is "$(dir (W<i-1>))x/", so each value refers to the one before it and expanding W400
    // walks down the whole chain.
    for (int i = 1; i <= 400; ++i)
        ASSERT_EQ(hostCfg_define("W" + std::to_string(i), "$(dir (W" + std::to_string(i - 1) + "))x/", 2), HOST_SUCCESS);
    EXPECT_EQ(hostCfg_expand("$(W400)", &out, &error), HOST_ERROR);
    // The reference $(W400) counts as the first and each step down adds one, so W144 is the 257th,
    // the first past 256; the message names only that variable.
    EXPECT_EQ(error, "configuration variable 'W144' is reached through more than 256 nested references");
    // What is not an operator expression stays as written.
    EXPECT_EQ(expand("$(not a name) cost $5 $(dir"), "$(not a name) cost $5 $(dir");
}

// ADMIN_FILE is used through operators in both bracket forms and in an %if, then redefined on the
// last line, so deferred and immediate expansion give different answers.
TEST_F(CfgOpsTest, ConfigurationFilesUseOperatorsDeferredImmediateAndInConditions) {
    std::string f = dir.file("office.cfg");
    kltest::writeFile(f,
                      "ADMIN_FILE = /srv/office/Config/admin.cfg\n"
                      "CONFIG_DIR = $(dir (ADMIN_FILE))\n"
                      "OFFICE = ${parentdir (ADMIN_FILE)}\n"
                      "NAME = $(basename (ADMIN_FILE))\n"
                      "%if $(ext (ADMIN_FILE)) == .cfg && \"$(lastdirpiece (ADMIN_FILE))\" == \"Config\"\n"
                      "MATCHED = yes\n"
                      "%endif\n"
                      "ADMIN_FILE = /mnt/other/Site/site.cfg\n");
    std::string error;
    ASSERT_EQ(hostCfg_processFile(f, HOSTCFG_LEVEL_SITE, &error), HOST_SUCCESS) << error;
    // CONFIG_DIR and NAME use $() and follow the last ADMIN_FILE, giving "/mnt/other/Site/" and
    // "site"; OFFICE used ${} and kept "/srv/office/" from the first value; MATCHED was set
    // because the %if was evaluated while ADMIN_FILE still ended in Config/admin.cfg.
    EXPECT_EQ(expand("$(CONFIG_DIR)|$(OFFICE)|$(NAME)|$(MATCHED)"), "/mnt/other/Site/|/srv/office/|site|yes");
    HostCfgVariable v;
    ASSERT_EQ(hostCfg_find("CONFIG_DIR", &v), HOST_SUCCESS);
    // The stored value is the text as written, unexpanded, which is what lets CONFIG_DIR follow
    // the later redefinition.
    EXPECT_EQ(v.value, "$(dir (ADMIN_FILE))");

    // A variable that reaches itself through an operator is refused like any other.
    ASSERT_EQ(hostCfg_defineExt("LOOP", "$(dir (OTHER))", 2, &error), HOST_SUCCESS);
    EXPECT_EQ(hostCfg_defineExt("OTHER", "$(concat (\"x\", \"$(LOOP)\"))", 2, &error), HOST_ERROR);
    EXPECT_EQ(error, "configuration variable 'OTHER' would refer to itself (OTHER -> LOOP -> OTHER)");

    // Errors name the file and line; what came before stays defined.
    const std::pair<const char*, const char*> bad[] = {
        {"X = $(parent (A))\n", "unknown operator 'parent' in '$(parent (A))'"},
        {"X = ${dir (A, B)}\n", "operator 'dir' takes one argument, found 2 in '${dir (A, B)}'"},
        {"X = $(dir (A)\n", "missing ')' after 'dir (...)' in '$(dir (A)'"},
    };
    for (auto [line, why] : bad) {
        hostCfg_reset();
        std::string b = dir.file("bad.cfg");
        kltest::writeFile(b, std::string("BEFORE = kept\n") + line + "AFTER = never\n");
        EXPECT_EQ(hostCfg_processFile(b, HOSTCFG_LEVEL_SITE, &error), HOST_ERROR) << line;
        // The message is the file's path and ":2: " followed by the same text hostCfg_expand gives
        // for that expression.
        EXPECT_EQ(error, b + ":2: " + why);
        EXPECT_TRUE(hostCfg_isDefined("BEFORE"));
        EXPECT_FALSE(hostCfg_isDefined("AFTER"));
    }
}
