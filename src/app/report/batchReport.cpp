#include "app/report/batchReport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <unordered_map>

#include "app/conform/conformScan.h"
#include "app/featuretables/disciplines.h"
#include "app/featuretables/ftmCheck.h"
#include "app/ground/comConfig.h"
#include "app/ground/mainSettings.h"
#include "app/ground/mainState.h"
#include "app/log/errorMsg.h"
#include "app/log/mainMode.h"
#include "app/report/batchReportChecks.h"
#include "app/report/batchReportWatermark.h"
#include "app/report/report.h"
#include "app/report/reportCache.h"
#include "app/report/reportDesignList.h"
#include "app/report/reportFile.h"
#include "app/report/reportHtml.h"
#include "app/report/reportJunit.h"
#include "app/report/reportLock.h"
#include "app/report/reportLog.h"
#include "app/report/reportName.h"
#include "app/report/reportRows.h"
#include "app/report/reportScan.h"
#include "app/report/reportXml.h"
#include "app/tools/dgnData.h"
#include "app/tools/toolsDrawingScale.h"
#include "app/users/usersCurrent.h"
#include "app/users/usersFile.h"
#include "app/watermark/marker.h"
#include "app/watermark/watermarkRead.h"
#include "host/hostCfg.h"
#include "host/hostDgn.h"
#include "host/hostDgnCheck.h"
#include "host/hostFence.h"
#include "host/hostFile.h"
#include "host/hostKeyin.h"
#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostNumber.h"
#include "host/hostRef.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "host/hostUi.h"
#include "host/hostView.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqDBFileDsn.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqStringToken.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Errors in one complex element before the run asks whether to go on with it.
constexpr long kOrphanErrorLimit = 1000;
// How long a run waits for another run of the same report to finish.
constexpr int kReportLockWaitSeconds = 1800;

void waitingLine(const std::string& text) { reportLog_line(text); }

// The report's lock, held until the run ends however it ends.
struct HeldLock {
    REPORT_LOCK lock;
    HeldLock() = default;
    ~HeldLock() { reportLock_release(&lock); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
};

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

std::string nowText() {
    std::time_t t = std::time(nullptr);
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", std::localtime(&t));
    return buf;
}

std::string folderOf(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

// One summary table being gathered for a design file: rows by their group key, in first-seen order.
struct Group {
    std::vector<REPORT_COLUMN> columns;
    std::string countColumn;
    std::map<std::string, size_t> index;
    std::vector<std::pair<REPORT_VALUES, long>> rows;
    // The row of each matched element's summary inputs already counted in the model being
    // scanned (reportRows_summaryInputKey): most elements are like one seen before, and so are
    // counted without their values being worked out (bench_report: a third of a report job).
    std::unordered_map<std::string, size_t> byInputs;
    size_t add(const REPORT_VALUES& v) {
        std::string key = reportRows_groupKey(columns, v, countColumn);
        auto [it, inserted] = index.emplace(key, rows.size());
        if (inserted) rows.push_back({v, 0});
        ++rows[it->second].second;
        return it->second;
    }
    void clear() {
        index.clear();
        rows.clear();
        byInputs.clear();
    }
};

struct Run {
    Run(REPORT_JOB& j, const REPORT_RUN_OPTIONS& opts, REPORT_RUN_RESULT& res) : job(j), o(opts), result(res) {}
    REPORT_JOB& job;
    const REPORT_RUN_OPTIONS& o;
    REPORT_RUN_RESULT& result;
    REPORT_STORE store;
    std::map<uint32_t, std::vector<REPORT_COLUMN>> columns;
    uint32_t kinds = 0;  // the tables this run writes
    bool watermarks = false;
    bool modelNames = true;
    PQLIB_SYMBOLOGYFEATURE* tables = nullptr;
    std::string tableNames;
    Group errorSummary, featureSummary;
    // The detail rows of the file being checked, already in their table's column order (a file
    // may hold a great many errors: a row keeps only its table's columns).
    std::vector<std::vector<REPORT_VALUE>> detail;
    bool aborted = false;
    bool certify = false;                // watermarks are placed, not only verified
    bool sessionMoved = false;           // custom commands opened files as the session's
    BATCH_WATERMARK_SETTINGS watermark;  // what the watermark report looks for
    REPORT_SCAN_OPTIONS scan;            // what limits the scan of every model
    // A table write failed (its reason in writeError): the run stops after the file, and the
    // rows since the last commit are rolled back.
    bool writeFailed = false;
    std::string writeError;
    int filesInBatch = 0;       // design rows handled since the last commit
    REPORT_COUNTERS committed;  // the counts of the files whose rows are stored
    std::set<std::string> tablesMissing;  // table lists already reported as not loadable
    std::map<std::string, std::vector<std::string>> listedModels;  // file -> the models the list names
    std::set<std::string> modelsNoted;    // files whose unlisted models were told
};

// A row of the outcome for a design row (or the reference under it).
REPORT_OUTCOME_ROW outcomeRow(const REPORT_DESIGN_ROW& row) {
    REPORT_OUTCOME_ROW o;
    o.path = row.path;
    o.model = row.model;
    o.reference = row.reference ? row.displayName : "";
    return o;
}

void notChecked(Run& r, REPORT_OUTCOME_ROW o, const std::string& why) {
    o.verdict = REPORT_OUTCOME_NOT_CHECKED;
    o.reason = why;
    r.result.outcome.skipped.push_back({reportOutcome_rowName(o), why});
    r.result.outcome.rows.push_back(std::move(o));
}

bool on(const REPORT_JOB& job, const char* key) { return reportJob_number(job, key) != 0; }

std::string expandedPath(const std::string& path) {
    std::string out, why;
    if (path.find("$(") != std::string::npos && hostCfg_expandExt(path, &out, &why, false) == HOST_SUCCESS) return out;
    return path;
}

bool scanPeriodDefined() {
    const auto& p = gSettings.conform.period;
    return p.bActiveDate1 || p.bActiveDate2;
}

// The scan period put aside for one run, and put back when the run ends however it ends.
struct PeriodOff {
    uint8_t active1 = gSettings.conform.period.bActiveDate1, active2 = gSettings.conform.period.bActiveDate2;
    PeriodOff() { gSettings.conform.period.bActiveDate1 = gSettings.conform.period.bActiveDate2 = 0; }
    ~PeriodOff() {
        gSettings.conform.period.bActiveDate1 = active1;
        gSettings.conform.period.bActiveDate2 = active2;
    }
    PeriodOff(const PeriodOff&) = delete;
    PeriodOff& operator=(const PeriodOff&) = delete;
};

// The scan types of a job ("Linear, Shapes, ...") as the conform settings hold them, for one run.
struct ScanTypesForRun {
    decltype(gSettings.conform.scanType) saved = gSettings.conform.scanType;
    bool limited = false;  // false: every type is named, nothing is left out
    // apply false: nothing changes (a certification scans every kind of element).
    ScanTypesForRun(const std::string& list, bool apply) {
        if (!apply) return;
        auto& t = gSettings.conform.scanType;
        std::vector<std::string> names;
        for (const std::string& field : pqStringToken_splitCSV(list, ',', '\0'))
            if (!hostText_trim(field).empty()) names.push_back(hostText_trim(field));
        auto named = [&](const char* n) {
            for (const std::string& x : names)
                if (hostText_equalNoCase(x, n)) return 1;
            return 0;
        };
        t.iLinear = named("Linear");
        t.iShape = named("Shapes");
        t.iText = named("Text") || named("Text & Dimensions");
        t.iDim = named("Dimensions") || named("Text & Dimensions");
        t.iCells = named("Cells");
        t.iLeader = named("Leaders");
        t.iHatch = named("Hatches");
        t.iSolid = named("Solids");
        t.iTags = named("Tags");
        t.iToggleAll = 0;
        limited = !(t.iLinear && t.iShape && t.iText && t.iDim && t.iCells && t.iLeader && t.iHatch && t.iSolid && t.iTags);
        if (!limited) t = saved;
    }
    ~ScanTypesForRun() { gSettings.conform.scanType = saved; }
    ScanTypesForRun(const ScanTypesForRun&) = delete;
    ScanTypesForRun& operator=(const ScanTypesForRun&) = delete;
};

// The job's watermark cell library joins the cell libraries (MS_CELLLIST) for one run, so that
// certification finds its cells there; the variable is put back as it was when the run ends.
struct CellLibraryForRun {
    bool changed = false, wasDefined = false;
    HostCfgVariable before;
    explicit CellLibraryForRun(const std::string& library) {
        if (library.empty()) return;
        wasDefined = hostCfg_find("MS_CELLLIST", &before) == HOST_SUCCESS;
        std::string value = wasDefined ? before.value : "";
        if (wasDefined) {
            for (const std::string& entry : pqStringToken_splitCSV(before.expanded, ';', '\0'))
                if (entry == library) return;
        }
        int level = wasDefined ? before.level : HOSTCFG_LEVEL_USER;
        changed = hostCfg_define("MS_CELLLIST", value.empty() ? library : value + ";" + library, level) == HOST_SUCCESS;
    }
    ~CellLibraryForRun() {
        if (!changed) return;
        if (wasDefined)
            hostCfg_define("MS_CELLLIST", before.value, before.level);
        else
            hostCfg_undefine("MS_CELLLIST", HOSTCFG_LEVEL_USER);
    }
    CellLibraryForRun(const CellLibraryForRun&) = delete;
    CellLibraryForRun& operator=(const CellLibraryForRun&) = delete;
};

// The run in progress, for the hooks that ask while it runs.
BATCH_RUNNING_JOB gRunning;
struct RunningMark {
    explicit RunningMark(const REPORT_JOB& job) { batchReport_setRunningJob(&job); }
    ~RunningMark() { batchReport_setRunningJob(nullptr); }
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;
};

// The session's own design file, opened again after the run's custom commands had the session.
struct SessionFileBack {
    std::string path, model;
    bool moved = false;
    SessionFileBack() {
        if (HostDgnFile* f = hostDgn_sessionFile()) {
            path = hostDgn_path(f);
            if (HostModelRef* m = hostModel_getActive()) model = hostModel_info(m).name;
        }
    }
    ~SessionFileBack() {
        std::string err;
        if (moved && !path.empty() && hostDgn_openSession(path, false, &err, model) != HOST_SUCCESS)
            reportLog_line("WARNING: Could not open design file: '" + path + "' again: " + err);
    }
    SessionFileBack(const SessionFileBack&) = delete;
    SessionFileBack& operator=(const SessionFileBack&) = delete;
};

int fail(Run& r, const std::string& text) {
    r.result.error = text;
    reportLog_message("report.error", text);
    return PQLIB_ERROR;
}

// Something of the run could not be written: told at once, and the run fails when it ends.
void writeFailure(Run& r, const std::string& id, const std::string& text) {
    r.result.failures.push_back(text);
    reportLog_message(id, text);
}

// The counts of the files whose rows are stored, back in place after a rollback (the times
// spent stay as they are).
void restoreCounts(REPORT_COUNTERS& c, const REPORT_COUNTERS& stored) {
    REPORT_COUNTERS times = c;
    c = stored;
    c.fence = times.fence;
    c.matchSeconds = times.matchSeconds;
    c.scanSeconds = times.scanSeconds;
    c.writeSeconds = times.writeSeconds;
}

std::string stoppedNote(int files) {
    return (files == 1 ? std::string("The rows of the last design file checked are")
                       : "The rows of the last " + std::to_string(files) + " design files checked are") +
           " not in the report; the run was stopped.";
}

// Commits the rows of the files since the last commit.  A commit that fails has stored none of
// them: the counts go back to the last commit's and the run stops.
bool commitBatch(Run& r, REPORT_COUNTERS& c) {
    auto t0 = Clock::now();
    std::string error;
    int rc = reportStore_endBatch(&r.store, &error);
    c.writeSeconds += since(t0);
    if (rc != PQLIB_SUCCESS) {
        writeFailure(r, "report.commit", error + "\n" + stoppedNote(r.filesInBatch));
        restoreCounts(c, r.committed);
        r.writeFailed = true;
        return false;
    }
    r.committed = c;
    r.filesInBatch = 0;
    return true;
}

// A row that could not be written: what the batch holds is rolled back, so that the tables keep
// whole files only, and the run stops.
void rollBackBatch(Run& r, REPORT_COUNTERS& c) {
    reportStore_cancelBatch(&r.store);
    restoreCounts(c, r.committed);
    writeFailure(r, "report.append", r.writeError + "\n" + stoppedNote(r.filesInBatch));
}

// ---- Storage ----

// The embedded report database: a SQLite File DSN and its file in the report folder, made the
// first time a report needs it.
int ensureEmbeddedDatabase(const std::string& folder, std::string* dsnName, std::string* error) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::string dsn = folder + "Kestraline Reports.dsn";
    if (!fs::exists(dsn, ec) &&
        hostFile_replace(dsn, "[ODBC]\nDRIVER=SQLite3\nDatabase=Kestraline Reports.sqlite\n", error) != HOST_SUCCESS)
        return PQLIB_ERROR;
    *dsnName = "Kestraline Reports";
    return PQLIB_SUCCESS;
}

int openStore(Run& r) {
    std::string error;
    if (batchReport_openStore(r.job, r.o, r.result.reportName, &r.store, &r.result.location, &error) != PQLIB_SUCCESS)
        return fail(r, error);
    r.result.database = r.store.database;
    return PQLIB_SUCCESS;
}

// batch_createReportTables: the overwrite rules, then the tables.
int createTables(Run& r, std::string* action) {
    *action = "Created";
    bool exists = reportStore_exists(r.store, REPORT_KIND_DESIGN);
    if (exists) {
        std::string owner = reportStore_lookup(r.store, REPORT_KIND_INFO, "User_Name", "Report_Number", "1");
        if (owner.empty()) owner = reportStore_lookup(r.store, REPORT_KIND_INFO, "User", "Report_Number", "1");
        bool admin = (r.o.rights & USERS_RIGHT_ADMINISTRATOR) != 0;
        if (!owner.empty() && !hostText_equalNoCase(owner, r.o.userName) && !admin) {
            if (r.o.interactive)
                return fail(r, "Error: this report already exists and belongs to user: '" + owner +
                                   "'.\n\nEnter a unique Report Name to create a new report, or choose a report that "
                                   "belongs to you.");
            return fail(r, "ERROR: Current user '" + r.o.userName + "' can not overwrite existing report '" +
                               r.result.reportName +
                               "'. Only an administrator can overwrite a report that doesn't belong to them.");
        }
        if (r.o.interactive &&
            !reportLog_ask("report.overwrite",
                           "Warning: this report already exists. Do you wish to overwrite it ?\n\nSelect 'OK' to "
                           "overwrite the report or 'Cancel' to exit without generating a report.",
                           gSettings.prompts.disabled.iOverwriteExistReport != 0)) {
            r.result.error = "The report was not overwritten.";
            return PQLIB_ERROR;
        }
        reportLog_line("Overwriting report: '" + r.result.reportName + "' belonging to user '" +
                       (owner.empty() ? r.o.userName : owner) + "'");
        *action = "Rewritten";
    }
    std::string error;
    // The information table keeps every run of the report; the others are made anew.
    r.columns[REPORT_KIND_INFO] = reportTables_columns(REPORT_KIND_INFO, {});
    if (reportStore_create(&r.store, REPORT_KIND_INFO, r.columns[REPORT_KIND_INFO], false, &error) != PQLIB_SUCCESS)
        return fail(r, error);
    REPORT_COLUMN_SWITCHES switches = reportJob_columnSwitches(r.job);
    switches.modelNames = r.modelNames;
    for (const auto& kind : reportTables_kinds()) {
        if (kind.bit == REPORT_KIND_INFO || !(r.kinds & kind.bit)) continue;
        r.columns[kind.bit] = reportTables_columns(kind.bit, switches);
        if (kind.bit == REPORT_KIND_WATERMARKS && !r.store.database && r.modelNames) {
            auto& c = r.columns[kind.bit];
            c.insert(c.begin() + 1, {{"Model_Name", REPORT_TYPE_TEXT}, {"Reference_Logical_Name", REPORT_TYPE_TEXT}});
        }
        if (reportStore_create(&r.store, kind.bit, r.columns[kind.bit], true, &error) != PQLIB_SUCCESS)
            return fail(r, error);
    }
    return PQLIB_SUCCESS;
}

// Appends a row; after a failed one nothing more is written (the caller rolls back and stops).
int insertRow(Run& r, uint32_t kind, const std::vector<REPORT_VALUE>& row) {
    if (r.writeFailed) return PQLIB_ERROR;
    if (reportStore_insert(&r.store, kind, row, &r.writeError) != PQLIB_SUCCESS) {
        r.writeFailed = true;
        return PQLIB_ERROR;
    }
    return PQLIB_SUCCESS;
}

int insert(Run& r, uint32_t kind, const REPORT_VALUES& values) {
    return insertRow(r, kind, reportRows_project(r.store.tables[kind].columns, values));
}

// ---- One design file ----

struct ModelTally {
    long checked = 0, passed = 0, failed = 0;
};

REPORT_VALUES designValues(Run& r, const REPORT_DESIGN_ROW& row, HostDgnFile* file, HostModelRef* model,
                           const ModelTally& tally, double refScale) {
    REPORT_VALUES v;
    v["Design_File"] = row.path;
    v["Model_Name"] = row.model;
    v["Reference_Logical_Name"] = row.reference ? row.displayName : "";
    const HostModelInfo& info = hostModel_info(model);
    HostDgnHeader header;
    if (hostDgn_header(file, header) == HOST_SUCCESS) v["MSLevel"] = reportRows_int(header.formatVersion);
    v["Master_Units"] = reportRows_real(info.uorPerMaster);
    v["Sub_Units"] = reportRows_real(info.subPerMaster);
    v["MU_Name"] = info.masterUnit;
    v["SU_Name"] = info.subUnit;
    v["Origin_X"] = reportRows_real(info.globalOrigin.x);
    v["Origin_Y"] = reportRows_real(info.globalOrigin.y);
    v["Origin_Z"] = reportRows_real(info.globalOrigin.z);
    v["Ref_Scale"] = reportRows_real(refScale);
    double scale = 1;
    std::string multi;
    v["Drawing_Scale"] = toolsDrawingScale_get(&scale, &multi, nullptr, false, model) == PQLIB_SUCCESS
                             ? reportRows_real3(scale)
                             : std::string("NO SCALE DEFINED");
    v["Feature_Discipline"] = r.o.discipline;
    v["Feature_Tables"] = r.tableNames;
    std::string standard, discipline, database, t1, t2, t3, t4;
    int isDiscipline = -1;
    if (dgnData_readDisciplineFromDGN(model, &standard, &discipline, &database, &t1, &t2, &t3, &t4, &isDiscipline) ==
        PQLIB_SUCCESS) {
        v["Branded_Discipline"] = isDiscipline == 0 ? database : discipline;
        v["Branded_Tables"] = t1;
    } else {
        v["Branded_Discipline"] = "";
        v["Branded_Tables"] = "";
    }
    v["Num_Passed"] = reportRows_int(tally.passed);
    v["Num_Errors"] = reportRows_int(tally.failed);
    v["Num_Missing_Refs"] = reportRows_int(0);
    // The model-wide checks: a check that is not configured leaves its column empty.
    for (const std::string& label : batchReportChecks_model(model, &v).labels)
        reportLog_line(row.path + " (" + info.name + "): " + label);
    int design = 0, sheet = 0;
    for (const HostModelInfo& m : hostModel_list(file)) (m.kind == HOST_MODEL_SHEET ? sheet : design)++;
    v["Num_Design_Models"] = reportRows_int(design);
    v["Num_Sheet_Models"] = reportRows_int(sheet);
    return v;
}

// A row for a file or model that could not be had: the reason in every text column.
REPORT_VALUES missingValues(const REPORT_DESIGN_ROW& row, const std::string& mark, const std::vector<REPORT_COLUMN>& cols) {
    REPORT_VALUES v;
    for (const REPORT_COLUMN& c : cols)
        if (reportTables_isText(c)) v[c.name] = mark;
    v["Design_File"] = row.path;
    v["Model_Name"] = row.model;
    v["Reference_Logical_Name"] = row.reference ? row.displayName : "";
    return v;
}

// The tables that check a file: its branding when it has one (unless the job overrides it),
// else the job's tables.
// A table list that could not be loaded (whole or in part) fails the run, once per list: its
// files are checked with what is loaded, and the exit status says the check was not whole.
void tablesNotLoaded(Run& r, const std::string& wanted, const std::string& loaded, const std::string& path) {
    std::vector<std::string> missing;
    std::vector<std::string> have = disciplines_splitList(loaded);
    for (const std::string& name : disciplines_splitList(wanted)) {
        bool found = false;
        for (const std::string& h : have) found = found || hostText_equalNoCase(h, name);
        if (!found) missing.push_back(name);
    }
    if (missing.empty() || !r.tablesMissing.insert(wanted).second) return;
    std::string names;
    for (const std::string& m : missing) names += (names.empty() ? "'" : ", '") + m + "'";
    std::string text = "ERROR: Feature table" + std::string(missing.size() == 1 ? " " : "s ") + names +
                       " could not be loaded for design file '" + path + "'.";
    r.result.failures.push_back(text);
    reportLog_line(text);
}

// The tables of a file; false when the file has none to be checked against.
bool restoreTables(Run& r, HostModelRef* model, const std::string& path) {
    std::string t1;
    bool branded = dgnData_readDisciplineFromDGN(model, nullptr, nullptr, nullptr, &t1, nullptr, nullptr, nullptr,
                                                 nullptr) == PQLIB_SUCCESS && !t1.empty();
    std::string wanted = branded && !on(r.job, "OverrideBranding") ? t1 : reportJob_text(r.job, "FeatureTables");
    if (!branded && wanted.empty() && !r.tables) {
        reportLog_line("WARNING: No tables defined in Report Job file and no branding present in the design file: '" +
                       path + "'. No features will be defined for checking.");
        return false;
    }
    if (wanted.empty() || hostText_equalNoCase(wanted, r.tableNames) || !r.o.loadTables) return true;
    if (!branded) reportLog_line("Restoring feature tables defined by the report job: '" + wanted + "' for design file '" + path + "'");
    std::string loaded;
    PQLIB_SYMBOLOGYFEATURE* t = r.o.loadTables(wanted, &loaded);
    if (!t) {
        reportLog_line("WARNING: One or more tables failed to load from feature table list: '" + wanted + "'");
        tablesNotLoaded(r, wanted, "", path);
        return r.tables != nullptr;
    }
    tablesNotLoaded(r, wanted, loaded, path);
    r.tables = t;
    r.tableNames = loaded;
    return true;
}

void writeFileRows(Run& r, REPORT_COUNTERS& c) {
    if (r.writeFailed) return;
    auto t0 = Clock::now();
    long entries = static_cast<long>(r.detail.size() + r.errorSummary.rows.size() + r.featureSummary.rows.size());
    if (report_checkMaxLoggable(entries, r.result.reportName, r.o.interactive) != REPORT_MAXLOG_CONTINUE) {
        r.aborted = true;
        return;
    }
    if (r.kinds & REPORT_KIND_FEATURESUMMARY) {
        reportLog_line("Writing " + std::to_string(r.featureSummary.rows.size()) + " entries to Feature Summary");
        for (auto& [v, n] : r.featureSummary.rows) {
            v["Num_Found"] = reportRows_int(n);
            insert(r, REPORT_KIND_FEATURESUMMARY, v);
        }
    }
    if (r.kinds & REPORT_KIND_ALLERRORS) {
        reportLog_line("Writing " + std::to_string(r.detail.size()) + " entries to Detailed Error Report");
        for (const std::vector<REPORT_VALUE>& row : r.detail)
            if (insertRow(r, REPORT_KIND_ALLERRORS, row) != PQLIB_SUCCESS) break;
    }
    if (r.kinds & REPORT_KIND_ERRORSUMMARY) {
        reportLog_line("Writing " + std::to_string(r.errorSummary.rows.size()) + " entries to Error Summary");
        for (auto& [v, n] : r.errorSummary.rows) {
            v["Num_Errors"] = reportRows_int(n);
            insert(r, REPORT_KIND_ERRORSUMMARY, v);
        }
    }
    r.detail.clear();
    r.errorSummary.clear();
    r.featureSummary.clear();
    c.writeSeconds += since(t0);
}

// Scans one model (master or reference) into the gathered rows.
// clip: the clipping polygon of a reference when the job uses reference clipping (else null).
bool scanModel(Run& r, HostModelRef* model, const REPORT_DESIGN_ROW& row, ModelTally* tally, REPORT_COUNTERS& c,
               REPORT_OUTCOME_ROW* outcome, const std::vector<HostPoint>* clip = nullptr) {
    REPORT_SCAN_SUMMARY s;
    auto started = Clock::now();
    // The rows of a model's elements carry its file, model and reference names.
    r.featureSummary.byInputs.clear();
    auto onElement = [&](const REPORT_SCAN_ELEMENT& e) {
        bool needValues = !e.feature || (r.kinds & REPORT_KIND_FEATURESUMMARY);
        if (!needValues) return;
        std::string inputs;
        if (e.feature) {
            inputs = reportRows_summaryInputKey(e);
            auto seen = r.featureSummary.byInputs.find(inputs);
            if (seen != r.featureSummary.byInputs.end()) {
                ++r.featureSummary.rows[seen->second].second;
                return;
            }
        }
        REPORT_VALUES v = reportRows_elementValues(e);
        if (!e.feature) {
            REPORT_OUTCOME_ERROR err;
            err.filePos = e.filePos;
            err.elementType = v["Element_Type"].value_or("");
            err.level = v["MSLevel"].value_or("");
            err.nearest = e.nearest;
            for (const std::string& d : e.differences) err.description += (err.description.empty() ? "" : "; ") + d;
            if (e.nearest.empty()) err.description = "No feature matches";
            reportOutcome_addError(&r.result.outcome, outcome, err, e.differences);
        }
        v["Design_File"] = row.path;
        v["Model_Name"] = row.model;
        v["Reference_Logical_Name"] = row.reference ? row.displayName : "";
        if (r.kinds & REPORT_KIND_FEATURESUMMARY) {
            size_t row = r.featureSummary.add(v);
            if (e.feature) r.featureSummary.byInputs.emplace(std::move(inputs), row);
        }
        if (!e.feature) {
            if (r.kinds & REPORT_KIND_ALLERRORS)
                r.detail.push_back(reportRows_project(r.store.tables[REPORT_KIND_ALLERRORS].columns, v));
            if (r.kinds & REPORT_KIND_ERRORSUMMARY) r.errorSummary.add(v);
        }
    };
    std::string firstProblem;
    auto onProblem = [&](const std::string& p) {
        reportLog_line("WARNING: " + p);
        if (firstProblem.empty()) firstProblem = p;
    };
    // The scan period (when one is set for this run) as the conform pass applies it to this model.
    ConformGetNextErrorS period;
    REPORT_SCAN_OPTIONS options = r.scan;
    if (clip) options.clip = *clip;
    if (scanPeriodDefined()) {
        conformScan_prepareScan(period, model);
        options.inPeriod = [&period](double modified) { return conformScan_inScanPeriod(period, modified); };
    }
    // DefaultLevelMode 1: a row that names no levels checks the levels displayed in its file.
    std::string levels = row.levels;
    if (reportJob_number(r.job, "DefaultLevelMode") == 1 &&
        (levels.empty() || hostText_equalNoCase(levels, REPORT_ALL_LEVELS))) {
        levels.clear();
        for (const HostLevelInfo& l : hostLevel_list(hostModel_file(model)))
            if (l.displayed) levels += (levels.empty() ? "" : ",") + l.name;
        if (levels.empty()) levels = ",";  // no level is displayed: nothing is checked
    }
    auto t0 = Clock::now();
    int rc = reportScan_model(model, r.tables, levels, onElement, onProblem, &s, options);
    c.scanSeconds += since(t0);
    if (s.stopped) r.aborted = true;
    c.matchSeconds += s.matchSeconds;
    tally->checked += s.checked;
    tally->passed += s.passed;
    tally->failed += s.failed;
    outcome->checked += s.checked;
    outcome->damaged += s.damaged;
    outcome->seconds += since(started);
    if (s.damaged)
        outcome->reason = std::to_string(outcome->damaged) + (outcome->damaged == 1 ? " element" : " elements") +
                          " could not be read" + (firstProblem.empty() ? "" : " (" + firstProblem + ")");
    reportOutcome_settle(outcome);
    return rc == PQLIB_SUCCESS;
}

// report_logCertification: the watermark rows of a design row, verified or certified.
void logWatermarkRows(Run& r, const REPORT_DESIGN_ROW& row, HostModelRef* model, REPORT_COUNTERS& c) {
    BATCH_WATERMARK_OUTCOME out;
    BATCH_WATERMARK_SETTINGS s = r.watermark;
    s.tables = r.tables;
    s.tableNames = r.tableNames;
    if (r.certify)
        batchReportWatermark_certifyModel(model, s, &out);
    else
        batchReportWatermark_verifyModel(model, s, &out);
    for (const std::string& m : out.messages) reportLog_line(m);
    for (const std::string& f : out.failures) {
        r.result.failures.push_back(f);
        reportLog_line(f);
    }
    c.watermarksSkipped += out.skipped;
    c.missingMarkers += out.missingMarkers;
    for (const BATCH_WATERMARK_ROW& w : out.rows) {
        if (r.certify) reportLog_line(row.path + ": " + w.status);
        REPORT_VALUES v;
        v["Design_File"] = row.path;
        v["Model_Name"] = row.model;
        v["Reference_Logical_Name"] = "";
        v["Action_Date"] = w.actionDate;
        v["User_Name"] = w.userName;
        v["Feature_Tables"] = w.featureTables;
        v["WaterMark_Status"] = w.status;
        insert(r, REPORT_KIND_WATERMARKS, v);
    }
}

// The result a custom command leaves for the report, and its message.
constexpr const char* kCustomResult = "KESTRALINE_REPORT_CUSTOM_RESULT";
constexpr const char* kCustomMessage = "KESTRALINE_REPORT_CUSTOM_MESSAGE";

void forgetVariable(const char* name) {
    HostCfgVariable v;
    if (hostCfg_find(name, &v) == HOST_SUCCESS) hostCfg_undefine(name, v.level);
}

// The value of a custom command's column: the result it defined, else (pass/fail) whether its
// keyin ran.  "" when it gave nothing a column of its type can hold.
std::string customValue(const REPORT_CUSTOM_COMMAND& command, int status, bool defined, const std::string& result) {
    std::string text = hostText_trimBlanks(result);
    switch (command.type) {
        case REPORT_CUSTOM_PASSFAIL:
            if (!defined) return status == HOST_SUCCESS ? "1" : "0";
            for (const char* pass : {"1", "pass", "passed", "true", "yes", "ok"})
                if (hostText_equalNoCase(text, pass)) return "1";
            return "0";
        case REPORT_CUSTOM_INTEGER: {
            char* end = nullptr;
            long long n = defined ? std::strtoll(text.c_str(), &end, 10) : 0;
            return defined && !text.empty() && end && *end == 0 ? std::to_string(n) : "";
        }
        case REPORT_CUSTOM_REAL: {
            // The command's result is read with '.', as every number of the report is written.
            double d = 0;
            return defined && !text.empty() && hostNumber_readPrefix(text, &d) == text.size() ? reportRows_real(d) : "";
        }
        default: return defined ? result : REPORT_VALUE_NOT_CHECKED;
    }
}

// Runs the job's custom commands on a design file, opened as the session's file for them, each
// result going to its column of the file's design row.  The run keeps its own feature tables
// while the file is open (the file-open hooks leave them alone).
void runCustomCommands(Run& r, const REPORT_DESIGN_ROW& row, REPORT_VALUES* values) {
    std::vector<const REPORT_CUSTOM_COMMAND*> commands;
    for (const REPORT_CUSTOM_COMMAND& c : r.job.customCommands)
        if (c.enabled) commands.push_back(&c);
    if (commands.empty()) return;
    const std::vector<std::string> columns = reportTables_customColumnNames(r.job.customCommands);
    gRunning.keepTables = true;
    r.sessionMoved = true;
    std::string err;
    if (hostDgn_openSession(row.path, false, &err, row.model) != HOST_SUCCESS) {
        gRunning.keepTables = false;
        reportLog_line("WARNING: Custom commands were not run on '" + row.path + "': " + err);
        return;
    }
    for (size_t k = 0; k < commands.size(); ++k) {
        const REPORT_CUSTOM_COMMAND* c = commands[k];
        forgetVariable(kCustomResult);
        forgetVariable(kCustomMessage);
        int status = hostKeyin_send(c->command, true);
        std::string result, message;
        bool defined = hostCfg_getVariable(kCustomResult, &result, true) == HOST_SUCCESS;
        if (hostCfg_getVariable(kCustomMessage, &message, true) == HOST_SUCCESS && !message.empty())
            reportLog_line(row.path + ": " + c->name + ": " + message);
        std::string value = customValue(*c, status, defined, result);
        if (value.empty() || status != HOST_SUCCESS)
            reportLog_line("WARNING: Custom command '" + c->name + "' (" + c->command + ") gave no result for '" +
                           row.path + "'");
        if (!value.empty()) (*values)[columns[k]] = value;
    }
    forgetVariable(kCustomResult);
    forgetVariable(kCustomMessage);
    hostDgn_closeSession();
    gRunning.keepTables = false;
}

// The mark of a damaged file's design row, in the place of its values (as "[Not Opened]").
constexpr const char* kDamagedMark = "[Damaged]";
// The damages named in the log for one file; dgn check lists them all.
constexpr size_t kDamagesLogged = 10;

// "N damages, the first: [model 'M', file position P: ]what".
std::string damageSummary(const std::vector<HostDgnDamage>& damage) {
    const HostDgnDamage& d = damage.front();
    std::string where = d.model.empty() ? "" : "model '" + d.model + "', ";
    if (d.filePos) where += "file position " + std::to_string(d.filePos) + ": ";
    return std::to_string(damage.size()) + (damage.size() == 1 ? " damage: " : " damages, the first: ") + where + d.what;
}

// A design file too damaged to be checked as if whole: named in the log with its first damages,
// its row marked, counted among the files not checked.
void damagedFile(Run& r, const REPORT_DESIGN_ROW& row, const std::string& why, const std::vector<std::string>& lines,
                 REPORT_COUNTERS& c) {
    reportLog_message("report.damagedDesign", "WARNING: The design file: '" + row.path + "' is damaged (" + why +
                                                  "). It will not be checked; `kestraline dgn check` lists what is "
                                                  "damaged.");
    for (size_t i = 0; i < lines.size() && i < kDamagesLogged; ++i) reportLog_line("  " + lines[i]);
    if (lines.size() > kDamagesLogged) reportLog_line("  ... and " + std::to_string(lines.size() - kDamagesLogged) + " more");
    insert(r, REPORT_KIND_DESIGN, missingValues(row, kDamagedMark, r.store.tables[REPORT_KIND_DESIGN].columns));
    REPORT_OUTCOME_ROW o = outcomeRow(row);
    o.verdict = REPORT_OUTCOME_DAMAGED;
    o.reason = why;
    r.result.outcome.skipped.push_back({reportOutcome_rowName(o), "damaged: " + why});
    r.result.outcome.rows.push_back(std::move(o));
    ++c.filesNotOpened;
}

// What of a file the list leaves unchecked: its other models (once per file) and, when no
// reference is listed under it, the references it attaches.
void noteUnchecked(Run& r, size_t index, HostDgnFile* file, HostModelRef* model, bool refsListed) {
    const std::vector<REPORT_DESIGN_ROW>& rows = r.job.rows;
    const REPORT_DESIGN_ROW& row = rows[index];
    // The models the list names for each file, gathered once (a list may be long).
    if (r.listedModels.empty())
        for (const REPORT_DESIGN_ROW& other : rows)
            if (!other.reference) r.listedModels[other.path].push_back(other.model);
    if (r.modelsNoted.insert(row.path).second) {
        const std::vector<std::string>& named = r.listedModels[row.path];
        std::vector<HostModelInfo> models = hostModel_list(file);
        long left = 0;
        for (size_t m = 0; m < models.size(); ++m) {
            bool listed = std::any_of(named.begin(), named.end(), [&](const std::string& n) {
                return hostText_equalNoCase(n, models[m].name) || (n.empty() && m == 0);
            });
            if (!listed) ++left;
        }
        if (left)
            r.result.outcome.skipped.push_back(
                {row.path, std::to_string(left) + (left == 1 ? " other model" : " other models") +
                               " not checked (AddAllModels = 1 checks every model)"});
    }
    if (!refsListed) {
        size_t attached = hostRef_list(model).size();
        if (attached)
            r.result.outcome.skipped.push_back(
                {reportOutcome_rowName(outcomeRow(row)),
                 std::to_string(attached) + (attached == 1 ? " reference" : " references") +
                     " not followed (_KESTRALINE_REPORT_AUTOGETREFS = 1 adds them to the list)"});
    }
}

// batch_processDesignFile with report_processModelsFunc: the design row at index and its
// reference rows.  Returns the index of the next design row.
size_t processDesign(Run& r, size_t index, int ordinal, int total, REPORT_COUNTERS& c) {
    const std::vector<REPORT_DESIGN_ROW>& rows = r.job.rows;
    const REPORT_DESIGN_ROW& row = rows[index];
    size_t next = index + 1;
    while (next < rows.size() && rows[next].reference) ++next;
    if (row.path.empty()) {
        reportLog_line("WARNING: Missing design file name at row " + std::to_string(index + 1) +
                       " of Batch Report. This row will be skipped.");
        return next;
    }
    auto designRowFor = [&](const REPORT_DESIGN_ROW& dr, const std::string& mark) {
        insert(r, REPORT_KIND_DESIGN, missingValues(dr, mark, r.store.tables[REPORT_KIND_DESIGN].columns));
    };
    HostDgnFile* file = nullptr;
    std::string err;
    if (hostDgn_open(row.path, !r.certify, &file, &err) != HOST_SUCCESS) {
        reportLog_message("report.openDesign", "WARNING: Could not open design file: '" + row.path +
                                                   "'.\n\nEnsure the path is correct and that the file is a valid "
                                                   "design file.");
        if (!err.empty()) reportLog_line(err);
        std::error_code ec;
        bool exists = fs::exists(row.path, ec);
        designRowFor(row, exists ? "[Not Opened]" : REPORT_VALUE_NOT_FOUND);
        notChecked(r, outcomeRow(row), exists ? "not a design file that can be opened" + (err.empty() ? "" : ": " + err)
                                              : std::string("not found"));
        ++c.filesNotOpened;
        return next;
    }
    std::unique_ptr<HostDgnFile, void (*)(HostDgnFile*)> closer(file, hostDgn_close);
    // A damaged file would be checked as if whole and its damage counted as drafting errors.
    {
        std::vector<HostDgnDamage> damage;
        if (hostDgnCheck_quick(file, damage)) {
            std::vector<std::string> lines;
            for (const HostDgnDamage& d : damage) lines.push_back(hostDgnCheck_text(file, d));
            damagedFile(r, row, damageSummary(damage), lines, c);
            return next;
        }
    }
    HostModelRef* model = nullptr;
    if (row.model.empty()) {
        std::vector<HostModelInfo> all = hostModel_list(file);
        if (!all.empty()) model = hostModel_get(file, all.front().id);
    } else {
        model = hostModel_find(file, row.model);
    }
    if (!model) {
        reportLog_message("report.openModel", "WARNING: Could not open the model: '" + row.model + "' in design file: '" +
                                                  row.path + "'.\n\nEnsure the path is correct and that the file is a "
                                                  "valid design file.");
        designRowFor(row, REPORT_VALUE_NOT_FOUND);
        notChecked(r, outcomeRow(row), "the model was not found");
        ++c.filesNotOpened;
        return next;
    }
    if (!restoreTables(r, model, row.path)) {
        notChecked(r, outcomeRow(row), "no feature tables to check it against");
        r.result.failures.push_back("ERROR: No feature tables to check design file '" + row.path + "' against.");
        return next;
    }
    noteUnchecked(r, index, file, model, next > index + 1);
    REPORT_DESIGN_ROW named = row;
    if (named.model.empty()) named.model = hostModel_info(model).name;
    reportLog_line("Scanning Master File: (" + std::to_string(ordinal) + "/" + std::to_string(total) + ") '" +
                   hostModel_displayName(model) + "'");
    // The run's tallies before this file: a file found damaged while it is read adds nothing.
    const REPORT_OUTCOME_TALLY byFault = r.result.outcome.byFault, byFeature = r.result.outcome.byFeature,
                               byLevel = r.result.outcome.byLevel;
    ModelTally master;
    std::vector<REPORT_OUTCOME_ROW> outcomes{outcomeRow(named)};
    scanModel(r, model, named, &master, c, &outcomes.front());
    // The file's design rows are written with its other rows, once every model of it is
    // checked: a run cancelled part-way leaves whole files only.
    std::vector<REPORT_VALUES> designRows;
    designRows.push_back(designValues(r, named, file, model, master, 1.0));
    long fileErrors = master.failed, checked = master.checked, refErrors = 0;
    // References listed under the design row, found among the model's attachments.
    std::vector<HostRefEntry> refs;
    if (next > index + 1 && !r.aborted) refs = hostRef_enumerate(model);
    long missing = 0;
    int refOrdinal = 0, refTotal = static_cast<int>(next - index - 1);
    for (size_t i = index + 1; i < next && !r.aborted; ++i) {
        // A reference's rows name the design file and model it is attached to, and its own
        // logical name, so that a row leads back to the element through the master.
        REPORT_DESIGN_ROW ref = rows[i];
        ref.path = row.path;
        ref.model = row.model.empty() ? hostModel_info(model).name : row.model;
        ++refOrdinal;
        const HostRefEntry* found = nullptr;
        for (const HostRefEntry& e : refs) {
            std::string display = e.info.logicalName.empty() ? fs::path(e.info.file).filename().string()
                                                             : e.info.logicalName;
            if (e.depth == ref.nestLevel && hostText_equalNoCase(display, ref.displayName)) {
                found = &e;
                break;
            }
        }
        if (!found || !found->model) {
            ++missing;
            designRows.push_back(missingValues(ref, REPORT_VALUE_NOT_FOUND, r.store.tables[REPORT_KIND_DESIGN].columns));
            REPORT_OUTCOME_ROW o = outcomeRow(ref);
            o.verdict = REPORT_OUTCOME_NOT_CHECKED;
            o.reason = "the reference was not found";
            outcomes.push_back(o);
            continue;
        }
        // A reference in another file that is damaged is not checked either.
        if (HostDgnFile* refFile = hostModel_file(found->model); refFile != file) {
            std::vector<HostDgnDamage> damage;
            if (hostDgnCheck_quick(refFile, damage)) {
                std::string why = damageSummary(damage);
                reportLog_message("report.damagedDesign", "WARNING: The reference file: '" + hostDgn_path(refFile) +
                                                              "' is damaged (" + why + "). It will not be checked; "
                                                              "`kestraline dgn check` lists what is damaged.");
                designRows.push_back(missingValues(ref, kDamagedMark, r.store.tables[REPORT_KIND_DESIGN].columns));
                REPORT_OUTCOME_ROW o = outcomeRow(ref);
                o.verdict = REPORT_OUTCOME_DAMAGED;
                o.reason = why;
                outcomes.push_back(o);
                continue;
            }
        }
        reportLog_line("Scanning Ref Model: (" + std::to_string(refOrdinal) + "/" + std::to_string(refTotal) + ") '" +
                       hostModel_displayName(found->model) + "'");
        ModelTally t;
        outcomes.push_back(outcomeRow(ref));
        scanModel(r, found->model, ref, &t, c, &outcomes.back(),
                  on(r.job, "UseRefClipping") && !found->info.clip.empty() ? &found->info.clip : nullptr);
        designRows.push_back(designValues(r, ref, hostModel_file(found->model), found->model, t, found->effectiveScale));
        checked += t.checked;
        refErrors += t.failed;
        fileErrors += t.failed;
    }
    if (r.aborted) {
        r.detail.clear();
        r.errorSummary.clear();
        r.featureSummary.clear();
        r.result.outcome.skipped.push_back({reportOutcome_rowName(outcomes.front()), "the run was stopped while it was checked"});
        return next;
    }
    // Elements of the file that could not be read: the file is damaged, and what was read of it
    // is not reported as if it were the whole.
    if (!outcomes.front().reason.empty() && outcomes.front().damaged) {
        r.detail.clear();
        r.errorSummary.clear();
        r.featureSummary.clear();
        r.result.outcome.byFault = byFault;
        r.result.outcome.byFeature = byFeature;
        r.result.outcome.byLevel = byLevel;
        damagedFile(r, named, outcomes.front().reason, {}, c);
        return next;
    }
    for (REPORT_OUTCOME_ROW& o : outcomes) {
        if (o.verdict == REPORT_OUTCOME_NOT_CHECKED) r.result.outcome.skipped.push_back({reportOutcome_rowName(o), o.reason});
        else if (o.verdict == REPORT_OUTCOME_DAMAGED || o.damaged)
            r.result.outcome.skipped.push_back({reportOutcome_rowName(o), "damaged: " + o.reason});
        r.result.outcome.rows.push_back(std::move(o));
    }
    designRows.front()["Num_Missing_Refs"] = reportRows_int(missing);
    c.elementsChecked += checked;
    c.refErrors += refErrors;
    if (r.watermarks) logWatermarkRows(r, named, model, c);
    if (r.writeFailed) return next;  // the run stops: nothing more is done to this file
    // Custom commands see the file as the session's file, after this run's handle is closed.
    closer.reset();
    runCustomCommands(r, named, &designRows.front());
    for (const REPORT_VALUES& v : designRows) insert(r, REPORT_KIND_DESIGN, v);
    writeFileRows(r, c);
    c.errors += fileErrors;
    ++c.filesProcessed;
    if (fileErrors == 0) ++c.filesConformed;
    return next;
}

// ---- Outputs ----

std::string csvField(const std::string& s) {
    if (s.find_first_of(",\"\n\r") == std::string::npos) return s;
    std::string out = "\"";
    for (char ch : s) {
        if (ch == '"') out += '"';  // a quote inside a field is doubled
        out += ch;
    }
    return out + "\"";
}

void writeOutputs(Run& r) {
    struct Out {
        const char* toggleName;
        int32_t toggle;
        const char* dirKey;
        const char* what;
    };
    const Out outs[] = {{"Text", gSettings.report.file.iOutputText, "TextOutputDir", "txt"},
                        {"CSV", gSettings.report.file.iOutputCSV, "CSVOutputDir", "csv"},
                        {"XML", gSettings.report.file.iOutputXML, "XMLOutputDir", "xml"}};
    for (const Out& o : outs) {
        std::string dir = reportJob_text(r.job, o.dirKey);
        if (dir.empty()) continue;
        std::string expandedDir, why;
        if (dir.find("$(") != std::string::npos && hostCfg_expandExt(dir, &expandedDir, &why, false) == HOST_SUCCESS)
            dir = expandedDir;
        dir = folderOf(dir);
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (!hostFile_isFolder(dir)) {
            writeFailure(r, "report.output", std::string("ERROR: Couldn't create the ") + o.toggleName +
                                                 " output folder '" + dir + "': " +
                                                 (ec ? ec.message() : std::string("it is not a folder")));
            continue;
        }
        std::string what = o.what;
        if (what == "txt") {
            std::string path = dir + r.result.reportName + ".txt";
            std::string error;
            if (reportFile_exportReports(r.job, r.store, r.kinds | REPORT_KIND_INFO, path, &error) == PQLIB_SUCCESS)
                r.result.outputs.push_back(path);
            else
                writeFailure(r, "report.output", error);
            continue;
        }
        for (const auto& kind : reportTables_kinds()) {
            if (kind.bit != REPORT_KIND_INFO && !(r.kinds & kind.bit)) continue;
            std::vector<std::string> cols;
            std::vector<std::vector<std::string>> rows;
            std::string error;
            if (batchReport_readTable(r.job, r.store, kind.bit, &cols, &rows, &error) != PQLIB_SUCCESS) {
                writeFailure(r, "report.output", error);
                continue;
            }
            std::string table = reportTables_tableName(kind.bit, r.result.reportName);
            std::string path = dir + table + "." + what;
            std::string text;
            if (what == "csv") {
                for (size_t i = 0; i < cols.size(); ++i) {
                    if (i) text += ',';
                    text += csvField(cols[i]);
                }
                text += "\r\n";
                for (const auto& row : rows) {
                    for (size_t i = 0; i < row.size(); ++i) {
                        if (i) text += ',';
                        text += csvField(row[i]);
                    }
                    text += "\r\n";
                }
            } else {
                std::vector<REPORT_COLUMN> columns;
                for (const std::string& c : cols) {
                    std::string type = REPORT_TYPE_TEXT;
                    for (const REPORT_COLUMN& rc : r.store.tables[kind.bit].columns)
                        if (rc.name == c) type = rc.type;
                    columns.push_back({c, type});
                }
                // The copy is an XML store of its own in the output folder (in memory until saved).
                REPORT_STORE copy;
                std::string e;
                bool made = reportStore_begin(&copy, false, dir, r.result.reportName, &e) == PQLIB_SUCCESS &&
                            reportStore_create(&copy, kind.bit, columns, true, &e) == PQLIB_SUCCESS;
                for (size_t i = 0; made && i < rows.size(); ++i) {
                    std::vector<REPORT_VALUE> values(rows[i].begin(), rows[i].end());
                    made = reportStore_insert(&copy, kind.bit, values, &e) == PQLIB_SUCCESS;
                }
                if (!made || reportStore_save(&copy, &e) != PQLIB_SUCCESS)
                    writeFailure(r, "report.output", e);
                else
                    r.result.outputs.push_back(path);
                continue;
            }
            std::string why;
            if (hostFile_replace(path, text, &why) != HOST_SUCCESS)
                writeFailure(r, "report.output", "ERROR: Couldn't open file for output:\n\n '" + path + "'\n\n" + why);
            else
                r.result.outputs.push_back(path);
        }
    }
}

// "Checked 12 of 200 design files, 3.20s elapsed, about 50.00s left".
std::string progressText(int done, int total, double elapsed) {
    std::string text = "Checked " + std::to_string(done) + " of " + std::to_string(total) + " design files, " +
                       batchReport_durationText(elapsed) + " elapsed";
    if (done > 0 && done < total) text += ", about " + batchReport_durationText(elapsed / done * (total - done)) + " left";
    return text;
}

// The folder of the outputs a person opens: the first output folder of the job, else the
// report's own folder (where its cache file is).
std::string readerFolder(const Run& r) {
    for (const char* key : {"TextOutputDir", "CSVOutputDir", "XMLOutputDir"}) {
        std::string dir = reportJob_text(r.job, key);
        if (!dir.empty()) return folderOf(expandedPath(dir));
    }
    return (r.store.database ? folderOf(r.o.reportFolder) : r.store.folder) + r.result.reportName + "/";
}

// The HTML report and the JUnit file: what a manager and a build server read.
void writeReaderOutputs(Run& r, const REPORT_COUNTERS& c) {
    REPORT_RUN_RESULT& res = r.result;
    if (reportJob_number(r.job, "HTMLReport") != 0) {
        REPORT_HTML page;
        page.title = "Report " + res.reportName;
        std::string job = reportJob_text(r.job, "JobName");
        if (!job.empty()) page.run.push_back({"Job", job});
        page.run.push_back({"Report", res.reportName + " (number " + std::to_string(res.reportNumber) + ")"});
        page.run.push_back({"Stored in", res.location});
        page.run.push_back({"Feature tables", r.tableNames.empty() ? reportJob_text(r.job, "FeatureTables") : r.tableNames});
        page.run.push_back({"User", r.o.userName});
        page.run.push_back({"Date", res.startedAt});
        page.run.push_back({"Duration", batchReport_durationText(c.totalSeconds)});
        if (!res.failures.empty()) page.run.push_back({"Problems", std::to_string(res.failures.size()) + " (see the batch log)"});
        page.outcome = &res.outcome;
        std::string dir = readerFolder(r);
        std::string path = dir + res.reportName + ".html";
        std::string error;
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (reportHtml_write(path, page, &error) == PQLIB_SUCCESS)
            res.outputs.push_back(path);
        else
            writeFailure(r, "report.output", error);
    }
    std::string junit = expandedPath(reportJob_text(r.job, "JUnitFile"));
    if (!junit.empty()) {
        std::string error;
        std::string stamp = res.startedAt;
        if (stamp.size() > 10) stamp[10] = 'T';
        if (reportJunit_write(junit, res.reportName, res.outcome, c.totalSeconds, stamp, &error) == PQLIB_SUCCESS)
            res.outputs.push_back(junit);
        else
            writeFailure(r, "report.output", error);
    }
}

// Databases that fold unquoted names (PostgreSQL) give the report's columns back in lower case:
// they are named as the report names them.
std::vector<std::string> canonicalNames(uint32_t kind, std::vector<std::string> names) {
    REPORT_COLUMN_SWITCHES all;
    for (const auto& c : reportTables_designColumns()) all.design[c.key] = 1;
    for (const auto& c : reportTables_detailColumns()) all.detail[c.key] = 1;
    for (const auto& c : reportTables_errorSummaryColumns()) all.errorSummary[c.key] = 1;
    for (const auto& c : reportTables_featureSummaryColumns()) all.featureSummary[c.key] = 1;
    std::vector<REPORT_COLUMN> known = reportTables_columns(kind, all);
    if (kind == REPORT_KIND_WATERMARKS)
        known.insert(known.end(), {{"Model_Name", REPORT_TYPE_TEXT}, {"Reference_Logical_Name", REPORT_TYPE_TEXT}});
    for (std::string& n : names)
        for (const REPORT_COLUMN& c : known)
            if (hostText_equalNoCase(c.name, n)) n = c.name;
    return names;
}

}  // namespace

// ---- Public ----

int batchReport_openStore(const REPORT_JOB& job, const REPORT_RUN_OPTIONS& o, const std::string& reportName,
                     REPORT_STORE* store, std::string* location, std::string* error) {
    std::string datasource = reportJob_text(job, "ReportDatasource");
    std::string discipline = reportJob_text(job, "ReportDiscipline");
    std::string folder = folderOf(o.reportFolder);
    if (!datasource.empty() || discipline.empty()) {
        std::string search = o.fileDsnSearchPath;
        if (datasource.empty()) {
            std::string why;
            if (ensureEmbeddedDatabase(folder, &datasource, &why) != PQLIB_SUCCESS) {
                *error = "ERROR: Couldn't create the report database in '" + folder + "': " + why;
                return PQLIB_ERROR;
            }
            search = folder;
        }
        std::string active;
        if (!pqDB_isDBActive() || pqDB_getActiveDatabase(&active) != PQLIB_SUCCESS ||
            !hostText_equalNoCase(active, datasource)) {
            if (pqDB_attachDatabase(datasource, search) != PQLIB_SUCCESS) {
                *error = "Connection to database '" + datasource + "' failed.";
                return PQLIB_ERROR;
            }
        }
        *location = pqDB_getActiveFileDSNPath().empty() ? datasource : pqDB_getActiveFileDSNPath();
        return reportStore_begin(store, true, "", reportName, error);
    }
    std::string xmlFolder = folder + discipline + "/";
    *location = xmlFolder;
    return reportStore_begin(store, false, xmlFolder, reportName, error);
}

REPORT_JOB& batchReport_currentJob() {
    static REPORT_JOB job = reportJob_defaults();
    return job;
}

std::string batchReport_getSqlQuery(const REPORT_JOB& job, const std::string& tableName, uint32_t kind) {
    const REPORT_KIND_INFO_ROW* k = reportTables_kind(kind);
    if (!k) return "";
    std::string q = reportJob_text(job, k->sqlKey);
    if (q.empty()) q = REPORT_DEFAULT_SQL;
    size_t at;
    while ((at = q.find("<TABLE>")) != std::string::npos) q.replace(at, 7, pqDB_quoteTableName(tableName));
    return q;
}

int batchReport_readTable(const REPORT_JOB& job, const REPORT_STORE& store, uint32_t kind, std::vector<std::string>* columns,
                     std::vector<std::vector<std::string>>* rows, std::string* error) {
    std::string table = reportTables_tableName(kind, store.reportName);
    columns->clear();
    rows->clear();
    if (store.database) {
        std::string sql = batchReport_getSqlQuery(job, table, kind);
        int id = 0;
        if (pqDB_openCursorWithID(&id, sql) != PQLIB_SUCCESS) {
            if (error) *error = "ERROR: Sql query failed creating output report file:\n\n '" + sql + "'";
            return PQLIB_ERROR;
        }
        MS_sqlda row;
        while (pqDB_fetchRowByID(&row, id) == 0) {
            if (columns->empty()) *columns = canonicalNames(kind, row.names);
            std::vector<std::string> values;
            for (const auto& v : row.values) values.push_back(v ? *v : "");
            rows->push_back(std::move(values));
        }
        if (columns->empty()) {
            MS_sqlda described;
            std::string why;
            if (pqDB_describeTable(table, &described, &why) == PQLIB_SUCCESS)
                *columns = canonicalNames(kind, described.names);
        }
        pqDB_closeCursorByID(id);
        return PQLIB_SUCCESS;
    }
    auto it = store.tables.find(kind);
    HostXmlDocumentPtr loaded{nullptr, nullptr};
    const HostXmlDocument* doc = nullptr;
    if (it != store.tables.end() && it->second.doc) {
        doc = it->second.doc.get();
    } else {
        std::string why;
        loaded = hostXml_loadFile(reportStore_xmlPath(store, kind), &why);
        doc = loaded.get();
    }
    if (!doc) {
        if (error)
            *error = "WARNING: Couldn't find report file for export:\n '" + reportStore_xmlPath(store, kind) +
                     "'\n\nThis report will be skipped.";
        return PQLIB_ERROR;
    }
    std::vector<REPORT_COLUMN> cols;
    reportXml_buildTemplateSqlDataFromColumnNames(*doc, &cols);
    for (const REPORT_COLUMN& c : cols) columns->push_back(c.name);
    return reportStore_readRows(*doc, rows);
}

int batch_processPrepare(std::string* reportName, bool interactive, std::string* error) {
    switch (reportName_check(*reportName)) {
        case ReportNameCheck::Ok: return BATCH_CONTINUE;
        case ReportNameCheck::Empty:
            *error = reportName_emptyMessage();
            reportLog_message("report.noName", *error);
            return BATCH_STOP;
        case ReportNameCheck::HasSpace: {
            // Asked of the user; unattended, the default answer converts.
            if (!reportLog_ask("report.nameSpace", reportName_spaceQuestion(*reportName), false)) {
                *error = reportName_spaceQuestion(*reportName);
                return BATCH_STOP;
            }
            *reportName = reportName_underscored(*reportName);
            return batch_processPrepare(reportName, interactive, error);
        }
        case ReportNameCheck::TooLong:
            *error = reportName_tooLongMessage(*reportName);
            reportLog_message("report.nameLong", *error);
            *reportName = reportName_cut(*reportName);
            return BATCH_STOP;
    }
    return BATCH_STOP;
}

std::string batchReport_durationText(double seconds) {
    long total = static_cast<long>(seconds);
    char buf[64];
    if (total >= 3600)
        std::snprintf(buf, sizeof buf, "%ldh %02ldm %02lds", total / 3600, (total / 60) % 60, total % 60);
    else if (total >= 60)
        std::snprintf(buf, sizeof buf, "%ldm %02lds", total / 60, total % 60);
    else
        return hostNumber_fixed(seconds, 2) + "s";  // '.' in any locale
    return buf;
}

std::string batchReport_summaryText(const REPORT_COUNTERS& c) {
    char buf[1024];
    std::snprintf(buf, sizeof buf,
                  "Total number of %selements checked = %ld\nTotal number of errors = %ld\nNumber of files conformed = "
                  "%ld of %ld\n",
                  c.fence ? "fence " : "", c.elementsChecked, c.errors, c.filesConformed, c.filesProcessed);
    std::string s = buf;
    s += "Errors found in Ref files = " + std::to_string(c.refErrors) + "\n";
    s += "Number of watermarks skipped = " + std::to_string(c.watermarksSkipped) + "\n";
    s += "Number of missing marker cells = " + std::to_string(c.missingMarkers) + "\n";
    int conformance = c.elementsChecked ? static_cast<int>(100.0 * (c.elementsChecked - c.errors) / c.elementsChecked)
                                        : 100;
    s += "\nAverage conformance to standard: " + std::to_string(conformance) + "%\n";
    s += "Number of files processed: " + std::to_string(c.filesProcessed) + "\n";
    s += "Total time to process all files: " + batchReport_durationText(c.totalSeconds) + "\n";
    s += "Average checking time per file: " +
         batchReport_durationText(c.filesProcessed ? c.totalSeconds / c.filesProcessed : 0) + "\n";
    return s;
}

const BATCH_RUNNING_JOB& batchReport_runningJob() { return gRunning; }

void batchReport_setRunningJob(const REPORT_JOB* job) {
    gRunning = BATCH_RUNNING_JOB{};
    if (!job) return;
    gRunning.running = true;
    gRunning.useBranding = !on(*job, "OverrideBranding");
    gRunning.jobStandard = reportJob_text(*job, "StandardName");
    gRunning.jobDiscipline = reportJob_text(*job, "FeatureDiscipline");
    gRunning.jobDatabase = reportJob_text(*job, "FeatureDatasource");
    gRunning.jobTables = reportJob_text(*job, "FeatureTables");
}

int batchReport_run(REPORT_JOB& job, const REPORT_RUN_OPTIONS& o, REPORT_RUN_RESULT* result) {
    auto started = Clock::now();
    *result = REPORT_RUN_RESULT{};
    result->startedAt = nowText();
    Run r{job, o, *result};
    SessionFileBack sessionFile;
    std::optional<PeriodOff> periodOff;
    RunningMark running(job);
    CellLibraryForRun library(expandedPath(reportJob_text(job, "WaterMarkCellLibrary")));
    reportLog_line("***** Create Reports *****");
    if (!(o.rights & USERS_RIGHT_REPORTS)) {
        result->error = errorMsg_noPrivilegeText("Create Reports");
        errorMsg_noPrivilege("Create Reports");
        if (mainMode_isNonGraphical()) reportLog_line(result->error);
        return PQLIB_ERROR;
    }
    if (mainMode_isGraphics()) {
        bool anyView = false;
        for (int v = 0; v < 8; ++v) anyView = anyView || hostView_isOpen(v);
        if (!anyView)
            return fail(r, "ERROR: No views are open. Kestraline needs to have at least one view open showing the "
                           "title-block in the correct orientation, prior to running a report.");
    }
    // Step 1: the tables of the run.
    r.kinds = REPORT_KIND_INFO | REPORT_KIND_DESIGN;
    if (on(job, "ReportAllErrors")) r.kinds |= REPORT_KIND_ALLERRORS;
    if (on(job, "ReportErrorSummary")) r.kinds |= REPORT_KIND_ERRORSUMMARY;
    if (on(job, "ReportFeatureSummary")) r.kinds |= REPORT_KIND_FEATURESUMMARY;
    // Certifying needs the right to, and reports what it did in the watermark report.
    if (o.certify) {
        if (!(o.rights & USERS_RIGHT_CERTIFY)) {
            result->error = errorMsg_noPrivilegeText("Certify");
            errorMsg_noPrivilege("Certify");
            if (mainMode_isNonGraphical()) reportLog_line(result->error);
            return PQLIB_ERROR;
        }
        r.certify = true;
        if (reportJob_text(job, "WaterMarkCellLibrary").empty()) {
            reportLog_line("WARNING: No 'WaterMarkCellLibrary' entry in the report job file. Certification will be "
                           "disabled.");
            r.certify = false;
        }
    }
    // Step 2: a scan period limits what is certified, or is put aside for this run.
    if (r.certify && scanPeriodDefined()) {
        int answer = reportLog_askYesNoCancel(
            "report.scanPeriod",
            "WARNING: The scan period mode is currently enabled. Do you wish to certify only the portion of the file "
            "that is in the scan period?\n\nPress 'Yes' to continue certification within the scan period, 'No' to "
            "temporarily disable the scan period and certify the entire file, or 'Cancel' to abort the certification.",
            gSettings.prompts.disabled.iScanPeriodDefined != 0);
        if (answer < 0) {
            result->error = "The certification was cancelled.";
            return PQLIB_ERROR;
        }
        if (answer == 0) periodOff.emplace();
    }
    // Step 3: the watermark report needs the certify right.
    r.watermarks = on(job, "ReportWatermarks") || r.certify;
    if (r.watermarks && (reportJob_text(job, "TargetCell").empty() || reportJob_text(job, "WaterMarkCell").empty())) {
        reportLog_line(std::string("WARNING: No '") + (reportJob_text(job, "TargetCell").empty() ? "TargetCell" : "WaterMarkCell") +
                       "' entry in the report job file. Watermark report will be disabled.");
        r.watermarks = false;
        r.certify = false;
    }
    if (r.watermarks && !(o.rights & USERS_RIGHT_CERTIFY)) {
        if (!o.interactive) {
            reportLog_line("WARNING: Watermark report disabled - the user does not have the 'Watermark' privilege.");
        } else if (!reportLog_ask("report.noWatermarkRight",
                                  "You do not currently have the privilege to generate a Watermark report (the "
                                  "'Certify' privilege is required).\n\nContact your Kestraline Server Administrator "
                                  "to be granted this privilege.\n\nContinue with Report?",
                                  false)) {
            result->error = "The report was cancelled.";
            return PQLIB_ERROR;
        }
        r.watermarks = false;
    }
    if (r.watermarks) {
        r.kinds |= REPORT_KIND_WATERMARKS;
        r.watermark.watermarkCell = reportJob_text(job, "WaterMarkCell");
        r.watermark.markerCell = reportJob_text(job, "TargetCell");
        r.watermark.signatureCell = reportJob_text(job, "SignatureCell");
        r.watermark.userName = o.userName;
        r.watermark.replaceExisting = on(job, "UpdateWatermarks");
        r.watermark.interactive = o.interactive;
        MarkerLibCells cells;
        std::string why;
        int found = marker_findLibCells(r.watermark.watermarkCell, r.watermark.markerCell, {}, &cells, &why);
        if (r.certify && found != PQLIB_SUCCESS)
            return fail(r, "ERROR: Certification failure - the WaterMark cell '" + r.watermark.watermarkCell +
                               "' could not be found in any cell libraries defined by 'MS_CELLLIST'.\n\nPlease check "
                               "that you have the correct cell library installed.");
        if (r.certify && !r.watermark.markerCell.empty() && !cells.markerFound &&
            !reportLog_ask("report.noMarkers",
                           "WARNING: The marker cell '" + r.watermark.markerCell +
                               "' could not be found in any cell library.\n\nDo you wish to continue with the "
                               "certification?",
                           gSettings.prompts.disabled.iBatchCommandPrompt != 0)) {
            result->error = "The certification was cancelled.";
            return PQLIB_ERROR;
        }
    }
    // Step 4: outputs switched on in the session without a path are switched off.
    const char* cont = o.certify ? "Do you wish to continue with the certification?" : "Do you wish to continue with the report?";
    struct { int32_t on; const char* key; const char* what; } outputs[] = {
        {gSettings.report.file.iOutputText, "TextOutputDir", "Text"},
        {gSettings.report.file.iOutputCSV, "CSVOutputDir", "CSV"},
        {gSettings.report.file.iOutputXML, "XMLOutputDir", "XML"}};
    for (const auto& out : outputs)
        if (out.on && reportJob_text(job, out.key).empty() &&
            !reportLog_ask("report.noOutputPath",
                           std::string(out.what) + " output has been disabled as no output path has been defined in "
                                                   "the 'Advanced Options' dialog.\n\n" + cont,
                           false)) {
            result->error = "The report was cancelled.";
            return PQLIB_ERROR;
        }
    // A job with nothing to check has not checked anything: it fails before any table is touched.
    if (std::none_of(job.rows.begin(), job.rows.end(), [](const REPORT_DESIGN_ROW& row) { return !row.reference; })) {
        return fail(r, "ERROR: The report job has no design file to check.");
    }
    // Step 5: the name, then the storage.
    std::string name = reportJob_text(job, "ReportName");
    if (name.empty()) name = gSettings.cfg.cReportNamingA;
    REPORT_NAME_MACROS macros;
    if (const USERS_PROFILE* p = usersCurrent_findProfile(o.userName)) {
        macros.fullName = p->fullName;
        macros.firstName = reportName_firstName(p->fullName);
        macros.initials = reportName_initials(p->fullName);
    } else {
        macros.fullName = o.userName;
        macros.firstName = reportName_firstName(o.userName);
        macros.initials = reportName_initials(o.userName);
    }
    if (!job.rows.empty()) {
        macros.currentFile = fs::path(job.rows.front().path).stem().string();
        macros.currentModel = job.rows.front().model;
    }
    name = reportName_expandMacros(name, macros, true);
    std::string error;
    if (batch_processPrepare(&name, o.interactive, &error) != BATCH_CONTINUE) {
        job.texts["ReportName"] = name;  // the dialog shows what may be run next time
        result->error = error;
        return PQLIB_ERROR;
    }
    result->reportName = reportName_tableName(name);
    if (openStore(r) != PQLIB_SUCCESS) return PQLIB_ERROR;
    // Other runs of this report, on this workstation or another, go before or after this one.
    HeldLock held;
    if (reportLock_acquire(r.store, kReportLockWaitSeconds, &held.lock, &error, waitingLine) != PQLIB_SUCCESS)
        return fail(r, error);
    // Step 6: the tables.
    std::string action;
    if (createTables(r, &action) != PQLIB_SUCCESS) return PQLIB_ERROR;
    r.errorSummary.columns = r.store.tables[REPORT_KIND_ERRORSUMMARY].columns;
    r.errorSummary.countColumn = "Num_Errors";
    r.featureSummary.columns = r.store.tables[REPORT_KIND_FEATURESUMMARY].columns;
    r.featureSummary.countColumn = "Num_Found";
    long existing = reportStore_rowCount(r.store, REPORT_KIND_INFO);
    result->reportNumber = static_cast<int>(existing < 0 ? 1 : existing + 1);
    {
        REPORT_VALUES info;
        info["Report_Number"] = std::to_string(result->reportNumber);
        info["User_Name"] = o.userName;
        info["Action_Date"] = nowText();
        // Until the run has finished, its row says it did not: a run killed part-way leaves it so
        // (and the report as the last finished run left it).
        info["Action"] = std::string(BATCHREPORT_ACTION_INTERRUPTED);
        info["Scan_Type"] = reportJob_text(job, "ScanType");
        if (insert(r, REPORT_KIND_INFO, info) != PQLIB_SUCCESS ||
            reportStore_flush(&r.store, &r.writeError) != PQLIB_SUCCESS) {
            reportLog_message("report.append", r.writeError);
            return fail(r, "ERROR: Couldn't insert info table for report '" + result->reportName + "'");
        }
        if (reportStore_save(&r.store, &error, REPORT_KIND_INFO) != PQLIB_SUCCESS)
            writeFailure(r, "report.xmlSave", error);
    }
    {
        std::string path = reportCache_path((r.store.database ? folderOf(o.reportFolder) : r.store.folder) +
                                            result->reportName + "/");
        std::string why;
        if (reportCache_create(path, result->reportName, result->location, o.userName, &why) != PQLIB_SUCCESS)
            writeFailure(r, "report.cache", "ERROR: Couldn't create the report cache '" + path + "': " + why);
    }

    // Step 7: the files, scanned as the job says.
    ScanTypesForRun scanTypes(reportJob_text(job, "ScanType"), !r.certify);
    r.scan.scanTypes = scanTypes.limited;
    r.scan.useRanges = on(job, "AllowRanges");
    // Nothing may be left unchecked in a certified file: no fence limits its scan.
    r.scan.fenceOnly = on(job, "ClipByFence") && hostFence_isDefined() && !r.certify;
    result->counters.fence = r.scan.fenceOnly;
    if (on(job, "ApplyGlobalScale") && reportJob_real(job, "DefaultGlobalScale") > 0)
        r.scan.defaultScale = reportJob_real(job, "DefaultGlobalScale");
    r.scan.cancelled = [&]() {
        if (!hostUi_abortPending()) return false;
        hostUi_clearAbort();
        bool stop = !o.interactive || reportLog_ask("report.abort", "Abort Report Generation ?", false);
        if (stop) reportLog_line("The report was cancelled.");
        return stop;
    };
    r.scan.orphanLimit = kOrphanErrorLimit;
    r.scan.orphanContinue = [&](long components, uint32_t filePos, long errors) {
        char text[1024];
        std::snprintf(text, sizeof text,
                      "Kestraline has detected a large Orphan cell (with %ld components at file pos: %u) containing "
                      "more than %ld errors. This may take a long time to process and cause your MicroStation session "
                      "to appear to hang in the mean time.\n\nYou can either cancel this operation by clicking "
                      "'Cancel', or hit 'OK' to continue to the next %ld errors and risk the processing of this cell "
                      "taking a long time to complete.\n\nDo you wish to continue?",
                      components, filePos, errors, errors);
        return reportLog_ask("report.orphanCell", text, false);
    };
    r.tables = o.tables;
    r.tableNames = o.loadedTableNames;
    REPORT_COUNTERS& c = result->counters;
    int total = 0;
    for (const REPORT_DESIGN_ROW& row : job.rows)
        if (!row.reference) ++total;
    int ordinal = 0;
    r.committed = c;
    for (const std::string& w : job.leftOut) result->outcome.skipped.push_back({"design list", w});
    for (size_t i = 0; i < job.rows.size() && !r.aborted && !r.writeFailed;) {
        if (job.rows[i].reference) {
            ++i;  // a reference row without its design row
            continue;
        }
        ++ordinal;
        reportLog_progress(progressText(ordinal - 1, total, since(started)));
        // Files are written in transactions of up to 25 files: a commit waits for the disk, and a
        // run killed part-way still leaves whole files behind, never half a file's rows.
        reportStore_beginBatch(&r.store);
        i = processDesign(r, i, ordinal, total, c);
        // The file's rows go in together (they wait in the store until now).
        if (!r.writeFailed && reportStore_flush(&r.store, &r.writeError) != PQLIB_SUCCESS) r.writeFailed = true;
        ++r.filesInBatch;
        if (r.writeFailed) {
            rollBackBatch(r, c);
            break;
        }
        if (ordinal % 25 == 0 || i >= job.rows.size()) commitBatch(r, c);
    }
    reportLog_progressEnd();
    // A run stopped part-way commits the files before the one it stopped in.
    if (!r.writeFailed) commitBatch(r, c);
    if (r.aborted || r.writeFailed) {
        // What the run did not come to.
        size_t reached = 0;
        for (const REPORT_OUTCOME_ROW& row : result->outcome.rows) reached += row.reference.empty() ? 1 : 0;
        long left = 0;
        for (const REPORT_DESIGN_ROW& row : job.rows) left += row.reference ? 0 : 1;
        left -= static_cast<long>(reached) + (r.aborted ? 1 : 0);
        if (left > 0)
            result->outcome.skipped.push_back(
                {std::to_string(left) + (left == 1 ? " design file" : " design files"),
                 r.aborted ? "the run was stopped before them" : "a write failed before them"});
    }
    if (r.aborted) {
        result->interrupted = true;
        result->failures.push_back("ERROR: The report was stopped before every file was checked.");
    }
    // Step 8: the summary, of the files whose rows are stored, and the new tables in place of the
    // old ones, together: a run that finished replaces the report as a whole; one stopped
    // part-way keeps the report it found (its new tables that replace nothing stay).
    c.totalSeconds = since(started);
    const bool finished = !r.aborted && !r.writeFailed;
    bool replacing = false;  // the run found tables of the report that it makes anew
    for (const auto& [bit, t] : r.store.tables) replacing = replacing || t.aside;
    const std::vector<std::pair<std::string, std::string>> thisRun{{"Report_Number", std::to_string(result->reportNumber)}};
    reportStore_beginBatch(&r.store);
    if (reportStore_update(&r.store, REPORT_KIND_INFO, "Num_Passed", std::to_string(c.elementsChecked - c.errors), thisRun,
                           &error) != PQLIB_SUCCESS ||
        reportStore_update(&r.store, REPORT_KIND_INFO, "Num_Errors", std::to_string(c.errors), thisRun, &error) !=
            PQLIB_SUCCESS ||
        reportStore_update(&r.store, REPORT_KIND_INFO, "Action", finished ? action : BATCHREPORT_ACTION_STOPPED, thisRun,
                           &error) != PQLIB_SUCCESS) {
        reportStore_cancelBatch(&r.store);
        reportStore_finish(&r.store, false, nullptr);
        writeFailure(r, "report.update", error);
    } else if (reportStore_finish(&r.store, finished, &error) != PQLIB_SUCCESS) {
        reportStore_cancelBatch(&r.store);
        reportStore_finish(&r.store, false, nullptr);
        writeFailure(r, "report.replace", error);
    } else if (reportStore_endBatch(&r.store, &error) != PQLIB_SUCCESS) {
        reportStore_finish(&r.store, false, nullptr);
        writeFailure(r, "report.commit", error);
    }
    if (reportStore_save(&r.store, &error) != PQLIB_SUCCESS) writeFailure(r, "report.xmlSave", error);
    writeOutputs(r);
    result->summary = batchReport_summaryText(c);
    result->summary += reportOutcome_skippedText(result->outcome);
    writeReaderOutputs(r, c);
    if (r.writeFailed)
        result->summary += replacing ? "The report was stopped by a write that failed: it keeps the rows of its last "
                                       "finished run.\n"
                                     : "The report was stopped by a write that failed: it holds the files counted above.\n";
    else if (r.aborted)
        result->summary += replacing ? "The report was stopped before every file was checked: it keeps the rows of its "
                                       "last finished run.\n"
                                     : "The report was stopped before every file was checked.\n";
    sessionFile.moved = r.sessionMoved;
    // Certification changed watermarks: the session's table of them is read again.
    if (r.certify && hostModel_getActive()) watermarkRead_findValidWatermarks(hostModel_getActive(), false);
    if (result->failures.empty()) return PQLIB_SUCCESS;
    for (const std::string& f : result->failures) result->error += (result->error.empty() ? "" : "\n") + f;
    return PQLIB_ERROR;
}
