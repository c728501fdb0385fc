// The substitutions of the batch search and replace: a table of search and replace strings, each
// for the texts or the cell names of the design files, the checks that each row is complete, and
// the substitution file that keeps a table.  The session's table (with its toggle and the file
// it was last read from or saved to) lives here; the keyins that edit it are batchSubstCmd's.
//
// The file is UTF-8 text: comment lines beginning with a number sign, then one row a line, three
// fields separated by commas, each in double quotes with a double quote doubled:
//     "Text","Main St","Main Street"
//     "Cell","NORTH","NORTH_ARROW"
// Written files read back equal.  This module owns the session's table (process-wide).
#pragma once

#include <string>
#include <vector>

enum class BatchSubstKind { Text, Cell };

struct BATCH_SUBSTITUTION {
    BatchSubstKind kind = BatchSubstKind::Text;
    std::string search;   // the text (part of a text) or cell name searched for
    std::string replace;  // what replaces it ("" removes a text part; a cell needs a name)
    bool operator==(const BATCH_SUBSTITUTION&) const = default;
};

struct BATCH_SUBST_TABLE {
    std::vector<BATCH_SUBSTITUTION> rows;
    bool enabled = false;  // the 'Substitutions' toggle of the search and replace
    std::string file;      // the file last read or saved ("" when none)
};

constexpr const char* BATCH_SUBST_EXTENSION = "sub";

// The session's table.
BATCH_SUBST_TABLE& batchSubst_current();

// "Text" or "Cell", and back (case-blind; false for another word).
const char* batchSubst_kindName(BatchSubstKind kind);
bool batchSubst_kindFromName(const std::string& name, BatchSubstKind* kind);

// What keeps the rows from being used, one text a problem (empty when every row is complete):
// a row without a search text, a cell row without a new cell name, a line break in a string (a
// substitution file cannot keep it) and a search text a row before it already has.  Rows are
// numbered from 1.
std::vector<std::string> batchSubst_check(const std::vector<BATCH_SUBSTITUTION>& rows);

// The file's text for the rows, and the rows of a file's text.  Reading collects every problem
// ("Line %d: ...") and gives PQLIB_ERROR when there is one (the rows are then not given).
std::string batchSubst_format(const std::vector<BATCH_SUBSTITUTION>& rows);
int batchSubst_parse(const std::string& text, std::vector<BATCH_SUBSTITUTION>* rows, std::vector<std::string>* problems);

// Reads a file (PQLIB_ERROR with *error naming the file and every problem) or writes one whole
// (the old file stays when it cannot be written).  Rows that fail the checks are not written.
int batchSubst_read(const std::string& path, std::vector<BATCH_SUBSTITUTION>* rows, std::string* error);
int batchSubst_write(const std::string& path, const std::vector<BATCH_SUBSTITUTION>& rows, std::string* error);

// Applies the text rows to a text, in table order, each replacing every occurrence of its search
// text; *count receives the occurrences replaced per row (one entry a row of the table).
std::string batchSubst_applyText(const std::vector<BATCH_SUBSTITUTION>& rows, const std::string& text,
                                 std::vector<long>* count);
// The cell row whose search name equals the name (case-blind), or -1.
int batchSubst_findCell(const std::vector<BATCH_SUBSTITUTION>& rows, const std::string& cellName);
