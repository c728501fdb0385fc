// The scan period imposed by the administrator: who may change it, the old four-value form and
// the new fourteen-value form, with every validation message.
#include <gtest/gtest.h>

#include "app/ground/comConfigScanPeriod.h"
#include "mainSettingsTestSupport.h"

namespace {

// Every test starts with the user allowed to change the period and with both dates active. That
// way a test can see whether reading switches a date off. p refers into gSettings, so assigning to
// it changes the global settings.
struct ScanPeriodTest : SettingsTest {
    decltype(gSettings.conform.period)& p = gSettings.conform.period;
    void SetUp() override {
        SettingsTest::SetUp();
        define("_KESTRALINE_SCANPERIOD_ALLOWUSER", "1");
        p.bActiveDate1 = 1;
        p.bActiveDate2 = 1;
    }
    // Reads only the scan-period variables, unlike a full reread.
    void read() { comConfigScanPeriod_read(&gSettings); }
};

// The exact warning for a thirteen-value list; both the error test and the full-read test expect
// it.
const std::string kSettingsCount =
    "WARNING: The value of configuration variable '_KESTRALINE_SCANPERIOD_SETTINGS' is meant to "
    "consist of 14 integer values, but 13 were supplied.\n\nThe scan period will be disabled until "
    "this setting is corrected.";

// Builds the range warning. The argument is the value's 1-based position among the fourteen, so
// the day of date 1 is argument 4, as in rangeMessage("Scan Period Day", 4, 0, 1, 31).
std::string rangeMessage(const std::string& what, int argument, int value, int low, int high) {
    return "WARNING: The current " + what +
           " specified by the administrator in the configuration variable "
           "'_KESTRALINE_SCANPERIOD_SETTINGS' (argument " +
           std::to_string(argument) + ") is set to " + std::to_string(value) +
           ", which is not valid. The valid range for this variable is from " + std::to_string(low) +
           " to " + std::to_string(high) +
           ".\n\nThe scan period will be disabled until this setting is corrected.";
}

TEST_F(ScanPeriodTest, AllowUser) {
    // With the user allowed and no period defined, both dates stay as SetUp left them.
    read();
    EXPECT_EQ(p.bAllowUser, 1);
    EXPECT_EQ(p.bActiveDate1, 1);  // nothing else imposed

    for (const char* off : std::vector<const char*>{"0", nullptr}) {
        hostCfg_reset();
        if (off) define("_KESTRALINE_SCANPERIOD_ALLOWUSER", off);
        p.bActiveDate1 = p.bActiveDate2 = 1;
        read();
        // When the user is not allowed, whether set to "0" or undefined, both dates are switched
        // off and no message is shown.
        EXPECT_EQ(p.bAllowUser, 0);
        EXPECT_EQ(p.bActiveDate1, 0);
        EXPECT_EQ(p.bActiveDate2, 0);
    }
    EXPECT_TRUE(messages().empty());
}

// The old form is four values: a selector, then day, month and year. Date 2 always ends inactive.
// An invalid date switches date 1 off, keeps the old date, and shows it back as written. With only
// three values, date 1 is switched off silently.
TEST_F(ScanPeriodTest, OldForm) {
    struct Case {
        const char* value;
        uint8_t active1;
        int32_t mode1, segment1, mode2, segment2;
        int day, month, year;
        const char* shown;  // the date of the warning; nullptr: no warning
    };
    // Before each case: mode1 4, segment1 0, mode2 6, segment2 1; date 1/1/2000.
    for (const Case& c : {
             // Selector 3 sets only the date. Selectors 0, 1, 2, 7 and 8 also overwrite modes and
             // segments as listed. For example, "2,5,6,2020" over mode1 4 and segment1 0 gives
             // mode1 0 and segment1 1, leaves mode2 6 and segment2 1, and sets the date to
             // 5/6/2020.
             Case{"3, 31, 12, 2038", 1, 4, 0, 6, 1, 31, 12, 2038, nullptr},
             Case{"0, 1, 13, 2020", 0, 4, 0, 6, 1, 1, 1, 2000, "1/13/2020"},
             Case{"0, 5, 6, 2020", 1, 0, 0, 6, 1, 5, 6, 2020, nullptr},
             Case{"1, 5, 6, 2020", 1, 0, 1, 0, 0, 5, 6, 2020, nullptr},
             Case{"2,5,6,2020", 1, 0, 1, 6, 1, 5, 6, 2020, nullptr},
             Case{"7, 5, 6, 2020", 1, 1, 0, 6, 1, 5, 6, 2020, nullptr},
             Case{"8, 5, 6, 2020", 1, 1, 1, 6, 1, 5, 6, 2020, nullptr},
             Case{"6, 32, 6, 2020", 0, 4, 0, 6, 1, 1, 1, 2000, "32/6/2020"},
             Case{"6, 5, 6, 2039", 0, 4, 0, 6, 1, 1, 1, 2000, "5/6/2039"},
             Case{"6, 5, 6", 0, 4, 0, 6, 1, 1, 1, 2000, nullptr},
         }) {
        // The reset also removes the allow-user variable that SetUp defined, so the next lines
        // define it again. clearReports keeps only this case's messages.
        hostCfg_reset();
        clearReports();
        define("_KESTRALINE_SCANPERIOD_ALLOWUSER", "1");
        define("_KESTRALINE_SCANPERIOD_VALUE", c.value);
        p.bActiveDate1 = p.bActiveDate2 = 1;
        p.iMode1 = 4;
        p.iSegment1 = 0;
        p.iMode2 = 6;
        p.iSegment2 = 1;
        p.date1.iDay = p.date1.iMonth = 1;
        p.date1.iYear = 2000;
        read();
        SCOPED_TRACE(c.value);
        EXPECT_EQ(p.bActiveDate1, c.active1);
        EXPECT_EQ(p.bActiveDate2, 0);
        EXPECT_EQ(p.iMode1, c.mode1);
        EXPECT_EQ(p.iSegment1, c.segment1);
        EXPECT_EQ(p.iMode2, c.mode2);
        EXPECT_EQ(p.iSegment2, c.segment2);
        EXPECT_EQ(p.date1.iDay, c.day);
        EXPECT_EQ(p.date1.iMonth, c.month);
        EXPECT_EQ(p.date1.iYear, c.year);
        if (!c.shown)
            EXPECT_TRUE(messages().empty());
        else
            EXPECT_EQ(messages(),
                      std::vector<std::string>{
                          "WARNING: The current scan period specified by the administrator is not "
                          "valid. The current date is set to:\n" + std::string(c.shown) +
                          " (DD/MM/YYYY)\n\nThe scan date will be disabled until a correct date is "
                          "entered."});
    }
}

TEST_F(ScanPeriodTest, NewFormSetsBothDates) {
    // The fourteen values are grouped as follows. First come date 1's active flag, segment, mode,
    // day, month and year. Then come date 2's active flag, operator, segment, mode, day, month and
    // year. The last value is the 'or' selector. A tab is accepted where a blank is.
    define("_KESTRALINE_SCANPERIOD_SETTINGS", "1, 1, 3, 15, 6, 2020,\t1, 2, 0, 7, 20, 12, 2021, 1");
    read();
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(p.bActiveDate1, 1);
    EXPECT_EQ(p.iSegment1, 1);
    EXPECT_EQ(p.iMode1, 3);
    EXPECT_EQ(p.date1.iDay, 15);
    EXPECT_EQ(p.date1.iMonth, 6);
    EXPECT_EQ(p.date1.iYear, 2020);
    EXPECT_EQ(p.bActiveDate2, 1);
    EXPECT_EQ(p.iOperator, 2);
    EXPECT_EQ(p.iSegment2, 0);
    EXPECT_EQ(p.iMode2, 7);
    EXPECT_EQ(p.date2.iDay, 20);
    EXPECT_EQ(p.date2.iMonth, 12);
    EXPECT_EQ(p.date2.iYear, 2021);
    EXPECT_EQ(p.iOrSelector, 1);
}

// Each case expects one message at most. A wrong count, or a field that is empty or not a number,
// disables both dates. A value out of range in date 1 also disables both. A value out of range
// from argument 8 onwards leaves date 1 active and disables only date 2. When date 1 is inactive,
// no later value is checked, and date 2 keeps the state it had.
TEST_F(ScanPeriodTest, NewFormErrors) {
    struct Case {
        const char* value;
        std::string message;
        uint8_t active1, active2;
    };
    const std::string valid1 = "1, 1, 3, 15, 6, 2020, ";
    const std::string valid2 = "1, 2, 0, 7, 20, 12, 2021, 1";
    const std::vector<std::pair<std::string, Case>> cases = {
        {"1,2,3,4,5,6,7,8,9,10,11,12,13", {nullptr, kSettingsCount, 0, 0}},
        {"1, 2, x, 4", {nullptr,
                        "WARNING: The current scan period variable '_KESTRALINE_SCANPERIOD_SETTINGS' "
                        "has not been defined correctly. It is currently set to: '1, 2, x, 4'.",
                        0, 0}},
        {"1,,3", {nullptr,
                  "WARNING: The current scan period variable '_KESTRALINE_SCANPERIOD_SETTINGS' has "
                  "not been defined correctly. It is currently set to: '1,,3'.",
                  0, 0}},
        {"1, 2, 3, 15, 6, 2020, " + valid2, {nullptr, rangeMessage("Scan Period Segment", 2, 2, 0, 1), 0, 0}},
        {"1, 1, 11, 15, 6, 2020, " + valid2, {nullptr, rangeMessage("Scan Period Mode", 3, 11, 0, 10), 0, 0}},
        {"1, 1, 3, 0, 6, 2020, " + valid2, {nullptr, rangeMessage("Scan Period Day", 4, 0, 1, 31), 0, 0}},
        {"1, 1, 3, 15, 13, 2020, " + valid2, {nullptr, rangeMessage("Scan Period Month", 5, 13, 1, 12), 0, 0}},
        {"1, 1, 3, 15, 6, 1969, " + valid2, {nullptr, rangeMessage("Scan Period Year", 6, 1969, 1970, 2038), 0, 0}},
        // Date 1 inactive: nothing of it is checked, and date 2 is not either.
        {"0, 9, 99, 0, 0, 0, 1, 9, 9, 99, 0, 0, 0, 9", {nullptr, "", 0, 1}},
        {valid1 + "1, 3, 0, 7, 20, 12, 2021, 1", {nullptr, rangeMessage("Scan Period Operator", 8, 3, 0, 2), 1, 0}},
        {valid1 + "1, 2, 5, 7, 20, 12, 2021, 1", {nullptr, rangeMessage("Scan Period Segment", 9, 5, 0, 1), 1, 0}},
        {valid1 + "1, 2, 0, -1, 20, 12, 2021, 1", {nullptr, rangeMessage("Scan Period Mode", 10, -1, 0, 10), 1, 0}},
        {valid1 + "1, 2, 0, 7, 32, 12, 2021, 1", {nullptr, rangeMessage("Scan Period Day", 11, 32, 1, 31), 1, 0}},
        {valid1 + "1, 2, 0, 7, 20, 0, 2021, 1", {nullptr, rangeMessage("Scan Period Month", 12, 0, 1, 12), 1, 0}},
        {valid1 + "1, 2, 0, 7, 20, 12, 2039, 1", {nullptr, rangeMessage("Scan Period Year", 13, 2039, 1970, 2038), 1, 0}},
        {valid1 + "1, 2, 0, 7, 20, 12, 2021, 2",
         {nullptr, rangeMessage("Scan Period 'Or' Selector", 14, 2, 0, 1), 1, 0}},
    };
    for (const auto& [value, c] : cases) {
        hostCfg_reset();
        clearReports();
        define("_KESTRALINE_SCANPERIOD_ALLOWUSER", "1");
        define("_KESTRALINE_SCANPERIOD_SETTINGS", value);
        p.bActiveDate1 = p.bActiveDate2 = 1;
        read();
        SCOPED_TRACE(value);
        EXPECT_EQ(p.bActiveDate1, c.active1);
        EXPECT_EQ(p.bActiveDate2, c.active2);
        if (c.message.empty())
            EXPECT_TRUE(messages().empty());
        else
            EXPECT_EQ(messages(), std::vector<std::string>{c.message});
    }
}

TEST_F(ScanPeriodTest, EmptyValuesImposeNothing) {
    // Empty values for both forms impose nothing: no date is switched off and no message is shown.
    define("_KESTRALINE_SCANPERIOD_VALUE", "");
    define("_KESTRALINE_SCANPERIOD_SETTINGS", "");
    read();
    EXPECT_EQ(p.bActiveDate1, 1);
    EXPECT_EQ(p.bActiveDate2, 1);
    EXPECT_TRUE(messages().empty());
}

TEST_F(ScanPeriodTest, ReadWithTheOtherVariables) {
    // An invalid period does not stop the rest of the reading.
    define("_KESTRALINE_SCANPERIOD_SETTINGS", "1,2,3,4,5,6,7,8,9,10,11,12,13");
    define("_KESTRALINE_MENU_NAME", "After");
    comConfig_getVariables(&gSettings);
    EXPECT_EQ(messages(), std::vector<std::string>{kSettingsCount});
    EXPECT_EQ(std::string(gSettings.cfg.cMenuNameA), "After");
    EXPECT_EQ(p.bActiveDate1, 0);
}

}  // namespace
