// Design files: the host's container.  A design file is an SQLite database holding a file
// header, the symbology tables, the models and their elements.  This module owns opening,
// creating and closing files, recognising them by content, the write transaction that commits
// every host write before the call returns, read-only files, and the session's design file.
// A HostDgnFile is owned by whoever opened it and freed by hostDgn_close.
#pragma once

#include <string>

struct HostDgnFile;
struct HostModelRef;

// The container format this host writes; files of a higher version are refused, files of a
// lower one are converted when opened (hostDgnUpgrade says what changed):
//   1  the first version
//   2  extended colours numbered 0x01000000 | 0xRRGGBB (version 1: 256 + 0xRRGGBB)
constexpr int HOST_DGN_FORMAT_VERSION = 2;
// Text stored in the header that marks a database as a design file.
constexpr const char* HOST_DGN_MAGIC = "KESTRALINE DESIGN FILE";

struct HostDgnHeader {
    int formatVersion = 0;
    double created = 0;   // milliseconds since 1970 UTC
    double modified = 0;  // milliseconds since 1970 UTC, advanced by every write
};

// Creates a new, empty design file (no models).  Refuses an existing path.
int hostDgn_create(const std::string& path, HostDgnFile** out, std::string* err);
// Opens a design file.  A file that is not a design file, or one of a newer format, is refused
// with a message naming it, and is not changed.  Read-only files refuse every write.  A file of
// an earlier format is converted: in place when opened for writing (in one transaction), in a
// copy in memory when opened read-only (the file is not changed).
//
// Opening for writing takes the file's write lock (hostDgnLock) until it closes.  When another
// process holds it, the file is opened read-only instead: hostDgn_lockNote says so ("'PATH' is
// open for writing by USER on COMPUTER (process PID); it is opened read-only"), and every write
// is refused naming the holder.
int hostDgn_open(const std::string& path, bool readOnly, HostDgnFile** out, std::string* err);
// A DGN version 7 or DXF drawing is opened too (the format is told from the content, see
// hostDrawingFormat): it is read into a temporary design file that the host works on, with the
// drawing's path.  A DXF drawing refuses every write, saying that it is read only.  Later DGN
// versions, DWG and binary DXF are refused with a message saying how to convert them.
//
// Closes the file and every reference file it opened.  Null is allowed.  A DGN version 7 drawing
// opened for writing and changed is written back first (hostDgn_saveDrawing); when that fails the
// reason goes to the message centre and the temporary design file is kept, its path named.
void hostDgn_close(HostDgnFile* file);
// Writes a changed DGN version 7 drawing opened for writing back to its file, atomically (the old
// drawing or the whole new one).  Nothing to do (HOST_SUCCESS) for any other file or when nothing
// changed since it was opened or last saved.  A change version 7 cannot hold refuses the save.
int hostDgn_saveDrawing(HostDgnFile* file, std::string* err);

const std::string& hostDgn_path(const HostDgnFile* file);
// Why a file asked for writing was opened read-only (see hostDgn_open); empty otherwise.
const std::string& hostDgn_lockNote(const HostDgnFile* file);
// For a drawing of another format: one line on what its read kept as it was without checking it
// or skipped ("'PATH': kept as they are, not checked: 2 shared cells"); empty otherwise.  Commands
// show it on stderr, sessions in the message centre when the drawing opens.
const std::string& hostDgn_drawingNote(const HostDgnFile* file);
bool hostDgn_isReadOnly(const HostDgnFile* file);
int hostDgn_header(HostDgnFile* file, HostDgnHeader& out);
// The format version the file had when it was opened (lower than the header's after a conversion).
int hostDgn_openedVersion(const HostDgnFile* file);

// Groups many writes into one transaction (bulk import, changing many elements at once).  Until
// hostDgn_batchCommit the writes are not durable; hostDgn_batchRollback drops them all.  Writes
// in a batch are not journaled for undo.
int hostDgn_batchBegin(HostDgnFile* file, std::string* err);
int hostDgn_batchCommit(HostDgnFile* file, std::string* err);
void hostDgn_batchRollback(HostDgnFile* file);

// Removes deleted elements for good; file positions of the others stay.  Clears undo.  Calls
// the compress callbacks before and after.
int hostDgn_compress(HostDgnFile* file, std::string* err);

// The session's design file: opening it makes the named model (the first when no name is given)
// active and calls the file-opened callbacks; closing calls the closing callbacks first.
int hostDgn_openSession(const std::string& path, bool readOnly, std::string* err, const std::string& modelName = "");
void hostDgn_closeSession();
HostDgnFile* hostDgn_sessionFile();

// How many writes to design files were refused or failed since the last reset, and the reason of
// the first of them in *first; a batch session ends with a failure when there were any.
int hostDgn_failedWrites(std::string* first);
void hostDgn_resetFailedWrites();

// Milliseconds since 1970 UTC, as element modification times are kept.
double hostDgn_now();
