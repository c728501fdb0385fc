// The `cfg` command of the kestraline executable: starts a session's configuration, processes
// the configuration files given with -f (in order, at the level given with --level, System by
// default), then prints what was asked:
//
//   kestraline cfg [-f FILE]... [--level NAME] expand TEXT
//       TEXT with every $(NAME) and ${NAME} expanded, and a newline.  A reference to an
//       undefined variable is an error.
//   kestraline cfg [-f FILE]... [--level NAME] list [PATTERN]
//       one line per variable, sorted by name, whose name matches PATTERN ('*' and '?', without
//       regard to case; all when omitted):
//           NAME [Level] = expanded value
//           NAME [Level, locked at Level] = expanded value
//       where Level is the name of the level that defined the variable.
//
// Exit status 0 on success; 2 for a usage error (an unknown level: the reason and the usage on
// stderr).  On an error the one-line reason goes to stderr ("FILE:LINE: reason"
// for a configuration file that cannot be read) and the exit status is 1.  Definitions refused
// because of a lock are printed to stderr as "FILE:LINE: reason" and do not change the status.
#pragma once

#include <CLI/CLI.hpp>

// Adds the `cfg` command to the executable's options; `status` receives its exit status.
void cliCfg_register(CLI::App& app, int& status);
