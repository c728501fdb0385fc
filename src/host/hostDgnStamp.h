// Content stamps of design files: a number that stays the same while what this host reads from
// a file stays the same, for callers that keep what they read between calls (names of levels,
// fonts and styles during a scan; the host's own lists of which elements carry tags or item
// types).  Nothing is kept here; the stamp lives with the open file.
#pragma once

#include <cstdint>

struct HostDgnFile;

// The file's content stamp.  It moves on with every write through this host (pending,
// committed or rolled back) and every commit by another connection.  Another connection's
// commit is seen only inside a read or write transaction (while a scan is open, or during a
// write), so outside one every call gives a new number.  Equal stamps mean that what was read
// at the first still holds at the second.  0 for a null file.
uint64_t hostDgn_contentStamp(HostDgnFile* file);
