/*
 * Tests the host's dialog layer through its three responders: scripted answers loaded from a file,
 * a terminal that reads from injected streams, and none, which takes every default. Each test runs
 * in a fixture that resets the UI and message state before and after, and loads answers before it
 * switches to the scripted responder. A call is checked by its return value and by what it leaves
 * behind. That includes the history of requests, notes about answers that were unused or did not
 * fit, and lines in the session log. The last test covers the abort flag, set by hand or by
 * SIGINT.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <sstream>

#include "host/hostMsg.h"
#include "host/hostStatus.h"
#include "host/hostUi.h"
#include "support/testSupport.h"

namespace {

// Each test starts from a clean user interface and message centre, quiet on stdout.
struct HostUiTest : ::testing::Test {
    // Resetting both modules first keeps answers, history, notes and a pending abort from one test
    // out of the next.
    void SetUp() override {
        hostUi_reset();
        hostMsg_reset();
        hostMsg_setTerminal(false);
    }
    // Terminal output is switched back on so code run after this suite prints as usual.
    void TearDown() override {
        hostUi_reset();
        hostMsg_reset();
        hostMsg_setTerminal(true);
    }
    // ASSERT in a helper returns only from the helper, so a failed load lets the test body run on
    // against no answers; the streamed error says why the load failed.
    void loadFixture() {
        std::string error;
        ASSERT_EQ(hostUi_loadAnswers(kltest::dataPath("ui/answers.txt"), &error), HOST_SUCCESS) << error;
        hostUi_setResponder(HostUiResponder::Scripted);
    }
    // Each answers text is written to a file in the test's own temporary directory, so notes can
    // quote that path and the line of the answer.
    void loadText(const std::string& text) {
        kltest::writeFile(dir.file("answers.txt"), text);
        std::string error;
        ASSERT_EQ(hostUi_loadAnswers(dir.file("answers.txt"), &error), HOST_SUCCESS) << error;
        hostUi_setResponder(HostUiResponder::Scripted);
    }
    // Holds the per-test answers files and session logs.
    kltest::TempDir dir;
};

// The first name is also the beginning of the second, which the terminal radio test uses to check
// how a typed beginning is matched.
const std::vector<std::string> kEditions = {"Kestraline", "Kestraline Lite"};
const char* kToggle = "Do not show this message in the future.";
// A question with no id and a multi-line text, so a script can answer it only by a text pattern.
const std::string kLevelOff =
    "The element is on level 'Walls', which is not currently displayed.\n\nDo you wish to turn "
    "this level on?";

// Builds a fresh form with one field of each type: text, secret, a choice defaulting to Roads, and
// a toggle held as "0" or "1". Each test takes a new copy so values filled by one call do not
// carry into another.
HostUiForm loginForm() {
    HostUiForm f;
    f.id = "login";
    f.title = "Kestraline Login";
    f.fields = {{"user", "Login name", HostUiFieldType::Text, "", {}},
                {"password", "Password", HostUiFieldType::Secret, "", {}},
                {"standard", "Standard", HostUiFieldType::Choice, "Roads", {"Roads", "Civil"}},
                {"autologin", "Auto-login", HostUiFieldType::Toggle, "0", {}}};
    return f;
}

}  // namespace

TEST_F(HostUiTest, ScriptedAnswersMatchByIdAndByTextInOrder) {
    // The fixture's answers are taken in file order; each dialog call below uses up one of them.
    loadFixture();
    // By id, the same id answered twice in file order.
    EXPECT_TRUE(hostUi_question("users.retryRead", "Retry ?", false));
    // The opposite default still gives false, so the second fixture line for this id answered, not
    // the default.
    EXPECT_FALSE(hostUi_question("users.retryRead", "Retry ?", true));
    // By text: the first unused pattern that matches answers, then the next one.
    EXPECT_TRUE(hostUi_question("", kLevelOff, false));
    EXPECT_FALSE(hostUi_question("", kLevelOff, true));
    // Radio choice by number, with the toggle set.
    bool toggle = false;
    // The fixture's first answer, "2 +toggle", counts entries from 1, so it picks index 1,
    // "Kestraline Lite", and sets the toggle.
    EXPECT_EQ(hostUi_radioChoice("main.otherVersion", "Kestraline: Launch Options", "text", kEditions,
                                 0, kToggle, &toggle),
              1);
    EXPECT_TRUE(toggle);
    // Text prompt with a quoted answer that keeps its spaces, and a cancelled file picker.
    std::string text;
    // A quoted answer keeps the blanks at both ends that an unquoted one would lose.
    EXPECT_EQ(hostUi_textPromptExt("config.filter", "Kestraline Configuration", "Enter a filter",
                                   "Filter", "_KESTRALINE_*", &text),
              HOST_SUCCESS);
    EXPECT_EQ(text, "  _KESTRALINE_* ");
    std::string path = "unchanged";
    // A cancelled picker returns HOST_ERROR and leaves the output path as it was.
    EXPECT_EQ(hostUi_filePicker("config.export", "Export Current Configuration",
                                "*.cfg,Configuration File [*.cfg]", "out.cfg", true, &path),
              HOST_ERROR);
    EXPECT_EQ(path, "unchanged");
    // Every answer so far fitted its dialog, so no note has been written yet.
    EXPECT_TRUE(hostUi_notes().empty());

    const auto& h = hostUi_history();
    // Each dialog call adds one history entry: two questions by id, two by text, the radio choice,
    // the text prompt and the picker make seven, indexed in call order.
    ASSERT_EQ(h.size(), 7u);
    EXPECT_EQ(h[0].type, HostUiRequestType::MessageBox);
    EXPECT_EQ(h[0].kind, HostUiKind::Question);
    // A message box records the name of the button pressed, not true or false.
    EXPECT_EQ(h[0].answer, "Yes");
    EXPECT_EQ(h[4].type, HostUiRequestType::RadioChoice);
    EXPECT_EQ(h[4].answer, "Kestraline Lite");
    EXPECT_EQ(h[4].toggle, 1);
    EXPECT_EQ(h[6].answer, "Cancel");
    // Every request here was answered by a script line, so none is marked defaulted.
    for (const auto& r : h) EXPECT_FALSE(r.defaulted) << r.id;

    // Two lines of the fixture answered nothing; the end of the session says which.
    EXPECT_EQ(hostUi_noteUnusedAnswers(), 2u);
    const std::string file = kltest::dataPath("ui/answers.txt");
    const std::vector<std::string> unused = {
        "Scripted answer for \"login\" (" + file + ":14) was not used",
        "Scripted answer for \"conform.unsupported\" (" + file + ":15) was not used"};
    EXPECT_EQ(hostUi_notes(), unused);
}

// "cancel" cancels a file picker as it cancels a form, scripted or typed; quoted it is a name.
TEST_F(HostUiTest, AFilePickerTakesCancelAsCancel) {
    // The three lines are used by the three picker calls in order: bare cancel, quoted cancel
    // taken as the file name "cancel", then capitalised Cancel.
    loadText("report.save => cancel\nreport.save => \"cancel\"\nreport.save => Cancel\n");
    std::string path = "unchanged";
    EXPECT_EQ(hostUi_filePicker("report.save", "Save Report", "*.xml,Report [*.xml]", "", true, &path), HOST_ERROR);
    EXPECT_EQ(hostUi_filePicker("report.save", "Save Report", "*.xml,Report [*.xml]", "", true, &path), HOST_SUCCESS);
    EXPECT_EQ(path, "cancel");
    EXPECT_EQ(hostUi_filePicker("report.save", "Save Report", "*.xml,Report [*.xml]", "", true, &path), HOST_ERROR);
    // Typed input is matched regardless of case too, so CANCEL cancels even though this picker has
    // a default name to fall back on.
    std::istringstream in("CANCEL\n");
    std::ostringstream out;
    hostUi_setTerminalStreams(&in, &out);
    hostUi_setResponder(HostUiResponder::Terminal);
    EXPECT_EQ(hostUi_filePicker("report.save", "Save Report", "*.xml,Report [*.xml]", "r.xml", true, &path), HOST_ERROR);
}

// An unanswered dialog returns its default and adds a note; while the session log is open, each
// note and each dialog's outcome is also written to it.
TEST_F(HostUiTest, UnansweredQuestionTakesItsDefaultAndIsNotedInTheSessionLog) {
    ASSERT_EQ(hostMsg_openSessionLog(dir.file("session.log")), HOST_SUCCESS);
    loadText("users.retryRead => No\n");
    EXPECT_FALSE(hostUi_question("users.retryRead", "Retry ?", true));
    // Used up: the second time nobody answers, so the default (Yes) is taken and noted.
    EXPECT_TRUE(hostUi_question("users.retryRead", "Retry ?", true));
    // A box without id is named by its text; an OK/Cancel box defaults to its default button.
    EXPECT_EQ(hostUi_messageBox(HostUiKind::Warning, "Kestraline", "Press 'OK' to continue.",
                                HostUiButtons::OKCancel, HostUiButton::Cancel),
              HostUiButton::Cancel);
    // A picker with no default name can only be cancelled when nobody answers, so its default is
    // Cancel and the call returns HOST_ERROR.
    std::string path;
    EXPECT_EQ(hostUi_filePicker("report.open", "Open Report", "*.xml,Report [*.xml]", "", false, &path),
              HOST_ERROR);

    const std::vector<std::string> expected = {
        "No scripted answer for \"users.retryRead\": took the default \"Yes\"",
        "No scripted answer for \"Press 'OK' to continue.\": took the default \"Cancel\"",
        "No scripted answer for \"report.open\": took the default \"Cancel\"",
    };
    EXPECT_EQ(hostUi_notes(), expected);
    const auto& h = hostUi_history();
    // Four requests: the two questions, the warning box and the picker; only the first was
    // answered by the script.
    ASSERT_EQ(h.size(), 4u);
    EXPECT_FALSE(h[0].defaulted);
    EXPECT_TRUE(h[1].defaulted);
    EXPECT_TRUE(h[2].defaulted);
    // The history keeps each box's kind and title as passed, not only the answer.
    EXPECT_EQ(h[2].kind, HostUiKind::Warning);
    EXPECT_EQ(h[2].title, "Kestraline");

    // An empty path ends logging to the file before it is read back.
    hostMsg_openSessionLog("");
    std::string log = kltest::readFile(dir.file("session.log"));
    for (const auto& note : expected) EXPECT_NE(log.find(" note: " + note + "\n"), std::string::npos) << note;
    // Besides the notes, each dialog gets a "ui:" line giving its kind, then its id in brackets or
    // its quoted title, its text and its answer; an answer nobody gave is marked "(default)".
    EXPECT_NE(log.find(" note: ui: message box (Question) [users.retryRead]: \"Retry ?\" => \"No\"\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(" note: ui: message box (Warning) \"Kestraline\": \"Press 'OK' to continue.\" => "
                       "\"Cancel\" (default)\n"),
              std::string::npos)
        << log;
}

// An answer that names no button of its box, or no entry of its radio choice, is not used; the
// dialog takes its own default and a note quotes the answer, its file and line, and why it did not
// fit.
TEST_F(HostUiTest, ScriptedAnswerThatDoesNotFitItsBoxTakesTheDefault) {
    loadFixture();
    // "conform.unsupported => Maybe": Maybe is no button of an OK/Cancel box.
    EXPECT_EQ(hostUi_messageBoxExt("conform.unsupported", HostUiKind::Warning, "Kestraline",
                                   "WARNING: Feature 'Wall' does not support element type 'Arc'.",
                                   HostUiButtons::OKCancel, HostUiButton::OK, nullptr, nullptr),
              HostUiButton::OK);
    // A second answers file: a Cancel for a Yes/No box, an entry number and a name the radio
    // choice lacks, a lower-case button name, and the [OK] keyword for a box and for a text
    // prompt.
    loadText("q.yes => Cancel\nradio => 4\nradio => Neither\nq.cancel => cancel\n"
             "q.ok => [OK]\nq.text => [OK]\n");
    // [OK] presses OK although Cancel is this box's default.
    EXPECT_EQ(hostUi_messageBoxExt("q.ok", HostUiKind::Warning, "", "Go on?", HostUiButtons::OKCancel,
                                   HostUiButton::Cancel, nullptr, nullptr),
              HostUiButton::OK);
    std::string text;
    // On a text prompt [OK] accepts the proposed text unchanged; it fits, so no note is added for
    // it or for the box above.
    EXPECT_EQ(hostUi_textPrompt("q.text", "Name", "proposed", &text), HOST_SUCCESS);
    EXPECT_EQ(text, "proposed");
    EXPECT_TRUE(hostUi_question("q.yes", "Go on?", true));  // no Cancel on a Yes/No box
    // Both radio answers are refused, so each call returns the default it was given: 0, then 1.
    EXPECT_EQ(hostUi_radioChoice("radio", "T", "x", kEditions, 0, nullptr, nullptr), 0);
    EXPECT_EQ(hostUi_radioChoice("radio", "T", "x", kEditions, 1, nullptr, nullptr), 1);
    // Button names are matched without regard to case.
    EXPECT_EQ(hostUi_messageBoxExt("q.cancel", HostUiKind::Question, "", "Go on?",
                                   HostUiButtons::YesNoCancel, HostUiButton::Yes, nullptr, nullptr),
              HostUiButton::Cancel);
    // The radio note counts Cancel among the valid names, so a scripted radio answer may cancel by
    // name.
    const std::vector<std::string> expected = {
        "Scripted answer \"Maybe\" (" + kltest::dataPath("ui/answers.txt") +
            ":15) does not fit \"conform.unsupported\": \"Maybe\" is not one of OK, Cancel; took the "
            "default \"OK\"",
        "Scripted answer \"Cancel\" (" + dir.file("answers.txt") +
            ":1) does not fit \"q.yes\": \"Cancel\" is not one of Yes, No; took the default \"Yes\"",
        "Scripted answer \"4\" (" + dir.file("answers.txt") +
            ":2) does not fit \"radio\": there is no entry number 4; took the default \"Kestraline\"",
        "Scripted answer \"Neither\" (" + dir.file("answers.txt") +
            ":3) does not fit \"radio\": \"Neither\" is not one of Kestraline, Kestraline Lite, Cancel; "
            "took the default \"Kestraline Lite\"",
    };
    EXPECT_EQ(hostUi_notes(), expected);
}

TEST_F(HostUiTest, RadioChoiceByTextNumberCancelAndToggle) {
    // Four answers for one id, used in order: full entry text with the toggle set, entry number 1
    // with it cleared, the Cancel keyword, and [Default].
    loadText(
        "drop => Drop to primitive element components +toggle\n"
        "drop => 1 -toggle\n"
        "drop => [Cancel]\n"
        "drop => [Default]\n");
    const std::vector<std::string> choices = {"Drop to a Normal Cell (type 2)",
                                              "Drop to primitive element components"};
    bool toggle = false;
    EXPECT_EQ(hostUi_radioChoice("drop", "Drop Shared Cell?", "How?", choices, 0, "Do not show me again.", &toggle), 1);
    EXPECT_TRUE(toggle);
    // Entry numbers start at 1, so "1" picks index 0 although the default is 1, and "-toggle"
    // clears the toggle.
    EXPECT_EQ(hostUi_radioChoice("drop", "Drop Shared Cell?", "How?", choices, 1, "Do not show me again.", &toggle), 0);
    EXPECT_FALSE(toggle);
    toggle = true;
    EXPECT_EQ(hostUi_radioChoice("drop", "Drop Shared Cell?", "How?", choices, 0, "Do not show me again.", &toggle), -1);
    EXPECT_TRUE(toggle);  // Cancel leaves the toggle alone
    // [Default] returns whatever default the call passes, here 1.
    EXPECT_EQ(hostUi_radioChoice("drop", "Drop Shared Cell?", "How?", choices, 1, nullptr, nullptr), 1);
    // Out-of-range defaults mean Cancel; no choices at all is -1 at once, with nothing shown.
    EXPECT_EQ(hostUi_radioChoice("none", "T", "x", choices, 5, nullptr, nullptr), -1);
    // The history length is taken before the empty-list call to show that call records nothing.
    size_t shown = hostUi_history().size();
    EXPECT_EQ(hostUi_radioChoice("none", "T", "x", {}, 0, nullptr, nullptr), -1);
    EXPECT_EQ(hostUi_history().size(), shown);
    // The cancelled radio is the third request; its toggle is recorded as 1 because the caller's
    // toggle was true and Cancel did not touch it.
    EXPECT_EQ(hostUi_history()[2].answer, "Cancel");
    EXPECT_EQ(hostUi_history()[2].toggle, 1);
}

// A scripted form answer is a list of field=value pairs; the fixture's login line sets all four
// fields, with a quoted password holding ';' and a blank, and "on" for the toggle, stored as "1".
TEST_F(HostUiTest, FormsAreFilledByFieldNameAndSecretsNeverRecorded) {
    ASSERT_EQ(hostMsg_openSessionLog(dir.file("session.log")), HOST_SUCCESS);
    loadFixture();
    HostUiForm form = loginForm();
    ASSERT_EQ(hostUi_form(form), HostUiButton::OK);
    EXPECT_EQ(hostUi_formField(form, "user")->value, "jdoe");
    EXPECT_EQ(hostUi_formField(form, "password")->value, "p;w d");
    EXPECT_EQ(hostUi_formField(form, "standard")->value, "Civil");
    EXPECT_EQ(hostUi_formField(form, "autologin")->value, "1");
    // The history copies the answer with the secret's value replaced by asterisks.
    EXPECT_EQ(hostUi_history().back().answer, "user=jdoe; password=****; standard=Civil; autologin=1");

    // A field the form does not have, or a value that is not a choice, refuses the whole answer:
    // the form takes its default and its values stay as they were.
    loadText("login => user=ann; pasword=hunter2; password=hunter3\nlogin => STANDARD=civil\nlogin => standard=Rail\n"
             "login => user=bob; [Cancel]\n");
    HostUiForm second = loginForm();
    // The first answer is refused whole, so the form returns its default button and user stays
    // empty.
    EXPECT_EQ(hostUi_form(second), HostUiButton::OK);
    EXPECT_EQ(hostUi_formField(second, "user")->value, "");
    EXPECT_EQ(hostUi_form(second), HostUiButton::OK);  // names and choices in any case
    // A choice typed in another case is stored in the choice's own spelling.
    EXPECT_EQ(hostUi_formField(second, "standard")->value, "Civil");
    // With Cancel as the default, the refused Rail answer returns Cancel, and standard keeps Civil
    // from the call before.
    second.defaultButton = HostUiButton::Cancel;
    EXPECT_EQ(hostUi_form(second), HostUiButton::Cancel);
    EXPECT_EQ(hostUi_formField(second, "standard")->value, "Civil");
    // [Cancel] drops the whole answer, so the user value on that line is not applied, and it adds
    // no note.
    EXPECT_EQ(hostUi_form(second), HostUiButton::Cancel);
    EXPECT_EQ(hostUi_formField(second, "user")->value, "");
    ASSERT_EQ(hostUi_notes().size(), 2u);
    // The refused line is quoted without the secret values, even under a misspelt name.
    EXPECT_NE(hostUi_notes()[0].find("Scripted answer \"user=ann; pasword=****; password=****\" ("),
              std::string::npos)
        << hostUi_notes()[0];
    EXPECT_NE(hostUi_notes()[0].find("the form has no field named 'pasword'; took the default \"OK\""),
              std::string::npos);
    EXPECT_NE(hostUi_notes()[1].find("'Rail' is not a choice of field 'standard' (Roads, Civil); took "
                                     "the default \"Cancel\""),
              std::string::npos);

    hostMsg_openSessionLog("");
    std::string log = kltest::readFile(dir.file("session.log"));
    // Neither the fixture's password nor the two in the refused line may reach the log; only the
    // masked form appears.
    EXPECT_EQ(log.find("p;w d"), std::string::npos);
    EXPECT_EQ(log.find("hunter"), std::string::npos);
    EXPECT_NE(log.find("password=****"), std::string::npos);
}

// The None responder neither reads nor writes the terminal streams and adds no notes; it returns
// each default and records every request as defaulted.
TEST_F(HostUiTest, NoneResponderTakesEveryDefaultSilently) {
    std::ostringstream out;
    std::istringstream in("Yes\n");
    hostUi_setTerminalStreams(&in, &out);
    hostUi_setResponder(HostUiResponder::None);
    EXPECT_FALSE(hostUi_question("q", "Go?", false));
    EXPECT_EQ(hostUi_messageBox(HostUiKind::Error, "Kestraline", "Unable to load", HostUiButtons::OK,
                                HostUiButton::OK),
              HostUiButton::OK);
    // A default that is not in the box's set falls back to its first button.
    EXPECT_EQ(hostUi_messageBox(HostUiKind::Question, "", "Retry?", HostUiButtons::RetryCancel,
                                HostUiButton::Yes),
              HostUiButton::Retry);
    bool toggle = false;
    // The toggle is not touched when the default is taken.
    EXPECT_EQ(hostUi_radioChoice("r", "T", "x", kEditions, 1, kToggle, &toggle), 1);
    EXPECT_FALSE(toggle);
    std::string text;
    EXPECT_EQ(hostUi_textPrompt("t", "Name", "dflt", &text), HOST_SUCCESS);
    EXPECT_EQ(text, "dflt");
    // A picker with no default name cannot pick a file by default, so it returns HOST_ERROR.
    EXPECT_EQ(hostUi_filePicker("f", "Open", "*.dgn,Design [*.dgn]", "", false, &text), HOST_ERROR);
    HostUiForm form = loginForm();
    EXPECT_EQ(hostUi_form(form), HostUiButton::OK);
    EXPECT_EQ(hostUi_formField(form, "standard")->value, "Roads");

    EXPECT_EQ(out.str(), "");
    // The read position is still 0, so not even the waiting "Yes" was read.
    EXPECT_EQ(in.tellg(), 0);
    EXPECT_TRUE(hostUi_notes().empty());
    ASSERT_EQ(hostUi_history().size(), 7u);
    for (const auto& r : hostUi_history()) EXPECT_TRUE(r.defaulted);
    EXPECT_EQ(hostUi_history()[1].kind, HostUiKind::Error);
    EXPECT_EQ(hostUi_history()[1].text, "Unable to load");
}

// At the terminal a box prints its kind and title, its text, numbered buttons with the default
// marked, and a prompt naming the default; an empty line takes that default.
TEST_F(HostUiTest, TerminalShowsTheBoxAndReadsTheAnswer) {
    std::istringstream in("\n");
    std::ostringstream out;
    hostUi_setTerminalStreams(&in, &out);
    hostUi_setResponder(HostUiResponder::Terminal);
    EXPECT_EQ(hostUi_messageBox(HostUiKind::Warning, "Kestraline", "Two\nlines", HostUiButtons::YesNoCancel,
                                HostUiButton::No),
              HostUiButton::No);
    EXPECT_EQ(out.str(),
              "\n== Warning: Kestraline ==\n"
              "Two\nlines\n"
              "  1) Yes\n"
              "  2) No  (default)\n"
              "  3) Cancel\n"
              "Answer [No]: ");
    EXPECT_FALSE(hostUi_history().back().defaulted);  // Enter accepts the default on purpose
}

TEST_F(HostUiTest, TerminalAcceptsNamesFirstLettersAndNumbers) {
    // Each case feeds its own input to a Yes/No/Cancel box defaulting to No; "maybe" fits nothing,
    // is asked again, then meets the end of input, so only the last two cases are marked
    // defaulted.
    struct Case {
        const char* input;
        HostUiButton expected;
        bool defaulted;
    } cases[] = {
        {"yes\n", HostUiButton::Yes, false},
        {"N\n", HostUiButton::No, false},
        {"3\n", HostUiButton::Cancel, false},
        {"  cancel \n", HostUiButton::Cancel, false},
        {"x\n7\nY\n", HostUiButton::Yes, false},  // wrong answers are asked again
        {"", HostUiButton::No, true},             // end of input takes the default
        {"maybe\n", HostUiButton::No, true},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.input);
        std::ostringstream out;
        hostUi_setTerminalStreams(&in, &out);
        hostUi_setResponder(HostUiResponder::Terminal);
        EXPECT_EQ(hostUi_messageBox(HostUiKind::Question, "", "Go?", HostUiButtons::YesNoCancel,
                                    HostUiButton::No),
                  c.expected)
            << c.input;
        EXPECT_EQ(hostUi_history().back().defaulted, c.defaulted) << c.input;
    }
    // The responder is still Terminal; "i" is the first letter of Ignore in an Abort/Retry/Ignore
    // box.
    std::istringstream in("i\n");
    std::ostringstream out;
    hostUi_setTerminalStreams(&in, &out);
    EXPECT_EQ(hostUi_messageBox(HostUiKind::Error, "", "Failed", HostUiButtons::AbortRetryIgnore,
                                HostUiButton::Abort),
              HostUiButton::Ignore);
}

TEST_F(HostUiTest, TerminalRadioChoiceWithToggle) {
    // "k" begins both entries, so it is asked again; a longer beginning decides.
    std::istringstream in("k\nkestraline l\ny\n");
    std::ostringstream out;
    hostUi_setTerminalStreams(&in, &out);
    hostUi_setResponder(HostUiResponder::Terminal);
    bool toggle = false;
    // Radio entries are numbered from 1 with Cancel as 0, an answer that fits nothing is named in
    // the retry message, and the toggle is asked last, here answered "y".
    EXPECT_EQ(hostUi_radioChoice("main.otherVersion", "Kestraline: Launch Options", "Choose.",
                                 {"Kestraline", "Kestraline Lite"}, 0, kToggle, &toggle),
              1);
    EXPECT_TRUE(toggle);
    EXPECT_EQ(out.str(),
              "\n== Choose: Kestraline: Launch Options ==\n"
              "Choose.\n"
              "  1) Kestraline  (default)\n"
              "  2) Kestraline Lite\n"
              "  0) Cancel\n"
              "Answer [Kestraline]: "
              "\"k\" is not one of Kestraline, Kestraline Lite, Cancel.\n"
              "Answer [Kestraline]: "
              "[ ] Do not show this message in the future. (y/n, Enter keeps it): ");
    // "kestraline" names the first entry exactly, although it also begins the second.
    std::istringstream in2("kestraline\n\n0\n");
    // The same output stream is reused; only the results are checked from here on.
    hostUi_setTerminalStreams(&in2, &out);
    // An empty line at the toggle prompt keeps the toggle as it was, true.
    EXPECT_EQ(hostUi_radioChoice("r", "T", "x", {"Kestraline", "Kestraline Lite"}, 1, kToggle, &toggle), 0);
    EXPECT_TRUE(toggle);
    // "0" picks Cancel, which returns -1.
    EXPECT_EQ(hostUi_radioChoice("r", "T", "x", {"Kestraline", "Kestraline Lite"}, 1, kToggle, &toggle), -1);
}

TEST_F(HostUiTest, TerminalTextPromptsAndFilePickers) {
    kltest::writeFile(dir.file("exists.cfg"), "A = 1\n");
    // The lines answer the prompts in order: empty keeps the proposal, "" gives empty text, a lone
    // '.' cancels, the blanks are trimmed, a missing file is refused and asked again, and the
    // existing file is accepted.
    std::string input = "\n" "\"\"\n" ".\n" "  spaced  \n" +
                        dir.file("missing.cfg") + "\n" + dir.file("exists.cfg") + "\n";
    std::istringstream in(input);
    std::ostringstream out;
    hostUi_setTerminalStreams(&in, &out);
    hostUi_setResponder(HostUiResponder::Terminal);
    std::string text;
    EXPECT_EQ(hostUi_textPrompt("t", "Filter", "_KESTRALINE_*", &text), HOST_SUCCESS);
    EXPECT_EQ(text, "_KESTRALINE_*");
    EXPECT_EQ(hostUi_textPrompt("t", "Filter", "_KESTRALINE_*", &text), HOST_SUCCESS);
    EXPECT_EQ(text, "");
    EXPECT_EQ(hostUi_textPrompt("t", "Filter", "_KESTRALINE_*", &text), HOST_ERROR);
    EXPECT_EQ(hostUi_textPrompt("t", "Filter", "", &text), HOST_SUCCESS);
    EXPECT_EQ(text, "spaced");
    EXPECT_EQ(hostUi_filePicker("f", "Import", "*.cfg,Configuration File [*.cfg]", "", false, &text),
              HOST_SUCCESS);
    EXPECT_EQ(text, dir.file("exists.cfg"));
    EXPECT_NE(out.str().find("File not found: '" + dir.file("missing.cfg") + "'.\n"), std::string::npos);
    // A picker lists its filters as pattern and description, taken from the comma-separated filter
    // string.
    EXPECT_NE(out.str().find("Files: *.cfg (Configuration File [*.cfg])\n"), std::string::npos);
    // Input ended: a picker with a default takes it, one without is cancelled.
    EXPECT_EQ(hostUi_filePicker("f", "Save", "*.cfg,Cfg", "new.cfg", true, &text), HOST_SUCCESS);
    EXPECT_EQ(text, "new.cfg");
    EXPECT_EQ(hostUi_filePicker("f", "Save", "*.cfg,Cfg", "", true, &text), HOST_ERROR);
}

TEST_F(HostUiTest, TerminalFormReadsNameValueLinesUntilAnEmptyLine) {
    // A terminal form is filled with name=value lines up to an empty line; a bad line is reported
    // and the lines already read still count.
    std::istringstream in("user=jdoe\ncolour=red\nstandard=Rail\nstandard=civil\npassword=t00Open\npassword\ns3cret\n"
                          "autologin=yes\n\n");
    std::ostringstream out;
    hostUi_setTerminalStreams(&in, &out);
    hostUi_setResponder(HostUiResponder::Terminal);
    HostUiForm form = loginForm();
    // A preset secret shows that the form's current values are printed masked, not in clear.
    hostUi_formField(form, "password")->value = "old";
    ASSERT_EQ(hostUi_form(form), HostUiButton::OK);
    EXPECT_EQ(hostUi_formField(form, "user")->value, "jdoe");
    EXPECT_EQ(hostUi_formField(form, "standard")->value, "Civil");
    EXPECT_EQ(hostUi_formField(form, "password")->value, "s3cret");
    EXPECT_EQ(hostUi_formField(form, "autologin")->value, "1");
    const std::string shown = out.str();
    EXPECT_EQ(shown.find("old"), std::string::npos);
    EXPECT_EQ(shown.find("s3cret"), std::string::npos);
    EXPECT_EQ(shown.find("t00Open"), std::string::npos);
    // Secrets are printed as ****, and choice fields list their choices after the label.
    EXPECT_NE(shown.find("  password = ****    (Password)\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("  standard = Roads    (Standard)    choices: Roads | Civil\n"), std::string::npos);
    EXPECT_NE(shown.find("There is no field named 'colour'.\n"), std::string::npos);
    // A secret typed after its name is not taken (it was shown as typed): it is asked again.
    EXPECT_NE(shown.find("The value of password is not typed after its name: type password alone, and it is asked "
                         "without being shown.\n"),
              std::string::npos);
    EXPECT_NE(shown.find("'Rail' is not a choice of field 'standard' (Roads, Civil).\n"), std::string::npos);

    // Cancel keeps every value as it was, even those typed before it.
    std::istringstream in2("user=ann\ncancel\n");
    // The same form is used, so the values kept on Cancel are those set by the first call.
    hostUi_setTerminalStreams(&in2, &out);
    EXPECT_EQ(hostUi_form(form), HostUiButton::Cancel);
    EXPECT_EQ(hostUi_formField(form, "user")->value, "jdoe");
}

TEST_F(HostUiTest, AbortRequestsArePolledAndRearmed) {
    // The abort flag is set by a request or by SIGINT once it is caught, stays set while polled,
    // and is cleared by clear or by reset.
    EXPECT_FALSE(hostUi_abortPending());
    hostUi_requestAbort();
    EXPECT_TRUE(hostUi_abortPending());
    EXPECT_TRUE(hostUi_abortPending());  // polling does not clear it
    hostUi_clearAbort();
    EXPECT_FALSE(hostUi_abortPending());

    // With the interrupt caught, raising SIGINT only sets the abort flag instead of ending the
    // test process.
    ASSERT_EQ(hostUi_catchInterrupt(true), HOST_SUCCESS);
    std::raise(SIGINT);
    EXPECT_TRUE(hostUi_abortPending());
    // Catching is switched off before the test ends; reset then clears the flag SIGINT set.
    ASSERT_EQ(hostUi_catchInterrupt(false), HOST_SUCCESS);
    hostUi_reset();
    EXPECT_FALSE(hostUi_abortPending());
}
