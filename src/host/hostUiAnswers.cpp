/*
 * Reads answers text line by line into one process-wide list of pattern and answer records, and
 * hands those records out one at a time to the questions that match them. hostUiAnswers_loadText
 * parses every line into a local list and replaces the shared list only when all lines parse. Each
 * pattern is stored as literal segments split at unescaped stars. hostUiAnswers_take walks the
 * list in file order, tests the id and then the text with hostUiAnswers_patternMatches, and marks
 * the first match used. The other functions take an answer string apart into a trailing toggle, a
 * quoted value, or semicolon-separated form fields.
 */
#include "host/hostUiAnswers.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/hostFile.h"
#include "host/hostStatus.h"
#include "host/hostText.h"

namespace {

// A function-local static shared by every function here. Pointers returned by hostUiAnswers_take
// point into this vector, so they stay valid only until the next successful load or clear replaces
// its elements.
std::vector<HostUiAnswer>& answers() {
    static std::vector<HostUiAnswer> list;
    return list;
}

// Patterns and quoted answers both use this, so they resolve escapes alike. Example: \n yields a
// newline, and \* yields a literal star that does not split segments.
char escapedChar(char c) {
    switch (c) {
        case 'n': return '\n';
        case 't': return '\t';
        default: return c;  // \\ \" \* \= and any other character stand for themselves
    }
}

// Reads a pattern (quoted or not) into literal segments split at unescaped stars.
// For a quoted pattern *end receives the position after the closing quote.
bool parsePattern(const std::string& text, bool quoted, std::vector<std::string>* segments,
                  size_t* end, std::string* why) {
    // Starts with one empty segment, so n stars give n+1 segments, and a leading or trailing star
    // leaves an empty end segment. Example: a*b* gives a, b and an empty last segment.
    segments->assign(1, "");
    size_t i = quoted ? 1 : 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        // A backslash as the last character has nothing to escape, so it falls through and is kept
        // as a literal backslash.
        if (c == '\\' && i + 1 < text.size()) {
            segments->back() += escapedChar(text[++i]);
        } else if (quoted && c == '"') {
            *end = i + 1;
            // Example: for "a*b" => x the closing quote is at index 4, so *end is 5 and the rest
            // is left to the caller.
            return true;
        } else if (c == '*') {
            segments->push_back("");
        } else {
            segments->back() += c;
        }
    }
    if (quoted) {
        *why = "the question's quoted pattern is not closed";
        return false;
    }
    *end = text.size();
    return true;
}

// Whether double quotes in an answer are balanced (a quote opens, an unescaped quote closes).
bool quotesClosed(const std::string& answer) {
    // Outside quotes a backslash is ordinary. Example: for "x\"y" the quote after the backslash is
    // skipped and the last quote closes, so the text is balanced.
    bool inside = false;
    for (size_t i = 0; i < answer.size(); ++i) {
        if (inside && answer[i] == '\\') {
            ++i;
        } else if (answer[i] == '"') {
            inside = !inside;
        }
    }
    return !inside;
}

bool isToken(const std::string& s) { return s.size() >= 2 && s.front() == '[' && s.back() == ']'; }

bool knownToken(const std::string& s) { return s == "[Cancel]" || s == "[Default]" || s == "[OK]"; }

bool parseLine(const std::string& raw, const std::string& fileName, int lineNo, HostUiAnswer* out,
               bool* skip, std::string* error) {
    // Copied so that a carriage return left by CRLF line ends is dropped before trimming.
    std::string line = raw;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string t = hostText_trimBlanks(line);
    *skip = t.empty() || t[0] == '#';
    if (*skip) return true;

    auto fail = [&](const std::string& why) {
        // error may be null; then only the false result reports the fault.
        if (error) *error = fileName + ":" + std::to_string(lineNo) + ": " + why;
        return false;
    };

    HostUiAnswer a;
    a.file = fileName;
    a.line = lineNo;
    std::string why;
    size_t rest = 0;
    // A quoted pattern may itself contain =>, so its end is found by its closing quote and not by
    // searching for the separator.
    if (t[0] == '"') {
        size_t end = 0;
        if (!parsePattern(t, true, &a.segments, &end, &why)) return fail(why);
        a.patternText = t.substr(0, end);
        std::string after = hostText_trimBlanks(t.substr(end));
        if (after.compare(0, 2, "=>") != 0)
            return fail("no \"=>\" between the question and its answer");
        // after is the tail of t with its leading blanks removed, so t.size() - after.size() is
        // where => starts. Example: for "ab"  => x, t has size 10 and after is "=> x" of size 4,
        // so rest is 8.
        rest = t.size() - after.size() + 2;
    } else {
        // An unquoted pattern ends at the first =>, so it cannot contain => itself.
        size_t sep = t.find("=>");
        if (sep == std::string::npos) return fail("no \"=>\" between the question and its answer");
        a.patternText = hostText_trimBlanks(t.substr(0, sep));
        size_t end = 0;
        // Unquoted parsing always returns true, so its result is not checked.
        parsePattern(a.patternText, false, &a.segments, &end, &why);
        rest = sep + 2;
    }
    // Rejects an empty pattern in either form: nothing before =>, or two quotes with nothing
    // between them.
    if (a.patternText.empty() || a.patternText == "\"\"")
        return fail("no question id or text before \"=>\"");

    a.answer = hostText_trimBlanks(t.substr(rest));
    if (!quotesClosed(a.answer)) return fail("the answer's quoted text is not closed");
    int toggle = -1;
    // The toggle is split off only for the check below; the stored answer keeps it.
    std::string main = hostUiAnswers_splitToggle(a.answer, &toggle);
    // Plain text passes; a bracketed word must be one of the three button names.
    if (isToken(main) && !knownToken(main))
        return fail("unknown answer " + main + " (known: [OK], [Cancel], [Default])");
    *out = std::move(a);
    return true;
}

}  // namespace

int hostUiAnswers_loadText(const std::string& text, const std::string& fileName,
                           std::string* error) {
    std::vector<HostUiAnswer> loaded;
    // A UTF-8 byte-order mark at the start, as some editors write, is no part of the first line.
    std::istringstream in(text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        HostUiAnswer a;
        bool skip = false;
        // The first bad line stops the load, and the shared list is untouched because loaded is
        // moved in only after the loop.
        if (!parseLine(line, fileName, lineNo, &a, &skip, error)) return HOST_ERROR;
        if (!skip) loaded.push_back(std::move(a));
    }
    // Replaces the list rather than appending to it, so every used flag starts false again.
    answers() = std::move(loaded);
    return HOST_SUCCESS;
}

int hostUiAnswers_load(const std::string& path, std::string* error) {
    std::string text;
    HostFileFailure failure;
    if (hostFile_read(path, &text, nullptr, &failure) != HOST_SUCCESS) {
        // EISDIR and EINVAL in the failure record get their own wording; every other failure is
        // reported as unreadable.
        if (error)
            *error = path + (failure.errorNumber == EISDIR   ? ": the answers file is a folder, not a file"
                             : failure.errorNumber == EINVAL ? ": the answers file is not a regular file"
                                                             : ": the answers file cannot be read");
        return HOST_ERROR;
    }
    return hostUiAnswers_loadText(text, path, error);
}

bool hostUiAnswers_patternMatches(const HostUiAnswer& answer, const std::string& text) {
    const auto& seg = answer.segments;
    if (seg.empty()) return false;
    // With no star, the whole text must equal the single literal.
    if (seg.size() == 1) return text == seg[0];
    const std::string& first = seg.front();
    const std::string& last = seg.back();
    // The two end literals must fit without overlapping. Example: a*a needs at least two
    // characters, so the text a fails here.
    if (text.size() < first.size() + last.size()) return false;
    if (text.compare(0, first.size(), first) != 0) return false;
    if (text.compare(text.size() - last.size(), last.size(), last) != 0) return false;
    // Middle pieces in order, leftmost first, inside the part not taken by the two ends.
    size_t pos = first.size();
    size_t limit = text.size() - last.size();
    // Taking each middle literal at its leftmost place leaves the most room for the later ones.
    // Example: a*b*c*d against axbycd gives limit 5; b is found at 2, then c at 4 ends at 5, so
    // the pattern matches.
    for (size_t i = 1; i + 1 < seg.size(); ++i) {
        // Adjacent stars, as in a**b, leave empty middle pieces, and these match anywhere.
        if (seg[i].empty()) continue;
        size_t at = text.find(seg[i], pos);
        if (at == std::string::npos || at + seg[i].size() > limit) return false;
        pos = at + seg[i].size();
    }
    return true;
}

const HostUiAnswer* hostUiAnswers_take(const std::string& id, const std::string& text) {
    for (auto& a : answers()) {
        // Used answers are skipped, so repeated lines with one pattern answer successive questions
        // in file order.
        if (a.used) continue;
        if ((!id.empty() && hostUiAnswers_patternMatches(a, id)) ||
            hostUiAnswers_patternMatches(a, text)) {
            a.used = true;
            return &a;
        }
    }
    return nullptr;
}

const std::vector<HostUiAnswer>& hostUiAnswers_all() { return answers(); }

// Returns copies, which callers can keep after the list is replaced or cleared.
std::vector<HostUiAnswer> hostUiAnswers_unused() {
    std::vector<HostUiAnswer> out;
    for (const auto& a : answers())
        if (!a.used) out.push_back(a);
    return out;
}

void hostUiAnswers_clear() { answers().clear(); }

std::string hostUiAnswers_splitToggle(const std::string& answer, int* toggle) {
    *toggle = -1;
    std::string t = hostText_trimBlanks(answer);
    // The token must end the answer and be preceded by a blank, a tab or nothing. Example: Yes
    // +toggle returns Yes with *toggle 1; Yes+toggle is returned whole with -1.
    static const std::string on = "+toggle", off = "-toggle";
    for (const std::string* token : {&on, &off}) {
        if (t.size() >= token->size() &&
            t.compare(t.size() - token->size(), token->size(), *token) == 0 &&
            (t.size() == token->size() || t[t.size() - token->size() - 1] == ' ' ||
             t[t.size() - token->size() - 1] == '\t')) {
            *toggle = token == &on ? 1 : 0;
            return hostText_trimBlanks(t.substr(0, t.size() - token->size()));
        }
    }
    return t;
}

int hostUiAnswers_unquote(const std::string& answer, std::string* value, std::string* error) {
    std::string t = hostText_trimBlanks(answer);
    // An answer that does not start with a quote is taken literally, even when it contains quotes
    // later.
    if (t.empty() || t[0] != '"') {
        *value = t;
        return HOST_SUCCESS;
    }
    std::string v;
    for (size_t i = 1; i < t.size(); ++i) {
        char c = t[i];
        if (c == '\\' && i + 1 < t.size()) {
            v += escapedChar(t[++i]);
        } else if (c == '"') {
            // Only blanks may follow the closing quote.
            if (!hostText_trimBlanks(t.substr(i + 1)).empty()) {
                if (error) *error = "text after the closing quote of " + t;
                return HOST_ERROR;
            }
            *value = v;
            return HOST_SUCCESS;
        } else {
            v += c;
        }
    }
    if (error) *error = "the quoted text " + t + " is not closed";
    return HOST_ERROR;
}

int hostUiAnswers_splitForm(const std::string& answer,
                            std::vector<std::pair<std::string, std::string>>* pairs,
                            std::string* button, std::string* error) {
    // *button starts as OK, so a form with no button token reports OK.
    pairs->clear();
    *button = "OK";
    // Cut at semicolons that are not inside quotes.
    std::vector<std::string> pieces;
    std::string cur;
    bool inside = false;
    for (size_t i = 0; i < answer.size(); ++i) {
        char c = answer[i];
        // Escaped pairs inside quotes are copied whole with the backslash, so an escaped quote
        // does not end the quoted run, and hostUiAnswers_unquote resolves it later.
        if (inside && c == '\\' && i + 1 < answer.size()) {
            cur += c;
            cur += answer[++i];
            continue;
        }
        if (c == '"') inside = !inside;
        // Example: a="x;y"; [Cancel] is cut into a="x;y" and [Cancel], keeping the quoted
        // semicolon.
        if (c == ';' && !inside) {
            pieces.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (inside) {
        if (error) *error = "the quoted text in \"" + answer + "\" is not closed";
        return HOST_ERROR;
    }
    // The text after the last semicolon is always a piece, and it may be empty.
    pieces.push_back(cur);
    for (size_t i = 0; i < pieces.size(); ++i) {
        std::string p = hostText_trimBlanks(pieces[i]);
        if (p.empty()) continue;
        if (p == "[OK]" || p == "[Cancel]") {
            // A button token is refused when the next piece holds text; a trailing semicolon after
            // it is accepted.
            if (i + 1 != pieces.size() && !hostText_trimBlanks(pieces[i + 1]).empty()) {
                if (error) *error = p + " must be the last item of a form answer";
                return HOST_ERROR;
            }
            *button = p.substr(1, p.size() - 2);
            continue;
        }
        // Splits at the first equals sign, so name=a=b gives the name name and the value a=b.
        size_t eq = p.find('=');
        if (eq == std::string::npos) {
            if (error) *error = "\"" + p + "\" is not a field=value pair";
            return HOST_ERROR;
        }
        std::string name = hostText_trimBlanks(p.substr(0, eq));
        if (name.empty()) {
            if (error) *error = "\"" + p + "\" has no field name";
            return HOST_ERROR;
        }
        std::string value;
        if (hostUiAnswers_unquote(p.substr(eq + 1), &value, error) != HOST_SUCCESS)
            return HOST_ERROR;
        pairs->emplace_back(name, value);
    }
    return HOST_SUCCESS;
}
