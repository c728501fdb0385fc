/*
 * Reads configuration files line by line into the session's variable table, follows %include,
 * evaluates %if conditions, and rewrites one variable's definitions in a file while keeping its
 * other bytes. readFile drives the reading. hostCfgFile_parseLine classifies each line, a stack of
 * Branch entries tracks the conditionals, CondParser evaluates conditions over the tokens of
 * tokenize, and each definition passes through expandImmediate before hostCfg_defineExt or
 * hostCfg_appendExt. One Reader is carried through the recursive readFile and includeFiles calls
 * and holds the stack of open files, the error text and the error number, which gLastErrorNumber
 * keeps for hostCfg_lastFileError. hostCfg_rewriteFileVariableExt splices values using the offsets
 * hostCfgFile_parseLine records.
 */
#include "host/hostCfgFile.h"

#include "host/hostCfg.h"
#include "host/hostCfgOps.h"
#include "host/hostFile.h"
#include "host/hostMsg.h"
#include "host/hostPath.h"
#include "host/hostStatus.h"
#include "host/hostText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Counts the files open at once, the top file included: includeFiles refuses a further file once
// Reader::open holds this many.
constexpr int kMaxIncludeDepth = 32;
// Bounds the recursion through CondParser::parseUnary, which every '!' and every parenthesised
// group passes through, so a deeply nested line fails with an error instead of recursing without
// limit.
constexpr int kMaxConditionDepth = 64;
// Leading bytes that hostCfg_rewriteFileVariableExt copies through unchanged and skips before
// reading the first line.
const std::string kBom = "\xEF\xBB\xBF";

// Only space and tab count as blanks; a '\r' is stripped separately by hostCfgFile_parseLine.
bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Removes one pair of quotes only when both ends hold one; a lone quote, or text quoted on one
// side only, stays as written.
std::string unquote(const std::string& s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
    return s;
}

bool hasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// Configuration comes from regular files only (hostFile_read refuses folders, devices and pipes).
bool readWhole(const std::string& path, std::string* bytes, std::string* reason, int* errorNumber = nullptr) {
    HostFileFailure failure;
    // The error number is written only on failure, so Reader::errorNumber keeps
    // HOSTCFG_ERROR_SYNTAX unless a read fails.
    if (hostFile_read(path, bytes, nullptr, &failure) == HOST_SUCCESS) return true;
    *reason = failure.reason;
    if (errorNumber) *errorNumber = failure.errorNumber;
    return false;
}

// Replaces each ${NAME} of a value by NAME's full expansion (nothing when NAME is undefined);
// $(NAME) references stay for later.
bool expandImmediate(const std::string& value, std::string* out, std::string* error) {
    std::string result;
    size_t i = 0;
    while (i < value.size()) {
        // Only "${" starts a replacement; "$(" text is copied through by the appends, so deferred
        // references survive into the stored value.
        size_t at = value.find("${", i);
        if (at == std::string::npos) {
            result.append(value, i, std::string::npos);
            break;
        }
        result.append(value, i, at - i);
        // A path operator written with braces, e.g. "${filename (REPORT)}": hostCfgOps_evaluate
        // runs only to find where the expression ends (its value goes to ignored), and then the
        // whole span is expanded with undefined names counting as empty.
        if (hostCfgOps_startsAt(value, at)) {
            std::string expanded, ignored;
            size_t end = 0;
            if (!hostCfgOps_evaluate(value, at, nullptr, &ignored, &end, error)) return false;
            if (hostCfg_expandExt(value.substr(at, end - at), &expanded, error, false) != HOST_SUCCESS)
                return false;
            result += expanded;
            i = end;
            continue;
        }
        // A plain ${NAME} needs a name starting with a letter or underscore and a '}' right after
        // its last name character; it is expanded as "$(NAME)" so that NAME's own $(...)
        // references resolve too, and an undefined NAME gives "".
        size_t j = at + 2;
        if (j < value.size() && isNameStart(value[j])) {
            while (j < value.size() && isNameChar(value[j])) ++j;
            if (j < value.size() && value[j] == '}') {
                std::string name = value.substr(at + 2, j - at - 2), expanded;
                if (hostCfg_expandExt("$(" + name + ")", &expanded, error, false) != HOST_SUCCESS)
                    return false;
                result += expanded;
                i = j + 1;
                continue;
            }
        }
        // Anything else, e.g. "${ X}" or "${1}", is kept literally, and scanning resumes after
        // these two characters, so the rest is copied by the next round.
        result += "${";
        i = at + 2;
    }
    *out = std::move(result);
    return true;
}

// ---- conditions -------------------------------------------------------------------------

enum class Tok { LParen, RParen, Not, And, Or, Eq, Ne, Defined, Exists, Operand, End };

// The list tokenize builds always ends with one End token, so the parser can peek at the current
// position without a bounds check.
struct Token {
    Tok kind = Tok::End;
    std::string text;  // Operand: as written, quotes removed; Defined/Exists: the argument
};

// Reads a "$(" or "${" reference span starting at s[i]; returns its end, or i when there is none.
size_t referenceSpan(const std::string& s, size_t i) {
    // Returns i unchanged when s[i] does not begin "$(" or "${", and the caller then reads that
    // character normally.
    if (i + 1 >= s.size() || s[i] != '$' || (s[i + 1] != '(' && s[i + 1] != '{')) return i;
    // A valid operator expression spans its nested parentheses and blanks, e.g. "$(parentdir
    // (A))"; when evaluation fails, the span falls back to the first closing bracket.
    if (hostCfgOps_startsAt(s, i)) {
        std::string value, error;
        size_t end = 0;
        if (hostCfgOps_evaluate(s, i, nullptr, &value, &end, &error)) return end;
    }
    // Example: in "$(A)==x", from the '$' the ')' is found at index 3 and 4 is returned, so the
    // reference ends before "=="; with no closing bracket the '$' is read as an ordinary
    // character.
    char close = s[i + 1] == '(' ? ')' : '}';
    size_t e = s.find(close, i + 2);
    return e == std::string::npos ? i : e + 1;
}

// Two-character operators are tried before '!', so "!=" is never read as Not followed by '='.
// Quoted text becomes an Operand without its quotes and with no escapes. The words defined and
// exists, in any case, take a parenthesised argument, and any other text is an Operand.
bool tokenize(const std::string& s, std::vector<Token>* tokens, std::string* error) {
    size_t i = 0;
    while (true) {
        while (i < s.size() && isBlank(s[i])) ++i;
        if (i >= s.size()) break;
        char c = s[i];
        auto two = [&](const char* op) { return s.compare(i, 2, op) == 0; };
        Token t;
        if (c == '(') { t.kind = Tok::LParen; ++i; }
        else if (c == ')') { t.kind = Tok::RParen; ++i; }
        else if (two("&&")) { t.kind = Tok::And; i += 2; }
        else if (two("||")) { t.kind = Tok::Or; i += 2; }
        else if (two("==")) { t.kind = Tok::Eq; i += 2; }
        else if (two("!=")) { t.kind = Tok::Ne; i += 2; }
        else if (c == '!') { t.kind = Tok::Not; ++i; }
        else if (c == '"') {
            size_t e = s.find('"', i + 1);
            if (e == std::string::npos) {
                *error = "unterminated quoted text in condition";
                return false;
            }
            t.kind = Tok::Operand;
            t.text = s.substr(i + 1, e - i - 1);
            i = e + 1;
        } else {
            // A function test: defined (...) or exists (...).
            size_t w = i;
            while (w < s.size() && isNameChar(s[w])) ++w;
            // A word that is neither defined nor exists, e.g. "definedX", goes to the operand
            // branch below, as does an empty word when s[i] is not a name character.
            std::string word = hostText_lowered(s.substr(i, w - i));
            if (word == "defined" || word == "exists") {
                size_t p = w;
                while (p < s.size() && isBlank(s[p])) ++p;
                if (p >= s.size() || s[p] != '(') {
                    *error = "expected '(' after '" + s.substr(i, w - i) + "'";
                    return false;
                }
                // Depth counting lets the argument hold parentheses: "exists ($(parentdir (A))/x)"
                // ends at the ')' that closes the first '(' after the word.
                int depth = 0;
                size_t e = p;
                for (; e < s.size(); ++e) {
                    if (s[e] == '(') ++depth;
                    else if (s[e] == ')' && --depth == 0) break;
                }
                if (e >= s.size()) {
                    *error = "missing ')' after '" + s.substr(i, w - i) + " ('";
                    return false;
                }
                t.kind = word == "defined" ? Tok::Defined : Tok::Exists;
                // The argument is kept unexpanded; parsePrimary expands it when the test is
                // evaluated.
                t.text = hostText_trimBlanks(s.substr(p + 1, e - p - 1));
                i = e + 1;
            } else {
                size_t e = i;
                while (e < s.size()) {
                    size_t r = referenceSpan(s, e);
                    if (r != e) { e = r; continue; }
                    char d = s[e];
                    // A lone '!' does not end an operand, so "a!b" is one operand; only "!=" does.
                    if (isBlank(d) || d == '(' || d == ')' || d == '"') break;
                    if (s.compare(e, 2, "==") == 0 || s.compare(e, 2, "!=") == 0 ||
                        s.compare(e, 2, "&&") == 0 || s.compare(e, 2, "||") == 0)
                        break;
                    ++e;
                }
                t.kind = Tok::Operand;
                t.text = s.substr(i, e - i);
                i = e;
            }
        }
        tokens->push_back(std::move(t));
    }
    tokens->push_back(Token{});
    return true;
}

// Whether a path names an existing file or folder; a file name with '*' or '?' asks whether
// any entry of its folder matches.
bool pathExists(const std::string& path) {
    std::error_code ec;
    size_t slash = path.rfind('/');
    // Unlike in includeFiles, the folder keeps its trailing slash: "/x*" lists "/", and "a*" with
    // no slash lists the current folder ".".
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Without wildcards any kind of entry counts; a filesystem error is reported through ec and
    // yields false.
    if (!hasWildcard(name)) return !path.empty() && fs::exists(path, ec);
    if (hasWildcard(folder)) return false;
    // Every entry is tried, hidden ones and folders included; an unreadable folder ends the loop
    // at once and gives false.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (hostCfg_matchWildcard(name, it->path().filename().string())) return true;
    return false;
}

// Trims, unquotes and turns separators forward before joining. Example: base /etc/cfg and a quoted
// sub\site.cfg give /etc/cfg/sub/site.cfg. An empty or absolute path is returned as is, and with
// no base a relative path stays relative to the current folder.
std::string resolvePath(const std::string& path, const std::string& baseFolder) {
    std::string p = hostCfgFile_normalizePath(unquote(hostText_trimBlanks(path)));
    if (p.empty() || p[0] == '/') return p;
    return baseFolder.empty() ? p : baseFolder + "/" + p;
}

// Recursive descent with parseOr calling parseAnd, which calls parseUnary, which calls
// parsePrimary, so '!' binds tightest and '||' loosest: "a || b && c" means a || (b && c). error
// keeps the reason of the first failure, and baseFolder resolves relative exists () paths.
struct CondParser {
    std::vector<Token> tokens;
    size_t pos = 0;
    std::string baseFolder;
    std::string error;
    int depth = 0;

    // No rule consumes the End token, so pos never moves past it and peek stays within tokens.
    const Token& peek() const { return tokens[pos]; }

    static const char* describe(const Token& t) {
        switch (t.kind) {
            case Tok::LParen: return "'('";
            case Tok::RParen: return "')'";
            case Tok::Not: return "'!'";
            case Tok::And: return "'&&'";
            case Tok::Or: return "'||'";
            case Tok::Eq: return "'=='";
            case Tok::Ne: return "'!='";
            case Tok::Defined: return "'defined'";
            case Tok::Exists: return "'exists'";
            case Tok::Operand: return "a value";
            case Tok::End: return "the end of the line";
        }
        return "?";
    }

    // Operands expand with undefined names as empty, so "$(NOPE) == x" is false rather than an
    // error; a self-reference or a bad operator expression still fails.
    bool operandValue(const std::string& text, std::string* value) {
        return hostCfg_expandExt(text, value, &error, false) == HOST_SUCCESS;
    }

    // Both sides are always parsed and evaluated, with no short circuit, so an error in the right
    // operand fails the line even when the left one already decides it.
    bool parseOr(bool* result) {
        if (!parseAnd(result)) return false;
        while (peek().kind == Tok::Or) {
            ++pos;
            bool rhs = false;
            if (!parseAnd(&rhs)) return false;
            *result = *result || rhs;
        }
        return true;
    }

    bool parseAnd(bool* result) {
        if (!parseUnary(result)) return false;
        while (peek().kind == Tok::And) {
            ++pos;
            bool rhs = false;
            if (!parseUnary(&rhs)) return false;
            *result = *result && rhs;
        }
        return true;
    }

    bool parseUnary(bool* result) {
        // depth is decremented on every return below, failures included, so it measures only the
        // current nesting.
        if (++depth > kMaxConditionDepth) {
            error = "condition is nested too deeply";
            return false;
        }
        bool ok;
        if (peek().kind == Tok::Not) {
            ++pos;
            ok = parseUnary(result);
            if (ok) *result = !*result;
        } else {
            ok = parsePrimary(result);
        }
        --depth;
        return ok;
    }

    bool parsePrimary(bool* result) {
        Token t = peek();
        switch (t.kind) {
            case Tok::LParen:
                ++pos;
                if (!parseOr(result)) return false;
                if (peek().kind != Tok::RParen) {
                    error = std::string("expected ')' but found ") + describe(peek());
                    return false;
                }
                ++pos;
                return true;
            // The argument is expanded first, so defined ($(WHICH)) tests the variable whose name
            // WHICH holds; blanks around the result are dropped before the name check.
            case Tok::Defined: {
                ++pos;
                std::string name;
                if (!operandValue(t.text, &name)) return false;
                name = hostText_trimBlanks(name);
                if (!hostCfg_isValidName(name)) {
                    error = "'defined' needs a variable name, found '" + t.text + "'";
                    return false;
                }
                *result = hostCfg_isDefined(name);
                return true;
            }
            // Here an undefined name is an expansion error, which makes the test false instead of
            // failing the line; the reason of that error is discarded.
            case Tok::Exists: {
                ++pos;
                // A path built on an undefined variable names nothing that could exist.
                std::string path, ignored;
                *result = hostCfg_expandExt(t.text, &path, &ignored, true) == HOST_SUCCESS &&
                          pathExists(resolvePath(path, baseFolder));
                return true;
            }
            case Tok::Operand: {
                ++pos;
                std::string lhs;
                if (!operandValue(t.text, &lhs)) return false;
                // With no == or != next, a lone operand is true unless it expands to "" or "0";
                // "00" and "false" are true.
                Tok op = peek().kind;
                if (op != Tok::Eq && op != Tok::Ne) {
                    *result = !lhs.empty() && lhs != "0";
                    return true;
                }
                ++pos;
                if (peek().kind != Tok::Operand) {
                    error = std::string("expected a value after ") + (op == Tok::Eq ? "'=='" : "'!='") +
                            " but found " + describe(peek());
                    return false;
                }
                // Exact text comparison after expansion: for a != b the result is (false) ==
                // (false), so true.
                std::string rhs;
                if (!operandValue(peek().text, &rhs)) return false;
                ++pos;
                *result = (lhs == rhs) == (op == Tok::Eq);
                return true;
            }
            default:
                error = std::string("expected a condition but found ") + describe(t);
                return false;
        }
    }
};

// Blank text is refused before tokenizing, and a token left after parsing, e.g. the second word of
// "A B", is an error, so a line holds exactly one expression.
bool evaluateCondition(const std::string& text, const std::string& baseFolder, bool* result,
                       std::string* error) {
    CondParser p;
    p.baseFolder = baseFolder;
    if (hostText_trimBlanks(text).empty()) {
        *error = "missing condition";
        return false;
    }
    if (!tokenize(text, &p.tokens, error)) return false;
    if (!p.parseOr(result)) {
        *error = p.error;
        return false;
    }
    if (p.peek().kind != Tok::End) {
        *error = std::string("unexpected ") + CondParser::describe(p.peek()) + " in condition";
        return false;
    }
    return true;
}

// ---- reading files ------------------------------------------------------------------------

struct Reader {
    // When null, lock refusals go to hostMsg_log instead.
    std::vector<std::string>* warnings = nullptr;
    // readFile pushes a file after reading it successfully and pops it on return; includeFiles
    // checks this stack for cycles and for depth.
    std::vector<std::string> open;  // canonical paths of the files being read, outermost first
    std::string error;
    // Stays HOSTCFG_ERROR_SYNTAX unless readWhole fails, so %include cycle and depth errors also
    // report the syntax number.
    int errorNumber = HOSTCFG_ERROR_SYNTAX;  // the system's error number when a file could not be read
};

// The error number of the last processing of a file (0 when it succeeded).
int gLastErrorNumber = 0;

// One entry per open %if; the entry on top of readFile's stack decides whether lines are read.
struct Branch {
    int line = 0;          // of its %if, for the message when %endif is missing
    // False when the whole %if lies in a skipped branch: then none of its branches becomes active
    // and none of its conditions is evaluated.
    bool parentActive = false;
    bool active = false;   // lines of the current branch are read
    // Once set, a later %elif or %else stays inactive, so only the first true branch is read.
    bool taken = false;    // some branch of this %if was (or is) active
    bool sawElse = false;
};

// Used only to compare files in Reader::open, so "a/../b.cfg" and "b.cfg" count as the same file;
// on any error the path is compared as written.
std::string canonical(const std::string& path) {
    std::error_code ec;
    fs::path c = fs::weakly_canonical(path, ec);
    return ec ? path : c.string();
}

// Declared ahead because readFile and includeFiles call each other.
bool readFile(Reader& r, const std::string& path, int level, const std::string& includedFrom);

bool includeFiles(Reader& r, const std::string& where, const std::string& argument,
                  const std::string& baseFolder, int level) {
    // where is the "FILE:LINE: " of the %include, so every message names that line.
    auto fail = [&](const std::string& reason) {
        r.error = where + reason;
        return false;
    };
    std::string expanded, why;
    std::string path = argument;
    // A trailing "level NAME" reads the included files at that level.
    size_t lw = path.size();
    while (lw > 0 && std::isalnum(static_cast<unsigned char>(path[lw - 1]))) --lw;
    // "level NAME" is parsed from the end: lw backs over letters and digits, kw over the blanks
    // before them, and the five characters before kw must spell level, in any case, at the start
    // or after a blank. Example: "site.cfg level Site" gives levelName "Site" and path "site.cfg",
    // while "x.cfglevel Site" keeps the whole text as the path.
    std::string levelName = path.substr(lw);
    size_t kw = lw;
    while (kw > 0 && isBlank(path[kw - 1])) --kw;
    if (!levelName.empty() && kw < lw && kw >= 5 && hostText_lowered(path.substr(kw - 5, 5)) == "level" &&
        (kw == 5 || isBlank(path[kw - 6]))) {
        int l = 0;
        if (hostCfg_levelFromName(levelName, &l) != HOST_SUCCESS) return fail("unknown level '" + levelName + "'");
        // Levels -1 and -2 are refused; a level given here applies only to this call's files,
        // since level is this call's copy.
        if (l < HOSTCFG_LEVEL_SYSTEM)
            return fail("level '" + levelName + "' is the host's own and cannot be used in a file");
        level = l;
        path = hostText_trimBlanks(path.substr(0, kw - 5));
    }
    if (hostText_trimBlanks(path).empty()) return fail("%include needs a file");
    // Undefined names are errors in this expansion, so a %include built on an undefined variable
    // fails.
    if (hostCfg_expand(path, &expanded, &why) != HOST_SUCCESS) return fail(why);
    std::string target = resolvePath(expanded, baseFolder);
    if (target.empty()) return fail("%include needs a file");
    size_t slash = target.rfind('/');
    // Here the folder drops its trailing slash; a target directly under the root gives "", which
    // the listing below turns into "/".
    std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (hasWildcard(folder)) return fail("wildcards are allowed only in the file name: '" + target + "'");
    std::vector<std::string> files;
    // Without wildcards the named file must be readable or readFile fails; with wildcards, no
    // match leaves files empty and succeeds.
    if (!hasWildcard(name)) {
        files.push_back(target);
    } else {
        std::error_code ec;
        std::vector<std::string> names;
        for (fs::directory_iterator it(folder.empty() ? "/" : folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::string n = it->path().filename().string();
            // Hidden entries are skipped unless the pattern itself starts with '.'; only regular
            // files are taken, and an error while checking counts as not regular.
            if (n[0] == '.' && name[0] != '.') continue;
            std::error_code fec;
            if (it->is_regular_file(fec) && hostCfg_matchWildcard(name, n)) names.push_back(n);
        }
        // Name order as a user reads it: letters without regard to case, then byte order.
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            // Example: "b.cfg", "a.cfg", "A.cfg" sort as "A.cfg", "a.cfg", "b.cfg": equal lowered
            // names fall back to byte order, where upper case comes first.
            std::string la = hostText_lowered(a), lb = hostText_lowered(b);
            return la != lb ? la < lb : a < b;
        });
        for (auto& n : names) files.push_back(folder + "/" + n);
    }
    // Files are checked and read in turn; a failure in one stops the rest, and definitions made by
    // the earlier files stay.
    for (const auto& file : files) {
        std::string c = canonical(file);
        if (std::find(r.open.begin(), r.open.end(), c) != r.open.end())
            return fail("%include cycle: '" + file + "' is already being read");
        // r.open already holds the including file, so at most 32 files are open in the chain, the
        // top file included.
        if (static_cast<int>(r.open.size()) >= kMaxIncludeDepth)
            return fail("%include nested more than " + std::to_string(kMaxIncludeDepth) + " deep");
        if (!readFile(r, file, level, where)) return false;
    }
    return true;
}

// Reads one file; includedFrom is "FILE:LINE: " of the %include that names it ("" at the top).
bool readFile(Reader& r, const std::string& path, int level, const std::string& includedFrom) {
    std::string bytes, reason;
    // On failure nothing has been pushed on r.open, so the stack stays balanced for the caller.
    if (!readWhole(path, &bytes, &reason, &r.errorNumber)) {
        r.error = includedFrom.empty() ? path + ": cannot read the file: " + reason
                                       : includedFrom + "cannot read included file '" + path + "': " + reason;
        return false;
    }
    r.open.push_back(canonical(path));
    std::string baseFolder;
    // For "/a.cfg" the base folder is "/" rather than ""; a path with no slash has no base, so its
    // relative %include and exists () paths stay relative to the current folder.
    if (size_t slash = path.rfind('/'); slash != std::string::npos) baseFolder = path.substr(0, slash == 0 ? 1 : slash);
    std::vector<Branch> branches;
    std::vector<std::string> lines = hostText_splitLines(bytes);
    int lineNo = 0;
    // With no open %if every line is read.
    auto active = [&] { return branches.empty() || branches.back().active; };
    bool ok = true;
    for (const std::string& text : lines) {
        ++lineNo;
        std::string where = path + ":" + std::to_string(lineNo) + ": ";
        auto fail = [&](const std::string& why) {
            r.error = where + why;
            return false;
        };
        // Checked on the raw line before any parsing.
        if (text.find('\0') != std::string::npos) {
            ok = fail("line holds a NUL character");
            break;
        }
        HostCfgLine line = hostCfgFile_parseLine(text);
        // Blank and comment-only lines.
        if (line.kind == HostCfgLineKind::Empty) continue;
        if (line.kind == HostCfgLineKind::Directive) {
            std::string d = hostText_lowered(line.directive);
            const std::string& arg = line.argument;
            // The conditional directives are handled inside skipped branches too, so each %endif
            // closes its own %if; when the parent is skipped, the condition is not evaluated and
            // so cannot fail.
            if (d == "if" || d == "ifdef" || d == "ifndef") {
                Branch b;
                b.line = lineNo;
                b.parentActive = active();
                if (b.parentActive) {
                    bool value = false;
                    std::string why;
                    if (d == "if") {
                        if (!evaluateCondition(arg, baseFolder, &value, &why)) { ok = fail(why); break; }
                    } else {
                        // %ifdef and %ifndef take the name literally, without expansion; the
                        // comparison with (d == "ifdef") inverts the test for %ifndef.
                        if (!hostCfg_isValidName(arg)) {
                            ok = fail("%" + line.directive + " needs a variable name, found '" + arg + "'");
                            break;
                        }
                        value = hostCfg_isDefined(arg) == (d == "ifdef");
                    }
                    b.active = b.taken = value;
                }
                branches.push_back(b);
                continue;
            }
            if (d == "elif" || d == "else" || d == "endif") {
                if (branches.empty()) { ok = fail("%" + line.directive + " without %if"); break; }
                Branch& b = branches.back();
                if (d == "endif") {
                    // Text after %endif or %else is an error even in a skipped branch.
                    if (!arg.empty()) { ok = fail("unexpected text after %endif: '" + arg + "'"); break; }
                    branches.pop_back();
                    continue;
                }
                // Covers both a second %else and an %elif after %else.
                if (b.sawElse) { ok = fail("%" + line.directive + " after %else"); break; }
                if (d == "else") {
                    if (!arg.empty()) { ok = fail("unexpected text after %else: '" + arg + "'"); break; }
                    b.sawElse = true;
                    b.active = b.parentActive && !b.taken;
                    b.taken = b.taken || b.active;
                    continue;
                }
                // An %elif after a taken branch, or inside a skipped %if, stays inactive and its
                // condition is not evaluated.
                b.active = false;
                if (b.parentActive && !b.taken) {
                    bool value = false;
                    std::string why;
                    if (!evaluateCondition(arg, baseFolder, &value, &why)) { ok = fail(why); break; }
                    b.active = b.taken = value;
                }
                continue;
            }
            // Any other directive, an unknown one included, is ignored in a skipped branch.
            if (!active()) continue;  // the other directives only matter where lines are read
            if (d == "include") {
                if (!includeFiles(r, where, arg, baseFolder, level)) { ok = false; break; }
            } else if (d == "undef" || d == "lock") {
                if (!hostCfg_isValidName(arg)) { ok = fail("%" + line.directive + " needs a variable name, found '" + arg + "'"); break; }
                if (d == "lock") {
                    // Any failure of hostCfg_lock is reported as the variable not being defined.
                    if (hostCfg_lock(arg, level) != HOST_SUCCESS) { ok = fail("cannot lock '" + arg + "': it is not defined"); break; }
                } else if (hostCfg_isDefined(arg)) {
                    std::string why;
                    if (hostCfg_undefineExt(arg, level, &why) != HOST_SUCCESS) {
                        if (r.warnings) r.warnings->push_back(where + why);
                        else hostMsg_log(where + why);
                    }
                }
            } else if (d == "level") {
                int l = 0;
                if (hostCfg_levelFromName(arg, &l) != HOST_SUCCESS) { ok = fail("unknown level '" + arg + "'"); break; }
                if (l < HOSTCFG_LEVEL_SYSTEM) { ok = fail("level '" + arg + "' is the host's own and cannot be used in a file"); break; }
                // Applies to the rest of this file and to the files it includes after this line;
                // the caller's level is unaffected, because level is this call's copy.
                level = l;
            } else {
                ok = fail("unknown directive '%" + line.directive + "'");
                break;
            }
            continue;
        }
        if (!active()) continue;
        // Invalid lines in a skipped branch pass unreported, since the active() test comes first.
        if (line.kind == HostCfgLineKind::Invalid) { ok = fail(line.reason); break; }

        // A definition.
        std::string value, why;
        // Operator syntax is checked and ${...} resolved before the ':' test, so a malformed value
        // fails the line even where ':' would leave the variable alone.
        if (hostCfg_checkSyntax(line.value, &why) != HOST_SUCCESS) { ok = fail(why); break; }
        if (!expandImmediate(line.value, &value, &why)) { ok = fail(why); break; }
        bool defined = hostCfg_isDefined(line.name);
        // This skip comes before the lock test, so a ':' line for a defined, locked variable gives
        // no warning.
        if (line.op == ':' && defined) continue;
        int lockLevel = 0;
        // A lock becomes a warning here instead of the error hostCfg_defineExt would return: a
        // User-level line for a variable locked at Site logs the note and is skipped.
        if (hostCfg_isLockedAgainst(line.name, level, &lockLevel)) {
            std::string note = where + "configuration variable '" + line.name + "' is locked at " +
                               hostCfg_levelName(lockLevel) + " level; its definition at " +
                               hostCfg_levelName(level) + " level is ignored";
            if (r.warnings) r.warnings->push_back(note);
            else hostMsg_log(note);
            continue;
        }
        // An append works on the value in place: a list built by many lines costs their length.
        const bool adds = line.op == '>' || line.op == '<';
        // Any other refusal, such as a value that makes the variable refer to itself, stops the
        // file.
        if ((adds ? hostCfg_appendExt(line.name, value, line.op == '<', level, &why, path, lineNo)
                  : hostCfg_defineExt(line.name, value, level, &why, path, lineNo)) != HOST_SUCCESS) {
            ok = fail(why);
            break;
        }
    }
    // An unclosed %if is reported at the line of the innermost one still open, and only when no
    // earlier error is set.
    if (ok && !branches.empty()) {
        r.error = path + ":" + std::to_string(branches.back().line) + ": %if without %endif";
        ok = false;
    }
    r.open.pop_back();
    return ok;
}

// ---- rewriting ------------------------------------------------------------------------------

bool writeAtomically(const std::string& path, const std::string& bytes, std::string* error) {
    // Failure reasons are written by hostFile_replace into *error.
    return hostFile_replace(path, bytes, error) == HOST_SUCCESS;
}

}  // namespace

// Example: "X = a #b" returns the position of '#'; "X=a#b" and "X = a# b" return npos, because
// there '#' is neither first nor after a blank.
size_t hostCfgFile_commentStart(const std::string& line) {
    size_t first = 0;
    while (first < line.size() && isBlank(line[first])) ++first;
    for (size_t i = first; i < line.size(); ++i)
        if (line[i] == '#' && (i == first || isBlank(line[i - 1]))) return i;
    return std::string::npos;
}

std::string hostCfgFile_normalizePath(const std::string& path) { return hostPath_forwardSlashes(path); }

HostCfgLine hostCfgFile_parseLine(const std::string& text) {
    HostCfgLine line;
    // The comment, then trailing blanks and '\r', are cut first, so values never include them.
    size_t comment = hostCfgFile_commentStart(text);
    size_t end = comment == std::string::npos ? text.size() : comment;
    while (end > 0 && (isBlank(text[end - 1]) || text[end - 1] == '\r')) --end;
    size_t i = 0;
    while (i < end && isBlank(text[i])) ++i;
    // An all-blank line keeps the default kind.
    if (i >= end) return line;
    if (text[i] == '%') {
        // Directive names are letters only: "%1x" has no name and is Invalid; the argument is the
        // rest up to the comment, trimmed.
        size_t w = ++i;
        while (w < end && std::isalpha(static_cast<unsigned char>(text[w]))) ++w;
        if (w == i) {
            line.kind = HostCfgLineKind::Invalid;
            line.reason = "missing directive name after '%'";
            return line;
        }
        line.kind = HostCfgLineKind::Directive;
        line.directive = text.substr(i, w - i);
        line.argument = hostText_trimBlanks(text.substr(w, end - w));
        return line;
    }
    if (!isNameStart(text[i])) {
        line.kind = HostCfgLineKind::Invalid;
        line.reason = "expected a variable name or a directive, found '" + text.substr(i, end - i) + "'";
        return line;
    }
    size_t n = i;
    while (n < end && isNameChar(text[n])) ++n;
    line.name = text.substr(i, n - i);
    size_t o = n;
    while (o < end && isBlank(text[o])) ++o;
    // Example: "A B = 1" stops at 'B' and is Invalid, while "A=" is a Definition with an empty
    // value.
    if (o >= end || std::string("=><:").find(text[o]) == std::string::npos) {
        line.kind = HostCfgLineKind::Invalid;
        line.reason = "expected '=', '>', '<' or ':' after '" + line.name + "'";
        return line;
    }
    line.kind = HostCfgLineKind::Definition;
    line.op = text[o];
    // opPos, valueBegin and valueEnd are offsets into text; hostCfg_rewriteFileVariableExt uses
    // them to splice in a new value, and valueEnd lies before the trailing blanks and the comment.
    line.opPos = o;
    size_t v = o + 1;
    while (v < end && isBlank(text[v])) ++v;
    line.valueBegin = v;
    // v never exceeds end here, so max leaves the span as found.
    line.valueEnd = std::max(v, end);
    line.value = text.substr(v, line.valueEnd - v);
    return line;
}

int hostCfg_processFileExt(const std::string& path, int level, std::string* error,
                           std::vector<std::string>* warnings) {
    std::string dummy;
    // With no error string given, messages go to a local one.
    std::string& err = error ? *error : dummy;
    // Stays HOSTCFG_ERROR_ARGUMENT for the early refusals and is cleared only when reading starts.
    gLastErrorNumber = HOSTCFG_ERROR_ARGUMENT;
    if (level < HOSTCFG_LEVEL_SYSTEM || level > HOSTCFG_LEVEL_USER) {
        err = path + ": configuration files cannot be read at level " + std::to_string(level);
        return HOST_ERROR;
    }
    if (path.empty()) {
        err = "no configuration file given";
        return HOST_ERROR;
    }
    Reader r;
    r.warnings = warnings;
    gLastErrorNumber = 0;
    // The path is read, and named in messages, with forward slashes.
    if (!readFile(r, hostCfgFile_normalizePath(path), level, "")) {
        err = r.error;
        gLastErrorNumber = r.errorNumber;
        return HOST_ERROR;
    }
    return HOST_SUCCESS;
}

int hostCfg_lastFileError() { return gLastErrorNumber; }

// Example: "a//b///c" becomes "a/b/c"; the first two characters are always kept, so a leading "//"
// stays.
std::string hostCfgFile_tidyPath(const std::string& path) {
    std::string p = hostCfgFile_normalizePath(path);
    std::string out;
    out.reserve(p.size());
    for (size_t i = 0; i < p.size(); ++i)
        if (!(p[i] == '/' && i > 1 && out.back() == '/')) out += p[i];
    return out;
}

int hostCfg_processFile(const std::string& path, int level, std::string* error) {
    return hostCfg_processFileExt(path, level, error, nullptr);
}

int hostCfg_rewriteFileVariableExt(const std::string& path, const std::string& name,
                                   const std::string& value, std::string* error) {
    std::string dummy;
    std::string& err = error ? *error : dummy;
    if (!hostCfg_isValidName(name)) {
        err = "invalid configuration variable name '" + name + "'";
        return HOST_ERROR;
    }
    // The value must read back exactly as given.
    if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
        err = "the value of '" + name + "' holds a line break";
        return HOST_ERROR;
    }
    // Reading trims surrounding blanks, so such a value would not read back.
    if (!value.empty() && (isBlank(value.front()) || isBlank(value.back()))) {
        err = "the value of '" + name + "' begins or ends with a blank";
        return HOST_ERROR;
    }
    // The prefix makes a leading '#' count as after a blank: "#x" and "a #x" are refused, "a#x" is
    // accepted.
    if (hostCfgFile_commentStart("X = " + value) != std::string::npos) {
        err = "the value of '" + name + "' holds a comment mark ('#' first or after a blank)";
        return HOST_ERROR;
    }
    std::string file = hostCfgFile_normalizePath(path);
    std::string bytes, reason;
    std::error_code ec;
    // A missing file starts empty; a file that exists but cannot be read is an error.
    if (fs::exists(file, ec) && !readWhole(file, &bytes, &reason)) {
        err = file + ": cannot read the file: " + reason;
        return HOST_ERROR;
    }
    size_t bomLen = bytes.compare(0, kBom.size(), kBom) == 0 ? kBom.size() : 0;
    std::string out = bytes.substr(0, bomLen);
    bool found = false;
    size_t start = bomLen;
    // Lines are split at '\n'; a '\r' before it goes with the line end, not with the text.
    while (start < bytes.size()) {
        size_t nl = bytes.find('\n', start);
        size_t end = nl == std::string::npos ? bytes.size() : nl;
        size_t contentEnd = end > start && bytes[end - 1] == '\r' ? end - 1 : end;
        std::string text = bytes.substr(start, contentEnd - start);
        HostCfgLine line = hostCfgFile_parseLine(text);
        // Every definition of name is rewritten, including ':' lines and those in %if branches,
        // since each line is parsed alone, without conditions.
        if (line.kind == HostCfgLineKind::Definition && line.name == name) {
            found = true;
            std::string head = text.substr(0, line.valueBegin);
            // Example: "LIST > a   # note" becomes "LIST = new   # note": the head keeps the
            // spacing up to the value, '>' turns into '=', and the text from valueEnd keeps the
            // blanks and the comment.
            if (line.op == '>' || line.op == '<') head[line.opPos] = '=';
            // With no blank after the operator, "A=old" becomes "A= new".
            if (line.valueBegin == line.opPos + 1 && !value.empty()) head += ' ';
            out += head + value + text.substr(line.valueEnd);
        } else {
            out += text;
        }
        // Copies the line's own end, which is "\r\n", "\n", or nothing for a last line without
        // one.
        out.append(bytes, contentEnd, (nl == std::string::npos ? end : nl + 1) - contentEnd);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    if (!found) {
        // "\r\n" is used when it appears anywhere in the file.
        std::string eol = bytes.find("\r\n") != std::string::npos ? "\r\n" : "\n";
        // A last line without a line end gets one first; an empty file, or one holding only the
        // leading bytes, gets none.
        if (out.size() > bomLen && out.back() != '\n') out += eol;
        out += name + " = " + value + eol;
    }
    if (!writeAtomically(file, out, &err)) return HOST_ERROR;
    return HOST_SUCCESS;
}

// Same as the Ext form, with the reason dropped.
int hostCfg_rewriteFileVariable(const std::string& path, const std::string& name,
                                const std::string& value) {
    return hostCfg_rewriteFileVariableExt(path, name, value, nullptr);
}
