/*
 * Builds, splits and resolves the dotted full names of features. pathSteps gathers the names from
 * the root down, joinLimited joins them and cuts them to a limit measured in UTF-8 bytes or UTF-16
 * units, and the public builders pick the measure and the limit. Split and join work on plain
 * strings. The lookups pack their arguments into a query that a list walk tests feature by
 * feature, and they log each search and its result.
 */
#include "app/featuretables/featureName.h"

#include <cstring>
#include <vector>

#include "app/featuretables/featureFunc.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTree.h"
#include "app/log/comLog.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"
#include "pqlib/pqStringMatch.h"

namespace {

// Detail lines of lookups go to the support log at its detail level.
void logDetail(const std::string& text) { comLog_printf(true, COMLOG_LEVEL_DETAIL, "%s", text.c_str()); }

// With escaped, each full stop in a name is doubled, so "A.B" becomes "A..B".
std::string escapeName(const char* name, bool escaped) {
    std::string s(name);
    if (escaped) pqString_replaceString(s, ".", "..");
    return s;
}

// The path steps of a feature, from the top down, escaped as asked.
std::vector<std::string> pathSteps(const PQLIB_SYMBOLOGYFEATURE* feature, bool includeTableName, bool escaped) {
    // The chain is collected leaf first, so the loop below runs it backwards to give the steps top
    // down.
    std::vector<const PQLIB_SYMBOLOGYFEATURE*> chain;
    for (const PQLIB_SYMBOLOGYFEATURE* f = feature; f; f = f->parent) chain.push_back(f);
    std::vector<std::string> steps;
    for (size_t i = chain.size(); i-- > 0;) {
        const PQLIB_SYMBOLOGYFEATURE* f = chain[i];
        // Only the topmost node has no parent, and it is left out unless the table name is asked
        // for.
        if (!f->parent && !includeTableName) continue;
        if (!f->symbology.name[0]) continue;
        steps.push_back(escapeName(f->symbology.name, escaped));
    }
    return steps;
}

// Joins the steps; when the result is longer than limit (measured by size), keeps as many
// whole leading steps as fit with "..." after them, or cuts the first step.
template <typename Measure>
std::string joinLimited(const std::vector<std::string>& steps, size_t limit, Measure size) {
    std::string joined;
    for (size_t i = 0; i < steps.size(); ++i) {
        if (i) joined += '.';
        joined += steps[i];
    }
    // A limit of 0 means no limit; the Ext forms pass 0.
    if (limit == 0 || size(joined) <= limit) return joined;
    const std::string mark = "...";
    // A limit of 3 or less leaves no room for any name, so only part of the mark is returned.
    if (limit <= mark.size()) return mark.substr(0, limit);
    std::string kept;
    for (size_t i = 0; i < steps.size(); ++i) {
        std::string next = kept.empty() ? steps[i] : kept + "." + steps[i];
        // Example: the steps Roads, Edge and Left with a limit of 12. The joined text has 15
        // characters. Roads needs 5+3=8 and is kept, but Roads.Edge needs 10+3=13, so the result
        // is "Roads...".
        if (size(next) + mark.size() > limit) break;
        kept = next;
    }
    if (kept.empty()) {
        // Even the first step is too long: cut it on a character boundary.
        std::u32string cps = pqString_utf8ToCodePoints(steps[0]);
        while (!cps.empty() && size(pqString_codePointsToUtf8(cps)) + mark.size() > limit) cps.pop_back();
        // When no code point fits, kept stays empty and the result is the mark alone.
        kept = pqString_codePointsToUtf8(cps);
    }
    return kept + mark;
}

size_t utf8Size(const std::string& s) { return s.size(); }
// Characters outside the Basic Multilingual Plane count as two units here, so the wide forms may
// cut earlier than the A forms for the same text.
size_t utf16Size(const std::string& s) { return pqString_utf8ToUtf16(s).size(); }

}  // namespace

// The full stops between steps count toward the limit, because joinLimited measures the joined
// text.
int feature_buildFullPathNameAN(std::string& out, const PQLIB_SYMBOLOGYFEATURE* feature, bool includeTableName,
                                bool escaped, size_t limit) {
    if (!feature) return PQLIB_ERROR;
    out = joinLimited(pathSteps(feature, includeTableName, escaped), limit, utf8Size);
    return PQLIB_SUCCESS;
}

int feature_buildFullPathNameA(std::string& out, const PQLIB_SYMBOLOGYFEATURE* feature, bool includeTableName,
                               bool escaped) {
    return feature_buildFullPathNameAN(out, feature, includeTableName, escaped, FEATURE_FULLPATH_LIMIT);
}

int feature_buildFullPathNameAExt(std::string& out, const PQLIB_SYMBOLOGYFEATURE* feature, bool includeTableName,
                                  bool escaped) {
    return feature_buildFullPathNameAN(out, feature, includeTableName, escaped, 0);
}

int feature_buildFullPathNameN(std::u16string& out, const PQLIB_SYMBOLOGYFEATURE* feature, bool includeTableName,
                               bool escaped, size_t limit) {
    if (!feature) return PQLIB_ERROR;
    // The cut is chosen by UTF-16 length but made on the UTF-8 text, so the conversion afterwards
    // never splits a character.
    out = pqString_utf8ToUtf16(joinLimited(pathSteps(feature, includeTableName, escaped), limit, utf16Size));
    return PQLIB_SUCCESS;
}

int feature_buildFullPathName(std::u16string& out, const PQLIB_SYMBOLOGYFEATURE* feature, bool includeTableName,
                              bool escaped) {
    return feature_buildFullPathNameN(out, feature, includeTableName, escaped, FEATURE_FULLPATH_LIMIT);
}

int feature_buildFullPathNameExt(std::u16string& out, const PQLIB_SYMBOLOGYFEATURE* feature, bool includeTableName,
                                 bool escaped) {
    return feature_buildFullPathNameN(out, feature, includeTableName, escaped, 0);
}

// Example: the escaped text "a..b.c" gives the name "c" and the path "a.b". Without escaped,
// "a..b" splits at its last full stop into the name "b" and the path "a.".
int feature_splitNameAndPath(std::string& nameOut, std::string& pathOut, const char* fullName, bool escaped) {
    if (!fullName || !*fullName) return PQLIB_ERROR;
    std::string text(fullName);
    if (!escaped) {
        size_t dot = text.rfind('.');
        if (dot == std::string::npos) {
            nameOut = text;
            pathOut.clear();
        } else {
            nameOut = text.substr(dot + 1);
            pathOut = text.substr(0, dot);
        }
        return PQLIB_SUCCESS;
    }
    // Read left to right: a pair is a full stop inside a name, a single one separates.
    size_t lastSeparator = std::string::npos;
    // Reading left to right matters: in "a...b" the first two full stops pair up, and the third
    // one separates.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '.') continue;
        // The pair is skipped whole, so its second full stop is never taken as a separator.
        if (i + 1 < text.size() && text[i + 1] == '.') {
            ++i;
            continue;
        }
        lastSeparator = i;
    }
    auto unescape = [](std::string s) {
        pqString_replaceString(s, "..", ".");
        return s;
    };
    if (lastSeparator == std::string::npos) {
        nameOut = unescape(text);
        pathOut.clear();
    } else {
        nameOut = unescape(text.substr(lastSeparator + 1));
        pathOut = unescape(text.substr(0, lastSeparator));
    }
    return PQLIB_SUCCESS;
}

int feature_buildNameAndPath(std::string& out, const char* name, const char* path, bool escaped) {
    if (!name || !path) return PQLIB_ERROR;
    std::string result(path);
    // A path that already ends in a full stop gets none added, so "Roads." and "Roads" give the
    // same result.
    if (!result.empty() && result.back() != '.') result += '.';
    result += escapeName(name, escaped);
    // Example: the path "a." and the name ".b" give "a..b" and then "a.b".
    if (!escaped) pqString_replaceString(result, "..", ".");
    out = result;
    return PQLIB_SUCCESS;
}

namespace {
// Carries the arguments of a lookup through the list walk's void* argument; test and symbology are
// null for a lookup by name alone.
struct FullNameQuery {
    const char* fullName;
    bool includeTableName;
    bool escaped;
    const PQLIB_SYMBOLOGY* symbology;
    FeatureSymbologyTest test;
    void* context;
};

// Returns 1 for a match and 0 otherwise. The walk returns the feature for which this gave 1, or
// null.
int matchQuery(PQLIB_SYMBOLOGYFEATURE* feature, void* argument) {
    auto* q = static_cast<FullNameQuery*>(argument);
    if (!featureFunc_matchFullName(feature, q->fullName, q->includeTableName, q->escaped)) return 0;
    // The name check runs first, so the symbology test only sees features whose full name already
    // matches.
    if (q->test && !q->test(feature, q->symbology, q->context)) return 0;
    return 1;
}

PQLIB_SYMBOLOGYFEATURE* findByFullName(PQLIB_SYMBOLOGYFEATURE* list, FullNameQuery& q) {
    if (!list || !q.fullName) return nullptr;
    logDetail(std::string("Get Feature '") + q.fullName + "' by name");
    PQLIB_SYMBOLOGYFEATURE* found = featureTable_modifyFeatureList(list, matchQuery, &q);
    // Holds only the pointer text of the found feature for the log line.
    char buf[64];
    if (found) {
        std::snprintf(buf, sizeof buf, "%p", static_cast<void*>(found));
        logDetail(std::string("Get feature '") + q.fullName + "' by full name completed with " + buf);
    } else {
        logDetail(std::string("Get feature '") + q.fullName + "' by full name failed");
    }
    return found;
}
}  // namespace

PQLIB_SYMBOLOGYFEATURE* feature_getByFullName(PQLIB_SYMBOLOGYFEATURE* list, const char* fullName,
                                              bool includeTableName, bool escaped) {
    // With a null test, matchQuery checks only the name.
    FullNameQuery q{fullName, includeTableName, escaped, nullptr, nullptr, nullptr};
    return findByFullName(list, q);
}

PQLIB_SYMBOLOGYFEATURE* feature_getByFullNameMatchingSym(PQLIB_SYMBOLOGYFEATURE* list, const char* fullName,
                                                         bool includeTableName, bool escaped,
                                                         const PQLIB_SYMBOLOGY* symbology,
                                                         FeatureSymbologyTest test, void* context) {
    // A missing symbology or test returns null before anything is logged.
    if (!symbology || !test) return nullptr;
    FullNameQuery q{fullName, includeTableName, escaped, symbology, test, context};
    return findByFullName(list, q);
}
