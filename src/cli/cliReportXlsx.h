// The workbook tool of the kestraline executable: `reportxlsx --report NAME (--dsn FILE.dsn |
// --folder DIR) [--force] OUT.xlsx` writes a report's design-file, error-summary, all-errors and
// feature-summary tables as the sheets of an .xlsx workbook without a session, from the report
// database a File DSN names or from XML report files in a folder.  This module owns the
// subcommand and its options; the work is reportFileXlsx's.
#pragma once

#include <CLI/CLI.hpp>

// Registers the `reportxlsx` subcommand; status receives its exit status: 0 when the workbook was
// written, 1 with the reason on stderr when it could not be.
void cliReportXlsx_register(CLI::App& app, int& status);
