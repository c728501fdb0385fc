/*
 * Holds the session's configuration variables in one name-ordered table and expands references to
 * them. Each entry keeps its raw value, with the level, lock and file position of its last
 * definition. Expansion happens only when a value is read, through expandInto and expandVariable.
 * These share an Expansion that carries the chain of names in progress, a cache of finished names
 * and the first error. Every define or append first passes checkDefinition (valid level, no lock
 * that applies at that level, no chain of references back to the variable), and hostCfgOps parses
 * operator expressions, calling back here to resolve names.
 */
#include "host/hostCfg.h"

#include "host/hostCfgOps.h"
#include "host/hostError.h"
#include "host/hostPath.h"
#include "host/hostStatus.h"
#include "host/hostText.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <set>
#include <unordered_map>

// The process environment, read by hostCfg_initSession.
extern char** environ;

namespace {

struct CfgEntry {
    std::string value;
    // Level of the most recent definition or append.
    int level = 0;
    bool locked = false;
    // Lowest level the lock applies from; meaningful only while locked is set.
    int lockLevel = 0;
    // As passed to the last define or append.
    std::string file;
    int line = 0;
};

// The session's variables, ordered by name so that listings come out sorted.
std::map<std::string, CfgEntry>& table() {
    static std::map<std::string, CfgEntry> variables;
    return variables;
}

// An expansion longer than this is refused: a set of variables that double each other's text
// would otherwise take all memory before anything is reported.
constexpr size_t kMaxExpansion = 1 << 20;
// Deeper chains of references than this are refused rather than risk the stack.
constexpr size_t kMaxNesting = 256;

std::string tooLong() {
    return "expansion is longer than " + std::to_string(kMaxExpansion) + " characters";
}

bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Finds the reference that starts at text[pos] ("$(" or "${", a valid name, the closing
// bracket).  Returns false when what is there is plain text.
bool referenceAt(const std::string& text, size_t pos, std::string* name, size_t* end) {
    // Example: at "$(A_1)x" with pos 0 this gives name "A_1" and end 6; "$(", "$(1A)", "$(A" and
    // "$[A]" are all plain text.
    if (pos + 1 >= text.size() || text[pos] != '$') return false;
    char open = text[pos + 1];
    char close = open == '(' ? ')' : open == '{' ? '}' : 0;
    if (!close) return false;
    size_t i = pos + 2;
    if (i >= text.size() || !isNameStart(text[i])) return false;
    while (i < text.size() && isNameChar(text[i])) ++i;
    if (i >= text.size() || text[i] != close) return false;
    *name = text.substr(pos + 2, i - pos - 2);
    *end = i + 1;
    return true;
}

struct Expansion {
    bool undefinedIsError = false;
    std::vector<std::string> stack;                        // variables being expanded
    std::unordered_map<std::string, std::string> done;     // finished ones, reused
    std::string error;
};

bool expandInto(const std::string& text, Expansion& ex, std::string& out);

bool expandVariable(const std::string& name, Expansion& ex, std::string& out) {
    // A name already on the stack is a loop, and the message lists the chain from its first
    // appearance. Example: stack A, B with name A gives "A -> B -> A".
    for (size_t i = 0; i < ex.stack.size(); ++i) {
        if (ex.stack[i] != name) continue;
        std::string path;
        for (size_t j = i; j < ex.stack.size(); ++j) path += ex.stack[j] + " -> ";
        ex.error = "configuration variable '" + name + "' refers to itself (" + path + name + ")";
        return false;
    }
    auto cached = ex.done.find(name);
    // Depth is checked only for names not yet expanded, since a cached value needs no further
    // descent.
    if (cached == ex.done.end() && ex.stack.size() >= kMaxNesting) {
        ex.error = "configuration variable '" + name + "' is reached through more than " +
                   std::to_string(kMaxNesting) + " nested references";
        return false;
    }
    if (cached == ex.done.end()) {
        auto it = table().find(name);
        if (it == table().end()) {
            // An undefined name adds nothing unless the caller made undefined names an error.
            if (!ex.undefinedIsError) return true;
            ex.error = "undefined configuration variable '" + name + "'";
            return false;
        }
        ex.stack.push_back(name);
        std::string value;
        bool ok = expandInto(it->second.value, ex, value);
        ex.stack.pop_back();
        if (!ok) return false;
        // Cached per Expansion, so a name referenced many times in one call is expanded only once.
        cached = ex.done.emplace(name, std::move(value)).first;
    }
    out += cached->second;
    // Checked after every append, so growth is refused as soon as it passes the limit.
    if (out.size() > kMaxExpansion) {
        ex.error = tooLong();
        return false;
    }
    return true;
}

bool expandInto(const std::string& text, Expansion& ex, std::string& out) {
    size_t i = 0;
    while (i < text.size()) {
        // Text between references is copied as it is; each '$' starts an operator, starts a
        // reference, or is kept literally.
        size_t dollar = text.find('$', i);
        if (dollar == std::string::npos) {
            out.append(text, i, std::string::npos);
            break;
        }
        out.append(text, i, dollar - i);
        std::string name;
        size_t end = 0;
        if (hostCfgOps_startsAt(text, dollar)) {
            // A path operator: its names count as empty when undefined, whatever the caller asked.
            bool argumentFailed = false;
            auto resolve = [&ex, &argumentFailed](const std::string& arg, bool isText, std::string* value,
                                                  std::string* error) {
                // Arguments resolve with undefined names allowed, and the caller's setting is
                // restored afterwards.
                bool wasError = ex.undefinedIsError;
                ex.undefinedIsError = false;
                // Text arguments are expanded with their own references; other arguments are bare
                // variable names.
                bool ok = isText ? expandInto(arg, ex, *value) : expandVariable(arg, ex, *value);
                ex.undefinedIsError = wasError;
                if (!ok) {
                    *error = ex.error;
                    argumentFailed = true;
                }
                return ok;
            };
            std::string value, why;
            if (!hostCfgOps_evaluate(text, dollar, resolve, &value, &end, &why)) {
                // A failure inside an argument keeps its own message (and its own place), so
                // that a long chain of values does not repeat every expression on the way.
                if (!argumentFailed) ex.error = why;
                return false;
            }
            out += value;
            i = end;
        } else if (referenceAt(text, dollar, &name, &end)) {
            if (!expandVariable(name, ex, out)) return false;
            i = end;
        } else {
            // A '$' that starts nothing, as in "$5", is kept, and scanning resumes after it.
            out += '$';
            i = dollar + 1;
        }
        if (out.size() > kMaxExpansion) {
            ex.error = tooLong();
            return false;
        }
    }
    return true;
}

// The names a text refers to: its $(NAME) and ${NAME} references and the names used in its
// operator expressions.  A malformed operator expression refers to nothing.
void referencedNames(const std::string& text, std::vector<std::string>& names) {
    size_t i = 0;
    while ((i = text.find('$', i)) != std::string::npos) {
        std::string name, value, error;
        size_t end = 0;
        if (hostCfgOps_startsAt(text, i)) {
            // Resolver that only records names: text arguments are searched recursively, bare
            // names are taken as they are, and no value is produced.
            auto collect = [&names](const std::string& arg, bool isText, std::string*, std::string*) {
                if (isText) referencedNames(arg, names);
                else names.push_back(arg);
                return true;
            };
            // On failure, scanning resumes one character after the '$', so references later in the
            // text are still found.
            if (hostCfgOps_evaluate(text, i, collect, &value, &end, &error)) {
                i = end;
                continue;
            }
        } else if (referenceAt(text, i, &name, &end)) {
            names.push_back(name);
            i = end;
            continue;
        }
        ++i;
    }
}

// Whether giving `name` the value `value` would make it reach itself through its references.
// Returns the chain of names that closes the loop.
bool wouldReferToItself(const std::string& name, const std::string& value, std::string* chain) {
    std::set<std::string> seen;
    auto refsOf = [&](const std::string& n) {
        std::vector<std::string> refs;
        // The variable under test is read with its proposed value, and every other name with its
        // stored value, or with no references if it is undefined.
        if (n == name) {
            referencedNames(value, refs);
        } else if (auto it = table().find(n); it != table().end()) {
            referencedNames(it->second.value, refs);
        }
        return refs;
    };
    // Depth-first over the references, keeping the path for the message.
    struct Step {
        std::string name;
        std::vector<std::string> refs;
        size_t next = 0;
    };
    std::vector<Step> path;
    path.push_back({name, refsOf(name)});
    // Each name is expanded once (seen), so the walk ends even with shared references. Example:
    // defining A as "$(B)" while B is "$(A)" pushes B, finds A among its references and reports "A
    // -> B -> A".
    while (!path.empty()) {
        Step& top = path.back();
        if (top.next >= top.refs.size()) {
            path.pop_back();
            continue;
        }
        std::string ref = top.refs[top.next++];
        if (ref == name) {
            std::string c;
            for (auto& p : path) c += p.name + " -> ";
            *chain = c + name;
            return true;
        }
        if (seen.insert(ref).second) path.push_back({ref, refsOf(ref)});
    }
    return false;
}

bool validLevel(int level) {
    // Levels run inclusively from Predefined to User; hostCfg_levelFromName walks the same range.
    return level >= HOSTCFG_LEVEL_PREDEFINED && level <= HOSTCFG_LEVEL_USER;
}

std::string lockMessage(const std::string& name, int lockLevel, int level, const char* what) {
    return "configuration variable '" + name + "' is locked at " + hostCfg_levelName(lockLevel) +
           " level and cannot be " + what + " at " + hostCfg_levelName(level) + " level";
}

// What a definition or an append of `value` to the variable at a level must pass: a level that
// exists, no lock against it, and no reference in `value` that leads back to the variable.
int checkDefinition(const std::string& name, const std::string& value, int level, std::string* error) {
    if (!validLevel(level)) {
        hostError_set(error, "invalid configuration level " + std::to_string(level));
        return HOST_ERROR;
    }
    int lockLevel = 0;
    if (hostCfg_isLockedAgainst(name, level, &lockLevel)) {
        hostError_set(error, lockMessage(name, lockLevel, level, "redefined"));
        return HOST_ERROR;
    }
    std::string chain;
    if (wouldReferToItself(name, value, &chain)) {
        hostError_set(error, "configuration variable '" + name + "' would refer to itself (" + chain + ")");
        return HOST_ERROR;
    }
    return HOST_SUCCESS;
}

}  // namespace

const char* hostCfg_levelName(int level) {
    switch (level) {
        case HOSTCFG_LEVEL_PREDEFINED: return "Predefined";
        case HOSTCFG_LEVEL_ENVIRONMENT: return "System Environment";
        case HOSTCFG_LEVEL_SYSTEM: return "System";
        case HOSTCFG_LEVEL_APPLICATION: return "Application";
        case HOSTCFG_LEVEL_SITE: return "Site";
        case HOSTCFG_LEVEL_PROJECT: return "Project";
        case HOSTCFG_LEVEL_WORKSET: return "Workset";
        case HOSTCFG_LEVEL_ROLE: return "Role";
        case HOSTCFG_LEVEL_USER: return "User";
        default: return "Unknown";
    }
}

int hostCfg_levelFromName(const std::string& text, int* level) {
    if (!level) return HOST_ERROR;
    std::string wanted = hostText_lowered(text);
    for (int l = HOSTCFG_LEVEL_PREDEFINED; l <= HOSTCFG_LEVEL_USER; ++l) {
        // Accepts the level's name in any case or its number in decimal, so "user" and "USER" both
        // match.
        if (wanted == hostText_lowered(hostCfg_levelName(l)) || wanted == std::to_string(l)) {
            *level = l;
            return HOST_SUCCESS;
        }
    }
    return HOST_ERROR;
}

bool hostCfg_isValidName(const std::string& name) {
    // The first character must be a letter or underscore and the rest letters, digits or
    // underscores: "_A1" passes, while "1A" and "" fail.
    if (name.empty() || !isNameStart(name[0])) return false;
    for (char c : name)
        if (!isNameChar(c)) return false;
    return true;
}

bool hostCfg_matchWildcard(const std::string& pattern, const std::string& text) {
    // Iterative matcher with one backtrack point for the last '*': linear in practice and
    // never recursive, whatever the pattern.
    size_t p = 0, t = 0, starP = std::string::npos, starT = 0;
    // Matching ignores case, and '?' matches any one character. Example: "M*R" against "MSDIR"
    // keeps moving the star's start until "R" lines up with the last character.
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && hostText_lower(pattern[p]) == hostText_lower(text[t])))) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starT = t;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Trailing stars have already been skipped above, since they match the empty rest of the text.
    return p == pattern.size();
}

void hostCfg_reset() { table().clear(); }

int hostCfg_initSession(const std::string& hostInstallDir) {
    if (hostInstallDir.empty()) return HOST_ERROR;
    // Starting over clears every variable, locks included.
    hostCfg_reset();
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        size_t eq = entry.find('=');
        if (eq == std::string::npos) continue;
        std::string name = entry.substr(0, eq);
        // A name the files could never refer to is left out, and so is a value that refers to
        // itself: neither could be used.
        if (hostCfg_isValidName(name))
            hostCfg_define(name, entry.substr(eq + 1), HOSTCFG_LEVEL_ENVIRONMENT);
    }
    std::string msdir = hostPath_withTrailingSeparator(hostInstallDir);
    std::string temp;
    // An unset or empty TMPDIR falls back to /tmp.
    if (const char* t = std::getenv("TMPDIR"); t && *t) temp = t;
    else temp = "/tmp";
    std::string appdata;
    // XDG_DATA_HOME counts only when it is absolute; otherwise HOME/.local/share is used, then a
    // fixed /tmp path. Trailing slashes are trimmed, but "/" alone is kept.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && x[0] == '/') appdata = x;
    else if (const char* h = std::getenv("HOME"); h && *h) appdata = std::string(h) + "/.local/share";
    else appdata = "/tmp/.local/share";
    while (appdata.size() > 1 && appdata.back() == '/') appdata.pop_back();
    // Stored expanded: these are the host's own facts, not to be changed by redefining MSDIR.
    hostCfg_define("MSDIR", msdir, HOSTCFG_LEVEL_PREDEFINED);
    // Like MSDIR, these are defined after the environment, so they replace any environment
    // variable of the same name and carry Predefined level.
    hostCfg_define("_USTN_APPL", msdir + "config/appl/", HOSTCFG_LEVEL_PREDEFINED);
    hostCfg_define("MS_TEMP", hostPath_withTrailingSeparator(temp), HOSTCFG_LEVEL_PREDEFINED);
    hostCfg_define("APPDATA", appdata, HOSTCFG_LEVEL_PREDEFINED);
    return HOST_SUCCESS;
}

int hostCfg_getVariable(const std::string& name, std::string* value, bool expand) {
    auto it = table().find(name);
    // A null value pointer fails just as an undefined name does.
    if (it == table().end() || !value) return HOST_ERROR;
    if (!expand) {
        *value = it->second.value;
        return HOST_SUCCESS;
    }
    Expansion ex;
    std::string out;
    // The name starts on the stack, so a value that refers back to the variable is reported as a
    // loop; undefined references expand to nothing.
    ex.stack.push_back(name);
    if (!expandInto(it->second.value, ex, out)) return HOST_ERROR;
    *value = std::move(out);
    return HOST_SUCCESS;
}

bool hostCfg_isDefined(const std::string& name) { return table().count(name) != 0; }

int hostCfg_find(const std::string& name, HostCfgVariable* variable) {
    auto it = table().find(name);
    if (it == table().end() || !variable) return HOST_ERROR;
    const CfgEntry& e = it->second;
    HostCfgVariable v;
    v.name = name;
    v.level = e.level;
    v.value = e.value;
    v.locked = e.locked;
    v.lockLevel = e.lockLevel;
    v.file = e.file;
    v.line = e.line;
    Expansion ex;
    ex.stack.push_back(name);
    // An expansion failure does not fail the call: expanded is emptied and the message goes to
    // expandError.
    if (!expandInto(e.value, ex, v.expanded)) {
        v.expanded.clear();
        v.expandError = ex.error;
    }
    *variable = std::move(v);
    return HOST_SUCCESS;
}

int hostCfg_expandExt(const std::string& text, std::string* out, std::string* error,
                      bool undefinedIsError) {
    Expansion ex;
    ex.undefinedIsError = undefinedIsError;
    std::string result;
    if (!expandInto(text, ex, result)) {
        hostError_set(error, ex.error);
        return HOST_ERROR;
    }
    // out may be null, which checks that the text expands without keeping the result.
    if (out) *out = std::move(result);
    return HOST_SUCCESS;
}

int hostCfg_checkSyntax(const std::string& text, std::string* error) {
    for (size_t i = text.find('$'); i != std::string::npos; i = text.find('$', i + 1)) {
        // Only operator expressions are checked, with no resolver, so plain references are not
        // looked up.
        if (!hostCfgOps_startsAt(text, i)) continue;
        std::string value, why;
        size_t end = 0;
        if (!hostCfgOps_evaluate(text, i, nullptr, &value, &end, &why)) {
            hostError_set(error, why);
            return HOST_ERROR;
        }
        // end is past the expression, so the loop's i + 1 resumes there.
        i = end - 1;
    }
    return HOST_SUCCESS;
}

int hostCfg_expand(const std::string& text, std::string* out, std::string* error) {
    return hostCfg_expandExt(text, out, error, true);
}

bool hostCfg_isLockedAgainst(const std::string& name, int level, int* lockLevel) {
    auto it = table().find(name);
    // Example: a lock at level L refuses L and every higher level, while lower levels can still
    // change the variable.
    if (it == table().end() || !it->second.locked || level < it->second.lockLevel) return false;
    if (lockLevel) *lockLevel = it->second.lockLevel;
    return true;
}

int hostCfg_defineExt(const std::string& name, const std::string& value, int level,
                      std::string* error, const std::string& file, int line) {
    if (!hostCfg_isValidName(name)) {
        hostError_set(error, "invalid configuration variable name '" + name + "'");
        return HOST_ERROR;
    }
    if (checkDefinition(name, value, level, error) != HOST_SUCCESS) return HOST_ERROR;
    // Creates the entry if it is absent; an existing entry keeps its lock, which defining does not
    // change.
    CfgEntry& e = table()[name];
    e.value = value;
    e.level = level;
    e.file = file;
    e.line = line;
    return HOST_SUCCESS;
}

int hostCfg_appendExt(const std::string& name, const std::string& piece, bool prepend, int level, std::string* error,
                      const std::string& file, int line) {
    auto it = table().find(name);
    // Appending to an undefined variable simply defines it with the piece.
    if (it == table().end()) return hostCfg_defineExt(name, piece, level, error, file, line);
    // The references already in the value lead nowhere back to it (every definition is checked),
    // so only those of the piece can close a circle.
    if (checkDefinition(name, piece, level, error) != HOST_SUCCESS) return HOST_ERROR;
    CfgEntry& e = it->second;
    // Pieces join with ';'. Example: value "a" with piece "b" gives "a;b", or "b;a" when
    // prepending; an empty piece leaves the value alone but still updates level, file and line.
    if (!piece.empty()) {
        if (e.value.empty()) {
            e.value = piece;
        } else if (prepend) {
            e.value.insert(0, piece + ";");
        } else {
            e.value += ';';
            e.value += piece;
        }
    }
    e.level = level;
    e.file = file;
    e.line = line;
    return HOST_SUCCESS;
}

int hostCfg_define(const std::string& name, const std::string& value, int level) {
    return hostCfg_defineExt(name, value, level, nullptr);
}

int hostCfg_undefineExt(const std::string& name, int level, std::string* error) {
    auto it = table().find(name);
    if (it == table().end()) {
        hostError_set(error, "configuration variable '" + name + "' is not defined");
        return HOST_ERROR;
    }
    int lockLevel = 0;
    if (hostCfg_isLockedAgainst(name, level, &lockLevel)) {
        hostError_set(error, lockMessage(name, lockLevel, level, "undefined"));
        return HOST_ERROR;
    }
    // Erasing removes the lock too, so a variable defined again later starts unlocked.
    table().erase(it);
    return HOST_SUCCESS;
}

int hostCfg_undefine(const std::string& name, int level) {
    return hostCfg_undefineExt(name, level, nullptr);
}

int hostCfg_lock(const std::string& name, int level) {
    auto it = table().find(name);
    if (it == table().end() || !validLevel(level)) return HOST_ERROR;
    CfgEntry& e = it->second;
    // Locking again keeps the lower of the two lock levels, so a lock only ever comes to cover
    // more levels.
    if (!e.locked || level < e.lockLevel) e.lockLevel = level;
    e.locked = true;
    return HOST_SUCCESS;
}

bool hostCfg_isLocked(const std::string& name, int* level) {
    auto it = table().find(name);
    if (it == table().end() || !it->second.locked) return false;
    if (level) *level = it->second.lockLevel;
    return true;
}

std::vector<HostCfgVariable> hostCfg_list(const std::string& pattern) {
    std::vector<HostCfgVariable> out;
    // Each name is tested against the pattern, and an empty pattern takes every variable.
    for (const auto& [name, entry] : table()) {
        if (!pattern.empty() && !hostCfg_matchWildcard(pattern, name)) continue;
        HostCfgVariable v;
        // Goes through hostCfg_find so that each entry carries its expanded value or its expansion
        // error.
        hostCfg_find(name, &v);
        out.push_back(std::move(v));
    }
    return out;
}
