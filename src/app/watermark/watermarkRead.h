// Finding and reading the watermarks of a model: the watermark cells in file order, reading one
// at a file position, which elements a watermark covers, and the active watermark table (the valid watermarks of the active model,
// at most eight) with the flags that keep the program's own rewrites of watermark cells from
// invalidating them.  This module owns the table and the flags (process-wide, on the session's
// one thread); they live until the next rebuild or the end of the session.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/watermark/watermarkInfo.h"

struct HostModelRef;

constexpr int WATERMARK_ACTIVE_MAX = 8;

struct WatermarkActiveTable {
    HostModelRef* model = nullptr;
    WatermarkInfo records[WATERMARK_ACTIVE_MAX];
    uint32_t positions[WATERMARK_ACTIVE_MAX] = {};
    int count = 0;
};

// What decides whether an element is covered.
struct WatermarkCertifyFilter {
    bool switchA = false;  // design-file metadata (types 5, 10, 96)
    bool switchB = false;  // reference attachments (type 100, type 5 on level 9)
    bool rasterFrameSwitch = false;
    bool rasterSwitch = false;
    std::string watermarkCell, signatureCell;  // names of the user's cells (case ignored)
    std::string exclusionCells;   // wildcard list, ';' or ',' separated
    std::string exclusionLevels;  // level range strings
    std::string ignoredLevels;
};

// The file positions of the marker cells of a model, in file order.
std::vector<uint32_t> watermarkRead_findAnyMarker(HostModelRef* model);
// Reads the watermark at a file position: PQLIB_ERROR unless the element is a cell header with a
// readable main record.  cellName receives the cell's name when given.
int watermark_readAtFilePos(WatermarkInfo* info, uint32_t filePos, HostModelRef* model, std::string* cellName);

// Rebuilds the active table for a model (withTransient: the transient display is made again):
// every watermark cell is read; valid ones are tracked up
// to eight (a ninth warns); a record that is not valid and whose element hash failed is rejected
// with status 2.  PQLIB_SUCCESS when at least one valid watermark was found.
int watermarkRead_findValidWatermarks(HostModelRef* model, bool withTransient);
const WatermarkActiveTable& watermarkRead_activeTable();
// The transient display of a transient watermark (the placing user's cell shown at it).
void watermark_createTransientElmDescr(HostModelRef* model, const WatermarkInfo& info);
void watermark_destroyTransientElmDescr();
void watermarkRead_clearActiveTable();

// The update-all blocked flag: set while the program rewrites watermark cells itself.
void watermark_blockWatermarkUpdateAll();
void watermark_unblockWatermarkUpdateAll();
bool watermark_checkWatermarkUpdateAllBlocked();
// Set while a certification runs.
void watermarkRead_setCertifying(bool on);
bool watermarkRead_isCertifying();

// The current watermark of the information dialog.
struct WatermarkCurrent {
    HostModelRef* model = nullptr;
    uint32_t filePos = 0;
    uint32_t nextPos = 0;
};
WatermarkCurrent& watermarkRead_current();

// Whether one element (a descriptor's header record) is covered by a watermark.
bool watermarkRead_elmIsCertifiable(const uint8_t* element, size_t n, HostModelRef* model, const WatermarkCertifyFilter& f);

// The file positions of the watermark cells (markers: the marker cells) of a model, in file order.
std::vector<uint32_t> watermarkRead_findCells(HostModelRef* model, bool markers);
