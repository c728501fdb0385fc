// The report viewer at the terminal: the chosen report and kind, the query, the listed rows and
// which of them are selected, what has been done to each row (conformed, dropped, deleted), the
// listing shown and saved, and the comparison of selected rows.  Acting on the design file from
// rows is viewRepAct's; the keyins are reportViewCmd's.
//
// This module owns the viewer state (one viewer per session), reset by viewRep_reset.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "app/report/reportViewRows.h"

// The most rows the viewer lists.
constexpr size_t REPORTVIEW_MAX_ROWS = 65535;

// What has been done to a row since the report was created.
enum class ReportViewRowState { None, Conformed, Dropped, Deleted };

struct ReportViewState {
    ReportViewSource source;
    int kind = 0;                 // REPORTVIEW_KIND_*; 0 before a kind is chosen
    ReportViewQueries queries;    // the query text of each kind
    std::string query;            // the query text that submit runs ("" until a kind is chosen)
    bool customQuery = false;     // the query was typed, not the kind's own
    ReportViewResult result;      // the listed rows
    std::string emptyHeading;     // "Report is Empty" / "SQL Query returned no rows", or ""
    std::vector<bool> selected;   // one per listed row
    // What was done to the rows of each kind (by row index), kept in the report cache.
    std::map<int, std::vector<ReportViewRowState>> rowStates;
    long long cacheCreated = 0;   // when the report cache was created (seconds since 1970)
    bool submitted = false;
};

ReportViewState& viewRep_state();
void viewRep_reset();

// Chooses the report (its tables' storage) and clears the listing.
void viewRep_setSource(const ReportViewSource& source);
// Replaces the query text with one of the user's (database reports).
void viewRep_setQuery(const std::string& query);
// Chooses the kind: the query becomes the kind's query with "<TABLE>" replaced.  PQLIB_ERROR for
// an unknown kind or no report.
int viewRep_setKind(int kind);

// The text of a cell as the listing shows it.
std::string viewRep_cellText(const ReportViewResult& result, size_t row, size_t column);

// Selects rows: "all", "none", "invert", or row numbers and ranges as listed ("1,4-6").
// PQLIB_ERROR with *error naming the bad part; the selection is then unchanged.
int viewRep_select(const std::string& selection, std::string* error);

// Compares the selected rows: the lines of the comparison (each differing column with the
// value of every selected row), or the message saying why there is nothing to compare
// ("No rows are selected.", "You need to select two or more rows to compare.", "All selected
// report rows are the same.").  Returns true when rows differ.
bool viewRep_compareSelected(std::vector<std::string>* lines, std::string* message);

// What was done to a listed row.
ReportViewRowState viewRep_rowState(size_t row);

// The report cache of the chosen report (reportCache): which rows of the error list, error
// summary and feature summary were conformed, dropped or deleted.  The path is "" when the report
// has no folder to keep it in.  Writing keeps the name, database, user and time the run gave the
// cache; reading also finds a cache an earlier viewer left beside the XML table files.
std::string viewRep_cachePath();
int viewRep_writeCache(std::string* error);
int viewRep_readCache(std::string* error);
int viewRep_destroyCache();

// The query of the kind with every "<TABLE>" replaced by the table name, from the viewer's
// query texts; PQLIB_ERROR (32768) for another kind.
int viewRep_getSqlQuery(std::string* query, const std::string& tableName, int kind);

// Runs the query (database) or reads the table file (XML) and fills the listing: at most
// REPORTVIEW_MAX_ROWS rows, with the message-centre note when more followed; an empty result
// gets its one heading.  The messages of a failure are shown; PQLIB_ERROR then.
int viewRep_submit();

// The listing as lines: a heading of column names, then one line per row, each column left
// aligned and padded to its widest value, columns two blanks apart.  Reals show as "%.5lf", a
// Line_Colour as "red,green,blue", a line break inside a value as the two characters "\n".
// With icons, the first columns are "Row" (the number SELECT takes) and "State" (what was done
// to the row: "Conformed", "Dropped", "Deleted").
std::vector<std::string> viewrep_buildListBox(bool withIcons);

// Writes the listing (without icons) to a text file, replaced whole.  PQLIB_ERROR with *error.
int viewrep_saveReport(const std::string& path, std::string* error);

// The indexes of the selected rows, in order.
std::vector<size_t> viewRep_getSelectedFromReport();

// Records what was done to rows and writes the report cache when the report has a folder.
void viewRep_updateAllIcons(const std::vector<size_t>& rows, ReportViewRowState state);
