// Where a report run tells what it does.  Messages that need an answer go through the
// application's message function (errorMsg); the run's own lines go to the batch log (the -il
// file, or the general log when none is named) and, in a non-graphical session, to stderr as
// progress, since nobody watches a dialog there.  Nothing is kept between calls.
#pragma once

#include <string>

#include "app/log/errorMsg.h"

// A line of the run: the batch log in a non-graphical session (also on stderr), else the general log.
void reportLog_line(const std::string& text);
// A progress line for a person watching a long run: in a non-graphical session whose stderr is
// a terminal, the line is drawn over the last one, and the run's routine lines go to the batch
// log only (warnings and errors still show); elsewhere nothing changes.  Ended with
// reportLog_progressEnd.
void reportLog_progress(const std::string& text);
void reportLog_progressEnd();
// A text for the batch log only (the summary, which the caller prints as data).
void reportLog_batchLog(const std::string& text);
// A message to the user that needs no answer (a warning or error box, or the batch logs).
void reportLog_message(const std::string& id, const std::string& text);
// A question: true when the answer is to go on.  A set do-not-ask switch answers "go on"
// without asking.  In a non-graphical session the default answer is taken (go on).
bool reportLog_ask(const std::string& id, const std::string& text, bool suppressed);
// Yes (1), No (0) or Cancel (-1) with Yes as the default.
int reportLog_askYesNoCancel(const std::string& id, const std::string& text, bool suppressed);
// A message of the report viewer, shown as the application shows messages; in a non-graphical
// session (a scripted one included) it also goes to stderr, since nobody sees a dialog there.
// Returns the answer as errorMsg_logMessageTitled does.
int reportLog_show(const std::string& id, const std::string& text, ErrorMsgBox box, int icon, bool okDefault);
int reportLog_showTitled(const std::string& id, const std::string& title, const std::string& text, ErrorMsgBox box,
                         int icon, bool okDefault);
