// The check tool of the kestraline executable: `check DESIGNFILE --table FILE.dict [--table ...]
// [--model NAME] [--cfg FILE ...] [--references] [--json] [--fail-on-errors] [--junit FILE]
// [--html FILE]` checks one model of a design file against feature
// tables without a session and prints, for each element in file order, its file position,
// type, level and the feature it matches, or "no match" with the nearest features, their
// scores and differences; then the counts.  This module owns the subcommand, its options and
// its two output forms (text and one JSON document); the checking is pqSymbCheck's.
#pragma once

#include <CLI/CLI.hpp>

// Registers the `check` subcommand; status receives its exit status: 0 when the check ran
// (whatever it found), 1 with the reason on stderr when it could not or a file it was asked for
// (--junit, --html) could not be written, 3 when it found elements matching no feature and
// --fail-on-errors asks to fail on them.  Usage errors are the parser's (2).
void cliCheck_register(CLI::App& app, int& status);
