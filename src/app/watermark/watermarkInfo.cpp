/*
 * Builds watermark records and the checksum switch sets derived from them. The current settings
 * give a flag word and an attribute list. build2 turns a flag word into a record's placement and
 * checking words, and sealOptions turns those words back into the nineteen switches that
 * setChecksumFlags maps onto bits 0-17 and 21. currentSealOptions sends the settings through a
 * scratch record, so a new seal uses the same switches sealOptions gives for the stored record.
 * The other functions fill record fields from host facts, derive scan periods, read single flag
 * bits, compare placed versions and list the sealed flags as text.
 */
#include "app/watermark/watermarkInfo.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/ground/mainSettings.h"
#include "host/hostPlatform.h"

namespace {

// The switches in the order of watermark_setChecksumFlags: bits 0-17, then bit 21.
void setBit(PQLIB_CHECKSUMFLAGS* f, int arg, bool on) {
    uint32_t v = pqMath_checksumFlagsValue(*f);
    // A switch index below 18 maps straight to its bit, and index 18 (or any higher) goes to bit
    // 21, so setBit(f, 18, true) sets 1<<21. A bit is only ever set: a false switch leaves it as
    // it was, so the word must be cleared first.
    int bit = arg < 18 ? arg : 21;
    if (on) v |= (1u << bit);
    *f = pqMath_checksumFlagsFromValue(v);
}

// Splits leading "digits.digits..." text into numbers and stops at the first other character:
// "8.01.76" gives {8,1,76}, "8.1x" gives {8,1}, "8." gives {8,0}, and "" or "abc" gives nothing.
std::vector<int> versionFields(const std::string& text) {
    std::vector<int> out;
    int value = 0;
    bool any = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            any = true;
        } else if (c == '.') {
            out.push_back(value);
            value = 0;
            any = false;
        } else {
            break;
        }
    }
    // The last field is pushed when it had digits or when any dot came before it, so a text with
    // no digits and no dot stays empty.
    if (any || !out.empty()) out.push_back(value);
    return out;
}

}  // namespace

void watermark_setCurrentChecksumFlags(PQLIB_CHECKSUMFLAGS* flags) {
    if (!flags) return;
    // A fixed base word. Bits 10 and 11 are added from the configuration, so with both font
    // settings on the value is 0x71|0x400|0x800 = 0xC71.
    uint32_t v = 0x71;
    if (gSettings.cfg.bWatermarksCheckFontNums) v |= 1u << 10;
    if (gSettings.cfg.bWatermarksCheckFontNames) v |= 1u << 11;
    *flags = pqMath_checksumFlagsFromValue(v);
}

void watermark_setCurrentChecksumOptions(PQLIB_CHECKSUMOPTIONS* options) {
    if (!options) return;
    // Zeroed first, so ids past attributeCount and flag bits not set below are 0.
    std::memset(options, 0, sizeof *options);
    int n = gSettings.cfg.iNumClearByAttrib;
    // No configured ids (a count of zero or less) falls back to the single default attribute. A
    // larger count is capped at the table size.
    if (n <= 0) {
        options->attributeIds[0] = WATERMARK_DEFAULT_CLEAR_ATTRIB;
        options->attributeCount = 1;
    } else {
        if (n > PQMATH_MAX_CLEAR_ATTRIBS) n = PQMATH_MAX_CLEAR_ATTRIBS;
        for (int i = 0; i < n; ++i) options->attributeIds[i] = static_cast<uint32_t>(gSettings.cfg.clearByAttrib[i]);
        options->attributeCount = n;
    }
    watermark_setCurrentChecksumFlags(&options->flags);
}

void watermark_setChecksumFlags(PQLIB_CHECKSUMFLAGS* flags, const bool b[19]) {
    // A null flags or switch array leaves flags untouched. Otherwise the result depends only on b,
    // because the word is cleared before the loop.
    if (!flags || !b) return;
    *flags = pqMath_checksumFlagsFromValue(0);
    for (int i = 0; i < 19; ++i) setBit(flags, i, b[i]);
}

void watermark_setChecksumOptions(PQLIB_CHECKSUMOPTIONS* options, const uint32_t* ids, int count, const bool b[19]) {
    if (!options) return;
    std::memset(options, 0, sizeof *options);
    // The cap is applied before the negative check. A negative count or null ids gives an empty
    // list, not an error.
    if (count > PQMATH_MAX_CLEAR_ATTRIBS) count = PQMATH_MAX_CLEAR_ATTRIBS;
    if (count < 0 || !ids) count = 0;
    for (int i = 0; i < count; ++i) options->attributeIds[i] = ids[i];
    options->attributeCount = count;
    watermark_setChecksumFlags(&options->flags, b);
}

void watermarkInfo_sealOptions(const WatermarkInfo& info, PQLIB_CHECKSUMOPTIONS* options) {
    // Switches 0, 1, 2 and 6 are always on for a sealed record, and switches 5, 7, 8, 9 and 12
    // stay off. Switch 4 is inverted: it is on when the record does not checksum the archive bit.
    // Index 18 lands on bit 21 through setBit.
    bool b[19] = {};
    b[0] = b[1] = b[2] = b[6] = true;
    b[3] = watermarkInfo_isChecksumDependencies(info);
    b[4] = !watermarkInfo_isChecksumArchive(info);
    b[10] = watermarkInfo_isChecksumFontNum(info);
    b[11] = watermarkInfo_isChecksumFontName(info);
    b[13] = watermarkInfo_isClearCoords(info);
    b[14] = watermarkInfo_isClearCustomLineStyle(info);
    b[15] = watermarkInfo_isClearCustomLineStyleName(info);
    b[16] = watermarkInfo_isClearSolidHole(info);
    b[17] = watermarkInfo_isDimHdrOnly(info);
    b[18] = watermarkInfo_isClearModTimeOnAllDepLinks(info);
    // The ids come from the record, so a record with clearModifyCount 0 seals with no cleared
    // attributes.
    watermark_setChecksumOptions(options, info.clearModifyAttribs, info.clearModifyCount, b);
}

void watermarkInfo_currentSealOptions(PQLIB_CHECKSUMOPTIONS* options) {
    // The settings are stored into a scratch record and read back with sealOptions. Flags the
    // record cannot hold are dropped, and only the first 63 ids survive.
    WatermarkInfo info;
    PQLIB_CHECKSUMOPTIONS current;
    watermark_setCurrentChecksumOptions(&current);
    waterMarkInfo_build2(&info, current.flags, WatermarkBuildFlags{});
    int n = current.attributeCount < WATERMARK_MAX_STORED_ATTRIBS ? current.attributeCount : WATERMARK_MAX_STORED_ATTRIBS;
    for (int i = 0; i < n; ++i) info.clearModifyAttribs[i] = current.attributeIds[i];
    info.clearModifyCount = n;
    watermarkInfo_sealOptions(info, options);
}

void waterMarkInfo_build1(WatermarkInfo* info, const int32_t* counts, const uint32_t* checksums, int models) {
    // At least one model is needed. Index 0 is the master and the rest are summed: models 3 with
    // counts {10,4,5} give masterElements 10 and refElements 9. The reference checksums add modulo
    // 2^32.
    if (!info || !counts || !checksums || models < 1) return;
    info->masterElements = counts[0];
    info->masterChecksum = checksums[0];
    info->refElements = 0;
    info->refChecksum = 0;
    for (int i = 1; i < models; ++i) {
        info->refElements += counts[i];
        info->refChecksum += checksums[i];
    }
    info->modelCount = static_cast<int16_t>(models);
}

void waterMarkInfo_build2(WatermarkInfo* info, const PQLIB_CHECKSUMFLAGS& f, const WatermarkBuildFlags& b) {
    if (!info) return;
    // The three version bits are always set. Both words are replaced whole, so any bit set before
    // this call, WMPLACE_EXTENDED included, is gone afterwards.
    uint16_t p = WMPLACE_401 | WMPLACE_60403 | WMPLACE_60410;
    if (b.references) p |= WMPLACE_REFERENCES;
    if (b.metadata) p |= WMPLACE_METADATA;
    if (b.signature) p |= WMPLACE_SIGNATURE;
    if (b.transient) p |= WMPLACE_TRANSIENT;
    if (b.trueScale) p |= WMPLACE_TRUESCALE;
    if (b.orphanCount) p |= WMPLACE_ORPHANCOUNT;
    if (b.clipping) p |= WMPLACE_REFCLIPPING;
    if (b.markers) p |= WMPLACE_NOMARKERS;
    // Dependencies and font numbers are stored inverted: the record marks what is not checked, so
    // a flag that is off sets the NO bit.
    if (!f.biMatchDependencies) p |= WMPLACE_NODEPENDENCIES;
    if (f.biDontChecksumArchive) p |= WMPLACE_NOARCHIVE;
    if (b.noRasterFrames) p |= WMPLACE_NORASTERFRAMES;
    if (b.noRaster) p |= WMPLACE_NORASTER;
    info->placementFlags = p;
    uint32_t c = 0;
    if (!f.biMatchFontNum) c |= WMCHECK_NOFONTNUMS;
    if (f.biMatchFontName) c |= WMCHECK_FONTNAMES;
    if (f.biClearCoords) c |= WMCHECK_CLEARCOORDS;
    if (f.biClearCustomLineStyle) c |= WMCHECK_CLEARCUSTOMSTYLE;
    if (f.biClearCustomLineStyleName) c |= WMCHECK_CLEARSTYLENAMES;
    if (f.biClearSolidHole) c |= WMCHECK_CLEARSOLIDHOLE;
    if (f.biDimHdrOnly) c |= WMCHECK_DIMHDRONLY;
    if (f.biClearModTimeOnAllDepLinks) c |= WMCHECK_CLEARMODTIMEDEPS;
    if (b.ignoreGeorefs) c |= WMCHECK_IGNOREGEOREFS;
    if (b.ignoreUndisplayedRefs) c |= WMCHECK_IGNOREUNDISPLAYEDREFS;
    if (b.ignoreClipped) c |= WMCHECK_IGNORECLIPPED;
    if (b.ignoreExtracted) c |= WMCHECK_IGNOREEXTRACTED;
    if (b.ignoreHidden) c |= WMCHECK_IGNOREHIDDEN;
    info->checkingFlags = c;
}

void watermarkInfo_buildExtraInfo(WatermarkInfo* info, const std::string& userName, const std::string& description,
                                  uint32_t placedTime) {
    if (!info) return;
    // changedTime 0 and status VALID mark a fresh record.
    info->version = WATERMARK_VERSION;
    info->userName = userName;
    info->description = description;
    info->placedTime = placedTime;
    info->changedTime = 0;
    info->status = WATERMARK_STATUS_VALID;
    std::string computer;
    // When the name cannot be read, computerName keeps its previous value.
    if (hostPlatform_computerName(&computer) == 0) info->computerName = computer;
    info->placedVersion = WATERMARK_PLACED_VERSION;
    info->nestDepth = WATERMARK_NEST_ALL;
    int numbers[4] = {};
    hostPlatform_versionNumbers(numbers);
    // Each host version number is narrowed to 16 bits.
    for (int i = 0; i < 4; ++i) info->hostVersion[i] = static_cast<uint16_t>(numbers[i]);
    info->hostFormat = WATERMARK_HOST_FORMAT;
    info->hostFormatName = hostPlatform_designFormatName();
    // Mode 255 has no case in setScanPeriod, so scanPeriod ends up all zero.
    info->oldScanMode = 255;
    watermarkInfo_setScanPeriod(info, 255);
}

void watermarkInfo_setScanPeriod(WatermarkInfo* info, uint8_t mode) {
    if (!info) return;
    uint8_t* s = info->scanPeriod;
    // s[0] is set first, and every listed mode keeps it. Modes 3, 4 and anything above 8 fall to
    // default and leave all eight bytes 0. Mode 6 gives {1,0,1,0,1,0,0,0}.
    std::memset(s, 0, 8);
    s[0] = 1;
    switch (mode) {
    case 0: break;
    case 1: s[1] = s[2] = 1; break;
    case 2: s[2] = 1; break;
    case 5:
    case 7: s[4] = 1; break;
    case 6:
    case 8: s[2] = s[4] = 1; break;
    default: s[0] = 0; break;
    }
}

// The NO bits read inverted: a clear bit means the item is checked.
bool watermarkInfo_isChecksumArchive(const WatermarkInfo& i) { return !(i.placementFlags & WMPLACE_NOARCHIVE); }
bool watermarkInfo_isChecksumDependencies(const WatermarkInfo& i) { return !(i.placementFlags & WMPLACE_NODEPENDENCIES); }
bool watermarkInfo_isChecksumFontName(const WatermarkInfo& i) { return i.checkingFlags & WMCHECK_FONTNAMES; }
bool watermarkInfo_isChecksumFontNum(const WatermarkInfo& i) { return !(i.checkingFlags & WMCHECK_NOFONTNUMS); }
bool watermarkInfo_isChecksumMarkers(const WatermarkInfo& i) {
    // Markers of other users are left out only by records that know the bit.
    return !((i.placementFlags & WMPLACE_60410) && (i.placementFlags & WMPLACE_NOMARKERS));
}
bool watermarkInfo_isChecksumRasterAttachments(const WatermarkInfo& i) { return !(i.placementFlags & WMPLACE_NORASTER); }
bool watermarkInfo_isChecksumRasterFrames(const WatermarkInfo& i) { return !(i.placementFlags & WMPLACE_NORASTERFRAMES); }
bool watermarkInfo_isClearCoords(const WatermarkInfo& i) { return i.checkingFlags & WMCHECK_CLEARCOORDS; }
bool watermarkInfo_isClearCustomLineStyle(const WatermarkInfo& i) { return i.checkingFlags & WMCHECK_CLEARCUSTOMSTYLE; }
bool watermarkInfo_isClearCustomLineStyleName(const WatermarkInfo& i) { return i.checkingFlags & WMCHECK_CLEARSTYLENAMES; }
bool watermarkInfo_isClearModTimeOnAllDepLinks(const WatermarkInfo& i) { return i.checkingFlags & WMCHECK_CLEARMODTIMEDEPS; }
bool watermarkInfo_isClearSolidHole(const WatermarkInfo& i) { return i.checkingFlags & WMCHECK_CLEARSOLIDHOLE; }
// Orphan components are counted only in records with the 4.01 additions. Even then, the record
// must ask for it, or be valid with its element hash read.
bool watermarkInfo_isCountOrphanCellComps(const WatermarkInfo& i) {
    return (i.placementFlags & WMPLACE_401) &&
           ((i.placementFlags & WMPLACE_ORPHANCOUNT) || (i.status == WATERMARK_STATUS_VALID && i.elementHashRead));
}
bool watermarkInfo_isDimHdrOnly(const WatermarkInfo& i) { return i.checkingFlags & WMCHECK_DIMHDRONLY; }
bool watermarkInfo_isIgnoreClipped(const WatermarkInfo& i) { return i.checkingFlags & WMCHECK_IGNORECLIPPED; }
bool watermarkInfo_isIgnoreExtractedModels(const WatermarkInfo& i) { return i.checkingFlags & WMCHECK_IGNOREEXTRACTED; }
bool watermarkInfo_isIgnoreGeorefs(const WatermarkInfo& i) { return i.checkingFlags & WMCHECK_IGNOREGEOREFS; }
bool watermarkInfo_isIgnoreHiddenModels(const WatermarkInfo& i) { return i.checkingFlags & WMCHECK_IGNOREHIDDEN; }
bool watermarkInfo_isCheckUndisplayedRefs(const WatermarkInfo& i) { return !(i.checkingFlags & WMCHECK_IGNOREUNDISPLAYEDREFS); }
bool watermarkInfo_isSetValid(const WatermarkInfo& i) { return i.status == WATERMARK_STATUS_VALID; }
bool watermark_isDigitalSignature(const WatermarkInfo& i) { return i.placementFlags & WMPLACE_SIGNATURE; }
bool watermark_isTransient(const WatermarkInfo& i) { return i.placementFlags & WMPLACE_TRANSIENT; }
// Valid (1) maps to 4, and other statuses pass through unchanged, so CHANGED stays 2 and INVALID
// stays 0.
int watermark_getCrossType(const WatermarkInfo& i) { return i.status == WATERMARK_STATUS_VALID ? 4 : i.status; }

// Fields beyond the third are ignored and missing ones count as 0, so "8.01" equals "8.1.0".
// "8.01.76" against "8.1.80" comparing 76 < 80 gives true. A side that does not parse makes the
// result true.
bool watermark_isVersionEqualOrLower(const WatermarkInfo& i, const std::string& version) {
    std::vector<int> a = versionFields(i.placedVersion), b = versionFields(version);
    if (a.empty() || b.empty()) return true;
    for (size_t k = 0; k < 3; ++k) {
        int x = k < a.size() ? a[k] : 0, y = k < b.size() ? b[k] : 0;
        if (x != y) return x < y;
    }
    return true;
}

std::string watermarkInfo_flagLines(const WatermarkInfo& i) {
    PQLIB_CHECKSUMOPTIONS o;
    // Lists the flags the record would be sealed with, as rebuilt by sealOptions, not its stored
    // words.
    watermarkInfo_sealOptions(i, &o);
    static const char* names[23] = {"biMatchLevel", "biMatchUnique", "biMatchModifyDate", "biMatchDependencies",
                                    "biDontChecksumArchive", "biFullTextLength", "biMatchLocked",
                                    "biMatchBSplineLevel", "biIgnoreTags", "biMatchEDFCount", "biMatchFontNum",
                                    "biMatchFontName", "biClearSymbology", "biClearCoords", "biClearCustomLineStyle",
                                    "biClearCustomLineStyleName", "biClearSolidHole", "biDimHdrOnly",
                                    "biClearHighColour", "biMatchRGBColour", "biClearEDFColour",
                                    "biClearModTimeOnAllDepLinks", "biClearItemTypeText"};
    uint32_t v = pqMath_checksumFlagsValue(o.flags);
    std::string out;
    // One line for each bit 0-22 in order, as "value,name" with value 0 or 1. A sealed record
    // always prints "1,biMatchLevel" first, because switch 0 is always on.
    for (int bit = 0; bit < 23; ++bit) {
        char line[64];
        std::snprintf(line, sizeof line, "%d,%s", (v >> bit) & 1u, names[bit]);
        out += line;
        out += '\n';
    }
    return out;
}
