// Dialog items reach the fields of gSettings through the published record.
#include <gtest/gtest.h>

#include "app/ground/mainSettingsDialog.h"
#include "host/hostDialog.h"
#include "mainSettingsTestSupport.h"

namespace {

// The test publishes gSettings, then for each case writes the text through its dialog access path
// and reads it back as text. Afterwards it checks the fields directly, which shows the dialog
// wrote into gSettings itself. The unpublish at the end keeps later tests from finding the
// variable still published.
TEST_F(SettingsTest, DialogItemsReachTheFields) {
    ASSERT_EQ(mainSettingsDialog_publish(), HOST_SUCCESS);
    std::string error, value;
    struct Case {
        const char* access;
        const char* text;
        void* field;
    };
    auto& s = gSettings;
    // The cases cover char arrays, an unsigned value above the signed 32-bit range, ints, doubles,
    // a 13-digit time value and array elements. The flat index 33 is expected to reach
    // lastChoices.iOptionsA[1][1], which is 1*32+1 if the rows hold 32 entries in row-major order.
    for (Case c : {Case{"gSettings.login.User", "dana", s.login.User},
                   Case{"gSettings.login.Password", "pw", s.login.Password},
                   Case{"gSettings.PasswordHash", "4000000000", &s.PasswordHash},
                   Case{"gSettings.conform.iSortMatches", "40", &s.conform.iSortMatches},
                   Case{"gSettings.conform.period.date2.iYear", "2030", &s.conform.period.date2.iYear},
                   Case{"gSettings.conform.period.iOrSelector", "1", &s.conform.period.iOrSelector},
                   Case{"gSettings.tools.prompts.disabled.BetaWarning", "1", &s.tools.prompts.disabled.BetaWarning},
                   Case{"gSettings.report.summary.feature.groupBy.dErrorPerc", "7.5",
                        &s.report.summary.feature.groupBy.dErrorPerc},
                   Case{"gSettings.report.cache.time.lastModelChange", "1765584000000",
                        &s.report.cache.time.lastModelChange},
                   Case{"gSettings.fte.dim.text.dWidthUORs", "2.25", &s.fte.dim.text.dWidthUORs},
                   Case{"gSettings.draft.dropdown.iOptionsA[7]", "3", &s.draft.dropdown.iOptionsA[7]},
                   Case{"gSettings.draft.dropdown.lastChoices.iOptionsA[33]", "9",
                        &s.draft.dropdown.lastChoices.iOptionsA[1][1]},
                   Case{"gSettings.ftm.selected.biLocked", "1", &s.ftm.selected.biLocked},
                   Case{"gSettings.admin.iLastTabPage", "2", &s.admin.iLastTabPage}}) {
        ASSERT_EQ(hostDialog_setValue(c.access, c.text, &error), HOST_SUCCESS) << c.access << ": " << error;
        ASSERT_EQ(hostDialog_getValue(c.access, &value, &error), HOST_SUCCESS) << c.access << ": " << error;
        // The comparison is on text, so each value must read back exactly as written, for example
        // "7.5" and not "7.50".
        EXPECT_EQ(value, c.text) << c.access;
    }
    // These checks read a sample of the fields straight from gSettings, without going through the
    // dialog.
    EXPECT_EQ(std::string(s.login.User), "dana");
    EXPECT_EQ(s.PasswordHash, 4000000000u);
    EXPECT_EQ(s.conform.iSortMatches, 40);
    EXPECT_EQ(s.report.summary.feature.groupBy.dErrorPerc, 7.5);
    EXPECT_EQ(s.draft.dropdown.lastChoices.iOptionsA[1][1], 9);
    EXPECT_EQ(s.fte.dim.text.dWidthUORs, 2.25);
    EXPECT_EQ(s.admin.iLastTabPage, 2);

    // A text longer than its field is refused and the field kept.
    EXPECT_EQ(hostDialog_setValue("gSettings.login.User", std::string(40, 'x'), &error), HOST_ERROR);
    // A refused 40-character write leaves the earlier "dana" in place.
    EXPECT_EQ(std::string(s.login.User), "dana");
    // A member name that the record does not hold gives an error and no value.
    EXPECT_EQ(hostDialog_getValue("gSettings.conform.noSuchField", &value, &error), HOST_ERROR);
    hostDialog_unpublishVariable("gSettings");
}

}  // namespace
