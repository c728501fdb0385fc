// Report-wide limits: how many errors of one file the report logs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/report/reportJob.h"

// The question before writing many entries: REPORT_MAXLOG_CONTINUE or REPORT_MAXLOG_STOP.
int report_checkMaxLoggable(long count, const std::string& reportName, bool interactive);
