// Sealing a model (which elements a watermark covers is watermarkRead_elmIsCertifiable): the
// tallies of one scan of a model and its references: element counts and CRC-32 checksums in file
// order under a watermark's switches, with the watermark's own exclusion cells and with the
// currently configured ones.  Placing a watermark stores the tallies; verifying compares them.
// This module owns the scan; it keeps nothing between calls.
//
// The tallies of one model (or of all references together):
//   N   elements counted (not excluded by the watermark's exclusion cells)
//   N0  the same without orphan cell components (this host keeps no orphan components: N0 = N)
//   X   elements excluded by the watermark's exclusion cells
//   M   elements matching the currently configured exclusion cells
//   P   a further count: elements the record version 421 left out by level (always 0 here,
//       since the level lists are applied to both sealing and verifying)
//   Ka  checksum of the N elements; Kb the same (one variant of the pair is used)
//   Kc  checksum of the elements not matching the current exclusion cells; Kd = Kc
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/watermark/watermarkInfo.h"
#include "app/watermark/watermarkRead.h"
#include "host/hostRef.h"

struct HostModelRef;


// Whether a record is a watermark cell (a cell carrying a main record) or a marker cell.
bool watermarkSeal_isWatermarkCell(const uint8_t* element, size_t n);
bool watermarkSeal_isMarkerCell(const uint8_t* element, size_t n);

struct WatermarkTallies {
    int32_t N = 0, N0 = 0, X = 0, M = 0, P = 0;
    uint32_t Ka = 0, Kb = 0, Kc = 0, Kd = 0;
    int32_t modified = 0;           // counted elements changed after the placing time
    double firstChange = 0, lastChange = 0;  // their earliest and latest times (ms since 1970)
    int models = 0;                 // models scanned (references: attachments counted)
    std::vector<uint32_t> changedPositions;  // master only: positions of changed elements
};

struct WatermarkSealResult {
    WatermarkTallies master;
    WatermarkTallies refs;
    std::vector<WatermarkTallies> perRef;  // in slot order
    std::vector<std::string> problems;     // damaged elements, missing references
    bool aborted = false;                  // the user stopped the scan
};

// The filter of a record (its exclusion lists and placement flags).
WatermarkCertifyFilter watermarkSeal_filterOf(const WatermarkInfo& info);
// Scans the model (and its references when the record checks them) with the record's switches.
// currentExclusions: the exclusion-cell list now configured.  placedTimeMs: changes after it are
// counted as modified.  The scan polls the abort key between elements and asks "Abort WaterMark
// validation ?".  PQLIB_ERROR when the model cannot be scanned or the user stopped it (aborted).
int watermarkSeal_scan(HostModelRef* model, const WatermarkInfo& info, const std::string& currentExclusions,
                       WatermarkSealResult* out);
// The configured exclusion-cell list ("" when none).
std::string watermarkSeal_currentExclusions();

// The references a record seals, in slot order: up to its nest depth, without the ignored
// reference files, the first 255.  An entry whose model could not be had keeps its problem.
std::vector<HostRefEntry> watermarkSeal_references(HostModelRef* model, const WatermarkInfo& info);
// Whether a reference file is one of the record's ignored reference files.
bool watermarkSeal_refIgnored(const WatermarkInfo& info, const std::string& file);

// Whether a cell name matches a wildcard list (";" or "," separated); never for an empty name
// or list.
bool watermarkSeal_cellMatches(const std::string& name, const std::string& list);

// The name of a cell header record ("" when it cannot be decoded).
std::string watermarkSeal_cellName(const uint8_t* element, size_t n);
