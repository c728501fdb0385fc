/*
 * Keyins that switch, edit, load, save and open for editing the session's substitution table held
 * by batchSubst_current. Every keyin that adds rows goes through addRows, which tests the whole
 * resulting table with batchSubst_check and keeps the old table when there is a problem. The file
 * keyins take a path from the argument or from a file picker. Once a change is made, the table is
 * listed on standard output by show.
 */
#include "app/report/batchSubstCmd.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>

#include "app/report/batchFields.h"
#include "app/report/batchSubst.h"
#include "app/report/reportLog.h"
#include "host/hostShell.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "host/hostTextList.h"
#include "host/hostUi.h"
#include "pqlib/pqStatus.h"

namespace {

// The picker filter for substitution files, built from BATCH_SUBST_EXTENSION.
const std::string kFilter = std::string("*.") + BATCH_SUBST_EXTENSION + ", Kestraline Substitutions [*." +
                            BATCH_SUBST_EXTENSION + "]";

// Every message of these keyins goes to reportLog_message under its id.
void tell(const std::string& id, const std::string& text) { reportLog_message(id, text); }

// The table as the dialog lists it (stdout).
void show() {
    const BATCH_SUBST_TABLE& t = batchSubst_current();
    std::cout << "Substitutions: " << (t.enabled ? "ON" : "OFF") << "\n"
              << "File: " << (t.file.empty() ? "(none)" : t.file) << "\n";
    if (t.rows.empty()) {
        std::cout << "No substitutions are defined.\n";
        return;
    }
    std::cout << "Row\tType\tSearch For\tReplace With\n";
    for (size_t i = 0; i < t.rows.size(); ++i)
        std::cout << i + 1 << "\t" << batchSubst_kindName(t.rows[i].kind) << "\t" << batchFields_quote(t.rows[i].search)
                  << "\t" << batchFields_quote(t.rows[i].replace) << "\n";
    // Problems are listed after the rows and use the same row numbers.
    std::vector<std::string> problems = batchSubst_check(t.rows);
    for (const std::string& p : problems) std::cout << "Problem: " << p << "\n";
}

// A path given in the argument is used as it stands, with one pair of enclosing quotes removed.
// Only an empty argument opens the picker, which starts from the table's last file. Cancelling or
// picking nothing returns false, and the keyin does nothing more.
bool filePath(const std::string& unparsed, const std::string& id, const std::string& title, bool forSave,
              std::string* path) {
    *path = hostText_trimBlanks(unparsed);
    if (path->size() >= 2 && path->front() == '"' && path->back() == '"') *path = path->substr(1, path->size() - 2);
    if (!path->empty()) return true;
    return hostUi_filePicker(id, title, kFilter, batchSubst_current().file, forSave, path) == HOST_SUCCESS &&
           !path->empty();
}

// Rows as "2", "1,4-6" (numbered from 1, within count).  False with *bad the wrong part.
bool parseRows(const std::string& text, size_t count, std::set<size_t>* rows, std::string* bad) {
    std::vector<size_t> indexes;
    rows->clear();
    if (!hostTextList_parseRanges(text, count, &indexes, bad)) return false;
    rows->insert(indexes.begin(), indexes.end());
    // An empty result counts as wrong, with the whole text as the bad part.
    if (rows->empty()) *bad = text;
    return !rows->empty();
}

// Adds rows to the table when the table stays complete; otherwise tells why and keeps it.
bool addRows(size_t at, const std::vector<BATCH_SUBSTITUTION>& rows) {
    BATCH_SUBST_TABLE& t = batchSubst_current();
    std::vector<BATCH_SUBSTITUTION> next = t.rows;
    // The position is clamped to the end, so any position past the last row appends.
    next.insert(next.begin() + static_cast<long>(std::min(at, next.size())), rows.begin(), rows.end());
    // The whole new table is checked, so a row that repeats an existing search text is refused as
    // well as an incomplete one. The session's rows change only after the check passes.
    std::vector<std::string> problems = batchSubst_check(next);
    if (!problems.empty()) {
        std::string text = "ERROR: The substitution was not added:";
        for (const std::string& p : problems) text += "\n" + p;
        tell("batch.subst.incomplete", text);
        return false;
    }
    t.rows = std::move(next);
    return true;
}

}  // namespace

void cmd_kestraline_batch_definesubstitutions(const std::string& unparsed) {
    std::string arg = hostText_trimBlanks(unparsed);
    BATCH_SUBST_TABLE& t = batchSubst_current();
    // ON and OFF are case-blind. No argument just lists the table, and any other word is refused.
    if (hostText_equalNoCase(arg, "ON")) {
        t.enabled = true;
    } else if (hostText_equalNoCase(arg, "OFF")) {
        t.enabled = false;
    } else if (!arg.empty()) {
        tell("batch.subst.usage", "ERROR: Unknown DEFINESUBSTITUTIONS argument '" + arg + "'. Use ON, OFF or nothing.");
        return;
    }
    show();
}

void cmd_kestraline_batch_substitutions_editinsert(const std::string& unparsed) {
    std::vector<std::string> words;
    std::string why;
    if (!batchFields_split(unparsed, ' ', &words, &why)) {
        tell("batch.subst.usage", "ERROR: The substitution '" + hostText_trimBlanks(unparsed) + "' can not be read: " + why +
                                      ".");
        return;
    }
    BATCH_SUBST_TABLE& t = batchSubst_current();
    // Rows go at the end unless AT N is given; N may run up to one past the last row and must name
    // a single row.
    size_t at = t.rows.size();
    size_t i = 0;
    if (words.size() >= 2 && hostText_equalNoCase(words[0], "AT")) {
        std::set<size_t> rows;
        std::string bad;
        if (!parseRows(words[1], t.rows.size() + 1, &rows, &bad) || rows.size() != 1) {
            tell("batch.subst.row", "ERROR: '" + words[1] + "' is not a row of the substitutions (1 to " +
                                        std::to_string(t.rows.size() + 1) + ").");
            return;
        }
        at = *rows.begin();
        i = 2;
    }
    BATCH_SUBSTITUTION row;
    // A leading Text or Cell word is skipped only when exactly three words remain; with two words
    // left they are the search and replace strings.
    if (i < words.size() && batchSubst_kindFromName(words[i], &row.kind) && words.size() - i == 3) ++i;
    // With nothing after the optional AT N, a form asks for the row; its default button is Cancel,
    // and cancelling adds nothing.
    if (i == words.size()) {
        HostUiForm form;
        form.id = "batch.subst.insert";
        form.title = "Insert Substitution";
        form.fields = {{"type", "Type", HostUiFieldType::Choice, batchSubst_kindName(row.kind), {"Text", "Cell"}},
                       {"search", "Search For", HostUiFieldType::Text, "", {}},
                       {"replace", "Replace With", HostUiFieldType::Text, "", {}}};
        form.defaultButton = HostUiButton::Cancel;
        if (hostUi_form(form) != HostUiButton::OK) return;
        batchSubst_kindFromName(hostUi_formField(form, "type")->value, &row.kind);
        row.search = hostUi_formField(form, "search")->value;
        row.replace = hostUi_formField(form, "replace")->value;
    } else if (words.size() - i == 2) {
        row.search = words[i];
        row.replace = words[i + 1];
    } else {
        tell("batch.subst.usage",
             "ERROR: A substitution is [AT N] [TEXT|CELL] \"SEARCH FOR\" \"REPLACE WITH\"; '" + hostText_trimBlanks(unparsed) +
                 "' is not.");
        return;
    }
    // The table is listed only when the row was added; a refused row leaves an error message
    // instead.
    if (addRows(at, {row})) show();
}

void cmd_kestraline_batch_substitutions_editdelete(const std::string& unparsed) {
    std::string arg = hostText_trimBlanks(unparsed);
    BATCH_SUBST_TABLE& t = batchSubst_current();
    if (t.rows.empty()) {
        tell("batch.subst.empty", "No substitutions are defined.");
        return;
    }
    // ALL is case-blind and clears every row. Otherwise a list such as "1,4-6" removes those rows
    // and keeps the rest in order.
    if (hostText_equalNoCase(arg, "ALL")) {
        t.rows.clear();
    } else {
        std::set<size_t> rows;
        std::string bad;
        if (!parseRows(arg, t.rows.size(), &rows, &bad)) {
            tell("batch.subst.row", "ERROR: '" + bad + "' is not a row of the substitutions (1 to " +
                                        std::to_string(t.rows.size()) + ").");
            return;
        }
        std::vector<BATCH_SUBSTITUTION> kept;
        for (size_t i = 0; i < t.rows.size(); ++i)
            if (!rows.count(i)) kept.push_back(t.rows[i]);
        t.rows = std::move(kept);
    }
    show();
}

void cmd_kestraline_batch_substitutions_fileopen(const std::string& unparsed) {
    std::string path, error;
    if (!filePath(unparsed, "batch.subst.open", "Open Substitutions", false, &path)) return;
    std::vector<BATCH_SUBSTITUTION> rows;
    if (batchSubst_read(path, &rows, &error) != PQLIB_SUCCESS) {
        tell("batch.subst.read", error);
        return;
    }
    // Opening replaces the rows and remembers the file, and the Substitutions toggle is left as it
    // was. batchSubst_read has already checked the rows.
    BATCH_SUBST_TABLE& t = batchSubst_current();
    t.rows = std::move(rows);
    t.file = path;
    show();
}

void cmd_kestraline_batch_substitutions_fileinsert(const std::string& unparsed) {
    std::string path, error;
    if (!filePath(unparsed, "batch.subst.insert", "Insert Substitutions", false, &path)) return;
    std::vector<BATCH_SUBSTITUTION> rows;
    if (batchSubst_read(path, &rows, &error) != PQLIB_SUCCESS) {
        tell("batch.subst.read", error);
        return;
    }
    // Inserted rows go after the existing ones, and the remembered file stays the same. A row that
    // repeats an existing search text refuses the whole insert.
    if (addRows(batchSubst_current().rows.size(), rows)) show();
}

void cmd_kestraline_batch_substitutions_filesaveas(const std::string& unparsed) {
    std::string path, error;
    if (!filePath(unparsed, "batch.subst.save", "Save Substitutions As", true, &path)) return;
    BATCH_SUBST_TABLE& t = batchSubst_current();
    if (batchSubst_write(path, t.rows, &error) != PQLIB_SUCCESS) {
        tell("batch.subst.write", error);
        return;
    }
    // The file is remembered only once it has been written.
    t.file = path;
    reportLog_line("Substitutions saved to '" + path + "'");
}

void cmd_kestraline_batch_substitutions_fileedit(const std::string& unparsed) {
    std::string path = hostText_trimBlanks(unparsed);
    // Without an argument, the file last read or saved is the one edited.
    if (path.empty()) path = batchSubst_current().file;
    if (path.empty()) {
        tell("batch.subst.edit", "ERROR: No substitution file is open. Open or save one before editing it.");
        return;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        tell("batch.subst.edit", "ERROR: Couldn't find substitution file:\n '" + path + "'");
        return;
    }
    std::string error;
    // The file is handed to the shell, and the table is not read again here, so edits reach it
    // only through FILEOPEN.
    if (hostShell_open(path, &error) != HOST_SUCCESS)
        tell("batch.subst.edit", "ERROR: Couldn't open substitution file:\n '" + path + "'\n" + error);
    else
        reportLog_line("Opened '" + path + "' for editing; open it again (FILEOPEN) once it is saved.");
}
