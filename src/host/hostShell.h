// Starting other programs: the host runs a program with an argument vector (never through a
// shell, so no text given can change what is run) and opens a file or web address with the
// desktop's program for it.  Every start is recorded for the session, so tests and support can
// see what was launched.
#pragma once

#include <string>
#include <vector>

// Runs argv[0] (searched in PATH when it has no '/') with the arguments.  With wait, waits for it
// and gives its exit status in *exitStatus.  HOST_ERROR with the reason in *error when it could
// not be started (or, with wait, did not exit normally).
int hostShell_run(const std::vector<std::string>& argv, bool wait, int* exitStatus, std::string* error);

// The same, with the program's standard output and error written to a file (created or
// replaced), waiting for it to end.
int hostShell_runToFile(const std::vector<std::string>& argv, const std::string& outputPath, int* exitStatus,
                        std::string* error);

// Opens a file or address with its program: the opener (by default "xdg-open") with the target
// as its one argument; does not wait.
int hostShell_open(const std::string& target, std::string* error);

// The opener's argument vector before the target; the session or a test may replace it.
void hostShell_setOpener(const std::vector<std::string>& opener);

// Every command line started this session, as its arguments joined by blanks.
const std::vector<std::string>& hostShell_history();
void hostShell_reset();
