// The cell-library cache: for each cell library, a text file in the local cache folder that
// holds, per cell, the checksums of its geometry and of its component levels, its date and its
// counts, so that comparing cells with their library definitions does not read and checksum the
// library for every element.  A cache is trusted only while the library file (date, time, size,
// path) and the checksum settings it was built with are unchanged; otherwise it is rebuilt.
//
// The file (one per library, named after the library's file name with ".cellcache"):
//   EDF=%d,StripWM=%d,LibDate=%d,LibTime=%d,LibSize=%d,ChecksumFlags=%d,EDFCount=1,Version=%d,
//     CellCount=%lu,LibPath="%s",HiddenCells=%d,SDKVersion=%s,ClearModifyOnAttrib=%s   (one line)
//   then one line a cell: "%s, %lX, %lX, %.0lf, %lu, %lu" (name, geometry checksum, level
//   checksum, date in seconds since 1970, enter-data fields, components).
// A cache is written to a temporary file and renamed over the old one, so a reader sees the old
// cache or the new one, never half of one.  Nothing is kept in memory between calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/hostCell.h"

// The version of the cache layout (Version=).
constexpr int COMSYMB_CELLCACHE_VERSION = 2;  // 2: geometry-free definition checksums
constexpr const char* COMSYMB_CELLCACHE_SDKVERSION = "26.00.00.945";

struct COMSYMB_CELLINFO {
    bool libraryFound = false;
    bool found = false;
    std::string name;               // the cell's name as the library has it
    uint32_t geometryChecksum = 0;  // comSymbMatchCellCache_checksums of the definition
    uint32_t levelChecksum = 0;
    double date = 0;                // newest modification of the cell's elements, seconds since 1970
    uint32_t dataFieldCount = 0;
    uint32_t componentCount = 0;    // records of the cell, nested components included
};

// The checksums of a cell's elements as the cache keeps them: the element checksum (full mode,
// the current switches without the level) over every record of the cell's elements, and the
// CRC-32 of their level names.  An element placed from a library is compared through the same
// function applied to its components.
void comSymbMatchCellCache_checksums(const HostCellDef& def, uint32_t* geometry, uint32_t* levels);
// The same over a cell's elements with their level names from a lookup.  The checksum leaves out
// coordinates, sizes, ids, times and levels (geometry-free mode; levels enter the level checksum
// by name), so a cell placed at any origin, scale or rotation from a library, in a file with its
// own level numbers, compares equal to its definition until its components are changed.
void comSymbMatchCellCache_checksumsOf(const std::vector<HostElmNode>& elements,
                                  const std::function<std::string(uint32_t)>& levelName, uint32_t* geometry,
                                  uint32_t* levels);
// A date of the cache (seconds since 1970) as "YYYY-MM-DD HH:MM:SS" UTC.
std::string comSymbMatchCellCache_dateText(double seconds);

// The cache folder: "$(KESTRALINE_CLIENT_DIR)CellCache/" when the client folder is defined,
// else "CellCache" in the system's temporary folder.
std::string comSymbMatchCellCache_folder();

// Looks the cell up in the library through its cache (cacheFolder empty: comSymbMatchCellCache_folder),
// building or rebuilding the cache when it is missing, stale or damaged.  The cell name is
// matched at the wildcard level given, without regard to case; the first cell of the library
// (in name order) that matches is the one found.  Returns info->found.  Messages about rebuilt
// caches go to the log.
bool comSymbMatch_findCellInLibraryCached(const std::string& library, const std::string& cell, int wildcardLevel,
                                          COMSYMB_CELLINFO* info, const std::string& cacheFolder = "");
