/*
 * Converts a design file's content from an earlier format version to the current one inside one
 * BEGIN IMMEDIATE transaction. For versions below 2 it rewrites element blobs, the level colours
 * in SQL, and the colour members of the text and dimension style JSON, stopping at the first
 * failure. The new version is written to the header in the same transaction before COMMIT. Any
 * failure rolls everything back and notes the rollback, so that content stamps move on.
 */
#include "host/hostDgnUpgrade.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <vector>

#include "host/hostDgn.h"
#include "host/hostDgnInternal.h"
#include "host/hostElm.h"
#include "host/hostError.h"
#include "host/hostStatus.h"
#include "host/hostSymb.h"

namespace {

using json = nlohmann::json;

// Changed blobs are gathered while the SELECT steps and written only after it is finalized, so the
// table is never updated under an open scan of it.
bool convertElements(HostDgnFile* f, std::string* why) {
    std::vector<std::pair<int64_t, std::vector<uint8_t>>> changed;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(f->db, "SELECT key, data FROM elements", -1, &st, nullptr) != SQLITE_OK) {
        *why = hostDgnDb_error(f);
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(st, 1));
        size_t n = static_cast<size_t>(sqlite3_column_bytes(st, 1));
        // Null or empty blobs are left alone.
        if (!p || !n) continue;
        std::vector<uint8_t> data(p, p + n);
        hostElm_convertLegacyColours(data.data(), data.size());
        // Rows that the conversion did not change are not rewritten.
        if (std::equal(data.begin(), data.end(), p)) continue;
        changed.emplace_back(sqlite3_column_int64(st, 0), std::move(data));
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        *why = hostDgnDb_error(f);
        return false;
    }
    st = hostDgnDb_statement(f, "UPDATE elements SET data = ? WHERE key = ?");
    if (!st) {
        *why = hostDgnDb_error(f);
        return false;
    }
    for (auto& [key, data] : changed) {
        sqlite3_bind_blob(st, 1, data.data(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, key);
        bool ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
        if (!ok) {
            *why = hostDgnDb_error(f);
            return false;
        }
    }
    return true;
}

// Style properties are JSON objects; the colour members are renumbered where they are numbers.
bool convertStyles(HostDgnFile* f, const char* table, std::initializer_list<const char*> members, std::string* why) {
    std::vector<std::pair<int64_t, std::string>> changed;
    std::string select = std::string("SELECT id, props FROM ") + table;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(f->db, select.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        *why = hostDgnDb_error(f);
        return false;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        // Parsed without exceptions: text that is not valid JSON gives a discarded value, which is
        // not an object and is skipped.
        json props = json::parse(hostDgnDb_columnText(st, 1), nullptr, false);
        if (!props.is_object()) continue;
        bool any = false;
        for (const char* m : members) {
            auto it = props.find(m);
            // Only unsigned integers up to 32 bits are converted, so negative, fractional or
            // string colours stay as written.
            if (it == props.end() || !it->is_number_unsigned()) continue;
            uint64_t v = it->get<uint64_t>();
            if (v > 0xFFFFFFFFu) continue;
            uint32_t c = hostSymb_colourFromLegacy(static_cast<uint32_t>(v));
            // A row is listed only when some member's number changed.
            if (c != v) *it = c, any = true;
        }
        if (any) changed.emplace_back(sqlite3_column_int64(st, 0), props.dump());
    }
    sqlite3_finalize(st);
    // The update is prepared only after the select is finalized; it is finalized here too, unlike
    // the statement in convertElements.
    std::string update = std::string("UPDATE ") + table + " SET props = ? WHERE id = ?";
    if (sqlite3_prepare_v2(f->db, update.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        *why = hostDgnDb_error(f);
        return false;
    }
    bool ok = true;
    for (auto& [id, props] : changed) {
        hostDgnDb_bindText(st, 1, props);
        sqlite3_bind_int64(st, 2, id);
        ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
        if (!ok) break;
    }
    if (!ok) *why = hostDgnDb_error(f);
    sqlite3_finalize(st);
    return ok;
}

}  // namespace

int hostDgnUpgrade_run(HostDgnFile* f, int fromVersion, std::string* err) {
    // A file already at or past the current version is left untouched.
    if (fromVersion >= HOST_DGN_FORMAT_VERSION) return HOST_SUCCESS;
    std::string why;
    // IMMEDIATE takes the write lock at once, so a busy file fails here before anything is
    // changed.
    if (hostDgnDb_exec(f, "BEGIN IMMEDIATE", &why) != HOST_SUCCESS) {
        hostError_set(err, hostDgnDb_where(f) + ": cannot convert from format version " + std::to_string(fromVersion) + ": " + why);
        return HOST_ERROR;
    }
    bool ok = true;
    if (fromVersion < 2) {
        // The && chain stops at the first failing step, leaving its reason in why. Level colours
        // from 256 up, except the two highest 32-bit values, are renumbered: 511 becomes (511 -
        // 256) & 16777215 = 255, then 16777216 | 255 = 16777471. Colours below 256 are unchanged.
        ok = convertElements(f, &why) &&
             hostDgnDb_exec(f,
                            "UPDATE levels SET colour = 16777216 | ((colour - 256) & 16777215) "
                            "WHERE colour >= 256 AND colour < 4294967294",
                            &why) == HOST_SUCCESS &&
             convertStyles(f, "text_styles", {"colour"}, &why) &&
             convertStyles(f, "dim_styles", {"textColour", "extColour", "termColour"}, &why);
    }
    if (ok) {
        // The version is recorded in the same transaction, so it changes only if every conversion
        // commits with it.
        std::string sql = "UPDATE file_header SET format_version = " + std::to_string(HOST_DGN_FORMAT_VERSION) + " WHERE id = 1";
        ok = hostDgnDb_exec(f, sql.c_str(), &why) == HOST_SUCCESS && hostDgnDb_exec(f, "COMMIT", &why) == HOST_SUCCESS;
    }
    if (!ok) {
        std::string ignored;
        // The rollback's own error is ignored, so err carries the reason of the first failure.
        hostDgnDb_exec(f, "ROLLBACK", &ignored);
        // The rollback is counted so that content stamps change after the undone writes.
        hostDgnDb_noteRollback(f);
        hostError_set(err, hostDgnDb_where(f) + ": cannot convert from format version " + std::to_string(fromVersion) + ": " + why);
        return HOST_ERROR;
    }
    return HOST_SUCCESS;
}
