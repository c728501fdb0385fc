/*
 * Manages HostModelRef objects for the models table of a design file, together with one
 * process-wide active model. Each ref is owned by the file's modelRefs vector and is added by
 * hostModel_create or, on first request for an id, by hostModel_get, so the same model yields the
 * same pointer while the file keeps it. Reads of model rows query SQLite each time.
 * hostModelDb_reload drops refs whose rows have vanished and refreshes the rest.
 * hostModelDb_forgetFile clears the active model when its file or one of that file's reference
 * files is being forgotten.
 */
#include "host/hostModel.h"

#include <algorithm>
#include <filesystem>

#include "host/hostDgnInternal.h"
#include "host/hostError.h"
#include "host/hostEvent.h"
#include "host/hostStatus.h"

namespace {

// A non-owning pointer into some file's modelRefs; it must be cleared before that ref is erased,
// which reload and forgetFile do.
HostModelRef*& activeModel() {
    static HostModelRef* active = nullptr;
    return active;
}

// rowToInfo reads these fourteen columns by index, so their order must match it.
const char* kSelect =
    "SELECT id, name, description, kind, is3d, uor_per_master, master_unit, sub_unit, sub_per_master, origin_x, origin_y, "
    "origin_z, annotation_scale, annotation_scale_on FROM models";

HostModelInfo rowToInfo(sqlite3_stmt* st) {
    HostModelInfo m;
    m.id = static_cast<uint32_t>(sqlite3_column_int64(st, 0));
    m.name = hostDgnDb_columnText(st, 1);
    m.description = hostDgnDb_columnText(st, 2);
    m.kind = sqlite3_column_int(st, 3);
    m.is3d = sqlite3_column_int(st, 4) != 0;
    m.uorPerMaster = sqlite3_column_double(st, 5);
    m.masterUnit = hostDgnDb_columnText(st, 6);
    m.subUnit = hostDgnDb_columnText(st, 7);
    m.subPerMaster = sqlite3_column_double(st, 8);
    m.globalOrigin = {sqlite3_column_double(st, 9), sqlite3_column_double(st, 10), sqlite3_column_double(st, 11)};
    m.annotationScale = sqlite3_column_double(st, 12);
    m.annotationScaleOn = sqlite3_column_int(st, 13) != 0;
    return m;
}

// Written as !(x > 0) so that NaN is rejected along with zero and negative values; for example, an
// annotation scale of 0 fails here.
int checkInfo(const HostModelInfo& info, std::string* err) {
    if (info.name.empty()) {
        hostError_set(err, "a model needs a name");
        return HOST_ERROR;
    }
    if (info.kind != HOST_MODEL_DESIGN && info.kind != HOST_MODEL_SHEET) {
        hostError_set(err, "model '" + info.name + "': kind " + std::to_string(info.kind) + " is neither design (0) nor sheet (1)");
        return HOST_ERROR;
    }
    if (!(info.uorPerMaster > 0) || !(info.subPerMaster > 0)) {
        hostError_set(err, "model '" + info.name + "': units of resolution and sub units per master unit must be positive");
        return HOST_ERROR;
    }
    if (!(info.annotationScale > 0)) {
        hostError_set(err, "model '" + info.name + "': annotation scale must be positive");
        return HOST_ERROR;
    }
    return HOST_SUCCESS;
}

// Binds thirteen parameters starting at `first`, in the column order of both the INSERT and the
// UPDATE, which leaves the UPDATE's id as parameter 14.
void bindInfo(sqlite3_stmt* st, const HostModelInfo& info, int first) {
    hostDgnDb_bindText(st, first, info.name);
    hostDgnDb_bindText(st, first + 1, info.description);
    sqlite3_bind_int(st, first + 2, info.kind);
    sqlite3_bind_int(st, first + 3, info.is3d ? 1 : 0);
    sqlite3_bind_double(st, first + 4, info.uorPerMaster);
    hostDgnDb_bindText(st, first + 5, info.masterUnit);
    hostDgnDb_bindText(st, first + 6, info.subUnit);
    sqlite3_bind_double(st, first + 7, info.subPerMaster);
    sqlite3_bind_double(st, first + 8, info.globalOrigin.x);
    sqlite3_bind_double(st, first + 9, info.globalOrigin.y);
    sqlite3_bind_double(st, first + 10, info.globalOrigin.z);
    sqlite3_bind_double(st, first + 11, info.annotationScale);
    sqlite3_bind_int(st, first + 12, info.annotationScaleOn ? 1 : 0);
}

}  // namespace

int hostModel_create(HostDgnFile* file, HostModelInfo& info, std::string* err) {
    if (checkInfo(info, err) != HOST_SUCCESS) return HOST_ERROR;
    // hostModel_find matches the name without regard to case, and as a side effect it may add a
    // ref for the existing model.
    if (hostModel_find(file, info.name)) {
        hostError_set(err, hostDgnDb_where(file) + " already has a model named '" + info.name + "'");
        return HOST_ERROR;
    }
    if (hostDgnDb_writeBegin(file, err) != HOST_SUCCESS) return HOST_ERROR;
    sqlite3_stmt* st = hostDgnDb_statement(
        file,
        "INSERT INTO models(name, description, kind, is3d, uor_per_master, master_unit, sub_unit, sub_per_master, origin_x, "
        "origin_y, origin_z, annotation_scale, annotation_scale_on) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)");
    bindInfo(st, info, 1);
    bool ok = sqlite3_step(st) == SQLITE_DONE;
    if (!ok) hostError_set(err, hostDgnDb_where(file) + ": cannot add model '" + info.name + "': " + hostDgnDb_error(file));
    else info.id = static_cast<uint32_t>(sqlite3_last_insert_rowid(file->db));
    sqlite3_reset(st);
    if (hostDgnDb_writeEnd(file, ok, err) != HOST_SUCCESS) return HOST_ERROR;
    // The ref is added only after writeEnd succeeds, so a failed write leaves no ref behind.
    auto ref = std::make_unique<HostModelRef>();
    ref->file = file;
    ref->modelId = info.id;
    ref->info = info;
    file->modelRefs.push_back(std::move(ref));
    return HOST_SUCCESS;
}

int hostModel_update(HostModelRef* model, const HostModelInfo& info, std::string* err) {
    // The id comes from the ref and is3d from the stored info, so an update cannot move the model
    // to another row or change its dimension.
    HostModelInfo next = info;
    next.id = model->modelId;
    next.is3d = model->info.is3d;
    if (checkInfo(next, err) != HOST_SUCCESS) return HOST_ERROR;
    HostDgnFile* file = model->file;
    if (hostDgnDb_writeBegin(file, err) != HOST_SUCCESS) return HOST_ERROR;
    sqlite3_stmt* st = hostDgnDb_statement(
        file,
        "UPDATE models SET name=?, description=?, kind=?, is3d=?, uor_per_master=?, master_unit=?, sub_unit=?, "
        "sub_per_master=?, origin_x=?, origin_y=?, origin_z=?, annotation_scale=?, annotation_scale_on=? WHERE id=?");
    bindInfo(st, next, 1);
    sqlite3_bind_int64(st, 14, model->modelId);
    bool ok = sqlite3_step(st) == SQLITE_DONE;
    if (!ok) hostError_set(err, hostDgnDb_where(model) + ": " + hostDgnDb_error(file));
    sqlite3_reset(st);
    if (hostDgnDb_writeEnd(file, ok, err) != HOST_SUCCESS) return HOST_ERROR;
    // The cached info and the event follow only a successful writeEnd.
    model->info = next;
    hostEvent_modelChanged(HOST_MODEL_CHANGE_PROPERTIES, model);
    return HOST_SUCCESS;
}

std::vector<HostModelInfo> hostModel_list(HostDgnFile* file) {
    std::vector<HostModelInfo> out;
    std::string sql = std::string(kSelect) + " ORDER BY id";
    sqlite3_stmt* st = hostDgnDb_statement(file, sql.c_str());
    if (!st) return out;
    while (sqlite3_step(st) == SQLITE_ROW) out.push_back(rowToInfo(st));
    sqlite3_reset(st);
    return out;
}

// Refs already held are searched first; a new ref is made only when the row exists, otherwise null
// is returned.
HostModelRef* hostModel_get(HostDgnFile* file, uint32_t modelId) {
    if (!file) return nullptr;
    for (auto& r : file->modelRefs)
        if (r->modelId == modelId) return r.get();
    std::string sql = std::string(kSelect) + " WHERE id = ?";
    sqlite3_stmt* st = hostDgnDb_statement(file, sql.c_str());
    if (!st) return nullptr;
    sqlite3_bind_int64(st, 1, modelId);
    HostModelRef* found = nullptr;
    if (sqlite3_step(st) == SQLITE_ROW) {
        auto ref = std::make_unique<HostModelRef>();
        ref->file = file;
        ref->modelId = modelId;
        ref->info = rowToInfo(st);
        found = ref.get();
        file->modelRefs.push_back(std::move(ref));
    }
    sqlite3_reset(st);
    return found;
}

HostModelRef* hostModel_find(HostDgnFile* file, const std::string& name) {
    if (!file) return nullptr;
    sqlite3_stmt* st = hostDgnDb_statement(file, "SELECT id FROM models WHERE name = ? COLLATE NOCASE");
    if (!st) return nullptr;
    hostDgnDb_bindText(st, 1, name);
    uint32_t id = 0;
    if (sqlite3_step(st) == SQLITE_ROW) id = static_cast<uint32_t>(sqlite3_column_int64(st, 0));
    sqlite3_reset(st);
    // An id of 0 is treated as not found.
    return id ? hostModel_get(file, id) : nullptr;
}

// These accessors do not check for null; the model must be valid.
const HostModelInfo& hostModel_info(const HostModelRef* model) { return model->info; }
HostDgnFile* hostModel_file(const HostModelRef* model) { return model->file; }
bool hostModel_is3d(const HostModelRef* model) { return model->info.is3d; }
uint32_t hostModel_attachmentId(const HostModelRef* model) { return model->attachmentId; }
HostModelRef* hostModel_parent(const HostModelRef* model) { return model->parent; }

// The file's name without its directory, then the model name; for example /work/site.dgn with
// model Default gives "site.dgn, Default".
std::string hostModel_displayName(const HostModelRef* model) {
    return std::filesystem::path(model->file->path).filename().string() + ", " + model->info.name;
}

HostModelRef* hostModel_getActive() { return activeModel(); }

// Always succeeds; setting null clears the active model without sending an event.
int hostModel_setActive(HostModelRef* model) {
    activeModel() = model;
    if (model) hostEvent_modelChanged(HOST_MODEL_CHANGE_ACTIVE, model);
    return HOST_SUCCESS;
}

// Recurses into reference files, but only clears the active pointer; the refs themselves stay
// owned by their files.
void hostModelDb_forgetFile(HostDgnFile* file) {
    HostModelRef* a = activeModel();
    if (a && a->file == file) activeModel() = nullptr;
    for (auto& rf : file->referenceFiles) hostModelDb_forgetFile(rf.get());
}

void hostModelDb_reload(HostDgnFile* file) {
    auto models = hostModel_list(file);
    auto& refs = file->modelRefs;
    for (auto it = refs.begin(); it != refs.end();) {
        // Each ref is matched to the fresh list by model id, a linear search for each ref.
        auto m = std::find_if(models.begin(), models.end(), [&](const HostModelInfo& i) { return i.id == (*it)->modelId; });
        if (m == models.end()) {
            // A model created in a batch that was rolled back is gone.
            if (activeModel() == it->get()) activeModel() = nullptr;
            it = refs.erase(it);
        } else {
            (*it)->info = *m;
            ++it;
        }
    }
}
