/*
 * Keeps each design file's undo list as groups of journaled row changes, and undoes the last group
 * by replaying it backwards. hostUndo_mark opens a group and hostUndoDb_record appends entries to
 * it. hostUndo_undo restores the entries inside one write transaction, drops the group and counts
 * it in a process-wide total.
 */
#include "host/hostUndo.h"

#include "host/hostDgnInternal.h"
#include "host/hostEvent.h"
#include "host/hostStatus.h"

void hostUndo_mark(HostDgnFile* file) {
    if (!file) return;
    // An open mark whose group is still empty is reused, so repeated marks without writes add no
    // groups.
    if (!file->undoMarkOpen || file->undo.empty() || !file->undo.back().entries.empty()) file->undo.emplace_back();
    file->undoMarkOpen = true;
    if (file->undo.size() > HOST_UNDO_MAX_GROUPS) file->undo.erase(file->undo.begin());
}

void hostUndoDb_record(HostDgnFile* file, HostUndoEntry entry) {
    // Writes made while undoing or inside a batch are not journaled.
    if (file->undoing || file->batchDepth > 0) return;
    if (!file->undoMarkOpen || file->undo.empty()) file->undo.emplace_back();
    file->undo.back().entries.push_back(std::move(entry));
    if (file->undo.size() > HOST_UNDO_MAX_GROUPS) file->undo.erase(file->undo.begin());
}

size_t hostUndo_count(const HostDgnFile* file) {
    size_t n = 0;
    for (auto& g : file->undo)
        if (!g.entries.empty()) ++n;
    return n;
}

void hostUndo_clear(HostDgnFile* file) {
    file->undo.clear();
    file->undoMarkOpen = false;
}

namespace {
unsigned long gUndone = 0;  // groups undone in this process
}  // namespace

int hostUndo_undo(HostDgnFile* file, std::string* err) {
    if (!file) return HOST_ERROR;
    while (!file->undo.empty() && file->undo.back().entries.empty()) file->undo.pop_back();
    if (file->undo.empty()) {
        if (err) *err = hostDgnDb_where(file) + ": nothing to undo";
        return HOST_ERROR;
    }
    if (hostDgnDb_writeBegin(file, err) != HOST_SUCCESS) return HOST_ERROR;
    HostUndoGroup group = file->undo.back();
    bool ok = true;
    // Replayed in reverse, so several writes to one element end with its oldest saved state.
    for (auto it = group.entries.rbegin(); ok && it != group.entries.rend(); ++it) {
        if (it->existed) ok = hostElmDb_storeRow(file, it->modelId, it->filePos, it->data, it->deleted, err) == HOST_SUCCESS;
        else ok = hostElmDb_removeRow(file, it->modelId, it->filePos, err) == HOST_SUCCESS;
    }
    // The group is popped only when writeEnd returns success.
    if (hostDgnDb_writeEnd(file, ok, err) != HOST_SUCCESS) return HOST_ERROR;
    file->undo.pop_back();
    file->undoMarkOpen = false;
    ++gUndone;
    hostEvent_undo(file);
    return HOST_SUCCESS;
}

unsigned long hostUndo_undoneCount() { return gUndone; }
