// One element of a DGN version 7 file as the fields of our element model (HostElmInfo): the
// element header, the display header (symbology, class, properties, graphic group), the
// attribute linkages and the data of every type the model lays out.  Members of complex elements
// are decoded one by one here; hostDgn7Read groups them.  Coordinates stay in units of resolution,
// moved by the file's global origin so that the origin becomes 0.
//
// Linkages: a user-data linkage of the file (first word 0x1000 | words - 1) becomes ours
// (0x1000 | words) with the same id and payload; every other run of linkage bytes (the 4-word
// database linkage that starts with a zero word, or bytes no linkage rule explains) is kept whole
// as the payload of a linkage without the user-data bit, so it is written back as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/hostElm.h"

struct HostDgn7Units {
    bool is3d = false;
    double origin[3] = {0, 0, 0};  // the global origin, in units of resolution
};

// Element types the file keeps outside the element model (control data, and types whose layout
// we do not decode): the reader keeps their bytes and the writer copies them back.
bool hostDgn7ReadElm_isKeptAside(int type, int level);
// Whether a type has a display header (bytes 28-35) and attribute linkages.
bool hostDgn7ReadElm_hasDisplayHeader(int type);
// Decodes the element of n bytes at p (found at byte fileOffset of the file).  HOST_ERROR with the
// byte offset in the file and what is wrong.
int hostDgn7ReadElm_decode(const uint8_t* p, size_t n, size_t fileOffset, const HostDgn7Units& units, HostElmInfo& out,
                           std::string* err);
