// Reading and replacing whole files.  Every reader of a whole file goes through hostFile_read,
// which takes regular files only.
//
// Replacing a file safely: the new content is written under a hidden temporary name in the
// target's folder, flushed to the disk and renamed over the target, so the target is always
// either its old content or the whole new one, never half-written.  Every writer of the system's
// files (dictionaries, settings, configuration, File DSNs, exported lists) goes through here.
//
// A process killed in the middle of a write leaves its hidden temporary file behind; the next
// write into that folder removes such debris (see hostFile_sweepStale).  The rule for a tool's
// output file (refuse an existing one without --force, follow a symbolic link) is kept here too,
// so that every tool that writes a file applies the same one.
//
// Nothing is kept between calls.
#pragma once

#include <string>
#include <string_view>

// Writes bytes to path as described above.  An existing target keeps its permissions; the
// folder must exist.  HOST_ERROR with *error ("cannot write 'PATH': reason") when the file cannot
// be written or replaced; the temporary file is removed and the target left as it was.  A
// symbolic link stays: the file it points to is replaced.
int hostFile_replace(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// Makes `path` a file only its owner can read or write (0600), creating it empty when it does not
// exist, and takes group and other write away from its folder; hostFile_replace then keeps those
// permissions.  For files that hold secrets (a password's hash, a key).  HOST_ERROR with *error
// naming the path when that cannot be done.
int hostFile_keepPrivate(const std::string& path, std::string* error = nullptr);

// The temporary name used for path: ".NAME.tmp-PID" in the same folder.
std::string hostFile_temporaryName(const std::string& path);

// Removes the stale temporary files of earlier writes from a folder: hidden files named
// ".NAME.tmp-PID" (hostFile_replace) or ".NAME.import-PID" (design-file import), with an SQLite
// "-journal", "-wal" or "-shm" suffix or none, whose process no longer runs or that are older
// than a day.  Files of live writers and every other file are left alone.  Returns how many
// files were removed; errors are ignored (the sweep is housekeeping).
int hostFile_sweepStale(const std::string& folder);

// The rule for a tool that writes the file OUT: without force, an existing OUT is refused with
// "'OUT' already exists; nothing was written" (a symbolic link counts as existing even when it
// points nowhere).  A symbolic link is followed: *target is the file it points to, which is the
// one replaced, and the link stays; otherwise *target is OUT.  Stale temporary files in the
// target's folder are swept.  HOST_ERROR with *error when refused or when the link cannot be
// resolved.
int hostFile_prepareOutput(const std::string& path, bool force, std::string* target, std::string* error);

// Why a read failed: the reason alone ("No such file or directory", "is a folder, not a file",
// "is not a regular file") and the system's error number, for callers that word their own
// message or tell a missing file from an unreadable one.
struct HostFileFailure {
    std::string reason;
    int errorNumber = 0;
};

// Reads the whole file at path into *bytes.  A folder, a device, a pipe or a socket is refused
// (a pipe or a device could be read for ever).  A symbolic link is followed.  HOST_ERROR with
// *error ("cannot read 'PATH': reason") and *failure when the file cannot be read; *bytes is
// then left as it was.
int hostFile_read(const std::string& path, std::string* bytes, std::string* error = nullptr,
                  HostFileFailure* failure = nullptr);

// Whether path names an existing folder (a link to one counts); false for an empty path and for
// anything that cannot be looked at.
bool hostFile_isFolder(const std::string& path);
// Whether path names an existing regular file (a link to one counts); false for an empty path.
bool hostFile_isRegular(const std::string& path);
