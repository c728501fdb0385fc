// What the design-file modules of the host share among themselves and nobody else: the records
// behind the opaque HostDgnFile and HostModelRef, the statement cache, the write transaction and
// the undo journal.  Not for the application.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/hostDgn.h"
#include "host/hostModel.h"

// One write as the undo journal keeps it: the row before the write (absent when the write
// appended it).
struct HostDgnLock;

struct HostUndoEntry {
    uint32_t modelId = 0;
    uint32_t filePos = 0;
    bool existed = false;
    int deleted = 0;
    std::vector<uint8_t> data;
};

struct HostUndoGroup {
    std::vector<HostUndoEntry> entries;
};

// The ids that have rows in a side table (item properties by element id, tags by target id),
// read once for a content stamp so that the question "any rows for this id?" costs a lookup
// in memory instead of a query for every element of a scan.  Read only after a run of lookups
// at one stamp that pays for it (longer the more ids there were last time), so a scan that
// writes as it goes keeps asking the table directly instead of re-reading all ids each time.
struct HostDgnIdSet {
    uint64_t stamp = 0;         // the content stamp of the lookups counted / ids read
    bool loaded = false;
    size_t lookups = 0;         // lookups at this stamp before the ids were read
    size_t lastCount = 0;       // how many ids the last read found
    std::vector<uint64_t> ids;  // ascending
};

struct HostModelRef {
    HostDgnFile* file = nullptr;
    uint32_t modelId = 0;
    HostModelInfo info;
    // For a model seen through a reference attachment: the attachment and its parent.
    uint32_t attachmentId = 0;
    HostModelRef* parent = nullptr;
    int depth = 0;
};

struct HostDgnFile {
    sqlite3* db = nullptr;
    std::string path;
    bool readOnly = false;
    int openedVersion = 0;  // the format version the file had when it was opened
    int batchDepth = 0;
    std::map<std::string, sqlite3_stmt*> statements;
    std::vector<std::unique_ptr<HostModelRef>> modelRefs;           // this file's own models
    std::vector<std::unique_ptr<HostDgnFile>> referenceFiles;       // opened by attachments
    std::vector<std::unique_ptr<HostModelRef>> referenceModelRefs;  // models seen through attachments
    std::vector<HostUndoGroup> undo;
    bool undoMarkOpen = false;  // the next write starts a new group unless a mark keeps one open
    bool undoing = false;
    // What hostDgn_contentStamp compares: the connection's row changes, the pager's data
    // version (moved by every commit, ours or another connection's) and our own rollbacks.
    uint64_t stamp = 0;
    int64_t stampChanges = -1;
    unsigned stampDataVersion = 0;
    uint64_t stampRollbacks = 0;
    uint64_t rollbacks = 0;
    // Scans of this file whose statement is between its first row and its end: each holds the
    // connection's read transaction open, so no other connection's commit can show until the
    // last of them ends.  holdSerial moves on whenever one starts or stops holding;
    // stampHoldSerial is its value when the stamp was last read in full (kNoHold: none held).
    static constexpr uint64_t kNoHold = ~0ull;
    int holdingScans = 0;
    uint64_t holdSerial = 0;
    uint64_t stampHoldSerial = kNoHold;
    // hostLevel's copy of the level table, read once and kept while the file's content stays as
    // it was (a shared pointer so that this header need not know the record).
    std::shared_ptr<struct HostLevelCache> levelCache;
    HostDgnIdSet itemElementIds;  // element ids with item-type properties
    HostDgnIdSet tagTargetIds;    // element ids that tags are attached to
    // A drawing of another format opened through a temporary design file (hostDrawingOpen): the
    // temporary file, the drawing's format, why writes are refused when they are (a DXF), and
    // the header's modification time when it was opened (a later one means it changed).
    std::string drawingTemp;
    int drawingFormat = 0;
    std::string drawingNote;  // what the read kept aside or skipped (hostDgn_drawingNote)
    std::string readOnlyReason;
    double openedModified = 0;
    // The write lock (hostDgnLock) held while the file is open for writing; released when the
    // file is freed.  lockNote says why a file asked for writing was opened read-only instead
    // (another process writes it), for the session to tell the user.
    HostDgnLock* lock = nullptr;
    std::string lockNote;
    ~HostDgnFile();
};

// A prepared statement of this file, kept for reuse; reset and cleared of bindings.
sqlite3_stmt* hostDgnDb_statement(HostDgnFile* file, const char* sql);
// "SQLite error text" for messages.
std::string hostDgnDb_error(HostDgnFile* file);

// Starts a write: refuses read-only files, opens a transaction unless a batch has one.
// HOST_SUCCESS when the file is open for writing; otherwise HOST_ERROR saying why ("no design
// file is open" or "FILE is open read-only; nothing was written").
int hostDgnDb_checkWritable(HostDgnFile* file, std::string* err);
int hostDgnDb_writeBegin(HostDgnFile* file, std::string* err);
// Ends a write: commits (or rolls back when ok is false) unless a batch holds the transaction;
// stamps the header's modification time.
int hostDgnDb_writeEnd(HostDgnFile* file, bool ok, std::string* err);

// Notes that a write of this connection was undone (rolled back), so content stamps move on.
void hostDgnDb_noteRollback(HostDgnFile* file);

// Whether the ids query (one column of ids, ascending) may list id: false only when the ids
// read at the file's current content stamp do not hold it.  True whenever no stamp holds
// (outside a transaction) or the ids have not been read yet; the caller then asks its table.
// stamp: the file's content stamp as the caller has just read it, or 0 to read it here.
bool hostDgnDb_mayHaveId(HostDgnFile* file, HostDgnIdSet& set, const char* idsSql, uint64_t id, uint64_t stamp = 0);

// Runs a statement that returns no rows; HOST_ERROR with the SQLite reason.
int hostDgnDb_exec(HostDgnFile* file, const char* sql, std::string* err);

// A new element id, unique in the file.
uint64_t hostDgnDb_nextElementId(HostDgnFile* file);

// The message prefix for a file ("'path'") and for a model of it ("'path', model 'name'").
std::string hostDgnDb_where(const HostDgnFile* file);
std::string hostDgnDb_where(const HostModelRef* model);

// The active model is dropped when its file (or the file it is seen through) closes.
void hostModelDb_forgetFile(HostDgnFile* file);
// Re-reads the cached model records after a rolled-back batch.
void hostModelDb_reload(HostDgnFile* file);

// Stores the row of a descriptor at a model's file position (insert or replace); the indexed
// columns (type, level, id, time, tag target, range) are taken from the header record.
int hostElmDb_storeRow(HostDgnFile* file, uint32_t modelId, uint32_t filePos, const std::vector<uint8_t>& data,
                       int deleted, std::string* err);
int hostElmDb_removeRow(HostDgnFile* file, uint32_t modelId, uint32_t filePos, std::string* err);
inline int64_t hostElmDb_key(uint32_t modelId, uint32_t filePos) {
    return static_cast<int64_t>((static_cast<uint64_t>(modelId) << 32) | filePos);
}
// Adds a write to the undo journal (nothing while a batch or an undo runs).
void hostUndoDb_record(HostDgnFile* file, HostUndoEntry entry);

// Definitions kept as one row each: an id, a name unique without regard to case, and the
// definition as JSON text (tag sets, item-type libraries).  The statements name the table:
// byName selects id, name, definition WHERE name = ?; all selects them ORDER BY id; insert
// takes name and definition.
struct HostDgnNamedTable {
    const char* what;       // "tag set", for messages
    const char* insertSql;
    const char* byNameSql;
    const char* allSql;
};
struct HostDgnNamedRow {
    uint32_t id = 0;
    std::string name;
    std::string definition;
};
// Adds a definition; refuses a name the file already has.  *idOut gets the new row's id.
int hostDgnDb_addNamed(HostDgnFile* file, const HostDgnNamedTable& table, const std::string& name,
                       const std::string& definition, uint32_t* idOut, std::string* err);
int hostDgnDb_namedByName(HostDgnFile* file, const HostDgnNamedTable& table, const std::string& name,
                          HostDgnNamedRow& out);
std::vector<HostDgnNamedRow> hostDgnDb_allNamed(HostDgnFile* file, const HostDgnNamedTable& table);

// Binding helpers.
void hostDgnDb_bindText(sqlite3_stmt* st, int index, const std::string& text);
std::string hostDgnDb_columnText(sqlite3_stmt* st, int column);
