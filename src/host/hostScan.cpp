/*
 * Walks a model's elements in key order with a prepared query that applies what criteria it can in
 * SQL, then filters the rest in C++. hostScan_begin builds and binds the statement, hostScan_next
 * steps it and hostScan_end releases it; each begun scan needs one hostScan_end. When components
 * are asked for, hostScan_next splits each element into component records and yields them one at a
 * time. While rows are being read, the scan counts itself in the file's holdingScans.
 * hostScan_collect runs a whole scan to gather file positions in batches.
 */
#include "host/hostScan.h"

#include "host/hostDgnInternal.h"
#include "host/hostElmdscr.h"
#include "host/hostStatus.h"

struct HostScan {
    HostModelRef* model = nullptr;
    HostScanCriteria criteria;
    sqlite3_stmt* st = nullptr;
    bool done = false;
    // The descriptor being visited component by component.
    uint32_t pos = 0;
    // bytes points into the current row's blob, so it, and every hit built from it, stays valid
    // only until the statement steps again or is finalized.
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    std::vector<HostElmComponent> records;
    size_t nextRecord = 0;
    bool holding = false;  // between the first row and the end: holds the read transaction
};

namespace {

// Tells the file when the scan starts and stops holding its read transaction open
// (hostDgn_contentStamp relies on it).
void setHolding(HostScan* scan, bool holding) {
    // Only a real change of state adjusts holdingScans and bumps holdSerial, so repeated calls
    // with the same value count nothing.
    if (scan->holding == holding) return;
    scan->holding = holding;
    HostDgnFile* file = scan->model->file;
    file->holdingScans += holding ? 1 : -1;
    ++file->holdSerial;
}

bool overlaps(const HostRange& a, const uint8_t* p) {
    // Reads six doubles at offsets 56 to 96 (lx, ly, lz, then hx, hy, hz) and tests
    // closed-interval overlap on all three axes, so ranges that only touch still count.
    double lx = hostElm_getDouble(p, 56), ly = hostElm_getDouble(p, 64), lz = hostElm_getDouble(p, 72);
    double hx = hostElm_getDouble(p, 80), hy = hostElm_getDouble(p, 88), hz = hostElm_getDouble(p, 96);
    return hx >= a.low.x && lx <= a.high.x && hy >= a.low.y && ly <= a.high.y && hz >= a.low.z && lz <= a.high.z;
}

// The per-component test used when components are visited checks the type mask, then the level
// set, then the range; a range criterion also rejects components that are not graphic.
bool recordWanted(const HostScanCriteria& c, const uint8_t* p) {
    int type = hostElm_get16(p, HOST_ELM_OFS_TYPE);
    if (!hostScan_typeWanted(c, type)) return false;
    if (!c.levels.empty() && !c.levels.count(hostElm_get32(p, HOST_ELM_OFS_LEVEL))) return false;
    if (c.useRange && (!hostElm_isGraphic(p) || !overlaps(c.range, p))) return false;
    return true;
}

}  // namespace

void hostScan_addType(HostScanCriteria& c, int type) {
    // Types outside 0..127 are ignored. The mask spans two 64-bit words, so type 70 sets bit 6 of
    // word 1.
    if (type < 0 || type > 127) return;
    c.typeMask[type / 64] |= 1ULL << (type % 64);
}

bool hostScan_typeWanted(const HostScanCriteria& c, int type) {
    // An empty mask wants every type, even out-of-range ones; otherwise types outside 0..127 are
    // refused.
    if (c.typeMask[0] == 0 && c.typeMask[1] == 0) return true;
    if (type < 0 || type > 127) return false;
    return (c.typeMask[type / 64] >> (type % 64)) & 1;
}

HostScan* hostScan_begin(HostModelRef* model, const HostScanCriteria& criteria, std::string* err) {
    if (!model) {
        if (err) *err = "no model to scan";
        return nullptr;
    }
    std::string sql = "SELECT key, type, level, data FROM elements WHERE key >= ? AND key <= ? AND deleted = 0";
    if (criteria.useTime) sql += " AND mod_time >= ? AND mod_time <= ?";
    // With components visited, a header outside the range may still hold components inside it,
    // and a complex header's range covers its components, so the range test on headers holds.
    if (criteria.useRange) sql += " AND hx >= ? AND lx <= ? AND hy >= ? AND ly <= ? AND hz >= ? AND lz <= ?";
    // Without components the element types and levels decide on the row's own columns, so the
    // statement leaves the other rows out before their bytes are taken (the searches for the few
    // application-data elements of a model: scripts/bench-check, `check` of a million elements in
    // about 6 % less processor time).
    if (!criteria.components) {
        if (criteria.typeMask[0] || criteria.typeMask[1]) {
            std::string types;
            for (int t = 0; t < 128; ++t)
                if (hostScan_typeWanted(criteria, t)) types += (types.empty() ? "" : ",") + std::to_string(t);
            sql += " AND type IN (" + types + ")";
        }
        // With more than 256 levels no SQL list is built; the level check in hostScan_next decides
        // instead.
        if (!criteria.levels.empty() && criteria.levels.size() <= 256) {
            std::string levels;
            for (uint32_t l : criteria.levels) levels += (levels.empty() ? "" : ",") + std::to_string(l);
            sql += " AND level IN (" + levels + ")";
        }
    }
    sql += " ORDER BY key";
    auto scan = std::make_unique<HostScan>();
    scan->model = model;
    scan->criteria = criteria;
    // The statement is prepared here rather than taken from the file's cache, so each scan owns
    // its statement and finalizes it in hostScan_end.
    if (sqlite3_prepare_v2(model->file->db, sql.c_str(), -1, &scan->st, nullptr) != SQLITE_OK) {
        if (err) *err = hostDgnDb_where(model) + ": cannot scan: " + hostDgnDb_error(model->file);
        sqlite3_finalize(scan->st);
        return nullptr;
    }
    int i = 1;
    // Values must be bound in the order the placeholders were appended: the key bounds, then the
    // time bounds, then the range. A startPos of 0 is taken as 1.
    sqlite3_bind_int64(scan->st, i++, hostElmDb_key(model->modelId, criteria.startPos ? criteria.startPos : 1));
    sqlite3_bind_int64(scan->st, i++, hostElmDb_key(model->modelId, 0xFFFFFFFFu));
    if (criteria.useTime) {
        sqlite3_bind_double(scan->st, i++, criteria.timeFrom);
        sqlite3_bind_double(scan->st, i++, criteria.timeTo);
    }
    if (criteria.useRange) {
        const HostRange& r = criteria.range;
        for (double v : {r.low.x, r.high.x, r.low.y, r.high.y, r.low.z, r.high.z}) sqlite3_bind_double(scan->st, i++, v);
    }
    return scan.release();
}

// Returns HOST_SUCCESS with hit filled, HOST_SCAN_END when the rows run out and on every later
// call, or HOST_ERROR. After a failed component split or element check, the next call moves on to
// the following row. After a failed step, done is set and later calls return HOST_SCAN_END.
int hostScan_next(HostScan* scan, HostScanHit& hit, std::string* err) {
    if (!scan) return HOST_ERROR;
    const HostScanCriteria& c = scan->criteria;
    for (;;) {
        // Components of the descriptor in hand first.
        while (scan->nextRecord < scan->records.size()) {
            const HostElmComponent& r = scan->records[scan->nextRecord++];
            const uint8_t* p = scan->bytes + r.offset;
            if (!recordWanted(c, p)) continue;
            hit = HostScanHit{scan->pos, r.offset, r.type, hostElm_get32(p, HOST_ELM_OFS_LEVEL), scan->bytes, scan->size};
            return HOST_SUCCESS;
        }
        scan->records.clear();
        scan->nextRecord = 0;
        if (scan->done) return HOST_SCAN_END;
        int rc = sqlite3_step(scan->st);
        // Holding starts with the first row and stops as soon as a step returns anything other
        // than a row.
        setHolding(scan, rc == SQLITE_ROW);
        if (rc == SQLITE_DONE) {
            scan->done = true;
            return HOST_SCAN_END;
        }
        if (rc != SQLITE_ROW) {
            scan->done = true;
            if (err) *err = hostDgnDb_where(scan->model) + ": scan failed: " + hostDgnDb_error(scan->model->file);
            return HOST_ERROR;
        }
        // The low 32 bits of the key are the element's file position.
        uint32_t pos = static_cast<uint32_t>(sqlite3_column_int64(scan->st, 0) & 0xFFFFFFFF);
        int type = sqlite3_column_int(scan->st, 1);
        uint32_t level = static_cast<uint32_t>(sqlite3_column_int64(scan->st, 2));
        // Without components the indexed columns decide before the element's bytes are fetched.
        if (!c.components && (!hostScan_typeWanted(c, type) || (!c.levels.empty() && !c.levels.count(level)))) continue;
        const uint8_t* blob = static_cast<const uint8_t*>(sqlite3_column_blob(scan->st, 3));
        size_t n = static_cast<size_t>(sqlite3_column_bytes(scan->st, 3));
        std::string why;
        scan->pos = pos;
        scan->bytes = blob;
        scan->size = n;
        if (c.components) {
            if (hostElmdscr_records(blob, n, scan->records, &why) != HOST_SUCCESS) {
                scan->records.clear();
                if (err) *err = hostDgnDb_where(scan->model) + ", file position " + std::to_string(pos) + ": " + why;
                return HOST_ERROR;
            }
            // The records just split are visited by the loop at the top on the next pass, each one
            // filtered by recordWanted.
            continue;
        }
        if (hostElm_check(blob, n, &why) != HOST_SUCCESS) {
            if (err) *err = hostDgnDb_where(scan->model) + ", file position " + std::to_string(pos) + ": " + why;
            return HOST_ERROR;
        }
        // Type and level were settled above, and with a range the SQL bounds already overlap, so
        // only elements that are not graphic remain to drop.
        if (c.useRange && !hostElm_isGraphic(blob)) continue;
        hit = HostScanHit{pos, 0, type, level, blob, n};
        return HOST_SUCCESS;
    }
}

int hostScan_nextDescr(HostScan* scan, HostScanHit& hit, HostElmDescr& descr, std::string* err) {
    int rc = hostScan_next(scan, hit, err);
    if (rc != HOST_SUCCESS) return rc;
    // The bytes are copied, so descr outlives the next step, unlike hit.bytes. With components on,
    // this copies the whole element, not just the component at hit's offset.
    descr.bytes.assign(hit.bytes, hit.bytes + hit.size);
    descr.filePos = hit.filePos;
    descr.model = scan->model;
    return HOST_SUCCESS;
}

void hostScan_end(HostScan* scan) {
    if (!scan) return;
    // The hold is released before finalizing, so holdingScans stays balanced for scans ended
    // midway.
    setHolding(scan, false);
    sqlite3_finalize(scan->st);
    delete scan;
}

// Collects at most max positions. When more exist, resumePos is the first position not taken, to
// be passed as startPos on the next call; it stays 0 when the scan ran out. Element errors are
// added to *skipped, which is never reset, and passed over. A failed step ends with HOST_ERROR.
int hostScan_collect(HostModelRef* model, const HostScanCriteria& criteria, size_t max, std::vector<uint32_t>& positions,
                     uint32_t& resumePos, std::string* err, size_t* skipped) {
    positions.clear();
    resumePos = 0;
    HostScanCriteria c = criteria;
    // Components are turned off so that each hit is a whole element and each position appears
    // once.
    c.components = false;
    HostScan* scan = hostScan_begin(model, c, err);
    if (!scan) return HOST_ERROR;
    HostScanHit hit;
    for (;;) {
        int rc = hostScan_next(scan, hit, nullptr);
        if (rc == HOST_SCAN_END) break;
        if (rc == HOST_ERROR) {
            if (scan->done) {
                if (err) *err = hostDgnDb_where(model) + ": scan failed";
                hostScan_end(scan);
                return HOST_ERROR;
            }
            if (skipped) ++*skipped;
            continue;
        }
        if (positions.size() == max) {
            resumePos = hit.filePos;
            break;
        }
        positions.push_back(hit.filePos);
    }
    hostScan_end(scan);
    return HOST_SUCCESS;
}
