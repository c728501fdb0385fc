/*
 * Records what a conform pass does, in two places: a tracking table for each design file in the
 * connected database, and plain-text command logs. conformTrack_begin must run first for a pass.
 * It stores the table name in the shared conform state and sets trackingOn, which
 * conform_trackEvent checks before every insert, so events before it or after a failed begin write
 * nothing. Each event row carries the design path, the current login, a local time stamp and the
 * caller's action and symbology texts. ConformLog holds a log file handle for one command, and
 * conformTrack_printf writes lines that are already formatted to it.
 */
#include "app/conform/conformTrack.h"

#include <cstdarg>
#include <ctime>
#include <filesystem>

#include "app/conform/conformState.h"
#include "app/ground/mainSettings.h"
#include "app/log/comLog.h"
#include "app/log/errorMsg.h"
#include "app/users/usersCurrent.h"
#include "app/users/usersFile.h"
#include "host/hostDgn.h"
#include "host/hostModel.h"
#include "host/hostStatus.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqDBUtils.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqStringDynamic.h"

// Takes the last folder name and the file name, so "/data/site7/plan.dgn" gives
// "Track_site7_plan.dgn" before conversion. When the conversion does not succeed, the unconverted
// name is returned as it is.
std::string conformTrack_tableName(const std::string& designPath) {
    std::filesystem::path p(designPath);
    std::string folder = p.parent_path().filename().string();
    std::string file = p.filename().string();
    std::string raw = "Track_" + folder + "_" + file;
    std::string name;
    if (pqDBUtils_convertTableName(&name, raw) != PQLIB_SUCCESS) name = raw;
    return name;
}

int conformTrack_begin(HostModelRef* model) {
    CONFORM_STATE& s = conformState_state();
    // Cleared first, so tracking stays off unless one of the two paths below that set it true is
    // reached, including the early return when tracking is not configured.
    s.trackingOn = false;
    if (!gSettings.cfg.bReportTracking || !model) return HOST_SUCCESS;
    s.trackingTable = conformTrack_tableName(hostDgn_path(hostModel_file(model)));
    std::string table = pqDB_quoteTableName(s.trackingTable);
    // An existing table is reused as it stands; its columns are not checked against the ones the
    // insert names.
    if (pqDB_isConnected() && pqDB_findTable(s.trackingTable)) {
        s.trackingOn = true;
        return HOST_SUCCESS;
    }
    const std::string sql = pqStringDynamic_format(
        "CREATE TABLE %s (%s INTEGER, %s TEXT, %s TEXT, %s TEXT, %s TEXT, %s TEXT, %s TEXT, %s TEXT);", table.c_str(),
        "Report_Number", "Design_File", "Login", "Action_Date", "Action", "Original_Symbology", "New_Symbology",
        "Feature");
    // The connection is tested again because the lookup above is skipped when there is none; in
    // that case the message says no database is connected instead of quoting a database error.
    if (!pqDB_isConnected() || pqDB_processSQL(sql) != PQLIB_SUCCESS) {
        std::string why = pqDB_isConnected() ? pqDB_getLastErrorMessage() : "no database is connected";
        errorMsg_logMessageV(ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true,
                             "ERROR: Couldn't create tracking table:\n '%s'%s%s", s.trackingTable.c_str(),
                             why.empty() ? "" : "\n\n", why.c_str());
        return HOST_ERROR;
    }
    s.trackingOn = true;
    return HOST_SUCCESS;
}

int conform_trackEvent(const char* action, const std::string& originalSymbology, const std::string& newSymbology,
                       const std::string& feature) {
    CONFORM_STATE& s = conformState_state();
    // Reports success and does nothing when begin left tracking off or no pass model is set, so
    // callers can log events without checking first.
    if (!s.trackingOn || !s.model) return HOST_SUCCESS;
    std::string table = pqDB_quoteTableName(s.trackingTable);
    // Report_Number is not among the inserted columns; the seven placeholders line up, in order,
    // with the seven values bound below.
    const std::string sql = pqStringDynamic_format(
        "INSERT INTO %s (%s, %s, %s, %s, %s, %s, %s) VALUES (?, ?, ?, ?, ?, ?, ?);", table.c_str(), "Design_File",
        "Login", "Action_Date", "Action", "Original_Symbology", "New_Symbology", "Feature");
    const USERS_PROFILE* user = usersCurrent_currentProfile();
    std::time_t now = std::time(nullptr);
    char date[32];
    // Local time as "YYYY-MM-DD HH:MM:SS", nineteen characters, which fits the 32-byte buffer.
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
    // An empty string stands for the login when there is no current user profile.
    std::vector<std::optional<std::string>> values = {hostDgn_path(hostModel_file(s.model)),
                                                      user ? std::string(user->loginName) : std::string(),
                                                      std::string(date),
                                                      std::string(action),
                                                      originalSymbology,
                                                      newSymbology,
                                                      feature};
    // A failed insert is reported to the user each time but leaves trackingOn set, so later events
    // still try to insert.
    if (pqDB_processSQLWithValues(sql, values) != PQLIB_SUCCESS) {
        std::string why = pqDB_getLastErrorMessage();
        errorMsg_logMessageV(ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true, "ERROR: Couldn't update tracking table '%s'%s%s",
                             s.trackingTable.c_str(), why.empty() ? "" : "\n\n", why.c_str());
        return HOST_ERROR;
    }
    return HOST_SUCCESS;
}

ConformLog::ConformLog(const char* fileName) { handle = comLog_openFile(1, fileName); }
ConformLog::~ConformLog() { comLog_closeFile(&handle); }

std::string conformTrack_time() {
    std::time_t now = std::time(nullptr);
    char text[32];
    std::strftime(text, sizeof text, "%H:%M:%S", std::localtime(&now));
    return text;
}

void conformTrack_printf(ConformLog& log, const char* format, ...) {
    // A log whose file did not open takes no lines and raises no error.
    if (!log.handle) return;
    va_list args;
    va_start(args, format);
    // The line is formatted here and then written through "%s", so percent signs in the finished
    // text are not read as conversions a second time.
    const std::string line = pqStringDynamic_vformat(format, args);
    va_end(args);
    comLog_fprintfAlways(log.handle, "%s", line.c_str());
}
