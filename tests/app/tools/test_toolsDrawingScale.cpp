// The drawing scale: its sources in their priority, border-sheet references, multi-scale
// normalising, the allowed values and defaults, setting and publishing, the tolerance, the
// prompt on open and the reference events.
#include <cmath>
#include <gtest/gtest.h>

#include "app/ground/comConfig.h"
#include "app/ground/mainCommandTable.h"
#include "app/ground/mainSettings.h"
#include "app/log/mainMode.h"
#include "app/tools/dgnData.h"
#include "app/tools/tools.h"
#include "app/tools/toolsDrawingScale.h"
#include "host/hostCfg.h"
#include "host/hostDgn.h"
#include "host/hostDgnJson.h"
#include "host/hostDgnProps.h"
#include "host/hostKeyinQueue.h"
#include "host/hostModel.h"
#include "host/hostStatus.h"
#include "host/hostUi.h"
#include "pqlib/pqStatus.h"
#include "support/testSupport.h"

namespace {

// Shorthand for the drawing-scale state in the global settings; the functions under test leave
// their results there, so the tests read them through it.
auto& ds() { return gSettings.tools.toolsDrawingScale; }

// A design whose model "Plan" may reference border sheets (border.kdgn, model "Sheet") at the
// scales given; the session is opened on it.
struct Drawing {
    kltest::TempDir dir;
    HostModelRef* plan = nullptr;
    // Three files are imported: border.kdgn with the model Sheet, other.kdgn with the model Other,
    // and d.kdgn whose model Plan always references other.kdgn at scale 7 and then border.kdgn
    // once per given scale; other.kdgn is not named by any border list configured in these tests.
    explicit Drawing(std::vector<double> borderScales, const std::string& planExtra = "") {
        std::string err;
        EXPECT_EQ(hostDgnJson_importText(R"({"models":[{"name":"Sheet","elements":[]}]})", "b.json",
                                         dir.file("border.kdgn"), false, &err),
                  HOST_SUCCESS)
            << err;
        EXPECT_EQ(hostDgnJson_importText(R"({"models":[{"name":"Other","elements":[]}]})", "o.json",
                                         dir.file("other.kdgn"), false, &err),
                  HOST_SUCCESS)
            << err;
        std::string refs = R"({"file":"other.kdgn","scale":7})";
        for (double s : borderScales)
            refs += R"(,{"file":"border.kdgn","model":"Sheet","scale":)" + std::to_string(s) + "}";
        // planExtra is pasted after the references array inside the Plan object, so it must begin
        // with a comma, as the annotation test's text does.
        std::string json = R"({"models":[{"name":"Plan","elements":[],"references":[)" + refs + "]" + planExtra + "}]}";
        EXPECT_EQ(hostDgnJson_importText(json, "d.json", dir.file("d.kdgn"), false, &err), HOST_SUCCESS) << err;
        EXPECT_EQ(hostDgn_openSession(dir.file("d.kdgn"), false, &err), HOST_SUCCESS) << err;
        // The active model is Plan, the only model of d.kdgn.
        plan = hostModel_getActive();
    }
    // Closing in the destructor is why the tests open each Drawing in its own block: one session
    // is closed before the next opens.
    ~Drawing() { hostDgn_closeSession(); }
};

class ToolsDrawingScale : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override {
        reset();
        hostUi_reset();
        hostKeyin_clearQueue();
        mainMode_setGraphics(false);
    }
    // Frees the loaded variables, clears the host configuration and reapplies the defaults, so no
    // variable or scale from an earlier test or loop case remains.
    void reset() {
        comConfig_freeVariables(&gSettings);
        hostCfg_reset();
        mainSettings_applyDefaults(&gSettings, "");
    }
    // Defines configuration variables and reads them as the load sequence does.
    void configure(const std::vector<std::pair<std::string, std::string>>& vars) {
        for (const auto& [name, value] : vars) ASSERT_EQ(hostCfg_define(name, value, HOSTCFG_LEVEL_SITE), HOST_SUCCESS);
        comConfig_freeVariables(&gSettings);
        // Rereading is needed because the tool is handed the copies in gSettings.cfg, such as the
        // border-sheet list, rather than the host variables.
        comConfig_getVariables(&gSettings);
    }
    int determine(double* scale, std::string* multi, bool prompt = false) {
        // Runs the whole source search with the loaded border-sheet list and the active model,
        // without the prompt unless asked.
        return toolsDrawingScale_get(scale, multi, gSettings.cfg.pBorderSheets, prompt, hostModel_getActive());
    }
};

}  // namespace

TEST_F(ToolsDrawingScale, SavedScaleComesBeforeTheBorderSheet) {
    configure({{"_KESTRALINE_BORDERSHEETS", "border.kdgn"}});
    Drawing d({50});
    // Saved 20 in the design file and a border sheet at 50: the saved scale wins, yet the border
    // scale is still recorded in ScaleFromRef.
    ASSERT_EQ(dgnData_storeDrawingScaleInDGN(20), PQLIB_SUCCESS);
    double scale = 0;
    EXPECT_EQ(determine(&scale, nullptr), PQLIB_SUCCESS);
    EXPECT_EQ(scale, 20);
    EXPECT_EQ(ds().DrawingScaleSource, TOOLSDS_SOURCE_DGN);
    EXPECT_EQ(ds().ScaleFromRef, 50);

    ASSERT_EQ(toolsDrawingScale_deleteScale(), PQLIB_SUCCESS);
    EXPECT_EQ(determine(&scale, nullptr), PQLIB_SUCCESS);
    // With the saved record deleted the border reference supplies 50, and the scale is published
    // with five decimals.
    EXPECT_EQ(scale, 50);
    EXPECT_EQ(ds().DrawingScaleSource, TOOLSDS_SOURCE_BORDERREF);
    std::string published;
    ASSERT_EQ(hostCfg_getVariable("KESTRALINE_DRAWING_SCALE", &published, true), HOST_SUCCESS);
    EXPECT_EQ(published, "50.00000");
}

TEST_F(ToolsDrawingScale, OneAndTwoBorderReferences) {
    // The list may name the model after the file; a list naming only the file, as in the other
    // tests, also matches.
    configure({{"_KESTRALINE_BORDERSHEETS", "border.kdgn, Sheet"}});
    {
        Drawing d({50});
        double scale = 0;
        std::string multi;
        // The return value is the number of border references found; with one, the multi-scale
        // text stays empty and MultiScale is 0.
        EXPECT_EQ(toolsDrawingScale_readBorderRef(&scale, &multi, gSettings.cfg.pBorderSheets, d.plan), 1);
        EXPECT_EQ(scale, 50);
        EXPECT_EQ(multi, "");
        EXPECT_EQ(determine(&scale, &multi), PQLIB_SUCCESS);
        EXPECT_EQ(ds().MultiScale, 0);
    }
    {
        Drawing d({50, 100});
        double scale = 0;
        std::string multi;
        // Scales are written with the model's working-unit decimal places and two more.
        ASSERT_EQ(hostDgnProps_setDecimalPlaces(d.plan, 1, nullptr), HOST_SUCCESS);
        EXPECT_EQ(toolsDrawingScale_readBorderRef(&scale, &multi, gSettings.cfg.pBorderSheets, d.plan), 2);
        EXPECT_EQ(multi, "50.000,100.000");
        ASSERT_EQ(hostDgnProps_setDecimalPlaces(d.plan, 3, nullptr), HOST_SUCCESS);
        EXPECT_EQ(toolsDrawingScale_readBorderRef(&scale, &multi, gSettings.cfg.pBorderSheets, d.plan), 2);
        EXPECT_EQ(scale, 100);  // the last one found
        EXPECT_EQ(multi, "50.00000,100.00000");
        EXPECT_EQ(determine(&scale, &multi), PQLIB_SUCCESS);
        EXPECT_EQ(multi, "50.00000,100.00000");
        EXPECT_EQ(ds().MultiScale, 1);
        EXPECT_EQ(ds().MultiScaleSource, TOOLSDS_SOURCE_BORDERREF);
    }
    // A list naming another model of the file finds nothing.
    configure({{"_KESTRALINE_BORDERSHEETS", "border.kdgn, Title"}});
    Drawing d({50});
    double scale = 0;
    EXPECT_EQ(toolsDrawingScale_readBorderRef(&scale, nullptr, gSettings.cfg.pBorderSheets, d.plan), 0);
}

TEST_F(ToolsDrawingScale, AnnotationScaleAndNoSourceAtAll) {
    {
        // No border list is configured after reset, so the enabled annotation scale of 200 is
        // taken.
        Drawing d({}, R"(,"annotationScale":200,"annotationScaleOn":true)");
        double scale = 0;
        EXPECT_EQ(determine(&scale, nullptr), PQLIB_SUCCESS);
        EXPECT_EQ(scale, 200);
        EXPECT_EQ(ds().DrawingScaleSource, TOOLSDS_SOURCE_ANNOTATION);
    }
    // No source: the default (the configured default value, the scale being free).
    configure({{"_KESTRALINE_DRAWINGSCALE_VALUES", "[10,25]"},
               {"_KESTRALINE_DRAWINGSCALE_DEFAULT_VALUE", "25"},
               {"_KESTRALINE_BORDERSHEETS", "border.kdgn"}});
    Drawing d({});
    mainMode_setGraphics(true);
    hostUi_setResponder(HostUiResponder::Scripted);
    double scale = 0;
    // With no source the call fails but still sets the default 25 as the active scale, marks the
    // design file as the source and shows the warning box.
    EXPECT_EQ(determine(&scale, nullptr, true), PQLIB_ERROR);
    EXPECT_EQ(scale, 25);
    EXPECT_EQ(ds().ActiveScale, 25);
    EXPECT_EQ(ds().DrawingScaleSource, TOOLSDS_SOURCE_DGN);
    ASSERT_FALSE(hostUi_history().empty());
    EXPECT_EQ(hostUi_history().back().text,
              "WARNING: No standard border sheets are attached to the current design file. Please set the active "
              "drawing scale manually and save it to the design file.");
}

TEST_F(ToolsDrawingScale, MultiScaleNormalising) {
    std::string out;
    // The scale is free: non-numbers and negatives go, duplicates merge, the scale is not repeated.
    ASSERT_EQ(toolsDrawingScale_formatMultiscales(out, "100,50,100.0,abc,-5", 50, true, true, {}), PQLIB_SUCCESS);
    EXPECT_EQ(out, "50.00000,100.00000");
    // With the last flag false, the text 100,50 and the scale 50 come out as 50.00000 only.
    toolsDrawingScale_formatMultiscales(out, "100,50", 50, true, false, {});
    EXPECT_EQ(out, "50.00000");
    // The scale itself is added, in order; more decimals in the text widen every value.
    toolsDrawingScale_formatMultiscales(out, "100,20.125", 50, true, true, {});
    EXPECT_EQ(out, "20.12500,50.00000,100.00000");
    toolsDrawingScale_formatMultiscales(out, "1.1234567", 2, true, true, {});
    EXPECT_EQ(out, "1.1234567,2.0000000");

    // Not free: only allowed values stay.
    configure({{"_KESTRALINE_DRAWINGSCALE_USE_DEFAULT", "1"}});
    toolsDrawingScale_formatMultiscales(out, "100,20,75", 50, true, true, {"50", "100"});
    EXPECT_EQ(out, "50.00000,100.00000");

    // At most 32 values, at most 255 characters.
    std::string many;
    for (int i = 1; i <= 40; ++i) many += std::to_string(i * 1000) + ",";
    configure({{"_KESTRALINE_DRAWINGSCALE_USE_DEFAULT", "0"}});
    // Here the fourth argument is false and the scale 1 does not appear. At five decimals the
    // first nine values take 98 characters with their commas and each later one 12 more, so the
    // 255-character limit stops the list at no more than 22 values, before the 32-value limit.
    toolsDrawingScale_formatMultiscales(out, many, 1, false, true, {});
    EXPECT_LE(out.size(), 255u);
    EXPECT_EQ(out.substr(0, 26), "1000.00000,2000.00000,3000");
}

TEST_F(ToolsDrawingScale, AllowedValuesBracketsAndDefaults) {
    struct Case {
        const char* values;
        const char* useDefault;
        bool free;
        size_t count;
        double defaultScale;  // with no default value set
    } cases[] = {
        {"[1,2,5]", "0", true, 3, 1},
        {"1,2,5", "0", false, 3, 1},
        {"1,2,5", "2", true, 3, 1},
        {"", "0", true, 0, 1},
        // Host scale definitions that cannot be read leave the configured list in force.
        {"4,8", "1", false, 2, 4},
    };
    // Each case loads USE_DEFAULT and, when not empty, the value list, then checks freedom, the
    // count of allowed values and the default chosen by init.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        reset();
        std::vector<std::pair<std::string, std::string>> vars = {{"_KESTRALINE_DRAWINGSCALE_USE_DEFAULT", c.useDefault}};
        if (*c.values) vars.push_back({"_KESTRALINE_DRAWINGSCALE_VALUES", c.values});
        configure(vars);
        EXPECT_EQ(toolsDrawingScale_isFree(), c.free);
        EXPECT_EQ(toolsDrawingScale_allowedValues().size(), c.count);
        ASSERT_EQ(toolsDrawingScale_init(), PQLIB_SUCCESS);
        // Without a default value, init takes the first allowed value, 1 or 4 here, and 1 when the
        // list is empty.
        EXPECT_EQ(ds().ActiveScale, c.defaultScale);
    }
    // A restricted list takes its default only when the default is one of its values.
    reset();
    // 20 is in the list, so it becomes the default.
    configure({{"_KESTRALINE_DRAWINGSCALE_VALUES", "10,20"}, {"_KESTRALINE_DRAWINGSCALE_DEFAULT_VALUE", "20"}});
    toolsDrawingScale_init();
    EXPECT_EQ(ds().ActiveScale, 20);
    reset();
    // 30 is not in the list, so the first value 10 is used, and the current-scale text is written
    // with five decimals.
    configure({{"_KESTRALINE_DRAWINGSCALE_VALUES", "10,20"}, {"_KESTRALINE_DRAWINGSCALE_DEFAULT_VALUE", "30"}});
    toolsDrawingScale_init();
    EXPECT_EQ(ds().ActiveScale, 10);
    EXPECT_STREQ(ds().cCurrentScale, "10.00000");
    // No list at all: 1.0, whatever the default value says.
    reset();
    configure({{"_KESTRALINE_DRAWINGSCALE_DEFAULT_VALUE", "30"}});
    toolsDrawingScale_init();
    EXPECT_EQ(ds().ActiveScale, 1.0);
}

TEST_F(ToolsDrawingScale, SettingEffectiveScaleAndTolerance) {
    Drawing d({});
    ASSERT_EQ(hostDgnProps_setDecimalPlaces(d.plan, 3, nullptr), HOST_SUCCESS);
    // Zero, negative and NaN scales are refused.
    EXPECT_EQ(toolsDrawingScale_setScale(0, false), PQLIB_ERROR);
    EXPECT_EQ(toolsDrawingScale_setScale(-2, false), PQLIB_ERROR);
    EXPECT_EQ(toolsDrawingScale_setScale(std::nan(""), false), PQLIB_ERROR);
    // A scale whose text would not fit the 31 characters it is kept in.
    EXPECT_EQ(toolsDrawingScale_setScale(1e30, false), PQLIB_ERROR);
    // 1e20 prints as 21 digits, a point and 5 decimals, 27 characters, which fits; 1e30 needs 37.
    EXPECT_EQ(toolsDrawingScale_setScale(1e20, false), PQLIB_SUCCESS);
    EXPECT_STREQ(ds().cActiveScale, "100000000000000000000.00000");
    ASSERT_EQ(toolsDrawingScale_setScale(1, false), PQLIB_SUCCESS);
    EXPECT_EQ(ds().ActiveScale, 1.0);
    // Three model decimal places plus two give five, so 1.234567 rounds to 1.23457 in both the
    // number and its text.
    ASSERT_EQ(toolsDrawingScale_setScale(1.234567, false), PQLIB_SUCCESS);
    EXPECT_DOUBLE_EQ(ds().ActiveScale, 1.23457);  // rounded to the decimals in force
    EXPECT_STREQ(ds().cActiveScale, "1.23457");
    EXPECT_DOUBLE_EQ(toolsDrawingScale_getEffective(), 1.23457);
    ASSERT_EQ(hostDgnProps_setDecimalPlaces(d.plan, 1, nullptr), HOST_SUCCESS);
    // With one decimal place the text has three decimals, 1.235.
    ASSERT_EQ(toolsDrawingScale_setScale(1.234567, false), PQLIB_SUCCESS);
    EXPECT_STREQ(ds().cActiveScale, "1.235");
    // With UseScale off the effective scale is 1 whatever the active scale holds.
    ds().UseScale = 0;
    EXPECT_EQ(toolsDrawingScale_getEffective(), 1.0);

    struct Case {
        double maxErrorScale, minMu, maxUors;
        double expected;
    } cases[] = {
        {0.5, 0.001, 10, 0.5},
        {0, 0.001, 10, 0.001},   // 10 > 1000 x 0.001
        {0, 0.001, 1, 0},        // 1 is not more than 1
        {0, 0, 10, 0},
    };
    // The tolerance settings are written straight into gSettings.cfg; a nonzero maximum error
    // scale is returned as it is, otherwise the minimum is returned when the maximum in units
    // exceeds 1000 times it, and 0 when it does not, as with 1 against 1000 × 0.001.
    for (const Case& c : cases) {
        gSettings.cfg.dMaxErrorScale = c.maxErrorScale;
        gSettings.cfg.dMinMuErrorScale = c.minMu;
        gSettings.cfg.dMaxErrorUors = c.maxUors;
        EXPECT_EQ(tools_getErrorScale(d.plan), c.expected);
    }
}

TEST_F(ToolsDrawingScale, SavingAndDeletingRecords) {
    Drawing d({});
    // 0 and 1e300 are refused, and the read below shows nothing was stored.
    EXPECT_EQ(toolsDrawingScale_save(0), PQLIB_ERROR);
    EXPECT_EQ(toolsDrawingScale_save(1e300), PQLIB_ERROR);
    double none = 0;
    EXPECT_NE(dgnData_readDrawingScaleFromDGN(&none), PQLIB_SUCCESS);  // nothing stored
    ds().UseScale = 0;
    // Saving turns UseScale back on and makes the saved value the active scale.
    ASSERT_EQ(toolsDrawingScale_save(40), PQLIB_SUCCESS);
    EXPECT_EQ(ds().UseScale, 1);
    EXPECT_EQ(ds().ActiveScale, 40);
    double stored = 0;
    ASSERT_EQ(dgnData_readDrawingScaleFromDGN(&stored), PQLIB_SUCCESS);
    EXPECT_EQ(stored, 40);

    // A multi-scale text of blanks only is refused; a valid one is kept in the settings, flagged,
    // and stored in the design file.
    EXPECT_EQ(toolsDrawingScale_saveMultiScale("  "), PQLIB_ERROR);
    ASSERT_EQ(toolsDrawingScale_saveMultiScale("20.00000,40.00000"), PQLIB_SUCCESS);
    EXPECT_STREQ(ds().MultiScales, "20.00000,40.00000");
    EXPECT_EQ(ds().MultiScale, 1);
    std::string multi;
    ASSERT_EQ(dgnData_readMultiScaleFromDGN(&multi), PQLIB_SUCCESS);
    EXPECT_EQ(multi, "20.00000,40.00000");

    ASSERT_EQ(toolsDrawingscale_deleteMultiscale(), PQLIB_SUCCESS);
    EXPECT_NE(dgnData_readMultiScaleFromDGN(&multi), PQLIB_SUCCESS);
    ASSERT_EQ(toolsDrawingScale_deleteScale(), PQLIB_SUCCESS);
    EXPECT_NE(dgnData_readDrawingScaleFromDGN(&stored), PQLIB_SUCCESS);
    // Deleting the scale record also clears ScaleFromDgn.
    EXPECT_EQ(ds().ScaleFromDgn, 0);
}

TEST_F(ToolsDrawingScale, PromptOnOpenAcceptsBothSpellings) {
    for (const char* name : {"_KESTRALINE_PROMPT_DRAWINGSCALES", "KESTRALINE_PROMPT_DRAWINGSCALES"}) {
        SCOPED_TRACE(name);
        // reset also clears the login flag, since each spelling fails again before bLoggedIn is
        // set.
        reset();
        hostKeyin_clearQueue();
        ds().ScaleFromDgn = 0;
        // The prompt is queued only when the variable is set, a user is logged in and the design
        // file holds no scale; each condition is tried in turn, and success queues one keyin.
        EXPECT_EQ(toolsDrawingScale_checkForScalePrompt(), PQLIB_ERROR);  // not asked for
        configure({{name, "1"}});
        ds().ScaleFromDgn = 0;
        EXPECT_EQ(toolsDrawingScale_checkForScalePrompt(), PQLIB_ERROR);  // nobody logged in
        gSettings.session.bLoggedIn = 1;
        EXPECT_EQ(toolsDrawingScale_checkForScalePrompt(), PQLIB_SUCCESS);
        EXPECT_EQ(hostKeyin_queueSize(), 1u);
        ds().ScaleFromDgn = 10;  // the file has a scale
        EXPECT_EQ(toolsDrawingScale_checkForScalePrompt(), PQLIB_ERROR);
    }
}

TEST_F(ToolsDrawingScale, BorderSheetAttachedAndDetached) {
    configure({{"_KESTRALINE_BORDERSHEETS", "border.kdgn"},
               {"_KESTRALINE_PROMPT_REF_ATTACHED", "1"},
               {"_KESTRALINE_PROMPT_REF_DETACHED", "0"}});
    Drawing d({50});
    ASSERT_EQ(dgnData_storeDrawingScaleInDGN(20), PQLIB_SUCCESS);
    double scale = 0;
    // The saved 20 rules, with the design file as the source, before the border events are tried.
    determine(&scale, nullptr);
    ASSERT_EQ(ds().DrawingScaleSource, TOOLSDS_SOURCE_DGN);

    // A separate temporary folder holds the answers file, as the fixture has none.
    kltest::TempDir dir;
    kltest::writeFile(dir.file("answers.txt"), "drawingScale.borderAttached => Yes\n");
    std::string err;
    ASSERT_EQ(hostUi_loadAnswers(dir.file("answers.txt"), &err), HOST_SUCCESS) << err;
    hostUi_setResponder(HostUiResponder::Scripted);
    mainMode_setGraphics(true);
    // The event names the file and the model; border.kdgn, Sheet is on the border list, so the
    // prompt is asked.
    toolsDrawingScale_refAttached("border.kdgn, Sheet");
    // Yes queues the deletion of the saved scale, and the dialog comes up in either case.
    EXPECT_EQ(hostKeyin_queueSize(), 2u);
    EXPECT_EQ(ds().ActiveScale, 20);  // the saved scale still rules until it is deleted

    // A reference that is not a border sheet changes nothing.
    hostKeyin_clearQueue();
    toolsDrawingScale_refAttached("other.kdgn, Other");
    EXPECT_EQ(hostKeyin_queueSize(), 0u);

    // Detached while the scale came from the border: without the prompt the default returns.
    ASSERT_EQ(toolsDrawingScale_deleteScale(), PQLIB_SUCCESS);
    determine(&scale, nullptr);
    ASSERT_EQ(ds().DrawingScaleSource, TOOLSDS_SOURCE_BORDERREF);
    // The scale came from the border and the detach prompt is off, so the default 1.0 returns with
    // no value list configured.
    toolsDrawingScale_refDetached("border.kdgn, Sheet");
    EXPECT_EQ(ds().ActiveScale, 1.0);
}
