// The watermark record in memory (WatermarkInfo), the marker-cell record (MarkerInfo), their
// flag words, the checksum switches a watermark is sealed and verified with, and the accessors
// that read a record's flags.  This module owns the meaning of every stored field and flag bit;
// the linkage bytes that carry them are watermarkUserData's.  Records are plain values owned by
// their caller; nothing is kept between calls.
#pragma once

#include <cstdint>
#include <string>

#include "host/hostElm.h"
#include "pqlib/pqMathElement.h"

struct HostModelRef;

constexpr uint32_t WATERMARK_VERSION = 421;  // record version of new watermarks
constexpr const char* WATERMARK_PLACED_VERSION = "8.01.76";
constexpr uint32_t WATERMARK_NEST_ALL = 0xFFFFFFFFu;
constexpr uint32_t WATERMARK_HOST_FORMAT = 0x0A00;
constexpr uint32_t WATERMARK_DEFAULT_CLEAR_ATTRIB = 22224;
constexpr int WATERMARK_MAX_STORED_ATTRIBS = 63;  // building keeps at most 63 ids

// Status values.
constexpr uint16_t WATERMARK_STATUS_INVALID = 0;
constexpr uint16_t WATERMARK_STATUS_VALID = 1;
constexpr uint16_t WATERMARK_STATUS_CHANGED = 2;  // modified, tampered or expired
constexpr uint16_t WATERMARK_STATUS_CONFORM = 4;  // conformance errors

// Text limits of the stored fields, in bytes of the terminated string.
constexpr size_t WATERMARK_USERNAME_MAX = 64;
constexpr size_t WATERMARK_DESCRIPTION_MAX = 256;
constexpr size_t WATERMARK_COMPUTER_MAX = 32;
constexpr size_t WATERMARK_EXCLUDEDCELLS_MAX = 255;
constexpr size_t WATERMARK_VERSIONTEXT_MAX = 32;
constexpr size_t WATERMARK_DICTIONARIES_MAX = 256;
constexpr size_t WATERMARK_LIST_MAX = 512;

// placementFlags bits.
constexpr uint16_t WMPLACE_401 = 0x0001;            // record has 4.01.00 additions
constexpr uint16_t WMPLACE_REFERENCES = 0x0002;     // reference file elements are checked
constexpr uint16_t WMPLACE_METADATA = 0x0004;       // design file metadata is checked
constexpr uint16_t WMPLACE_SIGNATURE = 0x0008;      // a digital signature
constexpr uint16_t WMPLACE_TRANSIENT = 0x0010;      // a transient element
constexpr uint16_t WMPLACE_TRUESCALE = 0x0020;      // placed at true scale
constexpr uint16_t WMPLACE_REFCLIPPING = 0x0040;    // reference clipping is used
constexpr uint16_t WMPLACE_ORPHANCOUNT = 0x0080;    // orphan cell components are counted
constexpr uint16_t WMPLACE_NOMARKERS = 0x0100;      // markers of other users left out (with 6.04.10)
constexpr uint16_t WMPLACE_60403 = 0x0200;          // record has 6.04.03 additions
constexpr uint16_t WMPLACE_60410 = 0x0400;          // record has 6.04.10 additions
constexpr uint16_t WMPLACE_NODEPENDENCIES = 0x0800; // dependency linkages are NOT checked
constexpr uint16_t WMPLACE_NOARCHIVE = 0x1000;      // the archive bit is NOT checked
constexpr uint16_t WMPLACE_NORASTERFRAMES = 0x2000; // raster frames are NOT checked
constexpr uint16_t WMPLACE_NORASTER = 0x4000;       // raster attachments are NOT checked
// This program's extended seal: the record carries the digest of all its stored bytes (record
// 25), and the seal covers the stored tables too (each reference attachment's record when
// references are checked; units, levels, colours and styles when metadata is checked).  The bit
// lies in a field the block digest covers, so dropping record 25 cannot pass for a record that
// never had one.  Readers that do not know the bit ignore it.
constexpr uint16_t WMPLACE_EXTENDED = 0x8000;

// checkingFlags bits.
constexpr uint32_t WMCHECK_NOFONTNUMS = 0x0001;
constexpr uint32_t WMCHECK_FONTNAMES = 0x0002;
constexpr uint32_t WMCHECK_CLEARCOORDS = 0x0004;
constexpr uint32_t WMCHECK_CLEARCUSTOMSTYLE = 0x0008;
constexpr uint32_t WMCHECK_IGNOREGEOREFS = 0x0010;
constexpr uint32_t WMCHECK_IGNOREUNDISPLAYEDREFS = 0x0020;
constexpr uint32_t WMCHECK_CLEARSTYLENAMES = 0x0040;
constexpr uint32_t WMCHECK_IGNORECLIPPED = 0x0080;
constexpr uint32_t WMCHECK_IGNOREEXTRACTED = 0x0100;
constexpr uint32_t WMCHECK_IGNOREHIDDEN = 0x0200;
constexpr uint32_t WMCHECK_CLEARSOLIDHOLE = 0x0400;
constexpr uint32_t WMCHECK_DIMHDRONLY = 0x0800;
constexpr uint32_t WMCHECK_CLEARMODTIMEDEPS = 0x1000;

struct WatermarkInfo {
    // ---- stored ----
    uint32_t version = 0;
    int32_t masterElements = 0;
    uint32_t masterChecksum = 0;
    uint32_t placedTime = 0;   // seconds since 1970 UTC
    uint32_t changedTime = 0;  // date of invalidation
    uint32_t expiryTime = 0;   // 0: no expiry
    uint32_t scanStart = 0, scanEnd = 0;
    uint8_t oldScanMode = 0;
    uint8_t scanPeriod[8] = {};
    std::string userName;       // up to 63 bytes
    std::string description;    // up to 255 bytes
    uint16_t status = 0;
    uint16_t placementFlags = 0;
    int16_t modelCount = 0;
    int32_t refElements = 0;
    std::string computerName;   // up to 31 bytes
    std::string excludedCells;  // up to 254 bytes
    uint32_t refChecksum = 0;
    uint32_t legacyCrc = 0;     // the word after refChecksum: 0, or a legacy record's CRC
    uint8_t digestKind = 0;
    uint8_t digestLength = 0;
    uint8_t digest[255] = {};
    std::string dictionaries;
    uint32_t checkingFlags = 0;
    std::string placedVersion;
    uint32_t nestDepth = 0;
    uint16_t hostVersion[4] = {};
    uint32_t hostFormat = 0;
    std::string hostFormatName;
    std::string exclusionLevels, ignoredLevels, ignoredRefFiles;
    uint32_t clearModifyAttribs[PQMATH_MAX_CLEAR_ATTRIBS] = {};
    int32_t clearModifyCount = 0;
    // The element hash of the cell (record 19).
    uint8_t elementHashKind = 0, elementHashLength = 0;
    uint8_t elementHash[255] = {};
    // The digest of every stored byte of the record (record 25): SHA-256.
    bool fullDigestPresent = false;
    uint8_t fullDigest[32] = {};

    // The office signature (record 26): an Ed25519 signature by the office key over the SHA-256
    // of everything the seal covers (see watermarkSignature).
    bool officePresent = false;
    uint8_t officeKind = 0;
    uint8_t officeFingerprint[32] = {};  // SHA-256 of the signing key's public key
    uint8_t officeContent[32] = {};      // the SHA-256 that was signed
    uint8_t officeSignature[64] = {};

    // ---- run-time, never stored ----
    std::string fileName, cellName;
    uint32_t filePos = 0;
    HostModelRef* model = nullptr;
    HostPoint origin, point2;
    int extractedModels = 0, hiddenModels = 0;
    bool elementHashRead = false;
    bool tampered = false;
    bool internalDataChanged = false;
    bool fullDigestFailed = false;  // record 25 did not match, or is missing though the record says it has one
    bool legacyDigest = false;      // record 15 holds its words big-endian, as this program's earlier builds wrote
};

// The marker record: four texts (32, 64, 128 and 64 bytes) and a flag word.
struct MarkerInfo {
    std::string text1, text2, text3, text4;
    uint16_t flags = 1;
    std::string fileName;
    uint32_t filePos = 0;
    HostModelRef* model = nullptr;
    HostPoint origin, point2;
};

// ---- checksum switches ----

// Flags 0x71, plus font numbers and names as the configuration says.
void watermark_setCurrentChecksumFlags(PQLIB_CHECKSUMFLAGS* flags);
// Zeroes options, copies the configured attribute ids (22224 alone when none is configured) and
// sets the current flags.
void watermark_setCurrentChecksumOptions(PQLIB_CHECKSUMOPTIONS* options);
// Clears flags and sets bits 0-17 and 21 from the nineteen switches in order.
void watermark_setChecksumFlags(PQLIB_CHECKSUMFLAGS* flags, const bool b[19]);
// Zeroes options, copies count ids (at most 64) and sets the flags from the switches.
void watermark_setChecksumOptions(PQLIB_CHECKSUMOPTIONS* options, const uint32_t* ids, int count, const bool b[19]);
// The switches a model is sealed and verified with under this record.
void watermarkInfo_sealOptions(const WatermarkInfo& info, PQLIB_CHECKSUMOPTIONS* options);
// The switches for a new watermark from the current settings.
void watermarkInfo_currentSealOptions(PQLIB_CHECKSUMOPTIONS* options);

// ---- building ----

// Counts and checksums: index 0 the master, then the references in slot order.
void waterMarkInfo_build1(WatermarkInfo* info, const int32_t* counts, const uint32_t* checksums, int models);
// The placement and checking flags (see the constants above).
struct WatermarkBuildFlags {
    bool references = false, metadata = false, signature = false, transient = false, trueScale = false,
         orphanCount = false, clipping = false, markers = false;
    bool noRasterFrames = false, noRaster = false;
    bool ignoreGeorefs = false, ignoreUndisplayedRefs = false, ignoreClipped = false, ignoreExtracted = false,
         ignoreHidden = false;
};
void waterMarkInfo_build2(WatermarkInfo* info, const PQLIB_CHECKSUMFLAGS& flags, const WatermarkBuildFlags& b);
// Fills a fresh record of version 421 with the user, computer, times and host facts.
void watermarkInfo_buildExtraInfo(WatermarkInfo* info, const std::string& userName, const std::string& description,
                                  uint32_t placedTime);
// The scan period bytes derived from a legacy scan mode.
void watermarkInfo_setScanPeriod(WatermarkInfo* info, uint8_t oldScanMode);

// ---- accessors ----
bool watermarkInfo_isChecksumArchive(const WatermarkInfo& i);
bool watermarkInfo_isChecksumDependencies(const WatermarkInfo& i);
bool watermarkInfo_isChecksumFontName(const WatermarkInfo& i);
bool watermarkInfo_isChecksumFontNum(const WatermarkInfo& i);
bool watermarkInfo_isChecksumMarkers(const WatermarkInfo& i);
bool watermarkInfo_isChecksumRasterAttachments(const WatermarkInfo& i);
bool watermarkInfo_isChecksumRasterFrames(const WatermarkInfo& i);
bool watermarkInfo_isClearCoords(const WatermarkInfo& i);
bool watermarkInfo_isClearCustomLineStyle(const WatermarkInfo& i);
bool watermarkInfo_isClearCustomLineStyleName(const WatermarkInfo& i);
bool watermarkInfo_isClearModTimeOnAllDepLinks(const WatermarkInfo& i);
bool watermarkInfo_isClearSolidHole(const WatermarkInfo& i);
bool watermarkInfo_isCountOrphanCellComps(const WatermarkInfo& i);
bool watermarkInfo_isDimHdrOnly(const WatermarkInfo& i);
bool watermarkInfo_isIgnoreClipped(const WatermarkInfo& i);
bool watermarkInfo_isIgnoreExtractedModels(const WatermarkInfo& i);
bool watermarkInfo_isIgnoreGeorefs(const WatermarkInfo& i);
bool watermarkInfo_isIgnoreHiddenModels(const WatermarkInfo& i);
bool watermarkInfo_isCheckUndisplayedRefs(const WatermarkInfo& i);
bool watermarkInfo_isSetValid(const WatermarkInfo& i);
bool watermark_isDigitalSignature(const WatermarkInfo& i);
bool watermark_isTransient(const WatermarkInfo& i);
// 4 when valid, else the status.
int watermark_getCrossType(const WatermarkInfo& i);
// Whether placedVersion is at most version ("major.minor.patch", compared field by field as
// numbers); true when either is missing.
bool watermark_isVersionEqualOrLower(const WatermarkInfo& i, const std::string& version);

// The flag table as "%d,%s" lines (bit number and field name) for the flags the record has set.
std::string watermarkInfo_flagLines(const WatermarkInfo& i);
