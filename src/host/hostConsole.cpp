#include "host/hostConsole.h"

#include <histedit.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "host/hostCfg.h"
#include "host/hostFile.h"
#include "host/hostStatus.h"
#include "host/hostText.h"

namespace {

constexpr int kHistorySize = 1000;

struct Console {
    EditLine* el = nullptr;
    History* keyins = nullptr;   // kept in the history file
    History* answers = nullptr;  // this session's answers to questions only
    std::string historyFile;     // "" none (or not to be written)
    locale_t utf8 = static_cast<locale_t>(nullptr);
    std::string prompt;
    HostConsoleCompleter complete;
    HostConsoleHelper help;
};

Console& console() {
    static Console c;
    return c;
}

// Runs the editor under a UTF-8 character type, so that it reads and shows UTF-8 text whatever
// the process locale (the program itself runs in "C"); the previous locale is back afterwards.
struct Utf8Scope {
    locale_t previous = static_cast<locale_t>(nullptr);
    Utf8Scope() {
        if (console().utf8) previous = uselocale(console().utf8);
    }
    ~Utf8Scope() {
        if (previous) uselocale(previous);
    }
};

char* promptText(EditLine*) { return const_cast<char*>(console().prompt.c_str()); }

// Characters (not bytes) of a UTF-8 text, as the editor counts them when deleting.
int characterCount(const std::string& s) {
    int n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string textBeforeCursor(EditLine* el) {
    const LineInfo* li = el_line(el);
    if (!li || !li->buffer || !li->cursor) return "";
    return std::string(li->buffer, static_cast<size_t>(li->cursor - li->buffer));
}

void showBelowLine(EditLine* el, const std::string& text) {
    FILE* out = stdout;
    el_get(el, EL_GETFP, 1, &out);
    std::fputs("\n", out);
    std::fputs(text.c_str(), out);
    if (!text.empty() && text.back() != '\n') std::fputs("\n", out);
    std::fflush(out);
}

unsigned char completeKey(EditLine* el, int) {
    Console& c = console();
    if (!c.complete) return CC_ERROR;
    std::string before = textBeforeCursor(el);
    HostConsoleCandidates candidates = c.complete(before);
    std::vector<size_t> listed;
    std::string after = hostConsole_applyCompletion(before, candidates, &listed);
    if (!listed.empty()) {
        std::vector<std::string> words, notes;
        for (size_t i : listed) {
            words.push_back(candidates.words[i]);
            notes.push_back(i < candidates.notes.size() ? candidates.notes[i] : "");
        }
        showBelowLine(el, hostConsole_formatList(words, notes));
    }
    if (after != before) {
        // Keep what both share (up to a character boundary), replace the rest.
        size_t same = 0;
        while (same < before.size() && same < after.size() && before[same] == after[same]) ++same;
        while (same > 0 && same < before.size() &&
               (static_cast<unsigned char>(before[same]) & 0xC0) == 0x80)
            --same;
        int drop = characterCount(before.substr(same));
        if (drop > 0) el_deletestr(el, drop);
        std::string insert = after.substr(same);
        if (!insert.empty()) el_insertstr(el, insert.c_str());
        return listed.empty() ? CC_REFRESH : CC_REDISPLAY;
    }
    if (!listed.empty()) return CC_REDISPLAY;
    return CC_ERROR;
}

unsigned char helpKey(EditLine* el, int) {
    Console& c = console();
    std::string text;
    if (c.help && c.help(textBeforeCursor(el), &text)) {
        showBelowLine(el, text);
        return CC_REDISPLAY;
    }
    el_insertstr(el, "?");
    return CC_REFRESH;
}

// Ctrl-C at the prompt drops the line being typed and starts a fresh one, as shells do; while a
// command runs the terminal is back in its own mode and Ctrl-C asks the command to stop.
unsigned char cancelKey(EditLine* el, int) {
    const LineInfo* li = el_line(el);
    if (li && li->buffer && li->lastchar) {
        el_cursor(el, static_cast<int>(li->lastchar - li->cursor));
        int all = characterCount(std::string(li->buffer, static_cast<size_t>(li->lastchar - li->buffer)));
        if (all > 0) el_deletestr(el, all);
    }
    FILE* out = stdout;
    el_get(el, EL_GETFP, 1, &out);
    std::fputs("^C\n", out);
    std::fflush(out);
    return CC_REDISPLAY;
}

History* newHistory() {
    History* h = history_init();
    if (!h) return nullptr;
    HistEvent ev;
    history(h, &ev, H_SETSIZE, kHistorySize);
    history(h, &ev, H_SETUNIQUE, 1);
    return h;
}

// Writes the keyin history through the one safe way of replacing a file, readable by its owner
// only (keyins can name people, paths and databases).
void saveHistory() {
    Console& c = console();
    if (c.historyFile.empty() || !c.keyins) return;
    // The editor writes its history to a stream only when it is a real file (it sets the
    // file's mode), so it goes through an unnamed temporary file.
    FILE* tmp = std::tmpfile();
    if (!tmp) return;
    HistEvent ev;
    int written = history(c.keyins, &ev, H_SAVE_FP, tmp);
    std::string bytes;
    if (written >= 0 && std::fflush(tmp) == 0) {
        std::rewind(tmp);
        char buf[8192];
        size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, tmp)) > 0) bytes.append(buf, n);
    }
    std::fclose(tmp);
    if (written < 0) return;
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::path(c.historyFile).parent_path();
    if (!folder.empty() && !std::filesystem::exists(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        ::chmod(folder.c_str(), 0700);
    }
    bool existed = std::filesystem::exists(c.historyFile, ec);
    std::string why;
    if (hostFile_replace(c.historyFile, bytes, &why) != HOST_SUCCESS) {
        std::cerr << "The keyin history is not kept: " << why << '\n';
        c.historyFile.clear();  // said once, not after every keyin
        return;
    }
    if (!existed) ::chmod(c.historyFile.c_str(), 0600);
}

}  // namespace

bool hostConsole_isTerminal() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

bool hostConsole_wantsColour() {
    if (!isatty(STDOUT_FILENO)) return false;
    const char* noColour = std::getenv("NO_COLOR");
    if (noColour && *noColour) return false;
    const char* term = std::getenv("TERM");
    return term && *term && std::strcmp(term, "dumb") != 0;
}

int hostConsole_open(const std::string& historyFile, std::string* error) {
    Console& c = console();
    if (c.el) return HOST_SUCCESS;
    if (!hostConsole_isTerminal()) {
        if (error) *error = "standard input or output is not a terminal";
        return HOST_ERROR;
    }
    c.utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (!c.utf8) c.utf8 = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    {
        Utf8Scope scope;
        c.el = el_init("kestraline", stdin, stdout, stderr);
        c.keyins = newHistory();
        c.answers = newHistory();
    }
    if (!c.el || !c.keyins || !c.answers) {
        if (error) *error = "the line editor cannot start";
        hostConsole_close();
        return HOST_ERROR;
    }
    Utf8Scope scope;
    el_set(c.el, EL_EDITOR, "emacs");
    el_set(c.el, EL_PROMPT, promptText);
    el_set(c.el, EL_HIST, history, c.keyins);
    // The wide form keeps the (static) names as given; the narrow form copies them and never
    // frees the copies.
    el_wset(c.el, EL_ADDFN, L"kl-complete", L"Complete the word being typed", completeKey);
    el_wset(c.el, EL_ADDFN, L"kl-help", L"List what may be typed next", helpKey);
    el_wset(c.el, EL_ADDFN, L"kl-cancel", L"Drop the line being typed", cancelKey);
    // Ctrl-C reaches the editor as a key while a line is being typed (see cancelKey).
    el_set(c.el, EL_SETTY, "-d", "-isig", nullptr);
    el_set(c.el, EL_BIND, "^C", "kl-cancel", nullptr);
    el_set(c.el, EL_BIND, "^I", "kl-complete", nullptr);
    el_set(c.el, EL_BIND, "?", "kl-help", nullptr);
    el_set(c.el, EL_BIND, "^R", "em-inc-search-prev", nullptr);
    el_set(c.el, EL_BIND, "^S", "em-inc-search-next", nullptr);

    c.historyFile = historyFile;
    std::error_code ec;
    if (!historyFile.empty() && std::filesystem::exists(historyFile, ec)) {
        HistEvent ev;
        if (history(c.keyins, &ev, H_LOAD, historyFile.c_str()) < 0 &&
            std::filesystem::file_size(historyFile, ec) > 0) {
            // Not a history this editor wrote: leave the file alone rather than replace it.
            std::cerr << "The keyin history '" << historyFile
                      << "' cannot be read; it is left as it is and this session's keyins are not kept\n";
            c.historyFile.clear();
        }
    }
    return HOST_SUCCESS;
}

bool hostConsole_isOpen() { return console().el != nullptr; }

void hostConsole_close() {
    Console& c = console();
    saveHistory();
    {
        Utf8Scope scope;
        if (c.el) el_end(c.el);
        if (c.keyins) history_end(c.keyins);
        if (c.answers) history_end(c.answers);
    }
    c.el = nullptr;
    c.keyins = c.answers = nullptr;
    if (c.utf8) freelocale(c.utf8);
    c.utf8 = static_cast<locale_t>(nullptr);
    c.historyFile.clear();
    c.complete = nullptr;
    c.help = nullptr;
}

bool hostConsole_readLine(const std::string& prompt, std::string* line,
                          const HostConsoleCompleter& complete, const HostConsoleHelper& help,
                          bool remember) {
    Console& c = console();
    if (!c.el) return false;
    c.prompt = prompt;
    c.complete = complete;
    c.help = help;
    History* h = remember ? c.keyins : c.answers;
    int count = 0;
    const char* text = nullptr;
    {
        Utf8Scope scope;
        el_set(c.el, EL_HIST, history, h);
        std::cout.flush();
        text = el_gets(c.el, &count);
    }
    c.complete = nullptr;
    c.help = nullptr;
    if (!text || count <= 0) return false;
    line->assign(text, static_cast<size_t>(count));
    while (!line->empty() && (line->back() == '\n' || line->back() == '\r')) line->pop_back();
    if (!hostText_trim(*line).empty()) {
        HistEvent ev;
        history(h, &ev, H_ENTER, line->c_str());
        if (remember) saveHistory();
    }
    return true;
}

void hostConsole_forgetLastAnswer() {
    Console& c = console();
    if (!c.answers) return;
    HistEvent ev;
    if (history(c.answers, &ev, H_FIRST) == 0) history(c.answers, &ev, H_DEL, ev.num);
}

std::string hostConsole_applyCompletion(const std::string& before, const HostConsoleCandidates& c,
                                        std::vector<size_t>* listed) {
    if (listed) listed->clear();
    size_t start = std::min(c.start, before.size());
    std::string typed = before.substr(start);
    std::vector<size_t> fit;
    for (size_t i = 0; i < c.words.size(); ++i)
        if (hostText_startsWithNoCase(c.words[i], typed)) fit.push_back(i);
    if (fit.empty()) return before;
    if (fit.size() == 1) {
        const std::string& w = c.words[fit[0]];
        bool joined = fit[0] < c.joined.size() && c.joined[fit[0]];
        return before.substr(0, start) + w + (joined ? "" : " ");
    }
    // The longest beginning that all fitting words share, without regard to case, cut back to a
    // whole character.
    std::string common = c.words[fit[0]];
    for (size_t i : fit) {
        const std::string& w = c.words[i];
        size_t n = 0;
        while (n < common.size() && n < w.size() &&
               hostText_lower(common[n]) == hostText_lower(w[n]))
            ++n;
        common.resize(n);
    }
    const std::string& first = c.words[fit[0]];
    size_t n = common.size();
    while (n > 0 && n < first.size() && (static_cast<unsigned char>(first[n]) & 0xC0) == 0x80) --n;
    common.resize(n);
    if (listed) *listed = fit;
    if (common.size() > typed.size()) return before.substr(0, start) + common;
    return before;
}

std::string hostConsole_formatList(const std::vector<std::string>& words,
                                   const std::vector<std::string>& notes) {
    size_t width = 0;
    for (const auto& w : words) width = std::max(width, static_cast<size_t>(characterCount(w)));
    std::string out;
    for (size_t i = 0; i < words.size(); ++i) {
        std::string note = i < notes.size() ? notes[i] : "";
        out += "  " + words[i];
        if (!note.empty()) out += std::string(width - characterCount(words[i]) + 2, ' ') + note;
        out += '\n';
    }
    return out;
}

std::string hostConsole_defaultHistoryFile() {
    std::string appData;
    if (hostCfg_getVariable("APPDATA", &appData, true) != HOST_SUCCESS || appData.empty()) return "";
    std::replace(appData.begin(), appData.end(), '\\', '/');
    if (appData.back() != '/') appData += '/';
    return appData + "kestraline/keyin-history";
}
