// Writing watermark cells: placing a new watermark (the cell from the cell libraries with every
// record of its WatermarkInfo, the element hash and the digest of the stored bytes), sealing a
// cell's records again after a change, rejecting a watermark (the invalidation cross and an
// optional text), and removing the trailing cross line again.  Every write here runs with the
// update-all blocked flag set, so that the program's own writes do not invalidate anything.
// This module keeps nothing between calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/watermark/watermarkInfo.h"
#include "host/hostElmdscr.h"

struct HostModelRef;

// The cell libraries named by MS_CELLLIST (';' separated, expanded).
std::vector<std::string> watermarkPlace_cellLibraries();

// Builds the library cell cellName (searched in MS_CELLLIST's libraries, then extraLibraries) at
// origin and scale for the model, creating the cell's levels the model lacks when levels may be
// created.  foundName receives the cell's name as the library spells it.
int watermarkPlace_buildCell(HostModelRef* model, const std::string& cellName, const std::vector<std::string>& extraLibraries,
                             const HostPoint& origin, double scale, HostElmNode* node, std::string* foundName,
                             std::string* err);

// Attaches the records of info (13, 14, 15, 20-24, then the element hash 19, the office
// signature 26 when _KESTRALINE_WATERMARK_SIGNING_KEY names a key, and the digest of all of them
// 25) to the cell node, replacing any watermark records it had.  When the key cannot sign, a
// seal that must be signed (signRequired) fails with the reason; another (an invalidation) is
// written unsigned and the reason logged.
int watermarkPlace_sealNode(HostElmNode* node, HostModelRef* model, WatermarkInfo* info, std::string* err,
                            bool signRequired = true);

// Places a watermark: the library cell cellName at origin and scale, with the records of info.
// filePos receives the new cell's position.
int watermark_placeWaterMark(HostModelRef* model, const std::string& cellName, const HostPoint& origin, double scale,
                             WatermarkInfo* info, uint32_t* filePos, std::string* err);

// Rejects the watermark at a file position: status newStatus, the cross line (both diagonals for
// status 4) on the cross level in the cross symbology, the text at textOrigin (when given) of
// textSize master units, changedTime now, and all records sealed again.  PQLIB_ERROR when it
// cannot be rejected: the reason is logged and, when error is given, put there.
int watermark_rejectWaterMark(HostModelRef* model, uint32_t filePos, const HostPoint* textOrigin, double textSize,
                              const std::string& text, uint16_t newStatus, std::string* error = nullptr);

// Removes the last component of the watermark cell when it is a line (the invalidation cross) and
// seals the records again; status and dates stay.  removed tells whether a line was removed.
int watermarkPlace_removeInvalidationLine(HostModelRef* model, uint32_t filePos, bool* removed, std::string* err);

// The cross symbology of _KESTRALINE_WATERMARK_CROSS ("co=3 wt=2 lc=0 lv=NAME"): colour, weight,
// style and level (level 0: the cell's own).
struct WatermarkCross {
    uint32_t colour = 3, weight = 2, style = 0;
    std::string levelName;
};
WatermarkCross watermarkPlace_crossSymbology();
