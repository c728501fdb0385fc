// Scale definition files: names and ratios, unit systems, the standard-scale placeholder, and
// the errors that name the file and line.
#include <gtest/gtest.h>

#include "host/hostCfg.h"
#include "host/hostScaleDef.h"
#include "host/hostStatus.h"
#include "support/testSupport.h"

TEST(HostScaleDef, ReadsScalesForTheUnitSystem) {
    kltest::TempDir dir;
    std::string path = dir.file("scales.def");
    // Besides the data lines, the file has leading bytes, a comment line and a blank line, none of
    // which yields a scale. A line with no third field belongs to every unit system, and the last
    // line lists two systems separated by a comma and a blank.
    kltest::writeFile(path,
                      "\xEF\xBB\xBF# site scales\n"
                      "\n"
                      "1:100; 100\n"
                      "Detail;1:5;metric\n"
                      "Quarter inch;48;english\n"
                      "_[SYSTEM]_;1:250\n"
                      "_[SYSTEM]_;333\n"
                      "Ma\xC3\x9Fstab 1:20;20;metric, english\n");
    // The empty system returns every scale, while a named system drops lines tagged only with the
    // other system. The second placeholder line, ratio 333, appears in no list.
    struct Case {
        const char* system;
        std::vector<std::string> names;
    } cases[] = {
        {"metric", {"1:100", "Detail", "1:250", "Ma\xC3\x9F" "stab 1:20"}},
        {"english", {"1:100", "Quarter inch", "1:250", "Ma\xC3\x9F" "stab 1:20"}},
        {"", {"1:100", "Detail", "Quarter inch", "1:250", "Ma\xC3\x9F" "stab 1:20"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        std::vector<HostScaleDef> defs;
        std::string err;
        ASSERT_EQ(hostScaleDef_read(path, c.system, defs, &err), HOST_SUCCESS) << err;
        std::vector<std::string> names;
        for (const auto& d : defs) names.push_back(d.name);
        EXPECT_EQ(names, c.names);
    }
    std::vector<HostScaleDef> defs;
    // A null error pointer is accepted. defs[1] is Detail, whose '1:5' gives factor 5 and
    // factorText '5'; the blank after the first line's semicolon is gone from '100'.
    hostScaleDef_read(path, "metric", defs, nullptr);
    ASSERT_EQ(defs.size(), 4u);
    EXPECT_EQ(defs[1].factor, 5);
    EXPECT_EQ(defs[1].factorText, "5");
    EXPECT_EQ(defs[0].factorText, "100");
}

TEST(HostScaleDef, BadFilesAreRefusedWithTheirLine) {
    kltest::TempDir dir;
    struct Case {
        const char* text;
        const char* error;  // after the path
    } cases[] = {
        {"1:100;100\nBroken\n", ":2: a scale needs a name and a ratio"},
        {";100\n", ":1: a scale needs a name and a ratio"},
        {"Half;0\n", ":1: ratio '0' is not a positive number"},
        {"Half;-2\n", ":1: ratio '-2' is not a positive number"},
        {"Half;abc\n", ":1: ratio 'abc' is not a positive number"},
        {"Half;1:0\n", ":1: ratio '1:0' is not a positive number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string path = dir.file("bad.def");
        kltest::writeFile(path, c.text);
        // The vector starts with one entry, so the size check shows that a refused file leaves the
        // caller's list as it was.
        std::vector<HostScaleDef> defs = {{"keep", 1, "1"}};
        std::string err;
        EXPECT_EQ(hostScaleDef_read(path, "", defs, &err), HOST_ERROR);
        // Each error is the path, the line number counted from 1, and the message, joined by
        // colons.
        EXPECT_EQ(err, path + c.error);
        EXPECT_EQ(defs.size(), 1u);  // untouched
    }
    std::vector<HostScaleDef> defs;
    std::string err;
    EXPECT_EQ(hostScaleDef_read(dir.file("missing.def"), "", defs, &err), HOST_ERROR);
    // A file that cannot be read gets no line number in its message.
    EXPECT_EQ(err, "cannot read scale definitions '" + dir.file("missing.def") + "'");
}

TEST(HostScaleDef, UnitSystemsAndTheConfiguredFile) {
    // Unit names match regardless of case, and an unknown unit maps to 'general'.
    EXPECT_EQ(hostScaleDef_unitSystem("m"), "metric");
    EXPECT_EQ(hostScaleDef_unitSystem("MM"), "metric");
    EXPECT_EQ(hostScaleDef_unitSystem("ft"), "english");
    EXPECT_EQ(hostScaleDef_unitSystem("furlong"), "general");

    // Resetting the configuration first makes sure MS_CUSTOMSCALEDEF is undefined, and resetting
    // again at the end keeps the definition out of later tests.
    hostCfg_reset();
    std::vector<HostScaleDef> defs;
    std::string err;
    EXPECT_EQ(hostScaleDef_readForModel(nullptr, defs, &err), HOST_ERROR);
    EXPECT_EQ(err, "MS_CUSTOMSCALEDEF is not defined");
    kltest::TempDir dir;
    kltest::writeFile(dir.file("s.def"), "A;2\n");
    ASSERT_EQ(hostCfg_define("MS_CUSTOMSCALEDEF", dir.file("s.def"), 0), HOST_SUCCESS);
    ASSERT_EQ(hostScaleDef_readForModel(nullptr, defs, &err), HOST_SUCCESS) << err;
    ASSERT_EQ(defs.size(), 1u);
    EXPECT_EQ(defs[0].factor, 2);
    hostCfg_reset();
}
