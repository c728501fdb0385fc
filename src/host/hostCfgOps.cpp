/*
 * Evaluates an operator expression such as "$(OP (ARG, ...))" or "${OP (...)}" inside a
 * configuration text, and reports its value and where it ends. hostCfgOps_evaluate starts a
 * recursive-descent Parser at a position where hostCfgOps_startsAt holds: reference reads the
 * operator word, call collects the arguments, and argument chooses between quoted text, a nested
 * reference, a bare name and a nested call. Names and texts go to the caller's resolve callback;
 * when resolve tests false they evaluate to empty. The one-argument operators take paths apart
 * with split, and build joins pieces with single separators.
 */
#include "host/hostCfgOps.h"

#include <cctype>
#include <vector>

#include "host/hostText.h"

namespace {

// Operators nested deeper than this are refused rather than risk the stack.
constexpr int kMaxDepth = 64;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isSep(char c) { return c == '/' || c == '\\'; }
// The casts to unsigned char keep bytes above 127 out of the negative range that the <cctype>
// functions do not accept.
bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// ---- the parts of a path --------------------------------------------------------------------

struct PathParts {
    std::string dev;   // "C:" or ""
    std::string dir;   // from the first separator to the last, both included, or ""
    std::string name;  // after the last separator
};

// Both separators count and a drive needs a letter before ':'; "C:/a/b/f.txt" gives dev "C:", dir
// "/a/b/", name "f.txt", while "f" gives only name "f".
PathParts split(const std::string& p) {
    PathParts parts;
    size_t start = 0;
    if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
        parts.dev = p.substr(0, 2);
        start = 2;
    }
    size_t last = std::string::npos;
    for (size_t i = start; i < p.size(); ++i)
        if (isSep(p[i])) last = i;
    if (last == std::string::npos) {
        parts.name = p.substr(start);
    } else {
        parts.dir = p.substr(start, last + 1 - start);
        parts.name = p.substr(last + 1);
    }
    return parts;
}

// Where the extension of a file name starts (its last '.', not a leading one), or npos.
size_t extStart(const std::string& name) {
    // ".profile" has no extension and "a.b.c" gives ".c"; npos then makes substr(0, dot) keep the
    // whole name.
    size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string::npos : dot;
}

// Trailing separators are dropped, then everything after the previous separator: "/a/b/" gives
// "/a/", "a/" gives "", and "///" gives "/".
std::string parentOf(const std::string& dir) {
    if (dir.empty()) return dir;
    size_t end = dir.size();
    while (end > 0 && isSep(dir[end - 1])) --end;
    if (end == 0) return dir.substr(0, 1);  // the root is its own parent
    size_t sep = end;
    while (sep > 0 && !isSep(dir[sep - 1])) --sep;
    return dir.substr(0, sep);
}

// Empty pieces from doubled or leading separators are dropped, so "/a//b/" gives {"a", "b"}.
std::vector<std::string> dirPieces(const std::string& dir) {
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : dir) {
        if (isSep(c)) {
            if (!piece.empty()) pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) pieces.push_back(piece);
    return pieces;
}

// The separator is the first one found in any piece, '/' when there is none. build("C:", "\\dir",
// "file", ".txt") picks '\', appends "\dir" straight after the drive, inserts '\' before "file"
// and appends ".txt" directly, giving "C:\dir\file.txt".
std::string build(const std::vector<std::string>& pieces) {
    char sep = '/';
    for (const auto& p : pieces) {
        size_t s = p.find_first_of("/\\");
        if (s != std::string::npos) {
            sep = p[s];
            break;
        }
    }
    std::string out;
    for (const auto& piece : pieces) {
        if (piece.empty()) continue;
        // Only a single dotted suffix counts as an extension: ".." and ".tar.gz" get a separator
        // before them like any other piece.
        bool isExt = piece[0] == '.' && piece.size() > 1 && piece.find_first_of("/\\") == std::string::npos &&
                     piece.find('.', 1) == std::string::npos;
        bool afterDev = out.size() == 2 && out[1] == ':' && std::isalpha(static_cast<unsigned char>(out[0]));
        if (out.empty() || isExt || afterDev) {
            out += piece;
        } else if (isSep(out.back()) && isSep(piece.front())) {
            out.append(piece, 1, std::string::npos);
        } else if (isSep(out.back()) || isSep(piece.front())) {
            out += piece;
        } else {
            out += sep;
            out += piece;
        }
    }
    return out;
}

// One-argument operators, by name.
bool applyOne(const std::string& op, const std::string& a, std::string* out) {
    PathParts p = split(a);
    size_t dot = extStart(p.name);
    if (op == "dev") *out = p.dev;
    else if (op == "dir") *out = p.dir;
    else if (op == "devdir") *out = p.dev + p.dir;
    else if (op == "parentdir") *out = parentOf(p.dir);
    else if (op == "parentdevdir") *out = p.dev + parentOf(p.dir);
    else if (op == "basename") *out = p.name.substr(0, dot);
    else if (op == "filename") *out = p.name;
    else if (op == "ext") *out = dot == std::string::npos ? "" : p.name.substr(dot);
    else if (op == "noext") *out = p.dev + p.dir + p.name.substr(0, dot);
    else if (op == "first") *out = a.substr(0, a.find(';'));
    else if (op == "firstdirpiece" || op == "lastdirpiece") {
        auto pieces = dirPieces(p.dir);
        *out = pieces.empty() ? "" : op == "firstdirpiece" ? pieces.front() : pieces.back();
    } else {
        return false;
    }
    return true;
}

// call checks names against this list before reading any arguments, so applyOne is only reached
// with names it knows.
bool isOperator(const std::string& op) {
    static const char* const names[] = {"dev",      "dir",          "devdir",        "parentdir",
                                        "parentdevdir", "basename", "filename",      "ext",
                                        "noext",    "first",        "firstdirpiece", "lastdirpiece",
                                        "concat",   "build"};
    for (const char* n : names)
        if (op == n) return true;
    return false;
}

// s and resolve are references, so the text and the callback must outlive the parser. i is the
// next byte to read, depth counts the calls being read, and error keeps the message of the
// failure.
struct Parser {
    const std::string& s;
    const HostCfgOpsResolve& resolve;
    size_t i = 0;
    int depth = 0;
    std::string error;

    void skipBlanks() {
        while (i < s.size() && isBlank(s[i])) ++i;
    }

    bool fail(const std::string& why) {
        error = why;
        return false;
    }

    // Gives an empty word and leaves i in place when i is not at a letter or '_'.
    std::string word() {
        size_t b = i;
        if (i < s.size() && isNameStart(s[i]))
            while (i < s.size() && isNameChar(s[i])) ++i;
        return s.substr(b, i - b);
    }

    // The end of a "$(...)" or "${...}" span at `at`, brackets balanced; a quoted text counts
    // only inside an argument list (deeper than the reference's own bracket).  npos when the
    // span is not closed.
    size_t referenceEnd(size_t at) const {
        std::vector<char> closers;
        for (size_t j = at; j < s.size(); ++j) {
            char c = s[j];
            // In "$(first ("a)b"))" the quoted ")" is skipped because it sits inside the argument
            // list, two brackets deep.
            if (c == '"' && closers.size() > 1) {
                size_t q = s.find('"', j + 1);
                if (q == std::string::npos) return std::string::npos;
                j = q;
            } else if (c == '$' && j + 1 < s.size() && (s[j + 1] == '(' || s[j + 1] == '{')) {
                closers.push_back(s[j + 1] == '(' ? ')' : '}');
                ++j;
            } else if (c == '(' && !closers.empty()) {
                closers.push_back(')');
            } else if (!closers.empty() && c == closers.back()) {
                closers.pop_back();
                if (closers.empty()) return j + 1;
            }
        }
        return std::string::npos;
    }

    // value is cleared first, so an absent callback yields empty text; the callback writes its
    // message straight into error.
    bool lookup(const std::string& nameOrText, bool isText, std::string* value) {
        value->clear();
        if (!resolve) return true;
        return resolve(nameOrText, isText, value, &error);
    }

    // OP (ARG, ...) at i, the word already read.
    bool call(const std::string& written, std::string* value) {
        std::string op = hostText_lowered(written);
        if (!isOperator(op)) return fail("unknown operator '" + written + "'");
        if (++depth > kMaxDepth) return fail("operators nested more than " + std::to_string(kMaxDepth) + " deep");
        ++i;  // '('
        std::vector<std::string> args;
        skipBlanks();
        if (i < s.size() && s[i] == ')') {
            ++i;
        } else {
            while (true) {
                std::string a;
                if (!argument(&a)) return false;
                args.push_back(std::move(a));
                skipBlanks();
                if (i >= s.size()) return fail("missing ')' after the arguments of '" + written + "'");
                if (s[i] == ',') {
                    ++i;
                    continue;
                }
                if (s[i] == ')') {
                    ++i;
                    break;
                }
                return fail("unexpected '" + s.substr(i, 1) + "' in the arguments of '" + written + "'");
            }
        }
        --depth;
        bool many = op == "concat" || op == "build";
        if (many ? args.empty() : args.size() != 1)
            return fail("operator '" + written + "' takes " + (many ? "one or more arguments" : "one argument") +
                        ", found " + std::to_string(args.size()));
        if (op == "concat") {
            value->clear();
            for (auto& a : args) *value += a;
        } else if (op == "build") {
            *value = build(args);
        } else {
            applyOne(op, args[0], value);
        }
        return true;
    }

    // "$(OP (...))" or "${OP (...)}" at i (hostCfgOps_startsAt is true there).
    bool reference(std::string* value) {
        char close = s[i + 1] == '(' ? ')' : '}';
        i += 2;
        skipBlanks();
        std::string op = word();
        skipBlanks();
        if (!call(op, value)) return false;
        skipBlanks();
        if (i >= s.size()) return fail(std::string("missing '") + close + "' after '" + op + " (...)'");
        if (s[i] != close) return fail("unexpected '" + s.substr(i, 1) + "' after '" + op + " (...)'");
        ++i;
        return true;
    }

    // A quoted text and a '$' span that is not an operator call, such as "$(HOME)", both go to
    // resolve as text; a bare word followed by '(' is a nested call written without '$'; any other
    // word is a variable name.
    bool argument(std::string* value) {
        skipBlanks();
        if (i >= s.size()) return fail("missing ')': the expression is not closed");
        char c = s[i];
        if (c == '"') {
            size_t q = s.find('"', i + 1);
            if (q == std::string::npos) return fail("unterminated quoted text");
            std::string text = s.substr(i + 1, q - i - 1);
            i = q + 1;
            return lookup(text, true, value);
        }
        if (c == '$') {
            size_t e = referenceEnd(i);
            if (e == std::string::npos) return fail("missing ')': the expression is not closed");
            // The span's end is checked first, so an unclosed expression is refused even when it
            // starts an operator call.
            if (hostCfgOps_startsAt(s, i)) return reference(value);
            std::string text = s.substr(i, e - i);
            i = e;
            return lookup(text, true, value);
        }
        std::string w = word();
        if (w.empty()) return fail("expected a variable name, a quoted text or an operator, found '" + s.substr(i, 1) + "'");
        skipBlanks();
        if (i < s.size() && s[i] == '(') return call(w, value);
        return lookup(w, false, value);
    }
};

}  // namespace

// "$( dir (" is true, but "$(HOME)" is false because no '(' follows the name.
bool hostCfgOps_startsAt(const std::string& text, size_t pos) {
    if (pos + 1 >= text.size() || text[pos] != '$' || (text[pos + 1] != '(' && text[pos + 1] != '{')) return false;
    size_t i = pos + 2;
    while (i < text.size() && isBlank(text[i])) ++i;
    if (i >= text.size() || !isNameStart(text[i])) return false;
    while (i < text.size() && isNameChar(text[i])) ++i;
    while (i < text.size() && isBlank(text[i])) ++i;
    return i < text.size() && text[i] == '(';
}

// On success value gets the result and end the position just past the closing bracket; on failure
// both are left alone and error, when given, names the expression.
bool hostCfgOps_evaluate(const std::string& text, size_t pos, const HostCfgOpsResolve& resolve,
                         std::string* value, size_t* end, std::string* error) {
    Parser p{text, resolve, 0, 0, {}};
    p.i = pos;
    std::string result;
    if (!p.reference(&result)) {
        if (error) {
            size_t e = p.referenceEnd(pos);
            std::string expr = text.substr(pos, e == std::string::npos ? std::string::npos : e - pos);
            if (expr.size() > 80) {
                size_t cut = 77;
                while (cut > 0 && (static_cast<unsigned char>(expr[cut]) & 0xC0) == 0x80) --cut;
                expr = expr.substr(0, cut) + "...";
            }
            *error = p.error + " in '" + expr + "'";
        }
        return false;
    }
    *value = std::move(result);
    *end = p.i;
    return true;
}
