// Where the watermark and marker cells of a certification come from: finding both in the cell
// libraries (those of MS_CELLLIST, then any library the caller names) before a run starts, so a
// batch of files is not opened only to fail on each.  Nothing is kept between calls.
#pragma once

#include <string>
#include <vector>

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
