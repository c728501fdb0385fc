/*
 * Tests the store behind scripted dialogs, which loads answers from a file or from text given a
 * name. The store keeps entries in file order with their line numbers, matches patterns against an
 * id or a text, and uses each entry once. It also tests the helpers that split a toggle marker off
 * an answer, unquote text, and cut a form answer into field=value pairs and a closing button. The
 * store is shared between tests, so each test that loads it clears it at the end.
 */
#include <gtest/gtest.h>

#include "host/hostStatus.h"
#include "host/hostUiAnswers.h"
#include "support/testSupport.h"

namespace {

// Wraps a pattern in a one-line answers text so the real loader parses it; each successful load
// replaces the store, which is why entry 0 is always the new pattern.
HostUiAnswer patternOf(const std::string& line) {
    std::string error;
    EXPECT_EQ(hostUiAnswers_loadText(line + " => x\n", "p.txt", &error), HOST_SUCCESS) << error;
    return hostUiAnswers_all().at(0);
}

}  // namespace

TEST(HostUiAnswers, FixtureLoadsInFileOrderWithLineNumbers) {
    std::string error;
    ASSERT_EQ(hostUiAnswers_load(kltest::dataPath("ui/answers.txt"), &error), HOST_SUCCESS) << error;
    const auto& all = hostUiAnswers_all();
    ASSERT_EQ(all.size(), 9u);
    EXPECT_EQ(all[0].patternText, "main.otherVersion");
    EXPECT_EQ(all[0].answer, "2 +toggle");
    EXPECT_EQ(all[0].line, 4);
    EXPECT_EQ(all[4].line, 10);
    EXPECT_EQ(all[7].answer, "user=jdoe; password=\"p;w d\"; standard=Civil; autologin=on");
    hostUiAnswers_clear();
}

// Without '*' a pattern must equal the text, case included; '*' matches any run, none too; pieces
// must occur in order; a backslash escapes '*' and writes '\n'; a quoted pattern may hold "=>" and
// keeps its blanks.
TEST(HostUiAnswers, PatternsMatchIdsAndTexts) {
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    } cases[] = {
        {"main.otherVersion", "main.otherVersion", true},
        {"main.otherVersion", "main.otherversion", false},  // exact means exact case
        {"main.*", "main.otherVersion", true},
        {"*Version", "main.otherVersion", true},
        {"a*b*c", "a-x-b-y-c", true},
        {"a*b*c", "a-x-c-y-b", false},
        {"ab*ba", "aba", false},  // the two ends may not overlap
        {"*", "", true},
        {"Retry \\*", "Retry *", true},
        {"Retry \\*", "Retry now", false},
        {"Line one\\nLine two", "Line one\nLine two", true},
        {"\"Go => on?\"", "Go => on?", true},
        {"\"  spaced \"", "  spaced ", true},
    };
    for (const auto& c : cases) {
        HostUiAnswer a = patternOf(c.pattern);
        EXPECT_EQ(hostUiAnswers_patternMatches(a, c.text), c.matches) << c.pattern << " vs " << c.text;
    }
    hostUiAnswers_clear();
}

// A failed load reports "file:line: reason" and keeps the answers loaded before it, so "keep"
// survives every bad case and the unreadable file.
TEST(HostUiAnswers, BadLinesNameFileAndLineAndKeepEarlierAnswers) {
    std::string error;
    ASSERT_EQ(hostUiAnswers_loadText("keep => Yes\n", "good.txt", &error), HOST_SUCCESS);
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"# fine\nq1 Yes\n", "bad.txt:2: no \"=>\" between the question and its answer"},
        {" => Yes\n", "bad.txt:1: no question id or text before \"=>\""},
        {"\"\" => Yes\n", "bad.txt:1: no question id or text before \"=>\""},
        {"\"open pattern => Yes\n", "bad.txt:1: the question's quoted pattern is not closed"},
        {"\"quoted\" Yes\n", "bad.txt:1: no \"=>\" between the question and its answer"},
        {"q => \"open answer\n", "bad.txt:1: the answer's quoted text is not closed"},
        {"q1 => Yes\r\nq2 => [Skip]\r\n",
         "bad.txt:2: unknown answer [Skip] (known: [OK], [Cancel], [Default])"},
    };
    // The CRLF case shows lines are still counted with '\r\n' ends and that only the three bracket
    // keywords are known.
    for (const auto& c : cases) {
        error.clear();
        EXPECT_EQ(hostUiAnswers_loadText(c.text, "bad.txt", &error), HOST_ERROR) << c.text;
        EXPECT_EQ(error, c.error);
        ASSERT_EQ(hostUiAnswers_all().size(), 1u);
        EXPECT_EQ(hostUiAnswers_all()[0].patternText, "keep");
    }
    EXPECT_EQ(hostUiAnswers_load("/nonexistent/answers.txt", &error), HOST_ERROR);
    EXPECT_EQ(error, "/nonexistent/answers.txt: the answers file cannot be read");
    EXPECT_EQ(hostUiAnswers_all().size(), 1u);
    hostUiAnswers_clear();
}

// Answers for an id come out in file order and are marked used; once the id has none left, a text
// pattern answers; what stays untaken is reported as unused, here only the "other" line.
TEST(HostUiAnswers, TakeConsumesInOrder) {
    std::string error;
    ASSERT_EQ(hostUiAnswers_loadText("q => first\nother => x\nq => second\n*text* => by text\n",
                                     "a.txt", &error),
              HOST_SUCCESS);
    const HostUiAnswer* a = hostUiAnswers_take("q", "some text");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->answer, "first");
    a = hostUiAnswers_take("q", "some text");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->answer, "second");
    a = hostUiAnswers_take("q", "some text");  // the id is used up: the text matches now
    ASSERT_TRUE(a);
    EXPECT_EQ(a->answer, "by text");
    EXPECT_EQ(hostUiAnswers_take("q", "some text"), nullptr);
    auto unused = hostUiAnswers_unused();
    ASSERT_EQ(unused.size(), 1u);
    EXPECT_EQ(unused[0].line, 2);
    hostUiAnswers_clear();
}

// The toggle result is 1 for "+toggle", 0 for "-toggle" and -1 for none; the marker must be a
// separate word, so "no+toggle" stays whole.
TEST(HostUiAnswers, AnswerPartsSplit) {
    int toggle = 0;
    EXPECT_EQ(hostUiAnswers_splitToggle("2 +toggle", &toggle), "2");
    EXPECT_EQ(toggle, 1);
    EXPECT_EQ(hostUiAnswers_splitToggle("Drop to a Normal Cell (type 2) -toggle", &toggle),
              "Drop to a Normal Cell (type 2)");
    EXPECT_EQ(toggle, 0);
    EXPECT_EQ(hostUiAnswers_splitToggle("no+toggle", &toggle), "no+toggle");
    EXPECT_EQ(toggle, -1);

    std::string v, error;
    EXPECT_EQ(hostUiAnswers_unquote("\" a\\\"b\\\\c\\n\"", &v, &error), HOST_SUCCESS);
    EXPECT_EQ(v, " a\"b\\c\n");
    EXPECT_EQ(hostUiAnswers_unquote("plain text ", &v, &error), HOST_SUCCESS);
    EXPECT_EQ(v, "plain text");
    EXPECT_EQ(hostUiAnswers_unquote("\"a\" b", &v, &error), HOST_ERROR);
    EXPECT_EQ(error, "text after the closing quote of \"a\" b");

    std::vector<std::pair<std::string, std::string>> pairs;
    std::string button;
    // Items are split at ';' outside quotes, blanks around names and values are dropped, an empty
    // value is allowed, and a final bracketed button comes back without its brackets.
    ASSERT_EQ(hostUiAnswers_splitForm("a=1; b=\"x; y\" ;c= ; [Cancel]", &pairs, &button, &error),
              HOST_SUCCESS);
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[1], (std::pair<std::string, std::string>("b", "x; y")));
    EXPECT_EQ(pairs[2].second, "");
    EXPECT_EQ(button, "Cancel");
    EXPECT_EQ(hostUiAnswers_splitForm("a=1; oops", &pairs, &button, &error), HOST_ERROR);
    EXPECT_EQ(error, "\"oops\" is not a field=value pair");
    // A button item anywhere but last is refused.
    EXPECT_EQ(hostUiAnswers_splitForm("[OK]; a=1", &pairs, &button, &error), HOST_ERROR);
    EXPECT_EQ(error, "[OK] must be the last item of a form answer");
}
