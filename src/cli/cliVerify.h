// The verify tool of the kestraline executable:
//   `verify DESIGNFILE [--json] [--cfg FILE ...] [--key OFFICE.pub ...]`
// verifies every watermark of every model of a design file without a session, for scripts and
// for clients who receive drawings, and prints each one's state and what its office signature
// proves (checked against the public keys given, else those _KESTRALINE_WATERMARK_PUBLIC_KEYS
// names).  The file is opened read-only and never changed.  This module owns the subcommand, its
// options and its two output forms.
//
// Exit status: 0 when the file holds watermarks and every one is valid; 1 when any is invalid,
// invalidated, tampered or undetermined, or not signed by one of the keys given, or the file
// holds none; 2 when the verification could not run (a file that cannot be opened, a bad option,
// configuration file or key file).
#pragma once

#include <CLI/CLI.hpp>

void cliVerify_register(CLI::App& app, int& status);
