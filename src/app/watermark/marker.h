// The watermark and marker cells of a certification: finding both in the cell libraries (those
// of MS_CELLLIST, then any library the caller names) before a run starts, so a batch of files is
// not opened only to fail on each; finding the watermark cells a model holds; and the user data
// a marker cell carries.  Nothing is kept between calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/watermark/watermarkUserData.h"

struct HostModelRef;

struct MarkerLibCells {
    bool watermarkFound = false;
    bool markerFound = false;
    std::string watermarkLibrary;  // the library holding each (empty when not found)
    std::string markerLibrary;
};

// Looks up the watermark cell and the marker cell (either may be empty: not looked for) in the
// libraries of MS_CELLLIST and then extraLibraries.  PQLIB_SUCCESS when the watermark cell was
// found; PQLIB_ERROR otherwise, with the libraries searched in *err.
int marker_findLibCells(const std::string& watermarkCell, const std::string& markerCell,
                        const std::vector<std::string>& extraLibraries, MarkerLibCells* out, std::string* err);

// The file positions of the watermark cells of a model, in file order.
std::vector<uint32_t> marker_findAnyWatermark(HostModelRef* model);

// The user-data linkage of a marker cell: its four texts (cut to 32, 64, 128 and 64 bytes) and
// its flags.  PQLIB_ERROR without a marker or an output.
int marker_buildUserLinkage(const MarkerInfo* marker, std::vector<uint8_t>* linkage);
