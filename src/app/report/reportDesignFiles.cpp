/*
 * Takes the session's report job through its design rows one at a time. Each row is opened as the
 * session's file, screened, handed with its active model to the caller's function, and closed
 * again. The rows are copied out of batchReport_currentJob() before the loop. With asJob the job
 * is marked as running for the whole walk and cleared afterwards. The file the session had open
 * before is opened again at the end, not read-only.
 */
#include "app/report/reportDesignFiles.h"

#include <string>
#include <vector>

#include "app/report/batchReport.h"
#include "app/report/reportLog.h"
#include "host/hostDgn.h"
#include "host/hostDgnCheck.h"
#include "host/hostModel.h"
#include "host/hostStatus.h"

REPORT_FILE_COUNTS reportDesignFiles_forEach(bool readOnly, bool asJob,
                                             const std::function<bool(const REPORT_DESIGN_ROW&, HostModelRef*)>& fn) {
    REPORT_FILE_COUNTS counts;
    // The path is read before the loop because each opened row replaces the session's file; an
    // empty string means no file was open, and then nothing is reopened.
    std::string previous = hostDgn_sessionFile() ? hostDgn_path(hostDgn_sessionFile()) : "";
    const std::vector<REPORT_DESIGN_ROW> rows = batchReport_currentJob().rows;
    if (asJob) batchReport_setRunningJob(&batchReport_currentJob());
    for (size_t i = 0; i < rows.size(); ++i) {
        const REPORT_DESIGN_ROW& row = rows[i];
        // Reference rows are never opened and count in neither total.
        if (row.reference) continue;
        if (row.path.empty()) {
            // Row numbers in the message start at 1: index 2 is reported as row 3. Such rows count
            // as neither done nor failed.
            reportLog_line("WARNING: Missing design file name at row " + std::to_string(i + 1) +
                           " of Batch Report. This row will be skipped.");
            continue;
        }
        std::string err;
        // A file that opens but leaves no active model counts as a failed open, since fn needs a
        // model.
        if (hostDgn_openSession(row.path, readOnly, &err, row.model) != HOST_SUCCESS || !hostModel_getActive()) {
            reportLog_message("batch.open", "WARNING: Could not open design file: '" + row.path +
                                                "'.\n\nEnsure the path is correct and that the file is a valid design "
                                                "file.");
            if (!err.empty()) reportLog_line(err);
            ++counts.failed;
            continue;
        }
        // A damaged file is neither searched nor changed: what it holds cannot be read as it stands,
        // and a change written into it could make the damage worse.
        std::vector<HostDgnDamage> damage;
        if (hostDgnCheck_quick(hostDgn_sessionFile(), damage)) {
            reportLog_message("batch.damaged", "WARNING: The design file: '" + row.path + "' is damaged (" +
                                                   std::to_string(damage.size()) +
                                                   (damage.size() == 1 ? " damage" : " damages") + ", the first: " +
                                                   hostDgnCheck_text(hostDgn_sessionFile(), damage.front()) +
                                                   "). It will be skipped; `kestraline dgn check` lists what is damaged.");
            ++counts.failed;
            hostDgn_closeSession();
            continue;
        }
        // Only fn's answer decides which total grows; the file is closed either way.
        if (fn(row, hostModel_getActive()))
            ++counts.done;
        else
            ++counts.failed;
        hostDgn_closeSession();
    }
    if (asJob) batchReport_setRunningJob(nullptr);
    if (!previous.empty()) {
        std::string err;
        if (hostDgn_openSession(previous, false, &err) != HOST_SUCCESS)
            reportLog_message("batch.reopen", "WARNING: Could not open design file: '" + previous + "' again: " + err);
    }
    return counts;
}
