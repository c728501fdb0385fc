// Keyin dispatch: the handlers that applications register by command number, running a typed
// or sent keyin, and the host's keyin pre-processing hook.  This module owns the handler
// registry; the word tables are in hostKeyinTable and the command queue in hostKeyinQueue.
//
// How a keyin text is answered, in this order:
//   1. the pre-processing hook (when one is set) sees the text and may change or drop it; a
//      line that does not start with an application's command is then split at semicolons
//      outside quotes ("of=A;selview all") and each part is answered in turn as below; the
//      input monitors (hostEvent) see each part, and may swallow it, before it is parsed;
//   2. a first word equal to a root word of a loaded table: that table answers;
//   3. the host's own keyins (active parameters and placement commands, hostActive; then
//      picks, views, switches and files, hostCmdKeyin);
//   4. a first word that abbreviates a root word of a loaded table: that table answers;
//   5. anything else is reported as  Unknown command "<keyin>"  and changes nothing.
// So an application's root words come before the host's keyins, and the host's keyins before
// abbreviated root words.
//
// Messages shown through hostMsg_error (each makes the call return HOST_ERROR):
//   Unknown command "<keyin>"
//   Ambiguous keyin word "<word>" / Unknown keyin word "<word>" / Incomplete keyin "<words>"
//   No handler for keyin "<words>"            (a table command with no registered handler)
//   No handler for command 0x<16 hex digits>  (a queued number that no table declares)
//   Keyin "<words>" failed: <reason>          (the handler threw)
// A command whose registration carries a guard runs only when the guard allows it; a refused
// command returns HOST_ERROR with the guard's own message.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/hostKeyinTable.h"

// A keyin handler receives the rest of the line after the command words (possibly empty).
using HostCmdHandler = std::function<void(const std::string& unparsed)>;

// Who may run a command: asked before its handler runs, however the command was started (typed,
// sent, queued, by number).  It answers true to let the handler run; false refuses the command,
// and then it has told the user why (the dispatcher adds nothing) and the keyin fails.
using HostCmdGuard = std::function<bool()>;

struct HostCmdEntry {
    HostCmdHandler handler;
    std::uint64_t number = 0;
    HostCmdGuard guard{};  // none: anyone may run it
};

// Registers (handler, number) pairs for a task in one call.  An entry with no handler and
// number 0 ends the list early.  A later registration of a number replaces the earlier one.
// Errors (shown, HOST_ERROR, nothing registered): a null entries pointer with a count, an entry
// with number 0 or without a handler (other than the ending pair), a number given twice.
int hostKeyin_registerCommandNumbers(const HostCmdEntry* entries, std::size_t count,
                                     const std::string& task = "");

// Whether a handler is registered for the number.
bool hostKeyin_hasHandler(std::uint64_t number, const std::string& task = "");

// Runs a keyin now and returns its status (what the interactive prompt calls for each line).
// The command queue is not run: the caller runs it once the keyin has returned.  An empty or
// blank keyin does nothing and succeeds.
int hostKeyin_execute(const std::string& text);
// The same, parsed only against the tables of one task (sending a keyin to another
// application); the host's own keyins still answer.
int hostKeyin_executeForTask(const std::string& task, const std::string& text);

// Runs a command number now with its argument text.
int hostKeyin_executeNumber(std::uint64_t number, const std::string& args,
                            const std::string& task = "");

// Sends a keyin: synchronous runs it at once, nested in the current command (the queue is not
// run inside it); otherwise it is queued at the back and parsed when it runs.  Returns the
// keyin's status when synchronous, else HOST_SUCCESS.
int hostKeyin_send(const std::string& text, bool synchronous);
int hostKeyin_sendToTask(const std::string& task, const std::string& text, bool synchronous);

// The keyin pre-processing hook: called with every keyin text before it is parsed (typed,
// sent or queued as text; not for commands queued by number).  It may change the text; when
// it returns false the keyin is dropped silently and its status is HOST_SUCCESS.  One hook;
// an empty function removes it.
using HostKeyinPreprocess = std::function<bool(std::string& keyin)>;
void hostKeyin_setPreprocessCallback(HostKeyinPreprocess hook);

// Forgets one task's tables, handlers and queued commands (its application unloaded).
// The session's own host keyins (loading and unloading applications), tried before the
// active-parameter keyins: the callback sets *recognised when the text is one of them.
using HostKeyinHostCommands = std::function<int(const std::string& text, bool* recognised)>;
void hostKeyin_setHostCommandCallback(HostKeyinHostCommands callback);

void hostKeyin_forgetTask(const std::string& task);

// Forgets all tables, handlers, the queue and the hooks (new session, tests).
void hostKeyin_reset();
