#include "host/hostDgnStamp.h"

#include <algorithm>

#include "host/hostDgnInternal.h"

uint64_t hostDgn_contentStamp(HostDgnFile* file) {
    if (!file || !file->db) return 0;
    // While the scans that held the read transaction at the last full reading still hold it,
    // only this connection's own writes and rollbacks can change what it reads: the pager's
    // data version need not be asked (most of the cost of a stamp, read once per element).
    if (file->holdingScans > 0 && file->stampHoldSerial == file->holdSerial &&
        sqlite3_total_changes64(file->db) == file->stampChanges && file->rollbacks == file->stampRollbacks)
        return file->stamp;
    file->stampHoldSerial = HostDgnFile::kNoHold;
    if (sqlite3_txn_state(file->db, nullptr) == SQLITE_TXN_NONE) {
        // The pager learns of another connection's commit only when a transaction starts.
        file->stampChanges = -1;
        return ++file->stamp;
    }
    unsigned dataVersion = 0;
    if (sqlite3_file_control(file->db, nullptr, SQLITE_FCNTL_DATA_VERSION, &dataVersion) != SQLITE_OK) return ++file->stamp;
    int64_t changes = sqlite3_total_changes64(file->db);
    if (changes != file->stampChanges || dataVersion != file->stampDataVersion || file->rollbacks != file->stampRollbacks) {
        file->stampChanges = changes;
        file->stampDataVersion = dataVersion;
        file->stampRollbacks = file->rollbacks;
        ++file->stamp;
    }
    if (file->holdingScans > 0) file->stampHoldSerial = file->holdSerial;
    return file->stamp;
}

void hostDgnDb_noteRollback(HostDgnFile* file) {
    if (file) ++file->rollbacks;
}

bool hostDgnDb_mayHaveId(HostDgnFile* file, HostDgnIdSet& set, const char* idsSql, uint64_t id, uint64_t stamp) {
    // Lookups at one stamp before its ids are worth reading: at least this many, and more the
    // more ids the last read found, so reading them never costs much more than the lookups did.
    constexpr size_t kWarmup = 32;
    const uint64_t now = stamp ? stamp : hostDgn_contentStamp(file);
    if (now == 0) return true;
    if (set.stamp != now) {
        set.stamp = now;
        set.loaded = false;
        set.lookups = 0;
        set.ids.clear();
    }
    if (!set.loaded) {
        if (++set.lookups < kWarmup + set.lastCount / 8) return true;
        sqlite3_stmt* st = hostDgnDb_statement(file, idsSql);
        if (!st) return true;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) set.ids.push_back(static_cast<uint64_t>(sqlite3_column_int64(st, 0)));
        sqlite3_reset(st);
        if (rc != SQLITE_DONE) {
            set.ids.clear();
            return true;
        }
        set.loaded = true;
        set.lastCount = set.ids.size();
    }
    return std::binary_search(set.ids.begin(), set.ids.end(), id);
}
