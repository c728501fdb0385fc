// Bringing a design file of an earlier format version up to the one this host writes.  This
// module owns what changed between versions and how a file is converted:
//   version 1 -> 2: extended colours were numbered 256 + 0xRRGGBB; they are now
//   0x01000000 | 0xRRGGBB.  Element colours (and their components'), text override colours,
//   dimension colour settings, level colours and the colours of text and dimension styles are
//   renumbered.
// The conversion runs in one transaction: it is done whole or not at all.
#pragma once

#include <string>

struct HostDgnFile;

// Converts the file's content from fromVersion to HOST_DGN_FORMAT_VERSION and records the new
// version in its header.  The caller opens the connection writable (the file itself, or a copy
// in memory for a file opened read-only).  HOST_ERROR with the reason when it fails; nothing is
// then changed.
int hostDgnUpgrade_run(HostDgnFile* file, int fromVersion, std::string* err);
