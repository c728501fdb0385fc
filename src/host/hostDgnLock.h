// One writer per design file, and whole-file replacement of a design file.
//
// A process that opens a design file for writing holds an advisory lock on it until it closes
// the file.  The lock is an flock(2) lock on a hidden file beside the design file, ".NAME.lock",
// which also says who took it (user, computer, process) for the message a second writer gets.
// The operating system drops the lock when the process ends in any way, so a killed session
// never leaves a file locked; the lock file is removed when the lock is released, and one left by
// a killed process is simply taken over.  Within one process the lock is shared: opening the
// same file for writing twice (a report job over the session's own file) is not refused.
//
// A writer that replaces a design file as a whole (an import, save-as, an export to DGN
// version 7) installs its new file through hostDgnLock_install: under the target's lock, so it
// never replaces a file that a session is writing, and with the target's own SQLite journal
// dealt with first, so that a journal of the old content is never played back into the new.
//
// HostDgnLock is owned by whoever took it and freed by hostDgnLock_release.
#pragma once

#include <string>

struct HostDgnLock;

// Takes the write lock of the design file at path (a symbolic link counts as the file it points
// to).  HOST_SUCCESS with *out set.  HOST_ERROR with *out null when another process holds it
// (*heldElsewhere true, *err "'PATH' is open for writing by USER on COMPUTER (process PID)") or
// when the lock file cannot be made (*heldElsewhere false, *err "cannot lock 'PATH' for writing:
// reason").
int hostDgnLock_take(const std::string& path, HostDgnLock** out, bool* heldElsewhere, std::string* err);
// Releases a lock (null is allowed).
void hostDgnLock_release(HostDgnLock* lock);

// Gets the design file at path ready to be replaced as a whole: an interrupted write of its own
// is rolled back first when its journal can be played back (the old content stays whole until
// the new replaces it), and whatever journal ("-journal", "-wal", "-shm") remains beside it is
// removed.  Nothing to do when there is none.  HOST_ERROR with *err when a journal cannot be
// removed.
int hostDgnLock_settleJournal(const std::string& path, std::string* err);

// Puts the complete new design file newFile in place of target: takes target's lock (refusing
// with "'TARGET' is open for writing by ...; nothing was written" when a session holds it),
// settles target's journal, then renames (replace true) or links (replace false: an existing
// target is never replaced, "'TARGET' already exists; nothing was written") newFile into place
// and flushes the folder.  newFile is gone afterwards in both cases, and target is the old file
// or the whole new one.  HOST_ERROR with *err naming target.
int hostDgnLock_install(const std::string& newFile, const std::string& target, bool replace, std::string* err);
