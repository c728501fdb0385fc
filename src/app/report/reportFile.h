// Exporting a finished report job's tables to the output files its job asks for.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/report/reportJob.h"
#include "app/report/reportStore.h"

// Writes the tables as formatted text: each table's rows, read through its query, with columns
// padded to their widest value.  Tables that do not exist are skipped with a warning.
int reportFile_exportReports(const REPORT_JOB& job, const REPORT_STORE& store, uint32_t kinds,
                             const std::string& path, std::string* error);
