// The launch keyins: running a script of the scripts folder, opening files with their programs and
// starting external programs.  Programs are started through the host (hostShell), from an argument
// vector and never through a shell, so a path or an argument holding blanks, quotes, ';' or '$'
// is passed on as that text and nothing else.
//
// This module owns no state.
#pragma once

#include <string>
#include <vector>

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
