// The record the conform pass keeps of what it did: the tracking table in the active database
// (one row per Change, Delete, Drop and Add, when _KESTRALINE_REPORT_TRACKING is set) and the
// task logs of Change and Change all.  The table is "Track_<folder>_<file>" of the design file,
// created when missing; a table that cannot be created switches tracking off for the pass.
// Values go to the database as bound parameters, never inside the statement's text.
#pragma once

#include <cstdio>
#include <string>

struct HostModelRef;

// The table name for a design file path ("Track_%s_%s" of its folder and file name, made a
// valid table name).
std::string conformTrack_tableName(const std::string& designPath);
// Opens tracking for a pass over the model: creates the table when it is missing.  HOST_SUCCESS
// with tracking on, HOST_ERROR (tracking off, the user told) when the table cannot be had; when
// tracking is not configured, HOST_SUCCESS with tracking off.
int conformTrack_begin(HostModelRef* model);
// Appends one row: action "Change", "Delete", "Drop" or "Add".
int conform_trackEvent(const char* action, const std::string& originalSymbology, const std::string& newSymbology,
                       const std::string& feature);

// The task log of one command ("Conform Change Cmd.log", "Conform Change All Cmd.log"), open
// while the command runs; lines go in through conformTrack_printf with the time stamp first.
struct ConformLog {
    FILE* handle = nullptr;
    explicit ConformLog(const char* fileName);
    ~ConformLog();
    ConformLog(const ConformLog&) = delete;
    ConformLog& operator=(const ConformLog&) = delete;
};
// Writes one formatted line to the log (formats begin with "%s> " and the time, conformTrack_time).
void conformTrack_printf(ConformLog& log, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The time as log lines show it.
std::string conformTrack_time();
