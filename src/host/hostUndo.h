// Undo of design-file writes.  The host journals the element each write replaced (or that it
// added nothing), in memory for the session; an undo mark starts a group, and every write until
// the next mark belongs to it.  Without a mark each write is its own group.  Undo restores the
// last group in one transaction and calls the undo callbacks (not the element-written ones).
#pragma once

#include <cstddef>
#include <string>

struct HostDgnFile;

// Starts a new undoable group of writes.
void hostUndo_mark(HostDgnFile* file);
// Undoes the last group.  HOST_ERROR when there is nothing to undo or the restore fails (then
// nothing is changed).
int hostUndo_undo(HostDgnFile* file, std::string* err);
// Number of groups that can be undone.
size_t hostUndo_count(const HostDgnFile* file);
void hostUndo_clear(HostDgnFile* file);
// Groups undone in this process so far, in every file.  A writer reads it before and after its
// element-written callbacks: a change has been taken back when one of them undid it (a user who
// refused the change), and the writer then reports the change as not made.
unsigned long hostUndo_undoneCount();

// Groups kept at most; the oldest are forgotten first.
constexpr size_t HOST_UNDO_MAX_GROUPS = 256;
