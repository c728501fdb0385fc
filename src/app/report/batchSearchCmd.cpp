/*
 * Runs the REPLACE, MATCH, EXPORTFOUND and IMPORTBILINGUAL batch commands over the design files of
 * the current report job. batchSearchCmd_run picks the command and parses its words into
 * Arguments. Each command then asks for confirmation and visits the design files through
 * eachDesignFile, searching each one with batchSearch_model against the loaded feature forest and
 * the row's levels. What it finds goes to the report store, the export rows or the bilingual
 * import. Report tables follow a fixed order: openTables creates them and begins a batch, insert
 * adds rows per file, and closeTables commits and saves after the last file.
 */
#include "app/report/batchSearchCmd.h"

#include <functional>
#include <map>

#include "app/featuretables/featureName.h"
#include "app/featuretables/featureText.h"
#include "app/featuretables/ftmCheck.h"
#include "app/ground/mainSettings.h"
#include "app/log/mainMode.h"
#include "app/report/batchFields.h"
#include "app/report/batchReport.h"
#include "app/report/batchSearch.h"
#include "app/report/batchSubst.h"
#include "app/report/reportDesignFiles.h"
#include "app/report/reportLog.h"
#include "app/report/reportRows.h"
#include "app/report/reportSession.h"
#include "app/report/reportTables.h"
#include "app/report/viewRepAct.h"
#include "host/hostDgn.h"
#include "host/hostFile.h"
#include "host/hostModel.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "host/hostUi.h"
#include "pqlib/pqStatus.h"

namespace {

// The parsed words of a command; an empty string means the keyword was not given, so an empty path
// falls back to the browsed file.
struct Arguments {
    std::string pattern, with, path;
    bool bilingual = false;
};

// FOR X, WITH Y, TO PATH, BILINGUAL in any order; values may be quoted.
bool parseArguments(const std::string& text, Arguments* out, std::string* error) {
    // Split on spaces by batchFields_split, so a quoted value such as TO "C:\out dir\a.txt"
    // arrives as one word; a split failure returns here with its reason in *error.
    std::vector<std::string> words;
    if (!batchFields_split(text, ' ', &words, error)) return false;
    for (size_t i = 0; i < words.size(); ++i) {
        // Keywords are compared upper-cased, so "for" and "For" both work, while values are kept
        // exactly as typed.
        std::string w = hostText_uppered(words[i]);
        if (w == "BILINGUAL") {
            out->bilingual = true;
            continue;
        }
        // A keyword takes the next word as its value, and a repeated keyword overwrites the
        // earlier one. A keyword that is the last word has no value and falls through to the error
        // below. Example: "FOR WALL* TO" sets pattern "WALL*" and then fails on 'TO'.
        if ((w == "FOR" || w == "WITH" || w == "TO") && i + 1 < words.size()) {
            (w == "FOR" ? out->pattern : w == "WITH" ? out->with : out->path) = words[++i];
            continue;
        }
        *error = "'" + words[i] + "' is not understood here";
        return false;
    }
    return true;
}

// The third argument is true when the batch-command prompt is switched off in the main settings;
// the answer decides whether the command goes on.
bool confirm(const std::string& text) {
    return reportLog_ask("batch.confirm", text, gSettings.prompts.disabled.iBatchCommandPrompt != 0);
}

// Only rows not flagged as reference are counted, so the number given in listNote leaves reference
// files out.
size_t designFileCount() {
    size_t n = 0;
    for (const REPORT_DESIGN_ROW& r : batchReport_currentJob().rows)
        if (!r.reference) ++n;
    return n;
}

// The two words of the questions that say what is searched for.
std::string searchedFor(const std::string& pattern) {
    return pattern.empty() ? "all elements" : "elements of feature '" + pattern + "'";
}

std::string listNote() {
    return "Every design file in the list-box (" + std::to_string(designFileCount()) +
           ") will be searched.\n\nDo you wish to continue?";
}

// Opens each design file of the list as the session's file and calls the function with its
// active model; returns the number of files it was called for.
int eachDesignFile(bool readOnly, const std::function<void(const REPORT_DESIGN_ROW&, HostModelRef*)>& run) {
    // The inner lambda returns true after every file so no file ends the walk early; problems
    // inside run are logged by run itself.
    return reportDesignFiles_forEach(readOnly, false, [&](const REPORT_DESIGN_ROW& row, HostModelRef* model) {
        run(row, model);
        return true;
    }).done;
}

// The store of the job's report with a fresh table of each kind.  False when it cannot be had
// (told to the user).
bool openTables(const std::vector<uint32_t>& kinds, REPORT_STORE* store) {
    // batch_processPrepare gets the report name by pointer, and the store below is opened under
    // the name it leaves there. Its flag is true in graphical mode. Any result other than
    // BATCH_CONTINUE stops the command, with a message only when an error text came back.
    std::string name = reportJob_text(batchReport_currentJob(), "ReportName"), error, location;
    if (batch_processPrepare(&name, !mainMode_isNonGraphical(), &error) != BATCH_CONTINUE) {
        if (!error.empty()) reportLog_message("batch.reportName", error);
        return false;
    }
    if (batchReport_openStore(batchReport_currentJob(), reportSession_runOptions(false), name, store, &location, &error) !=
        PQLIB_SUCCESS) {
        reportLog_message("batch.store", error);
        return false;
    }
    // The first table that cannot be created ends the command before reportStore_beginBatch, so
    // insert is never reached on a half-made store.
    for (uint32_t kind : kinds)
        if (reportStore_create(store, kind, reportTables_columns(kind, REPORT_COLUMN_SWITCHES{}), true, &error) !=
            PQLIB_SUCCESS) {
            reportLog_message("batch.table", error);
            return false;
        }
    // The batch opened here is ended only by closeTables, which each command calls after its last
    // file.
    reportStore_beginBatch(store);
    return true;
}

// Each failing insert is logged. Callers chain it as ok && insert, so after the first failure
// later inserts are skipped and only that one failure is told.
bool insert(REPORT_STORE* store, uint32_t kind, const std::vector<REPORT_VALUE>& values) {
    std::string error;
    if (reportStore_insert(store, kind, values, &error) == PQLIB_SUCCESS) return true;
    reportLog_message("batch.insert", error);
    return false;
}

// Commits (database) or saves (XML) the rows; false when they did not all get there (told).
bool closeTables(REPORT_STORE* store) {
    std::string error;
    // The batch is ended before saving, and a failed commit returns before reportStore_save is
    // tried.
    if (reportStore_endBatch(store, &error) != PQLIB_SUCCESS) {
        reportLog_message("batch.commit", error);
        return false;
    }
    if (reportStore_save(store, &error) != PQLIB_SUCCESS) {
        reportLog_message("batch.save", error);
        return false;
    }
    for (const auto& [kind, table] : store->tables) reportLog_line("Report table written: '" + table.name + "'");
    return true;
}

void replace(const Arguments& a) {
    const BATCH_SUBST_TABLE& subst = batchSubst_current();
    // These checks run in order, and each stops the command with a message: substitutions switched
    // on but empty, nothing to do at all, incomplete substitution rows, and a WITH feature that is
    // not loaded.
    if (subst.enabled && subst.rows.empty()) {
        reportLog_message("batch.replace", "Operation Aborted: The 'Substitutions' toggle is ON, but no substitutions "
                                           "have been defined.");
        return;
    }
    if (a.with.empty() && !subst.enabled) {
        reportLog_message("batch.replace", "Operation Aborted: There is nothing to do!\n\nYou need to specify either a "
                                           "change in symbology or text/cell substitutions.");
        return;
    }
    // The check runs even with the toggle off, but only an enabled table stops the command.
    std::vector<std::string> problems = batchSubst_check(subst.rows);
    if (subst.enabled && !problems.empty()) {
        std::string text = "Operation Aborted: The substitutions are not complete:";
        for (const std::string& p : problems) text += "\n" + p;
        reportLog_message("batch.replace", text);
        return;
    }
    const PQLIB_SYMBOLOGYFEATURE* feature = nullptr;
    // feature stays null when WITH was not given, which makes this a substitutions-only run.
    if (!a.with.empty() && !(feature = viewRepAct_findLoadedFeature(a.with))) {
        reportLog_message("batch.replace", "Operation Aborted: The feature '" + a.with +
                                               "' is not one of the loaded feature tables.");
        return;
    }
    // "This will search for %s %s and replace it with %s %s %s\n\n%s"
    std::string with1 = feature ? "the symbology of feature" : std::to_string(subst.rows.size());
    // Example: with no WITH and 3 substitution rows, the question ends "replace it with 3
    // text/cell substitutions". With WITH DOOR and the toggle on, it reads "the symbology of
    // feature 'DOOR' and 3 text/cell substitutions".
    std::string with2 = feature ? "'" + a.with + "'" : "text/cell substitutions";
    std::string with3 = feature && subst.enabled ? "and " + std::to_string(subst.rows.size()) + " text/cell substitutions"
                                                 : "";
    if (!confirm("This will search for " + searchedFor(a.pattern) + " and replace it with " + with1 + " " + with2 + " " +
                 with3 + "\n\n" + listNote()))
        return;
    REPORT_STORE store;
    // Only the search-and-replace table is needed; when it cannot be had, the user was told and no
    // design file is opened.
    if (!openTables({REPORT_KIND_SEARCHREPLACE}, &store)) return;
    // With the toggle off, no substitution rows are passed to batchSearch_replace, so only the
    // symbology change is asked for.
    std::vector<BATCH_SUBSTITUTION> rows = subst.enabled ? subst.rows : std::vector<BATCH_SUBSTITUTION>{};
    long changed = 0;
    bool ok = true;
    // The files are not opened read-only here, because their elements are changed.
    int files = eachDesignFile(false, [&](const REPORT_DESIGN_ROW& row, HostModelRef* model) {
        std::vector<BATCH_FOUND_ELEMENT> found;
        std::string error;
        // A file whose search fails is logged as a warning and skipped, and the walk goes on with
        // the next file.
        if (batchSearch_model(model, *ftmCheck_forest(), row.levels, a.pattern, &found, &error) != PQLIB_SUCCESS) {
            reportLog_line("WARNING: '" + row.path + "': " + error);
            return;
        }
        BATCH_REPLACE_COUNTS counts;
        // When the replace fails, the file gets no report rows and adds nothing to changed.
        if (batchSearch_replace(model, found, feature, rows, &counts, &error) != PQLIB_SUCCESS) {
            reportLog_message("batch.replace", "WARNING: No changes were made to '" + row.path + "': " + error);
            return;
        }
        // One report row for each entry of counts.symbology, holding its two key strings, the
        // pattern ("*" when empty), the WITH feature and the element count.
        for (const auto& [pair, n] : counts.symbology) {
            changed += n;
            ok = ok && insert(&store, REPORT_KIND_SEARCHREPLACE,
                              {row.path, pair.first, pair.second, a.pattern.empty() ? "*" : a.pattern, a.with,
                               reportRows_int(n)});
        }
        // Every substitution row gets a report row for every file, even with a count of zero. Its
        // count adds to changed only when no WITH feature was given; with a feature, only the
        // symbology counts make up the total.
        for (size_t i = 0; i < rows.size(); ++i) {
            if (!feature) changed += counts.substitutions[i];
            ok = ok && insert(&store, REPORT_KIND_SEARCHREPLACE,
                              {row.path, std::nullopt, std::nullopt, rows[i].search, rows[i].replace,
                               reportRows_int(counts.substitutions[i])});
        }
        if (counts.failed)
            reportLog_line("WARNING: " + std::to_string(counts.failed) + " elements of '" + row.path +
                           "' could not be changed.");
        reportLog_line("Searched: '" + row.path + "'");
    });
    // closeTables is evaluated first, so it runs even after an insert failed; the summary line
    // appears only when both the close and every insert succeeded.
    if (closeTables(&store) && ok)
        reportLog_line("Search and replace: " + std::to_string(changed) + " elements changed in " +
                       std::to_string(files) + " design files.");
}

void match(const Arguments& a) {
    if (!confirm("This will search for " + searchedFor(a.pattern) +
                 " and list them in the match list and match summary reports.\n\n" + listNote()))
        return;
    REPORT_STORE store;
    if (!openTables({REPORT_KIND_MATCHLIST, REPORT_KIND_MATCHSUMMARY}, &store)) return;
    long total = 0;
    bool ok = true;
    // Files are opened read-only, since MATCH changes nothing.
    int files = eachDesignFile(true, [&](const REPORT_DESIGN_ROW& row, HostModelRef* model) {
        std::vector<BATCH_FOUND_ELEMENT> found;
        std::string error;
        if (batchSearch_model(model, *ftmCheck_forest(), row.levels, a.pattern, &found, &error) != PQLIB_SUCCESS) {
            reportLog_line("WARNING: '" + row.path + "': " + error);
            return;
        }
        // order keeps each (feature, symbology) pair in the order it was first found, while
        // summary counts them. Summary rows therefore follow discovery order, not the map's sorted
        // order.
        std::vector<std::pair<std::string, std::string>> order;
        std::map<std::pair<std::string, std::string>, long> summary;
        for (const BATCH_FOUND_ELEMENT& f : found) {
            // One match-list row per element: its symbology, x and y, the pattern ("*" when empty)
            // and its file position as text.
            ok = ok && insert(&store, REPORT_KIND_MATCHLIST,
                              {row.path, f.symbology, reportRows_real(f.x), reportRows_real(f.y),
                               a.pattern.empty() ? "*" : a.pattern, std::to_string(f.filePos)});
            std::pair<std::string, std::string> key{f.feature, f.symbology};
            // summary[key]++ yields the old count, which is zero only on the first sighting.
            // Example: features A, B, A give order [A, B] with counts A=2 and B=1.
            if (!summary[key]++) order.push_back(key);
        }
        for (const auto& key : order)
            ok = ok && insert(&store, REPORT_KIND_MATCHSUMMARY, {row.path, key.first, key.second, reportRows_int(summary[key])});
        // total counts every element found, whether or not its rows were stored.
        total += static_cast<long>(found.size());
        reportLog_line("Searched: '" + row.path + "' (" + std::to_string(found.size()) + " found)");
    });
    if (closeTables(&store) && ok)
        reportLog_line("Match: " + std::to_string(total) + " elements found in " + std::to_string(files) +
                       " design files.");
}

// Makes a column heading from a configured label by trimming blanks and dropping one trailing
// colon, so " English: " becomes "English".
std::string heading(const char* label) {
    std::string h = hostText_trimBlanks(label);
    if (!h.empty() && h.back() == ':') h.pop_back();
    return h;
}

void exportFound(const Arguments& a, const std::string& browsed) {
    // The TO path wins over the file browsed in the dialog.
    std::string path = a.path.empty() ? browsed : a.path;
    std::string what = a.bilingual ? "text in two languages" : "text";
    // With no path there is no question and no search; the write below is still tried, and the
    // empty path keeps it from being retried.
    if (!path.empty() &&
        !confirm("This will search for " +
                 (a.pattern.empty() ? std::string("all text elements") : "text elements of feature '" + a.pattern + "'") +
                 " and output the " + what + " to a new file named:\n\n'" + path + "'.\n\n" + listNote()))
        return;
    std::vector<BATCH_OUTPUT_ROW> rows;
    if (!path.empty())
        eachDesignFile(true, [&](const REPORT_DESIGN_ROW& row, HostModelRef* model) {
            std::vector<BATCH_FOUND_ELEMENT> found;
            std::string error;
            if (batchSearch_model(model, *ftmCheck_forest(), row.levels, a.pattern, &found, &error) != PQLIB_SUCCESS) {
                reportLog_line("WARNING: '" + row.path + "': " + error);
                return;
            }
            // The rows of every file are collected in memory and written once, after all files.
            batchSearch_exportRows(row.path, found, a.bilingual, &rows);
        });
    // Bilingual exports head their two columns with the two configured language labels; other
    // exports use "Text" and "Node Number".
    std::string heading1 = a.bilingual ? heading(gSettings.cfg.cBilingualTextLanguage1A) : "Text";
    std::string heading2 = a.bilingual ? heading(gSettings.cfg.cBilingualTextLanguage2A) : "Node Number";
    // Each try writes the whole collected row set again. In graphical mode the user may retry,
    // while a non-graphical run or a "no" reports the error and ends.
    while (true) {
        std::string error;
        if (batchOutput_write(path, heading1, heading2, rows, &error) == PQLIB_SUCCESS) break;
        // An unwritable file may be retried; a missing name cannot be.
        if (path.empty() || mainMode_isNonGraphical() || !hostUi_question("batch.export.retry", error, false)) {
            reportLog_message("batch.export", error);
            return;
        }
    }
    reportLog_line("Exported " + std::to_string(rows.size()) + " texts to '" + path + "'");
}

void importBilingual(const std::string& given) {
    // An empty path here means neither the argument nor the browsed file named one.
    if (given.empty()) {
        reportLog_message("batch.import", "Operation Aborted: No input file has been defined.");
        return;
    }
    std::string text, why;
    if (hostFile_read(given, &text, &why) != HOST_SUCCESS) {
        reportLog_message("batch.import", "BSIERROR: Couldn't open file for input:\n\n '" + given +
                                              "'\n\nBatch operation aborted.");
        return;
    }
    std::vector<BATCH_OUTPUT_ROW> rows;
    std::vector<std::string> problems;
    // The whole file is parsed before the question, so a malformed file is reported with every
    // problem and no design file is opened.
    if (batchSearch_readOutput(text, &rows, &problems) != PQLIB_SUCCESS) {
        std::string message = "ERROR: The file:\n '" + given + "'\nis not a batch output file:";
        for (const std::string& p : problems) message += "\n" + p;
        reportLog_message("batch.import", message);
        return;
    }
    if (!confirm("This will import Bilingual Text from the existing file named:\n\n'" + given +
                 "'.\n\nDo you wish to continue?"))
        return;
    // The rows of each design file, in file order, of texts whose second language was given.
    std::map<std::string, std::vector<const BATCH_OUTPUT_ROW*>> byFile;
    // Rows with no second language, or one equal to the first, change nothing and are left out.
    // byFile is a std::map, so files are visited in name order while each file keeps its rows in
    // input order. The pointers point into rows, which is not changed afterwards.
    for (const BATCH_OUTPUT_ROW& r : rows)
        if (!r.value2.empty() && r.value2 != r.value1) byFile[r.designFile].push_back(&r);
    long placed = 0;
    // The session's file is remembered by path so it can be reopened once every design file has
    // been opened and closed in turn.
    std::string previous = hostDgn_sessionFile() ? hostDgn_path(hostDgn_sessionFile()) : "";
    for (const auto& [file, fileRows] : byFile) {
        std::string err;
        // A file that cannot be opened, or that has no active model, is logged and skipped while
        // the others go ahead.
        if (hostDgn_openSession(file, false, &err) != HOST_SUCCESS || !hostModel_getActive()) {
            reportLog_message("batch.open", "BSIERROR: Couldn't open design file:\n\n '" + file +
                                                "'\n\nContinue batch operation?");
            continue;
        }
        long n = 0;
        std::vector<std::string> missing;
        // On failure the file adds nothing; on success n adds to the total and each text listed in
        // missing gets a warning.
        if (batchSearch_importBilingual(hostModel_getActive(), fileRows, &n, &missing, &err) != PQLIB_SUCCESS) {
            reportLog_message("batch.import", "WARNING: No texts were imported into '" + file + "': " + err);
        } else {
            placed += n;
            for (const std::string& m : missing)
                reportLog_line("WARNING: The text '" + m + "' was not found in '" + file + "'.");
            reportLog_line("Imported " + std::to_string(n) + " texts into '" + file + "'");
        }
        // Closed after every file, whether or not the import succeeded.
        hostDgn_closeSession();
    }
    // When no file was open before, the session is left without one.
    if (!previous.empty()) {
        std::string err;
        if (hostDgn_openSession(previous, false, &err) != HOST_SUCCESS)
            reportLog_message("batch.reopen", "WARNING: Could not open design file: '" + previous + "' again: " + err);
    }
    reportLog_line("Bilingual import: " + std::to_string(placed) + " texts changed.");
}

}  // namespace

bool batchSearchCmd_run(const std::string& command, const std::string& arguments, const std::string& browsedFile) {
    // Command names are compared lower-cased; an unknown name returns false so the caller can try
    // it elsewhere.
    std::string c = hostText_lowered(command);
    if (c != "replace" && c != "match" && c != "exportfound" && c != "importbilingual") return false;
    if (c == "importbilingual") {
        // IMPORTBILINGUAL takes the whole argument as one path and removes one pair of enclosing
        // quotes, so "C:\a b.txt" in quotes becomes C:\a b.txt. An empty path means the browsed
        // file is used.
        std::string path = hostText_trimBlanks(arguments);
        if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
        importBilingual(path.empty() ? browsedFile : path);
        return true;
    }
    Arguments a;
    std::string error;
    // A parse failure still returns true, because the command was recognized and its error was
    // told.
    if (!parseArguments(arguments, &a, &error)) {
        reportLog_message("batch.command", "ERROR: The batch command '" + command + " " + arguments + "' can not be run: " +
                                               error + ".");
        return true;
    }
    if (c == "replace")
        replace(a);
    else if (c == "match")
        match(a);
    else
        exportFound(a, browsedFile);
    return true;
}
