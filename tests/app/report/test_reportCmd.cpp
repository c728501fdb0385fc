// The report keyins refuse a session without the reports right before anything is asked or
// deleted, naming the privilege of the action.
#include <gtest/gtest.h>

#include <string>

#include "app/log/mainMode.h"
#include "app/report/reportCmd.h"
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

}  // namespace
