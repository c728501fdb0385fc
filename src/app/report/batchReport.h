// Running a report: the batch processor that walks a report job's design list, checks every
// design file, model and reference against the loaded feature tables, and writes the report's
// tables (reportStore), its outputs (text, CSV and XML copies of the tables), its cache file and
// its summary.  The session's report job (the report dialog's state) lives here too.
//
// batchReport_run is the whole run for a job and the options given, so that it can be driven
// without a session; batch_report_generate takes them from the session (logged-in user, rights,
// loaded tables, the -icertify switch).  One design file is open at a time and its rows are
// written before the next is opened, so memory stays bounded however long the list.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/featuretables/featureRecord.h"
#include "app/report/report.h"
#include "app/report/reportJob.h"
#include "app/report/reportOutcome.h"
#include "app/report/reportStore.h"

// Answers of the run's steps (as the message boxes give them).
constexpr int BATCH_CONTINUE = 3;
constexpr int BATCH_STOP = 4;
// report_checkMaxLoggable: go on, or stop.
constexpr int REPORT_MAXLOG_CONTINUE = 0;
constexpr int REPORT_MAXLOG_STOP = 32768;

struct REPORT_COUNTERS {
    long elementsChecked = 0;
    long errors = 0;
    long filesConformed = 0;
    long filesProcessed = 0;
    long refErrors = 0;
    long watermarksSkipped = 0;
    long missingMarkers = 0;
    long filesNotOpened = 0;
    double totalSeconds = 0;
    bool fence = false;
    // Where the time went (the benchmark reads these).
    double matchSeconds = 0, scanSeconds = 0, writeSeconds = 0;
};

struct REPORT_RUN_OPTIONS {
    bool certify = false;
    bool interactive = false;             // someone can answer questions
    std::string userName;                 // who runs the report
    uint32_t rights = 0;                  // USERS_RIGHT_... of that user
    PQLIB_SYMBOLOGYFEATURE* tables = nullptr;  // the loaded feature tables (the forest)
    std::string loadedTableNames;         // their names, for the design report
    std::string discipline;               // the feature discipline, for the design report
    std::string reportFolder;             // the report disciplines folder (XML storage, cache)
    std::string fileDsnSearchPath;        // where report File DSNs are found
    // Loads the named tables when a file's branding asks for others (may be empty: not loaded).
    std::function<PQLIB_SYMBOLOGYFEATURE*(const std::string& names, std::string* loaded)> loadTables;
};

struct REPORT_RUN_RESULT {
    std::string reportName;
    int reportNumber = 0;
    bool database = false;
    std::string location;  // the database name or the XML folder
    std::vector<std::string> outputs;  // files written besides the tables
    REPORT_COUNTERS counters;
    std::string summary;   // filled once the files were checked, even when a write failed
    // Each design file and model with its verdict, the errors by kind, feature and level, and
    // what was not checked and why (filled as the files are checked).
    REPORT_OUTCOME outcome;
    std::string startedAt;       // "YYYY-MM-DD HH:MM:SS", local time
    bool interrupted = false;    // the run was stopped before every file was checked
    // What could not be written (a table's rows, a commit, the summary row, the cache file, an
    // output), each as it was told to the user; the run then fails.
    std::vector<std::string> failures;
    std::string error;  // why the run stopped or failed ("" when it ran): the reason, or the failures
};

// The run in progress, as opening a design file during it needs to know it (all empty when no
// run is going on).
struct BATCH_RUNNING_JOB {
    bool running = false;
    bool useBranding = true;   // the files' branding decides their tables (not OverrideBranding)
    bool keepTables = false;   // a file is open for the run's own commands: its tables stay
    std::string jobStandard, jobDiscipline, jobDatabase, jobTables;
};
const BATCH_RUNNING_JOB& batchReport_runningJob();
// Marks the session's job as running (a batch command walking its list), or no job (null).
void batchReport_setRunningJob(const REPORT_JOB* job);

// The report job of the session (what the report dialog shows and the keyins change).
REPORT_JOB& batchReport_currentJob();

// Runs the job.  PQLIB_SUCCESS when the run went through (whatever it found) and everything was
// written; PQLIB_ERROR when it could not run, with the reason in result->error (also shown to the
// user), or when anything could not be written (result->failures, each shown to the user when it
// happened, and result->error joining them; the summary is filled).  A table write that fails
// stops the run: the rows of the files since the last commit are rolled back, so the tables keep
// whole files only, and the summary, its row in the information table included, counts the files
// whose rows are stored.
//
// A run over an existing report keeps that report until it has finished: its new tables take the
// old ones' place only at the end, in one transaction with its summary.  A run killed part-way
// leaves the old report whole and its information row saying BATCHREPORT_ACTION_INTERRUPTED; a
// run stopped part-way (Ctrl-C, a failed write) keeps the old report too and says
// BATCHREPORT_ACTION_STOPPED (the tables it made where there were none keep its whole files).  A
// run that finished says "Created" or "Rewritten".
constexpr const char* BATCHREPORT_ACTION_INTERRUPTED = "Interrupted";
constexpr const char* BATCHREPORT_ACTION_STOPPED = "Stopped";
int batchReport_run(REPORT_JOB& job, const REPORT_RUN_OPTIONS& options, REPORT_RUN_RESULT* result);
// Opens the storage of a report: the job's report datasource (attached when not active), the
// XML folder of its report discipline, or else the embedded SQLite report database of the report
// folder (made when missing).  *location names the database or folder.
int batchReport_openStore(const REPORT_JOB& job, const REPORT_RUN_OPTIONS& options, const std::string& reportName,
                     REPORT_STORE* store, std::string* location, std::string* error);
// The session's run of its job (the generate and certify keyins, the startup job).
int batch_report_generate(bool silent, bool certify, REPORT_RUN_RESULT* result = nullptr);

// The name checks before a run: BATCH_CONTINUE with *reportName possibly changed (spaces made
// underscores on consent, a long name cut after refusing it), BATCH_STOP otherwise.
int batch_processPrepare(std::string* reportName, bool interactive, std::string* error);
// The summary text of a run.
std::string batchReport_summaryText(const REPORT_COUNTERS& counters);
// "%dh %dm %ds"-style duration text.
std::string batchReport_durationText(double seconds);

// Reads a table's rows through the job's query for its kind ("<TABLE>" replaced).
int batchReport_readTable(const REPORT_JOB& job, const REPORT_STORE& store, uint32_t kind,
                     std::vector<std::string>* columns, std::vector<std::vector<std::string>>* rows,
                     std::string* error);
// The query of a kind with every "<TABLE>" replaced by the table name; "" for another kind.
std::string batchReport_getSqlQuery(const REPORT_JOB& job, const std::string& tableName, uint32_t kind);
