// The report job in a session: opening a job file into the session's job (its rules, its
// warnings, the standard, datasource and tables it asks for), saving it, and running it with
// the session's user, rights and tables, including the job named on the command line that a
// non-graphical session runs after its automatic login.
#pragma once

#include <string>

#include "app/report/batchReport.h"

// Opens a job file into batchReport_currentJob().  startup: the job was named on the command line.
// PQLIB_SUCCESS when the job can be run; PQLIB_ERROR with *error when it cannot (the messages
// have been shown).
int reportSession_openJob(const std::string& path, bool startup, std::string* error);
// Saves batchReport_currentJob() for the current user.
int reportSession_saveJob(const std::string& path, std::string* error);
// The options of a run by the session.
REPORT_RUN_OPTIONS reportSession_runOptions(bool certify);
// Runs the job named on the command line (-ij) after the login: reads it, runs it, prints the
// summary and where the reports are on stdout.  In a non-graphical session a job that cannot
// run ends the process with status 1 and the reason on stderr; so does a run that could not
// write all it should (rows, commits, the summary row, the cache file, outputs), after printing
// the summary of what the report holds, and so does a run stopped part-way.  A run that found
// errors when the job sets FailOnErrors = 1 ends it with status 3.
void reportSession_runStartupJob(const std::string& path);
