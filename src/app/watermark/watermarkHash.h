// The element hash of a watermark cell (record 19): a CRC-32 of the cell itself, without its
// watermark linkages and without what the host changes on every write, so that a cell whose
// geometry or symbology was edited outside the program is caught even when its record is not.
// This module owns the switches of that hash and the retries for cells read without a record.
// Nothing is kept between calls.
#pragma once

#include <cstdint>
#include <vector>

#include "host/hostElmdscr.h"

struct WatermarkInfo;

// The hash of a cell under a record's switches (default switches when info is null).
int watermarkHash_compute(const HostElmDescr& cell, const WatermarkInfo* info, uint32_t* crc);
// The hash under explicit checksum options.
int watermarkHash_computeWith(const HostElmDescr& cell, const struct PQLIB_CHECKSUMOPTIONS& options, uint32_t* crc);
// The cell's bytes as the hash sees them, for a digest stronger than the hash: without its
// watermark linkages and without what each write changes (element ids, times, the new and
// modified bits, the host's bookkeeping bits of each header).
int watermarkHash_stamp(const HostElmDescr& cell, std::vector<uint8_t>* out);
// Whether the stored hash (info->elementHash, or the record 19 of the cell when info is null)
// matches the cell.  Without a record the check is retried without the archive bits, and then
// without the B-spline level with the line-style, solid/hole, dimension-header and
// modification-time switches on; the cell passes when any matches.
bool watermarkHash_check(const HostElmDescr& cell, const WatermarkInfo* info);
