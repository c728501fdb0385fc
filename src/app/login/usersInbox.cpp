/*
 * Keeps user-to-user messages in the Inbox table of the connected feature-table database and
 * offers them through the DATABASE MESSAGES command. Reading fetches every row through a cursor
 * and keeps those whose recipient equals the login name, ignoring case; counting, the login check
 * and the listing all build on that read. Sending creates the table when it is missing and binds
 * each value cut to its column's width. Marking read first collects the stored spellings of the
 * name, then runs one bound update per spelling. Nothing is cached between calls.
 */
#include "app/login/usersInbox.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <iostream>

#include "app/featuretables/disciplineFile.h"
#include "app/ground/cmdSupport.h"
#include "app/ground/mainCommandTable.h"
#include "app/ground/mainSettings.h"
#include "app/log/comLog.h"
#include "app/log/errorMsg.h"
#include "app/users/usersCurrent.h"
#include "app/users/usersFile.h"
#include "host/hostKeyinQueue.h"
#include "host/hostText.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqDBUtils.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"

namespace {

// Looks the column up by name in each row rather than by position. A missing column, an index
// beyond the row's values or a null value all give an empty string, so a NULL Sender reads as "".
std::string column(const MS_sqlda& row, const char* name) {
    int at = pqDBUtils_findSqlColumnName(row, name);
    if (at < 0 || static_cast<size_t>(at) >= row.values.size() || !row.values[at]) return std::string();
    return *row.values[at];
}

// Cuts to at most `width` without splitting a UTF-8 character. With width 64, a 70-character ASCII
// name keeps its first 64 characters.
std::string fit(const std::string& text, size_t width) { return text.substr(0, pqString_utf8CutLength(text, width)); }

// Local time in the same 19-character form that the Sent column documents, for example "2024-03-05
// 14:07:09" for that moment.
std::string now() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    return buf;
}

// Reading and marking need both a connection and an existing table; without either, they quietly
// do nothing.
bool haveInbox() { return pqDB_isConnected() && pqDB_findTable(USERSINBOX_TABLE); }

// Returns success straight away when the table exists, so only the first send pays for the
// creation. The widths given here are the ones that usersInbox_send cuts its values to.
int ensureInbox(std::string* errorText) {
    if (pqDB_findTable(USERSINBOX_TABLE)) return PQLIB_SUCCESS;
    MS_sqlda columns;
    pqDBUtils_appendSqlColumn(&columns, "Recipient", PQDB_SQL_VARCHAR, 64, 0, false);
    pqDBUtils_appendSqlColumn(&columns, "Sender", PQDB_SQL_VARCHAR, 64, 0, true);
    pqDBUtils_appendSqlColumn(&columns, "Sent", PQDB_SQL_VARCHAR, 32, 0, true);
    pqDBUtils_appendSqlColumn(&columns, "Subject", PQDB_SQL_VARCHAR, 255, 0, true);
    pqDBUtils_appendSqlColumn(&columns, "Body", PQDB_SQL_VARCHAR, 4000, 0, true);
    pqDBUtils_appendSqlColumn(&columns, "Unread", PQDB_SQL_INTEGER, 4, 0, true);
    return pqDB_createTableFromSqlData(USERSINBOX_TABLE, columns, errorText);
}

void logLine(const std::string& text) { comLog_printf(true, 2, "%s", text.c_str()); }

}  // namespace

// Returns rows in the order the cursor yields them. An empty login name returns nothing without
// touching the database.
std::vector<USERSINBOX_MESSAGE> usersInbox_read(const std::string& loginName) {
    std::vector<USERSINBOX_MESSAGE> out;
    if (loginName.empty() || !haveInbox()) return out;
    int cursor = 0;
    // Rows are filtered here rather than in the statement, so the name never enters SQL text.
    if (pqDB_openCursorWithID(&cursor, "SELECT * FROM " + pqDB_quoteTableName(USERSINBOX_TABLE) + ";") != PQLIB_SUCCESS)
        return out;
    MS_sqlda row;
    // A fetch result of 0 means a row was read; any other value ends the loop, whether it is the
    // end of the rows or an error.
    while (pqDB_fetchRowByID(&row, cursor) == 0) {
        USERSINBOX_MESSAGE m;
        m.recipient = column(row, "Recipient");
        // Rows for other users are skipped before their remaining columns are copied.
        if (!hostText_equalNoCase(m.recipient, loginName)) continue;
        m.sender = column(row, "Sender");
        m.sent = column(row, "Sent");
        m.subject = column(row, "Subject");
        m.body = column(row, "Body");
        // Unread is parsed as a number: any non-zero text, such as "1", counts as unread, while
        // "0" or an empty value does not.
        m.unread = std::atoi(column(row, "Unread").c_str()) != 0;
        out.push_back(std::move(m));
    }
    // The cursor is closed and the row's descriptor freed after the loop, so every row fetched
    // into `row` shares that one descriptor.
    pqDB_closeCursorByID(cursor);
    pqDB_freeSQLDADescriptor(&row);
    return out;
}

// Counts through a full read, so the cost grows with the whole table, not just with this user's
// rows.
int usersInbox_countNew(const std::string& loginName) {
    int count = 0;
    for (const USERSINBOX_MESSAGE& m : usersInbox_read(loginName)) count += m.unread ? 1 : 0;
    return count;
}

int usersInbox_send(const std::string& recipient, const std::string& sender, const std::string& subject,
                    const std::string& body, std::string* errorText) {
    // Without a connection, this is the only failure that fills *errorText with the fixed
    // sentence.
    if (!pqDB_isConnected()) {
        if (errorText) *errorText = "No feature-table database is attached: messages are kept in its Inbox.";
        return PQLIB_ERROR;
    }
    // An empty recipient is refused with PQLIB_ERROR and leaves *errorText as it was.
    if (recipient.empty()) return PQLIB_ERROR;
    // A failed creation returns its own status; any text it gives has already been put in
    // *errorText by the database layer.
    int status = ensureInbox(errorText);
    if (status != PQLIB_SUCCESS) return status;
    // Every value is bound as a parameter, and each text is cut to its column's width first:
    // recipient and sender 64, subject 255, body 4000. Unread starts at 1.
    status = pqDB_processSQLWithValues("INSERT INTO " + pqDB_quoteTableName(USERSINBOX_TABLE) +
                                           " (Recipient, Sender, Sent, Subject, Body, Unread) VALUES (?, ?, ?, ?, ?, ?);",
                                       {fit(recipient, 64), fit(sender, 64), now(), fit(subject, 255), fit(body, 4000),
                                        std::string("1")},
                                       {PQDB_SQL_VARCHAR, PQDB_SQL_VARCHAR, PQDB_SQL_VARCHAR, PQDB_SQL_VARCHAR,
                                        PQDB_SQL_VARCHAR, PQDB_SQL_INTEGER});
    if (status != PQLIB_SUCCESS && errorText)
        pqDB_getErrorText(errorText, "Error:  Couldn't store the message for '" + recipient + "'", 4096, status);
    return status;
}

// Returns success when there is no Inbox. A failed selection of recipients also leaves the status
// at success, because no update is tried.
int usersInbox_markRead(const std::string& loginName) {
    if (!haveInbox()) return PQLIB_SUCCESS;
    // The stored spelling of each recipient that matches, so the update binds exact values.
    std::vector<std::string> spellings;
    int cursor = 0;
    if (pqDB_openCursorWithID(&cursor, "SELECT Recipient FROM " + pqDB_quoteTableName(USERSINBOX_TABLE) + ";") ==
        PQLIB_SUCCESS) {
        MS_sqlda row;
        while (pqDB_fetchRowByID(&row, cursor) == 0) {
            std::string r = column(row, "Recipient");
            // Each distinct stored spelling is kept once. "Anna" and "ANNA" both match the login
            // "anna" and give two updates, while two rows both spelled "Anna" give one.
            if (hostText_equalNoCase(r, loginName) && std::find(spellings.begin(), spellings.end(), r) == spellings.end())
                spellings.push_back(r);
        }
        pqDB_closeCursorByID(cursor);
        pqDB_freeSQLDADescriptor(&row);
    }
    int status = PQLIB_SUCCESS;
    // Every spelling is updated even after one fails; the result is the status of the last failing
    // update, or success.
    for (const std::string& r : spellings) {
        int s = pqDB_processSQLWithValues(
            "UPDATE " + pqDB_quoteTableName(USERSINBOX_TABLE) + " SET Unread = 0 WHERE Recipient = ?;", {r});
        if (s != PQLIB_SUCCESS) status = s;
    }
    return status;
}

void usersInbox_checkAtLogin(const std::string& loginName) {
    logLine("*** Checking Database for user messages");
    int count = usersInbox_countNew(loginName);
    // A count of zero, which includes having no database or no Inbox, only logs a line.
    if (count <= 0) {
        logLine("*** User has no new messages");
        return;
    }
    // With the no-prompt setting on, unread messages are counted but neither reported nor offered.
    if (gSettings.tools.messages.NoPromptOnLogin) return;
    std::string text = count == 1 ? std::string("You have 1 new message in your Inbox.")
                                  : "You have " + std::to_string(count) + " new messages in your Inbox.";
    text += "\n\nWould you like to view your messages now?";
    // Only a Yes queues the listing command; the listing then runs later, as a command of its own.
    if (errorMsg_logMessageExt("login.inbox", text, ErrorMsgBox::YesNo, ERRORMSG_ICON_QUESTION, false) ==
        ERRORMSG_RESULT_YES)
        hostKeyin_queueCommand(CMD_KESTRALINE_DATABASE_MESSAGES, "", false);
}

// Requires a logged-in user. It then either sends a message, when the first argument is SEND (in
// any case), or lists the user's own messages.
void cmd_kestraline_database_messages(const std::string& unparsed) {
    const USERS_PROFILE* user = usersCurrent_currentProfile();
    if (!user) {
        cmdSupport_noPrivilege(nullptr);
        return;
    }
    std::vector<std::string> args = disciplineFile_splitArguments(unparsed);
    if (!args.empty() && hostText_equalNoCase(args[0], "SEND")) {
        // SEND needs at least a user and a subject, so with fewer than three arguments only the
        // usage text is shown.
        if (args.size() < 3) {
            errorMsg_logMessageExt("inbox.usage", "Usage: KESTRALINE DATABASE MESSAGES SEND USER SUBJECT [TEXT...]",
                                   ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
            return;
        }
        // The recipient must be a known login name, but the name is stored as typed, not in the
        // profile's spelling.
        if (!usersCurrent_findProfile(args[1])) {
            errorMsg_logMessageExt("inbox.noSuchUser", "WARNING: There is no user with the login name '" + args[1] + "'.",
                                   ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
            return;
        }
        std::string body;
        // Arguments after the subject are joined with single blanks. For SEND bob Hello see you,
        // the body is "see you"; with no such arguments, it is empty.
        for (size_t i = 3; i < args.size(); ++i) body += (i > 3 ? " " : "") + args[i];
        std::string error;
        if (usersInbox_send(args[1], user->loginName, args[2], body, &error) != PQLIB_SUCCESS) {
            errorMsg_logMessageExt("inbox.sendFailed", error, ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
            return;
        }
        errorMsg_logInfoSmall("Message sent to '" + args[1] + "'.");
        return;
    }
    // The messages are read with the stored login name of the current profile.
    std::vector<USERSINBOX_MESSAGE> messages = usersInbox_read(user->loginName);
    if (messages.empty()) {
        errorMsg_logInfoSmall("Your Inbox is empty.");
        return;
    }
    // Unread messages are flagged with "* ", and a message's body is printed indented on its own
    // line only when it is not empty.
    for (const USERSINBOX_MESSAGE& m : messages)
        std::cout << (m.unread ? "* " : "  ") << m.sent << "  From: " << m.sender << "  Subject: " << m.subject << '\n'
                  << (m.body.empty() ? "" : "    " + m.body + "\n");
    std::cout.flush();
    // Every message of the user is marked read once it has been printed; a failure of the marking
    // is not reported here.
    usersInbox_markRead(user->loginName);
}
