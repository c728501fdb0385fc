// Configuration files: reading them (includes, conditions, operators, locks, levels, errors)
// and rewriting one variable inside them.
#include <gtest/gtest.h>

#include "host/hostCfg.h"
#include "host/hostCfgFile.h"
#include "host/hostStatus.h"
#include "support/testSupport.h"

#include <sys/stat.h>

#include <cerrno>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The configuration store is reached through free functions with no handle. It is therefore reset
// before and after every test, so that definitions, locks and warnings cannot leak from one test
// into the next.
struct CfgFileTest : ::testing::Test {
    kltest::TempDir dir;
    void SetUp() override { hostCfg_reset(); }
    void TearDown() override { hostCfg_reset(); }

    // Writes the text into the temporary folder and returns the full path, which the tests then
    // pass to process and use in expected messages.
    std::string write(const std::string& name, const std::string& text) {
        std::string path = dir.file(name);
        kltest::writeFile(path, text);
        return path;
    }
    // Processes a file at a level and returns the error text ("" on success).
    std::string process(const std::string& path, int level = HOSTCFG_LEVEL_SYSTEM,
                        std::vector<std::string>* warnings = nullptr) {
        std::string error;
        int rc = hostCfg_processFileExt(path, level, &error, warnings);
        // Checks that the return code and the error text agree. Success must come with empty text,
        // and failure with a message.
        EXPECT_EQ(rc == HOST_SUCCESS, error.empty()) << error;
        return rc == HOST_SUCCESS ? "" : error;
    }
};

// Passing true expands references in the stored value. The "<undefined>" marker keeps an undefined
// variable apart from one defined as empty.
std::string value(const std::string& name) {
    std::string v;
    if (hostCfg_getVariable(name, &v, true) != HOST_SUCCESS) return "<undefined>";
    return v;
}

// Returns the stored text without expansion. This shows whether references were kept deferred or
// already substituted at definition time.
std::string raw(const std::string& name) {
    std::string v;
    if (hostCfg_getVariable(name, &v, false) != HOST_SUCCESS) return "<undefined>";
    return v;
}

// 99 is returned only when the variable is not found, so it can never match a real level constant.
int levelOf(const std::string& name) {
    HostCfgVariable v;
    return hostCfg_find(name, &v) == HOST_SUCCESS ? v.level : 99;
}

}  // namespace

TEST_F(CfgFileTest, NestedIncludesReadWildcardsInNameOrderAndAcceptBothSlashes) {
    std::string main = kltest::dataPath("cfg/tree/main.cfg");
    ASSERT_EQ(process(main, HOSTCFG_LEVEL_SITE), "");
    // parts\*.cfg: a_first, b_second, C_third.CFG (case ignored in matching and in order); the
    // hidden file and the text file are not read.
    EXPECT_EQ(value("ORDER"), "main;a;b;c");
    EXPECT_EQ(value("TAIL"), "main;a;b;c");
    // sub/nested.cfg finds deeper\leaf.cfg relative to itself, skips the missing one.
    EXPECT_EQ(value("LEAF"), "leaf main;a;b;c");
    // Values keep their backslashes; only paths the host opens are converted.
    EXPECT_EQ(raw("NESTED"), "$(STANDARDS)nested");
    EXPECT_EQ(value("NESTED"), "/srv/office/Standards\\nested");
    // LEAF was defined two includes below the top file, yet it takes the Site level the top file
    // was read at. Its file and line record where it was actually defined.
    EXPECT_EQ(levelOf("LEAF"), HOSTCFG_LEVEL_SITE);
    HostCfgVariable leaf;
    ASSERT_EQ(hostCfg_find("LEAF", &leaf), HOST_SUCCESS);
    EXPECT_EQ(leaf.file, kltest::dataPath("cfg/tree/sub/deeper/leaf.cfg"));
    EXPECT_EQ(leaf.line, 1);
}

TEST_F(CfgFileTest, OperatorsAndDeferredAgainstImmediateExpansion) {
    std::string f = write("ops.cfg",
                          "A = 1\n"
                          "DEFERRED = <$(A)>\n"
                          "IMMEDIATE = <${A}>\n"
                          "A = 2\n"
                          "LIST = b\n"
                          "LIST > c\n"
                          "LIST < a\n"
                          "NEW > only\n"
                          "FRONT < first\n"
                          "EMPTY =\n"
                          "EMPTY > x\n"
                          "SAME = kept\n"
                          "SAME > \n"
                          "ONCE : first\n"
                          "ONCE : second\n"
                          "GROW = $(A)\n"
                          "GROW > ${A}3\n"  // appending to a value that refers to others
                          "SELF = s\n"
                          "SELF = ${SELF}elf\n"  // immediate self reference uses the old value
                          "SPACED   =   a value with  blanks   # and a comment\n"
                          "HASH = a#b\n"
                          "QUOTED = \"C:\\Program Files\\\"\n"
                          "UNDEF_IMM = [${NOWHERE}]\n");
    ASSERT_EQ(process(f), "");
    // DEFERRED keeps "$(A)" and sees the last A, which is 2. IMMEDIATE substituted A while it was
    // still 1.
    EXPECT_EQ(raw("DEFERRED"), "<$(A)>");
    EXPECT_EQ(value("DEFERRED"), "<2>");
    EXPECT_EQ(raw("IMMEDIATE"), "<1>");
    // '>' appends and '<' prepends, each joined with ';'. On an undefined variable (NEW, FRONT) or
    // an empty one (EMPTY) no separator is added. An empty append (SAME) leaves the value as it
    // was. ':' defines only when the variable is not yet defined (ONCE).
    EXPECT_EQ(value("LIST"), "a;b;c");
    EXPECT_EQ(value("NEW"), "only");
    EXPECT_EQ(value("FRONT"), "first");
    EXPECT_EQ(value("EMPTY"), "x");
    EXPECT_EQ(value("SAME"), "kept");
    EXPECT_EQ(value("ONCE"), "first");
    // The appended piece "${A}3" was expanded immediately to "23", but the earlier "$(A)" stays
    // deferred in the raw text.
    EXPECT_EQ(raw("GROW"), "$(A);23");
    EXPECT_EQ(value("SELF"), "self");
    // Blanks around the value are trimmed, and a '#' after a blank starts a comment. A '#' inside
    // a word (HASH) and double quotes (QUOTED) are kept as written.
    EXPECT_EQ(value("SPACED"), "a value with  blanks");
    EXPECT_EQ(value("HASH"), "a#b");
    EXPECT_EQ(value("QUOTED"), "\"C:\\Program Files\\\"");
    // An undefined immediate reference becomes empty rather than an error, unlike an undefined
    // deferred reference at expansion.
    EXPECT_EQ(value("UNDEF_IMM"), "[]");
}

TEST_F(CfgFileTest, ConditionsEvaluateEveryTestAndOperator) {
    write("present/file.cfg", "");
    // The variables are defined directly in the store, so each condition reads known values
    // without a file defining them.
    ASSERT_EQ(hostCfg_define("DIR", dir.path.string() + "/", HOSTCFG_LEVEL_SYSTEM), HOST_SUCCESS);
    ASSERT_EQ(hostCfg_define("YES", "yes", HOSTCFG_LEVEL_SYSTEM), HOST_SUCCESS);
    ASSERT_EQ(hostCfg_define("ZERO", "0", HOSTCFG_LEVEL_SYSTEM), HOST_SUCCESS);
    ASSERT_EQ(hostCfg_define("EMPTY", "", HOSTCFG_LEVEL_SYSTEM), HOST_SUCCESS);
    ASSERT_EQ(hostCfg_define("TRICKY", "a && b", HOSTCFG_LEVEL_SYSTEM), HOST_SUCCESS);
    const std::pair<const char*, bool> cases[] = {
        {"defined (YES)", true},
        {"defined(NOPE)", false},
        {"!defined (NOPE)", true},
        {"! defined (YES)", false},
        {"defined ($(YES))", false},  // the argument is expanded first: "yes" is not defined
        {"exists ($(DIR)present/file.cfg)", true},
        {"exists ($(DIR)present\\file.cfg)", true},
        {"exists (present/file.cfg)", true},  // relative to the file holding the test
        {"exists ($(DIR)present/*.cfg)", true},
        {"exists ($(DIR)present/*.txt)", false},
        {"!exists ($(DIR)absent.cfg)", true},
        {"exists ($(NOWHERE)present/file.cfg)", false},
        {"$(YES) == \"yes\"", true},
        {"$(YES) == yes", true},
        {"$(YES) != yes", false},
        {"$(YES) == YES", false},
        {"\"$(NOPE)\" == \"\"", true},
        {"$(TRICKY) == \"a && b\"", true},
        {"$(YES)", true},
        {"$(ZERO)", false},
        {"$(EMPTY)", false},
        {"defined (YES) && defined (NOPE)", false},
        {"defined (YES) || defined (NOPE)", true},
        {"defined (NOPE) || defined (YES) && defined (ZERO)", true},
        {"(defined (NOPE) || defined (YES)) && !defined (ZERO)", false},
        {"!(defined (NOPE) || $(ZERO) == 1)", true},
    };
    // The "a && b" case shows that an operator inside an expanded value does not split the
    // condition. A bare value is false when it is "0" or empty. "==" compares case-sensitively,
    // with or without quotes.
    for (auto [condition, want] : cases) {
        // R is removed before each case, so a result left by the previous condition can never be
        // read back as this one's.
        hostCfg_undefine("R", HOSTCFG_LEVEL_SYSTEM);
        std::string f = write("cond.cfg", std::string("%if ") + condition + "\nR = 1\n%else\nR = 0\n%endif\n");
        ASSERT_EQ(process(f), "") << condition;
        EXPECT_EQ(value("R"), want ? "1" : "0") << condition;
    }
}

TEST_F(CfgFileTest, OnlyTheFirstTrueBranchIsReadAndSkippedLinesAreNotExamined) {
    // The skipped first branch holds a missing include, free text and a malformed %if, each of
    // which would fail if examined. Its nested %if/%endif pair must still be counted, or its
    // %endif would close the outer %if early.
    std::string f = write("branches.cfg",
                          "%if defined (NOPE)\n"
                          "  %include /nowhere/missing.cfg\n"
                          "  this line is not read\n"
                          "  %if broken ((( condition\n"
                          "  %endif\n"
                          "  R1 = if\n"
                          "%elif defined (HOME_X)\n"
                          "  R1 = elif-not\n"
                          "%elif !defined (NOPE)\n"
                          "  R1 = elif\n"
                          "%elif defined (NOPE) == oops\n"  // never evaluated: a branch was taken
                          "  R1 = elif-late\n"
                          "%else\n"
                          "  R1 = else\n"
                          "%endif\n"
                          "%ifdef R1\n"
                          "  %ifndef R1\n"
                          "    R2 = wrong\n"
                          "  %else\n"
                          "    R2 = nested-else\n"
                          "  %endif\n"
                          "%endif\n"
                          "%undef R1\n"
                          "%undef NEVER_DEFINED\n");
    // R1 ends undefined through %undef, and %undef of a name never defined is accepted silently.
    ASSERT_EQ(process(f), "");
    EXPECT_EQ(value("R2"), "nested-else");
    EXPECT_FALSE(hostCfg_isDefined("R1"));
}

TEST_F(CfgFileTest, SyntaxErrorsNameFileAndLineAndKeepEarlierDefinitions) {
    const std::tuple<const char*, int, const char*> cases[] = {
        {"%if defined (A)\nB = 1\n", 2, "%if without %endif"},
        {"%if defined (A)\n%ifdef A\n%endif\n", 2, "%if without %endif"},
        {"%bogus thing\n", 2, "unknown directive '%bogus'"},
        {"just some words\n", 2, "expected '=', '>', '<' or ':' after 'just'"},
        {"B\n", 2, "expected '=', '>', '<' or ':' after 'B'"},
        {"1B = 2\n", 2, "expected a variable name or a directive, found '1B = 2'"},
        {"= 2\n", 2, "expected a variable name or a directive, found '= 2'"},
        {"%\n", 2, "missing directive name after '%'"},
        {"%else\n", 2, "%else without %if"},
        {"%endif\n", 2, "%endif without %if"},
        {"%if defined (A)\n%else\n%elif defined (B)\n%endif\n", 4, "%elif after %else"},
        {"%if defined (A)\n%else\n%else\n%endif\n", 4, "%else after %else"},
        {"%if defined (A)\n%endif extra\n", 3, "unexpected text after %endif: 'extra'"},
        {"%if\n%endif\n", 2, "missing condition"},
        {"%if (defined (A)\n%endif\n", 2, "expected ')' but found the end of the line"},
        {"%if defined A\n%endif\n", 2, "expected '(' after 'defined'"},
        {"%if exists (x\n%endif\n", 2, "missing ')' after 'exists ('"},
        {"%if == x\n%endif\n", 2, "expected a condition but found '=='"},
        {"%if a == \n%endif\n", 2, "expected a value after '==' but found the end of the line"},
        {"%if \"open\n%endif\n", 2, "unterminated quoted text in condition"},
        {"%if defined (A) defined (B)\n%endif\n", 2, "unexpected 'defined' in condition"},
        {"%if defined (not a name)\n%endif\n", 2, "'defined' needs a variable name, found 'not a name'"},
        {"%ifdef\n%endif\n", 2, "%ifdef needs a variable name, found ''"},
        {"%undef $x\n", 2, "%undef needs a variable name, found '$x'"},
        {"%lock NOT_DEFINED\n", 2, "cannot lock 'NOT_DEFINED': it is not defined"},
        {"%level Bogus\n", 2, "unknown level 'Bogus'"},
        {"%level Predefined\n", 2, "level 'Predefined' is the host's own and cannot be used in a file"},
        {"%include\n", 2, "%include needs a file"},
        {"%include $(UNDEFINED_DIR)x.cfg\n", 2, "undefined configuration variable 'UNDEFINED_DIR'"},
        {"%include /no/such/dir/*/x.cfg\n", 2, "wildcards are allowed only in the file name: '/no/such/dir/*/x.cfg'"},
        {"A = $(A)x\n", 2, "configuration variable 'A' would refer to itself (A -> A)"},
        {"X = 1\nY = $(X)\nX = $(Y)\n", 4, "configuration variable 'X' would refer to itself (X -> Y -> X)"},
        // An append is checked on its piece: a circle closed by what it adds is refused.
        {"A = a\nA > $(A)\n", 3, "configuration variable 'A' would refer to itself (A -> A)"},
        {"X = 1\nY = $(X)\nX < $(Y)\n", 4, "configuration variable 'X' would refer to itself (X -> Y -> X)"},
    };
    // The store is reset per case because each run stops at its error. BEFORE must survive and
    // AFTER must stay undefined, so nothing past the failing line is applied.
    for (auto [body, line, reason] : cases) {
        hostCfg_reset();
        std::string f = write("bad.cfg", std::string("BEFORE = kept\n") + body + "AFTER = never\n");
        EXPECT_EQ(process(f), f + ":" + std::to_string(line) + ": " + reason) << body;
        EXPECT_EQ(value("BEFORE"), "kept") << body;
        EXPECT_FALSE(hostCfg_isDefined("AFTER")) << body;
    }
}

TEST_F(CfgFileTest, IncludeCyclesAndMissingFilesEndWithAnError) {
    std::string a = write("a.cfg", "A = 1\n%include b.cfg\n");
    std::string b = write("b.cfg", "B = 1\n%include a.cfg\n");
    EXPECT_EQ(process(a), b + ":2: %include cycle: '" + dir.file("a.cfg") + "' is already being read");
    EXPECT_EQ(value("B"), "1");

    std::string self = write("self/only.cfg", "%include *.cfg\n");
    // A wildcard that matches the including file itself counts as a cycle.
    EXPECT_EQ(process(self), self + ":1: %include cycle: '" + self + "' is already being read");

    std::string missing = write("missing.cfg", "X = 1\n%include nothere.cfg\n");
    // An explicit include that is missing is an error, and the system's reason text is appended.
    EXPECT_EQ(process(missing), missing + ":2: cannot read included file '" + dir.file("nothere.cfg") +
                                    "': No such file or directory");
    EXPECT_EQ(process(dir.file("absent.cfg")), dir.file("absent.cfg") + ": cannot read the file: No such file or directory");
    EXPECT_EQ(process(dir.path.string()), dir.path.string() + ": cannot read the file: is a folder, not a file");
    // A wildcard that matches nothing is not an error.
    std::string none = write("none.cfg", "%include nothing/*.cfg\nDONE = 1\n");
    EXPECT_EQ(process(none), "");
    EXPECT_EQ(value("DONE"), "1");

    std::string error;
    // Files cannot be read at the Environment level. The message shows the level as its number,
    // -1.
    EXPECT_EQ(hostCfg_processFile(none, HOSTCFG_LEVEL_ENVIRONMENT, &error), HOST_ERROR);
    EXPECT_EQ(error, none + ": configuration files cannot be read at level -1");
}

TEST_F(CfgFileTest, LockedVariablesIgnoreLaterDefinitionsBelowTheLockWithAWarning) {
    // A lock is set at the level of the file that holds it. Later definitions at that same level
    // are refused with a warning rather than an error, so reading continues.
    std::string site = write("site.cfg",
                             "VERSION = 812\n"
                             "PATHS = a\n"
                             "%lock VERSION\n"
                             "%lock PATHS\n"
                             "VERSION = 813\n");  // refused: the lock is final at its own level
    std::string user = write("user.cfg",
                             "VERSION = 900\n"
                             "PATHS > b\n"
                             "%undef VERSION\n"
                             "OWN = mine\n");
    std::vector<std::string> warnings;
    ASSERT_EQ(process(site, HOSTCFG_LEVEL_SITE, &warnings), "");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], site + ":5: configuration variable 'VERSION' is locked at Site level; its definition at Site level is ignored");
    warnings.clear();
    // In the user file, the redefinition, the append and the %undef of locked variables each add a
    // warning and change nothing. OWN is still defined.
    ASSERT_EQ(process(user, HOSTCFG_LEVEL_USER, &warnings), "");
    EXPECT_EQ(value("VERSION"), "812");
    EXPECT_EQ(value("PATHS"), "a");
    EXPECT_EQ(value("OWN"), "mine");
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_EQ(warnings[0], user + ":1: configuration variable 'VERSION' is locked at Site level; its definition at User level is ignored");
    EXPECT_EQ(warnings[1], user + ":2: configuration variable 'PATHS' is locked at Site level; its definition at User level is ignored");
    EXPECT_EQ(warnings[2], user + ":3: configuration variable 'VERSION' is locked at Site level and cannot be undefined at User level");
    int level = 0;
    // hostCfg_isLocked also reports the level the lock was set at through its second argument.
    EXPECT_TRUE(hostCfg_isLocked("VERSION", &level));
    EXPECT_EQ(level, HOSTCFG_LEVEL_SITE);
    // A more authoritative level may still change it.
    std::string app = write("app.cfg", "VERSION = 814\n");
    ASSERT_EQ(process(app, HOSTCFG_LEVEL_APPLICATION), "");
    EXPECT_EQ(value("VERSION"), "814");
}

TEST_F(CfgFileTest, LevelDirectiveHoldsForTheRestOfItsFileAndWhatItIncludes) {
    write("inc/user.cfg", "INCLUDED = 1\n%level Project\nINNER = 1\n");
    // %level accepts a name in any case ("user") or a number. "2" selects Site here. An included
    // file starts at the level in force where it is included.
    std::string f = write("levels.cfg",
                          "FIRST = 1\n"
                          "%level user\n"
                          "SECOND = 1\n"
                          "%include inc/user.cfg\n"
                          "THIRD = 1\n"
                          "%level 2\n"
                          "FOURTH = 1\n");
    ASSERT_EQ(process(f, HOSTCFG_LEVEL_APPLICATION), "");
    EXPECT_EQ(levelOf("FIRST"), HOSTCFG_LEVEL_APPLICATION);
    EXPECT_EQ(levelOf("SECOND"), HOSTCFG_LEVEL_USER);
    EXPECT_EQ(levelOf("INCLUDED"), HOSTCFG_LEVEL_USER);
    EXPECT_EQ(levelOf("INNER"), HOSTCFG_LEVEL_PROJECT);
    // The included file's own %level affected only the rest of that file and reverted when it
    // ended.
    EXPECT_EQ(levelOf("THIRD"), HOSTCFG_LEVEL_USER);  // the included file's %level ended with it
    EXPECT_EQ(levelOf("FOURTH"), HOSTCFG_LEVEL_SITE);
}

TEST_F(CfgFileTest, IncludeWithALevelReadsThoseFilesAtThatLevel) {
    // A small workspace tree: the system file includes the site files at Site level, each site
    // file includes its workset at Workset level, and one user file; locks hold across them.
    write("ws/Site/10-office.cfg", "OFFICE = north\nVERSION = 812\n%lock VERSION\n"
                                   "%include ../Worksets/*.cfg level WorkSet\nAFTER_WS = site\n");
    write("ws/Site/20-more.cfg", "MORE = 1\n");
    write("ws/Worksets/roads.cfg", "WORKSET = roads\nVERSION = 900\n%include ../User/me.cfg level 6\n");
    write("ws/User/me.cfg", "ME = 1\nOFFICE = mine\n");
    std::string top = write("ws/system.cfg",
                            "ROOT = system\n"
                            "%include \"Site/*.cfg\"   LEVEL   Site\n"
                            "BACK = system\n");
    std::vector<std::string> warnings;
    ASSERT_EQ(process(top, HOSTCFG_LEVEL_SYSTEM, &warnings), "");
    EXPECT_EQ(levelOf("ROOT"), HOSTCFG_LEVEL_SYSTEM);
    EXPECT_EQ(levelOf("MORE"), HOSTCFG_LEVEL_SITE);
    EXPECT_EQ(levelOf("WORKSET"), HOSTCFG_LEVEL_WORKSET);
    EXPECT_EQ(levelOf("ME"), HOSTCFG_LEVEL_USER);
    EXPECT_EQ(levelOf("OFFICE"), HOSTCFG_LEVEL_USER);
    EXPECT_EQ(value("OFFICE"), "mine");
    // The level named on an %include applies only to the files it reads. The including file keeps
    // its own level afterwards.
    EXPECT_EQ(levelOf("AFTER_WS"), HOSTCFG_LEVEL_SITE);  // the level held for the included files only
    EXPECT_EQ(levelOf("BACK"), HOSTCFG_LEVEL_SYSTEM);
    EXPECT_EQ(value("VERSION"), "812");
    ASSERT_EQ(warnings.size(), 1u);
    // The warning keeps the path as built from the include, with "Site/../Worksets" not folded
    // away.
    EXPECT_EQ(warnings[0], dir.file("ws/Site/../Worksets/roads.cfg") +
                               ":2: configuration variable 'VERSION' is locked at Site level; its definition at Workset level is ignored");

    const std::pair<const char*, const char*> bad[] = {
        {"%include x.cfg level Bogus\n", "unknown level 'Bogus'"},
        {"%include x.cfg level predefined\n", "level 'predefined' is the host's own and cannot be used in a file"},
        {"%include level User\n", "%include needs a file"},
    };
    // Bad level names on %include fail with the same reasons as the %level directive. A line
    // holding only the level clause has no file.
    for (auto [body, why] : bad) {
        hostCfg_reset();
        std::string f = write("bad.cfg", body);
        EXPECT_EQ(process(f), f + ":1: " + why) << body;
    }
}

TEST_F(CfgFileTest, LockIsFinalForTheRestOfTheSameFile) {
    // Within one file at one level, the lock refuses the redefinition, the append and the %undef,
    // giving three warnings.
    std::string f = write("lock.cfg", "L = kept\n%lock L\nL = changed\nL > more\n%undef L\n");
    std::vector<std::string> warnings;
    ASSERT_EQ(process(f, HOSTCFG_LEVEL_APPLICATION, &warnings), "");
    EXPECT_EQ(value("L"), "kept");
    EXPECT_EQ(warnings.size(), 3u);
}

TEST_F(CfgFileTest, WindowsLineEndsByteOrderMarkAndBackslashPaths) {
    write("win/inc.cfg", "FROM_INC = yes\r\n");
    // The byte order mark is skipped, "\r\n" is taken as a line end, blanks before the CR are
    // trimmed, and the last line is read without a line end. Backslash paths in exists and
    // %include are resolved relative to the file.
    std::string f = write("win/main.cfg",
                          "\xEF\xBB\xBF# written on another system\r\n"
                          "A = 1\r\n"
                          "%if exists (.\\inc.cfg)\r\n"
                          "%include .\\inc.cfg\r\n"
                          "%endif\r\n"
                          "B = two words \r\n"
                          "C = last");  // no line end at all
    ASSERT_EQ(process(f), "");
    EXPECT_EQ(value("A"), "1");
    EXPECT_EQ(value("FROM_INC"), "yes");
    EXPECT_EQ(value("B"), "two words");
    EXPECT_EQ(value("C"), "last");
    // The file itself may be named with backslashes.
    hostCfg_reset();
    std::string backslashed = f;
    // Every '/' in the absolute path becomes '\\', and the file must still open.
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    std::string error;
    ASSERT_EQ(hostCfg_processFile(backslashed, HOSTCFG_LEVEL_SYSTEM, &error), HOST_SUCCESS) << error;
    EXPECT_EQ(value("FROM_INC"), "yes");
}

TEST_F(CfgFileTest, LinesAreTakenApartWithOffsetsForTheRewriter) {
    // Offsets count from 0. The tab is 0, NAME runs 1 to 4, and '>' is at 7. The value "some
    // value" starts at 10 and has 10 characters, so valueEnd 20 is one past its end. The trailing
    // blanks and comment are outside that span.
    HostCfgLine d = hostCfgFile_parseLine("\tNAME  >  some value   # note");
    EXPECT_EQ(d.kind, HostCfgLineKind::Definition);
    EXPECT_EQ(d.name, "NAME");
    EXPECT_EQ(d.op, '>');
    EXPECT_EQ(d.opPos, 7u);
    EXPECT_EQ(d.valueBegin, 10u);
    EXPECT_EQ(d.valueEnd, 20u);
    EXPECT_EQ(d.value, "some value");
    // The directive name keeps its case as written. The argument keeps its quotes and loses the
    // trailing comment.
    HostCfgLine e = hostCfgFile_parseLine("  %Include  \"a b.cfg\"  # why");
    EXPECT_EQ(e.kind, HostCfgLineKind::Directive);
    EXPECT_EQ(e.directive, "Include");
    EXPECT_EQ(e.argument, "\"a b.cfg\"");
    // A line holding only a comment or only blanks counts as Empty.
    EXPECT_EQ(hostCfgFile_parseLine("   # only a comment").kind, HostCfgLineKind::Empty);
    EXPECT_EQ(hostCfgFile_parseLine(" \t ").kind, HostCfgLineKind::Empty);
}

// ---- rewriting ----------------------------------------------------------------------------

TEST_F(CfgFileTest, RewriteChangesOnlyTheDefinitionsOfTheVariable) {
    // Only lines defining exactly this name are touched. The commented-out line, OTHER_VERSION and
    // the _OLD name stay as they are. The tabbed definition keeps its spacing and comment, with
    // only its value span replaced. The append inside %if becomes a plain '=' definition, since
    // the rewrite does not evaluate conditions. The empty definition gets the value. The byte
    // order mark, the CRLF line ends and the unterminated last line are preserved.
    const std::string before =
        "\xEF\xBB\xBF# Version of the server installation\r\n"
        "#_KESTRALINE_SERVER_VERSION = 700\r\n"
        "OTHER_VERSION = 1   # unrelated\r\n"
        "\t_KESTRALINE_SERVER_VERSION\t=\t812   # set by the installer\r\n"
        "_KESTRALINE_SERVER_VERSION_OLD = 5\r\n"
        "%if defined (X)\r\n"
        "  _KESTRALINE_SERVER_VERSION > 9\r\n"
        "%endif\r\n"
        "_KESTRALINE_SERVER_VERSION =\r\n"
        "\r\n"
        "trailing text without line end";
    const std::string after =
        "\xEF\xBB\xBF# Version of the server installation\r\n"
        "#_KESTRALINE_SERVER_VERSION = 700\r\n"
        "OTHER_VERSION = 1   # unrelated\r\n"
        "\t_KESTRALINE_SERVER_VERSION\t=\t900   # set by the installer\r\n"
        "_KESTRALINE_SERVER_VERSION_OLD = 5\r\n"
        "%if defined (X)\r\n"
        "  _KESTRALINE_SERVER_VERSION = 900\r\n"
        "%endif\r\n"
        "_KESTRALINE_SERVER_VERSION = 900\r\n"
        "\r\n"
        "trailing text without line end";
    std::string f = write("Version", before);
    std::string error;
    ASSERT_EQ(hostCfg_rewriteFileVariableExt(f, "_KESTRALINE_SERVER_VERSION", "900", &error), HOST_SUCCESS) << error;
    EXPECT_EQ(kltest::readFile(f), after);
    // No temporary file is left beside it.
    int entries = 0;
    // Every directory entry other than Version is counted, so any file the rewrite leaves behind
    // fails the check.
    for (auto& e : fs::directory_iterator(dir.path)) entries += e.path().filename() != "Version";
    EXPECT_EQ(entries, 0);
}

TEST_F(CfgFileTest, RewriteAddsAMissingDefinitionWithTheFilesOwnLineEnd) {
    // A missing definition is appended using the file's own line end. CRLF is copied from the
    // existing lines, and LF is used when there are none. A last line without a line end gets one
    // first. A mention inside a comment does not count as a definition, and "$(ROOT)" is written
    // without expansion.
    const std::tuple<const char*, const char*> cases[] = {
        {"", "NEW_VAR = $(ROOT)x y\n"},
        {"A = 1\n", "A = 1\nNEW_VAR = $(ROOT)x y\n"},
        {"A = 1", "A = 1\nNEW_VAR = $(ROOT)x y\n"},
        {"A = 1\r\nB = 2", "A = 1\r\nB = 2\r\nNEW_VAR = $(ROOT)x y\r\n"},
        {"# NEW_VAR = commented\n", "# NEW_VAR = commented\nNEW_VAR = $(ROOT)x y\n"},
    };
    for (auto [before, after] : cases) {
        std::string f = write("add.cfg", before);
        ASSERT_EQ(hostCfg_rewriteFileVariable(f, "NEW_VAR", "$(ROOT)x y"), HOST_SUCCESS) << before;
        EXPECT_EQ(kltest::readFile(f), after) << before;
    }
    // A missing file is created, and what was written reads back.
    std::string created = dir.file("created.cfg");
    ASSERT_EQ(hostCfg_rewriteFileVariable(created, "CREATED", "C:\\Kestraline\\"), HOST_SUCCESS);
    EXPECT_EQ(kltest::readFile(created), "CREATED = C:\\Kestraline\\\n");
    ASSERT_EQ(process(created), "");
    // Reading the created file back keeps the trailing backslash, so the written line parses to
    // the exact value given.
    EXPECT_EQ(raw("CREATED"), "C:\\Kestraline\\");
}

TEST_F(CfgFileTest, RewriteRefusesWhatWouldNotReadBackAndLeavesTheFileAlone) {
    const std::string before = "KEEP = 1\nV = old\n";
    std::string f = write("keep.cfg", before);
    // Each refused value would not read back unchanged. A lone CR counts as a line break. '#' is
    // refused when first or after a blank. A leading or trailing tab counts as a blank. Names are
    // checked too, so a directive cannot be written as a variable.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"V", "two\nlines", "the value of 'V' holds a line break"},
        {"V", "x\r", "the value of 'V' holds a line break"},
        {"V", "a #b", "the value of 'V' holds a comment mark ('#' first or after a blank)"},
        {"V", "#b", "the value of 'V' holds a comment mark ('#' first or after a blank)"},
        {"V", " padded", "the value of 'V' begins or ends with a blank"},
        {"V", "padded\t", "the value of 'V' begins or ends with a blank"},
        {"BAD NAME", "x", "invalid configuration variable name 'BAD NAME'"},
        {"%include", "x", "invalid configuration variable name '%include'"},
    };
    for (auto [name, value, reason] : cases) {
        std::string error;
        EXPECT_EQ(hostCfg_rewriteFileVariableExt(f, name, value, &error), HOST_ERROR) << value;
        EXPECT_EQ(error, reason);
    }
    // Checked after all cases: no refused rewrite modified the file.
    EXPECT_EQ(kltest::readFile(f), before);
    std::string error;
    EXPECT_EQ(hostCfg_rewriteFileVariableExt(dir.file("no/such/folder/x.cfg"), "V", "1", &error), HOST_ERROR);
    // Only the start of the message is fixed, since the system's reason follows it.
    EXPECT_NE(error.find("cannot write '" + dir.file("no/such/folder/x.cfg") + "'"), std::string::npos) << error;
    EXPECT_EQ(hostCfg_rewriteFileVariableExt(dir.path.string(), "V", "1", &error), HOST_ERROR);
    EXPECT_EQ(error, dir.path.string() + ": cannot read the file: is a folder, not a file");
}

// The rewrite goes through the symbolic link to its target, and the link stays a link. The 0640
// permissions of the target are kept.
TEST_F(CfgFileTest, RewriteKeepsPermissionsAndWritesThroughALink) {
    std::string target = write("real/site.cfg", "V = 1\n");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    std::string link = dir.file("link.cfg");
    fs::create_symlink(target, link);
    ASSERT_EQ(hostCfg_rewriteFileVariable(link, "V", "2"), HOST_SUCCESS);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(kltest::readFile(target), "V = 2\n");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // 07777 masks off the file-type bits of st_mode, leaving the permission, set-id and sticky
    // bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(CfgFileTest, AFailureLeavesItsErrorNumber) {
    std::string good = write("good.cfg", "A = 1\n");
    std::string missingInclude = write("inc.cfg", "%include nothing-here.cfg\n");
    std::string syntax = write("syntax.cfg", "not a definition\n");
    // The error number is errno for file failures, including a missing include (ENOENT) and a
    // folder (EISDIR). Syntax errors and an empty path get their own codes, and a successful read
    // leaves 0.
    const std::pair<std::string, int> cases[] = {
        {good, 0},
        {dir.file("absent.cfg"), ENOENT},
        {missingInclude, ENOENT},
        {dir.path.string(), EISDIR},
        {syntax, HOSTCFG_ERROR_SYNTAX},
        {"", HOSTCFG_ERROR_ARGUMENT},
    };
    for (const auto& [file, number] : cases) {
        std::string error;
        // The return code is ignored here. Each case checks only the error number left by its own
        // call.
        hostCfg_processFile(file, HOSTCFG_LEVEL_SITE, &error);
        EXPECT_EQ(hostCfg_lastFileError(), number) << file << ": " << error;
    }
}
