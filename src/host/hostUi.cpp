/*
 * Carries out the application's dialogs (message boxes, radio boxes, text prompts, file pickers
 * and forms) through one of three responders held in shared state. The terminal responder prints
 * each box and reads answers from the console line editor or from set streams. The scripted
 * responder takes answers from loaded answer files, and with no responder every default is taken.
 * Each box becomes a Pick or an Ask, or is handled as a form, and is resolved by the responder and
 * then passed to record, which logs it and appends it to the history. Scripted defaults and
 * refused answers also add notes. An abort flag, set by the SIGINT handler or on request, lets
 * long work poll for an interrupt.
 */
#include "host/hostUi.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <iostream>

#include "host/hostConsole.h"
#include "host/hostMsg.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "host/hostUiAnswers.h"

namespace {

// Shared by every call. Null streams stand for std::cin and std::cout, and hostUi_reset puts every
// field back to its start value.
struct UiState {
    HostUiResponder responder = HostUiResponder::None;
    std::istream* in = nullptr;
    std::ostream* out = nullptr;
    std::vector<HostUiRecord> history;
    std::vector<std::string> notes;
};

UiState& state() {
    static UiState s;
    return s;
}

// Written from the signal handler, hence volatile sig_atomic_t and kept outside UiState.
volatile std::sig_atomic_t gAbortRequested = 0;

std::istream& termIn() { return state().in ? *state().in : std::cin; }
std::ostream& termOut() { return state().out ? *state().out : std::cout; }

bool allDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// One line of log text: line breaks shown as \n.
std::string oneLine(const std::string& s) {
    std::string r;
    for (char c : s) {
        if (c == '\n')
            r += "\\n";
        else if (c == '\r')
            continue;
        else
            r += c;
    }
    return r;
}

const char* typeName(HostUiRequestType t) {
    switch (t) {
        case HostUiRequestType::MessageBox: return "message box";
        case HostUiRequestType::RadioChoice: return "radio box";
        case HostUiRequestType::TextPrompt: return "text prompt";
        case HostUiRequestType::FilePicker: return "file picker";
        case HostUiRequestType::Form: return "form";
    }
    return "box";
}

// Notes name a question by its id when it has one, otherwise by its text on one line.
std::string questionKey(const std::string& id, const std::string& text) {
    return oneLine(id.empty() ? text : id);
}

void addNote(const std::string& note) {
    state().notes.push_back(note);
    hostMsg_log(note);
}

void noteDefault(const std::string& id, const std::string& text, const std::string& answer) {
    addNote("No scripted answer for \"" + questionKey(id, text) + "\": took the default \"" +
            oneLine(answer) + "\"");
}

void noteRefused(const HostUiAnswer& a, const std::string& id, const std::string& text,
                 const std::string& why, const std::string& answer,
                 const std::string* shownAnswer = nullptr) {
    addNote("Scripted answer \"" + oneLine(shownAnswer ? *shownAnswer : a.answer) + "\" (" + a.file + ":" +
            std::to_string(a.line) + ") does not fit \"" + questionKey(id, text) + "\": " + why +
            "; took the default \"" + oneLine(answer) + "\"");
}

// Each pick, ask and form call ends here once. The log line shows the type, the kind for message
// boxes, the id, title, text, answer, toggle and whether the default was taken, e.g. ui: message
// box (Warning): "Save?" => "Yes" (default).
void record(HostUiRecord r) {
    std::string line = std::string("ui: ") + typeName(r.type);
    if (r.type == HostUiRequestType::MessageBox) line += std::string(" (") + hostUi_kindName(r.kind) + ")";
    if (!r.id.empty()) line += " [" + r.id + "]";
    if (!r.title.empty()) line += " \"" + oneLine(r.title) + "\"";
    line += ": \"" + oneLine(r.text) + "\" => \"" + oneLine(r.answer) + "\"";
    if (r.toggle >= 0) line += r.toggle ? " (toggle on)" : " (toggle off)";
    if (r.defaulted) line += " (default)";
    hostMsg_log(line);
    state().history.push_back(std::move(r));
}

// A trailing carriage return from a CRLF script is dropped. Typing exit at any prompt throws
// HostUiSessionExit, which unwinds out of whichever dialog is open.
bool readLine(std::string* line) {
    std::istream& in = termIn();
    if (!std::getline(in, *line)) return false;
    if (!line->empty() && line->back() == '\r') line->pop_back();
    if (hostText_trim(*line) == "exit") throw HostUiSessionExit{};
    return true;
}

// Reads an answer after showing its prompt.  At a terminal with the line editor the answer is
// edited there and Tab completes it from `complete`; otherwise the prompt is printed and a plain
// line read, as scripts and tests see it.
bool readAnswer(const std::string& prompt, std::string* line, const HostConsoleCompleter& complete) {
    // A set input stream takes precedence: once in is set, the console editor is bypassed even if
    // it is open, so tests see plain prompts.
    if (state().in == nullptr && hostConsole_isOpen())
        return hostConsole_readLine(prompt, line, complete, nullptr, false);
    termOut() << prompt << std::flush;
    return readLine(line);
}

// Tab over a fixed list of answers: the whole line is the answer being typed.
HostConsoleCompleter completeFrom(std::vector<std::string> answers) {
    // The typed text is not used for filtering here: the whole list is offered. Every word is
    // marked joined, so completing adds no blank after it.
    return [answers = std::move(answers)](const std::string&) {
        HostConsoleCandidates c;
        c.words = answers;
        c.joined.assign(answers.size(), true);
        return c;
    };
}

// Tab over file names: the entries of the folder typed so far that begin with the rest, folders
// with a '/' after them.
HostConsoleCandidates completeFileName(const std::string& before) {
    HostConsoleCandidates c;
    size_t slash = before.find_last_of('/');
    // With no slash, the current folder is listed and the whole line is matched. With 'src/ho',
    // the folder is 'src/', completion starts after the slash and 'ho' is matched.
    std::string folder = slash == std::string::npos ? std::string(".") : before.substr(0, slash + 1);
    c.start = slash == std::string::npos ? 0 : slash + 1;
    std::string rest = before.substr(c.start);
    std::error_code ec;
    // Errors go into ec instead of throwing, so a missing or unreadable folder just offers fewer
    // names.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.compare(0, rest.size(), rest) != 0) continue;
        // Names starting with a dot are offered only when the typed rest starts with a dot too.
        if (name[0] == '.' && (rest.empty() || rest[0] != '.')) continue;
        bool dir = it->is_directory(ec);
        c.words.push_back(dir ? name + "/" : name);
        c.joined.push_back(true);  // an answer is the whole line: no blank after it
    }
    std::sort(c.words.begin(), c.words.end());
    return c;
}

// Reads a line without echo when the terminal's input is a real terminal.
bool readSecretLine(std::string* line) {
    // Echo is turned off only for a real terminal with no set input stream, and the saved settings
    // are put back right after the read. A newline is printed because the user's Enter was not
    // echoed.
    bool tty = state().in == nullptr && isatty(STDIN_FILENO);
    termios saved{};
    if (tty && tcgetattr(STDIN_FILENO, &saved) == 0) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
        bool ok = readLine(line);
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        termOut() << '\n';
        return ok;
    }
    return readLine(line);
}

void printHeading(const std::string& kind, const std::string& title, const std::string& text) {
    std::ostream& out = termOut();
    out << "\n== " << kind;
    if (!title.empty()) out << ": " << title;
    out << " ==\n";
    if (!text.empty()) out << text << '\n';
}

// ---- Choosing one option: message boxes (buttons) and radio boxes (choices) ----

struct Pick {
    HostUiRequestType type = HostUiRequestType::MessageBox;
    HostUiKind kind = HostUiKind::Information;
    std::string id, title, text;
    std::vector<std::string> options;
    int defaultIndex = 0;        // -1: Cancel (radio boxes only)
    bool cancelOption = false;   // radio boxes: Cancel besides the options
    const char* toggleText = nullptr;
    bool* toggleValue = nullptr;
};

// Index -1 stands for the Cancel of a radio box.
std::string optionName(const Pick& p, int index) {
    return index < 0 ? std::string("Cancel") : p.options[static_cast<size_t>(index)];
}

// Resolves a typed or scripted answer to an option: its number (from 1; 0 is Cancel in a radio
// box), its name in any case, or (when allowPrefix) a unique beginning of a name.
bool resolveOption(const Pick& p, const std::string& answer, bool allowPrefix, int* index,
                   std::string* why) {
    // Attempts in order: the Cancel and OK markers, then a number, then the exact name, then the
    // name in any case, then, when allowed, a unique prefix. The first one that fits wins.
    std::string a = hostText_trim(answer);
    int n = static_cast<int>(p.options.size());
    // A Cancel answer prefers a real option named Cancel, as in an OK/Cancel message box, over the
    // radio box's own Cancel at -1.
    if (a == "[Cancel]" || (p.cancelOption && hostText_equalNoCase(a, "Cancel"))) {
        for (int i = 0; i < n; ++i)
            if (hostText_equalNoCase(p.options[static_cast<size_t>(i)], "Cancel")) return *index = i, true;
        if (p.cancelOption) return *index = -1, true;
        *why = "this box has no Cancel button";
        return false;
    }
    // In a message box [OK] picks the option literally named OK. In a radio box it confirms the
    // default entry, which fails when the default is Cancel.
    if (a == "[OK]" && !p.cancelOption) a = "OK";
    if (a == "[OK]" && p.cancelOption) {
        *index = p.defaultIndex;
        if (*index >= 0) return true;
        *why = "OK needs a chosen entry and there is no default one";
        return false;
    }
    // Fewer than six digits keeps stoi well inside int. '0' means Cancel only in a radio box, so
    // in a message box '2' picks the second button and '0' is refused.
    if (allDigits(a) && a.size() < 6) {
        int k = std::stoi(a);
        if (k == 0 && p.cancelOption) return *index = -1, true;
        if (k >= 1 && k <= n) return *index = k - 1, true;
        *why = "there is no entry number " + a;
        return false;
    }
    for (int i = 0; i < n; ++i)
        if (p.options[static_cast<size_t>(i)] == a) return *index = i, true;
    for (int i = 0; i < n; ++i)
        if (hostText_equalNoCase(p.options[static_cast<size_t>(i)], a)) return *index = i, true;
    if (allowPrefix && !a.empty()) {
        int found = -2, count = 0;
        std::string la = hostText_lowered(a);
        // Starting at -1 lets the radio box's Cancel be matched by prefix too. With options Red,
        // Rose and Blue, 'r' matches two and fails, while 'b' picks Blue.
        for (int i = -1; i < n; ++i) {
            if (i < 0 && !p.cancelOption) continue;
            if (hostText_lowered(optionName(p, i)).compare(0, la.size(), la) == 0) {
                found = i;
                ++count;
            }
        }
        if (count == 1) return *index = found, true;
    }
    // The refusal lists every option, so the user or the log sees what would have fitted.
    std::string list;
    for (int i = 0; i < n; ++i) list += (i ? ", " : "") + p.options[static_cast<size_t>(i)];
    if (p.cancelOption) list += ", Cancel";
    *why = "\"" + a + "\" is not one of " + list;
    return false;
}

bool parseToggleWord(const std::string& s, bool* value) {
    std::string l = hostText_lowered(hostText_trim(s));
    if (l == "y" || l == "yes" || l == "on" || l == "1" || l == "true") return *value = true, true;
    if (l == "n" || l == "no" || l == "off" || l == "0" || l == "false") return *value = false, true;
    return false;
}

// defaulted stays true only when input ends. An empty line or a valid answer counts as a choice
// even when it equals the default.
int pickTerminal(const Pick& p, bool* defaulted) {
    std::ostream& out = termOut();
    printHeading(p.type == HostUiRequestType::RadioChoice ? "Choose" : hostUi_kindName(p.kind),
                 p.title, p.text);
    for (size_t i = 0; i < p.options.size(); ++i) {
        out << "  " << (i + 1) << ") " << p.options[i];
        if (static_cast<int>(i) == p.defaultIndex) out << "  (default)";
        out << '\n';
    }
    if (p.cancelOption) out << "  0) Cancel" << (p.defaultIndex < 0 ? "  (default)" : "") << '\n';
    int index = p.defaultIndex;
    *defaulted = true;
    for (;;) {
        std::vector<std::string> answers = p.options;
        if (p.cancelOption) answers.push_back("Cancel");
        std::string line;
        if (!readAnswer("Answer [" + optionName(p, p.defaultIndex) + "]: ", &line, completeFrom(answers))) {
            out << '\n';
            break;
        }
        if (hostText_trim(line).empty()) {
            *defaulted = false;
            break;
        }
        std::string why;
        if (resolveOption(p, line, true, &index, &why)) {
            *defaulted = false;
            break;
        }
        // A refused answer is explained, the index is put back to the default, and the question is
        // asked again.
        out << why << ".\n";
        index = p.defaultIndex;
    }
    // The toggle is asked only after a real choice, not after Cancel. An empty line or a word that
    // is not yes or no keeps the current value.
    if (p.toggleText && p.toggleValue && index >= 0) {
        std::string prompt = std::string("[") + (*p.toggleValue ? 'x' : ' ') + "] " + p.toggleText +
                             " (y/n, Enter keeps it): ";
        std::string line;
        bool v = false;
        if (readAnswer(prompt, &line, completeFrom({"yes", "no"})) && parseToggleWord(line, &v))
            *p.toggleValue = v;
    }
    return index;
}

// Scripted answers must name an option by number or by name; prefixes are not accepted. [Default]
// takes the default index without a note, while a missing or unfitting answer takes it with a note
// and sets defaulted.
int pickScripted(const Pick& p, bool* defaulted) {
    *defaulted = false;
    const HostUiAnswer* a = hostUiAnswers_take(p.id, p.text);
    if (!a) {
        *defaulted = true;
        noteDefault(p.id, p.text, optionName(p, p.defaultIndex));
        return p.defaultIndex;
    }
    int toggle = -1;
    std::string main = hostUiAnswers_splitToggle(a->answer, &toggle);
    int index = p.defaultIndex;
    std::string why;
    if (main != "[Default]" && !resolveOption(p, main, false, &index, &why)) {
        *defaulted = true;
        noteRefused(*a, p.id, p.text, why, optionName(p, p.defaultIndex));
        return p.defaultIndex;
    }
    // A negative toggle leaves the toggle alone; 1 turns it on and any other value off.
    if (toggle >= 0 && p.toggleText && p.toggleValue) *p.toggleValue = toggle == 1;
    return index;
}

// With no responder, the default index is returned and recorded as defaulted.
int pick(const Pick& p) {
    bool defaulted = true;
    int index = p.defaultIndex;
    switch (state().responder) {
        case HostUiResponder::Terminal: index = pickTerminal(p, &defaulted); break;
        case HostUiResponder::Scripted: index = pickScripted(p, &defaulted); break;
        case HostUiResponder::None: break;
    }
    // Without a terminal to show it on, what the application tells still reaches one: its
    // messages go to stderr (the terminal responder shows them itself).
    if (state().responder != HostUiResponder::Terminal && p.type == HostUiRequestType::MessageBox)
        std::cerr << p.text << "\n";
    HostUiRecord r;
    r.type = p.type;
    r.kind = p.kind;
    r.id = p.id;
    r.title = p.title;
    r.text = p.text;
    r.answer = optionName(p, index);
    // A toggle of -1 in the record means the box had no toggle.
    r.toggle = (p.toggleText && p.toggleValue) ? (*p.toggleValue ? 1 : 0) : -1;
    r.defaulted = defaulted;
    record(std::move(r));
    return index;
}

// ---- Text answers: text prompts and file pickers ----

struct Ask {
    HostUiRequestType type = HostUiRequestType::TextPrompt;
    std::string id, title, text, prompt, defaultText, filter;
    std::string match;  // the text that scripted answers are matched against (besides the id)
    bool forSave = false;
};

// The default of a text question: its default text, except that a file picker without a default
// path is cancelled.
bool askDefault(const Ask& q, std::string* value) {
    if (q.type == HostUiRequestType::FilePicker && q.defaultText.empty()) return false;
    *value = q.defaultText;
    return true;
}

// Asks until it gets an answer or a cancel. '.' cancels any question, while 'cancel' in any case
// cancels only a file picker. An empty line takes the default; end of input also takes it but
// marks it defaulted.
bool askTerminal(const Ask& q, std::string* value, bool* defaulted) {
    std::ostream& out = termOut();
    printHeading(q.type == HostUiRequestType::FilePicker ? (q.forSave ? "Save file" : "Open file")
                                                         : "Enter text",
                 q.title, q.text);
    if (!q.filter.empty()) {
        size_t comma = q.filter.find(',');
        out << "Files: " << q.filter.substr(0, comma);
        if (comma != std::string::npos) out << " (" << q.filter.substr(comma + 1) << ")";
        out << '\n';
    }
    out << "(Enter takes the default, a single '.' cancels, \"\" is an empty answer)\n";
    *defaulted = false;
    for (;;) {
        std::string prompt = (q.prompt.empty() ? std::string("Answer") : q.prompt) + " [" + q.defaultText + "]: ";
        std::string line;
        HostConsoleCompleter complete;
        if (q.type == HostUiRequestType::FilePicker) complete = completeFileName;
        if (!readAnswer(prompt, &line, complete)) {
            out << '\n';
            *defaulted = true;
            return askDefault(q, value);
        }
        std::string t = hostText_trim(line);
        if (t == "." || (q.type == HostUiRequestType::FilePicker && hostText_equalNoCase(t, "cancel"))) return false;
        if (t.empty()) {
            if (askDefault(q, value)) return true;
            out << "Please enter a file name, or '.' to cancel.\n";
            continue;
        }
        std::string v, why;
        // Typed answers go through the same unquoting as scripted ones, which is how a typed ""
        // gives an empty answer.
        if (hostUiAnswers_unquote(t, &v, &why) != HOST_SUCCESS) {
            out << why << ".\n";
            continue;
        }
        // A file to open must already exist as a regular file. A file to save is taken as typed.
        if (q.type == HostUiRequestType::FilePicker && !q.forSave) {
            std::error_code ec;
            if (v.empty() || !std::filesystem::is_regular_file(v, ec)) {
                out << "File not found: '" << v << "'.\n";
                continue;
            }
        }
        *value = v;
        return true;
    }
}

// The id with the matching key is tried first. Then the question text is tried without an id when
// it differs from the key, so an answers file may quote either.
bool askScripted(const Ask& q, std::string* value, bool* defaulted) {
    *defaulted = false;
    const std::string& key = q.match;
    const HostUiAnswer* a = hostUiAnswers_take(q.id, key);
    if (!a && !q.text.empty() && q.text != key) a = hostUiAnswers_take("", q.text);
    std::string dflt;
    bool dfltOk = askDefault(q, &dflt);
    if (!a) {
        *defaulted = true;
        noteDefault(q.id, key, dfltOk ? dflt : "Cancel");
        *value = dflt;
        return dfltOk;
    }
    // A file picker takes "cancel" as Cancel, as forms do; a file of that name is given quoted.
    if (a->answer == "[Cancel]" || (q.type == HostUiRequestType::FilePicker && hostText_equalNoCase(a->answer, "cancel")))
        return false;
    // [OK] counts the same as [Default]: both take the default, or Cancel for a file picker
    // without a default path.
    if (a->answer == "[Default]" || a->answer == "[OK]") {
        *value = dflt;
        return dfltOk;
    }
    std::string why;
    if (hostUiAnswers_unquote(a->answer, value, &why) != HOST_SUCCESS) {
        *defaulted = true;
        noteRefused(*a, q.id, key, why, dfltOk ? dflt : "Cancel");
        *value = dflt;
        return dfltOk;
    }
    return true;
}

// A cancelled question returns HOST_ERROR and leaves *answer untouched; the record shows Cancel as
// its answer.
int ask(const Ask& q, std::string* answer) {
    std::string value;
    bool defaulted = true;
    bool ok = false;
    switch (state().responder) {
        case HostUiResponder::Terminal: ok = askTerminal(q, &value, &defaulted); break;
        case HostUiResponder::Scripted: ok = askScripted(q, &value, &defaulted); break;
        case HostUiResponder::None: ok = askDefault(q, &value); break;
    }
    HostUiRecord r;
    r.type = q.type;
    r.kind = HostUiKind::Question;
    r.id = q.id;
    r.title = q.title;
    // File pickers are recorded with their filter as the text. Other questions record text and
    // prompt on two lines, or whichever of the two is set.
    if (q.type == HostUiRequestType::FilePicker)
        r.text = q.filter;
    else
        r.text = q.prompt.empty() ? q.text : (q.text.empty() ? q.prompt : q.text + "\n" + q.prompt);
    r.answer = ok ? value : "Cancel";
    r.defaulted = defaulted;
    record(std::move(r));
    if (!ok) return HOST_ERROR;
    if (answer) *answer = value;
    return HOST_SUCCESS;
}

// ---- Forms ----

HostUiField* findField(std::vector<HostUiField>& fields, const std::string& name) {
    for (auto& f : fields)
        if (f.name == name) return &f;
    for (auto& f : fields)
        if (hostText_equalNoCase(f.name, name)) return &f;
    return nullptr;
}

std::string shownValue(const HostUiField& f) {
    // A secret is never shown: only '****' when it is set, or nothing.
    if (f.type == HostUiFieldType::Secret) return f.value.empty() ? "" : "****";
    return f.value;
}

std::string formValues(const std::vector<HostUiField>& fields) {
    std::string s;
    for (const auto& f : fields) {
        if (!s.empty()) s += "; ";
        s += f.name + "=" + shownValue(f);
    }
    return s;
}

void printForm(const HostUiForm& form, const std::vector<HostUiField>& fields) {
    std::ostream& out = termOut();
    printHeading("Form", form.title, form.text);
    for (const auto& f : fields) {
        out << "  " << f.name << " = ";
        if (f.type == HostUiFieldType::Toggle)
            out << (f.value == "1" ? "on" : "off");
        else
            out << shownValue(f);
        if (!f.label.empty() && f.label != f.name) out << "    (" << f.label << ")";
        if (f.type == HostUiFieldType::Choice) {
            out << "    choices:";
            for (size_t i = 0; i < f.choices.size(); ++i) out << (i ? " | " : " ") << f.choices[i];
        }
        out << '\n';
    }
    out << "Type name=value to change a field (a secret field: its name alone); an empty line "
           "for OK, \"cancel\" for Cancel.\n";
}

// Tab in a form: field names (with their '=') and "cancel"; after "name=", the choices of a
// choice field or on/off for a toggle.
HostConsoleCompleter completeFormLine(const std::vector<HostUiField>& fields) {
    // The completer keeps its own copy of the fields, so it stays valid while the form edits them.
    return [fields](const std::string& before) {
        HostConsoleCandidates c;
        size_t eq = before.find('=');
        if (eq == std::string::npos) {
            // Before any '=' the candidates replace the line from its first non-blank character;
            // after it they replace the text after the '='.
            c.start = before.find_first_not_of(" \t");
            if (c.start == std::string::npos) c.start = before.size();
            for (const auto& f : fields) {
                c.words.push_back(f.name + "=");
                c.joined.push_back(true);
            }
            c.words.push_back("cancel");
            c.joined.push_back(true);
            return c;
        }
        std::string name = hostText_trim(before.substr(0, eq));
        c.start = eq + 1;
        for (const auto& f : fields) {
            if (!hostText_equalNoCase(f.name, name)) continue;
            if (f.type == HostUiFieldType::Choice) c.words = f.choices;
            if (f.type == HostUiFieldType::Toggle) c.words = {"on", "off"};
        }
        c.joined.assign(c.words.size(), true);
        return c;
    };
}

// Edits only the work copy, which hostUi_form keeps unless the button is Cancel. An empty line is
// OK and 'cancel' is Cancel. End of input gives the form's default button, marked defaulted.
HostUiButton formTerminal(HostUiForm& form, std::vector<HostUiField>* work, bool* defaulted) {
    std::ostream& out = termOut();
    printForm(form, *work);
    *defaulted = false;
    for (;;) {
        std::string line;
        if (!readAnswer("> ", &line, completeFormLine(*work))) {
            out << '\n';
            *defaulted = true;
            return form.defaultButton;
        }
        std::string t = hostText_trim(line);
        if (t.empty()) return HostUiButton::OK;
        if (hostText_equalNoCase(t, "cancel")) return HostUiButton::Cancel;
        size_t eq = t.find('=');
        std::string name = hostText_trim(t.substr(0, eq));
        HostUiField* f = findField(*work, name);
        if (!f) {
            out << "There is no field named '" << name << "'.\n";
            continue;
        }
        std::string value, why;
        if (eq != std::string::npos && f->type == HostUiFieldType::Secret) {
            // A secret typed inline was shown as it was typed: it is not taken, and the line is
            // not kept for Up; its value is asked for again without showing it.
            std::fill(line.begin(), line.end(), '\0');
            std::fill(t.begin(), t.end(), '\0');
            if (state().in == nullptr && hostConsole_isOpen()) hostConsole_forgetLastAnswer();
            out << "The value of " << f->name << " is not typed after its name: type " << f->name
                << " alone, and it is asked without being shown.\n";
            continue;
        }
        if (eq == std::string::npos) {
            if (f->type != HostUiFieldType::Secret) {
                out << "Type " << f->name << "=value.\n";
                continue;
            }
            out << f->name << ": " << std::flush;
            // End of input while a secret is being read ends the form with its default button.
            if (!readSecretLine(&value)) {
                *defaulted = true;
                return form.defaultButton;
            }
        } else if (hostUiAnswers_unquote(t.substr(eq + 1), &value, &why) != HOST_SUCCESS) {
            out << why << ".\n";
            continue;
        }
        std::string normalised;
        // Each accepted value is stored normalised, e.g. 'yes' typed for a toggle is stored as
        // '1'.
        if (!hostUi_fieldAccepts(*f, value, &normalised, &why)) {
            out << why << ".\n";
            continue;
        }
        f->value = normalised;
    }
}

// Looks the answer up by id and title, then by text alone. The pairs are applied to a copy, and
// the copy replaces work only when every pair fits and the button is not Cancel, so a bad answer
// leaves every field as it was.
HostUiButton formScripted(HostUiForm& form, std::vector<HostUiField>* work, bool* defaulted) {
    *defaulted = false;
    const HostUiAnswer* a = hostUiAnswers_take(form.id, form.title);
    if (!a && !form.text.empty()) a = hostUiAnswers_take("", form.text);
    std::string key = form.id.empty() ? form.title : form.id;
    std::string dflt = hostUi_buttonName(form.defaultButton);
    if (!a) {
        *defaulted = true;
        noteDefault(key, "", dflt);
        return form.defaultButton;
    }
    // [Default] returns the default button without a note and without touching the fields.
    if (a->answer == "[Default]") return form.defaultButton;
    std::vector<std::pair<std::string, std::string>> pairs;
    std::string button, why;
    bool fits = hostUiAnswers_splitForm(a->answer, &pairs, &button, &why) == HOST_SUCCESS;
    std::vector<HostUiField> changed = *work;
    for (size_t i = 0; fits && i < pairs.size(); ++i) {
        HostUiField* f = findField(changed, pairs[i].first);
        std::string normalised;
        if (!f) {
            why = "the form has no field named '" + pairs[i].first + "'";
            fits = false;
        } else if (!hostUi_fieldAccepts(*f, pairs[i].second, &normalised, &why)) {
            fits = false;
        } else {
            f->value = normalised;
        }
    }
    if (!fits) {
        *defaulted = true;
        // The refused line is quoted in the log, but never with a secret field's value.
        std::string shown = a->answer;
        // When the form has any secret field, the quoted line is rebuilt from its pairs with
        // secret or unknown fields masked. If the line could not be split at all, it is shown only
        // as '****'.
        bool secret = std::any_of(work->begin(), work->end(), [](const HostUiField& f) {
            return f.type == HostUiFieldType::Secret;
        });
        if (secret) {
            shown.clear();
            for (const auto& [name, value] : pairs) {
                HostUiField* f = findField(*work, name);
                bool hide = !f || f->type == HostUiFieldType::Secret;
                shown += (shown.empty() ? "" : "; ") + name + "=" + (hide ? "****" : value);
            }
            if (pairs.empty()) shown = "****";
        }
        noteRefused(*a, key, "", why, dflt, &shown);
        return form.defaultButton;
    }
    // Only Cancel is checked; any other button named by the answer ends as OK.
    if (button == "Cancel") return HostUiButton::Cancel;
    *work = std::move(changed);
    return HostUiButton::OK;
}

// Only sets the flag; long work polls it through hostUi_abortPending.
void onInterrupt(int) { gAbortRequested = 1; }

}  // namespace

// ---- Responders, answers, history ----

void hostUi_setResponder(HostUiResponder responder) { state().responder = responder; }
HostUiResponder hostUi_responder() { return state().responder; }

int hostUi_loadAnswers(const std::string& path, std::string* error) {
    return hostUiAnswers_load(path, error);
}

void hostUi_setTerminalStreams(std::istream* in, std::ostream* out) {
    state().in = in;
    state().out = out;
}

const std::vector<HostUiRecord>& hostUi_history() { return state().history; }
const std::vector<std::string>& hostUi_notes() { return state().notes; }

// Adds one note for each answer never taken and returns how many there were. Run at the end of a
// session, it shows answers that fitted no question.
size_t hostUi_noteUnusedAnswers() {
    std::vector<HostUiAnswer> unused = hostUiAnswers_unused();
    for (const auto& a : unused)
        addNote("Scripted answer for \"" + a.patternText + "\" (" + a.file + ":" +
                std::to_string(a.line) + ") was not used");
    return unused.size();
}

// Also drops the loaded answers and any pending abort, but leaves the SIGINT handler as it is.
void hostUi_reset() {
    auto& s = state();
    s.responder = HostUiResponder::None;
    s.in = nullptr;
    s.out = nullptr;
    s.history.clear();
    s.notes.clear();
    hostUiAnswers_clear();
    gAbortRequested = 0;
}

const char* hostUi_buttonName(HostUiButton button) {
    switch (button) {
        case HostUiButton::None: return "None";
        case HostUiButton::OK: return "OK";
        case HostUiButton::Cancel: return "Cancel";
        case HostUiButton::Yes: return "Yes";
        case HostUiButton::No: return "No";
        case HostUiButton::Retry: return "Retry";
        case HostUiButton::Abort: return "Abort";
        case HostUiButton::Ignore: return "Ignore";
    }
    return "None";
}

const char* hostUi_kindName(HostUiKind kind) {
    switch (kind) {
        case HostUiKind::Information: return "Information";
        case HostUiKind::Warning: return "Warning";
        case HostUiKind::Error: return "Error";
        case HostUiKind::Question: return "Question";
    }
    return "Information";
}

// An unknown value falls back to OK alone, the same as the final return.
std::vector<HostUiButton> hostUi_buttonsOf(HostUiButtons buttons) {
    using B = HostUiButton;
    switch (buttons) {
        case HostUiButtons::OK: return {B::OK};
        case HostUiButtons::OKCancel: return {B::OK, B::Cancel};
        case HostUiButtons::YesNo: return {B::Yes, B::No};
        case HostUiButtons::YesNoCancel: return {B::Yes, B::No, B::Cancel};
        case HostUiButtons::RetryCancel: return {B::Retry, B::Cancel};
        case HostUiButtons::AbortRetryIgnore: return {B::Abort, B::Retry, B::Ignore};
    }
    return {B::OK};
}

// ---- Boxes ----

HostUiButton hostUi_messageBox(HostUiKind kind, const std::string& title, const std::string& text,
                               HostUiButtons buttons, HostUiButton defaultButton) {
    return hostUi_messageBoxExt("", kind, title, text, buttons, defaultButton, nullptr, nullptr);
}

// A default button not in the set falls back to the first button. The chosen index maps back into
// the set, and a negative index maps to the default.
HostUiButton hostUi_messageBoxExt(const std::string& id, HostUiKind kind, const std::string& title,
                                  const std::string& text, HostUiButtons buttons,
                                  HostUiButton defaultButton, const char* toggleText,
                                  bool* toggleValue) {
    std::vector<HostUiButton> set = hostUi_buttonsOf(buttons);
    Pick p;
    p.type = HostUiRequestType::MessageBox;
    p.kind = kind;
    p.id = id;
    p.title = title;
    p.text = text;
    for (auto b : set) p.options.push_back(hostUi_buttonName(b));
    auto it = std::find(set.begin(), set.end(), defaultButton);
    p.defaultIndex = it == set.end() ? 0 : static_cast<int>(it - set.begin());
    p.toggleText = toggleText;
    p.toggleValue = toggleValue;
    int index = pick(p);
    return set[static_cast<size_t>(index < 0 ? p.defaultIndex : index)];
}

bool hostUi_question(const std::string& id, const std::string& text, bool defaultYes) {
    return hostUi_messageBoxExt(id, HostUiKind::Question, "", text, HostUiButtons::YesNo,
                                defaultYes ? HostUiButton::Yes : HostUiButton::No, nullptr,
                                nullptr) == HostUiButton::Yes;
}

int hostUi_radioChoice(const std::string& id, const std::string& title, const std::string& text,
                       const std::vector<std::string>& choices, int defaultIndex,
                       const char* toggleText, bool* toggleValue) {
    // With no choices, -1 is returned at once: nothing is asked or recorded.
    if (choices.empty()) return -1;
    Pick p;
    p.type = HostUiRequestType::RadioChoice;
    p.kind = HostUiKind::Question;
    p.id = id;
    p.title = title;
    p.text = text;
    p.options = choices;
    p.cancelOption = true;
    // A default out of range becomes -1, so Cancel is the default and a scripted [OK] is refused.
    p.defaultIndex =
        defaultIndex >= 0 && defaultIndex < static_cast<int>(choices.size()) ? defaultIndex : -1;
    p.toggleText = toggleText;
    p.toggleValue = toggleValue;
    return pick(p);
}

int hostUi_textPrompt(const std::string& id, const std::string& prompt,
                      const std::string& defaultText, std::string* answer) {
    return hostUi_textPromptExt(id, "", "", prompt, defaultText, answer);
}

int hostUi_textPromptExt(const std::string& id, const std::string& title, const std::string& text,
                         const std::string& prompt, const std::string& defaultText,
                         std::string* answer) {
    Ask q;
    q.type = HostUiRequestType::TextPrompt;
    q.id = id;
    q.title = title;
    q.text = text;
    q.prompt = prompt;
    q.defaultText = defaultText;
    // Scripted answers are matched by the prompt, or by the text when there is no prompt.
    q.match = prompt.empty() ? text : prompt;
    return ask(q, answer);
}

int hostUi_filePicker(const std::string& id, const std::string& title, const std::string& filter,
                      const std::string& defaultPath, bool forSave, std::string* path) {
    Ask q;
    q.type = HostUiRequestType::FilePicker;
    q.id = id;
    q.title = title;
    q.prompt = forSave ? "Save as" : "File";
    // A file picker is matched by its title, since its prompt is always 'Save as' or 'File'.
    q.match = title;
    q.filter = filter;
    q.defaultText = defaultPath;
    q.forSave = forSave;
    return ask(q, path);
}

// ---- Forms ----

HostUiField* hostUi_formField(HostUiForm& form, const std::string& name) {
    // Exact names only, unlike the case-blind lookup that typed and scripted form answers use.
    for (auto& f : form.fields)
        if (f.name == name) return &f;
    return nullptr;
}

// Text and secret fields take any value. Toggles take yes/no words and store '1' or '0'. Choices
// take one of the listed choices, exact first and then in any case, and store the choice's own
// spelling, so 'red' becomes 'Red'.
bool hostUi_fieldAccepts(const HostUiField& field, const std::string& value,
                         std::string* normalised, std::string* error) {
    switch (field.type) {
        case HostUiFieldType::Text:
        case HostUiFieldType::Secret: *normalised = value; return true;
        case HostUiFieldType::Toggle: {
            bool v = false;
            if (!parseToggleWord(value, &v)) {
                if (error) *error = "'" + value + "' is not on or off for field '" + field.name + "'";
                return false;
            }
            *normalised = v ? "1" : "0";
            return true;
        }
        case HostUiFieldType::Choice: {
            for (const auto& c : field.choices)
                if (c == value) return *normalised = c, true;
            for (const auto& c : field.choices)
                if (hostText_equalNoCase(c, value)) return *normalised = c, true;
            if (error) {
                std::string list;
                for (size_t i = 0; i < field.choices.size(); ++i)
                    list += (i ? ", " : "") + field.choices[i];
                *error = "'" + value + "' is not a choice of field '" + field.name + "' (" + list + ")";
            }
            return false;
        }
    }
    return false;
}

// Every outcome except Cancel becomes OK and keeps the edited fields. With no responder the fields
// stay as they were, and a default button of Cancel cancels. The record shows the field values
// with secrets masked, or Cancel.
HostUiButton hostUi_form(HostUiForm& form) {
    std::vector<HostUiField> work = form.fields;
    bool defaulted = true;
    HostUiButton button = form.defaultButton;
    switch (state().responder) {
        case HostUiResponder::Terminal: button = formTerminal(form, &work, &defaulted); break;
        case HostUiResponder::Scripted: button = formScripted(form, &work, &defaulted); break;
        case HostUiResponder::None: break;
    }
    if (button != HostUiButton::Cancel) {
        button = HostUiButton::OK;
        form.fields = std::move(work);
    }
    HostUiRecord r;
    r.type = HostUiRequestType::Form;
    r.kind = HostUiKind::Question;
    r.id = form.id;
    r.title = form.title;
    r.text = form.text;
    r.answer = button == HostUiButton::OK ? formValues(form.fields) : "Cancel";
    r.defaulted = defaulted;
    record(std::move(r));
    return button;
}

// ---- Abort requests ----

void hostUi_requestAbort() { gAbortRequested = 1; }
bool hostUi_abortPending() { return gAbortRequested != 0; }
void hostUi_clearAbort() { gAbortRequested = 0; }

// SA_RESTART lets interrupted reads carry on after the handler sets the flag. Passing false puts
// back the default action for SIGINT.
int hostUi_catchInterrupt(bool enable) {
    struct sigaction sa {};
    sa.sa_handler = enable ? onInterrupt : SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    return sigaction(SIGINT, &sa, nullptr) == 0 ? HOST_SUCCESS : HOST_ERROR;
}
