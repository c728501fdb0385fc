/*
 * Stores, reads and checks element descriptors (a header record followed by its component records)
 * in the elements table of a design file's SQLite database. parseRecord walks a byte buffer into a
 * flat list of records with offsets and depths. hostElmdscr_decode turns that list into a tree of
 * HostElmNode, and buildNode encodes a tree back into bytes, recomputing component counts, word
 * totals and header ranges. The writes (append, rewrite, delete) check that the model is writable,
 * decode and validate the descriptor, and store it between hostDgnDb_writeBegin and
 * hostDgnDb_writeEnd. They then record an undo entry and fire the element-written callbacks; if a
 * callback undoes the change, the call fails as cancelled.
 */
#include "host/hostElmdscr.h"

#include <set>

#include "host/hostDgnInternal.h"
#include "host/hostError.h"
#include "host/hostEvent.h"
#include "host/hostStatus.h"
#include "host/hostUndo.h"

namespace {

// Bounds the recursion of parseRecord. The outer header is depth 0, so records down to depth 32
// are accepted and one at depth 33 is refused.
constexpr int kMaxNesting = 32;

// A write whose element-written callbacks undid it again (the user refused the change).
int cancelled(HostModelRef* model, uint32_t filePos, std::string* err) {
    hostError_set(err, hostDgnDb_where(model) + ", file position " + std::to_string(filePos) + ": the change was cancelled");
    return HOST_ERROR;
}

// Checks the record at off against the bytes up to limit and appends it to out as offset, size,
// depth and type, in file order with each header before its components. For a complex header it
// recurses into the components its word total announces, each limited to the header's extent.
// consumed is the record's size for a simple element, or the header plus all its components for a
// complex one.
int parseRecord(const uint8_t* p, size_t limit, size_t off, int depth, std::vector<HostElmComponent>& out, size_t& consumed,
                std::string* err) {
    if (depth > kMaxNesting) {
        hostError_set(err, "components nested deeper than " + std::to_string(kMaxNesting) + " levels at byte " + std::to_string(off));
        return HOST_ERROR;
    }
    std::string why;
    // hostElm_check sees only the bytes from off to limit, so a record whose size runs past its
    // parent's extent fails here.
    if (hostElm_check(p + off, limit - off, &why) != HOST_SUCCESS) {
        hostError_set(err, off ? "component at byte " + std::to_string(off) + ": " + why : why);
        return HOST_ERROR;
    }
    size_t size = hostElm_recordBytes(p + off, limit - off);
    int type = hostElm_get16(p + off, HOST_ELM_OFS_TYPE);
    out.push_back({off, size, depth, type});
    consumed = size;
    if (!hostElm_isComplexType(type)) return HOST_SUCCESS;
    // The word total at 104 and the count at 108 must lie inside the record, so it needs at least
    // 104 + 8 = 112 bytes.
    if (size < HOST_ELM_DISPLAY_BYTES + 8) {
        hostError_set(err, hostElm_typeName(type) + " at byte " + std::to_string(off) + " is too short for its component count");
        return HOST_ERROR;
    }
    uint64_t words = hostElm_get32(p + off, HOST_COMPLEX_OFS_WORDS);
    uint16_t count = hostElm_get16(p + off, HOST_COMPLEX_OFS_COUNT);
    // The sum is held in 64 bits so that a word total near 2^32 cannot wrap it. Example: a
    // 120-byte header at byte 0 announcing 40 words has its components end at 0 + 120 + 80 = 200.
    uint64_t end = off + size + words * 2;
    if (end > limit) {
        hostError_set(err, hostElm_typeName(type) + " at byte " + std::to_string(off) + " announces " + std::to_string(words) +
                        " words of components, more than the " + std::to_string((limit - off - size) / 2) + " that follow");
        return HOST_ERROR;
    }
    size_t cur = off + size;
    uint32_t seen = 0;
    // Components are read one after another until the announced extent is used up. A component
    // that overruns the extent fails its own check, because its limit is end.
    while (cur < end) {
        size_t used = 0;
        if (parseRecord(p, static_cast<size_t>(end), cur, depth + 1, out, used, err) != HOST_SUCCESS) return HOST_ERROR;
        cur += used;
        ++seen;
    }
    // Words and count must both agree: a count that differs from the records found in the
    // announced words is refused, even though the bytes parse.
    if (seen != count) {
        hostError_set(err, hostElm_typeName(type) + " at byte " + std::to_string(off) + " announces " + std::to_string(count) +
                        " components but holds " + std::to_string(seen));
        return HOST_ERROR;
    }
    consumed = static_cast<size_t>(end) - off;
    return HOST_SUCCESS;
}

// Encodes node and its components depth first: the header record, then the bytes of every
// component in order. The component bookkeeping bit is set on every record below the top and
// cleared on the top one, whatever the caller put in info. A complex header's componentCount and
// componentWords are replaced by what was actually built.
int buildNode(const HostElmNode& node, bool isComponent, std::vector<uint8_t>& out, std::string* err) {
    HostElmInfo info = node.info;
    if (isComponent) info.bookkeeping |= HOST_ELMFLAG_COMPONENT;
    else info.bookkeeping &= static_cast<uint16_t>(~HOST_ELMFLAG_COMPONENT);
    std::vector<uint8_t> comps;
    HostRange unionRange;
    bool any = false;
    if (hostElm_isComplexType(info.type)) {
        if (node.components.size() > 0xFFFF) {
            hostError_set(err, hostElm_typeName(info.type) + " has more than 65535 components");
            return HOST_ERROR;
        }
        for (auto& c : node.components) {
            size_t at = comps.size();
            if (buildNode(c, true, comps, err) != HOST_SUCCESS) return HOST_ERROR;
            // Ranges are read back from the encoded bytes at the range offsets 56 to 96 (low x y
            // z, then high x y z). A nested header therefore contributes the union already written
            // over its own range.
            if (hostElm_isGraphic(comps.data() + at)) {
                HostRange r;
                const uint8_t* q = comps.data() + at;
                r.low = {hostElm_getDouble(q, 56), hostElm_getDouble(q, 64), hostElm_getDouble(q, 72)};
                r.high = {hostElm_getDouble(q, 80), hostElm_getDouble(q, 88), hostElm_getDouble(q, 96)};
                unionRange = any ? hostElm_rangeUnion(unionRange, r) : r;
                any = true;
            }
        }
        info.componentCount = static_cast<uint16_t>(node.components.size());
        info.componentWords = static_cast<uint32_t>(comps.size() / 2);
    } else if (!node.components.empty()) {
        hostError_set(err, "a " + hostElm_typeName(info.type) + " element cannot have components");
        return HOST_ERROR;
    }
    std::vector<uint8_t> rec;
    if (hostElm_encode(info, rec, err) != HOST_SUCCESS) return HOST_ERROR;
    // The header's range becomes the union of its graphic components' ranges, overwriting the
    // range hostElm_encode computed from the header's own geometry. A complex header without
    // graphic components keeps the computed range.
    if (any && hostElm_isGraphic(rec.data())) {
        const double rv[6] = {unionRange.low.x, unionRange.low.y, unionRange.low.z,
                              unionRange.high.x, unionRange.high.y, unionRange.high.z};
        for (int i = 0; i < 6; ++i) hostElm_putDouble(rec.data(), HOST_ELM_OFS_RANGE + 8 * i, rv[i]);
    }
    out.insert(out.end(), rec.begin(), rec.end());
    out.insert(out.end(), comps.begin(), comps.end());
    return HOST_SUCCESS;
}

// Walks every record of a tree, header first.
template <typename Fn>
void forEachNode(HostElmNode& node, Fn&& fn) {
    // fn is called on the header before its components, so a walk meets records in the order they
    // lie in the encoded descriptor.
    fn(node);
    for (auto& c : node.components) forEachNode(c, fn);
}

// Loads the stored bytes and the deleted flag of the row keyed by model id and file position. A
// missing row and a database error give different messages. The statement is reset on every path
// so that it can be stepped again.
int loadRow(HostModelRef* model, uint32_t filePos, std::vector<uint8_t>& data, int& deleted, std::string* err) {
    HostDgnFile* file = model->file;
    sqlite3_stmt* st = hostDgnDb_statement(file, "SELECT data, deleted FROM elements WHERE key = ?");
    if (!st) {
        hostError_set(err, hostDgnDb_where(model) + ": " + hostDgnDb_error(file));
        return HOST_ERROR;
    }
    sqlite3_bind_int64(st, 1, hostElmDb_key(model->modelId, filePos));
    int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) {
        if (rc == SQLITE_DONE) hostError_set(err, hostDgnDb_where(model) + ": no element at file position " + std::to_string(filePos));
        else hostError_set(err, hostDgnDb_where(model) + ", file position " + std::to_string(filePos) + ": " + hostDgnDb_error(file));
        sqlite3_reset(st);
        return HOST_ERROR;
    }
    const uint8_t* blob = static_cast<const uint8_t*>(sqlite3_column_blob(st, 0));
    int n = sqlite3_column_bytes(st, 0);
    // The pointer from sqlite3_column_blob is valid only until the statement is reset, so the
    // bytes are copied before sqlite3_reset.
    data.assign(blob, blob + n);
    deleted = sqlite3_column_int(st, 1);
    sqlite3_reset(st);
    return HOST_SUCCESS;
}

// Checks and decodes a descriptor handed in for writing, in the words of the model it goes to.
int prepareWrite(HostModelRef* model, const HostElmDescr& descr, HostElmNode& tree, const char* action, std::string* err) {
    std::string why;
    if (hostElmdscr_decode(descr.bytes.data(), descr.bytes.size(), tree, &why) != HOST_SUCCESS) {
        hostError_set(err, "cannot " + std::string(action) + " element in " + hostDgnDb_where(model) + ": " + why);
        return HOST_ERROR;
    }
    // Each graphic record of the tree must match the model's dimension: the 3D property bit is set
    // in a 3D model and clear in a 2D one. Only the first mismatch is reported, and non-graphic
    // records are not checked.
    bool is3d = model->info.is3d;
    bool ok = true;
    forEachNode(tree, [&](HostElmNode& n) {
        if (ok && n.info.graphic && ((n.info.properties & HOST_ELMPROP_3D) != 0) != is3d) {
            ok = false;
            why = std::string("a ") + (is3d ? "2D " : "3D ") + hostElm_typeName(n.info.type) + " element does not belong in a " +
                  (is3d ? "3D" : "2D") + " model";
        }
    });
    if (!ok) {
        hostError_set(err, "cannot " + std::string(action) + " element in " + hostDgnDb_where(model) + ": " + why);
        return HOST_ERROR;
    }
    return HOST_SUCCESS;
}

// Refuses a tree that holds a tag whose target id names no undeleted element in any model of the
// file. The first failing tag ends the check. A target of 0 always fails, since
// hostElmdscr_findById refuses id 0.
int checkTagTargets(HostModelRef* model, HostElmNode& tree, std::string* err) {
    int status = HOST_SUCCESS;
    forEachNode(tree, [&](HostElmNode& n) {
        if (status != HOST_SUCCESS || n.info.type != HOST_ELM_TAG) return;
        HostModelRef* m = nullptr;
        uint32_t pos = 0;
        if (hostElmdscr_findById(model->file, n.info.tagTarget, &m, &pos) != HOST_SUCCESS) {
            hostError_set(err, "cannot write tag '" + n.info.tagSet + "." + n.info.tagName + "' in " + hostDgnDb_where(model) +
                            ": its target element " + std::to_string(n.info.tagTarget) + " does not exist");
            status = HOST_ERROR;
        }
    });
    return status;
}

}  // namespace

// Lists the records of a whole descriptor in file order. Unlike parseRecord alone, bytes left
// after the outer element are an error. Example: 300 bytes whose element ends at 200 give "100
// bytes follow the element at byte 200".
int hostElmdscr_records(const uint8_t* bytes, size_t n, std::vector<HostElmComponent>& out, std::string* err) {
    out.clear();
    if (!bytes || n == 0) {
        hostError_set(err, "element descriptor is empty");
        return HOST_ERROR;
    }
    size_t used = 0;
    if (parseRecord(bytes, n, 0, 0, out, used, err) != HOST_SUCCESS) return HOST_ERROR;
    if (used != n) {
        hostError_set(err, std::to_string(n - used) + " bytes follow the element at byte " + std::to_string(used) +
                        " that belong to no component");
        return HOST_ERROR;
    }
    return HOST_SUCCESS;
}

int hostElmdscr_build(const HostElmNode& node, std::vector<uint8_t>& out, std::string* err) {
    out.clear();
    // isComponent is false at the top, so the outermost header never carries the component bit.
    return buildNode(node, false, out, err);
}

int hostElmdscr_decode(const uint8_t* bytes, size_t n, HostElmNode& out, std::string* err) {
    // A simple element, most of any model, is its one record: no component list to build.
    if (bytes && n >= HOST_ELM_HEADER_BYTES && !hostElm_isComplexType(hostElm_get16(bytes, HOST_ELM_OFS_TYPE)) &&
        hostElm_recordBytes(bytes, n) == n) {
        out.components.clear();
        if (hostElm_decode(bytes, n, out.info, err) == HOST_SUCCESS) return HOST_SUCCESS;
        // out is reset on failure, so a caller never sees a half-filled node.
        out = HostElmNode{};
        return HOST_ERROR;
    }
    // Otherwise the records come in file order with their depths, and the tree is rebuilt from
    // that order.
    std::vector<HostElmComponent> recs;
    if (hostElmdscr_records(bytes, n, recs, err) != HOST_SUCCESS) return HOST_ERROR;
    // stack[d] points at the latest node of depth d. Resizing to a record's depth drops the deeper
    // entries and leaves its parent, of depth d - 1, on top. The previous sibling's pointer is
    // dropped before push_back, which may move the siblings but never an ancestor.
    std::vector<HostElmNode*> stack;
    out = HostElmNode{};
    for (auto& r : recs) {
        HostElmNode node;
        std::string why;
        if (hostElm_decode(bytes + r.offset, r.bytes, node.info, &why) != HOST_SUCCESS) {
            hostError_set(err, r.offset ? "component at byte " + std::to_string(r.offset) + ": " + why : why);
            return HOST_ERROR;
        }
        // Only the first record has depth 0, since parseRecord reads a single outer element.
        if (r.depth == 0) {
            out = std::move(node);
            stack.assign(1, &out);
            continue;
        }
        stack.resize(static_cast<size_t>(r.depth));
        HostElmNode* parent = stack.back();
        parent->components.push_back(std::move(node));
        stack.push_back(&parent->components.back());
    }
    return HOST_SUCCESS;
}

// Takes the first element of a buffer that may be larger than the element. capacity only bounds
// the parse, and the bytes after the element are ignored, unlike in hostElmdscr_records. The
// result belongs to no model and has file position 0.
int hostElmdscr_fromBuffer(const uint8_t* buffer, size_t capacity, HostElmDescr& out, std::string* err) {
    std::vector<HostElmComponent> recs;
    size_t used = 0;
    if (!buffer || capacity == 0) {
        hostError_set(err, "element buffer is empty");
        return HOST_ERROR;
    }
    if (parseRecord(buffer, capacity, 0, 0, recs, used, err) != HOST_SUCCESS) return HOST_ERROR;
    out.bytes.assign(buffer, buffer + used);
    out.filePos = 0;
    out.model = nullptr;
    return HOST_SUCCESS;
}

// Reads a stored descriptor and validates the whole of it before handing it out. A row marked
// deleted is refused.
int hostElmdscr_read(HostModelRef* model, uint32_t filePos, HostElmDescr& out, std::string* err) {
    if (!model) {
        hostError_set(err, "no model");
        return HOST_ERROR;
    }
    int deleted = 0;
    std::vector<uint8_t> data;
    if (loadRow(model, filePos, data, deleted, err) != HOST_SUCCESS) return HOST_ERROR;
    if (deleted) {
        hostError_set(err, hostDgnDb_where(model) + ": the element at file position " + std::to_string(filePos) + " is deleted");
        return HOST_ERROR;
    }
    std::vector<HostElmComponent> recs;
    std::string why;
    if (hostElmdscr_records(data.data(), data.size(), recs, &why) != HOST_SUCCESS) {
        hostError_set(err, hostDgnDb_where(model) + ", file position " + std::to_string(filePos) + ": " + why);
        return HOST_ERROR;
    }
    out.bytes = std::move(data);
    out.filePos = filePos;
    out.model = model;
    return HOST_SUCCESS;
}

// Copies the component starting at offset together with its own components: the records after it
// with a greater depth, up to the first record at its depth or above. Example: records at 0 (depth
// 0), 120 (depth 1), 240 (depth 2, 60 bytes) and 300 (depth 1) give bytes 120 to 300 for offset
// 120. Offset 0 copies the whole descriptor.
int hostElmdscr_readComponent(HostModelRef* model, uint32_t filePos, size_t offset, std::vector<uint8_t>& out,
                              std::string* err) {
    HostElmDescr d;
    if (hostElmdscr_read(model, filePos, d, err) != HOST_SUCCESS) return HOST_ERROR;
    std::vector<HostElmComponent> recs;
    // The status is not checked because hostElmdscr_read has just validated the same bytes with
    // the same call.
    hostElmdscr_records(d.bytes.data(), d.bytes.size(), recs, nullptr);
    for (size_t i = 0; i < recs.size(); ++i) {
        if (recs[i].offset != offset) continue;
        size_t end = recs[i].offset + recs[i].bytes;
        for (size_t j = i + 1; j < recs.size() && recs[j].depth > recs[i].depth; ++j) end = recs[j].offset + recs[j].bytes;
        out.assign(d.bytes.begin() + static_cast<long>(offset), d.bytes.begin() + static_cast<long>(end));
        return HOST_SUCCESS;
    }
    hostError_set(err, hostDgnDb_where(model) + ", file position " + std::to_string(filePos) + ": no component starts at byte " +
                    std::to_string(offset));
    return HOST_ERROR;
}

// Inserts or replaces the row for a model id and file position. Besides the bytes, the header's
// type, level, id and modification time, the tag target and, for graphic elements, the six range
// values go into columns of their own. Queries such as the one in hostElmdscr_findById use these
// columns without decoding the bytes.
int hostElmDb_storeRow(HostDgnFile* file, uint32_t modelId, uint32_t filePos, const std::vector<uint8_t>& data, int deleted,
                       std::string* err) {
    sqlite3_stmt* st = hostDgnDb_statement(
        file,
        "INSERT INTO elements(key, type, level, element_id, mod_time, deleted, target, lx, ly, lz, hx, hy, hz, data) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?) ON CONFLICT(key) DO UPDATE SET type = excluded.type, level = excluded.level, "
        "element_id = excluded.element_id, mod_time = excluded.mod_time, deleted = excluded.deleted, target = excluded.target, "
        "lx = excluded.lx, ly = excluded.ly, lz = excluded.lz, hx = excluded.hx, hy = excluded.hy, hz = excluded.hz, "
        "data = excluded.data");
    const uint8_t* p = data.data();
    int type = hostElm_get16(p, HOST_ELM_OFS_TYPE);
    sqlite3_bind_int64(st, 1, hostElmDb_key(modelId, filePos));
    sqlite3_bind_int(st, 2, type);
    sqlite3_bind_int64(st, 3, hostElm_get32(p, HOST_ELM_OFS_LEVEL));
    sqlite3_bind_int64(st, 4, static_cast<int64_t>(hostElm_get64(p, HOST_ELM_OFS_ID)));
    sqlite3_bind_double(st, 5, hostElm_getDouble(p, HOST_ELM_OFS_MTIME));
    sqlite3_bind_int(st, 6, deleted);
    // A tag's target id is the 64-bit value at byte 104. Other types store 0.
    sqlite3_bind_int64(st, 7, type == HOST_ELM_TAG ? static_cast<int64_t>(hostElm_get64(p, 104)) : 0);
    if (hostElm_isGraphic(p)) {
        for (int i = 0; i < 6; ++i) sqlite3_bind_double(st, 8 + i, hostElm_getDouble(p, HOST_ELM_OFS_RANGE + 8 * i));
    }
    // With SQLITE_STATIC, SQLite uses the bytes in place without copying them; data outlives the
    // step below.
    sqlite3_bind_blob(st, 14, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
    bool ok = sqlite3_step(st) == SQLITE_DONE;
    if (!ok) hostError_set(err, hostDgnDb_where(file) + ": cannot store element: " + hostDgnDb_error(file));
    sqlite3_reset(st);
    return ok ? HOST_SUCCESS : HOST_ERROR;
}

// Removes the row itself, unlike hostElmdscr_delete, which keeps the row and sets its deleted
// flag.
int hostElmDb_removeRow(HostDgnFile* file, uint32_t modelId, uint32_t filePos, std::string* err) {
    sqlite3_stmt* st = hostDgnDb_statement(file, "DELETE FROM elements WHERE key = ?");
    sqlite3_bind_int64(st, 1, hostElmDb_key(modelId, filePos));
    bool ok = sqlite3_step(st) == SQLITE_DONE;
    if (!ok) hostError_set(err, hostDgnDb_where(file) + ": " + hostDgnDb_error(file));
    sqlite3_reset(st);
    return ok ? HOST_SUCCESS : HOST_ERROR;
}

// Every write names a model of a file open for writing; checked before anything is read.
static int checkWritableModel(HostModelRef* model, std::string* err) {
    if (!model) {
        hostError_set(err, "no model");
        return HOST_ERROR;
    }
    return hostDgnDb_checkWritable(model->file, err);
}

// Appends a new element at the model's next file position. Every check runs before the write
// starts. Inside the write, each record gets a fresh element id and the same modification time,
// and the tree is rebuilt and stored. descr is updated to the stored bytes and position before the
// callbacks see it.
int hostElmdscr_append(HostModelRef* model, HostElmDescr& descr, std::string* err) {
    if (checkWritableModel(model, err) != HOST_SUCCESS) return HOST_ERROR;
    HostDgnFile* file = model->file;
    HostElmNode tree;
    if (prepareWrite(model, descr, tree, "append", err) != HOST_SUCCESS) return HOST_ERROR;
    if (checkTagTargets(model, tree, err) != HOST_SUCCESS) return HOST_ERROR;
    if (hostDgnDb_writeBegin(file, err) != HOST_SUCCESS) return HOST_ERROR;
    double now = hostDgn_now();
    forEachNode(tree, [&](HostElmNode& n) {
        n.info.id = hostDgnDb_nextElementId(file);
        n.info.modTime = now;
    });
    std::vector<uint8_t> bytes;
    bool ok = hostElmdscr_build(tree, bytes, err) == HOST_SUCCESS;
    uint32_t pos = 0;
    if (ok) {
        // Takes the position and advances the counter in one statement; RETURNING yields the value
        // before the increment. No row, or a result of 0, is taken as a missing model, so append
        // never stores at position 0.
        sqlite3_stmt* st = hostDgnDb_statement(file, "UPDATE models SET next_pos = next_pos + 1 WHERE id = ? RETURNING next_pos - 1");
        sqlite3_bind_int64(st, 1, model->modelId);
        if (sqlite3_step(st) == SQLITE_ROW) pos = static_cast<uint32_t>(sqlite3_column_int64(st, 0));
        sqlite3_reset(st);
        ok = pos != 0;
        if (!ok) hostError_set(err, hostDgnDb_where(model) + ": the model is missing from the file");
    }
    if (ok) ok = hostElmDb_storeRow(file, model->modelId, pos, bytes, 0, err) == HOST_SUCCESS;
    // writeEnd is told whether the steps succeeded. Its failure ends the call before any undo
    // entry or event.
    if (hostDgnDb_writeEnd(file, ok, err) != HOST_SUCCESS) return HOST_ERROR;
    HostUndoEntry e;
    e.modelId = model->modelId;
    e.filePos = pos;
    // existed is false because nothing stood at this position before.
    e.existed = false;
    hostUndoDb_record(file, std::move(e));
    descr.bytes = std::move(bytes);
    descr.filePos = pos;
    descr.model = model;
    // The undo count is sampled before the callbacks. A change in it means a callback undid this
    // write, and the call then fails as cancelled without the change-recorded event.
    const unsigned long undone = hostUndo_undoneCount();
    hostEvent_elementWritten(HOST_CHANGE_APPENDED, model, pos, &descr, nullptr);
    if (hostUndo_undoneCount() != undone) return cancelled(model, pos, err);
    hostEvent_changeRecorded(HOST_TRACK_ADD, model, pos);
    return HOST_SUCCESS;
}

// Replaces the element at filePos with descr. The old descriptor must exist and not be deleted;
// its bytes go into the undo entry and are passed to the callbacks. Every record gets the same
// modification time, and graphic records are marked modified.
int hostElmdscr_rewrite(HostModelRef* model, uint32_t filePos, HostElmDescr& descr, std::string* err) {
    if (checkWritableModel(model, err) != HOST_SUCCESS) return HOST_ERROR;
    HostDgnFile* file = model->file;
    HostElmDescr old;
    if (hostElmdscr_read(model, filePos, old, err) != HOST_SUCCESS) return HOST_ERROR;
    HostElmNode tree, oldTree;
    if (prepareWrite(model, descr, tree, "rewrite", err) != HOST_SUCCESS) return HOST_ERROR;
    if (hostElmdscr_decode(old.bytes.data(), old.bytes.size(), oldTree, err) != HOST_SUCCESS) return HOST_ERROR;
    if (checkTagTargets(model, tree, err) != HOST_SUCCESS) return HOST_ERROR;
    std::set<uint64_t> oldIds;
    forEachNode(oldTree, [&](HostElmNode& n) { oldIds.insert(n.info.id); });
    if (hostDgnDb_writeBegin(file, err) != HOST_SUCCESS) return HOST_ERROR;
    double now = hostDgn_now();
    std::set<uint64_t> used;
    // The header always takes the old header's id. A component keeps its id only if that id is in
    // the old tree, is not already taken by an earlier record of the new tree, and is not the
    // header's id; otherwise it gets a fresh one. Example: old ids 10 (header), 11 and 12, with
    // new header 99 and components 11, 11 and 10, become 10, 11, fresh and fresh.
    bool header = true;
    forEachNode(tree, [&](HostElmNode& n) {
        if (header) {
            n.info.id = oldTree.info.id;
            header = false;
        } else if (!oldIds.count(n.info.id) || used.count(n.info.id) || n.info.id == oldTree.info.id) {
            n.info.id = hostDgnDb_nextElementId(file);
        }
        used.insert(n.info.id);
        n.info.modTime = now;
        if (n.info.graphic) n.info.properties |= HOST_ELMPROP_MODIFIED;
    });
    std::vector<uint8_t> bytes;
    bool ok = hostElmdscr_build(tree, bytes, err) == HOST_SUCCESS;
    if (ok) ok = hostElmDb_storeRow(file, model->modelId, filePos, bytes, 0, err) == HOST_SUCCESS;
    if (hostDgnDb_writeEnd(file, ok, err) != HOST_SUCCESS) return HOST_ERROR;
    HostUndoEntry e;
    e.modelId = model->modelId;
    e.filePos = filePos;
    e.existed = true;
    e.data = old.bytes;
    hostUndoDb_record(file, std::move(e));
    descr.bytes = std::move(bytes);
    descr.filePos = filePos;
    descr.model = model;
    const unsigned long undone = hostUndo_undoneCount();
    hostEvent_elementWritten(HOST_CHANGE_REPLACED, model, filePos, &descr, &old);
    if (hostUndo_undoneCount() != undone) return cancelled(model, filePos, err);
    hostEvent_changeRecorded(HOST_TRACK_MODIFY, model, filePos);
    return HOST_SUCCESS;
}

// Replaces the component at offset, with its own components, by record, which must be one element
// with any components of its own. The whole descriptor then goes through hostElmdscr_rewrite,
// which handles ids, times, ranges, undo and callbacks. Offset 0 names the header, so the whole
// descriptor is replaced.
int hostElmdscr_rewriteComponent(HostModelRef* model, uint32_t filePos, size_t offset, const std::vector<uint8_t>& record,
                                 std::string* err) {
    HostElmDescr d;
    if (hostElmdscr_read(model, filePos, d, err) != HOST_SUCCESS) return HOST_ERROR;
    std::vector<HostElmComponent> recs;
    hostElmdscr_records(d.bytes.data(), d.bytes.size(), recs, nullptr);
    size_t index = recs.size();
    for (size_t i = 0; i < recs.size(); ++i)
        if (recs[i].offset == offset) index = i;
    if (index == recs.size()) {
        hostError_set(err, hostDgnDb_where(model) + ", file position " + std::to_string(filePos) + ": no component starts at byte " +
                        std::to_string(offset));
        return HOST_ERROR;
    }
    // end covers the component's own components too, as in hostElmdscr_readComponent.
    size_t end = recs[index].offset + recs[index].bytes;
    for (size_t j = index + 1; j < recs.size() && recs[j].depth > recs[index].depth; ++j) end = recs[j].offset + recs[j].bytes;
    // The new record must be sound on its own before it is put in its place.
    std::vector<HostElmComponent> newRecs;
    std::string why;
    if (hostElmdscr_records(record.data(), record.size(), newRecs, &why) != HOST_SUCCESS) {
        hostError_set(err, "cannot rewrite component at byte " + std::to_string(offset) + " of " + hostDgnDb_where(model) +
                        ", file position " + std::to_string(filePos) + ": " + why);
        return HOST_ERROR;
    }
    HostElmDescr next;
    next.bytes.assign(d.bytes.begin(), d.bytes.begin() + static_cast<long>(offset));
    next.bytes.insert(next.bytes.end(), record.begin(), record.end());
    next.bytes.insert(next.bytes.end(), d.bytes.begin() + static_cast<long>(end), d.bytes.end());
    // The complex headers above the component announce the words they hold: adjust them by
    // the change of size, so that the descriptor checks again.
    long delta = static_cast<long>(record.size()) - static_cast<long>(end - offset);
    // Only headers enclosing the replaced span are adjusted: they start before offset and their
    // extent ends at or after end. Sizes are whole words, so delta is even. Example: replacing a
    // 60-byte component by 100 bytes gives delta 40, and each enclosing header announces 20 more
    // words. Counts stay right because one element replaces one.
    for (size_t i = 0; i < index; ++i) {
        size_t last = recs[i].offset + recs[i].bytes;
        for (size_t j = i + 1; j < recs.size() && recs[j].depth > recs[i].depth; ++j) last = recs[j].offset + recs[j].bytes;
        if (recs[i].offset < offset && last >= end && hostElm_isComplexType(recs[i].type)) {
            uint32_t words = hostElm_get32(next.bytes.data(), recs[i].offset + HOST_COMPLEX_OFS_WORDS);
            hostElm_put32(next.bytes.data(), recs[i].offset + HOST_COMPLEX_OFS_WORDS,
                          static_cast<uint32_t>(static_cast<long>(words) + delta / 2));
        }
    }
    // The spliced descriptor passes the full checks of prepareWrite, and buildNode recomputes the
    // counts, word totals and ranges from the tree.
    return hostElmdscr_rewrite(model, filePos, next, err);
}

// Marks the element deleted rather than removing its row; the undo entry keeps the old bytes. The
// callbacks get the old descriptor and no new one. Afterwards hostElmdscr_read and
// hostElmdscr_findById refuse the element.
int hostElmdscr_delete(HostModelRef* model, uint32_t filePos, std::string* err) {
    if (checkWritableModel(model, err) != HOST_SUCCESS) return HOST_ERROR;
    HostDgnFile* file = model->file;
    HostElmDescr old;
    if (hostElmdscr_read(model, filePos, old, err) != HOST_SUCCESS) return HOST_ERROR;
    if (hostDgnDb_writeBegin(file, err) != HOST_SUCCESS) return HOST_ERROR;
    sqlite3_stmt* st = hostDgnDb_statement(file, "UPDATE elements SET deleted = 1 WHERE key = ?");
    sqlite3_bind_int64(st, 1, hostElmDb_key(model->modelId, filePos));
    bool ok = sqlite3_step(st) == SQLITE_DONE;
    if (!ok) hostError_set(err, hostDgnDb_where(model) + ": " + hostDgnDb_error(file));
    sqlite3_reset(st);
    if (hostDgnDb_writeEnd(file, ok, err) != HOST_SUCCESS) return HOST_ERROR;
    HostUndoEntry e;
    e.modelId = model->modelId;
    e.filePos = filePos;
    e.existed = true;
    e.data = old.bytes;
    hostUndoDb_record(file, std::move(e));
    const unsigned long undone = hostUndo_undoneCount();
    hostEvent_elementWritten(HOST_CHANGE_DELETED, model, filePos, nullptr, &old);
    if (hostUndo_undoneCount() != undone) return cancelled(model, filePos, err);
    hostEvent_changeRecorded(HOST_TRACK_DELETE, model, filePos);
    return HOST_SUCCESS;
}

// Finds an undeleted element with this id in any model of the file; if several rows match, the
// first one stepped is used. The key is read back as the model id in its high 32 bits and the file
// position in its low 32. Either output pointer may be null.
int hostElmdscr_findById(HostDgnFile* file, uint64_t elementId, HostModelRef** model, uint32_t* filePos) {
    if (!file || elementId == 0) return HOST_ERROR;
    sqlite3_stmt* st = hostDgnDb_statement(file, "SELECT key FROM elements WHERE element_id = ? AND deleted = 0");
    if (!st) return HOST_ERROR;
    sqlite3_bind_int64(st, 1, static_cast<int64_t>(elementId));
    int64_t key = -1;
    if (sqlite3_step(st) == SQLITE_ROW) key = sqlite3_column_int64(st, 0);
    sqlite3_reset(st);
    if (key < 0) return HOST_ERROR;
    HostModelRef* m = hostModel_get(file, static_cast<uint32_t>(static_cast<uint64_t>(key) >> 32));
    if (!m) return HOST_ERROR;
    if (model) *model = m;
    if (filePos) *filePos = static_cast<uint32_t>(key & 0xFFFFFFFF);
    return HOST_SUCCESS;
}

// Returns the last position handed out by hostElmdscr_append, one below the model's counter, or 0
// when the model has no row.
uint32_t hostElmdscr_lastPosition(HostModelRef* model) {
    sqlite3_stmt* st = hostDgnDb_statement(model->file, "SELECT next_pos FROM models WHERE id = ?");
    sqlite3_bind_int64(st, 1, model->modelId);
    uint32_t last = 0;
    if (sqlite3_step(st) == SQLITE_ROW) last = static_cast<uint32_t>(sqlite3_column_int64(st, 0) - 1);
    sqlite3_reset(st);
    return last;
}
