/*
 * Stores reference attachments as rows of the attaching file's reference_attachments table and
 * walks them into a tree of referenced models. Attach, detach and modify each check their input,
 * write between hostDgnDb_writeBegin and hostDgnDb_writeEnd, and then raise a reference event.
 * List and get read rows back through the shared column order of kSelect and bindRef. Enumeration
 * recurses depth first. It opens each referenced file read-only once per attaching file and caches
 * one model reference per parent and attachment in the attaching file's referenceModelRefs. A
 * chain of canonical paths keeps it from looping.
 */
#include "host/hostRef.h"

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "host/hostDgnInternal.h"
#include "host/hostError.h"
#include "host/hostEvent.h"
#include "host/hostModel.h"
#include "host/hostStatus.h"

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The column order here fixes the indexes that rowToRef reads, from 0 for id to 12 for origin_z;
// bindRef uses the same order shifted by one, with slot as parameter 1 and id left out.
const char* kSelect =
    "SELECT id, slot, file, model_name, logical_name, description, scale, nest_depth, displayed, clip, origin_x, origin_y, "
    "origin_z FROM reference_attachments";

// Builds an attachment from one row of kSelect. The clip column is parsed without exceptions, so
// text that is not a JSON array leaves the clip empty. Points that lack two leading numbers are
// skipped, and each kept point gets z 0.
HostRefInfo rowToRef(sqlite3_stmt* st) {
    HostRefInfo r;
    r.id = static_cast<uint32_t>(sqlite3_column_int64(st, 0));
    r.slot = static_cast<uint32_t>(sqlite3_column_int64(st, 1));
    r.file = hostDgnDb_columnText(st, 2);
    r.modelName = hostDgnDb_columnText(st, 3);
    r.logicalName = hostDgnDb_columnText(st, 4);
    r.description = hostDgnDb_columnText(st, 5);
    r.scale = sqlite3_column_double(st, 6);
    r.nestDepth = sqlite3_column_int(st, 7);
    r.displayed = sqlite3_column_int(st, 8) != 0;
    json clip = json::parse(hostDgnDb_columnText(st, 9), nullptr, false);
    if (clip.is_array())
        for (auto& p : clip)
            if (p.is_array() && p.size() >= 2 && p[0].is_number() && p[1].is_number())
                r.clip.push_back({p[0].get<double>(), p[1].get<double>(), 0});
    r.origin = {sqlite3_column_double(st, 10), sqlite3_column_double(st, 11), sqlite3_column_double(st, 12)};
    return r;
}

// Rejects an attachment before anything is written. The negated test rejects a NaN scale as well
// as zero or a negative scale. For example, a two-point clip fails, while an empty clip passes
// because it means no clipping.
int checkRef(const HostRefInfo& r, std::string* err) {
    if (r.file.empty()) {
        hostError_set(err, "a reference attachment needs a file");
        return HOST_ERROR;
    }
    if (!(r.scale > 0)) {
        hostError_set(err, "reference '" + r.file + "': scale must be positive");
        return HOST_ERROR;
    }
    if (r.nestDepth < 0 || r.nestDepth > 99) {
        hostError_set(err, "reference '" + r.file + "': nest depth must be 0 to 99");
        return HOST_ERROR;
    }
    if (!r.clip.empty() && r.clip.size() < 3) {
        hostError_set(err, "reference '" + r.file + "': a clipping polygon needs at least 3 points");
        return HOST_ERROR;
    }
    return HOST_SUCCESS;
}

// Binds parameters 1 to 12 of both the INSERT and the UPDATE, leaving parameter 13 (model or id)
// to the caller. An empty clip is stored as empty text; otherwise it is stored as a JSON array of
// [x, y] pairs, dropping z.
void bindRef(sqlite3_stmt* st, const HostRefInfo& r) {
    sqlite3_bind_int64(st, 1, r.slot);
    hostDgnDb_bindText(st, 2, r.file);
    hostDgnDb_bindText(st, 3, r.modelName);
    hostDgnDb_bindText(st, 4, r.logicalName);
    hostDgnDb_bindText(st, 5, r.description);
    sqlite3_bind_double(st, 6, r.scale);
    sqlite3_bind_int(st, 7, r.nestDepth);
    sqlite3_bind_int(st, 8, r.displayed ? 1 : 0);
    json clip = json::array();
    for (auto& p : r.clip) clip.push_back({p.x, p.y});
    hostDgnDb_bindText(st, 9, r.clip.empty() ? std::string() : clip.dump());
    sqlite3_bind_double(st, 10, r.origin.x);
    sqlite3_bind_double(st, 11, r.origin.y);
    sqlite3_bind_double(st, 12, r.origin.z);
}

// Opens (once per attaching file) the file of an attachment, read-only.
HostDgnFile* openReferenceFile(HostDgnFile* owner, const std::string& path, std::string* err) {
    // A file already opened for this owner is reused when its path string matches exactly.
    for (auto& f : owner->referenceFiles)
        if (f->path == path) return f.get();
    HostDgnFile* f = nullptr;
    if (hostDgn_open(path, true, &f, err) != HOST_SUCCESS) return nullptr;
    // The owner's referenceFiles takes ownership of the opened file.
    owner->referenceFiles.emplace_back(f);
    return f;
}

// Returns one model reference per pair of parent and attachment, cached in the attaching file's
// referenceModelRefs, so repeated enumerations hand out the same pointer. A new one is a copy of
// the referenced file's own model ref, tagged with the attachment, parent and depth. The result is
// null when the model id is not found in that file.
HostModelRef* referenceModel(HostModelRef* parent, uint32_t attachmentId, HostDgnFile* file, uint32_t modelId, int depth) {
    HostDgnFile* owner = parent->file;
    for (auto& m : owner->referenceModelRefs)
        if (m->parent == parent && m->attachmentId == attachmentId) return m.get();
    HostModelRef* own = hostModel_get(file, modelId);
    if (!own) return nullptr;
    auto ref = std::make_unique<HostModelRef>(*own);
    ref->attachmentId = attachmentId;
    ref->parent = parent;
    ref->depth = depth;
    owner->referenceModelRefs.push_back(std::move(ref));
    return owner->referenceModelRefs.back().get();
}

// Appends one entry for each attachment of model, in slot order, then recurses into the referenced
// model. allowed is the nest budget left, where a negative value means no limit from above. scale
// is the product of the scales so far. chain holds the canonical paths of the files from the root
// down to model.
void enumerate(HostModelRef* model, int depth, int allowed, double scale, std::vector<std::string>& chain,
               std::vector<HostRefEntry>& out) {
    for (auto& info : hostRef_list(model)) {
        HostRefEntry e;
        e.info = info;
        e.depth = depth;
        e.parent = model;
        e.path = hostRef_resolvePath(model->file->path, info.file);
        e.effectiveScale = scale * info.scale;
        std::error_code ec;
        // The error_code overload keeps a failing canonicalization from throwing.
        std::string canon = fs::weakly_canonical(e.path, ec).string();
        // A file already on the chain would loop. For example, if A attaches B and B attaches A,
        // B's entry for A is reported and A is not opened again.
        if (std::find(chain.begin(), chain.end(), canon) != chain.end()) {
            e.problem = "reference '" + info.file + "' refers back to a file above it; not followed";
            out.push_back(e);
            continue;
        }
        std::string why;
        HostDgnFile* f = openReferenceFile(model->file, e.path, &why);
        if (!f) {
            e.problem = "reference '" + info.file + "' attached to " + hostDgnDb_where(model) + " cannot be opened: " + why;
            out.push_back(e);
            continue;
        }
        HostModelRef* target = nullptr;
        // An empty model name takes the first model that hostModel_list returns.
        if (info.modelName.empty()) {
            auto models = hostModel_list(f);
            if (!models.empty()) target = hostModel_get(f, models.front().id);
        } else {
            target = hostModel_find(f, info.modelName);
        }
        if (!target) {
            e.problem = "reference '" + info.file + "' attached to " + hostDgnDb_where(model) + ": the file has no model '" +
                        (info.modelName.empty() ? std::string("(first)") : info.modelName) + "'";
            out.push_back(e);
            continue;
        }
        e.model = referenceModel(model, info.id, f, target->modelId, depth);
        out.push_back(e);
        // The budget for the next level is the attachment's own nest depth, capped at one less
        // than the budget left above. For example, allowed 3 with nestDepth 5 gives 2. With
        // allowed -1 and nestDepth 1 the result is 1: one more level is listed, and at that level
        // min(0, ...) stops any further recursion.
        int nextAllowed = allowed < 0 ? info.nestDepth : std::min(allowed - 1, info.nestDepth);
        if (nextAllowed > 0 && e.model) {
            // The chain holds only ancestors, so it is pushed before the recursion and popped
            // after it; attachments that are siblings under one file are never taken as loops.
            chain.push_back(canon);
            enumerate(e.model, depth + 1, nextAllowed, e.effectiveScale, chain, out);
            chain.pop_back();
        }
    }
}

}  // namespace

// Backslashes become slashes first, so Windows-style paths split into components. A relative path
// is joined to the attaching file's folder and normalized lexically, without touching the disk.
// For example, attaching file /p/a.dgn with ..\r\b.dgn gives /p/../r/b.dgn, which normalizes to
// /r/b.dgn.
std::string hostRef_resolvePath(const std::string& attachingFile, const std::string& file) {
    std::string f = file;
    std::replace(f.begin(), f.end(), '\\', '/');
    fs::path p(f);
    if (p.is_absolute()) return p.lexically_normal().string();
    return (fs::path(attachingFile).parent_path() / p).lexically_normal().string();
}

// On success, info receives the stored copy with its new id and the slot it used, and
// HOST_REF_ATTACHED is raised. A zero slot becomes one past the model's highest slot, which is 1
// for a model with no attachments.
int hostRef_attach(HostModelRef* parent, HostRefInfo& info, std::string* err) {
    if (checkRef(info, err) != HOST_SUCCESS) return HOST_ERROR;
    HostDgnFile* file = parent->file;
    if (hostDgnDb_writeBegin(file, err) != HOST_SUCCESS) return HOST_ERROR;
    HostRefInfo r = info;
    if (!r.slot) {
        sqlite3_stmt* q = hostDgnDb_statement(file, "SELECT COALESCE(MAX(slot), 0) + 1 FROM reference_attachments WHERE model = ?");
        sqlite3_bind_int64(q, 1, parent->modelId);
        if (sqlite3_step(q) == SQLITE_ROW) r.slot = static_cast<uint32_t>(sqlite3_column_int64(q, 0));
        sqlite3_reset(q);
    }
    sqlite3_stmt* st = hostDgnDb_statement(
        file,
        "INSERT INTO reference_attachments(slot, file, model_name, logical_name, description, scale, nest_depth, displayed, "
        "clip, origin_x, origin_y, origin_z, model) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)");
    bindRef(st, r);
    sqlite3_bind_int64(st, 13, parent->modelId);
    bool ok = sqlite3_step(st) == SQLITE_DONE;
    if (!ok) hostError_set(err, hostDgnDb_where(parent) + ": cannot attach '" + r.file + "': " + hostDgnDb_error(file));
    else r.id = static_cast<uint32_t>(sqlite3_last_insert_rowid(file->db));
    // Statements from hostDgnDb_statement are reset, not finalized, so later calls can bind them
    // again.
    sqlite3_reset(st);
    if (hostDgnDb_writeEnd(file, ok, err) != HOST_SUCCESS) return HOST_ERROR;
    // info is updated only after the write scope has ended successfully.
    info = r;
    hostEvent_reference(HOST_REF_ATTACHED, parent, r.id);
    return HOST_SUCCESS;
}

// The lookup runs only over the parent model's own rows, so an id that belongs to another model is
// refused with a message before any write begins.
int hostRef_detach(HostModelRef* parent, uint32_t attachmentId, std::string* err) {
    HostRefInfo existing;
    if (hostRef_get(parent, attachmentId, existing) != HOST_SUCCESS) {
        hostError_set(err, hostDgnDb_where(parent) + " has no reference attachment " + std::to_string(attachmentId));
        return HOST_ERROR;
    }
    HostDgnFile* file = parent->file;
    if (hostDgnDb_writeBegin(file, err) != HOST_SUCCESS) return HOST_ERROR;
    sqlite3_stmt* st = hostDgnDb_statement(file, "DELETE FROM reference_attachments WHERE id = ? AND model = ?");
    sqlite3_bind_int64(st, 1, attachmentId);
    sqlite3_bind_int64(st, 2, parent->modelId);
    bool ok = sqlite3_step(st) == SQLITE_DONE;
    if (!ok) hostError_set(err, hostDgnDb_where(parent) + ": " + hostDgnDb_error(file));
    sqlite3_reset(st);
    if (hostDgnDb_writeEnd(file, ok, err) != HOST_SUCCESS) return HOST_ERROR;
    hostEvent_reference(HOST_REF_DETACHED, parent, attachmentId);
    return HOST_SUCCESS;
}

// Overwrites every stored field of attachment info.id with the values in info; a zero slot keeps
// the existing slot.
int hostRef_modify(HostModelRef* parent, const HostRefInfo& info, std::string* err) {
    if (checkRef(info, err) != HOST_SUCCESS) return HOST_ERROR;
    HostRefInfo existing;
    if (hostRef_get(parent, info.id, existing) != HOST_SUCCESS) {
        hostError_set(err, hostDgnDb_where(parent) + " has no reference attachment " + std::to_string(info.id));
        return HOST_ERROR;
    }
    HostDgnFile* file = parent->file;
    if (hostDgnDb_writeBegin(file, err) != HOST_SUCCESS) return HOST_ERROR;
    sqlite3_stmt* st = hostDgnDb_statement(
        file,
        "UPDATE reference_attachments SET slot=?, file=?, model_name=?, logical_name=?, description=?, scale=?, nest_depth=?, "
        "displayed=?, clip=?, origin_x=?, origin_y=?, origin_z=? WHERE id=?");
    HostRefInfo r = info;
    if (!r.slot) r.slot = existing.slot;
    bindRef(st, r);
    sqlite3_bind_int64(st, 13, info.id);
    bool ok = sqlite3_step(st) == SQLITE_DONE;
    if (!ok) hostError_set(err, hostDgnDb_where(parent) + ": " + hostDgnDb_error(file));
    sqlite3_reset(st);
    if (hostDgnDb_writeEnd(file, ok, err) != HOST_SUCCESS) return HOST_ERROR;
    // A changed attachment may point elsewhere now: forget the models seen through it.
    auto& refs = file->referenceModelRefs;
    // Cached model refs are untied from the attachment but not freed, so pointers already handed
    // out remain owned by the file. The next enumeration then builds a fresh ref for this
    // attachment.
    for (auto& m : refs)
        if (m->parent == parent && m->attachmentId == info.id) m->attachmentId = 0, m->parent = nullptr;
    hostEvent_reference(HOST_REF_MODIFIED, parent, info.id);
    return HOST_SUCCESS;
}

// If the statement cannot be had, the result is an empty list, the same as for a model with no
// attachments.
std::vector<HostRefInfo> hostRef_list(HostModelRef* parent) {
    std::vector<HostRefInfo> out;
    std::string sql = std::string(kSelect) + " WHERE model = ? ORDER BY slot";
    sqlite3_stmt* st = hostDgnDb_statement(parent->file, sql.c_str());
    if (!st) return out;
    sqlite3_bind_int64(st, 1, parent->modelId);
    while (sqlite3_step(st) == SQLITE_ROW) out.push_back(rowToRef(st));
    sqlite3_reset(st);
    return out;
}

// Searches the full list linearly; any id that is not among this model's attachments gives
// HOST_ERROR.
int hostRef_get(HostModelRef* parent, uint32_t attachmentId, HostRefInfo& out) {
    for (auto& r : hostRef_list(parent))
        if (r.id == attachmentId) {
            out = r;
            return HOST_SUCCESS;
        }
    return HOST_ERROR;
}

std::vector<HostRefEntry> hostRef_enumerate(HostModelRef* root, int maxDepth) {
    std::vector<HostRefEntry> out;
    if (!root) return out;
    std::vector<std::string> chain;
    std::error_code ec;
    // The root's own file starts the chain, so an attachment pointing back to the root is already
    // reported at depth 1. maxDepth is the budget handed to the first level.
    chain.push_back(fs::weakly_canonical(root->file->path, ec).string());
    enumerate(root, 1, maxDepth, 1.0, chain, out);
    return out;
}
