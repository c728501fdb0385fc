// The application's one way of telling the user something.  In graphics mode a message goes to a
// host message box and the button pressed comes back; in non-graphical (batch) mode nobody can
// answer, so the text is appended as one time-stamped line to the error-message log
// ("Error Messages.log" in the log folder) and the box's default answer is returned.  With a
// login to a feature-table database the text is also kept in that database's batch message
// table (errorMsgDatabase); when that fails, the reason is one more line of the log.
//
// This module owns the error-message log, opened by the first batch message and kept open until
// errorMsg_closeLog (called at unload).
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

#define ERRORMSG_PRINTF(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))

// The message boxes the application uses.
enum class ErrorMsgBox {
    Information,       // OK
    LargeInformation,  // OK, for long texts
    Warning,           // OK
    Error,             // OK
    OKCancel,          // OK and Cancel
    YesNo,             // Yes and No
    YesNoCancel        // Yes, No and Cancel
};

// Icons of message boxes.
constexpr int ERRORMSG_ICON_INFORMATION = 1;
constexpr int ERRORMSG_ICON_QUESTION = 2;
constexpr int ERRORMSG_ICON_WARNING = 3;
constexpr int ERRORMSG_ICON_CRITICAL = 4;

// Button values returned (the host's).
constexpr int ERRORMSG_RESULT_OK = 3;
constexpr int ERRORMSG_RESULT_CANCEL = 4;
constexpr int ERRORMSG_RESULT_YES = 5;
constexpr int ERRORMSG_RESULT_NO = 6;

// The text given when memory for a message cannot be had; the process then ends with status 1.
constexpr const char* ERRORMSG_FATAL_MEMORY = "FATAL ERROR: Insufficient memory to continue. Aborting.";

// Shows a message.  Graphics mode: the box with its default button on OK (okDefault) or on the
// box's other choice, and the result is the button pressed.  Non-graphical mode: the text is
// written to the error-message log as "TIME> text\n" with every line break turned into a blank,
// and the result is 3 (OK) when okDefault is set, 4 (Cancel) otherwise.
int errorMsg_logMessage(const std::string& text, ErrorMsgBox box, int icon, bool okDefault);
// The same with the box's id: a short stable key ("users.retryRead") by which scripted answers
// find the box; without it they match its text.
int errorMsg_logMessageExt(const std::string& id, const std::string& text, ErrorMsgBox box,
                           int icon, bool okDefault);
// The same with a title of its own (the others are titled "Kestraline").
int errorMsg_logMessageTitled(const std::string& id, const std::string& title,
                              const std::string& text, ErrorMsgBox box, int icon, bool okDefault);
// The same with a format and its arguments; a text of any length is kept whole.
int errorMsg_logMessageV(ErrorMsgBox box, int icon, bool okDefault, const char* format, ...)
    ERRORMSG_PRINTF(4, 5);
int errorMsg_logMessageVA(ErrorMsgBox box, int icon, bool okDefault, const char* format, va_list args)
    ERRORMSG_PRINTF(4, 0);
int errorMsg_logMessageExtV(const std::string& id, ErrorMsgBox box, int icon, bool okDefault,
                            const char* format, ...) ERRORMSG_PRINTF(5, 6);

// An information box (icon 1); the large box for long texts; the small one is the large one.
int errorMsg_logInfo(const std::string& text);
int errorMsg_logInfoLarge(const std::string& text);
int errorMsg_logInfoSmall(const std::string& text);
int errorMsg_logInfoV(const char* format, ...) ERRORMSG_PRINTF(1, 2);

// Tells the user of a database failure: message, then (for a positive status) the database's
// own reason as pqDB_getErrorText words it, in an error box with the warning icon.  In batch
// the text goes to the error-message log like every message.  Returns the box's result.
int errorMsg_logDBError(const std::string& message, int status);

// Tells the user that a privilege is missing: "WARNING: You do not currently have the required
// 'NAME' privilege. ..." or, with no name, the general form.  Returns the box's result.
int errorMsg_noPrivilege(const char* privilegeName);
// The text errorMsg_noPrivilege shows.
std::string errorMsg_noPrivilegeText(const char* privilegeName);
// The same for several missing privileges, naming each: "WARNING: You do not currently have the
// required 'A' and 'B' privileges. ..."; one name gives errorMsg_noPrivilegeText's form, none
// its general form.
std::string errorMsg_noPrivilegesText(const std::vector<std::string>& privilegeNames);

// *text becomes the description of a file error number: 2 "File or path not found.", 13 "The
// file either already exists or could not be created.", 22 "The file name contains invalid
// characters.", any other "Unknown file error.".  Returns HOST_SUCCESS for the three known
// numbers, HOST_ERROR otherwise (and for a null text).
int errorMsg_getFromErrNo(std::string* text, int errNo);

// The error-message log's path (in the log folder).
std::string errorMsg_logPath();
// Closes the error-message log (unload); the next batch message opens it again.
void errorMsg_closeLog();
// A critical error: tells the message (when given) as a database error, with the database's
// reason when the last statement failed, writes it to the general log too, closes the
// error-message log and ends the host process with status 1 (mainUtility_criticalError).
[[noreturn]] void errorMsg_exitCritical(const std::string& message);
