// Scans over a model: the elements that meet criteria (element types, levels, a range, a window
// of modification times), in file order, from a file position on, skipping deleted elements,
// optionally visiting the components of complex elements.  A scan streams rows from the file;
// nothing is loaded ahead.  A HostScan is owned by its caller and freed by hostScan_end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "host/hostElm.h"

struct HostModelRef;
struct HostElmDescr;
struct HostScan;

// hostScan_next's value when the scan has no more elements (not an error).
constexpr int HOST_SCAN_END = 1;

struct HostScanCriteria {
    // Element types 0-127 to visit; all when none is set.
    uint64_t typeMask[2] = {0, 0};
    // Level ids to visit; all when empty.
    std::set<uint32_t> levels;
    // Only graphic elements whose range overlaps this one (all three axes; 2D ranges have z 0).
    bool useRange = false;
    HostRange range;
    // Only elements modified in [timeFrom, timeTo] (milliseconds since 1970 UTC).
    bool useTime = false;
    double timeFrom = 0, timeTo = std::numeric_limits<double>::max();
    // First file position to look at (resume a scan from the position after the last one seen).
    uint32_t startPos = 1;
    // Visit the components of complex elements after their header, each tested on its own.
    bool components = false;
};

void hostScan_addType(HostScanCriteria& c, int type);
bool hostScan_typeWanted(const HostScanCriteria& c, int type);

// One element (or component) found by a scan.  bytes points at the descriptor of the file
// position (header and components) and stays valid until the next call on the scan.
struct HostScanHit {
    uint32_t filePos = 0;
    size_t offset = 0;  // the record's byte offset in its descriptor (0: the header)
    int type = 0;
    uint32_t level = 0;
    const uint8_t* bytes = nullptr;
    size_t size = 0;  // bytes of the whole descriptor
};

HostScan* hostScan_begin(HostModelRef* model, const HostScanCriteria& criteria, std::string* err);
// HOST_SUCCESS with the next hit, HOST_SCAN_END at the end, HOST_ERROR for a damaged element
// (the message names the file, model and file position; the next call goes on after it).
int hostScan_next(HostScan* scan, HostScanHit& hit, std::string* err);
// As hostScan_next, and copies the descriptor of the hit's file position.
int hostScan_nextDescr(HostScan* scan, HostScanHit& hit, HostElmDescr& descr, std::string* err);
void hostScan_end(HostScan* scan);

// The file positions (headers only) that meet the criteria, at most max of them; resumePos
// receives the position to start the next call from (0 when the scan is complete).  Damaged
// elements are skipped and counted in skipped when it is given.
int hostScan_collect(HostModelRef* model, const HostScanCriteria& criteria, size_t max, std::vector<uint32_t>& positions,
                     uint32_t& resumePos, std::string* err, size_t* skipped = nullptr);
