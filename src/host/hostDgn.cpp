/*
 * Keeps design files as SQLite databases. It creates them with the schema and a default colour
 * table, and opens them. Opening takes a writer lock, reads other drawing formats into a temporary
 * design file, checks the magic and version, rolls back an interrupted journal, and upgrades an
 * older format. Every write goes through hostDgnDb_writeBegin then hostDgnDb_writeEnd, which stamp
 * the header and commit or roll back. Batches hold one transaction across many such writes. A
 * process-wide Session records the file open as the session and a tally of failed writes. Closing
 * goes from the session to the file, then to any drawing saved back, and last to the temporary
 * file removed.
 */
#include "host/hostDgn.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "host/hostDgn7Write.h"
#include "host/hostDgnCheck.h"
#include "host/hostDrawingOpen.h"
#include "host/hostFile.h"
#include "host/hostDgnInternal.h"
#include "host/hostDgnLock.h"
#include "host/hostDgnUpgrade.h"
#include "host/hostError.h"
#include "host/hostEvent.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostStatus.h"
#include "host/hostSymb.h"
#include "host/hostTransient.h"

namespace {

// The schema (format versions 1 and 2 share it).  Elements are keyed by (model << 32 | file position) so that
// a model's elements are one contiguous run of the table in file order.
const char* kSchema = R"SQL(
CREATE TABLE file_header(
  id INTEGER PRIMARY KEY CHECK (id = 1),
  magic TEXT NOT NULL,
  format_version INTEGER NOT NULL,
  created REAL NOT NULL,
  modified REAL NOT NULL,
  next_element_id INTEGER NOT NULL);
CREATE TABLE models(
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE COLLATE NOCASE,
  description TEXT NOT NULL DEFAULT '',
  kind INTEGER NOT NULL,
  is3d INTEGER NOT NULL,
  uor_per_master REAL NOT NULL,
  master_unit TEXT NOT NULL,
  sub_unit TEXT NOT NULL,
  sub_per_master REAL NOT NULL,
  origin_x REAL NOT NULL, origin_y REAL NOT NULL, origin_z REAL NOT NULL,
  annotation_scale REAL NOT NULL,
  annotation_scale_on INTEGER NOT NULL,
  next_pos INTEGER NOT NULL DEFAULT 1);
CREATE TABLE elements(
  key INTEGER PRIMARY KEY,
  type INTEGER NOT NULL,
  level INTEGER NOT NULL,
  element_id INTEGER NOT NULL,
  mod_time REAL NOT NULL,
  deleted INTEGER NOT NULL DEFAULT 0,
  target INTEGER NOT NULL DEFAULT 0,
  lx REAL, ly REAL, lz REAL, hx REAL, hy REAL, hz REAL,
  data BLOB NOT NULL);
CREATE INDEX elements_by_id ON elements(element_id);
CREATE INDEX elements_by_target ON elements(target) WHERE target <> 0;
CREATE TABLE levels(
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE COLLATE NOCASE,
  code INTEGER NOT NULL DEFAULT 0,
  description TEXT NOT NULL DEFAULT '',
  colour INTEGER NOT NULL DEFAULT 0,
  weight INTEGER NOT NULL DEFAULT 0,
  style INTEGER NOT NULL DEFAULT 0,
  displayed INTEGER NOT NULL DEFAULT 1);
CREATE TABLE colours(
  idx INTEGER PRIMARY KEY CHECK (idx BETWEEN 0 AND 255),
  red INTEGER NOT NULL, green INTEGER NOT NULL, blue INTEGER NOT NULL);
CREATE TABLE line_styles(number INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE COLLATE NOCASE);
CREATE TABLE fonts(number INTEGER PRIMARY KEY, name TEXT NOT NULL, font_group INTEGER NOT NULL DEFAULT 0);
CREATE TABLE text_styles(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE COLLATE NOCASE, props TEXT NOT NULL);
CREATE TABLE dim_styles(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE COLLATE NOCASE, props TEXT NOT NULL);
CREATE TABLE tag_sets(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE COLLATE NOCASE, tags TEXT NOT NULL);
CREATE TABLE item_libraries(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE COLLATE NOCASE, definition TEXT NOT NULL);
CREATE TABLE item_properties(
  element_id INTEGER NOT NULL, library TEXT NOT NULL, item TEXT NOT NULL, props TEXT NOT NULL,
  PRIMARY KEY (element_id, library, item));
CREATE TABLE reference_attachments(
  id INTEGER PRIMARY KEY,
  model INTEGER NOT NULL,
  slot INTEGER NOT NULL,
  file TEXT NOT NULL,
  model_name TEXT NOT NULL DEFAULT '',
  logical_name TEXT NOT NULL DEFAULT '',
  description TEXT NOT NULL DEFAULT '',
  scale REAL NOT NULL DEFAULT 1,
  nest_depth INTEGER NOT NULL DEFAULT 0,
  displayed INTEGER NOT NULL DEFAULT 1,
  clip TEXT NOT NULL DEFAULT '',
  origin_x REAL NOT NULL DEFAULT 0, origin_y REAL NOT NULL DEFAULT 0, origin_z REAL NOT NULL DEFAULT 0,
  UNIQUE (model, slot));
CREATE TABLE cell_libraries(id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE);
)SQL";

// Checks the 16-byte SQLite header before any connection is made, so a file of another kind is
// refused with a plain message before SQLite reads it. Each refusal returns false with *err set.
bool hasSqliteMagic(const std::string& path, std::string* err) {
    // A pipe or a device is never opened: reading it could wait for ever or never end.
    std::error_code fe;
    // A path that does not exist passes this test and fails at the ifstream below, which then
    // reports "no such file".
    if (std::filesystem::exists(path, fe) && !hostFile_isRegular(path)) {
        hostError_set(err, "cannot open design file '" + path + "': it is not a regular file");
        return false;
    }
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        std::error_code ec;
        hostError_set(err, "cannot open design file '" + path + "': " +
                        (std::filesystem::exists(path, ec) ? "it cannot be read" : "no such file"));
        return false;
    }
    // The buffer is zero-filled. The gcount test catches files shorter than 16 bytes: an empty
    // file reads 0 bytes and is "not a design file".
    char head[16] = {};
    f.read(head, 16);
    // Both sides are built with an explicit length of 16, so the header's trailing NUL byte takes
    // part in the comparison instead of ending the string.
    if (f.gcount() != 16 || std::string(head, 16) != std::string("SQLite format 3\0", 16)) {
        hostError_set(err, "'" + path + "' is not a design file");
        return false;
    }
    return true;
}

// Writes all 256 rows of the default colour table, indexes 0 to 255 as the table's CHECK allows.
// It runs inside hostDgn_create's transaction, so these rows commit together with the schema and
// the header.
void defaultColourTable(HostDgnFile* f) {
    HostColourTable table = hostSymb_defaultColourTable();
    // The statement comes from the file's cache, so it is prepared once and reused for all 256
    // rows.
    sqlite3_stmt* st = hostDgnDb_statement(f, "INSERT INTO colours(idx, red, green, blue) VALUES (?, ?, ?, ?)");
    for (int i = 0; i < 256; ++i) {
        const HostRgb& c = table[static_cast<size_t>(i)];
        sqlite3_bind_int(st, 1, i);
        sqlite3_bind_int(st, 2, c.red);
        sqlite3_bind_int(st, 3, c.green);
        sqlite3_bind_int(st, 4, c.blue);
        sqlite3_step(st);
        // Resetting after each row lets the same statement take the next index; each bind
        // overwrites the one before.
        sqlite3_reset(st);
    }
}

// A design file's connection is used by one thread at a time (the host's), so SQLite need not
// lock it for every call: a scan makes several calls for each element.
int openDb(const std::string& path, int flags, sqlite3** db, std::string* err) {
    // Even when the open fails SQLite may hand back a handle that carries the message. It is read,
    // then closed, and *db is cleared so the caller is not left holding a dead handle.
    if (sqlite3_open_v2(path.c_str(), db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        hostError_set(err, "cannot open design file '" + path + "': " + (*db ? sqlite3_errmsg(*db) : "out of memory"));
        sqlite3_close(*db);
        *db = nullptr;
        return HOST_ERROR;
    }
    // A call that meets a lock held by another connection retries for up to 5000 ms before failing
    // with SQLITE_BUSY.
    sqlite3_busy_timeout(*db, 5000);
    // With extended codes turned on, openContainer masks a result with 0xFF to get the primary
    // code it classifies.
    sqlite3_extended_result_codes(*db, 1);
    return HOST_SUCCESS;
}

// Process-wide state. file is the design file open as the session: hostDgn_openSession sets it,
// and hostDgn_closeSession or hostDgn_close of that file clear it. failedWrites and firstFailure
// are the tally that hostDgn_failedWrites reports.
struct Session {
    HostDgnFile* file = nullptr;
    int failedWrites = 0;
    std::string firstFailure;
};

// A function-local static, built on first use.
Session& session() {
    static Session s;
    return s;
}

// A refused or failed write is counted, so that a batch session can end with a failure.
int writeFailed(std::string* err) {
    Session& s = session();
    // Only the first failure's message is kept; later failures only add to the count. With err
    // null a generic message is stored. The function returns HOST_ERROR so callers can return its
    // result directly.
    if (s.failedWrites++ == 0) s.firstFailure = err ? *err : std::string("a write to a design file failed");
    return HOST_ERROR;
}

}  // namespace

// ---- shared helpers ----

HostDgnFile::~HostDgnFile() {
    // Cached statements are finalized before the close. sqlite3_close_v2 defers the real close
    // while another statement of the connection, such as an open scan, is still unfinalized.
    for (auto& [sql, st] : statements) sqlite3_finalize(st);
    statements.clear();
    referenceModelRefs.clear();
    referenceFiles.clear();
    // A scan still open on the file keeps the connection until it ends.
    if (db) sqlite3_close_v2(db);
    // The lock goes last, after the connection has been given up.
    hostDgnLock_release(lock);
}

// Gives the prepared statement for sql, prepared once per file and kept in file->statements. A
// cached one is reset and its bindings cleared, so each caller starts from a fresh statement.
// Returns null when preparation fails, and then nothing is cached. The statement belongs to the
// file and is finalized by its destructor.
sqlite3_stmt* hostDgnDb_statement(HostDgnFile* file, const char* sql) {
    auto it = file->statements.find(sql);
    if (it != file->statements.end()) {
        sqlite3_reset(it->second);
        sqlite3_clear_bindings(it->second);
        return it->second;
    }
    sqlite3_stmt* st = nullptr;
    // A length of -1 reads sql up to its NUL. PERSISTENT tells SQLite that the statement will be
    // kept and reused.
    if (sqlite3_prepare_v3(file->db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) return nullptr;
    file->statements[sql] = st;
    return st;
}

std::string hostDgnDb_error(HostDgnFile* file) { return file && file->db ? sqlite3_errmsg(file->db) : "no database"; }

std::string hostDgnDb_where(const HostDgnFile* file) { return "'" + file->path + "'"; }

std::string hostDgnDb_where(const HostModelRef* model) {
    return "'" + model->file->path + "', model '" + model->info.name + "'";
}

// Looks up one row of a named table (id, name, definition) by name. out is written only when a row
// is found. HOST_ERROR stands both for "not found" and for a statement that cannot be prepared.
int hostDgnDb_namedByName(HostDgnFile* file, const HostDgnNamedTable& table, const std::string& name,
                          HostDgnNamedRow& out) {
    sqlite3_stmt* st = hostDgnDb_statement(file, table.byNameSql);
    if (!st) return HOST_ERROR;
    hostDgnDb_bindText(st, 1, name);
    int rc = HOST_ERROR;
    if (sqlite3_step(st) == SQLITE_ROW) {
        out = {static_cast<uint32_t>(sqlite3_column_int64(st, 0)), hostDgnDb_columnText(st, 1),
               hostDgnDb_columnText(st, 2)};
        rc = HOST_SUCCESS;
    }
    // The reset ends the read, so the cached statement holds no read open after the lookup.
    sqlite3_reset(st);
    return rc;
}

// Every row in the order of table.allSql. A statement that cannot be prepared gives the same empty
// list as an empty table.
std::vector<HostDgnNamedRow> hostDgnDb_allNamed(HostDgnFile* file, const HostDgnNamedTable& table) {
    std::vector<HostDgnNamedRow> out;
    sqlite3_stmt* st = hostDgnDb_statement(file, table.allSql);
    if (!st) return out;
    while (sqlite3_step(st) == SQLITE_ROW)
        out.push_back({static_cast<uint32_t>(sqlite3_column_int64(st, 0)), hostDgnDb_columnText(st, 1),
                       hostDgnDb_columnText(st, 2)});
    sqlite3_reset(st);
    return out;
}

// Refuses a name that is already taken, then adds the row as one write: writeBegin, insert, and
// writeEnd, which stamps the modified time and commits, or leaves the commit to an open batch.
int hostDgnDb_addNamed(HostDgnFile* file, const HostDgnNamedTable& table, const std::string& name,
                       const std::string& definition, uint32_t* idOut, std::string* err) {
    HostDgnNamedRow existing;
    if (hostDgnDb_namedByName(file, table, name, existing) == HOST_SUCCESS) {
        const std::string what = table.what;
        // The article follows the first character: "item library" gives "an item library" and
        // "text style" gives "a text style". Only lowercase vowels count.
        const bool vowel = what.find_first_of("aeiou") == 0;
        hostError_set(err, hostDgnDb_where(file) + " already has " + (vowel ? "an " : "a ") + what + " named '" + name + "'");
        // This refusal comes before writeBegin, so writeFailed does not count it.
        return HOST_ERROR;
    }
    if (hostDgnDb_writeBegin(file, err) != HOST_SUCCESS) return HOST_ERROR;
    sqlite3_stmt* st = hostDgnDb_statement(file, table.insertSql);
    hostDgnDb_bindText(st, 1, name);
    hostDgnDb_bindText(st, 2, definition);
    const bool ok = sqlite3_step(st) == SQLITE_DONE;
    if (!ok) hostError_set(err, hostDgnDb_where(file) + ": cannot add " + table.what + " '" + name + "': " + hostDgnDb_error(file));
    else if (idOut) *idOut = static_cast<uint32_t>(sqlite3_last_insert_rowid(file->db));
    sqlite3_reset(st);
    // With ok false, writeEnd rolls back (outside a batch) and counts the failure.
    return hostDgnDb_writeEnd(file, ok, err);
}

void hostDgnDb_bindText(sqlite3_stmt* st, int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the string may go away before the step. The
    // explicit length keeps embedded NUL bytes.
    sqlite3_bind_text(st, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string hostDgnDb_columnText(sqlite3_stmt* st, int column) {
    const unsigned char* t = sqlite3_column_text(st, column);
    // A NULL column gives an empty string. The byte count is read after the text, so it measures
    // the same conversion.
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(st, column))) : std::string();
}

// sqlite3_exec runs every statement in sql one after another, which is how hostDgn_create runs the
// whole schema in one call. SQLite's message is copied into *err and then freed.
int hostDgnDb_exec(HostDgnFile* file, const char* sql, std::string* err) {
    char* msg = nullptr;
    if (sqlite3_exec(file->db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        hostError_set(err, hostDgnDb_where(file) + ": " + (msg ? msg : "database error"));
        sqlite3_free(msg);
        return HOST_ERROR;
    }
    return HOST_SUCCESS;
}

// The stated reason is checked first, so a DXF drawing or a file locked elsewhere reports that
// reason rather than the generic read-only message. Every refusal is counted through writeFailed.
int hostDgnDb_checkWritable(HostDgnFile* file, std::string* err) {
    if (file && !file->readOnlyReason.empty()) {
        hostError_set(err, file->readOnlyReason);
        return writeFailed(err);
    }
    if (!file || !file->db) {
        hostError_set(err, "no design file is open");
        return writeFailed(err);
    }
    if (file->readOnly) {
        hostError_set(err, hostDgnDb_where(file) + " is open read-only; nothing was written");
        return writeFailed(err);
    }
    return HOST_SUCCESS;
}

// Outside a batch this opens a BEGIN IMMEDIATE transaction, which takes the write lock at once
// instead of on the first change. Inside a batch the write joins the batch's transaction. Each
// successful writeBegin is to be closed by writeEnd.
int hostDgnDb_writeBegin(HostDgnFile* file, std::string* err) {
    if (hostDgnDb_checkWritable(file, err) != HOST_SUCCESS) return HOST_ERROR;
    if (file->batchDepth > 0) return HOST_SUCCESS;
    return hostDgnDb_exec(file, "BEGIN IMMEDIATE", err);
}

int hostDgnDb_writeEnd(HostDgnFile* file, bool ok, std::string* err) {
    // A successful write stamps the header's modified time in the same transaction. If that update
    // fails, the whole write becomes a failure.
    if (ok) {
        sqlite3_stmt* st = hostDgnDb_statement(file, "UPDATE file_header SET modified = ? WHERE id = 1");
        sqlite3_bind_double(st, 1, hostDgn_now());
        if (sqlite3_step(st) != SQLITE_DONE) {
            hostError_set(err, hostDgnDb_where(file) + ": " + hostDgnDb_error(file));
            ok = false;
        }
        sqlite3_reset(st);
    }
    // Inside a batch nothing is committed or rolled back here: the batch's commit or rollback
    // decides. A failure is still counted.
    if (file->batchDepth > 0) return ok ? HOST_SUCCESS : writeFailed(err);
    if (!ok) {
        sqlite3_exec(file->db, "ROLLBACK", nullptr, nullptr, nullptr);
        hostDgnDb_noteRollback(file);
        return writeFailed(err);
    }
    // When COMMIT fails the transaction is rolled back, so it is not left open on the connection.
    if (hostDgnDb_exec(file, "COMMIT", err) != HOST_SUCCESS) {
        sqlite3_exec(file->db, "ROLLBACK", nullptr, nullptr, nullptr);
        hostDgnDb_noteRollback(file);
        return writeFailed(err);
    }
    return HOST_SUCCESS;
}

// Hands out the next element id and advances the counter in one statement. RETURNING gives the
// value from before the increment: a counter of 7 returns 7 and stores 8. It gives 0 on failure,
// and since hostDgn_create starts the counter at 1, 0 is not a handed-out id.
uint64_t hostDgnDb_nextElementId(HostDgnFile* file) {
    sqlite3_stmt* st = hostDgnDb_statement(file, "UPDATE file_header SET next_element_id = next_element_id + 1 WHERE id = 1 "
                                                 "RETURNING next_element_id - 1");
    uint64_t id = 0;
    if (st && sqlite3_step(st) == SQLITE_ROW) id = static_cast<uint64_t>(sqlite3_column_int64(st, 0));
    if (st) sqlite3_reset(st);
    return id;
}

// Milliseconds since the Unix epoch, as a double. hostDgn_saveDrawing compares two such values
// read back from the header for equality.
double hostDgn_now() {
    using namespace std::chrono;
    return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

// ---- files ----

int hostDgn_create(const std::string& path, HostDgnFile** out, std::string* err) {
    *out = nullptr;
    // An existing path is refused, so creation does not overwrite anything.
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        hostError_set(err, "cannot create design file '" + path + "': it already exists");
        return HOST_ERROR;
    }
    // A journal left beside a file that is gone belongs to no file: a new one is not born with
    // somebody else's interrupted write.
    std::string why;
    if (hostDgnLock_settleJournal(path, &why) != HOST_SUCCESS) return hostError_fail(err, "cannot create design file '" + path + "': " + why);
    auto f = std::make_unique<HostDgnFile>();
    f->path = path;
    // On failure here f is destroyed with no connection, and nothing has been written yet.
    if (openDb(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &f->db, err) != HOST_SUCCESS) return HOST_ERROR;
    // One transaction covers the journal settings, the schema, the header row and the colour
    // table, so they take effect together or not at all.
    bool ok = hostDgnDb_exec(f.get(), "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; BEGIN", &why) == HOST_SUCCESS &&
              hostDgnDb_exec(f.get(), kSchema, &why) == HOST_SUCCESS;
    if (ok) {
        sqlite3_stmt* st = hostDgnDb_statement(
            f.get(), "INSERT INTO file_header(id, magic, format_version, created, modified, next_element_id) VALUES (1, ?, ?, ?, ?, 1)");
        hostDgnDb_bindText(st, 1, HOST_DGN_MAGIC);
        sqlite3_bind_int(st, 2, HOST_DGN_FORMAT_VERSION);
        double now = hostDgn_now();
        sqlite3_bind_double(st, 3, now);
        sqlite3_bind_double(st, 4, now);
        ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
        if (!ok) why = hostDgnDb_error(f.get());
    }
    if (ok) {
        defaultColourTable(f.get());
        ok = hostDgnDb_exec(f.get(), "COMMIT", &why) == HOST_SUCCESS;
    }
    // The connection is closed by f.reset() before the file is removed. A failed removal is
    // ignored through ec.
    if (!ok) {
        hostError_set(err, "cannot create design file '" + path + "': " + why);
        f.reset();
        std::filesystem::remove(path, ec);
        return HOST_ERROR;
    }
    *out = f.release();
    return HOST_SUCCESS;
}

namespace {
// Declared ahead because hostDgn_open calls openUnlocked, which calls openContainer, and both are
// defined further down.
int openContainer(const std::string& path, bool readOnly, HostDgnFile** out, std::string* err);
int openUnlocked(const std::string& path, bool readOnly, HostDgnFile** out, std::string* err);
}  // namespace

int hostDgn_open(const std::string& path, bool readOnly, HostDgnFile** out, std::string* err) {
    *out = nullptr;
    // One writer per file: the lock is taken before anything is read, so that what this process
    // reads is not changing under another writer.  A file another process writes is opened
    // read-only, and says so.
    HostDgnLock* lock = nullptr;
    std::string lockNote;
    // Only a writable open of a regular file takes the lock. A missing or non-regular path takes
    // none and fails in openUnlocked.
    if (!readOnly && hostFile_isRegular(path)) {
        bool elsewhere = false;
        std::string why;
        // A lock that cannot be taken does not fail the open: the file falls back to read-only,
        // and the reason is kept as lockNote.
        if (hostDgnLock_take(path, &lock, &elsewhere, &why) != HOST_SUCCESS) {
            readOnly = true;
            lockNote = why + "; it is opened read-only";
        }
    }
    int rc = openUnlocked(path, readOnly, out, err);
    // On failure the lock is given back and *out stays null.
    if (rc != HOST_SUCCESS) {
        hostDgnLock_release(lock);
        return rc;
    }
    if ((*out)->drawingFormat == HOST_DRAWING_DXF) {
        // A DXF drawing is never written: it needs no lock and keeps its own read-only reason.
        hostDgnLock_release(lock);
        return HOST_SUCCESS;
    }
    (*out)->lock = lock;
    if (!lockNote.empty()) {
        (*out)->lockNote = lockNote;
        // A read-only reason set while opening takes precedence over the lock's reason.
        if ((*out)->readOnlyReason.empty()) (*out)->readOnlyReason = lockNote + "; nothing was written";
    }
    return HOST_SUCCESS;
}

namespace {
// A regular file recognised as a drawing, and not a container or unknown, is read into a temporary
// design file and opened from there. Any other path, including one whose format cannot be
// detected, is opened as a container, where hasSqliteMagic gives its own message.
int openUnlocked(const std::string& path, bool readOnly, HostDgnFile** out, std::string* err) {
    *out = nullptr;
    HostDrawingFormatKind kind = HOST_DRAWING_UNKNOWN;
    if (hostFile_isRegular(path) && hostDrawingFormat_ofFile(path, &kind, nullptr) == HOST_SUCCESS && kind != HOST_DRAWING_CONTAINER &&
        kind != HOST_DRAWING_UNKNOWN) {
        // A format that is recognised but cannot be read is refused with that format's own
        // message.
        if (!hostDrawingFormat_isReadable(kind)) return hostError_fail(err, hostDrawingFormat_refusal(path, kind));
        // The drawing is read into a temporary design file, which the host then works on.
        std::string temp = hostDrawingOpen_temporaryPath(), summary;
        if (hostDrawingOpen_readInto(path, kind, temp, &summary, err) != HOST_SUCCESS) return HOST_ERROR;
        bool dxf = kind == HOST_DRAWING_DXF;
        std::error_code ec;
        // A DXF drawing's temporary file is opened read-only even when writing was asked, so no
        // write reaches it.
        if (openContainer(temp, readOnly || dxf, out, err) != HOST_SUCCESS) {
            std::filesystem::remove(temp, ec);
            return HOST_ERROR;
        }
        HostDgnFile* f = *out;
        // path names the drawing, so messages and hostDgn_saveDrawing refer to it, while
        // drawingTemp names the database actually open.
        f->path = path;
        f->drawingTemp = temp;
        f->drawingFormat = kind;
        f->drawingNote = summary;
        // The reason is set only when writing was asked. A file opened read-only on request gets
        // checkWritable's generic message instead.
        if (dxf && !readOnly)
            f->readOnlyReason = "'" + path + "' is a DXF drawing, which is read only; save it as a design file (saveas FILE.kdgn) "
                                "to change it; nothing was written";
        HostDgnHeader h;
        // Taking the header's modified time now lets hostDgn_saveDrawing tell whether anything was
        // written since the open.
        if (hostDgn_header(f, h) == HOST_SUCCESS) f->openedModified = h.modified;
        return HOST_SUCCESS;
    }
    return openContainer(path, readOnly, out, err);
}
}  // namespace

// Writes a drawing back only when it came from a DGN version 7 file, is writable, and its modified
// time has changed since the open or the last save. Every other case succeeds without writing. For
// example, modified 1000 at open and no writes since means the times are equal and nothing is
// written.
int hostDgn_saveDrawing(HostDgnFile* file, std::string* err) {
    if (!file || file->drawingTemp.empty() || file->drawingFormat != HOST_DRAWING_DGN7 || file->readOnly) return HOST_SUCCESS;
    HostDgnHeader h;
    if (hostDgn_header(file, h) != HOST_SUCCESS) return hostError_fail(err, "'" + file->path + "': its header cannot be read");
    if (h.modified == file->openedModified) return HOST_SUCCESS;
    // The drawing is replaced as a whole: a journal beside it has no business with the new one.
    if (hostDgnLock_settleJournal(file->path, err) != HOST_SUCCESS) return HOST_ERROR;
    HostDgn7WriteReport rep;
    if (hostDgn7Write_file(file, file->path, false, &rep, err) != HOST_SUCCESS) return HOST_ERROR;
    // Once the drawing is written, the new time becomes the base, so a second save with no further
    // writes does nothing.
    file->openedModified = h.modified;
    return HOST_SUCCESS;
}

namespace {
int openContainer(const std::string& path, bool readOnly, HostDgnFile** out, std::string* err) {
    *out = nullptr;
    if (!hasSqliteMagic(path, err)) return HOST_ERROR;
    auto f = std::make_unique<HostDgnFile>();
    f->path = path;
    f->readOnly = readOnly;
    // The content is checked through a read-only connection first, so that a file that turns
    // out not to be ours is never touched.
    if (openDb(path, SQLITE_OPEN_READONLY, &f->db, err) != HOST_SUCCESS) return HOST_ERROR;
    sqlite3_stmt* st = nullptr;
    // This statement is not cached because the connection may still be replaced below.
    int rc = sqlite3_prepare_v2(f->db, "SELECT magic, format_version FROM file_header WHERE id = 1", -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    std::error_code ec;
    // The journal is looked at only when the header cannot be read.
    if (rc != SQLITE_ROW && std::filesystem::exists(path + "-journal", ec)) {
        // A write was interrupted (a kill during a long write such as a format conversion): the
        // journal beside the file holds what it replaced.  Only a writable connection can put
        // it back, which SQLite does on the first read.
        sqlite3_finalize(st);
        st = nullptr;
        // A read-only open cannot roll the journal back, so it refuses and explains both ways out.
        if (readOnly) {
            // Rolling back is right only when the journal is this file's own: a journal left
            // beside a file that was copied over since would write the old file's pages into it.
            hostError_set(err, "'" + path + "' has an interrupted write (its journal '" + path +
                            "-journal' is beside it); it was not opened.  If the write was cut short in this file, "
                            "open it for writing once (kestraline '" + path + "') to roll the write back; if the file "
                            "was copied over since, remove '" + path + "-journal' instead");
            return HOST_ERROR;
        }
        // The read-only connection is swapped for a writable one, whose first read lets SQLite
        // roll the journal back; the header is then read again.
        sqlite3_close(f->db);
        f->db = nullptr;
        if (openDb(path, SQLITE_OPEN_READWRITE, &f->db, err) != HOST_SUCCESS) return HOST_ERROR;
        rc = sqlite3_prepare_v2(f->db, "SELECT magic, format_version FROM file_header WHERE id = 1", -1, &st, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(st);
    }
    // rc comes from the prepare or the step. A missing file_header table fails at prepare, and a
    // table without row 1 ends in SQLITE_DONE; both are "not a design file". Only corrupt,
    // not-a-database and I/O errors are reported as damage.
    if (rc != SQLITE_ROW) {
        sqlite3_finalize(st);
        int primary = rc & 0xFF;
        if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_IOERR)
            hostError_set(err, "'" + path + "' is damaged: " + sqlite3_errstr(rc) + "; it was not opened");
        else
            hostError_set(err, "'" + path + "' is not a design file");
        return HOST_ERROR;
    }
    std::string magic = hostDgnDb_columnText(st, 0);
    int version = sqlite3_column_int(st, 1);
    sqlite3_finalize(st);
    if (magic != HOST_DGN_MAGIC) {
        hostError_set(err, "'" + path + "' is not a design file");
        return HOST_ERROR;
    }
    // Version above the current one: refused. Below 1: a damaged header. The current version:
    // opened as it is. From 1 up to the current one less one: upgraded below.
    if (version > HOST_DGN_FORMAT_VERSION) {
        hostError_set(err, "'" + path + "' is a design file of format version " + std::to_string(version) +
                        ", newer than this host reads (version " + std::to_string(HOST_DGN_FORMAT_VERSION) + "); it was not opened");
        return HOST_ERROR;
    }
    if (version < 1) {
        hostError_set(err, "'" + path + "' has a damaged header (format version " + std::to_string(version) + ")");
        return HOST_ERROR;
    }
    // The version is recorded before any upgrade, so hostDgn_openedVersion reports the file's own
    // version.
    f->openedVersion = version;
    // The checking connection is replaced by a read-write one. synchronous is set per connection,
    // so each writable open sets it again.
    if (!readOnly) {
        sqlite3_close(f->db);
        f->db = nullptr;
        if (openDb(path, SQLITE_OPEN_READWRITE, &f->db, err) != HOST_SUCCESS) return HOST_ERROR;
        std::string why;
        if (hostDgnDb_exec(f.get(), "PRAGMA synchronous=FULL", &why) != HOST_SUCCESS) {
            hostError_set(err, why);
            return HOST_ERROR;
        }
    } else if (version < HOST_DGN_FORMAT_VERSION) {
        // A file of an earlier version opened read-only is converted in a copy in memory: the
        // file stays as it is, and every reader sees the content in the current numbering.
        sqlite3* mem = nullptr;
        if (sqlite3_open_v2(":memory:", &mem, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(mem);
            hostError_set(err, "'" + path + "': cannot make a copy in memory to read it");
            return HOST_ERROR;
        }
        // A page count of -1 copies the whole database in one step; finish frees the backup object
        // whatever the result.
        sqlite3_backup* b = sqlite3_backup_init(mem, "main", f->db, "main");
        int rc = b ? sqlite3_backup_step(b, -1) : SQLITE_ERROR;
        if (b) sqlite3_backup_finish(b);
        if (rc != SQLITE_DONE) {
            sqlite3_close(mem);
            hostError_set(err, "'" + path + "' cannot be read: " + sqlite3_errstr(rc));
            return HOST_ERROR;
        }
        // The file's connection becomes the copy in memory, and the disk file is closed. readOnly
        // stays true, so checkWritable still refuses writes, while the upgrade below changes only
        // the copy.
        sqlite3_close(f->db);
        f->db = mem;
    }
    // The upgrade runs on whichever connection the file now holds: the writable file on disk, or
    // the copy in memory.
    if (version < HOST_DGN_FORMAT_VERSION && hostDgnUpgrade_run(f.get(), version, err) != HOST_SUCCESS) return HOST_ERROR;
    *out = f.release();
    return HOST_SUCCESS;
}
}  // namespace

// Closing runs in this order: detach the file from the session, forget its models and transients,
// roll back an open batch, save a drawing back, and delete the file. The destructor closes the
// connection and releases the lock. The temporary file is removed only after the delete, once its
// connection is closed.
void hostDgn_close(HostDgnFile* file) {
    if (!file) return;
    auto& s = session();
    if (s.file == file) s.file = nullptr;
    hostModelDb_forgetFile(file);
    hostTransient_clear(file);  // transients shown over its models go with it
    if (file->batchDepth > 0) hostDgn_batchRollback(file);
    std::string temp = file->drawingTemp;
    if (!temp.empty()) {
        // A changed DGN version 7 drawing goes back to its file; when it cannot, the changes stay
        // in the temporary design file, and the message says where.
        std::string why;
        if (hostDgn_saveDrawing(file, &why) != HOST_SUCCESS) {
            hostMsg_error(why);
            hostMsg_error("the changes to '" + file->path + "' are kept in '" + temp + "'");
            // Clearing temp keeps the temporary design file on disk, where the message says the
            // changes are.
            temp.clear();
        }
    }
    delete file;
    if (!temp.empty()) {
        std::error_code ec;
        std::filesystem::remove(temp, ec);
        // A journal left beside the temporary file goes with it.
        std::filesystem::remove(temp + "-journal", ec);
    }
}

const std::string& hostDgn_path(const HostDgnFile* file) { return file->path; }
const std::string& hostDgn_lockNote(const HostDgnFile* file) { return file->lockNote; }

int hostDgn_failedWrites(std::string* first) {
    if (first) *first = session().firstFailure;
    return session().failedWrites;
}

void hostDgn_resetFailedWrites() {
    session().failedWrites = 0;
    session().firstFailure.clear();
}
const std::string& hostDgn_drawingNote(const HostDgnFile* file) { return file->drawingNote; }
bool hostDgn_isReadOnly(const HostDgnFile* file) { return file->readOnly; }
// openedVersion 0 belongs to a file made by hostDgn_create, which is already at the current
// version.
int hostDgn_openedVersion(const HostDgnFile* file) { return file->openedVersion ? file->openedVersion : HOST_DGN_FORMAT_VERSION; }

int hostDgn_header(HostDgnFile* file, HostDgnHeader& out) {
    sqlite3_stmt* st = hostDgnDb_statement(file, "SELECT format_version, created, modified FROM file_header WHERE id = 1");
    if (!st || sqlite3_step(st) != SQLITE_ROW) return HOST_ERROR;
    out.formatVersion = sqlite3_column_int(st, 0);
    out.created = sqlite3_column_double(st, 1);
    out.modified = sqlite3_column_double(st, 2);
    sqlite3_reset(st);
    return HOST_SUCCESS;
}

// Only the outermost begin opens the transaction; batchDepth counts the nesting. Begin, begin
// (depth 2), commit (depth 1, nothing written), commit (depth 0: writeEnd commits). If writeBegin
// fails, the depth stays 0.
int hostDgn_batchBegin(HostDgnFile* file, std::string* err) {
    if (file->batchDepth == 0 && hostDgnDb_writeBegin(file, err) != HOST_SUCCESS) return HOST_ERROR;
    ++file->batchDepth;
    return HOST_SUCCESS;
}

int hostDgn_batchCommit(HostDgnFile* file, std::string* err) {
    if (file->batchDepth == 0) return HOST_SUCCESS;
    // A commit at depth 0 succeeds and does nothing. The final writeEnd runs with batchDepth
    // already 0, so it takes the commit path.
    if (--file->batchDepth > 0) return HOST_SUCCESS;
    return hostDgnDb_writeEnd(file, true, err);
}

// The whole batch is rolled back whatever its depth. The models are reloaded because their cached
// state may describe rows that are gone.
void hostDgn_batchRollback(HostDgnFile* file) {
    if (file->batchDepth == 0) return;
    file->batchDepth = 0;
    sqlite3_exec(file->db, "ROLLBACK", nullptr, nullptr, nullptr);
    hostDgnDb_noteRollback(file);
    // The undo journal may name writes that are gone now.
    file->undo.clear();
    hostModelDb_reload(file);
}

// Writability is checked before the BEFORE event, so no event is sent for a file that cannot be
// written. The work deletes rows marked deleted, then item properties whose element has no row
// left. If writeBegin or writeEnd fails, no AFTER event follows and the undo journal is kept.
int hostDgn_compress(HostDgnFile* file, std::string* err) {
    if (hostDgnDb_checkWritable(file, err) != HOST_SUCCESS) return HOST_ERROR;
    hostEvent_compress(file, HOST_COMPRESS_BEFORE);
    if (hostDgnDb_writeBegin(file, err) != HOST_SUCCESS) return HOST_ERROR;
    bool ok = hostDgnDb_exec(file, "DELETE FROM elements WHERE deleted <> 0", err) == HOST_SUCCESS &&
              hostDgnDb_exec(file, "DELETE FROM item_properties WHERE element_id NOT IN (SELECT element_id FROM elements)", err) ==
                  HOST_SUCCESS;
    if (hostDgnDb_writeEnd(file, ok, err) != HOST_SUCCESS) return HOST_ERROR;
    file->undo.clear();
    hostEvent_compress(file, HOST_COMPRESS_AFTER);
    return HOST_SUCCESS;
}

// ---- session ----

int hostDgn_openSession(const std::string& path, bool readOnly, std::string* err, const std::string& modelName) {
    // The new file is opened and its model chosen before the old session is closed, so a failed
    // open leaves the current session as it was. modelName picks the model; empty means the first
    // one hostModel_list gives.
    HostDgnFile* f = nullptr;
    if (hostDgn_open(path, readOnly, &f, err) != HOST_SUCCESS) return HOST_ERROR;
    auto models = hostModel_list(f);
    HostModelRef* model = nullptr;
    if (!modelName.empty()) model = hostModel_find(f, modelName);
    else if (!models.empty()) model = hostModel_get(f, models.front().id);
    if (!model) {
        // err is written directly here, and only when non-null.
        if (err)
            *err = "'" + path + "' " + (modelName.empty() ? std::string("has no models") : "has no model '" + modelName + "'");
        hostDgn_close(f);
        return HOST_ERROR;
    }
    hostDgn_closeSession();
    session().file = f;
    // Damaged tables would read as empty (no levels, no styles): say so when the file opens.
    std::vector<HostDgnDamage> damage;
    // The tables are checked once the file is the session file, and each damage found is reported
    // with a pointer to the check command.
    if (hostDgnCheck_tables(f, damage)) {
        for (auto& d : damage) hostMsg_error(hostDgnCheck_text(f, d));
        hostMsg_error("'" + path + "' is damaged; `kestraline dgn check` lists what");
    }
    if (!f->drawingNote.empty()) hostMsg_status(f->drawingNote);
    if (!f->lockNote.empty()) hostMsg_error(f->lockNote);
    // The active model is set after the open messages, and the opened event is sent last.
    hostModel_setActive(model);
    hostEvent_file(path, HOST_FILE_OPENED);
    return HOST_SUCCESS;
}

// The closing event is sent while the session still holds the file. The session is then cleared
// before the active model is dropped and the file closed.
void hostDgn_closeSession() {
    auto& s = session();
    if (!s.file) return;
    hostEvent_file(s.file->path, HOST_FILE_CLOSING);
    HostDgnFile* f = s.file;
    s.file = nullptr;
    hostModel_setActive(nullptr);
    hostDgn_close(f);
}

HostDgnFile* hostDgn_sessionFile() { return session().file; }
