// Configuration variables of the host: named text values, each remembering the level that
// defined it, read from the process environment and from configuration files and defined by the
// application at run time.  This module owns the one session-wide table of variables with their
// locks, and the expansion of "$(NAME)" (deferred) and "${NAME}" (immediate) references.
// Configuration files are read and rewritten by hostCfgFile.cpp, whose entry points are declared
// here too so that callers need this one header.
//
// Levels, from the most to the least authoritative:
//   -2 Predefined, -1 System Environment, 0 System, 1 Application, 2 Site, 3 Project,
//    4 Workset, 5 Role, 6 User.
// A definition at any level replaces the value and records its level.  A variable locked at a
// level L is final from there down: it cannot be redefined, appended to or undefined at L itself
// (a later line of the same file included) nor at a level below it (a number greater than L);
// only the more authoritative levels above L still may.
//
// A value may also compute paths from other variables with the path operators, e.g.
// "$(parentdir (STANDARDS))" or "${filename (REPORT)}": see hostCfgOps.h.  A name used as an
// operator's argument counts as empty when it is not defined, even where a plain $(NAME) to an
// undefined variable is an error.
//
// Names are case-sensitive and made of letters, digits and underscores, not starting with a
// digit.  Expansion of a reference to a variable that refers back to itself (directly or through
// others) fails with an error instead of looping; such a definition is refused when it is made.
//
// The configuration file syntax (one statement a line; leading blanks are ignored):
//   # comment                 a '#' at the start of a line, or after a blank, starts a comment
//   NAME = value              define
//   NAME > value              append: old value, ';', value (just value when undefined or empty)
//   NAME < value              prepend: value, ';', old value
//   NAME : value              define only when NAME is not defined
//   %include PATH [level NAME]  read another file at the current level, or at level NAME when
//                             given (for that file and what it includes); PATH may end in a file name
//                             with '*' and '?' (matched without regard to case; the files are
//                             read in name order, without regard to case; hidden files are left
//                             out; no match is not an error); a relative PATH is taken from the
//                             folder of the file that includes it
//   %if EXPR / %elif EXPR / %else / %endif
//   %ifdef NAME / %ifndef NAME
//   %undef NAME               remove NAME (nothing when it is not defined)
//   %lock NAME                lock NAME at the current level (NAME must be defined)
//   %level NAME               read the rest of this file (and what it includes) at level NAME
// EXPR is built from defined (NAME), exists (PATH) (PATH may hold wildcards), operands (words,
// "quoted texts", $(NAME) references) compared with == and != (exact text comparison), a lone
// operand (true when not empty and not "0"), !, &&, || and parentheses.
// Directive names are read without regard to case.  In a branch that is not taken only the
// nesting of %if ... %endif is followed: its other lines are neither read nor checked.
// Values are taken as written, trimmed of surrounding blanks; quotes are kept.  ${NAME} in a
// value is replaced by NAME's full expansion when the line is read; $(NAME) is kept and expanded
// whenever the value is used.  Paths may be written with '\' or '/'.
// An undefined NAME counts as empty in ${NAME} and in the operands of a condition; exists () of a
// path built on an undefined variable is false; a %include path built on one is an error, as are
// an %include cycle and includes nested more than 32 deep.
//
// A line that breaks these rules stops the file with the error "FILE:LINE: reason"; everything
// defined before that line stays defined.  A definition refused because of a lock is not an
// error: it is reported as a warning "FILE:LINE: reason" and reading goes on.
#pragma once

#include <string>
#include <vector>

constexpr int HOSTCFG_LEVEL_PREDEFINED = -2;
constexpr int HOSTCFG_LEVEL_ENVIRONMENT = -1;
constexpr int HOSTCFG_LEVEL_SYSTEM = 0;
constexpr int HOSTCFG_LEVEL_APPLICATION = 1;
constexpr int HOSTCFG_LEVEL_SITE = 2;
constexpr int HOSTCFG_LEVEL_PROJECT = 3;
constexpr int HOSTCFG_LEVEL_WORKSET = 4;
constexpr int HOSTCFG_LEVEL_ROLE = 5;
constexpr int HOSTCFG_LEVEL_USER = 6;

// Error numbers of hostCfg_lastFileError beside the system's own.
constexpr int HOSTCFG_ERROR_SYNTAX = 32769;
constexpr int HOSTCFG_ERROR_ARGUMENT = 32770;

// One variable as the listing and the look-up return it (a copy; the caller owns it).
struct HostCfgVariable {
    std::string name;
    int level = 0;
    std::string value;        // as defined, $(NAME) references not expanded
    std::string expanded;     // every reference expanded; "" when expansion failed
    std::string expandError;  // why expansion failed; "" when it did not
    bool locked = false;
    int lockLevel = 0;        // meaningful when locked
    std::string file;         // file of the line that defined it last; "" when not from a file
    int line = 0;             // that line, counted from 1
};

// Level names: "Predefined", "System Environment", "System", "Application", "Site", "Project",
// "Workset", "Role", "User"; "Unknown" for any other number.
const char* hostCfg_levelName(int level);
// Accepts a level name (without regard to case) or its number; HOST_ERROR for anything else.
int hostCfg_levelFromName(const std::string& text, int* level);

bool hostCfg_isValidName(const std::string& name);

// Forgets every variable and lock.
void hostCfg_reset();
// Starts a session's configuration: resets, defines every process environment variable whose
// name is valid at level -1, then the predefined variables at level -2 (these replace an
// environment variable of the same name, so the environment cannot move the host's folders):
//   MSDIR       the host's installation folder (hostInstallDir), ending with '/'
//   _USTN_APPL  the folder of the applications' configuration files: $(MSDIR) + "config/appl/"
//   MS_TEMP     the temporary folder ($TMPDIR or /tmp), ending with '/'
//   APPDATA     the user's data folder: $XDG_DATA_HOME when it is an absolute path, else
//               $HOME/.local/share (no trailing separator)
// Returns HOST_ERROR when hostInstallDir is empty.
int hostCfg_initSession(const std::string& hostInstallDir);

// Raw (expand false) or expanded value of a variable; HOST_ERROR when it is not defined or its
// expansion fails.  A reference to an undefined variable expands to nothing here.
int hostCfg_getVariable(const std::string& name, std::string* value, bool expand);
bool hostCfg_isDefined(const std::string& name);
// Everything known of one variable; HOST_ERROR when it is not defined.
int hostCfg_find(const std::string& name, HostCfgVariable* variable);

// Checks the path operator expressions of a text ("$(OP (ARG, ...))", see hostCfgOps.h) without
// expanding anything: HOST_ERROR with the reason for an unknown operator, a wrong argument count
// or an unclosed parenthesis or quote.
int hostCfg_checkSyntax(const std::string& text, std::string* error);

// Expands every $(NAME) and ${NAME} of a text, and every path operator expression.  A reference
// to an undefined variable is an error
// here ("undefined configuration variable 'NAME'"), as is a variable that refers to itself.
int hostCfg_expand(const std::string& text, std::string* out, std::string* error);
// The same, with references to undefined variables expanding to nothing unless undefinedIsError.
int hostCfg_expandExt(const std::string& text, std::string* out, std::string* error,
                      bool undefinedIsError);

// Defines (replaces) a variable at a level.  Refused (HOST_ERROR) for an invalid name, a level
// outside -2..6, a variable locked at this level or one above it, or a value that makes the variable
// refer to itself.  The Ext form says why in *error and records the file and line it came from.
int hostCfg_define(const std::string& name, const std::string& value, int level);
int hostCfg_defineExt(const std::string& name, const std::string& value, int level,
                      std::string* error, const std::string& file = "", int line = 0);
// Adds a piece at the end of a variable's value (at its start with prepend), with ';' between,
// as "NAME > value" and "NAME < value" do: an undefined variable is defined with the piece, an
// empty value takes the piece as it is, an empty piece leaves the value.  The variable then has
// this level, file and line.  Refused as hostCfg_defineExt refuses.  An append costs the length
// of the piece, not of the value, so a list built by many appends is built in linear time.
int hostCfg_appendExt(const std::string& name, const std::string& piece, bool prepend, int level, std::string* error,
                      const std::string& file = "", int line = 0);
// Removes a variable; HOST_ERROR when it is not defined or is locked at or above this level.
int hostCfg_undefine(const std::string& name, int level);
int hostCfg_undefineExt(const std::string& name, int level, std::string* error);
// Locks a defined variable at a level (of two locks the more authoritative, smaller level holds);
// from then on only a level above it may change the variable.
int hostCfg_lock(const std::string& name, int level);
// Whether the variable is locked, and at which level.
bool hostCfg_isLocked(const std::string& name, int* level);
// Whether a definition of this variable at this level would be refused because of a lock.
bool hostCfg_isLockedAgainst(const std::string& name, int level, int* lockLevel);

// Whether a text matches a pattern: '*' any run, '?' one character, without regard to case.
bool hostCfg_matchWildcard(const std::string& pattern, const std::string& text);

// Every variable whose name matches the pattern ('*' any run, '?' one character, without regard
// to case; an empty pattern matches all), sorted by name.
std::vector<HostCfgVariable> hostCfg_list(const std::string& pattern = "");

// Reads a configuration file at a level (0..6).  On error returns HOST_ERROR with
// "FILE:LINE: reason" (or "FILE: reason" when the file cannot be read) in *error; definitions
// made before the failing line stay.  Refusals because of locks go to *warnings when given and
// to the session log otherwise.
int hostCfg_processFile(const std::string& path, int level, std::string* error);
// Why the last hostCfg_processFile failed, as a number: the system's error number (errno) when a
// file, or a file it includes, could not be read; HOSTCFG_ERROR_SYNTAX for a line that breaks the
// rules; HOSTCFG_ERROR_ARGUMENT for no file or a level files cannot be read at; 0 after success.
int hostCfg_lastFileError();
int hostCfg_processFileExt(const std::string& path, int level, std::string* error,
                           std::vector<std::string>* warnings);

// Sets NAME to value in a configuration file, keeping every other byte of it: each line that
// defines NAME gets the new value (an append or prepend becomes '='; spacing before the value,
// a trailing comment and the line end stay).  When no line defines NAME, "NAME = value" is added
// at the end with the file's own line end; a missing file is created.  The file is replaced
// through a temporary file in its folder and a rename, so a failure leaves it as it was.
// Refused for an invalid name and for a value that would not read back as written (a line
// break, a comment mark after a blank, surrounding blanks).
int hostCfg_rewriteFileVariable(const std::string& path, const std::string& name,
                                const std::string& value);
int hostCfg_rewriteFileVariableExt(const std::string& path, const std::string& name,
                                   const std::string& value, std::string* error);
