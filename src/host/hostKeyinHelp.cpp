#include "host/hostKeyinHelp.h"

#include <vector>

#include "host/hostKeyinTable.h"
#include "host/hostText.h"

namespace {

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
    HostKeyinFollow f = hostKeyin_following(t.whole);
    if (!f.matched || f.argument) return c;
    for (const auto& choice : f.choices) {
        if (!hostText_startsWithNoCase(choice.word, t.partial)) continue;
        c.words.push_back(choice.word);
        c.notes.push_back(choice.description);
        c.joined.push_back(!choice.word.empty() && choice.word.back() == '=');
    }
    return c;
}

bool hostKeyinHelp_describe(const std::string& before, std::string* text) {
    Typed t = split(before);
    HostKeyinFollow f = hostKeyin_following(t.whole);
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
    if (f.command && !t.whole.empty()) {
        *text += f.choices.empty() ? "  (Enter runs " + f.words + "; any further text is its argument)\n"
                                   : "  (Enter runs " + f.words + " itself)\n";
    }
    return true;
}

std::string hostKeyinHelp_usage(const std::string& words) {
    std::string w = hostText_trim(words);
    if (!w.empty()) {
        std::string text;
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
