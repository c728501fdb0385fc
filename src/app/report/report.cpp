/*
 * Decides whether a report that is about to log many entries goes on, asking the user only when an
 * interactive run reaches the configured count. In every other case the report continues without a
 * question.
 */
#include "app/report/report.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include "app/ground/mainSettings.h"
#include "app/log/errorMsg.h"
#include "app/report/batchReport.h"
#include "app/report/reportScan.h"
#include "host/hostKeyin.h"
#include "pqlib/pqDB.h"

int report_checkMaxLoggable(long count, const std::string& reportName, bool interactive) {
    // A batch run, a configuration with the question turned off, or a question disabled by the
    // user all continue without asking.
    if (!interactive || !gSettings.cfg.bReportPromptMaxLog || gSettings.prompts.disabled.iMaxLoggableErrors) return REPORT_MAXLOG_CONTINUE;
    // A limit of 0 or below means no limit. With a limit of 500, a count of 499 goes on and a
    // count of 500 asks.
    if (gSettings.cfg.iReportMaxLoggable <= 0 || count < gSettings.cfg.iReportMaxLoggable) return REPORT_MAXLOG_CONTINUE;
    std::string text = "WARNING: There are " + std::to_string(count) + " entries to write to the report: '" +
                       reportName + "'\nDo you wish to continue?";
    int answer = errorMsg_logMessageTitled("report.maxLoggable", "Maximum Loggable Report Entries Reached", text,
                                           ErrorMsgBox::OKCancel, ERRORMSG_ICON_QUESTION, true);
    // Any answer other than OK, Cancel included, stops the report.
    return answer == ERRORMSG_RESULT_OK ? REPORT_MAXLOG_CONTINUE : REPORT_MAXLOG_STOP;
}
