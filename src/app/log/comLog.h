// The support logs: one general log file per user, written in named blocks that may nest (the
// startup and shutdown logs, batch reports), and task logs that a conform or report run opens
// beside it in the log folder.  Every line has a level (0 always, 1 steps and progress, 2
// detail) and is written only when that level is not above the configured log level.
//
// Where the files are, and how large they may grow, comes from the configuration variables:
//   KESTRALINE_LOG_FILE_DIR          the log folder ("$(APPDATA)\Norvane\Kestraline Client\Log
//                                    Files" when not defined); created when missing
//   KESTRALINE_LOG_FILE              the general log ("General.log" in the log folder when not
//                                    defined); resolved the first time a block opens, then kept
//   KESTRALINE_LOG_FILE_MAXSIZE      largest log, in kilobytes ("10240" when not defined)
//   _KESTRALINE_LOG_FILE_DEBUGLEVEL  the log level (0 when not defined)
// A log file larger than the maximum is started again empty when a new session first opens it,
// so a log never grows much beyond the maximum; a log the session itself has already written to
// is never emptied, however small the maximum (the startup and shutdown logs stay together).
//
// Time-stamped lines read "TIME> text\n" with TIME as "YYYY-MM-DD HH:MM:SS" in local time.
// Texts are formatted with a limit of 4096 bytes (or the format's own length plus one, when
// longer); a longer text is cut without splitting a UTF-8 sequence.
//
// This module owns the general log file, its nesting count, the log level, the maximum size and
// the resolved general log path (all process-wide).  Task log handles belong to the caller, who
// closes them with comLog_closeFile.  Everything runs on the host's one thread.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

#define COMLOG_PRINTF(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))

// Levels of log lines.
constexpr int COMLOG_LEVEL_ALWAYS = 0;
constexpr int COMLOG_LEVEL_STEPS = 1;
constexpr int COMLOG_LEVEL_DETAIL = 2;

// Default largest log size in kilobytes, and the default log folder (unexpanded).
constexpr const char* COMLOG_DEFAULT_MAXSIZE_KB = "10240";
constexpr const char* COMLOG_DEFAULT_DIR = "$(APPDATA)\\Norvane\\Kestraline Client\\Log Files";

// ---- The general log, in blocks ----

// Opens a named block.  When the general log is already open the nesting count goes up and
// "TIME> *** Log file interrupted by 'NAME'" and "TIME> ***** Begin log 'NAME' *****" are
// written (when the level allows); otherwise the log is opened (re-reading the log level and,
// once, the maximum size; an oversized file is started again) and the begin line written.
// HOST_ERROR when the file cannot be opened.
int comLog_begin(const char* blockName, int level);
// Closes a named block: writes "\nTIME> ***** End log 'NAME' *****\n\n" (when the level
// allows); the outermost block closes the file, an inner one writes "\nTIME> *** Resuming
// previous log\n" (when the level allows) and returns to the block around it.  HOST_ERROR when no
// log is open.
int comLog_end(const char* blockName, int level);
// Writes one line to the general log: time-stamped ("TIME> text\n") or, with timeStamp false,
// the text exactly as formatted.  HOST_ERROR when nothing was written (no log open, level above
// the configured one, or a failed write).
int comLog_printf(bool timeStamp, int level, const char* format, ...) COMLOG_PRINTF(3, 4);
int comLog_vprintf(bool timeStamp, int level, const char* format, va_list args) COMLOG_PRINTF(3, 0);

// Whether the general log is open, and how many blocks are open inside the outermost one.
bool comLog_isOpen();
uint32_t comLog_nesting();

// ---- Task logs ----

// Opens a task log named fileName in the log folder ("log" is added when the name has no
// extension; null or empty means the general log's path) and writes
// "\n*********** Open NAME at level N: DATE TIME ************\n", NAME being fileName as given
// (the general log's file name when none is given).  Returns the handle, or null
// when the level is above the configured level or the file cannot be opened (then
// "Failed to open log file: 'PATH'" and "Check local user file write permissions." go to the
// console).  The size rule of the general log applies.
FILE* comLog_openFile(int level, const char* fileName);
// Writes "\n*********** Close log: DATE TIME ************\n", closes the file and clears *handle.
// Nothing happens for a null handle.
void comLog_closeFile(FILE** handle);
// Formatted write to a task log when the level allows, then flush; no time stamp, no newline.
// HOST_ERROR for a null handle, a level above the configured one or a failed write.
int comLog_fprintf(FILE* handle, int level, const char* format, ...) COMLOG_PRINTF(3, 4);
// The same without the level test.
int comLog_fprintfAlways(FILE* handle, const char* format, ...) COMLOG_PRINTF(2, 3);

// ---- Paths and settings ----

// The log folder, expanded, with '/' separators and no trailing separator.
std::string comLog_getDir();
// *pathOut becomes fileName placed in the log folder, with the extension "log" when it has
// none.  The name must be a plain file name: HOST_ERROR for an empty name, a name with a folder
// separator, or "." and "..", so a log never lands outside the log folder.
int comLog_buildPath(std::string* pathOut, const char* fileName);
// The general log's path (resolved on first use, then kept).
std::string comLog_getPath();

// The log level in force, and setting it (a negative level counts as 0).  A level set with
// comLog_setTemporaryLevel holds until comLog_clearTemporaryLevel or comLog_reset, even when
// the log is reopened and the configured level read again.
int comLog_getLevel();
void comLog_setLevel(int level);
void comLog_setTemporaryLevel(int level);
void comLog_clearTemporaryLevel();
bool comLog_hasTemporaryLevel();
// Reads _KESTRALINE_LOG_FILE_DEBUGLEVEL: *level receives its value, HOST_ERROR when it is not
// defined or not a whole number.
int comLog_readConfiguredLevel(int* level);
// Whether a line of this level is written.
bool comLog_levelAllows(int level);

// The largest log size in bytes (0 until read from the configuration); setting it replaces the
// configured value.
int32_t comLog_getMaxSize();
void comLog_setMaxSize(int32_t bytes);

// The current local time as the logs write it ("YYYY-MM-DD HH:MM:SS").
std::string comLog_timeText();

// Closes the general log without writing, and forgets the path, the level, the maximum size and
// the nesting (a new session, and the tests).
void comLog_reset();
