// The host's user interface: every message box, question, radio choice, text prompt, file
// picker and form that the application shows goes through these functions, and one of three
// responders answers it:
//   Terminal  prints the box to the terminal and reads the answer (interactive sessions);
//   Scripted  takes the answers from an answers file (hostUiAnswers), in order, matched by the
//             question's id or text; a question without a scripted answer takes its default and
//             the host notes it in the session log;
//   None      non-graphical sessions: nothing is shown and every question takes its default.
// Whatever the responder, every box is recorded (hostUi_history) and written to the session log.
// The module also keeps the session's abort request (the abort key pressed during a long
// operation).
//
// This module owns the responder choice, the terminal streams, the history, the notes and the
// abort flag (all process-wide, cleared by hostUi_reset).
#pragma once

#include "host/hostApp.h"

#include <iosfwd>
#include <string>
#include <vector>

enum class HostUiResponder { Terminal, Scripted, None };

enum class HostUiKind { Information, Warning, Error, Question };

// The buttons a box can carry.  OK is 3 and Cancel 4: the application returns those two values
// itself when no box can be shown, so they are kept as the host's values.
enum class HostUiButton : int { None = 0, OK = 3, Cancel = 4, Yes = 5, No = 6, Retry = 7, Abort = 8,
                                Ignore = 9 };

// The button sets of message boxes, each listed in the order they are shown.
enum class HostUiButtons { OK, OKCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };

enum class HostUiRequestType { MessageBox, RadioChoice, TextPrompt, FilePicker, Form };

// One box as it was shown and answered.
struct HostUiRecord {
    HostUiRequestType type = HostUiRequestType::MessageBox;
    HostUiKind kind = HostUiKind::Information;
    std::string id;
    std::string title;
    std::string text;
    std::string answer;      // button name, choice text, entered text or path, form values
                             // ("name=value; ..." with secret fields shown as ****), or "Cancel"
    int toggle = -1;         // the toggle's value after the box (-1: the box had none)
    bool defaulted = false;  // the default was taken because nobody answered
};

// ---- Responders, answers, history ----

void hostUi_setResponder(HostUiResponder responder);
HostUiResponder hostUi_responder();

// Loads the scripted answers (see the README ("Answers files")).  A bad file returns HOST_ERROR with
// *error "FILE:LINE: what is wrong" and keeps the answers loaded before.
int hostUi_loadAnswers(const std::string& path, std::string* error);

// Thrown when the user types "exit" at a terminal question: the session ends there, as "exit" at
// the prompt ends it (the host session catches it and unloads the applications).
// It is a process exit with status 0 to whatever passes a process exit through.
struct HostUiSessionExit : HostProcessExit {
    HostUiSessionExit() : HostProcessExit{0} {}
};

// The terminal responder's streams; nullptr restores std::cin / std::cout.
void hostUi_setTerminalStreams(std::istream* in, std::ostream* out);

// Every box since the last reset, in order.
const std::vector<HostUiRecord>& hostUi_history();
// The notes written to the session log about scripted answers (defaults taken, answers that did
// not fit their box), in order.
const std::vector<std::string>& hostUi_notes();

// Notes every line of the answers file that answered nothing (for the end of a scripted
// session): 'Scripted answer for "PATTERN" (FILE:LINE) was not used'.  The answers themselves are
// not repeated, as they may hold passwords.  Returns how many were unused.
size_t hostUi_noteUnusedAnswers();

// Back to a fresh session: responder None, terminal streams restored, no answers, empty history
// and notes, no abort pending.
void hostUi_reset();

const char* hostUi_buttonName(HostUiButton button);
const char* hostUi_kindName(HostUiKind kind);
// The buttons of a set, in the order shown.
std::vector<HostUiButton> hostUi_buttonsOf(HostUiButtons buttons);

// ---- Boxes ----

// A message box.  The id (may be empty) is a short stable key used to match scripted answers;
// without it the text is matched.  A default button that is not part of the set falls back to
// the set's first button.  Returns the button pressed.
HostUiButton hostUi_messageBox(HostUiKind kind, const std::string& title, const std::string& text,
                               HostUiButtons buttons, HostUiButton defaultButton);
// The same with an id and an optional toggle ("Do not show this message again."): toggleText
// may be null; *toggleValue holds the toggle's state on entry and receives it on return.
HostUiButton hostUi_messageBoxExt(const std::string& id, HostUiKind kind, const std::string& title,
                                  const std::string& text, HostUiButtons buttons,
                                  HostUiButton defaultButton, const char* toggleText,
                                  bool* toggleValue);

// A Yes/No question; true for Yes.
bool hostUi_question(const std::string& id, const std::string& text, bool defaultYes);

// A radio box with OK and Cancel: returns the index of the chosen entry, or -1 for Cancel.  A
// defaultIndex outside the choices makes Cancel the default.  No choices: -1 at once.
int hostUi_radioChoice(const std::string& id, const std::string& title, const std::string& text,
                       const std::vector<std::string>& choices, int defaultIndex,
                       const char* toggleText, bool* toggleValue);

// A text prompt: HOST_SUCCESS with *answer set, or HOST_ERROR when cancelled.
int hostUi_textPrompt(const std::string& id, const std::string& prompt,
                      const std::string& defaultText, std::string* answer);
// The same with a title and an explanation shown above the prompt.
int hostUi_textPromptExt(const std::string& id, const std::string& title, const std::string& text,
                         const std::string& prompt, const std::string& defaultText,
                         std::string* answer);

// A file picker.  filter is "PATTERNS,DESCRIPTION" as "*.cfg,Configuration File [*.cfg]".
// HOST_SUCCESS with *path set, or HOST_ERROR when cancelled (or when nobody answers and there is
// no default path).  The terminal refuses a file that does not exist unless forSave.
int hostUi_filePicker(const std::string& id, const std::string& title, const std::string& filter,
                      const std::string& defaultPath, bool forSave, std::string* path);

// ---- Forms ----

enum class HostUiFieldType {
    Text,    // any text
    Secret,  // text never shown, logged or recorded (passwords)
    Choice,  // one of the field's choices
    Toggle   // "1" or "0" (the terminal and answers files also take on/off, yes/no, true/false)
};

struct HostUiField {
    std::string name;
    std::string label;  // shown to the user; the name when empty
    HostUiFieldType type = HostUiFieldType::Text;
    std::string value;
    std::vector<std::string> choices;  // for Choice fields
};

struct HostUiForm {
    std::string id;
    std::string title;
    std::string text;  // explanation shown above the fields (may be empty)
    std::vector<HostUiField> fields;
    HostUiButton defaultButton = HostUiButton::OK;  // what an unanswered form does
};

// Shows a form with OK and Cancel.  On OK the fields hold the values entered; on Cancel they are
// left as they were.  Returns HostUiButton::OK or HostUiButton::Cancel.
HostUiButton hostUi_form(HostUiForm& form);

// The field of a form by name, or nullptr.
HostUiField* hostUi_formField(HostUiForm& form, const std::string& name);

// Checks a value for a field; on success *normalised holds the value to store (a choice as
// spelled in the list, a toggle as "1"/"0").  On failure *error says why.
bool hostUi_fieldAccepts(const HostUiField& field, const std::string& value,
                         std::string* normalised, std::string* error);

// ---- Abort requests ----

// Asks the running operation to stop (the abort key; safe to call from a signal handler).
void hostUi_requestAbort();
bool hostUi_abortPending();
// Re-arms abort detection.
void hostUi_clearAbort();
// Makes Ctrl-C (SIGINT) request an abort instead of ending the process; false restores the
// default action.  Returns HOST_SUCCESS or HOST_ERROR.
int hostUi_catchInterrupt(bool enable);
