/*
 * Runs the tag and item-type checks of a comparison, together with the list parsing they share.
 * comSymbMatchTags_tags runs the five tag checks in a fixed order and stops as soon as the context
 * is stopped. comSymbMatch_itemTypes checks the element's item-type properties and books each
 * entry that is met directly into the score. The checks share two kinds of state. One is the
 * process-wide feature node set through comSymbMatchTags_setFeatureNode, which the tag-symbology
 * check uses to find the table forest. The other is the tag-set cache inside definedDisplayed,
 * which lasts until the element's file changes.
 */
#include "app/conform/comSymbMatchTags.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "app/conform/comSymbTolerance.h"
#include "app/featuretables/featureName.h"
#include "app/featuretables/ftmCheck.h"
#include "app/ground/mainSettings.h"
#include "host/hostDgn.h"
#include "host/hostElm.h"
#include "host/hostModel.h"
#include "host/hostNumber.h"
#include "host/hostStatus.h"
#include "host/hostTag.h"
#include "host/hostText.h"
#include "pqlib/pqMathCompare.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqStringList.h"
#include "pqlib/pqStringMatch.h"

// Splits at commas outside quotes. Inside quotes a doubled quote is a literal quote. Unquoted
// fields are trimmed of spaces and tabs, while quoted text is kept as it is, so ` a , "b, c"
// ,"x""y"` gives "a", "b, c" and `x"y`. An unclosed quote runs to the end of the text, and a
// trailing comma yields a final empty entry.
std::vector<std::string> comSymbMatchTags_splitQuotedList(const std::string& text) {
    std::vector<std::string> out;
    // Blank text gives no entries at all, rather than one empty entry.
    if (text.find_first_not_of(" \t") == std::string::npos) return out;
    std::string cur;
    bool quoted = false, wasQuoted = false;
    auto finish = [&] {
        if (!wasQuoted) {
            size_t b = cur.find_first_not_of(" \t"), e = cur.find_last_not_of(" \t");
            cur = b == std::string::npos ? "" : cur.substr(b, e - b + 1);
        }
        out.push_back(cur);
        cur.clear();
        wasQuoted = false;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        if (quoted) {
            if (ch == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    cur += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cur += ch;
            }
        } else if (ch == '"') {
            // Blank text before an opening quote is dropped. Other text is kept and is not
            // trimmed, so `ab"cd"` gives "abcd".
            if (cur.find_first_not_of(" \t") == std::string::npos) cur.clear();
            quoted = wasQuoted = true;
        } else if (ch == ',') {
            finish();
        } else if (!(wasQuoted && (ch == ' ' || ch == '\t'))) {
            cur += ch;
        }
    }
    finish();
    return out;
}

// Doubles every full stop, so "My.Lib" becomes "My..Lib". A dot inside a part then cannot be
// confused with the single dots that comSymbMatch_itemTypes uses to join the parts.
std::string comSymbMatchTags_itemTypeKeyPart(const std::string& name) {
    std::string out;
    for (char ch : name) {
        out += ch;
        if (ch == '.') out += '.';
    }
    return out;
}

namespace {

// When this is null, checkTagSymbology falls back to the forest from ftmCheck_forest and also
// accepts a match by name.
const PQLIB_SYMBOLOGYFEATURE* gFeatureNode = nullptr;

}  // namespace

void comSymbMatchTags_setFeatureNode(const PQLIB_SYMBOLOGYFEATURE* node) { gFeatureNode = node; }
const PQLIB_SYMBOLOGYFEATURE* comSymbMatchTags_featureNode() { return gFeatureNode; }

namespace {

bool sameName(const std::string& a, const std::string& b) { return pqStringMatch_cmpNoCase(a, b) == 0; }

// The whole string must be read as a finite number, so "12abc" is rejected.
bool isNumber(const std::string& s, double& v) {
    if (s.empty()) return false;
    return hostNumber_readPrefix(s, &v) == s.size() && std::isfinite(v);
}

// The first table root of the forest a feature belongs to.
PQLIB_SYMBOLOGYFEATURE* forestOf(const PQLIB_SYMBOLOGYFEATURE* node) {
    auto* n = const_cast<PQLIB_SYMBOLOGYFEATURE*>(node);
    while (n && n->parent) n = n->parent;
    while (n && n->previous) n = n->previous;
    return n;
}

// The feature an element's tag names: by its full name with or without the table's name.
const PQLIB_SYMBOLOGYFEATURE* namedFeature(PQLIB_SYMBOLOGYFEATURE* forest, const std::string& name) {
    if (!forest) return nullptr;
    // The look-up is tried with the third argument true first, and only then with it false.
    if (auto* f = feature_getByFullName(forest, name.c_str(), true, false)) return f;
    return feature_getByFullName(forest, name.c_str(), false, false);
}

// True when every entry of a value list is a number or a low-high range of numbers.
bool numericValues(const std::string& values) {
    bool any = false;
    size_t from = 0;
    // The comparison allows equality, so the entry after the last separator is still read. from
    // then moves past the end and the loop ends.
    while (from <= values.size()) {
        size_t end = values.find_first_of(",;", from);
        if (end == std::string::npos) end = values.size();
        std::string entry = values.substr(from, end - from);
        from = end + 1;
        size_t b = entry.find_first_not_of(" \t"), e = entry.find_last_not_of(" \t");
        if (b == std::string::npos) continue;
        entry = entry.substr(b, e - b + 1);
        double v;
        size_t dash = entry.find('-', 1);
        if (isNumber(entry, v) ||
            (dash != std::string::npos && isNumber(entry.substr(0, dash), v) && isNumber(entry.substr(dash + 1), v))) {
            any = true;
            continue;
        }
        return false;
    }
    return any;
}

// Whether the tag-set definition of the element's file shows the tag (true when unknown).
// Definitions are looked up once for each file and set.
bool definedDisplayed(HostModelRef* model, const std::string& set, const std::string& tag) {
    static std::string cachedFile;
    static std::map<std::string, HostTagSet> sets;
    HostDgnFile* file = model ? hostModel_file(model) : nullptr;
    if (!file) return true;
    std::string path = hostDgn_path(file);
    if (path != cachedFile) {
        sets.clear();
        cachedFile = path;
    }
    std::string key = hostText_lowered(set);
    auto it = sets.find(key);
    if (it == sets.end()) {
        HostTagSet s;
        if (hostTag_setByName(file, set, s) != HOST_SUCCESS) return true;
        it = sets.emplace(key, s).first;
    }
    for (const HostTagDef& d : it->second.tags)
        if (sameName(d.name, tag)) return d.displayed;
    return true;
}

bool contains(const std::vector<std::string>& list, const std::string& entry) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& e) { return sameName(e, entry); });
}


// Splits "SET.TAG" at its first full stop.
void splitTag(const std::string& full, std::string& set, std::string& tag) {
    size_t dot = full.find('.');
    set = dot == std::string::npos ? full : full.substr(0, dot);
    tag = dot == std::string::npos ? "" : full.substr(dot + 1);
}

void checkTagSetCount(COMSYMB_MATCHCONTEXT& c) {
    const auto& f = *c.feature;
    if (!f.match.matchTagSetCount) return;
    // The counts are rounded and compared with the feature's operator. A difference is scored over
    // a range of 256.
    long long have = std::llround(c.element->tagCount), want = std::llround(f.sample.tagCount);
    if (pqMath_matchIntByOperator(have, want, f.tagSetCountOperator)) return comSymbMatchContext_matched(c, 0);
    comSymbMatchContext_differs(c, &f.match.matchTagSetCount, 0,
                         comSymbMatch_getUIntScore(static_cast<uint32_t>(have), static_cast<uint32_t>(want), 256),
                         "attached tag sets (%d)", static_cast<int>(want));
}

// Every tag set on the element must appear in the feature's list, ignoring case. The first one
// that does not is reported, with its best case-sensitive similarity to any allowed set, and the
// check ends there. An element with no tag sets matches.
void checkTagSets(COMSYMB_MATCHCONTEXT& c) {
    const auto& f = *c.feature;
    if (!f.match.matchTagSets) return;
    std::vector<std::string> allowed = comSymbMatchTags_splitQuotedList(comSymbMatchContext_field(f.sample.tagSetNames));
    for (const std::string& set : comSymbMatchTags_splitQuotedList(comSymbMatchContext_field(c.element->tagSetNames))) {
        if (contains(allowed, set)) continue;
        int best = 0;
        for (const auto& a : allowed) best = std::max(best, comSymbMatch_getStringScore(set.c_str(), a.c_str(), true));
        comSymbMatchContext_differs(c, &f.match.matchTagSets, 0, best, "tag set (%s)", set.c_str());
        return;
    }
    comSymbMatchContext_matched(c, 0);
}

void checkRequiredTags(COMSYMB_MATCHCONTEXT& c) {
    const auto& f = *c.feature;
    if (!f.match.matchRequiredTags) return;
    std::string required = comSymbMatchContext_field(f.requiredTags);
    size_t b = required.find_first_not_of(" \t");
    required = b == std::string::npos ? "" : required.substr(b, required.find_last_not_of(" \t") - b + 1);
    // An empty requirement or "<NONE>", in any case, is met at once.
    if (required.empty() || sameName(required, "<NONE>")) return comSymbMatchContext_matched(c, 0);
    std::vector<std::string> present = comSymbMatchTags_splitQuotedList(comSymbMatchContext_field(c.element->tagNames));
    std::vector<std::string> wanted;
    bool all = sameName(required, "<ALL>");
    if (all) {
        // Every tag the feature's own sample carries for its tag sets.
        std::vector<std::string> sets = comSymbMatchTags_splitQuotedList(comSymbMatchContext_field(f.sample.tagSetNames));
        for (const auto& t : comSymbMatchTags_splitQuotedList(comSymbMatchContext_field(f.sample.tagNames))) {
            std::string set, tag;
            splitTag(t, set, tag);
            if (contains(sets, set)) wanted.push_back(t);
        }
    } else {
        std::string list = required;
        // Spaces become commas, so required names may be separated by spaces or commas.
        std::replace(list.begin(), list.end(), ' ', ',');
        for (auto& e : comSymbMatchTags_splitQuotedList(list))
            if (!e.empty()) wanted.push_back(e);
    }
    size_t found = 0;
    const std::string* missing = nullptr;
    for (const auto& w : wanted) {
        // Only the first missing tag is remembered, for the message.
        if (contains(present, w)) ++found;
        else if (!missing) missing = &w;
    }
    if (!missing) return comSymbMatchContext_matched(c, 0);
    int partial = 0;
    if (all) {
        // Under "<ALL>", 3 of 4 found gives 75, capped at 99. An empty wanted list has nothing
        // missing and already returned, so the division never sees zero.
        partial = static_cast<int>(std::min<size_t>(99, found * 100 / wanted.size()));
    } else {
        for (const auto& w : wanted)
            partial = std::max(partial, comSymbMatch_getStringScore(w.c_str(), missing->c_str(), true));
    }
    std::string set, tag;
    splitTag(*missing, set, tag);
    comSymbMatchContext_differs(c, &f.match.matchRequiredTags, 0, partial, "required tag missing (%s.%s)", set.c_str(),
                         tag.c_str());
}

// The feature that the element's tag values select must be this one: the element's tag-symbology
// text names it by its full name or by its own name (the last step of the full name).
void checkTagSymbology(COMSYMB_MATCHCONTEXT& c) {
    const auto& f = *c.feature;
    const auto& e = *c.element;
    if (!f.match.matchTagSymbology || e.tagCount <= 0) return;
    std::string named = comSymbMatchContext_field(e.tagSymbology);
    if (named.empty()) return;
    // More than one tag symbology is reported as a difference with a partial of -1.
    if (e.tagSymbologyCount > 1) {
        comSymbMatchContext_differs(c, &f.match.matchTagSymbology, 0, -1, "tag symbology: (%s)",
                             "Multiple tag symbologies defined");
        return;
    }
    // One name (the record keeps the list CSV-quoted).
    std::vector<std::string> names = comSymbMatchTags_splitQuotedList(named);
    if (!names.empty()) named = names.front();
    std::string own = comSymbMatchContext_field(f.name);
    size_t dot = named.rfind('.');
    std::string last = dot == std::string::npos ? named : named.substr(dot + 1);
    // The forest comes from the feature node when it is set. Otherwise it comes from
    // ftmCheck_forest when that returns a non-null pointer.
    PQLIB_SYMBOLOGYFEATURE* forest = gFeatureNode ? forestOf(gFeatureNode) : nullptr;
    if (!forest && ftmCheck_forest()) forest = *ftmCheck_forest();
    if (forest) {
        // The tables are at hand: the named feature must exist and be this one.
        const PQLIB_SYMBOLOGYFEATURE* target = namedFeature(forest, named);
        if (!target) {
            comSymbMatchContext_differs(c, &f.match.matchTagSymbology, 0, -1, "tag feature not found (%s)", named.c_str());
            return;
        }
        // A match is the named feature being this very symbology. Only when no feature node is set
        // does an equal name, ignoring case, also count.
        if (&target->symbology == c.feature || (gFeatureNode == nullptr && sameName(target->symbology.name, own)))
            return comSymbMatchContext_matched(c, 0);
    } else if (sameName(named, own) || sameName(last, own)) {
        return comSymbMatchContext_matched(c, 0);
    }
    // The partial compares the last step of the name, "Main" from "Roads.Main", with the feature's
    // own name, ignoring case.
    comSymbMatchContext_differs(c, &f.match.matchTagSymbology, 0,
                         comSymbMatch_getStringScore(last.c_str(), own.c_str(), false), "tag symbology: (%s)",
                         named.c_str());
}

void checkTagValues(COMSYMB_MATCHCONTEXT& c) {
    const auto& f = *c.feature;
    const auto& e = *c.element;
    if (!f.match.matchTagValues || e.tagCount <= 0) return;
    std::vector<std::string> fNames = comSymbMatchTags_splitQuotedList(comSymbMatchContext_field(f.sample.tagNames));
    std::vector<std::string> fValues = comSymbMatchTags_splitQuotedList(comSymbMatchContext_field(f.sample.tagValues));
    std::vector<std::string> eNames = comSymbMatchTags_splitQuotedList(comSymbMatchContext_field(e.tagNames));
    std::vector<std::string> eValues = comSymbMatchTags_splitQuotedList(comSymbMatchContext_field(e.tagValues));
    // A wildcard level stored on the feature that is not valid falls back to Alternatives.
    PQSTRING_WILDCARD_Level level = pqStringMatch_isValidLevel(f.tagValueWildcard)
                                        ? static_cast<PQSTRING_WILDCARD_Level>(f.tagValueWildcard)
                                        : PQSTRING_WILDCARD_Alternatives;
    bool any = false;
    for (size_t i = 0; i < fNames.size(); ++i) {
        // Names and values pair up by position. A name whose value is empty or absent is not
        // checked.
        if (i >= fValues.size() || fValues[i].empty()) continue;
        any = true;
        std::string set, tag;
        splitTag(fNames[i], set, tag);
        auto it = std::find_if(eNames.begin(), eNames.end(), [&](const std::string& n) { return sameName(n, fNames[i]); });
        if (it == eNames.end()) {
            if (comSymbMatchContext_differs(c, &f.match.matchTagValues, 0, -1, "tag value missing (%s.%s)", set.c_str(),
                                     tag.c_str()))
                return;
            continue;
        }
        size_t at = static_cast<size_t>(it - eNames.begin());
        std::string value = at < eValues.size() ? eValues[at] : "";
        // A numeric value asked for is not met by a text tag, whatever its text.
        char type = at < e.tagTypes.capacity ? e.tagTypes[at] : 0;
        if (type == '0' + HOST_TAG_TEXT && numericValues(fValues[i])) {
            if (comSymbMatchContext_differs(c, &f.match.matchTagValues, 0, -1, "tag type (%s.%s : %s)", set.c_str(),
                                     tag.c_str(), hostTag_typeName(HOST_TAG_TEXT)))
                return;
            continue;
        }
        bool ok = false;
        double number;
        bool numeric = isNumber(value, number);
        // A whole-number value is tried as an alphanumeric range match only when the list is a
        // valid numeric range. Any number left unmatched is then tried as a double within the
        // tolerance, and the wildcard match comes last.
        if (numeric && std::floor(number) == number &&
            pqStringAsList_isValidNumericRange(fValues[i], " \t", ";", true)) {
            long long low, high;
            bool isRange;
            ok = pqStringAsList_matchStringInAlphaNumericRange(value, fValues[i], level, " \t", ";", true, low, high,
                                                               isRange);
        }
        // A value with decimals is tried against the list as a range of doubles.
        if (!ok && numeric)
            ok = comSymb_matchOneDoubleInRange(number, fValues[i], c.errorUors, c.errorScale, c.uorPerMaster, nullptr,
                                               false);
        if (!ok) {
            bool m = false;
            ok = pqStringMatch_withWildcards(m, fValues[i], value, level, true) == PQLIB_SUCCESS && m;
        }
        if (!ok) {
            if (comSymbMatchContext_differs(c, &f.match.matchTagValues, 0,
                                     comSymbMatch_getStringScore(value.c_str(), fValues[i].c_str(), true),
                                     "tag value (%s.%s)", set.c_str(), tag.c_str()))
                return;
            continue;
        }
        char shown = at < e.tagDisplay.capacity ? e.tagDisplay[at] : 0;
        // Any flag other than '1' means off, and a zero flag skips the test. The flag must agree
        // with the tag's display setting in the file's tag-set definition.
        if (shown && (shown == '1') != definedDisplayed(c.model, set, tag)) {
            if (comSymbMatchContext_differs(c, &f.match.matchTagValues, 0, -1, "tag display (%s.%s : %s)", set.c_str(),
                                     tag.c_str(), shown == '1' ? "On" : "Off"))
                return;
        }
    }
    // A single match is booked once some value was checked and a result exists. It is booked even
    // after differences that did not stop the comparison.
    if (any && c.result) comSymbMatchContext_matched(c, 0);
}

bool isComplexComponent(const PQLIB_SYMBOLOGY& e) {
    // The header's flags word is read from two bytes, low byte first.
    uint16_t flags = static_cast<uint16_t>(e.elementHeader[HOST_ELM_OFS_FLAGS] |
                                           (e.elementHeader[HOST_ELM_OFS_FLAGS + 1] << 8));
    return flags & HOST_ELMFLAG_COMPONENT;
}

}  // namespace

void comSymbMatchTags_tags(COMSYMB_MATCHCONTEXT& c) {
    // Tags are skipped when the setting is off or the element is a component of a complex element.
    if (!gSettings.cfg.bCheckAttachedTags || isComplexComponent(*c.element)) return;
    using Check = void (*)(COMSYMB_MATCHCONTEXT&);
    // Each check books its own outcome. A stop after any check prevents the checks after it from
    // running.
    for (Check check : {checkTagSetCount, checkTagSets, checkRequiredTags, checkTagSymbology, checkTagValues}) {
        check(c);
        if (c.stopped) return;
    }
}

void comSymbMatch_itemTypes(COMSYMB_MATCHCONTEXT& c) {
    const auto& f = *c.feature;
    std::string want = comSymbMatchContext_field(f.sample.itemTypes);
    // With the setting off, the toggle off or nothing wanted, nothing is booked.
    if (!gSettings.cfg.bCheckItemTypes || !f.match.matchItemTypes || want.empty()) return;
    std::string have = comSymbMatchContext_field(c.element->itemTypes);
    if (want == have) return comSymbMatchContext_matched(c, 0);
    // The element's properties by key.
    std::vector<std::pair<std::string, std::string>> props;
    size_t start = 0;
    while (start < have.size()) {
        size_t end = have.find('\n', start);
        if (end == std::string::npos) end = have.size();
        std::string line = have.substr(start, end - start);
        start = end + 1;
        size_t eq = line.find('=');
        // Lines without "=" are ignored, and the value is everything after the first "=".
        if (eq != std::string::npos) props.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    size_t from = 0;
    while (from <= want.size()) {
        size_t end = want.find(';', from);
        if (end == std::string::npos) end = want.size();
        std::string entry = want.substr(from, end - from);
        from = end + 1;
        std::vector<std::string> fields = comSymbMatchTags_splitQuotedList(entry);
        // An entry lists three key parts, a required flag, a wildcard level and then patterns.
        // Entries with fewer than three fields are ignored. Parts "My.Lib", "T" and "P" give the
        // key "My..Lib.T.P".
        if (fields.size() < 3) continue;
        std::string key = comSymbMatchTags_itemTypeKeyPart(fields[0]) + "." + comSymbMatchTags_itemTypeKeyPart(fields[1]) + "." +
                          comSymbMatchTags_itemTypeKeyPart(fields[2]);
        bool required = fields.size() > 3 && fields[3] == "1";
        int level = fields.size() > 4 ? std::atoi(fields[4].c_str()) : PQSTRING_WILDCARD_Alternatives;
        if (!pqStringMatch_isValidLevel(level)) level = PQSTRING_WILDCARD_Alternatives;
        std::string patterns;
        // The patterns were split at commas, so they are joined back with commas for the list
        // match.
        for (size_t i = 5; i < fields.size(); ++i) patterns += (i > 5 ? "," : "") + fields[i];
        auto it = std::find_if(props.begin(), props.end(), [&](const auto& p) { return sameName(p.first, key); });
        bool ok;
        if (it == props.end()) {
            // An absent property fails only when the entry marks it required with "1".
            if (!required) continue;
            ok = false;
        } else if (patterns.empty()) {
            ok = true;
        } else {
            bool m = false;
            int where = -1;
            ok = pqStringAsList_matchWithWildcards(m, where, patterns, it->second,
                                                   static_cast<PQSTRING_WILDCARD_Level>(level), " \t", ",", true) ==
                     PQLIB_SUCCESS &&
                 m;
        }
        if (ok) {
            // Each entry that is met books one unit and 100 points directly, not through
            // comSymbMatchContext_matched.
            comSymbMatchScore_book(c.score, 1, 0, 100);
            continue;
        }
        if (comSymbMatchContext_differs(c, &f.match.matchItemTypes, 0, -1, "item type (%s)", key.c_str())) return;
    }
}
