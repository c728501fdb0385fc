// The design-file tools of the kestraline executable: `dgn import IN.json OUT`, `dgn dump FILE`
// and `dgn info FILE`.  This module owns the three subcommands and their options.
#pragma once

#include <CLI/CLI.hpp>

// Registers the `dgn` subcommand; status receives the exit status of the command that ran.
void cliDgn_register(CLI::App& app, int& status);
