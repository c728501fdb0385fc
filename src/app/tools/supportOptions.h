// The technical-support tools an administrator or a support engineer reaches from the Help menu:
// a listing of the configuration variables in force, written to a file of the user's choice,
// and the advanced logging options (raising the log level for the rest of the session, clearing
// the log folder).
//
// This module owns the command number under which the configuration export is queued (set by
// the command table when it is published); it keeps no other state.  The log level it raises is
// held by comLog.
#pragma once

#include <cstdint>
#include <string>

// The support options keyin: asks whether to open the advanced support tools or the support web
// page, then runs the tools the user ticks, in order.
void cmd_kestraline_administration_help_techsupport(const std::string& unparsed);

// The command number of the configuration export (its argument is the filter).  While it is 0,
// the tool runs the export at once instead of queueing it.
void supportOptions_setExportCommandNumber(uint64_t number);

// Asks for an output file ("Export Current Configuration") and writes every configuration
// variable whose name matches the filter ('*' and '?', without regard to case; empty means
// all), sorted by name, one "NAME = value" line each (the value expanded, CR LF line ends).
// The file is replaced whole or not at all.  Returns HOST_SUCCESS, or HOST_ERROR when the user
// cancelled or the file could not be written (the user is told which).  *pathOut receives the
// file written when given.
int supportOptions_exportConfiguration(const std::string& filter, std::string* pathOut = nullptr);

// The advanced logging options: offers to raise the log level to High (2) until the program is
// loaded again, optionally clearing the log folder, or, when it is already High, to lower it
// back to the configured level.
void supportOptions_loggingOptions();

// Deletes every file in the log folder except the general log while it is open; *deleted gets
// the count.  HOST_ERROR when the folder cannot be listed or a file could not be deleted.
int supportOptions_clearLogFiles(int* deleted);

// "High", "Medium" or "Low" for levels 2 or more, 1, and 0 or less.
const char* supportOptions_levelName(int level);
