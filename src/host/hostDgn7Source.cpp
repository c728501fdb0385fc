/*
 * Maintains the dgn7_source table, whose rows pair each drawing element's original bytes with the
 * digest of its stored record. hostDgn7Source_create makes the table, hostDgn7Source_add appends
 * rows through a cached statement, and hostDgn7Source_each replays them in insertion order.
 * hostDgn7Source_digest produces the 16-byte digest that is kept in the imported column.
 */
#include "host/hostDgn7Source.h"

#include "host/hostDgnInternal.h"
#include "host/hostError.h"
#include "host/hostStatus.h"

std::vector<uint8_t> hostDgn7Source_digest(const std::vector<uint8_t>& record) {
    // FNV-1a and a multiply-xorshift hash with other constants: independent enough that both
    // agreeing on a changed record does not happen in practice.
    uint64_t a = 0xcbf29ce484222325ull, b = 0x9E3779B97F4A7C15ull ^ record.size();
    for (uint8_t byte : record) {
        a = (a ^ byte) * 0x100000001b3ull;
        b = (b ^ byte) * 0xff51afd7ed558ccdull;
        b ^= b >> 29;
    }
    // a's bytes come first and b's follow, least significant byte first in each.
    std::vector<uint8_t> out(16);
    for (int i = 0; i < 8; ++i) {
        out[static_cast<size_t>(i)] = static_cast<uint8_t>(a >> (8 * i));
        out[static_cast<size_t>(8 + i)] = static_cast<uint8_t>(b >> (8 * i));
    }
    return out;
}

int hostDgn7Source_create(HostDgnFile* file, std::string* err) {
    // IF NOT EXISTS makes a second call do nothing.
    return hostDgnDb_exec(file,
                          "CREATE TABLE IF NOT EXISTS dgn7_source(seq INTEGER PRIMARY KEY, model INTEGER NOT NULL, "
                          "file_pos INTEGER NOT NULL, original BLOB NOT NULL, imported BLOB)",
                          err);
}

int hostDgn7Source_add(HostDgnFile* file, const HostDgn7SourceRow& row, std::string* err) {
    sqlite3_stmt* st =
        hostDgnDb_statement(file, "INSERT INTO dgn7_source(model, file_pos, original, imported) VALUES (?, ?, ?, ?)");
    if (!st) return hostError_fail(err, hostDgnDb_error(file));
    sqlite3_bind_int64(st, 1, row.modelId);
    sqlite3_bind_int64(st, 2, row.filePos);
    // SQLITE_STATIC binds the row's buffers without copying them, so the row must outlive the
    // step. Binding the buffers does not require it to outlive the reset and clear, which run
    // before return.
    sqlite3_bind_blob(st, 3, row.original.data(), static_cast<int>(row.original.size()), SQLITE_STATIC);
    // An empty digest is stored as NULL and read back as an empty vector.
    if (row.imported.empty()) sqlite3_bind_null(st, 4);
    else sqlite3_bind_blob(st, 4, row.imported.data(), static_cast<int>(row.imported.size()), SQLITE_STATIC);
    int rc = sqlite3_step(st);
    // Reset and cleared bindings leave the cached statement ready for the next row.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (rc != SQLITE_DONE) return hostError_fail(err, hostDgnDb_error(file));
    return HOST_SUCCESS;
}

bool hostDgn7Source_exists(HostDgnFile* file) {
    sqlite3_stmt* st = hostDgnDb_statement(file, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'dgn7_source'");
    bool yes = st && sqlite3_step(st) == SQLITE_ROW;
    if (st) sqlite3_reset(st);
    return yes;
}

int hostDgn7Source_each(HostDgnFile* file, const std::function<int(const HostDgn7SourceRow&)>& fn, std::string* err) {
    // A statement of its own: fn reads elements through the cached statements meanwhile.
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(file->db, "SELECT model, file_pos, original, imported FROM dgn7_source ORDER BY seq", -1, &st, nullptr) !=
        SQLITE_OK)
        return hostError_fail(err, hostDgnDb_error(file));
    int rc = HOST_SUCCESS, step;
    HostDgn7SourceRow row;
    while ((step = sqlite3_step(st)) == SQLITE_ROW) {
        // seq orders the rows, so the rows come back in the order add stored them.
        row.modelId = static_cast<uint32_t>(sqlite3_column_int64(st, 0));
        row.filePos = static_cast<uint32_t>(sqlite3_column_int64(st, 1));
        auto blob = [&](int col, std::vector<uint8_t>& out) {
            // A NULL column gives zero bytes, so the vector ends up empty.
            const uint8_t* b = static_cast<const uint8_t*>(sqlite3_column_blob(st, col));
            out.assign(b, b + sqlite3_column_bytes(st, col));
        };
        blob(2, row.original);
        blob(3, row.imported);
        if ((rc = fn(row)) != HOST_SUCCESS) break;
    }
    // A stop requested by fn keeps fn's code. Only a step that ends other than DONE is reported as
    // a database error.
    if (rc == HOST_SUCCESS && step != SQLITE_DONE) rc = hostError_fail(err, hostDgnDb_error(file));
    sqlite3_finalize(st);
    return rc;
}
