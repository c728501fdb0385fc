/*
 * Keeps a report's tables either in the active database or as in-memory XML documents saved to one
 * file per table. A run calls reportStore_begin, then reportStore_create for each kind, then
 * inserts, updates and lookups, and ends with reportStore_finish and, for XML, reportStore_save.
 * Database rows are buffered per table in a flat pending vector and sent in multi-row prepared
 * inserts. The store's pendingOrder records which tables have buffered rows, in the order they
 * first got one, so a flush writes them in that order. Any operation that reads or changes rows
 * already written flushes first, so that it sees every buffered row.
 */
#include "app/report/reportStore.h"

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "app/report/reportXml.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqStatus.h"

namespace fs = std::filesystem;

namespace {

std::string tableSql(const std::string& table) { return pqDB_quoteTableName(table); }

// BIT columns are bound as text as well; the SQL wraps their marker in CAST(? AS BIT), so the
// driver only ever binds integers, doubles and strings.
int16_t bindType(const REPORT_COLUMN& c) {
    if (c.type == REPORT_TYPE_INTEGER) return PQDB_SQL_INTEGER;
    if (c.type == REPORT_TYPE_FLOAT) return PQDB_SQL_DOUBLE;
    return PQDB_SQL_VARCHAR;
}

// Prefers the driver's text for this status, up to 1024 characters; when that is empty it falls
// back to the connection's last error message, so a reason is given in most cases.
std::string dbReason(int status) {
    std::string why;
    pqDB_getErrorText(&why, "", 1024, status);
    if (why.empty()) why = pqDB_getLastErrorMessage();
    return why;
}

// Builds the skeleton that reportStore_create and reportStore_readRows rely on: an ECSchema root
// carrying the schema attributes, one ColumnNames child per column with its ColumnType attribute,
// and an empty AllRows.
HostXmlDocumentPtr newDocument(const std::vector<REPORT_COLUMN>& columns) {
    HostXmlDocumentPtr doc = hostXml_createDocument("ECSchema");
    HostXmlElement root = hostXml_root(*doc);
    hostXmlElement_addAttribute(root, "schemaName", REPORT_XML_SCHEMA_NAME);
    hostXmlElement_addAttribute(root, "nameSpacePrefix", REPORT_XML_PREFIX);
    hostXmlElement_addAttribute(root, "version", REPORT_XML_VERSION);
    HostXmlElement names = hostXmlElement_addChild(root, "ColumnNames");
    for (const REPORT_COLUMN& c : columns) {
        HostXmlElement e = hostXmlElement_addChild(names, c.name);
        hostXmlElement_addAttribute(e, "ColumnType", c.type);
    }
    hostXmlElement_addChild(root, "AllRows");
    return doc;
}

// The table a kind's rows go to now.
std::string writeTable(const REPORT_STORE_TABLE& t) { return t.aside ? reportStore_asideName(t.name) : t.name; }

// Rows in one insert statement: a statement is parsed again at each execution by some drivers
// (SQLite's), so rows go in many at a time (bench_report: rows written in a third of the time);
// the markers stay under the 999 that older SQLite libraries allow in one statement.
size_t rowsPerStatement(const REPORT_STORE_TABLE& t) {
    // With no columns this counts as one, so the division below never divides by zero.
    size_t columns = t.columns.empty() ? 1 : t.columns.size();
    size_t rows = 999 / columns;
    // Examples: 10 columns give 999/10 = 99, which is capped to 64 rows; 20 columns give 49 rows
    // (980 markers); more than 999 columns give 0, which is raised to 1 row.
    return rows < 1 ? 1 : rows > 64 ? 64 : rows;
}

// "INSERT INTO table (columns) VALUES (...), (...)" for the given number of rows.
std::string insertSql(const REPORT_STORE_TABLE& t, size_t rows) {
    std::string names, marks;
    for (size_t i = 0; i < t.columns.size(); ++i) {
        names += (i ? ", " : "") + pqDB_quoteColumnName(t.columns[i].name);
        marks += i ? ", " : "";
        marks += t.columns[i].type == REPORT_TYPE_BIT ? "CAST(? AS BIT)" : "?";
    }
    // The table written to is the aside name while the table is written aside, so the SQL targets
    // the table being built, not the old one.
    std::string sql = "INSERT INTO " + tableSql(writeTable(t)) + " (" + names + ") VALUES ";
    for (size_t r = 0; r < rows; ++r) sql += (r ? ", (" : "(") + marks + ")";
    return sql;
}

// The message shows the statement as it would be for one row, whatever the size of the batch that
// failed.
std::string appendError(const REPORT_STORE_TABLE& t, int status) {
    return "ERROR: Couldn't append to report table '" + t.name + "' using SQL:\n'" + insertSql(t, 1) + "'\n" +
           dbReason(status);
}

// Inserts the table's waiting rows.
int flushTable(REPORT_STORE_TABLE& t, std::string* error) {
    // pending holds columns values per row, one row after another, so row r starts at index r *
    // columns.
    const size_t columns = t.columns.size(), full = rowsPerStatement(t);
    std::vector<int16_t> types;
    int rc = PQLIB_SUCCESS;
    size_t done = 0;
    while (rc == PQLIB_SUCCESS && done < t.pendingRows) {
        const size_t rows = std::min(full, t.pendingRows - done);
        // A full batch reuses t.insert. A shorter remainder uses t.insertRest, which is prepared
        // again only when the remainder's size differs from the last one (restRows), because the
        // number of markers depends on the row count.
        REPORT_STORE_STATEMENT& st = rows == full ? t.insert : t.insertRest;
        if (rows != full && t.restRows != rows) {
            // Assigning an empty statement closes the prepared one through the move assignment.
            st = REPORT_STORE_STATEMENT{};
            t.restRows = rows;
        }
        if (!st.id) {
            st.sql = insertSql(t, rows);
            rc = pqDB_prepare(&st.id, st.sql);
            if (rc != PQLIB_SUCCESS) {
                // Leaves the slot empty, so the next flush prepares it again instead of using a
                // handle that failed.
                st.id = 0;
                break;
            }
        }
        types.clear();
        for (size_t r = 0; r < rows; ++r)
            for (const REPORT_COLUMN& c : t.columns) types.push_back(bindType(c));
        // Values are moved out of pending, since every pending row is cleared after the loop
        // whatever the outcome.
        std::vector<std::optional<std::string>> values(
            std::make_move_iterator(t.pending.begin() + static_cast<std::ptrdiff_t>(done * columns)),
            std::make_move_iterator(t.pending.begin() + static_cast<std::ptrdiff_t>((done + rows) * columns)));
        rc = pqDB_executePrepared(st.id, values, types);
        done += rows;
    }
    // Rows are cleared on failure too; rows not yet sent at that point are lost, and the caller
    // rolls the batch back.
    t.pending.clear();
    t.pendingRows = 0;
    if (rc != PQLIB_SUCCESS) {
        if (error) *error = appendError(t, rc);
        return PQLIB_ERROR;
    }
    return PQLIB_SUCCESS;
}

// Clears the buffered rows of every table, without touching prepared statements or the database.
void dropPending(REPORT_STORE* store) {
    for (auto& [bit, t] : store->tables) {
        t.pending.clear();
        t.pendingRows = 0;
    }
    store->pendingOrder.clear();
}

}  // namespace

REPORT_STORE_STATEMENT& REPORT_STORE_STATEMENT::operator=(REPORT_STORE_STATEMENT&& o) noexcept {
    if (this != &o) {
        // Closes the statement this object owns before taking the other's handle. Zeroing o.id
        // keeps the moved-from object's destructor from closing the handle that moved here.
        if (id) pqDB_closePrepared(id);
        id = o.id;
        sql = std::move(o.sql);
        o.id = 0;
    }
    return *this;
}

REPORT_STORE_STATEMENT::~REPORT_STORE_STATEMENT() {
    if (id) pqDB_closePrepared(id);
}

std::string reportStore_asideName(const std::string& tableName) {
    const std::string prefix = "Report_";
    // Example: "Report_Dgn_X" becomes "Rewrite_Dgn_X". A name without the prefix just gets
    // "Rewrite_" put in front, so "Other" becomes "Rewrite_Other".
    if (tableName.rfind(prefix, 0) != 0) return "Rewrite_" + tableName;
    return "Rewrite_" + tableName.substr(prefix.size());
}

std::string reportStore_writeName(const REPORT_STORE& store, uint32_t bit) {
    auto it = store.tables.find(bit);
    // A kind that this store has not created falls back to its plain table name.
    if (it == store.tables.end()) return reportTables_tableName(bit, store.reportName);
    return writeTable(it->second);
}

int reportStore_begin(REPORT_STORE* store, bool database, const std::string& folder, const std::string& reportName,
                      std::string* error) {
    store->database = database;
    store->reportName = reportName;
    // Forgets every table of any earlier run held in this value; the prepared statements they held
    // are closed as their owners are destroyed.
    store->tables.clear();
    store->folder = folder;
    if (!database) {
        // The trailing '/' lets reportStore_xmlPath join the folder and the file name directly.
        if (!store->folder.empty() && store->folder.back() != '/') store->folder += '/';
        std::error_code ec;
        fs::create_directories(store->folder, ec);
        // create_directories reports through ec and does not throw. The is_directory check covers
        // both a failure to create the folder and a path that exists but is a file.
        if (!fs::is_directory(store->folder, ec)) {
            if (error) *error = "ERROR: Couldn't create the report folder '" + store->folder + "'.";
            return PQLIB_ERROR;
        }
    }
    return PQLIB_SUCCESS;
}

std::string reportStore_xmlPath(const REPORT_STORE& store, uint32_t bit) {
    return store.folder + reportTables_tableName(bit, store.reportName) + ".xml";
}

bool reportStore_exists(const REPORT_STORE& store, uint32_t bit) {
    std::string table = reportTables_tableName(bit, store.reportName);
    // In database storage only the real table name is checked, not the aside one.
    if (store.database) return pqDB_findTable(table) == 1;
    auto it = store.tables.find(bit);
    if (it != store.tables.end() && it->second.doc) return true;
    std::error_code ec;
    return fs::exists(reportStore_xmlPath(store, bit), ec);
}

int reportStore_create(REPORT_STORE* store, uint32_t bit, const std::vector<REPORT_COLUMN>& columns, bool fresh,
                       std::string* error) {
    // operator[] adds the kind if it is new; when it is created again, every per-run field is
    // reset below, and the old prepared statements are closed.
    REPORT_STORE_TABLE& t = store->tables[bit];
    t.name = reportTables_tableName(bit, store->reportName);
    t.columns = columns;
    t.fresh = fresh;
    t.aside = false;
    t.insert = REPORT_STORE_STATEMENT{};
    t.insertRest = REPORT_STORE_STATEMENT{};
    t.restRows = 0;
    t.pending.clear();
    t.pendingRows = 0;
    if (store->database) {
        bool exists = pqDB_findTable(t.name) == 1;
        if (exists && !fresh) {
            // Appending to an existing table: its own columns decide what goes in.
            MS_sqlda described;
            std::string why;
            // The kept columns follow the table's column order (the outer loop) and match names
            // case-insensitively. If the table cannot be described, or none of its columns match,
            // the requested columns are used as given.
            if (pqDB_describeTable(t.name, &described, &why) == PQLIB_SUCCESS) {
                std::vector<REPORT_COLUMN> kept;
                for (int i = 0; i < described.numColumns; ++i)
                    for (const REPORT_COLUMN& c : columns)
                        if (hostText_equalNoCase(c.name, described.names[i]))
                            kept.push_back(c);
                if (!kept.empty()) t.columns = kept;
            }
            // Appending to a table that exists is never written aside, so reportStore_finish
            // leaves this table alone.
            return PQLIB_SUCCESS;
        }
        // A table that exists is written aside and replaces the old one when the run is finished;
        // an aside table a run killed before left behind goes first.
        t.aside = exists;
        const std::string target = writeTable(t);
        // The drop happens only when a table is written aside and a leftover aside table with that
        // name exists.
        if (t.aside && pqDB_findTable(target) == 1) {
            std::string why;
            int rc = pqDB_dropTable(target, &why);
            if (rc != PQLIB_SUCCESS) {
                if (error) *error = "ERROR: Couldn't create table '" + t.name + "' using SQL:\n'DROP TABLE " +
                                    tableSql(target) + "'\n" + why;
                return PQLIB_ERROR;
            }
        }
        std::string sql = "CREATE TABLE " + tableSql(target) + " (";
        for (size_t i = 0; i < columns.size(); ++i)
            sql += (i ? ", " : "") + pqDB_quoteColumnName(columns[i].name) + " " + columns[i].type;
        sql += ")";
        int rc = pqDB_processSQL(sql);
        if (rc != PQLIB_SUCCESS) {
            if (error) *error = "ERROR: Couldn't create table '" + t.name + "' using SQL:\n'" + sql + "'\n" + dbReason(rc);
            return PQLIB_ERROR;
        }
        return PQLIB_SUCCESS;
    }
    std::string path = reportStore_xmlPath(*store, bit);
    std::error_code ec;
    // In XML storage, a fresh table over an existing file is marked aside; the file on disk stays
    // untouched until the new document is saved.
    t.aside = fresh && fs::exists(path, ec);
    if (!fresh && fs::exists(path, ec)) {
        std::string why;
        HostXmlDocumentPtr doc = hostXml_loadFile(path, &why);
        // A file that cannot be loaded, or that is no report table, starts a new document.
        if (doc && hostXmlElement_name(hostXml_root(*doc)) == "ECSchema" &&
            hostXml_selectSingle(*doc, "/ECSchema/AllRows").valid()) {
            std::vector<REPORT_COLUMN> existing;
            reportXml_buildTemplateSqlDataFromColumnNames(*doc, &existing);
            // An existing file decides the columns, as for a database table, unless its
            // ColumnNames is empty.
            if (!existing.empty()) t.columns = existing;
            t.doc = std::move(doc);
            return PQLIB_SUCCESS;
        }
    }
    t.doc = newDocument(columns);
    // Marking a new document changed makes reportStore_save write it even if no row is ever added.
    t.changed = true;
    return PQLIB_SUCCESS;
}

int reportStore_insert(REPORT_STORE* store, uint32_t bit, const std::vector<REPORT_VALUE>& values, std::string* error) {
    auto it = store->tables.find(bit);
    if (it == store->tables.end()) {
        if (error) *error = "ERROR: Couldn't append to report table '" + reportTables_tableName(bit, store->reportName) +
                            "' using SQL:\n''";
        return PQLIB_ERROR;
    }
    REPORT_STORE_TABLE& t = it->second;
    // Values are given in the order of the columns the run asked for; an existing table may hold
    // fewer of them, so they are matched by name.
    if (store->database) {
        if (t.pendingRows == 0) store->pendingOrder.push_back(bit);
        // Each row fills exactly columns.size() slots: missing values become NULL, and values past
        // the last column are ignored. This keeps the stride that flushTable relies on.
        for (size_t i = 0; i < t.columns.size(); ++i) t.pending.push_back(i < values.size() ? values[i] : std::nullopt);
        ++t.pendingRows;
        // Example: with 64 rows per statement, the 64th row of a table triggers a flush of every
        // table that has rows waiting, not just this one.
        if (t.pendingRows < rowsPerStatement(t)) return PQLIB_SUCCESS;
        // A full statement's rows go now, and so do those of the tables waiting before it.
        return reportStore_flush(store, error);
    }
    HostXmlElement all = hostXml_selectSingle(*t.doc, "/ECSchema/AllRows");
    HostXmlElement row = hostXmlElement_addChild(all, "Row");
    for (size_t i = 0; i < t.columns.size(); ++i) {
        HostXmlElement e = hostXmlElement_addChild(row, t.columns[i].name);
        // A value that is absent or null leaves its element empty rather than omitting it, so
        // every row has one child per column.
        if (i < values.size() && values[i]) hostXmlElement_setText(e, *values[i]);
    }
    t.changed = true;
    return PQLIB_SUCCESS;
}

int reportStore_flush(REPORT_STORE* store, std::string* error) {
    std::vector<uint32_t> order;
    // The list is swapped out before flushing, so the store's list is empty afterwards whether the
    // flush succeeds or fails.
    order.swap(store->pendingOrder);
    for (uint32_t bit : order) {
        auto it = store->tables.find(bit);
        if (it == store->tables.end() || it->second.pendingRows == 0) continue;
        if (flushTable(it->second, error) != PQLIB_SUCCESS) {
            dropPending(store);
            return PQLIB_ERROR;
        }
    }
    return PQLIB_SUCCESS;
}

int reportStore_update(REPORT_STORE* store, uint32_t bit, const std::string& column, const std::string& value,
                       const std::vector<std::pair<std::string, std::string>>& keys, std::string* error) {
    // Flushing first puts the waiting rows in the table, so the UPDATE can reach them.
    if (reportStore_flush(store, error) != PQLIB_SUCCESS) return PQLIB_ERROR;
    auto it = store->tables.find(bit);
    if (it == store->tables.end()) {
        if (error)
            *error = "ERROR: Couldn't update report table '" + reportTables_tableName(bit, store->reportName) +
                     "': the table was not created by this run.";
        return PQLIB_ERROR;
    }
    REPORT_STORE_TABLE& t = it->second;
    const REPORT_COLUMN* target = nullptr;
    for (const REPORT_COLUMN& c : t.columns)
        if (c.name == column) target = &c;
    // A column the table does not hold, such as one dropped when an existing table was described,
    // is not an error; nothing is changed.
    if (!target) return PQLIB_SUCCESS;  // the column is switched off
    if (store->database) {
        std::string sql = "UPDATE " + tableSql(writeTable(t)) + " SET " + pqDB_quoteColumnName(column) + " = " +
                          (target->type == REPORT_TYPE_BIT ? "CAST(? AS BIT)" : "?");
        std::vector<std::optional<std::string>> bound{value};
        std::vector<int16_t> types{bindType(*target)};
        for (size_t i = 0; i < keys.size(); ++i) {
            // Key values are bound as text. With no keys there is no WHERE clause, and every row
            // is updated.
            sql += (i ? " AND " : " WHERE ") + pqDB_quoteColumnName(keys[i].first) + " = ?";
            bound.push_back(keys[i].second);
            types.push_back(PQDB_SQL_VARCHAR);
        }
        int rc = pqDB_processSQLWithValues(sql, bound, types);
        if (rc != PQLIB_SUCCESS) {
            if (error) *error = "ERROR: Couldn't update report '" + store->reportName + "' using SQL: '" + sql + "'\n" +
                                dbReason(rc);
            return PQLIB_ERROR;
        }
        return PQLIB_SUCCESS;
    }
    // In XML storage every row whose key children all match is updated, and a missing cell element
    // is created.
    for (HostXmlElement row : hostXml_selectAll(*t.doc, "/ECSchema/AllRows/Row")) {
        bool match = true;
        for (const auto& [k, v] : keys)
            if (hostXmlElement_text(hostXmlElement_child(row, k)) != v) match = false;
        if (!match) continue;
        HostXmlElement cell = hostXmlElement_child(row, column);
        if (!cell.valid()) cell = hostXmlElement_addChild(row, column);
        hostXmlElement_setText(cell, value);
        t.changed = true;
    }
    return PQLIB_SUCCESS;
}

long reportStore_rowCount(const REPORT_STORE& store, uint32_t bit) {
    std::string table = reportTables_tableName(bit, store.reportName);
    // A database count goes to the table under its plain name.
    if (store.database) return pqDB_getNumTableRows(table);
    auto it = store.tables.find(bit);
    // The in-memory document is counted when there is one, so rows not yet saved count. Otherwise
    // the file is loaded, and -1 means it could not be read.
    if (it != store.tables.end() && it->second.doc)
        return static_cast<long>(hostXml_selectAll(*it->second.doc, "/ECSchema/AllRows/Row").size());
    std::string why;
    HostXmlDocumentPtr doc = hostXml_loadFile(reportStore_xmlPath(store, bit), &why);
    if (!doc) return -1;
    return static_cast<long>(hostXml_selectAll(*doc, "/ECSchema/AllRows/Row").size());
}

std::string reportStore_lookup(const REPORT_STORE& store, uint32_t bit, const std::string& column,
                               const std::string& where, const std::string& equals) {
    std::string table = reportTables_tableName(bit, store.reportName);
    if (store.database) {
        int id = 0;
        // Scans the whole table on the client side and compares names without regard to case. A
        // NULL cell reads as "", so an empty `equals` can match a row whose key is NULL.
        std::string sql = "SELECT * FROM " + tableSql(table);
        if (pqDB_openCursorWithID(&id, sql) != PQLIB_SUCCESS) return "";
        std::string found;
        MS_sqlda row;
        // The first matching row wins. The cursor is closed on every path after it has been
        // opened.
        while (pqDB_fetchRowByID(&row, id) == 0) {
            std::string key, value;
            for (int i = 0; i < row.numColumns; ++i) {
                // Folding databases give the names back in lower case.
                if (hostText_equalNoCase(row.names[i], where) && row.values[i]) key = *row.values[i];
                if (hostText_equalNoCase(row.names[i], column) && row.values[i]) value = *row.values[i];
            }
            if (key == equals) {
                found = value;
                break;
            }
        }
        pqDB_closeCursorByID(id);
        return found;
    }
    // Holds a document loaded from the file until the function returns; doc points either into the
    // store or into this.
    HostXmlDocumentPtr loaded{nullptr, nullptr};
    const HostXmlDocument* doc = nullptr;
    auto it = store.tables.find(bit);
    if (it != store.tables.end() && it->second.doc) {
        doc = it->second.doc.get();
    } else {
        std::string why;
        loaded = hostXml_loadFile(reportStore_xmlPath(store, bit), &why);
        doc = loaded.get();
    }
    if (!doc) return "";
    for (HostXmlElement row : hostXml_selectAll(*doc, "/ECSchema/AllRows/Row"))
        if (hostXmlElement_text(hostXmlElement_child(row, where)) == equals)
            return hostXmlElement_text(hostXmlElement_child(row, column));
    return "";
}

void reportStore_beginBatch(REPORT_STORE* store) {
    // Opens a transaction only when none is active, so a transaction the caller already holds is
    // joined instead of nested.
    if (store->database && !pqDB_inTransaction()) pqDB_beginTransaction();
}

int reportStore_endBatch(REPORT_STORE* store, std::string* error) {
    if (!store->database) return PQLIB_SUCCESS;
    if (reportStore_flush(store, error) != PQLIB_SUCCESS) {
        // A failed flush rolls back the whole batch and drops every waiting row, so none of the
        // batch stays.
        reportStore_cancelBatch(store);
        return PQLIB_ERROR;
    }
    // When no transaction is active, the flushed rows have already been written, so there is
    // nothing to commit.
    if (!pqDB_inTransaction()) return PQLIB_SUCCESS;
    int rc = pqDB_endTransaction(true);
    if (rc == PQLIB_SUCCESS) return PQLIB_SUCCESS;
    if (error) {
        std::string database;
        if (pqDB_getActiveDatabase(&database) != PQLIB_SUCCESS) database.clear();
        *error = "ERROR: Couldn't commit the rows of report '" + store->reportName + "' to the database '" + database +
                 "':" + dbReason(rc);
    }
    return PQLIB_ERROR;
}

void reportStore_cancelBatch(REPORT_STORE* store) {
    dropPending(store);
    if (store->database && pqDB_inTransaction()) pqDB_endTransaction(false);
}

int reportStore_finish(REPORT_STORE* store, bool keepNew, std::string* error) {
    // Waiting rows are written only when the new tables are kept. Otherwise they are just dropped.
    int flushed = keepNew ? reportStore_flush(store, error) : PQLIB_SUCCESS;
    dropPending(store);
    for (auto& [bit, t] : store->tables) {
        // All prepared statements are closed here, before any DROP or RENAME touches their tables.
        t.insert = REPORT_STORE_STATEMENT{};
        t.insertRest = REPORT_STORE_STATEMENT{};
    }
    if (flushed != PQLIB_SUCCESS) return PQLIB_ERROR;
    for (auto& [bit, t] : store->tables) {
        if (!t.aside) continue;
        if (!store->database) {
            // In XML storage, rejected aside tables are marked unchanged so reportStore_save skips
            // them and the old files stay. Kept ones stay marked aside.
            if (!keepNew) t.changed = false;
            t.aside = keepNew;
            continue;
        }
        const std::string aside = reportStore_asideName(t.name);
        std::string why;
        if (!keepNew) {
            // Nothing of this run's table stays; what cannot be dropped now goes with the next run.
            pqDB_dropTable(aside, &why);
            t.aside = false;
            continue;
        }
        // The old table is dropped first only if it still exists, then the aside table takes its
        // name. Both steps run in the caller's transaction.
        int rc = pqDB_findTable(t.name) == 1 ? pqDB_dropTable(t.name, &why) : PQLIB_SUCCESS;
        if (rc == PQLIB_SUCCESS) rc = pqDB_renameTable(aside, t.name, &why);
        if (rc != PQLIB_SUCCESS) {
            if (error) *error = "ERROR: Couldn't put the new table '" + t.name + "' of report '" + store->reportName +
                                "' in place of the old one:\n" + why;
            return PQLIB_ERROR;
        }
        t.aside = false;
    }
    return PQLIB_SUCCESS;
}

int reportStore_save(REPORT_STORE* store, std::string* error, uint32_t onlyBit) {
    if (store->database) return PQLIB_SUCCESS;
    int status = PQLIB_SUCCESS;
    if (error) error->clear();
    for (auto& [bit, t] : store->tables) {
        // Only XML tables changed since their last successful save are written; onlyBit of 0 means
        // every table.
        if (!t.doc || !t.changed || (onlyBit && bit != onlyBit)) continue;
        std::string path = reportStore_xmlPath(*store, bit);
        std::string why;
        if (hostXml_saveFile(*t.doc, path, &why) != HOST_SUCCESS) {
            if (error)
                *error += (error->empty() ? "" : "\n") + std::string("WARNING: Couldn't output XML Report: '") + path +
                          "'. Please check file permissions and ensure the output path exists and the file is not "
                          "already open in your XML Editor.\n" + why;
            status = PQLIB_ERROR;
            continue;
        }
        // changed is cleared only on success, so a table that failed to save is written again on a
        // later call.
        t.changed = false;
    }
    return status;
}

int reportStore_readRows(const HostXmlDocument& doc, std::vector<std::vector<std::string>>* rows) {
    std::vector<REPORT_COLUMN> columns;
    // Columns come from the document's ColumnNames. Each row then yields one string per column in
    // that order, and an absent cell reads as its element's text.
    if (reportXml_buildTemplateSqlDataFromColumnNames(doc, &columns) != PQLIB_SUCCESS) return PQLIB_ERROR;
    rows->clear();
    for (HostXmlElement row : hostXml_selectAll(doc, "/ECSchema/AllRows/Row")) {
        std::vector<std::string> values;
        for (const REPORT_COLUMN& c : columns) values.push_back(hostXmlElement_text(hostXmlElement_child(row, c.name)));
        rows->push_back(std::move(values));
    }
    return PQLIB_SUCCESS;
}
