/*
 * Computes and checks the element checksum of a watermark cell. Stamping and checksumming both
 * first rebuild the cell with its watermark linkages stripped and the per-write fields cleared
 * (modification time, id, and the modified and new bits). watermarkHash_compute takes its checksum
 * options from the watermark record when one is given, else from the defaults. watermarkHash_check
 * compares the result with the four-byte hash stored in the watermark. Without a record, it parses
 * that hash from the cell itself and tries three default option sets in turn, accepting the first
 * match.
 */
#include "app/watermark/watermarkHash.h"

#include <cstring>
#include <string>

#include "app/log/comLog.h"
#include "app/watermark/watermarkInfo.h"
#include "app/watermark/watermarkUserData.h"
#include "pqlib/pqMath.h"
#include "pqlib/pqMathElement.h"
#include "pqlib/pqStatus.h"

namespace {

// The cell without watermark linkages, as it was built before they were attached.
bool stripped(const HostElmDescr& cell, HostElmDescr* out) {
    HostElmNode node;
    // A cell that fails to decode makes the caller fail.
    if (hostElmdscr_decode(cell.bytes.data(), cell.bytes.size(), node, nullptr) != HOST_SUCCESS) return false;
    watermarkUserData_strip(&node.info.linkages);
    // What every write sets: the modification time and the modified bit of each record.
    std::function<void(HostElmNode&)> clear = [&](HostElmNode& n) {
        n.info.modTime = 0;
        n.info.id = 0;
        // Only the modified and new bits are cleared; the recursion reaches components at any
        // depth.
        n.info.properties &= ~(HOST_ELMPROP_MODIFIED | HOST_ELMPROP_NEW);
        for (auto& c : n.components) clear(c);
    };
    clear(node);
    out->bytes.clear();
    return hostElmdscr_build(node, out->bytes, nullptr) == HOST_SUCCESS;
}

// Reads four stored bytes as little-endian; bytes 78 56 34 12 give 0x12345678.
uint32_t stored(const uint8_t* hash) {
    return static_cast<uint32_t>(hash[0]) | (static_cast<uint32_t>(hash[1]) << 8) | (static_cast<uint32_t>(hash[2]) << 16) |
           (static_cast<uint32_t>(hash[3]) << 24);
}

// Each variant builds on the one before. Variant 0 matches level, lock, font number and B-spline
// level, and variant 1 adds skipping the archive bit. Variant 2 stops matching B-spline level and
// adds the line-style, solid-hole, dimension-header and dependency mod-time clears, plus one
// cleared attribute id.
void defaults(PQLIB_CHECKSUMOPTIONS* o, int variant) {
    std::memset(o, 0, sizeof *o);
    o->flags.biMatchLevel = 1;
    o->flags.biMatchLocked = 1;
    o->flags.biMatchFontNum = 1;
    o->flags.biMatchBSplineLevel = 1;
    if (variant >= 1) o->flags.biDontChecksumArchive = 1;
    if (variant >= 2) {
        o->flags.biMatchBSplineLevel = 0;
        o->flags.biClearCustomLineStyle = 1;
        o->flags.biClearCustomLineStyleName = 1;
        o->flags.biClearSolidHole = 1;
        o->flags.biDimHdrOnly = 1;
        o->flags.biClearModTimeOnAllDepLinks = 1;
        o->attributeIds[0] = WATERMARK_DEFAULT_CLEAR_ATTRIB;
        o->attributeCount = 1;
    }
}

// Every option comes from the watermark record, so the result depends only on that record and the
// cell.
void recordOptions(const WatermarkInfo& i, PQLIB_CHECKSUMOPTIONS* o) {
    std::memset(o, 0, sizeof *o);
    o->flags.biMatchLevel = 1;
    o->flags.biMatchDependencies = watermarkInfo_isChecksumDependencies(i);
    o->flags.biDontChecksumArchive = !watermarkInfo_isChecksumArchive(i);
    if (i.placementFlags & WMPLACE_60410) {
        o->flags.biFullTextLength = 1;
        o->flags.biMatchLocked = 1;
    }
    // B-spline level is matched only for watermarks whose version compares equal to or below
    // 6.04.13.
    o->flags.biMatchBSplineLevel = watermark_isVersionEqualOrLower(i, "6.04.13");
    o->flags.biMatchFontNum = watermarkInfo_isChecksumFontNum(i);
    o->flags.biMatchFontName = watermarkInfo_isChecksumFontName(i);
    o->flags.biClearCoords = watermarkInfo_isClearCoords(i);
    o->flags.biClearCustomLineStyle = watermarkInfo_isClearCustomLineStyle(i);
    o->flags.biClearCustomLineStyleName = watermarkInfo_isClearCustomLineStyleName(i);
    o->flags.biClearSolidHole = watermarkInfo_isClearSolidHole(i);
    o->flags.biDimHdrOnly = watermarkInfo_isDimHdrOnly(i);
    o->flags.biClearModTimeOnAllDepLinks = watermarkInfo_isClearModTimeOnAllDepLinks(i);
    // Ids beyond PQMATH_MAX_CLEAR_ATTRIBS are not copied.
    for (int k = 0; k < i.clearModifyCount && k < PQMATH_MAX_CLEAR_ATTRIBS; ++k) o->attributeIds[k] = i.clearModifyAttribs[k];
    o->attributeCount = i.clearModifyCount;
}

}  // namespace

int watermarkHash_stamp(const HostElmDescr& cell, std::vector<uint8_t>* out) {
    HostElmDescr clean;
    if (!out || !stripped(cell, &clean)) return PQLIB_ERROR;
    // The host's bookkeeping bits of each record's header may change on any write too.
    std::vector<HostElmComponent> records;
    if (hostElmdscr_records(clean.bytes.data(), clean.bytes.size(), records, nullptr) != HOST_SUCCESS) return PQLIB_ERROR;
    // For each record of at least four bytes, the low eleven bits of the 16-bit word at offset 2
    // are cleared; a word 0x8C35 becomes 0x8800.
    for (const HostElmComponent& r : records)
        if (r.bytes >= 4) hostElm_put16(clean.bytes.data() + r.offset, 2, hostElm_get16(clean.bytes.data() + r.offset, 2) & ~0x07FF);
    *out = std::move(clean.bytes);
    return PQLIB_SUCCESS;
}

int watermarkHash_computeWith(const HostElmDescr& cell, const PQLIB_CHECKSUMOPTIONS& options, uint32_t* crc) {
    if (!crc) return PQLIB_ERROR;
    HostElmDescr clean;
    if (!stripped(cell, &clean)) return PQLIB_ERROR;
    uint32_t value = 0;
    // The cell's own model goes with the stripped copy; *crc is written only on success.
    if (pqMath_addCheckSumForElmDescr(&clean, cell.model, true, &value, &options, PQMATH_DIGEST_CRC32, nullptr) !=
        PQLIB_SUCCESS)
        return PQLIB_ERROR;
    *crc = value;
    return PQLIB_SUCCESS;
}

int watermarkHash_compute(const HostElmDescr& cell, const WatermarkInfo* info, uint32_t* crc) {
    PQLIB_CHECKSUMOPTIONS o;
    if (info)
        recordOptions(*info, &o);
    else
        defaults(&o, 0);
    return watermarkHash_computeWith(cell, o, crc);
}

bool watermarkHash_check(const HostElmDescr& cell, const WatermarkInfo* info) {
    uint32_t want = 0;
    if (info) {
        // With a record, only its options are tried, and a stored hash length other than 4 fails
        // at once.
        if (info->elementHashLength != 4) return false;
        want = stored(info->elementHash);
        uint32_t got = 0;
        return watermarkHash_compute(cell, info, &got) == PQLIB_SUCCESS && got == want;
    }
    WatermarkInfo read;
    WatermarkParseState state;
    HostElmInfo header;
    // hostElm_recordBytes limits decoding to the first record's header, whose linkages hold the
    // stored hash.
    if (hostElm_decode(cell.bytes.data(), hostElm_recordBytes(cell.bytes.data(), cell.bytes.size()), header, nullptr) !=
        HOST_SUCCESS)
        return false;
    for (const auto& l : header.linkages) watermarkUserData_parseLinkage(l.data(), l.size(), &read, nullptr, &state);
    if (!state.elementHashRead || read.elementHashLength != 4) return false;
    want = stored(read.elementHash);
    // Tries variants 0, 1 and 2 in order, logging before 1 and 2, and stops at the first match.
    for (int variant = 0; variant < 3; ++variant) {
        if (variant == 1) comLog_printf(false, 3, " **** Checking without archive bit **** \n");
        if (variant == 2) comLog_printf(false, 3, " **** Checking without archive nor B-spline bits **** \n");
        PQLIB_CHECKSUMOPTIONS o;
        defaults(&o, variant);
        uint32_t got = 0;
        if (watermarkHash_computeWith(cell, o, &got) == PQLIB_SUCCESS && got == want) return true;
    }
    return false;
}
