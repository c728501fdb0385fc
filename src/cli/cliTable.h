// The feature-table tools of the kestraline executable: `table build SOURCE.json OUT.dict`,
// `table dump FILE.dict`, `table exportcsv FILE.dict OUT.csv` and `table info FILE.dict`.  This
// module owns the four subcommands and their options; the work is fileTableJson's.
#pragma once

#include <CLI/CLI.hpp>

// Registers the `table` subcommand; status receives the exit status of the command that ran.
void cliTable_register(CLI::App& app, int& status);
