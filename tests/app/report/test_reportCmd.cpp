// The report and batch keyins refuse a session without the right an action needs before anything
// is asked, deleted or written, naming the privilege of the action.
#include <gtest/gtest.h>

#include <string>

#include "app/ground/mainSettings.h"
#include "app/log/mainMode.h"
#include "app/report/reportCmd.h"
#include "app/users/usersFile.h"
#include "host/hostUi.h"

namespace {

TEST(ReportCmd, DeletingAReportWithoutTheRightNamesDeleteReports) {
    hostUi_reset();
    hostUi_setResponder(HostUiResponder::Scripted);
    mainMode_setGraphics(true);
    cmd_kestraline_report_delete("Roads_Weekly");
    ASSERT_EQ(hostUi_history().size(), 1u) << "only the refusal is shown; nothing is asked";
    EXPECT_EQ(hostUi_history()[0].text,
              "WARNING: You do not currently have the required 'Delete Reports' privilege.\n\n"
              "Contact your Kestraline Server Administrator to be granted this privilege.");
    hostUi_reset();
}

// Branding needs its own rights besides the reports right: a new brand "Brand New File",
// removing one "Modify Branding".
TEST(ReportCmd, BrandingNeedsItsRights) {
    const struct {
        const char* keyin;
        uint32_t rights;
        const char* privilege;
    } cases[] = {
        {"brand Roads", USERS_RIGHT_REPORTS, "Brand New File"},
        {"unbrand", USERS_RIGHT_REPORTS | USERS_RIGHT_BRAND_NEW_FILE, "Modify Branding"},
    };
    for (const auto& c : cases) {
        hostUi_reset();
        hostUi_setResponder(HostUiResponder::Scripted);
        mainMode_setGraphics(true);
        gSettings.session.bLoggedIn = 1;
        gSettings.session.ulRights = c.rights;
        cmd_kestraline_batch_process(c.keyin);
        ASSERT_EQ(hostUi_history().size(), 1u) << c.keyin << ": only the refusal, no question";
        EXPECT_EQ(hostUi_history()[0].text, std::string("WARNING: You do not currently have the required '") +
                                                c.privilege +
                                                "' privilege.\n\nContact your Kestraline Server Administrator to be "
                                                "granted this privilege.");
    }
    gSettings.session.bLoggedIn = 0;
    gSettings.session.ulRights = 0;
    hostUi_reset();
}

}  // namespace
