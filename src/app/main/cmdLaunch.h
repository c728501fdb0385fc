// Starting programs and opening files: the launch keyins and the help commands use these.
//
// A program is started from an argument vector with posix_spawn, never through a shell, so a
// path or an argument holding blanks, quotes, ';' or '$' is passed on as that text and nothing
// else.  Opening a file "with its program" hands it, as one argument, to the desktop's opener
// (xdg-open unless set otherwise).  Programs started run on their own; the module keeps their
// process ids and collects each one once it has ended, so none is left behind as a zombie.
//
// This module owns the list of started processes and the name of the opener program.
#pragma once

#include <string>
#include <vector>

// Starts a program.  argv[0] is the program: with searchPath a bare name is looked up in PATH,
// otherwise it must be a path.  Does not wait.  HOST_ERROR with *error saying why when the
// program could not be started.
int cmdLaunch_start(const std::vector<std::string>& argv, bool searchPath, std::string* error);
// Starts a program and waits for it; *exitStatus gets its exit status (-1 when it did not exit
// normally).
int cmdLaunch_run(const std::vector<std::string>& argv, bool searchPath, int* exitStatus,
                  std::string* error);
// Starts a program, waits for it, and writes what it prints (standard output and error) to a
// file, replaced whole.
int cmdLaunch_runToFile(const std::vector<std::string>& argv, bool searchPath,
                        const std::string& outputPath, int* exitStatus, std::string* error);
// Opens a file or a web address with the desktop's program for it.
int cmdLaunch_openWithProgram(const std::string& target, std::string* error);

// The opener program (for tests and unusual desktops); an empty text restores "xdg-open".
void cmdLaunch_setOpener(const std::string& program);
// Collects the started programs that have ended; returns how many are still running.
int cmdLaunch_collect();

// Splits a keyin's argument text into words: blanks separate them, double quotes group a word
// with blanks (the quotes are removed).  HOST_ERROR with *error for a quote left open.
int cmdLaunch_splitArguments(const std::string& text, std::vector<std::string>* words,
                             std::string* error);

// Keyins.  Each takes its argument text as split above.
//   RUNSCRIPT NAME [ARGS]    runs the script NAME of the scripts folder (_KESTRALINE_SCRIPTS_DIR);
//                            NAME is a file name or a path inside that folder, nothing outside it
//   OPENFILE PATH            opens the file with its program
//   RUNFROMCACHE PATH        the same, from a copy in the cache folder (KESTRALINE_CACHE_DIR) when
//                            one is configured, so that a document on the server stays free
//   RUNEXTERNAL PROGRAM [ARGS]   starts a program, looked up in PATH when given by name alone
//   LAUNCH PATH [ARGS]       starts the program at PATH after checking that it exists and can run
void cmd_kestraline_runscript(const std::string& unparsed);
void cmd_kestraline_openfile(const std::string& unparsed);
void cmd_kestraline_runfromcache(const std::string& unparsed);
void cmd_kestraline_runexternal(const std::string& unparsed);
void cmd_kestraline_launch(const std::string& unparsed);
