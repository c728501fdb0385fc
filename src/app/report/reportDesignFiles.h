// Opening the design files of the session's report job one after another, as the session's file,
// for the batch commands that search or change them.
#pragma once

#include <functional>

#include "app/report/reportJob.h"

struct HostModelRef;

struct REPORT_FILE_COUNTS {
    int done = 0;    // files the function was called for and said it did
    int failed = 0;  // files that could not be opened, or the function said it did not do
};

// Opens each design row of batchReport_currentJob()'s list (references are left out) as the session's
// file, read-only or not, and calls fn with the row and the file's active model; fn says whether
// it did the file.  A row without a path is logged and skipped; a file that cannot be opened (or
// has no active model), or that is damaged (what `dgn check` finds but for the integrity check),
// is told and counted as failed.  With asJob the files are opened as the
// job's: the file-open hooks take the job's tables, not dialogs.  The session's own file is open
// again afterwards.
REPORT_FILE_COUNTS reportDesignFiles_forEach(bool readOnly, bool asJob,
                                             const std::function<bool(const REPORT_DESIGN_ROW&, HostModelRef*)>& fn);
