// One run of a report at a time, however many processes and workstations write into the same
// report database or folder.  A run holds its report's lock from before it looks for an existing
// report until its last row and summary are written, so the runs of one report follow each other
// as if they had been started one after the other: each numbers itself after the last, finds the
// report the previous one left (and says "Rewritten"), and no run's rows land in another's
// tables.  Runs of different reports do not wait for each other.
//
// A PostgreSQL report database is locked with an advisory lock on the report's name held by the
// run's connection (a run commits every few files, so a lock that ended with a transaction would
// let another run in between); it goes with the connection if the process dies.  An SQLite
// report database, and an XML report folder, are locked with a record lock on a lock file beside
// the database file or in the folder ("NAME.lock"); the lock goes with the process.
#pragma once

#include <string>

#include "app/report/reportStore.h"

struct REPORT_LOCK {
    int fd = -1;                 // the lock file, held locked (-1 none)
    std::string advisoryKey;     // the PostgreSQL advisory lock's key ("" none)
};

// Takes the report's lock, waiting at most timeoutSeconds for a run that holds it (the wait is
// told through `waiting` once, when it starts).  PQLIB_ERROR with *error when it could not be had.
int reportLock_acquire(const REPORT_STORE& store, int timeoutSeconds, REPORT_LOCK* lock, std::string* error,
                       void (*waiting)(const std::string& text) = nullptr);
// Gives the lock back (nothing when none is held).
void reportLock_release(REPORT_LOCK* lock);
