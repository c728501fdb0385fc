// The variable table: levels, definitions, expansion, locks, the session's predefined variables
// and the listing.
#include <gtest/gtest.h>

#include "host/hostCfg.h"
#include "host/hostStatus.h"

#include <chrono>
#include <cstdlib>
#include <optional>

namespace {

// Resets the variable table before and after each test so definitions and locks do not carry
// between tests.
struct CfgTest : ::testing::Test {
    void SetUp() override { hostCfg_reset(); }
    void TearDown() override { hostCfg_reset(); }
};

// Returns the expanded value and records a failure (naming the variable) if the lookup fails.
std::string expanded(const std::string& name) {
    std::string v;
    EXPECT_EQ(hostCfg_getVariable(name, &v, true), HOST_SUCCESS) << name;
    return v;
}

// Sets (or removes, with nullopt) an environment variable for one scope.
struct EnvOverride {
    std::string name;
    // Empty when the variable was absent, so the destructor unsets it rather than setting it to an
    // empty string.
    std::optional<std::string> old;
    EnvOverride(const std::string& n, const std::optional<std::string>& value) : name(n) {
        if (const char* o = std::getenv(n.c_str())) old = o;
        if (value) setenv(n.c_str(), value->c_str(), 1);
        else unsetenv(n.c_str());
    }
    // Restores the earlier value, or removes the variable if it was absent before.
    ~EnvOverride() {
        if (old) setenv(name.c_str(), old->c_str(), 1);
        else unsetenv(name.c_str());
    }
};

}  // namespace

// Levels run from -2 to 6. Each name parses back to its number, as does the number written as
// text, and names match without regard to case. Padded, partial, empty and out-of-range input is
// refused, and hostCfg_levelName returns "Unknown" for -3 and 7.
TEST_F(CfgTest, LevelNamesAndTheirParsing) {
    const std::pair<int, const char*> levels[] = {
        {-2, "Predefined"}, {-1, "System Environment"}, {0, "System"}, {1, "Application"},
        {2, "Site"},        {3, "Project"},            {4, "Workset"}, {5, "Role"}, {6, "User"}};
    for (auto [level, name] : levels) {
        EXPECT_STREQ(hostCfg_levelName(level), name);
        int parsed = 99;
        EXPECT_EQ(hostCfg_levelFromName(name, &parsed), HOST_SUCCESS) << name;
        EXPECT_EQ(parsed, level);
        EXPECT_EQ(hostCfg_levelFromName(std::to_string(level), &parsed), HOST_SUCCESS);
        EXPECT_EQ(parsed, level);
    }
    int parsed = 99;
    EXPECT_EQ(hostCfg_levelFromName("system environment", &parsed), HOST_SUCCESS);
    EXPECT_EQ(parsed, -1);
    EXPECT_EQ(hostCfg_levelFromName("uSeR", &parsed), HOST_SUCCESS);
    EXPECT_EQ(parsed, 6);
    for (const char* bad : {"", "Unknown", "7", "-3", "Users", " User"})
        EXPECT_EQ(hostCfg_levelFromName(bad, &parsed), HOST_ERROR) << bad;
    EXPECT_STREQ(hostCfg_levelName(7), "Unknown");
    EXPECT_STREQ(hostCfg_levelName(-3), "Unknown");
}

// Values are stored raw and expanded at lookup, in both $(X) and ${X} forms, so redefining ROOT
// changes CFG's expansion without redefining CFG.
TEST_F(CfgTest, RawAndExpandedValuesFollowTheCurrentDefinitions) {
    ASSERT_EQ(hostCfg_define("ROOT", "/srv/a/", HOSTCFG_LEVEL_SITE), HOST_SUCCESS);
    ASSERT_EQ(hostCfg_define("CFG", "$(ROOT)Config/${NAME}.cfg", HOSTCFG_LEVEL_APPLICATION), HOST_SUCCESS);
    ASSERT_EQ(hostCfg_define("NAME", "Global", HOSTCFG_LEVEL_USER), HOST_SUCCESS);
    std::string raw;
    ASSERT_EQ(hostCfg_getVariable("CFG", &raw, false), HOST_SUCCESS);
    EXPECT_EQ(raw, "$(ROOT)Config/${NAME}.cfg");
    EXPECT_EQ(expanded("CFG"), "/srv/a/Config/Global.cfg");
    // A later definition changes every value that refers to it.
    ASSERT_EQ(hostCfg_define("ROOT", "/mnt/b/", HOSTCFG_LEVEL_PROJECT), HOST_SUCCESS);
    // Redefining ROOT at Project level replaced the Site definition, and hostCfg_find now reports
    // the Project level.
    EXPECT_EQ(expanded("CFG"), "/mnt/b/Config/Global.cfg");
    HostCfgVariable v;
    ASSERT_EQ(hostCfg_find("ROOT", &v), HOST_SUCCESS);
    EXPECT_EQ(v.level, HOSTCFG_LEVEL_PROJECT);

    // Undefined variables: an error from getVariable and from the strict expansion, nothing in
    // the lenient one.
    std::string out = "unchanged", error;
    // A failed lookup leaves the output string as it was.
    EXPECT_EQ(hostCfg_getVariable("NOPE", &out, false), HOST_ERROR);
    EXPECT_EQ(hostCfg_getVariable("NOPE", &out, true), HOST_ERROR);
    EXPECT_EQ(out, "unchanged");
    EXPECT_EQ(hostCfg_expand("x$(NOPE)y", &out, &error), HOST_ERROR);
    EXPECT_EQ(error, "undefined configuration variable 'NOPE'");
    // The lenient form drops an undefined reference: "x$(NOPE)y" gives "xy".
    EXPECT_EQ(hostCfg_expandExt("x$(NOPE)y", &out, &error, false), HOST_SUCCESS);
    EXPECT_EQ(out, "xy");
    // A definition may refer to an undefined variable; it expands to "[]" until NOPE is defined.
    ASSERT_EQ(hostCfg_define("HOLE", "[$(NOPE)]", HOSTCFG_LEVEL_USER), HOST_SUCCESS);
    EXPECT_EQ(expanded("HOLE"), "[]");

    // Text that only looks like a reference stays as written.
    const std::pair<const char*, const char*> literal[] = {
        {"cost $5", "cost $5"},           {"$(not a name)", "$(not a name)"},
        {"$(ROOT", "$(ROOT"},             {"$(ROOT}", "$(ROOT}"},
        {"$$(NAME)", "$Global"},          {"${1X}", "${1X}"},
        {"end$", "end$"},                 {"$(NAME)$(NAME)", "GlobalGlobal"},
    };
    // Only a well-formed reference with a valid name and a matching close bracket expands. In
    // "$$(NAME)" the first $ is not followed by a bracket and stays as text, and the second $
    // expands NAME, giving "$Global"; a name starting with a digit stays literal.
    for (auto [text, want] : literal) {
        ASSERT_EQ(hostCfg_expand(text, &out, &error), HOST_SUCCESS) << text << ": " << error;
        EXPECT_EQ(out, want) << text;
    }
}

// Cycles are refused at definition time, and the error lists the reference chain. For example, D
// -> B -> C -> D is found because B refers to C and C to D. A refused definition leaves the old
// value, or leaves the name undefined.
TEST_F(CfgTest, DefinitionsThatWouldReferToThemselvesAreRefused) {
    std::string error;
    ASSERT_EQ(hostCfg_define("A", "start", HOSTCFG_LEVEL_SYSTEM), HOST_SUCCESS);
    EXPECT_EQ(hostCfg_defineExt("A", "$(A)x", HOSTCFG_LEVEL_SYSTEM, &error), HOST_ERROR);
    EXPECT_EQ(error, "configuration variable 'A' would refer to itself (A -> A)");
    EXPECT_EQ(expanded("A"), "start");  // the refused definition changed nothing

    ASSERT_EQ(hostCfg_define("B", "$(C)", HOSTCFG_LEVEL_SYSTEM), HOST_SUCCESS);
    ASSERT_EQ(hostCfg_define("C", "$(D)-", HOSTCFG_LEVEL_SYSTEM), HOST_SUCCESS);
    EXPECT_EQ(hostCfg_defineExt("D", "${B}", HOSTCFG_LEVEL_SYSTEM, &error), HOST_ERROR);
    EXPECT_EQ(error, "configuration variable 'D' would refer to itself (D -> B -> C -> D)");
    EXPECT_FALSE(hostCfg_isDefined("D"));
    ASSERT_EQ(hostCfg_define("D", "end", HOSTCFG_LEVEL_SYSTEM), HOST_SUCCESS);
    EXPECT_EQ(expanded("B"), "end-");
}

// Expansions stop with an error at 1048576 characters (2^20); forty doubling levels over "ab"
// would need 2^41.
TEST_F(CfgTest, RunawayExpansionsEndWithAnError) {
    // Each variable doubles the next: 2^40 characters if nothing stopped it.
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(hostCfg_define("V" + std::to_string(i),
                                 "$(V" + std::to_string(i + 1) + ")$(V" + std::to_string(i + 1) + ")",
                                 HOSTCFG_LEVEL_SYSTEM),
                  HOST_SUCCESS);
    // The chain ends here; with a non-empty end the expansion exceeds the limit.
    ASSERT_EQ(hostCfg_define("V40", "ab", HOSTCFG_LEVEL_SYSTEM), HOST_SUCCESS);
    std::string out, error;
    EXPECT_EQ(hostCfg_expand("$(V0)", &out, &error), HOST_ERROR);
    EXPECT_EQ(error, "expansion is longer than 1048576 characters");
    EXPECT_EQ(hostCfg_getVariable("V0", &out, true), HOST_ERROR);
    // With an empty end the same tree expands to nothing, at once.
    ASSERT_EQ(hostCfg_define("V40", "", HOSTCFG_LEVEL_SYSTEM), HOST_SUCCESS);
    EXPECT_EQ(hostCfg_expand("[$(V0)]", &out, &error), HOST_SUCCESS);
    EXPECT_EQ(out, "[]");

    // A chain deeper than the host follows.
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(hostCfg_define("W" + std::to_string(i), "$(W" + std::to_string(i + 1) + ")",
                                 HOSTCFG_LEVEL_SYSTEM),
                  HOST_SUCCESS);
    // A lenient expansion from W0 follows 300 links and fails on nesting depth; from W100 it
    // follows 200 links (W300 is undefined and expands to nothing) and succeeds, so the depth
    // limit lies between those two counts.
    EXPECT_EQ(hostCfg_expandExt("$(W0)", &out, &error, false), HOST_ERROR);
    EXPECT_NE(error.find("nested references"), std::string::npos) << error;
    EXPECT_EQ(hostCfg_expandExt("$(W100)", &out, &error, false), HOST_SUCCESS);
}

// A lock at level L refuses defining and undefining at L and at every higher-numbered level (Site
// is 2, Project 3, User 6). Lower-numbered levels such as Application (1) and System (0) may still
// change or remove the variable. When two locks are set, the lower-numbered one is kept. A name
// that is not defined cannot be locked.
TEST_F(CfgTest, LockedVariablesKeepTheirValueBelowTheLockLevel) {
    ASSERT_EQ(hostCfg_define("VERSION", "812", HOSTCFG_LEVEL_SITE), HOST_SUCCESS);
    int level = 99;
    EXPECT_FALSE(hostCfg_isLocked("VERSION", &level));
    ASSERT_EQ(hostCfg_lock("VERSION", HOSTCFG_LEVEL_SITE), HOST_SUCCESS);
    EXPECT_TRUE(hostCfg_isLocked("VERSION", &level));
    EXPECT_EQ(level, HOSTCFG_LEVEL_SITE);

    std::string error;
    EXPECT_EQ(hostCfg_defineExt("VERSION", "900", HOSTCFG_LEVEL_USER, &error), HOST_ERROR);
    EXPECT_EQ(error, "configuration variable 'VERSION' is locked at Site level and cannot be redefined at User level");
    EXPECT_EQ(hostCfg_undefineExt("VERSION", HOSTCFG_LEVEL_PROJECT, &error), HOST_ERROR);
    EXPECT_EQ(error, "configuration variable 'VERSION' is locked at Site level and cannot be undefined at Project level");
    EXPECT_EQ(expanded("VERSION"), "812");

    // The lock's own level may not change it either; only the levels above it may, and the
    // lock stays.
    EXPECT_EQ(hostCfg_defineExt("VERSION", "813", HOSTCFG_LEVEL_SITE, &error), HOST_ERROR);
    EXPECT_EQ(error, "configuration variable 'VERSION' is locked at Site level and cannot be redefined at Site level");
    EXPECT_EQ(hostCfg_undefine("VERSION", HOSTCFG_LEVEL_SITE), HOST_ERROR);
    EXPECT_EQ(expanded("VERSION"), "812");
    EXPECT_EQ(hostCfg_define("VERSION", "814", HOSTCFG_LEVEL_APPLICATION), HOST_SUCCESS);
    EXPECT_EQ(expanded("VERSION"), "814");
    EXPECT_TRUE(hostCfg_isLocked("VERSION", &level));
    EXPECT_EQ(level, HOSTCFG_LEVEL_SITE);
    // Of two locks the more authoritative holds.
    ASSERT_EQ(hostCfg_lock("VERSION", HOSTCFG_LEVEL_USER), HOST_SUCCESS);
    ASSERT_EQ(hostCfg_lock("VERSION", HOSTCFG_LEVEL_APPLICATION), HOST_SUCCESS);
    EXPECT_TRUE(hostCfg_isLocked("VERSION", &level));
    EXPECT_EQ(level, HOSTCFG_LEVEL_APPLICATION);

    EXPECT_EQ(hostCfg_lock("UNDEFINED", HOSTCFG_LEVEL_SITE), HOST_ERROR);
    EXPECT_FALSE(hostCfg_isLocked("UNDEFINED", &level));
    // Undefining at an allowed level removes the variable and its lock.
    ASSERT_EQ(hostCfg_undefine("VERSION", HOSTCFG_LEVEL_SYSTEM), HOST_SUCCESS);
    EXPECT_FALSE(hostCfg_isLocked("VERSION", &level));
    EXPECT_EQ(hostCfg_undefine("VERSION", HOSTCFG_LEVEL_SYSTEM), HOST_ERROR);
}

// A name must start with a letter or underscore and contain only letters, digits and underscores;
// levels 7 and -3 are refused.
TEST_F(CfgTest, DefinitionsCheckNameAndLevel) {
    std::string error;
    for (const char* bad : {"", "1ABC", "A-B", "A B", "$(X)", "A.B"}) {
        EXPECT_EQ(hostCfg_defineExt(bad, "v", HOSTCFG_LEVEL_USER, &error), HOST_ERROR) << bad;
        EXPECT_EQ(error, std::string("invalid configuration variable name '") + bad + "'");
    }
    for (const char* good : {"_USTN_APPL", "a", "A1_b2", "_"})
        EXPECT_EQ(hostCfg_define(good, "v", HOSTCFG_LEVEL_USER), HOST_SUCCESS) << good;
    EXPECT_EQ(hostCfg_defineExt("OK", "v", 7, &error), HOST_ERROR);
    EXPECT_EQ(error, "invalid configuration level 7");
    EXPECT_EQ(hostCfg_define("OK", "v", -3), HOST_ERROR);
    // Names are case-sensitive.
    ASSERT_EQ(hostCfg_define("Mixed", "1", HOSTCFG_LEVEL_USER), HOST_SUCCESS);
    EXPECT_FALSE(hostCfg_isDefined("MIXED"));
}

// hostCfg_initSession clears earlier definitions and rebuilds the table. The predefined folders
// sit at level -2, with a trailing slash added to the root and the temporary folder. APPDATA takes
// XDG_DATA_HOME without its trailing slash. Environment variables sit at -1. The MSDIR environment
// value is ignored in favour of the predefined one, and KL_TEST_FROM_ENV's "$(MSDIR)bin" expands
// against it to the root plus "bin".
TEST_F(CfgTest, SessionDefinesTheEnvironmentAndThePredefinedFolders) {
    EnvOverride home("HOME", "/home/drafter");
    EnvOverride tmp("TMPDIR", "/var/tmp/kl");
    EnvOverride data("XDG_DATA_HOME", "/data/drafter/");
    EnvOverride own("KL_TEST_FROM_ENV", "$(MSDIR)bin");
    EnvOverride spoof("MSDIR", "/elsewhere/");
    ASSERT_EQ(hostCfg_define("LEFTOVER", "x", HOSTCFG_LEVEL_USER), HOST_SUCCESS);

    ASSERT_EQ(hostCfg_initSession("/opt/kestraline"), HOST_SUCCESS);
    EXPECT_FALSE(hostCfg_isDefined("LEFTOVER"));
    const std::tuple<const char*, int, const char*> want[] = {
        {"MSDIR", -2, "/opt/kestraline/"},
        {"_USTN_APPL", -2, "/opt/kestraline/config/appl/"},
        {"MS_TEMP", -2, "/var/tmp/kl/"},
        {"APPDATA", -2, "/data/drafter"},
        {"HOME", -1, "/home/drafter"},
        {"KL_TEST_FROM_ENV", -1, "/opt/kestraline/bin"},
    };
    for (auto [name, level, value] : want) {
        HostCfgVariable v;
        ASSERT_EQ(hostCfg_find(name, &v), HOST_SUCCESS) << name;
        EXPECT_EQ(v.level, level) << name;
        EXPECT_EQ(v.expanded, value) << name;
    }

    // XDG_DATA_HOME counts only as an absolute path; TMPDIR falls back to /tmp.
    {
        // A relative XDG_DATA_HOME falls back to HOME plus "/.local/share". A root that already
        // ends in a slash does not get a second one.
        EnvOverride relative("XDG_DATA_HOME", "relative/data");
        EnvOverride noTmp("TMPDIR", std::nullopt);
        ASSERT_EQ(hostCfg_initSession("/opt/kestraline/"), HOST_SUCCESS);
        EXPECT_EQ(expanded("APPDATA"), "/home/drafter/.local/share");
        EXPECT_EQ(expanded("MS_TEMP"), "/tmp/");
        EXPECT_EQ(expanded("MSDIR"), "/opt/kestraline/");
    }
    // An empty install root is refused.
    EXPECT_EQ(hostCfg_initSession(""), HOST_ERROR);
}

// hostCfg_list filters with a wildcard matched without regard to case and sorts names the same
// way, so "kl_c" comes after "KL_B". Each entry carries the raw and expanded value, the level, any
// lock, and the file and line given to hostCfg_defineExt.
TEST_F(CfgTest, ListingIsSortedAndFilteredWithoutRegardToCase) {
    ASSERT_EQ(hostCfg_define("KL_B", "$(KL_A)/b", HOSTCFG_LEVEL_SITE), HOST_SUCCESS);
    ASSERT_EQ(hostCfg_define("KL_A", "a", HOSTCFG_LEVEL_USER), HOST_SUCCESS);
    // The extra arguments are the error output (nullptr here), then the source file and line that
    // the listing reports.
    ASSERT_EQ(hostCfg_defineExt("kl_c", "c", HOSTCFG_LEVEL_PROJECT, nullptr, "/x/site.cfg", 12), HOST_SUCCESS);
    ASSERT_EQ(hostCfg_define("OTHER", "o", HOSTCFG_LEVEL_USER), HOST_SUCCESS);
    ASSERT_EQ(hostCfg_lock("KL_B", HOSTCFG_LEVEL_SITE), HOST_SUCCESS);

    auto list = hostCfg_list("kl_*");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "KL_A");
    EXPECT_EQ(list[1].name, "KL_B");
    EXPECT_EQ(list[1].value, "$(KL_A)/b");
    EXPECT_EQ(list[1].expanded, "a/b");
    EXPECT_EQ(list[1].level, HOSTCFG_LEVEL_SITE);
    EXPECT_TRUE(list[1].locked);
    EXPECT_EQ(list[1].lockLevel, HOSTCFG_LEVEL_SITE);
    EXPECT_FALSE(list[0].locked);
    EXPECT_EQ(list[2].name, "kl_c");
    EXPECT_EQ(list[2].file, "/x/site.cfg");
    EXPECT_EQ(list[2].line, 12);
    EXPECT_EQ(hostCfg_list().size(), 4u);
    // "?L_?" matches KL_A, KL_B and kl_c but not OTHER, whose second letter is not L.
    EXPECT_EQ(hostCfg_list("?L_?").size(), 3u);
    EXPECT_TRUE(hostCfg_list("nothing*").empty());
}

// "*" matches any run of characters, including none, and "?" matches exactly one. Letters match
// without regard to case, and the pattern must cover the whole text.
TEST(CfgWildcard, MatchesStarsAndSingleCharactersWithoutRegardToCase) {
    // The last case has many stars over a long text that contains no "b"; it must still finish and
    // return false.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"*", "", true},           {"*", "anything", true},    {"", "", true},
        {"", "a", false},          {"a*", "ABC", true},        {"*c", "abC", true},
        {"a?c", "abc", true},      {"a?c", "ac", false},       {"*.cfg", "Site.CFG", true},
        {"*.cfg", "site.cfg.bak", false}, {"a*b*c", "aXbYbZc", true}, {"a*b*c", "aXbYbZ", false},
        {"**x", "x", true},        {"?", "", false},           {"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
    };
    for (auto [pattern, text, want] : cases)
        EXPECT_EQ(hostCfg_matchWildcard(pattern, text), want) << pattern << " vs " << text;
}
