/*
 * Command tables are kept as trees of words, which are declared per task and later loaded as
 * roots. hostKeyin_parse walks these trees to turn a keyin into a 64-bit command number: the table
 * number sits in the top byte, followed by one byte per word level holding the word's index plus
 * one. Sub-tables are referred to by number and checked only at load time. hostKeyin_commandWords
 * reverses the encoding. hostKeyin_following walks the same trees, together with the host's own
 * keywords, to answer completion and help. All state lives in two function-local statics.
 */
#include "host/hostKeyinTable.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "host/hostMsg.h"
#include "host/hostStatus.h"
#include "host/hostText.h"

namespace {

// 255 is the most a byte can hold, since it stores the word index plus one (1 to 255).
constexpr int kMaxWordsPerLevel = 255;
// Seven index bytes are left under the table number, so at most seven word levels can be encoded.
constexpr int kMaxDepth = 7;  // bytes 6 down to 0 below the table number

struct Table {
    std::string task;
    std::string name;
    int number = 0;
    std::vector<HostKeyinWord> words;
    // A root that is a command runs with no further words; declareTable also sets this for a table
    // that has no words.
    bool rootIsCommand = false;
    std::string description;
    bool loaded = false;
    // Gives the order in which tables were loaded: the earliest-loaded root wins when tables from
    // several tasks share a name.
    unsigned long loadOrder = 0;
};

struct Tables {
    std::vector<Table> all;
    unsigned long nextLoadOrder = 1;
};

Tables& tables() {
    static Tables t;
    return t;
}

// The host's own keywords by owner, in the order the owners first described them.
std::vector<std::pair<std::string, std::vector<HostKeyinWord>>>& hostWords() {
    static std::vector<std::pair<std::string, std::vector<HostKeyinWord>>> w;
    return w;
}


bool hasBlank(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return hostText_isBlank(c); });
}

Table* findTable(const std::string& task, int number) {
    for (auto& t : tables().all)
        if (t.task == task && t.number == number) return &t;
    return nullptr;
}

Table* findTableByName(const std::string& task, const std::string& name) {
    for (auto& t : tables().all)
        if (t.task == task && hostText_equalNoCase(t.name, name)) return &t;
    return nullptr;
}

bool checkWords(const std::vector<HostKeyinWord>& words, int depth, const std::string& table,
                std::string& error) {
    // An empty level is always valid, including a leaf's empty sub-word list.
    if (words.empty()) return true;
    // declareTable starts at depth 1, so a table may nest words seven levels deep.
    if (depth > kMaxDepth) {
        error = "Command table \"" + table + "\": words nested deeper than " +
                std::to_string(kMaxDepth) + " levels under \"" + words.front().text + "\"";
        return false;
    }
    if (static_cast<int>(words.size()) > kMaxWordsPerLevel) {
        error = "Command table \"" + table + "\": more than " + std::to_string(kMaxWordsPerLevel) +
                " words at one level (first \"" + words.front().text + "\")";
        return false;
    }
    for (size_t i = 0; i < words.size(); ++i) {
        const auto& w = words[i];
        if (w.text.empty() || hasBlank(w.text)) {
            error = "Command table \"" + table + "\": invalid keyin word \"" + w.text + "\"";
            return false;
        }
        for (size_t j = 0; j < i; ++j)
            if (hostText_equalNoCase(words[j].text, w.text)) {
                error = "Command table \"" + table + "\": keyin word \"" + w.text +
                        "\" declared twice at one level";
                return false;
            }
        // A sub-table number must fit the top byte of a command number, just as a table number
        // must.
        if (w.subTable != 0 && (w.subTable < 1 || w.subTable > 255)) {
            error = "Command table \"" + table + "\": word \"" + w.text +
                    "\" has sub-table number " + std::to_string(w.subTable) +
                    " outside 1-255";
            return false;
        }
        // A word may continue in only one place: either its own sub-words or a sub-table.
        if (w.subTable != 0 && !w.subWords.empty()) {
            error = "Command table \"" + table + "\": word \"" + w.text +
                    "\" has both sub-words and a sub-table";
            return false;
        }
        if (!checkWords(w.subWords, depth + 1, table, error)) return false;
    }
    return true;
}

// Every sub-table a table refers to, directly or through other sub-tables, must be declared.
bool checkSubTables(const Table& table, std::set<int>& seen, std::string& error,
                    const std::string& loading) {
    // The seen set breaks loops between sub-tables and also avoids checking a shared sub-table
    // twice.
    if (!seen.insert(table.number).second) return true;
    std::vector<const std::vector<HostKeyinWord>*> pending{&table.words};
    while (!pending.empty()) {
        const auto* words = pending.back();
        pending.pop_back();
        for (const auto& w : *words) {
            if (w.subTable != 0) {
                const Table* sub = findTable(table.task, w.subTable);
                if (!sub) {
                    error = "Command table \"" + loading + "\" refers to undeclared sub-table " +
                            std::to_string(w.subTable);
                    return false;
                }
                if (!checkSubTables(*sub, seen, error, loading)) return false;
            }
            // Inline sub-words go on an explicit stack, while sub-tables are checked by recursion
            // with the same seen set.
            pending.push_back(&w.subWords);
        }
    }
    return true;
}

bool takesHandler(const HostKeyinWord& w) {
    // A word is a command when it is flagged as one, or when it is a leaf with nothing below it.
    return w.command || (w.subWords.empty() && w.subTable == 0);
}

enum class Match { None, One, Ambiguous };

// Index (from 0) of the word that the typed text names: an equal word, else the one word it
// abbreviates.
Match matchWord(const std::vector<HostKeyinWord>& words, const std::string& typed, size_t& index) {
    // An exact match wins over abbreviations. With words "of" and "office", typing "of" picks
    // "of", "off" picks "office", and "o" is ambiguous.
    for (size_t i = 0; i < words.size(); ++i)
        if (hostText_equalNoCase(words[i].text, typed)) {
            index = i;
            return Match::One;
        }
    int found = 0;
    for (size_t i = 0; i < words.size(); ++i)
        if (hostText_startsWithNoCase(words[i].text, typed)) {
            if (found++ == 0) index = i;
        }
    if (found == 0) return Match::None;
    return found == 1 ? Match::One : Match::Ambiguous;
}

std::vector<const Table*> loadedRoots(const std::string* onlyTask) {
    std::vector<const Table*> roots;
    for (const auto& t : tables().all)
        if (t.loaded && (!onlyTask || t.task == *onlyTask)) roots.push_back(&t);
    // The ordering makes the search for an equal root name find the earliest-loaded table first.
    std::sort(roots.begin(), roots.end(),
              [](const Table* a, const Table* b) { return a->loadOrder < b->loadOrder; });
    return roots;
}

// Finds the words that lead from a loaded root of the task to the first word attaching the
// sub-table `number`; true when found.
bool pathToSubTable(const std::vector<HostKeyinWord>& words, int number, std::string& path,
                    std::set<const void*>& seen, const std::string& task) {
    // The seen set is keyed by word list address, which ends loops through sub-tables. path
    // changes only when a search succeeds.
    if (!seen.insert(&words).second) return false;
    for (const auto& w : words) {
        if (w.subTable == number) {
            path += " " + w.text;
            return true;
        }
        std::string sub = path + " " + w.text;
        if (pathToSubTable(w.subWords, number, sub, seen, task)) {
            path = sub;
            return true;
        }
        if (w.subTable != 0) {
            const Table* t = findTable(task, w.subTable);
            if (t && pathToSubTable(t->words, number, sub, seen, task)) {
                path = sub;
                return true;
            }
        }
    }
    return false;
}

}  // namespace

int hostKeyin_declareTable(const std::string& name, int tableNumber,
                           const std::vector<HostKeyinWord>& words,
                           const HostKeyinTableOptions& options) {
    std::string error;
    if (name.empty() || hasBlank(name))
        error = "Invalid command table name \"" + name + "\"";
    else if (tableNumber < 1 || tableNumber > 255)
        error = "Command table \"" + name + "\": number " + std::to_string(tableNumber) +
                " outside 1-255";
    else if (findTableByName(options.task, name))
        error = "Command table \"" + name + "\" is already declared";
    else if (findTable(options.task, tableNumber))
        error = "Command table \"" + name + "\": number " + std::to_string(tableNumber) +
                " is already used by \"" + findTable(options.task, tableNumber)->name + "\"";
    else
        checkWords(words, 1, name, error);
    if (!error.empty()) {
        hostMsg_error(error);
        return HOST_ERROR;
    }
    Table t;
    t.task = options.task;
    t.name = name;
    t.number = tableNumber;
    t.words = words;
    // A table with no words can only be a command, since nothing can follow its name.
    t.rootIsCommand = options.rootIsCommand || words.empty();
    t.description = options.description;
    tables().all.push_back(std::move(t));
    return HOST_SUCCESS;
}

int hostKeyin_loadCommandTable(const std::string& name, const std::string& task) {
    Table* t = findTableByName(task, name);
    if (!t) {
        hostMsg_error("Command table \"" + name + "\" is not declared");
        return HOST_ERROR;
    }
    // Loading twice is a no-op and keeps the first load order.
    if (t->loaded) return HOST_SUCCESS;
    std::set<int> seen;
    std::string error;
    if (!checkSubTables(*t, seen, error, t->name)) {
        hostMsg_error(error);
        return HOST_ERROR;
    }
    t->loaded = true;
    // A failed sub-table check leaves the table unloaded, and it takes no load order.
    t->loadOrder = tables().nextLoadOrder++;
    return HOST_SUCCESS;
}

bool hostKeyin_isTableLoaded(const std::string& name, const std::string& task) {
    const Table* t = findTableByName(task, name);
    return t && t->loaded;
}

HostKeyinParse hostKeyin_parse(const std::string& keyin, const std::string* onlyTask,
                               bool abbreviatedRoot) {
    HostKeyinParse r;
    r.status = HOST_ERROR;
    std::vector<HostTextToken> tokens = hostText_tokenize(keyin);
    // An empty keyin leaves known false and status HOST_ERROR, just like a first word that names
    // no table.
    if (tokens.empty()) return r;

    // The root word.
    const Table* root = nullptr;
    auto roots = loadedRoots(onlyTask);
    for (const Table* t : roots)
        if (hostText_equalNoCase(t->name, tokens[0].text)) {
            root = t;
            break;
        }
    if (!root && abbreviatedRoot) {
        std::vector<const Table*> hits;
        // Hits are de-duplicated by name, so same-named tables from different tasks count once,
        // and the earliest-loaded one is used.
        for (const Table* t : roots)
            if (hostText_startsWithNoCase(t->name, tokens[0].text) &&
                std::none_of(hits.begin(), hits.end(),
                             [&](const Table* h) { return hostText_equalNoCase(h->name, t->name); }))
                hits.push_back(t);
        if (hits.size() > 1) {
            // Marked known so that the caller shows this error instead of trying the host's
            // keyins.
            r.known = true;
            r.error = "Ambiguous keyin word \"" + tokens[0].text + "\"";
            return r;
        }
        if (hits.size() == 1) root = hits[0];
    }
    if (!root) return r;
    r.known = true;
    r.task = root->task;
    r.words = root->name;

    // Example: in table 3, words 2 then 1 give 0x0302010000000000. If word 2 attaches sub-table 7
    // and word 4 of table 7 follows, the result is 0x0704000000000000.
    std::uint64_t number = static_cast<std::uint64_t>(root->number) << 56;
    int shift = 48;
    const std::vector<HostKeyinWord>* children = &root->words;
    bool isCommand = root->rootIsCommand;
    int restartWith = 0;
    size_t next = 1;
    for (; next < tokens.size(); ++next) {
        if (children->empty()) break;  // a leaf: the rest is its argument
        size_t index = 0;
        Match m = matchWord(*children, tokens[next].text, index);
        if (m == Match::Ambiguous) {
            r.error = "Ambiguous keyin word \"" + tokens[next].text + "\"";
            return r;
        }
        if (m == Match::None) {
            // A word that is a command turns an unmatched word into the start of its argument,
            // instead of an error.
            if (isCommand) break;
            r.error = "Unknown keyin word \"" + tokens[next].text + "\"";
            return r;
        }
        const HostKeyinWord& w = (*children)[index];
        if (restartWith != 0) {
            // The first word matched inside a sub-table: numbering starts again with the
            // sub-table's number in the top byte.
            number = static_cast<std::uint64_t>(restartWith) << 56;
            shift = 48;
            restartWith = 0;
        }
        number |= static_cast<std::uint64_t>(index + 1) << shift;
        shift -= 8;
        r.words += " " + w.text;
        isCommand = takesHandler(w);
        // The restart happens only when a further word matches. A keyin that ends on the attaching
        // word keeps the parent's number.
        if (w.subTable != 0) {
            const Table* sub = findTable(root->task, w.subTable);
            if (!sub) {  // only possible if tables were forgotten after loading
                r.error = "Command table " + std::to_string(w.subTable) + " is not declared";
                return r;
            }
            children = &sub->words;
            restartWith = sub->number;
        } else {
            children = &w.subWords;
        }
    }
    if (!isCommand) {
        r.error = "Incomplete keyin \"" + r.words + "\"";
        return r;
    }
    // The argument is cut from the original text, so its spacing and quotes are kept; only
    // trailing blanks are trimmed.
    if (next < tokens.size()) r.rest = keyin.substr(tokens[next].start);
    while (!r.rest.empty() && hostText_isBlank(r.rest.back())) r.rest.pop_back();
    r.number = number;
    r.status = HOST_SUCCESS;
    return r;
}

// 0 can never be a valid command number, because table numbers start at 1.
std::uint64_t hostKeyin_commandNumber(const std::string& words, const std::string& task) {
    HostKeyinParse p = hostKeyin_parse(words, &task);
    return p.status == HOST_SUCCESS ? p.number : 0;
}

std::string hostKeyin_commandWords(std::uint64_t number, const std::string& task) {
    int tableNumber = static_cast<int>(number >> 56);
    const Table* table = findTable(task, tableNumber);
    if (!table) return "";
    std::string prefix;
    // A loaded table is spelled with its own name. A table used only as a sub-table is spelled
    // with the words that lead to it from the first loaded root that reaches it.
    if (table->loaded) {
        prefix = table->name;
    } else {
        bool found = false;
        for (const Table* root : loadedRoots(&task)) {
            std::string path = root->name;
            std::set<const void*> seen;
            if (pathToSubTable(root->words, tableNumber, path, seen, task)) {
                prefix = path;
                found = true;
                break;
            }
        }
        if (!found) return "";
    }
    std::string words = prefix;
    const std::vector<HostKeyinWord>* children = &table->words;
    bool isCommand = table->rootIsCommand;
    int shift = 48;
    for (; shift >= 0; shift -= 8) {
        unsigned index = static_cast<unsigned>((number >> shift) & 0xFF);
        // A zero byte ends the words, so every byte below it must be zero too.
        if (index == 0) break;
        if (index > children->size()) return "";
        const HostKeyinWord& w = (*children)[index - 1];
        words += " " + w.text;
        isCommand = takesHandler(w);
        if (w.subTable != 0) {
            // A number never continues below a word that attaches a sub-table.
            children = nullptr;
            // Moves shift onto the byte below the attaching word, so the check after the loop
            // requires all lower bytes to be zero.
            shift -= 8;
            break;
        }
        children = &w.subWords;
    }
    // Everything below the last word must be zero.
    if (shift >= 0 && (number & ((std::uint64_t{1} << (shift + 8)) - 1)) != 0) return "";
    // Words that stop on a non-command word name no command and give "".
    return isCommand ? words : "";
}

std::string hostKeyin_formatNumber(std::uint64_t number) {
    char buf[24];
    // The number is written as 0x followed by exactly 16 upper-case hex digits, as in the
    // dispatcher's "No handler for command" message.
    std::snprintf(buf, sizeof buf, "0x%016llX", static_cast<unsigned long long>(number));
    return buf;
}

namespace {

HostKeyinChoice choiceOf(const HostKeyinWord& w) {
    HostKeyinChoice c;
    c.word = w.text;
    c.description = w.description;
    c.command = takesHandler(w);
    // more is true whenever words could follow, whether as inline sub-words or through a
    // sub-table.
    c.more = !w.subWords.empty() || w.subTable != 0;
    return c;
}

bool hasChoice(const std::vector<HostKeyinChoice>& choices, const std::string& word) {
    return std::any_of(choices.begin(), choices.end(),
                       [&](const HostKeyinChoice& c) { return hostText_equalNoCase(c.word, word); });
}

// A host keyword named by the first typed word: the word itself in any case, or for a "key="
// keyword the key with its value joined to it.  *withValue tells the latter.
const HostKeyinWord* findHostWord(const std::string& typed, bool* withValue) {
    *withValue = false;
    for (const auto& [owner, words] : hostWords())
        for (const auto& w : words) {
            // A keyword ending in '=' matches any typed word that begins with it. For example,
            // "lv=KE" matches "lv=", and the rest of that word is its value.
            if (!w.text.empty() && w.text.back() == '=' && hostText_startsWithNoCase(typed, w.text)) {
                *withValue = true;
                return &w;
            }
            if (hostText_equalNoCase(w.text, typed)) return &w;
        }
    return nullptr;
}

}  // namespace

HostKeyinFollow hostKeyin_following(const std::vector<std::string>& typed) {
    HostKeyinFollow r;
    auto roots = loadedRoots(nullptr);
    // With nothing typed, the choices are loaded root names (earliest-loaded first) followed by
    // host keywords, each name listed once regardless of case.
    if (typed.empty()) {
        r.matched = true;
        for (const Table* t : roots) {
            if (hasChoice(r.choices, t->name)) continue;
            r.choices.push_back({t->name, t->description, t->rootIsCommand, !t->words.empty()});
        }
        for (const auto& [owner, words] : hostWords())
            for (const auto& w : words)
                if (!hasChoice(r.choices, w.text)) r.choices.push_back(choiceOf(w));
        return r;
    }

    // The first word, in the dispatcher's order.
    const Table* root = nullptr;
    for (const Table* t : roots)
        if (hostText_equalNoCase(t->name, typed[0])) {
            root = t;
            break;
        }
    const HostKeyinWord* hostWord = nullptr;
    bool withValue = false;
    // Host keywords are tried only after an exact root name, and abbreviated root names only after
    // host keywords.
    if (!root) hostWord = findHostWord(typed[0], &withValue);
    if (!root && !hostWord) {
        std::vector<const Table*> hits;
        for (const Table* t : roots)
            if (hostText_startsWithNoCase(t->name, typed[0]) &&
                std::none_of(hits.begin(), hits.end(),
                             [&](const Table* h) { return hostText_equalNoCase(h->name, t->name); }))
                hits.push_back(t);
        if (hits.size() > 1) {
            r.error = "Ambiguous keyin word \"" + typed[0] + "\"";
            return r;
        }
        if (hits.empty()) {
            r.error = "Unknown keyin word \"" + typed[0] + "\"";
            return r;
        }
        root = hits[0];
    }

    const std::vector<HostKeyinWord>* children = nullptr;
    std::string task;
    if (root) {
        r.words = root->name;
        children = &root->words;
        r.command = root->rootIsCommand;
        task = root->task;
    } else {
        r.words = hostWord->text;
        children = &hostWord->subWords;
        r.command = takesHandler(*hostWord);
        // The value is already joined to the keyword, so anything that follows is its argument.
        if (withValue) r.argument = true;
    }
    for (size_t i = 1; i < typed.size() && !r.argument; ++i) {
        if (children->empty()) {
            r.argument = true;
            break;
        }
        size_t index = 0;
        Match m = matchWord(*children, typed[i], index);
        if (m == Match::Ambiguous) {
            r.error = "Ambiguous keyin word \"" + typed[i] + "\"";
            return r;
        }
        if (m == Match::None) {
            if (r.command) {
                r.argument = true;
                break;
            }
            r.error = "Unknown keyin word \"" + typed[i] + "\"";
            return r;
        }
        const HostKeyinWord& w = (*children)[index];
        r.words += " " + w.text;
        r.command = takesHandler(w);
        children = &w.subWords;
        // Host keywords have no task, so sub-tables are followed only below table roots.
        if (w.subTable != 0 && root) {
            const Table* sub = findTable(task, w.subTable);
            if (sub) children = &sub->words;
        }
    }
    r.matched = true;
    // After the last word of a keyin only its argument can follow.
    if (children->empty() && (r.command || withValue)) r.argument = true;
    if (!r.argument)
        for (const auto& w : *children) r.choices.push_back(choiceOf(w));
    return r;
}

void hostKeyin_describeHostKeyins(const std::string& owner, const std::vector<HostKeyinWord>& words) {
    auto& all = hostWords();
    auto it = std::find_if(all.begin(), all.end(), [&](const auto& e) { return e.first == owner; });
    // An empty word list removes the owner's keywords instead of storing an empty entry.
    if (words.empty()) {
        if (it != all.end()) all.erase(it);
        return;
    }
    if (it != all.end())
        it->second = words;
    else
        all.emplace_back(owner, words);
}

void hostKeyin_forgetTables(const std::string& task) {
    auto& all = tables().all;
    // Only the tables are forgotten here. Handlers and queued entries for the task are kept
    // elsewhere.
    all.erase(std::remove_if(all.begin(), all.end(), [&](const Table& t) { return t.task == task; }),
              all.end());
}

void hostKeyin_resetTables() {
    tables().all.clear();
    // Load order restarts at 1, as it does at a new session.
    tables().nextLoadOrder = 1;
}
