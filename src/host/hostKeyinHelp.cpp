/*
 * Tab completion, the '?' help and the text of the "help" keyin are all built from
 * hostKeyin_following, which answers what may follow the whole words typed so far. The text before
 * the cursor is first split into whole words and the word being typed, and the choices are then
 * filtered by that word's prefix. When gOnlyHandled is on, following() also drops every choice
 * from which no handler can be reached. It finds these by parsing each candidate keyin, and by
 * walking deeper words up to a fixed depth. No state is kept between calls except that switch.
 */
#include "host/hostKeyinHelp.h"

#include <vector>

#include "host/hostKeyin.h"
#include "host/hostKeyinTable.h"
#include "host/hostStatus.h"
#include "host/hostText.h"

namespace {

// On by default, so every call filters out words that lead to no handler until
// hostKeyinHelp_offerOnlyHandled(false) turns the filter off.
bool gOnlyHandled = true;

// Whether the keyin `words` + the choice runs something: a table's command with a handler, a
// host keyword (answered by the host itself), or a word after which such a keyin follows.
bool runsSomething(const std::vector<std::string>& words, const HostKeyinChoice& choice, int depth) {
    std::vector<std::string> with = words;
    with.push_back(choice.word);
    // A word that is itself a command is tested by parsing the whole keyin, exactly as the
    // dispatcher would.
    if (choice.command) {
        std::string text;
        for (const std::string& w : with) text += (text.empty() ? "" : " ") + w;
        HostKeyinParse p = hostKeyin_parse(text);
        // A parse that finds no table root is a host keyword, which the host answers itself, so it
        // counts as running something; a table command counts only when a handler is registered
        // for its number.
        if (!p.known || (p.status == HOST_SUCCESS && hostKeyin_hasHandler(p.number, p.task))) return true;
    }
    // The depth cap stops the search on sub-tables that refer to each other in a loop.
    if (!choice.more || depth > 16) return false;
    HostKeyinFollow next = hostKeyin_following(with);
    if (!next.matched) return false;
    for (const HostKeyinChoice& c : next.choices)
        if (runsSomething(with, c, depth + 1)) return true;
    return false;
}

// The words that may follow the typed ones, less those that lead to no handler.
HostKeyinFollow following(const std::vector<std::string>& words) {
    HostKeyinFollow f = hostKeyin_following(words);
    // An unmatched result is passed on unfiltered so that its error still reaches the caller.
    if (!gOnlyHandled || !f.matched) return f;
    std::vector<HostKeyinChoice> kept;
    for (const HostKeyinChoice& c : f.choices)
        if (runsSomething(words, c, 0)) kept.push_back(c);
    f.choices = std::move(kept);
    return f;
}

// The text before the cursor split into the whole words typed and the word being typed ("" after
// a blank), with where that word starts.
struct Typed {
    std::vector<std::string> whole;
    std::string partial;
    size_t partialStart = 0;
};

Typed split(const std::string& before) {
    Typed t;
    std::vector<HostTextToken> tokens = hostText_tokenize(before);
    // A trailing blank means the last token is finished. For example, "of " gives whole ["of"],
    // partial "" at 3, while "of A" gives whole ["of"], partial "A" at 3.
    bool atBlank = before.empty() || hostText_isBlank(before.back());
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (i + 1 == tokens.size() && !atBlank) {
            t.partial = tokens[i].text;
            t.partialStart = tokens[i].start;
        } else {
            t.whole.push_back(tokens[i].text);
        }
    }
    if (atBlank) t.partialStart = before.size();
    return t;
}

std::string listChoices(const std::vector<HostKeyinChoice>& choices, const std::string& prefix) {
    std::vector<std::string> words, notes;
    for (const auto& c : choices) {
        // Comparing against an empty prefix keeps every choice.
        if (!hostText_startsWithNoCase(c.word, prefix)) continue;
        words.push_back(c.word);
        notes.push_back(c.description);
    }
    return hostConsole_formatList(words, notes);
}

}  // namespace

HostConsoleCandidates hostKeyinHelp_complete(const std::string& before) {
    HostConsoleCandidates c;
    Typed t = split(before);
    c.start = t.partialStart;
    HostKeyinFollow f = following(t.whole);
    // Inside an argument, or after a word that matches nothing, no candidates are offered, and
    // start still marks where the word begins.
    if (!f.matched || f.argument) return c;
    for (const auto& choice : f.choices) {
        if (!hostText_startsWithNoCase(choice.word, t.partial)) continue;
        c.words.push_back(choice.word);
        c.notes.push_back(choice.description);
        // A word ending in '=' takes its value directly after it, so the console must not add a
        // blank.
        c.joined.push_back(!choice.word.empty() && choice.word.back() == '=');
    }
    return c;
}

bool hostKeyinHelp_describe(const std::string& before, std::string* text) {
    Typed t = split(before);
    HostKeyinFollow f = following(t.whole);
    if (!f.matched) {
        *text = f.error + "\n";
        return true;
    }
    if (f.argument) return false;
    if (!t.partial.empty()) {
        // A partial word that is already the start of an argument ("lv=KE", text after a
        // command) takes '?' as text; one that is a word itself is shown with its help.
        std::vector<std::string> all = t.whole;
        all.push_back(t.partial);
        HostKeyinFollow g = hostKeyin_following(all);
        bool isChoice = false;
        for (const auto& c : f.choices) isChoice = isChoice || hostText_equalNoCase(c.word, t.partial);
        // Typed text that parses into an argument, and is not itself one of the offered words,
        // makes '?' part of the argument.
        if (g.matched && g.argument && !isChoice) return false;
    }
    std::string list = listChoices(f.choices, t.partial);
    std::string where = t.whole.empty() ? std::string("First words") : "After " + f.words;
    if (!t.partial.empty()) {
        if (list.empty()) {
            *text = where + ": no keyin word starts with \"" + t.partial + "\"\n";
            return true;
        }
        *text = where + ", starting with \"" + t.partial + "\":\n" + list;
        return true;
    }
    *text = where + ":\n" + list;
    // This hint appears only when the typed words already form a command; with no further words
    // possible, the rest of the line becomes its argument.
    if (f.command && !t.whole.empty()) {
        *text += f.choices.empty() ? "  (Enter runs " + f.words + "; any further text is its argument)\n"
                                   : "  (Enter runs " + f.words + " itself)\n";
    }
    return true;
}

void hostKeyinHelp_offerOnlyHandled(bool on) { gOnlyHandled = on; }

std::string hostKeyinHelp_usage(const std::string& words) {
    std::string w = hostText_trim(words);
    if (!w.empty()) {
        std::string text;
        // The appended blank makes every given word whole, so describe lists what follows them. A
        // false result means the words already reach an argument.
        if (!hostKeyinHelp_describe(w + " ", &text)) text = "\"" + w + "\" is a whole keyin: the rest of the line is its argument\n";
        return text;
    }
    return "Type a keyin and press Enter; words may be shortened while they stay unique, in any case.\n"
           "  Tab        completes the word being typed, or lists the words it may become\n"
           "  ?          lists the words that may come next, each with what it does\n"
           "             (? alone lists the first words)\n"
           "  help WORDS lists the words that may follow WORDS, as ? does\n"
           "  Up, Down   recall earlier keyins (kept from session to session); Ctrl-R searches them\n"
           "  exit, quit end the session\n";
}
