/*
 * Tells the user a message in one of two ways, chosen per call by mainMode_isGraphics. In graphics
 * mode the text goes to a host message box and the pressed button comes back as an int. In batch
 * mode the text becomes one time-stamped line in the error-message log and may also be copied into
 * the database message table; the box's default answer is returned. The log handle gErrorLog is
 * opened by the first batch message and reused until errorMsg_closeLog. The gStoringInTable flag
 * stops the table copy from calling itself again. Running out of memory while formatting ends the
 * process through errorMsg_exitCritical.
 */
#include "app/log/errorMsg.h"

#include <cstdio>
#include <filesystem>
#include <new>
#include <vector>

#include "app/log/comLog.h"
#include "app/log/errorMsgDatabase.h"
#include "app/log/mainMode.h"
#include "host/hostApp.h"
#include "host/hostStatus.h"
#include "host/hostUi.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqStringDynamic.h"

namespace {

// Title of every box except those shown through errorMsg_logMessageTitled.
constexpr const char* ERRORMSG_TITLE = "Kestraline";
// comLog_buildPath adds the "log" extension, so the file is "Error Messages.log" in the log
// folder.
constexpr const char* ERRORMSG_LOG_NAME = "Error Messages";
// Room for a database error: the caller's message and the database's reason.
constexpr size_t ERRORMSG_DB_ERROR_TEXT = 4096;

// Null until the first batch message and again after errorMsg_closeLog. It is opened in append
// mode, so lines from earlier sessions stay in the file.
FILE* gErrorLog = nullptr;

// Any icon other than warning, critical or question shows as Information, including
// ERRORMSG_ICON_INFORMATION and unknown numbers.
HostUiKind kindOfIcon(int icon) {
    switch (icon) {
        case ERRORMSG_ICON_WARNING: return HostUiKind::Warning;
        case ERRORMSG_ICON_CRITICAL: return HostUiKind::Error;
        case ERRORMSG_ICON_QUESTION: return HostUiKind::Question;
        default: return HostUiKind::Information;
    }
}

// Information, LargeInformation, Warning and Error all get a lone OK button.
HostUiButtons buttonsOf(ErrorMsgBox box) {
    switch (box) {
        case ErrorMsgBox::OKCancel: return HostUiButtons::OKCancel;
        case ErrorMsgBox::YesNo: return HostUiButtons::YesNo;
        case ErrorMsgBox::YesNoCancel: return HostUiButtons::YesNoCancel;
        default: return HostUiButtons::OK;
    }
}

// The default button: the affirmative one when okDefault is set, else the box's other choice.
HostUiButton defaultOf(ErrorMsgBox box, bool okDefault) {
    // For the single-button boxes okDefault has no effect.
    switch (box) {
        case ErrorMsgBox::OKCancel: return okDefault ? HostUiButton::OK : HostUiButton::Cancel;
        case ErrorMsgBox::YesNo: return okDefault ? HostUiButton::Yes : HostUiButton::No;
        case ErrorMsgBox::YesNoCancel: return okDefault ? HostUiButton::Yes : HostUiButton::Cancel;
        default: return HostUiButton::OK;
    }
}

// Keeps one message on one log line. "a\r\nb" becomes "a  b", with two blanks, because \r and \n
// are each replaced.
std::string oneLine(const std::string& text) {
    std::string line = text;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    return line;
}

void writeToErrorLog(const std::string& time, const std::string& text) {
    std::string line = time + "> " + oneLine(text) + "\n";
    // When the open fails gErrorLog stays null, so the next batch message tries to open the file
    // again.
    if (!gErrorLog) {
        std::string path = errorMsg_logPath();
        std::error_code ec;
        // The error code is ignored. A folder that could not be made shows up as the fopen failure
        // below.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        gErrorLog = std::fopen(path.c_str(), "a");
        if (!gErrorLog) {
            // The message must not vanish: without its log it goes to the console.
            std::fprintf(stderr, "Failed to open log file: '%s'\n%s", path.c_str(), line.c_str());
            return;
        }
    }
    // Flushing after every line puts each message in the file at once, before anything that
    // follows, such as the process ending.
    std::fwrite(line.data(), 1, line.size(), gErrorLog);
    std::fflush(gErrorLog);
}

// Set while a message is being stored in the batch message table, so that nothing said on the
// way (by the database layer, say) goes to the table again.
bool gStoringInTable = false;

// Keeps a batch message in the message table of the connected feature-table database too.  A
// failure is told in the error-message log only: telling it as a message would try the same
// table again.
void storeInMessageTable(const std::string& time, const std::string& text) {
    // Returns at once when the call is nested inside another store, or when there is no login or
    // no connection.
    if (gStoringInTable || !errorMsgDatabase_isWanted()) return;
    gStoringInTable = true;
    std::string failure;
    // The failure line gets a fresh time stamp of its own, not the message's time.
    if (errorMsgDatabase_storeMessage(time, oneLine(text), &failure) != PQLIB_SUCCESS)
        writeToErrorLog(comLog_timeText(), failure);
    gStoringInTable = false;
}

// Never returns, so the catch branch in formatMessage needs no return value.
[[noreturn]] void fatalOutOfMemory() { errorMsg_exitCritical(ERRORMSG_FATAL_MEMORY); }

// The whole formatted text, however long.  Without memory for it no message can be told, so the
// session ends with the fatal memory message.
std::string formatMessage(const char* format, va_list args) {
    // A null format gives an empty text, which is still told: in batch the line reads "TIME> ".
    if (!format) return {};
    try {
        // Only std::bad_alloc is caught; any other exception passes to the caller.
        return pqStringDynamic_vformat(format, args);
    } catch (const std::bad_alloc&) {
        fatalOutOfMemory();
    }
}

}  // namespace

// The calls chain: an empty id, then the default title, then errorMsg_logMessageTitled.
int errorMsg_logMessage(const std::string& text, ErrorMsgBox box, int icon, bool okDefault) {
    return errorMsg_logMessageExt("", text, box, icon, okDefault);
}

int errorMsg_logMessageExt(const std::string& id, const std::string& text, ErrorMsgBox box,
                           int icon, bool okDefault) {
    return errorMsg_logMessageTitled(id, ERRORMSG_TITLE, text, box, icon, okDefault);
}

int errorMsg_logMessageTitled(const std::string& id, const std::string& title,
                              const std::string& text, ErrorMsgBox box, int icon, bool okDefault) {
    // In graphics mode nothing is written to the log or the table.
    if (mainMode_isGraphics()) {
        HostUiButton pressed = hostUi_messageBoxExt(id, kindOfIcon(icon), title, text,
                                                    buttonsOf(box), defaultOf(box, okDefault),
                                                    nullptr, nullptr);
        return static_cast<int>(pressed);
    }
    // The log and the table receive the same time text, so their entries match.
    const std::string time = comLog_timeText();
    writeToErrorLog(time, text);
    storeInMessageTable(time, text);
    // In batch the result is always 3 or 4, whatever the box. A YesNo box with okDefault set
    // returns 3, not ERRORMSG_RESULT_YES (5).
    return okDefault ? ERRORMSG_RESULT_OK : ERRORMSG_RESULT_CANCEL;
}

int errorMsg_logMessageVA(ErrorMsgBox box, int icon, bool okDefault, const char* format,
                          va_list args) {
    // The format is fully expanded before the message is told, so args is used up here.
    return errorMsg_logMessage(formatMessage(format, args), box, icon, okDefault);
}

int errorMsg_logMessageV(ErrorMsgBox box, int icon, bool okDefault, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int result = errorMsg_logMessageVA(box, icon, okDefault, format, args);
    va_end(args);
    return result;
}

int errorMsg_logMessageExtV(const std::string& id, ErrorMsgBox box, int icon, bool okDefault,
                            const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = formatMessage(format, args);
    va_end(args);
    return errorMsg_logMessageExt(id, text, box, icon, okDefault);
}

int errorMsg_logInfo(const std::string& text) {
    return errorMsg_logMessage(text, ErrorMsgBox::Information, ERRORMSG_ICON_INFORMATION, true);
}

// Differs from errorMsg_logInfo only in the box kind. In batch both write the same line.
int errorMsg_logInfoLarge(const std::string& text) {
    return errorMsg_logMessage(text, ErrorMsgBox::LargeInformation, ERRORMSG_ICON_INFORMATION,
                               true);
}

int errorMsg_logInfoSmall(const std::string& text) { return errorMsg_logInfoLarge(text); }

int errorMsg_logInfoV(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int result = errorMsg_logMessageVA(ErrorMsgBox::Information, ERRORMSG_ICON_INFORMATION, true,
                                       format, args);
    va_end(args);
    return result;
}

// The fixed id lets scripted answers match every database error box by key rather than by its
// changing text. okDefault is set, so batch mode returns 3.
int errorMsg_logDBError(const std::string& message, int status) {
    std::string text;
    pqDB_getErrorText(&text, message, ERRORMSG_DB_ERROR_TEXT, status);
    return errorMsg_logMessageExt("errorMsg.dbError", text, ErrorMsgBox::Error, ERRORMSG_ICON_WARNING,
                                  true);
}

// A null or empty name gives the general form, with no contact line.
std::string errorMsg_noPrivilegeText(const char* privilegeName) {
    if (!privilegeName || !*privilegeName)
        return "WARNING: You do not currently have the required privileges.";
    return std::string("WARNING: You do not currently have the required '") + privilegeName +
           "' privilege.\n\nContact your Kestraline Server Administrator to be granted this "
           "privilege.";
}

// Separators: none before the first name, " and " before the last, ", " otherwise. {"A","B","C"}
// gives "'A', 'B' and 'C'"; {"A","B"} gives "'A' and 'B'".
std::string errorMsg_noPrivilegesText(const std::vector<std::string>& privilegeNames) {
    if (privilegeNames.size() < 2)
        return errorMsg_noPrivilegeText(privilegeNames.empty() ? nullptr : privilegeNames[0].c_str());
    std::string names;
    for (size_t k = 0; k < privilegeNames.size(); ++k)
        names += std::string(k == 0 ? "" : k + 1 == privilegeNames.size() ? " and " : ", ") + "'" + privilegeNames[k] + "'";
    return "WARNING: You do not currently have the required " + names +
           " privileges.\n\nContact your Kestraline Server Administrator to be granted these privileges.";
}

int errorMsg_noPrivilege(const char* privilegeName) {
    return errorMsg_logMessage(errorMsg_noPrivilegeText(privilegeName), ErrorMsgBox::Warning,
                               ERRORMSG_ICON_WARNING, true);
}

int errorMsg_getFromErrNo(std::string* text, int errNo) {
    if (!text) return HOST_ERROR;
    switch (errNo) {
        case 2: *text = "File or path not found."; return HOST_SUCCESS;
        case 13: *text = "The file either already exists or could not be created."; return HOST_SUCCESS;
        case 22: *text = "The file name contains invalid characters."; return HOST_SUCCESS;
        // An unknown number still fills *text, so a caller can show it even though HOST_ERROR is
        // returned.
        default: *text = "Unknown file error."; return HOST_ERROR;
    }
}

std::string errorMsg_logPath() {
    std::string path;
    // The result of comLog_buildPath is ignored. The fixed name has no separator and is not empty,
    // so it passes that function's checks. The path is rebuilt from the log folder on each call.
    comLog_buildPath(&path, ERRORMSG_LOG_NAME);
    return path;
}

void errorMsg_closeLog() {
    // Resetting to null makes a second call harmless and lets writeToErrorLog reopen the file
    // later.
    if (gErrorLog) std::fclose(gErrorLog);
    gErrorLog = nullptr;
}

void errorMsg_exitCritical(const std::string& message) {
    // With an empty message nothing is told; the log is only closed and the process ends.
    if (!message.empty()) {
        // Level 0 writes whenever the general log is open; the result is ignored when it is not.
        comLog_printf(true, 0, "CRITICAL ERROR: %s", message.c_str());
        // The database's reason goes with the message when the last statement failed; a failure
        // that has nothing to do with the database is told on its own.
        int status = pqDB_getLastErrorMessage().empty() ? PQLIB_SUCCESS : PQLIB_ERROR;
        // Goes through the normal path. In graphics mode the user must dismiss a box before the
        // process ends; in batch the line goes to the error log and possibly the table.
        errorMsg_logDBError(message, status);
    }
    // Closed after the message, so its line is written before the process ends with status 1.
    errorMsg_closeLog();
    hostApp_exitProcess(1);
}
