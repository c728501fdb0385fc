// The users' Inbox: short messages from one user to another, kept in the table "Inbox" of the
// attached feature-table database, so that every workstation of the office sees them.
//
// Table "Inbox" (created when the first message is sent):
//   Recipient VARCHAR(64)    login name of the user the message is for
//   Sender    VARCHAR(64)    login name of the user who sent it
//   Sent      VARCHAR(32)    "YYYY-MM-DD HH:MM:SS", local time of sending
//   Subject   VARCHAR(255)
//   Body      VARCHAR(4000)
//   Unread    INTEGER        1 until the recipient has viewed it, then 0
// Login names are compared without regard to case.  Every value is bound, so no text can change
// a statement.  Nothing is kept here: everything goes through the database layer's connection.
#pragma once

#include <string>
#include <vector>

constexpr const char* USERSINBOX_TABLE = "Inbox";

struct USERSINBOX_MESSAGE {
    std::string recipient, sender, sent, subject, body;
    bool unread = false;
};

// The messages for a user, oldest first; empty when no database is attached or it has no Inbox.
std::vector<USERSINBOX_MESSAGE> usersInbox_read(const std::string& loginName);
// The number of unread messages for a user (0 without a database or an Inbox).
int usersInbox_countNew(const std::string& loginName);
// Stores a message (the Inbox created when missing).  PQLIB_ERROR, with *errorText, when no
// database is attached or it refuses the row.
int usersInbox_send(const std::string& recipient, const std::string& sender, const std::string& subject,
                    const std::string& body, std::string* errorText);
// Marks every message of the user as read.
int usersInbox_markRead(const std::string& loginName);

// The login's step: logs "*** Checking Database for user messages" and, with unread messages,
// tells the user and offers to view them (Yes queues DATABASE MESSAGES); else logs
// "*** User has no new messages".
void usersInbox_checkAtLogin(const std::string& loginName);

// DATABASE MESSAGES: lists the logged-in user's messages on standard output (newest last) and
// marks them read.  DATABASE MESSAGES SEND USER SUBJECT [TEXT...]: sends a message (names and
// texts may be double-quoted).
void cmd_kestraline_database_messages(const std::string& unparsed);
