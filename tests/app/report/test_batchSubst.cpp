// The substitution table: its checks, its file read back equal (quotes, commas, non-ASCII), the
// problems of a damaged file named by line with the table kept, the text substitution counts,
// and the dialog's keyins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/log/mainMode.h"
#include "app/report/batchFields.h"
#include "app/report/batchSubst.h"
#include "app/report/batchSubstCmd.h"
#include "host/hostMsg.h"
#include "host/hostShell.h"
#include "host/hostUi.h"
#include "pqlib/pqStatus.h"
#include "support/testSupport.h"

namespace {

using Rows = std::vector<BATCH_SUBSTITUTION>;
// T and C keep the row literals short; each row below is {kind, search for, replace with}.
const BatchSubstKind T = BatchSubstKind::Text, C = BatchSubstKind::Cell;

TEST(BatchSubstFile, ReadsBackEqual) {
    kltest::TempDir dir;
    const Rows rows = {{T, "Main St", "Main Street"},
                       {T, "say \"hi\", then", "«Grüße», ok"},
                       {C, "NORTH", "Nordpfeil Ω"},
                       {T, " padded ", ""},  // blanks are kept; an empty replacement removes the text
                       {T, std::string(3000, 'x'), "y"}};
    std::string error;
    ASSERT_EQ(batchSubst_write(dir.file("a.sub"), rows, &error), PQLIB_SUCCESS) << error;
    // rfind at position 0 is a prefix test: the file must start with the two header comment lines
    // and then the first row, with every field quoted.
    EXPECT_EQ(kltest::readFile(dir.file("a.sub"))
                  .rfind("# Kestraline substitutions\n# Type, Search For, Replace With\n\"Text\",\"Main St\",\"Main Street\"\n", 0),
              0u);
    // A quote inside a field is doubled, and the comma inside the quoted field does not split it,
    // so the second row is written as one quoted field per column.
    EXPECT_NE(kltest::readFile(dir.file("a.sub")).find("\"Text\",\"say \"\"hi\"\", then\",\"«Grüße», ok\"\n"),
              std::string::npos);
    Rows back;
    ASSERT_EQ(batchSubst_read(dir.file("a.sub"), &back, &error), PQLIB_SUCCESS) << error;
    // The read-back is compared whole, so kind, search and replace must all survive, including the
    // blank-padded search, the empty replacement and the 3000-character search.
    EXPECT_EQ(back, rows);

    // Rows that fail the checks are not written: the old file stays.
    EXPECT_EQ(batchSubst_write(dir.file("a.sub"), {{C, "GULLY", ""}}, &error), PQLIB_ERROR);
    EXPECT_EQ(error, "ERROR: The substitutions can not be saved:\nCell substitution 1 has no new cell name.");
    // Reading the file again shows that the failed write did not touch it.
    ASSERT_EQ(batchSubst_read(dir.file("a.sub"), &back, &error), PQLIB_SUCCESS) << error;
    EXPECT_EQ(back, rows);
    EXPECT_EQ(batchSubst_read(dir.file("none.sub"), &back, &error), PQLIB_ERROR);
    // Only the prefix up to the quoted path is checked.
    EXPECT_EQ(error.rfind("ERROR: Couldn't open substitution file:\n '" + dir.file("none.sub") + "'", 0), 0u) << error;
}

TEST(BatchSubstFile, EveryProblemIsNamed) {
    struct Case {
        const char* text;
        std::vector<std::string> problems;
    };
    // Character positions are 1-based. In "Text","a,"b" the quote opened at 8 closes at 11, and
    // the b at 12 follows it. In "Text","a","b the quote at 12 reaches the line end. The last case
    // gathers every row-level problem instead of stopping at the first. A blank-only replacement
    // counts as no cell name. A repeated search names the earlier row. Cells n and N both match
    // row 2 because cell names ignore case. The first case shows that blank lines and # lines are
    // skipped and a lowercase type word is accepted.
    const Case cases[] = {
        {"\"Text\",\"a\",\"b\"\n\n# note\n\"cell\",\"N\",\"M\"\n", {}},
        {"\"Text\",\"a\"\n", {"Line 1: a substitution has three fields (type, search for, replace with), not 2."}},
        {"# c\n\"Line\",\"a\",\"b\"\n", {"Line 2: 'Line' is neither Text nor Cell."}},
        {"\"Text\",\"a,\"b\"\n", {"Line 1: text follows the closing quote at character 12."}},
        {"\"Text\",\"a\",\"b\n", {"Line 1: the quote at character 12 is not closed."}},
        {"\"Text\",\"\",\"b\"\n\"Cell\",\"N\",\" \"\n\"Text\",\"x\",\"1\"\n\"Text\",\"x\",\"2\"\n\"Cell\",\"n\",\"3\"\n"
         "\"Cell\",\"N\",\"4\"\n",
         {"Substitution 1 has no search text.", "Cell substitution 2 has no new cell name.",
          "Substitution 4 searches for the same text as substitution 3.",
          "Substitution 5 searches for the same cell as substitution 2.",
          "Substitution 6 searches for the same cell as substitution 2."}},
    };
    for (const Case& c : cases) {
        // The rows start with a marker row, so a failed parse can be shown to leave them
        // untouched.
        Rows rows = {{T, "kept", "kept"}};
        std::vector<std::string> problems;
        int rc = batchSubst_parse(c.text, &rows, &problems);
        EXPECT_EQ(problems, c.problems) << c.text;
        // The return code follows the problem list: success only when no problem was found.
        EXPECT_EQ(rc, c.problems.empty() ? PQLIB_SUCCESS : PQLIB_ERROR) << c.text;
        if (!c.problems.empty()) {
            EXPECT_EQ(rows, (Rows{{T, "kept", "kept"}})) << "a bad file leaves the rows";
        }
    }
    // Texts that differ only in case are different texts; cells are named without regard to case.
    EXPECT_TRUE(batchSubst_check({{T, "Mill", "a"}, {T, "MILL", "b"}}).empty());
    // Each row is one file line, and a quote can not run past its line end (see the unclosed-quote
    // case), so a line break can not be stored.
    EXPECT_EQ(batchSubst_check({{T, "a\nb", "c"}}),
              std::vector<std::string>{"Substitution 1 holds a line break, which a substitution can not keep."});
}

// Trace of "Main St / St": row 1 makes "Main Street / Street" (2 hits). The cell row is skipped by
// the text pass (0). Row 3 gives "Main Strasse / Strasse" (2). For "aaaa", aa→a matches twice
// without overlap and gives "aa", not "a". The counts are per row, in row order, and are set again
// on each call.
TEST(BatchSubstText, ReplacesEveryOccurrenceInTableOrder) {
    const Rows rows = {{T, "St", "Street"}, {C, "St", "CELL"}, {T, "Street", "Strasse"}, {T, "aa", "a"}};
    std::vector<long> count;
    // The second text row sees the first row's result; a replacement is not searched again.
    EXPECT_EQ(batchSubst_applyText(rows, "Main St / St", &count), "Main Strasse / Strasse");
    EXPECT_EQ(count, (std::vector<long>{2, 0, 2, 0}));
    EXPECT_EQ(batchSubst_applyText(rows, "aaaa", &count), "aa");
    EXPECT_EQ(count, (std::vector<long>{0, 0, 0, 2}));
    EXPECT_EQ(batchSubst_applyText(rows, "", &count), "");
    // findCell compares without case and returns the 0-based index of a cell row. "Street" appears
    // only in text rows, so it gives -1.
    EXPECT_EQ(batchSubst_findCell(rows, "st"), 1);
    EXPECT_EQ(batchSubst_findCell(rows, "Street"), -1);
}

// With ',' blanks around a bare field are trimmed. With ' ' runs of blanks separate fields and
// outer blanks are ignored. An empty line gives no fields, while "" gives one empty field.
TEST(BatchFields, QuotedAndBareFields) {
    struct Case {
        const char* line;
        char separator;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"a, b ,c", ',', {"a", "b", "c"}},
        {"\"a \"\"q\"\"\",,\"\"", ',', {"a \"q\"", "", ""}},
        {"  CELL  \"Old name\" \"Ünïcode\" ", ' ', {"CELL", "Old name", "Ünïcode"}},
        {"", ' ', {}},
        {"\"\"", ' ', {""}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> fields;
        std::string error;
        ASSERT_TRUE(batchFields_split(c.line, c.separator, &fields, &error)) << c.line << ": " << error;
        EXPECT_EQ(fields, c.fields) << c.line;
    }
    std::vector<std::string> fields;
    std::string error;
    // Character 4 is the b that follows the closing quote at 3.
    EXPECT_FALSE(batchFields_split("\"a\"b", ' ', &fields, &error));
    EXPECT_EQ(error, "text follows the closing quote at character 4");
    // quote wraps the text in quotes and doubles the inner quotes, which is the inverse of split.
    EXPECT_EQ(batchFields_quote("say \"hi\""), "\"say \"\"hi\"\"\"");
}

class BatchSubstKeyins : public ::testing::Test {
protected:
    kltest::TempDir dir;
    void SetUp() override {
        // The global table is emptied before and after each test, so no rows, file or enabled flag
        // carry over.
        batchSubst_current() = BATCH_SUBST_TABLE{};
        hostUi_reset();
        // With the terminal off, messages go to the UI history that lastMessage reads.
        hostMsg_setTerminal(false);
        mainMode_setGraphics(true);
    }
    void TearDown() override {
        batchSubst_current() = BATCH_SUBST_TABLE{};
        hostShell_reset();
        hostMsg_setTerminal(true);
        hostUi_reset();
    }
    // Returns "" when there is no message, instead of calling back() on an empty history.
    std::string lastMessage() { return hostUi_history().empty() ? "" : hostUi_history().back().text; }
};

TEST_F(BatchSubstKeyins, EditSaveOpenAndInsertFiles) {
    testing::internal::CaptureStdout();
    // Two bare quoted fields default to a text row and are appended.
    cmd_kestraline_batch_substitutions_editinsert("\"Main St\" \"Main Street\"");
    // AT 1 inserts before row 1, which is why the cell row comes first in the expected table.
    cmd_kestraline_batch_substitutions_editinsert("AT 1 CELL NORTH \"Nord Ω\"");
    cmd_kestraline_batch_substitutions_editinsert("TEXT \"Lane\" \"\"");
    // The stdout captured over these calls shows status, file "(none)" since nothing was saved
    // yet, and tab-separated 1-based rows with quoted fields.
    cmd_kestraline_batch_definesubstitutions("on");
    std::string shown = testing::internal::GetCapturedStdout();
    const Rows expected = {{C, "NORTH", "Nord Ω"}, {T, "Main St", "Main Street"}, {T, "Lane", ""}};
    EXPECT_EQ(batchSubst_current().rows, expected);
    EXPECT_TRUE(batchSubst_current().enabled);
    EXPECT_NE(shown.find("Substitutions: ON\nFile: (none)\nRow\tType\tSearch For\tReplace With\n1\tCell\t\"NORTH\"\t\"Nord Ω\"\n"
                         "2\tText\t\"Main St\"\t\"Main Street\"\n3\tText\t\"Lane\"\t\"\"\n"),
              std::string::npos)
        << shown;

    // An incomplete row, or one that repeats a search, is refused and the table kept.
    cmd_kestraline_batch_substitutions_editinsert("CELL \"GULLY\" \"\"");
    // The refused row is numbered 4, the place it would have taken after the three rows.
    EXPECT_EQ(lastMessage(), "ERROR: The substitution was not added:\nCell substitution 4 has no new cell name.");
    cmd_kestraline_batch_substitutions_editinsert("\"Main St\" \"x\"");
    EXPECT_EQ(lastMessage(),
              "ERROR: The substitution was not added:\nSubstitution 4 searches for the same text as substitution 2.");
    cmd_kestraline_batch_substitutions_editinsert("AT 9 \"a\" \"b\"");
    // Insertion accepts 1 to the row count plus one, so three rows give the range 1 to 4.
    EXPECT_EQ(lastMessage(), "ERROR: '9' is not a row of the substitutions (1 to 4).");
    cmd_kestraline_batch_substitutions_editinsert("\"a\" \"b\" \"c\"");
    EXPECT_EQ(lastMessage().rfind("ERROR: A substitution is [AT N] [TEXT|CELL]", 0), 0u) << lastMessage();
    EXPECT_EQ(batchSubst_current().rows, expected);

    testing::internal::CaptureStdout();
    cmd_kestraline_batch_substitutions_filesaveas(dir.file("s.sub"));
    // "1,3" names rows by their numbers before the deletion, leaving only the Main St row.
    cmd_kestraline_batch_substitutions_editdelete("1,3");
    EXPECT_EQ(batchSubst_current().rows, (Rows{{T, "Main St", "Main Street"}}));
    cmd_kestraline_batch_substitutions_editdelete("2");
    // Deletion accepts only existing rows, so with one row left the range is 1 to 1.
    EXPECT_EQ(lastMessage(), "ERROR: '2' is not a row of the substitutions (1 to 1).");
    // Inserting the saved file repeats "Main St": refused whole.
    cmd_kestraline_batch_substitutions_fileinsert(dir.file("s.sub"));
    EXPECT_EQ(batchSubst_current().rows.size(), 1u);
    // Open replaces the rows and records the file that fileedit later uses.
    cmd_kestraline_batch_substitutions_fileopen(dir.file("s.sub"));
    EXPECT_EQ(batchSubst_current().rows, expected);
    EXPECT_EQ(batchSubst_current().file, dir.file("s.sub"));
    cmd_kestraline_batch_substitutions_editdelete("ALL");
    EXPECT_TRUE(batchSubst_current().rows.empty());
    cmd_kestraline_batch_substitutions_fileinsert(dir.file("s.sub"));
    EXPECT_EQ(batchSubst_current().rows, expected);

    // A damaged file names its line and changes nothing.
    kltest::writeFile(dir.file("bad.sub"), "\"Text\",\"a\",\"b\"\n\"Text\",\"c\"\n");
    cmd_kestraline_batch_substitutions_fileopen(dir.file("bad.sub"));
    // Ends the capture started before the save; its output is discarded.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(lastMessage(), "ERROR: The substitution file:\n '" + dir.file("bad.sub") +
                                 "'\ncan not be used:\nLine 2: a substitution has three fields (type, search for, "
                                 "replace with), not 2.");
    EXPECT_EQ(batchSubst_current().rows, expected);

    // The file is edited with its program.
    hostShell_setOpener({"true"});
    cmd_kestraline_batch_substitutions_fileedit("");
    ASSERT_FALSE(hostShell_history().empty());
    EXPECT_EQ(hostShell_history().back(), "true " + dir.file("s.sub"));
    // A named file that does not exist is reported rather than passed to the opener.
    cmd_kestraline_batch_substitutions_fileedit(dir.file("none.sub"));
    EXPECT_EQ(lastMessage(), "ERROR: Couldn't find substitution file:\n '" + dir.file("none.sub") + "'");
}

}  // namespace
