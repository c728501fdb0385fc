// The session commands of the kestraline executable:
//
//   kestraline [OPTIONS] [DESIGNFILE]                 interactive session (graphics mode)
//   kestraline batch [OPTIONS] [APP-ARGS...] [DESIGNFILE]   non-graphical session
//
// Options shared by both:
//   --keyin TEXT     (repeatable) queued after the application has loaded, run in order
//   --keyins FILE    one keyin a line (blank lines and lines starting with '#' skipped)
//   --answers FILE   scripted answers to the application's questions
//   --cfg FILE       (repeatable) configuration files processed before the load, in order,
//   --level NAME     at this level (System by default)
//   --log FILE       the session log: the message centre's lines and the host's notes
// A batch session ends when its command queue is empty; an interactive one reads keyins at the
// prompt until "exit", "quit" or the end of input (and after running --keyin keyins first).
// In a batch session, arguments starting with '-' are the application's and are passed through
// unchanged; one other argument names the design file.
#pragma once

#include <CLI/CLI.hpp>

// Adds the session options and the `batch` command.  After parsing, cliSession_run runs the
// session unless another command ran; it returns the exit status.  A design file argument that
// names no file and looks like a word (no '/', no '.') is taken for a mistyped command and is a
// usage error, as is a batch session given nothing to do (no design file, keyins, configuration
// file or application argument).
void cliSession_register(CLI::App& app);
bool cliSession_wanted(const CLI::App& app);
int cliSession_run(const CLI::App& app, const char* argv0);
// Reports a usage error of a command: "kestraline: REASON", the command's usage line and where
// its arguments are listed, on stderr.  Returns the exit status of a usage error, 2.
int cliSession_usageError(const CLI::App& command, const std::string& reason);
// The host's installation folder (MSDIR): the folder of the running executable, ending with '/'.
std::string cliSession_installDir(const char* argv0);
