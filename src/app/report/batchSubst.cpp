/*
 * Keeps the session's substitution table and the rules for its rows, and turns rows into
 * substitution-file text and back. batchSubst_check is the one test of completeness: parse runs it
 * after reading and write runs it before saving, so a file written here passes parse.
 * batchSubst_applyText and batchSubst_findCell apply a table to texts and to cell names.
 */
#include "app/report/batchSubst.h"

#include "app/report/batchFields.h"
#include "host/hostFile.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "pqlib/pqStatus.h"

namespace {

// Both header lines begin with '#', so parse skips them as comments when the file is read back.
constexpr const char* kHeader = "# Kestraline substitutions\n# Type, Search For, Replace With\n";

bool hasBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

}  // namespace

// A function-local static, made on the first call and shared by every caller for the rest of the
// process.
BATCH_SUBST_TABLE& batchSubst_current() {
    static BATCH_SUBST_TABLE table;
    return table;
}

// Any kind other than Cell is named "Text".
const char* batchSubst_kindName(BatchSubstKind kind) { return kind == BatchSubstKind::Cell ? "Cell" : "Text"; }

bool batchSubst_kindFromName(const std::string& name, BatchSubstKind* kind) {
    if (hostText_equalNoCase(name, "Text")) {
        *kind = BatchSubstKind::Text;
        return true;
    }
    if (hostText_equalNoCase(name, "Cell")) {
        *kind = BatchSubstKind::Cell;
        return true;
    }
    return false;
}

std::vector<std::string> batchSubst_check(const std::vector<BATCH_SUBSTITUTION>& rows) {
    std::vector<std::string> out;
    for (size_t i = 0; i < rows.size(); ++i) {
        const BATCH_SUBSTITUTION& r = rows[i];
        std::string n = std::to_string(i + 1);
        if (r.search.empty()) out.push_back("Substitution " + n + " has no search text.");
        // Only cell rows need a replacement, and blanks alone do not count; an empty text
        // replacement is allowed.
        if (r.kind == BatchSubstKind::Cell && hostText_trim(r.replace).empty())
            out.push_back("Cell substitution " + n + " has no new cell name.");
        // The file keeps one row per line, so a break in either string would split the row when
        // read back.
        if (hasBreak(r.search) || hasBreak(r.replace))
            out.push_back("Substitution " + n + " holds a line break, which a substitution can not keep.");
        // Duplicates are looked for only among earlier rows of the same kind, cells case-blind and
        // texts exactly, and only the first match is told. Example: rows 1 Cell "north" and 3 Cell
        // "NORTH" give "Substitution 3 searches for the same cell as substitution 1."; a Text row
        // "north" would not clash with either.
        for (size_t j = 0; j < i && !r.search.empty(); ++j) {
            bool same = rows[j].kind == r.kind && (r.kind == BatchSubstKind::Cell ? hostText_equalNoCase(rows[j].search, r.search)
                                                                                   : rows[j].search == r.search);
            if (same) {
                out.push_back("Substitution " + n + " searches for the same " +
                              (r.kind == BatchSubstKind::Cell ? "cell" : "text") + " as substitution " +
                              std::to_string(j + 1) + ".");
                break;
            }
        }
    }
    return out;
}

std::string batchSubst_format(const std::vector<BATCH_SUBSTITUTION>& rows) {
    std::string out = kHeader;
    for (const BATCH_SUBSTITUTION& r : rows)
        out += batchFields_quote(batchSubst_kindName(r.kind)) + "," + batchFields_quote(r.search) + "," +
               batchFields_quote(r.replace) + "\n";
    return out;
}

int batchSubst_parse(const std::string& text, std::vector<BATCH_SUBSTITUTION>* rows, std::vector<std::string>* problems) {
    std::vector<BATCH_SUBSTITUTION> out;
    problems->clear();
    std::vector<std::string> lines = hostText_splitLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = hostText_trimBlanks(lines[i]);
        if (line.empty() || line[0] == '#') continue;
        std::string where = "Line " + std::to_string(i + 1) + ": ";
        std::vector<std::string> fields;
        std::string why;
        if (!batchFields_split(line, ',', &fields, &why)) {
            problems->push_back(where + why + ".");
            continue;
        }
        if (fields.size() != 3) {
            problems->push_back(where + "a substitution has three fields (type, search for, replace with), not " +
                                std::to_string(fields.size()) + ".");
            continue;
        }
        BATCH_SUBSTITUTION r;
        if (!batchSubst_kindFromName(fields[0], &r.kind)) {
            problems->push_back(where + "'" + fields[0] + "' is neither Text nor Cell.");
            continue;
        }
        r.search = fields[1];
        r.replace = fields[2];
        out.push_back(r);
    }
    // The row checks run only when every line could be read, and they number rows, not lines.
    if (problems->empty())
        for (const std::string& p : batchSubst_check(out)) problems->push_back(p);
    // On any problem *rows is left as it was.
    if (!problems->empty()) return PQLIB_ERROR;
    *rows = std::move(out);
    return PQLIB_SUCCESS;
}

int batchSubst_read(const std::string& path, std::vector<BATCH_SUBSTITUTION>* rows, std::string* error) {
    std::string text, why;
    if (hostFile_read(path, &text, &why) != HOST_SUCCESS) {
        *error = "ERROR: Couldn't open substitution file:\n '" + path + "'\n" + why;
        return PQLIB_ERROR;
    }
    std::vector<std::string> problems;
    if (batchSubst_parse(text, rows, &problems) != PQLIB_SUCCESS) {
        *error = "ERROR: The substitution file:\n '" + path + "'\ncan not be used:";
        for (const std::string& p : problems) *error += "\n" + p;
        return PQLIB_ERROR;
    }
    return PQLIB_SUCCESS;
}

int batchSubst_write(const std::string& path, const std::vector<BATCH_SUBSTITUTION>& rows, std::string* error) {
    // Checking first means no file is written that parse would refuse.
    std::vector<std::string> problems = batchSubst_check(rows);
    if (!problems.empty()) {
        *error = "ERROR: The substitutions can not be saved:";
        for (const std::string& p : problems) *error += "\n" + p;
        return PQLIB_ERROR;
    }
    std::string why;
    if (hostFile_replace(path, batchSubst_format(rows), &why) != HOST_SUCCESS) {
        *error = "ERROR: Couldn't write substitution file:\n '" + path + "'\n" + why;
        return PQLIB_ERROR;
    }
    return PQLIB_SUCCESS;
}

std::string batchSubst_applyText(const std::vector<BATCH_SUBSTITUTION>& rows, const std::string& text,
                                 std::vector<long>* count) {
    count->assign(rows.size(), 0);
    std::string out = text;
    // Rows are applied one after another to the result of the rows before, so a later row can
    // match text an earlier one produced. Within one row the scan goes left to right and resumes
    // after each match in the unreplaced text, so the row never searches its own replacement.
    // Example: "St" to "Street" on "Main St St" gives "Main Street Street" with a count of 2.
    for (size_t i = 0; i < rows.size(); ++i) {
        const BATCH_SUBSTITUTION& r = rows[i];
        // Cell rows and empty searches keep a count of 0; an empty search would be found at the
        // same position again and again.
        if (r.kind != BatchSubstKind::Text || r.search.empty()) continue;
        std::string next;
        size_t from = 0;
        for (size_t at; (at = out.find(r.search, from)) != std::string::npos; from = at + r.search.size()) {
            next += out.substr(from, at - from) + r.replace;
            ++(*count)[i];
        }
        // When nothing matched, out is left untouched and next is dropped.
        if ((*count)[i]) out = next + out.substr(from);
    }
    return out;
}

int batchSubst_findCell(const std::vector<BATCH_SUBSTITUTION>& rows, const std::string& cellName) {
    // The first matching cell row wins; batchSubst_check keeps a complete table from holding a
    // second one.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].kind == BatchSubstKind::Cell && hostText_equalNoCase(rows[i].search, cellName))
            return static_cast<int>(i);
    return -1;
}
