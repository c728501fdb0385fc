/*
 * Stores named text values per model of a design file in its header_properties table and reads two
 * of them as typed settings: a cell-library flag on model 0 and each model's decimal places. A
 * read that finds no row, or cannot prepare its query, gives an empty string and so the default. A
 * write opens a write, creates the table if it is absent, upserts the row and ends the write with
 * the outcome.
 */
#include "host/hostDgnProps.h"

#include <cstdlib>

#include "host/hostDgnInternal.h"
#include "host/hostStatus.h"

namespace {

const char* kCellLibrary = "cell_library";
const char* kDecimalPlaces = "decimal_places";

// The value of a property, or "" when the file has no such row (or no table yet).
std::string readProperty(HostDgnFile* file, uint32_t model, const char* name) {
    // A null file reads as unset.
    if (!file) return "";
    sqlite3_stmt* st = hostDgnDb_statement(file, "SELECT value FROM header_properties WHERE model = ? AND name = ?");
    if (!st) return "";
    sqlite3_bind_int64(st, 1, model);
    sqlite3_bind_text(st, 2, name, -1, SQLITE_STATIC);
    std::string v;
    // The primary key (model, name) allows at most one row, so only the first step matters; the
    // reset lets the statement be used again.
    if (sqlite3_step(st) == SQLITE_ROW) v = hostDgnDb_columnText(st, 0);
    sqlite3_reset(st);
    return v;
}

int writeProperty(HostDgnFile* file, uint32_t model, const char* name, const std::string& value, std::string* err) {
    // Nothing is started when the file cannot be written.
    if (hostDgnDb_checkWritable(file, err) != HOST_SUCCESS) return HOST_ERROR;
    if (hostDgnDb_writeBegin(file, err) != HOST_SUCCESS) return HOST_ERROR;
    // The table is created inside the same write, so the first value stored brings it into being.
    bool ok = hostDgnDb_exec(file,
                             "CREATE TABLE IF NOT EXISTS header_properties("
                             "model INTEGER NOT NULL, name TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY (model, name))",
                             err) == HOST_SUCCESS;
    if (ok) {
        sqlite3_stmt* st =
            hostDgnDb_statement(file, "INSERT OR REPLACE INTO header_properties(model, name, value) VALUES (?, ?, ?)");
        ok = st != nullptr;
        if (ok) {
            sqlite3_bind_int64(st, 1, model);
            sqlite3_bind_text(st, 2, name, -1, SQLITE_STATIC);
            hostDgnDb_bindText(st, 3, value);
            ok = sqlite3_step(st) == SQLITE_DONE;
            sqlite3_reset(st);
        }
        if (!ok && err) *err = hostDgnDb_where(file) + ": " + hostDgnDb_error(file);
    }
    std::string endErr;
    // The write ends with ok, so a failed step is not kept; the end's own error replaces err only
    // when the step had succeeded, so the first reason survives.
    if (hostDgnDb_writeEnd(file, ok, &endErr) != HOST_SUCCESS) {
        if (ok && err) *err = endErr;
        return HOST_ERROR;
    }
    return ok ? HOST_SUCCESS : HOST_ERROR;
}

}  // namespace

// Only the text "1" reads as true; "0", a missing row or any other text reads as false.
bool hostDgnProps_isCellLibrary(HostDgnFile* file) { return readProperty(file, 0, kCellLibrary) == "1"; }

int hostDgnProps_setCellLibrary(HostDgnFile* file, bool isLibrary, std::string* err) {
    return writeProperty(file, 0, kCellLibrary, isLibrary ? "1" : "0", err);
}

int hostDgnProps_decimalPlaces(HostModelRef* model) {
    if (!model) return HOST_DECIMALS_DEFAULT;
    std::string v = readProperty(model->file, model->modelId, kDecimalPlaces);
    if (v.empty()) return HOST_DECIMALS_DEFAULT;
    char* end = nullptr;
    long n = std::strtol(v.c_str(), &end, 10);
    // A value out of range (a file edited by hand) reads as the nearest allowed one.
    if (*end != '\0') return HOST_DECIMALS_DEFAULT;
    if (n < 0) return 0;
    if (n > HOST_DECIMALS_MAX) return HOST_DECIMALS_MAX;
    return static_cast<int>(n);
}

int hostDgnProps_setDecimalPlaces(HostModelRef* model, int places, std::string* err) {
    if (!model) {
        if (err) *err = "No design file is open";
        return HOST_ERROR;
    }
    // For example, 9 is refused with the message: Invalid decimal places "9": expected 0-8.
    if (places < 0 || places > HOST_DECIMALS_MAX) {
        if (err) *err = "Invalid decimal places \"" + std::to_string(places) + "\": expected 0-8";
        return HOST_ERROR;
    }
    // A model seen through a reference is stored in its own file.
    return writeProperty(model->file, model->modelId, kDecimalPlaces, std::to_string(places), err);
}
