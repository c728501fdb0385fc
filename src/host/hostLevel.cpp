/*
 * Reads and writes the level table of a design file through its SQLite connection. Lookups by id
 * or name are answered from a cached copy of the whole table, and fall back to a one-row query
 * when that copy cannot be built. Create and update check the level and look for clashes, then run
 * their statement between hostDgnDb_writeBegin and hostDgnDb_writeEnd. Only after writeEnd
 * succeeds do they send the level-changed event and, when the active model is in this file, an
 * element-written event with a level-table element. A process-wide switch can refuse every
 * creation.
 */
#include "host/hostLevel.h"

#include <functional>
#include <memory>
#include <unordered_map>

#include "host/hostDgnInternal.h"
#include "host/hostText.h"
#include "host/hostElm.h"
#include "host/hostElmdscr.h"
#include "host/hostError.h"
#include "host/hostEvent.h"
#include "host/hostStatus.h"

namespace {

// rowToLevel reads these columns by index (0 id to 7 displayed), so the order must stay in step
// with it; callers append WHERE or ORDER BY, so nothing may follow the table name.
const char* kSelect = "SELECT id, name, code, description, colour, weight, style, displayed FROM levels";

HostLevelInfo rowToLevel(sqlite3_stmt* st) {
    HostLevelInfo l;
    l.id = static_cast<uint32_t>(sqlite3_column_int64(st, 0));
    l.name = hostDgnDb_columnText(st, 1);
    l.code = static_cast<uint32_t>(sqlite3_column_int64(st, 2));
    l.description = hostDgnDb_columnText(st, 3);
    l.colour = static_cast<uint32_t>(sqlite3_column_int64(st, 4));
    l.weight = static_cast<uint32_t>(sqlite3_column_int64(st, 5));
    l.style = static_cast<uint32_t>(sqlite3_column_int64(st, 6));
    l.displayed = sqlite3_column_int(st, 7) != 0;
    return l;
}

// The caller's lambda binds the parameters of `where`, and only the first row is copied.
// HOST_ERROR means either that the statement could not be prepared or that no row matched; out is
// left untouched in both cases. The reset lets the statement be stepped again.
int queryOne(HostDgnFile* file, const std::string& where, const std::function<void(sqlite3_stmt*)>& bind, HostLevelInfo& out) {
    std::string sql = std::string(kSelect) + where;
    sqlite3_stmt* st = hostDgnDb_statement(file, sql.c_str());
    if (!st) return HOST_ERROR;
    bind(st);
    int rc = HOST_ERROR;
    if (sqlite3_step(st) == SQLITE_ROW) {
        out = rowToLevel(st);
        rc = HOST_SUCCESS;
    }
    sqlite3_reset(st);
    return rc;
}

// The level table as an element: the element-written callbacks learn of level changes this way.
void tellLevelTableChanged(HostDgnFile* file, uint32_t levelId) {
    // The level-changed event goes out for every change, but the element-written event only when
    // the active model belongs to this file.
    hostEvent_levelChanged(HOST_LEVEL_CHANGE_TABLE, file, levelId);
    HostModelRef* active = hostModel_getActive();
    if (!active || active->file != file) return;
    HostElmInfo e;
    e.type = HOST_ELM_LEVELTABLE;
    e.graphic = false;
    // The element's raw data is four bytes holding the level id at offset 0.
    e.raw.resize(4);
    hostElm_put32(e.raw.data(), 0, levelId);
    HostElmDescr d;
    // If encoding fails, the element-written callbacks are skipped, but the level-changed event
    // has already been sent.
    if (hostElm_encode(e, d.bytes, nullptr) != HOST_SUCCESS) return;
    d.model = active;
    hostEvent_elementWritten(HOST_CHANGE_REPLACED, active, 0, &d, nullptr);
}

// Only the name is required; code, colour, weight, style and description may take any value.
int checkLevel(const HostLevelInfo& info, std::string* err) {
    if (info.name.empty()) {
        hostError_set(err, "a level needs a name");
        return HOST_ERROR;
    }
    return HOST_SUCCESS;
}

// Fills parameters 1-7 in the column order of both the INSERT and the UPDATE; parameter 8, the id,
// is bound by the caller.
void bindLevel(sqlite3_stmt* st, const HostLevelInfo& l) {
    hostDgnDb_bindText(st, 1, l.name);
    sqlite3_bind_int64(st, 2, l.code);
    hostDgnDb_bindText(st, 3, l.description);
    sqlite3_bind_int64(st, 4, l.colour);
    sqlite3_bind_int64(st, 5, l.weight);
    sqlite3_bind_int64(st, 6, l.style);
    sqlite3_bind_int(st, 7, l.displayed ? 1 : 0);
}

}  // namespace

// The level table as last read: looked up by name for every feature an element is ranked
// against, it is read once and kept while the file's content is unchanged (no row changed or
// rolled back through this connection, no commit of another seen by it).
struct HostLevelCache {
    // These three stamps record the state the copy was read at; levelTable reads the table again
    // when any one differs from the file's current value.
    int64_t changes = -1;
    uint64_t rollbacks = 0;
    unsigned dataVersion = 0;
    std::vector<HostLevelInfo> levels;                 // in id order
    // emplace does not overwrite, so if two names fold to the same key, the lower id (read first)
    // keeps it.
    std::unordered_map<std::string, size_t> byName;    // folded as the table's NOCASE compares
    std::unordered_map<uint32_t, size_t> byId;
};

namespace {

// The level table of the file, read again only when its content may have changed; null when it
// cannot be read (the callers then ask the database themselves).
const HostLevelCache* levelTable(HostDgnFile* file) {
    if (!file || !file->db) return nullptr;
    unsigned dataVersion = 0;
    if (sqlite3_txn_state(file->db, nullptr) == SQLITE_TXN_NONE) {
        // Outside a transaction the pager has not yet looked for other connections' commits:
        // asking for the data version does (no table is read).
        sqlite3_stmt* st = hostDgnDb_statement(file, "PRAGMA data_version");
        if (!st) return nullptr;
        int rc = sqlite3_step(st);
        // The top bit marks a version read this way, so it is kept apart from one obtained through
        // file control inside a transaction.
        if (rc == SQLITE_ROW) dataVersion = static_cast<unsigned>(sqlite3_column_int64(st, 0)) | 0x80000000u;
        sqlite3_reset(st);
        if (rc != SQLITE_ROW) return nullptr;
    } else if (sqlite3_file_control(file->db, nullptr, SQLITE_FCNTL_DATA_VERSION, &dataVersion) != SQLITE_OK) {
        return nullptr;
    }
    // total_changes counts rows changed through this connection, which the data version does not
    // reflect.
    const int64_t changes = sqlite3_total_changes64(file->db);
    std::shared_ptr<HostLevelCache>& cache = file->levelCache;
    if (cache && cache->changes == changes && cache->rollbacks == file->rollbacks && cache->dataVersion == dataVersion)
        return cache.get();
    // The new copy is built separately and replaces the old one only when every row was read; on
    // any failure null is returned and callers query the database directly.
    auto fresh = std::make_shared<HostLevelCache>();
    std::string sql = std::string(kSelect) + " ORDER BY id";
    sqlite3_stmt* st = hostDgnDb_statement(file, sql.c_str());
    if (!st) return nullptr;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) fresh->levels.push_back(rowToLevel(st));
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) return nullptr;
    for (size_t i = 0; i < fresh->levels.size(); ++i) {
        fresh->byName.emplace(hostText_lowered(fresh->levels[i].name), i);
        fresh->byId.emplace(fresh->levels[i].id, i);
    }
    fresh->dataVersion = dataVersion;
    fresh->changes = changes;
    fresh->rollbacks = file->rollbacks;
    // The pointer stays valid only until the next rebuild replaces the shared copy, so callers
    // copy out what they need at once.
    cache = std::move(fresh);
    return cache.get();
}

}  // namespace

namespace {
// A function-local static: one switch for the whole process, not one per file, and it starts on.
bool& creationAllowed() {
    static bool allowed = true;
    return allowed;
}
}  // namespace

bool hostLevel_creationAllowed() { return creationAllowed(); }
void hostLevel_setCreationAllowed(bool allowed) { creationAllowed() = allowed; }
std::string hostLevel_creationRefusedText(const std::string& name) {
    return "Level '" + name + "' was not created: level creation is switched off";
}

// Checks run in this order: the switch, the name, a name clash (case-insensitive), and an id clash
// only when info.id is nonzero. Binding NULL to the id lets the database pick it; on success the
// id is read back into info.
int hostLevel_create(HostDgnFile* file, HostLevelInfo& info, std::string* err) {
    if (!creationAllowed()) {
        hostError_set(err, hostLevel_creationRefusedText(info.name));
        return HOST_ERROR;
    }
    if (checkLevel(info, err) != HOST_SUCCESS) return HOST_ERROR;
    HostLevelInfo existing;
    if (hostLevel_byName(file, info.name, existing) == HOST_SUCCESS) {
        hostError_set(err, hostDgnDb_where(file) + " already has a level named '" + info.name + "'");
        return HOST_ERROR;
    }
    if (info.id && hostLevel_byId(file, info.id, existing) == HOST_SUCCESS) {
        hostError_set(err, hostDgnDb_where(file) + " already has a level with id " + std::to_string(info.id) + " ('" + existing.name + "')");
        return HOST_ERROR;
    }
    if (hostDgnDb_writeBegin(file, err) != HOST_SUCCESS) return HOST_ERROR;
    sqlite3_stmt* st = hostDgnDb_statement(
        file, "INSERT INTO levels(name, code, description, colour, weight, style, displayed, id) VALUES (?,?,?,?,?,?,?,?)");
    bindLevel(st, info);
    if (info.id) sqlite3_bind_int64(st, 8, info.id);
    else sqlite3_bind_null(st, 8);
    bool ok = sqlite3_step(st) == SQLITE_DONE;
    if (!ok) hostError_set(err, hostDgnDb_where(file) + ": cannot add level '" + info.name + "': " + hostDgnDb_error(file));
    else info.id = static_cast<uint32_t>(sqlite3_last_insert_rowid(file->db));
    sqlite3_reset(st);
    // The success of the statement is handed to writeEnd; the events are sent only when writeEnd
    // reports success.
    if (hostDgnDb_writeEnd(file, ok, err) != HOST_SUCCESS) return HOST_ERROR;
    tellLevelTableChanged(file, info.id);
    return HOST_SUCCESS;
}

// The level must already exist by id; the row that was found is not used beyond that check.
int hostLevel_update(HostDgnFile* file, const HostLevelInfo& info, std::string* err) {
    if (checkLevel(info, err) != HOST_SUCCESS) return HOST_ERROR;
    HostLevelInfo existing;
    if (hostLevel_byId(file, info.id, existing) != HOST_SUCCESS) {
        hostError_set(err, hostDgnDb_where(file) + " has no level with id " + std::to_string(info.id));
        return HOST_ERROR;
    }
    if (hostDgnDb_writeBegin(file, err) != HOST_SUCCESS) return HOST_ERROR;
    sqlite3_stmt* st = hostDgnDb_statement(
        file, "UPDATE levels SET name=?, code=?, description=?, colour=?, weight=?, style=?, displayed=? WHERE id=?");
    bindLevel(st, info);
    sqlite3_bind_int64(st, 8, info.id);
    bool ok = sqlite3_step(st) == SQLITE_DONE;
    if (!ok) hostError_set(err, hostDgnDb_where(file) + ": cannot change level '" + info.name + "': " + hostDgnDb_error(file));
    sqlite3_reset(st);
    if (hostDgnDb_writeEnd(file, ok, err) != HOST_SUCCESS) return HOST_ERROR;
    tellLevelTableChanged(file, info.id);
    return HOST_SUCCESS;
}

// When the cached copy exists, a missing id is an error without any query; the single-row query
// runs only when the copy cannot be built.
int hostLevel_byId(HostDgnFile* file, uint32_t id, HostLevelInfo& out) {
    if (const HostLevelCache* table = levelTable(file)) {
        auto it = table->byId.find(id);
        if (it == table->byId.end()) return HOST_ERROR;
        out = table->levels[it->second];
        return HOST_SUCCESS;
    }
    return queryOne(file, " WHERE id = ?", [&](sqlite3_stmt* st) { sqlite3_bind_int64(st, 1, id); }, out);
}

// Both paths ignore case: the cache uses lowered keys and the query uses COLLATE NOCASE, so "Kerb"
// and "KERB" find the same level.
int hostLevel_byName(HostDgnFile* file, const std::string& name, HostLevelInfo& out) {
    if (const HostLevelCache* table = levelTable(file)) {
        auto it = table->byName.find(hostText_lowered(name));
        if (it == table->byName.end()) return HOST_ERROR;
        out = table->levels[it->second];
        return HOST_SUCCESS;
    }
    return queryOne(file, " WHERE name = ? COLLATE NOCASE", [&](sqlite3_stmt* st) { hostDgnDb_bindText(st, 1, name); }, out);
}

// Returns a copy of the cached rows in id order. The fallback returns an empty list if the
// statement cannot be prepared, and stops at the first step that yields no row.
std::vector<HostLevelInfo> hostLevel_list(HostDgnFile* file) {
    if (const HostLevelCache* table = levelTable(file)) return table->levels;
    std::vector<HostLevelInfo> out;
    std::string sql = std::string(kSelect) + " ORDER BY id";
    sqlite3_stmt* st = hostDgnDb_statement(file, sql.c_str());
    if (!st) return out;
    while (sqlite3_step(st) == SQLITE_ROW) out.push_back(rowToLevel(st));
    sqlite3_reset(st);
    return out;
}
