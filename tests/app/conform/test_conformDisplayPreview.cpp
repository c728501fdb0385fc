// The display-preview switch: no argument switches, ON and OFF set, anything else is refused and
// leaves the setting alone.
#include <gtest/gtest.h>

#include "app/conform/conformDisplayPreview.h"
#include "app/ground/mainSettings.h"
#include "host/hostMsg.h"

namespace {

// The cases cover blank and all-space arguments, which switch the current setting, and ON or OFF
// in any case and with surrounding spaces, which set it; for example {"", true, false} switches
// true to false.
TEST(ConformDisplayPreview, ArgumentSwitchesOrSets) {
    struct Case {
        const char* argument;
        bool current;
        bool wanted;
    } cases[] = {{"", true, false}, {"  ", false, true}, {"on", false, true}, {" OFF ", true, false}, {"On", true, true}};
    for (const Case& c : cases) {
        // Starting from the opposite of the expected result shows that the function wrote the
        // result rather than leaving the value as it was.
        bool wanted = !c.wanted;
        std::string error;
        EXPECT_TRUE(conformDisplayPreview_wanted(c.argument, c.current, &wanted, &error)) << c.argument;
        EXPECT_EQ(wanted, c.wanted) << c.argument;
    }
    bool wanted = false;
    std::string error;
    EXPECT_FALSE(conformDisplayPreview_wanted("maybe", true, &wanted, &error));
    // The refusal names the keyin and quotes the argument it was given.
    EXPECT_EQ(error, "KESTRALINE DIALOG DISPLAYPREVIEW takes ON, OFF or nothing (to switch), not 'maybe'");
}

TEST(ConformDisplayPreview, KeyinChangesTheSettingAndSaysSo) {
    // The reset means hostMsg_last reports only what this test's keyins post.
    hostMsg_reset();
    hostMsg_setTerminal(false);
    gSettings.conform.display.iDisplayPreview = 1;
    cmd_kestraline_dialog_displaypreview("");
    EXPECT_EQ(gSettings.conform.display.iDisplayPreview, 0);
    EXPECT_EQ(hostMsg_last(HostMsgArea::Status), "Conform display preview is OFF");
    // A refused argument leaves the setting at 0 and posts an error, not a status.
    cmd_kestraline_dialog_displaypreview("bogus");
    EXPECT_EQ(gSettings.conform.display.iDisplayPreview, 0);
    EXPECT_NE(hostMsg_last(HostMsgArea::Error), "");
    cmd_kestraline_dialog_displaypreview("ON");
    EXPECT_EQ(gSettings.conform.display.iDisplayPreview, 1);
    EXPECT_EQ(hostMsg_last(HostMsgArea::Status), "Conform display preview is ON");
    hostMsg_reset();
}

}  // namespace
