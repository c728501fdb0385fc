// The element checksum: one element record, normalised by the checksum switches, folded into a
// running CRC-32 or block digest; a descriptor walk over an element and its components; and the
// level-name checksum of a cell's components.  Watermarks seal models with it and the
// cell-library cache compares cells with their library definitions through it, so the bytes that
// enter the checksum must never change: stored seals depend on them.
//
// The element is copied into a fixed, zero-filled work area of HOST_ELM_MAX_BYTES and changed
// there; the caller's bytes are never touched.  Nothing is kept between calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct HostElmDescr;
struct HostModelRef;

// The checksum switches (a 32-bit word, bit 0 least significant).
struct PQLIB_CHECKSUMFLAGS {
    uint32_t biMatchLevel : 1;                 // 0 the level stays (else cleared)
    uint32_t biMatchUnique : 1;                // 1 element id stays (else id, time, size cleared)
    uint32_t biMatchModifyDate : 1;            // 2 with biMatchUnique, the modification time stays
    uint32_t biMatchDependencies : 1;          // 3 dependent elements are checksummed whole
    uint32_t biDontChecksumArchive : 1;        // 4 bits 0-9 of the header flags are cleared
    uint32_t biFullTextLength : 1;             // 5 text uses its full stored size
    uint32_t biMatchLocked : 1;                // 6 the locked bit stays
    uint32_t biMatchBSplineLevel : 1;          // 7 the level of B-spline knots (26) stays
    uint32_t biIgnoreTags : 1;                 // 8 tags contribute nothing without geometry
    uint32_t biMatchEDFCount : 1;              // 9 the summed enter-data-field length enters
    uint32_t biMatchFontNum : 1;               // 10 font numbers stay (else 0)
    uint32_t biMatchFontName : 1;              // 11 the font name enters the extra text
    uint32_t biClearSymbology : 1;             // 12 style, weight and colour are cleared
    uint32_t biClearCoords : 1;                // 13 geometry-free: coordinates cleared by type
    uint32_t biClearCustomLineStyle : 1;       // 14 a custom style number becomes -1
    uint32_t biClearCustomLineStyleName : 1;   // 15 with 14, the style name is left out
    uint32_t biClearSolidHole : 1;             // 16 the hole bit is cleared
    uint32_t biDimHdrOnly : 1;                 // 17 dimensions: the 104-byte header only
    uint32_t biClearHighColour : 1;            // 18 a true colour is cleared
    uint32_t biMatchRGBColour : 1;             // 19 with 18, the colour's RGB text enters
    uint32_t biClearEDFColour : 1;             // 20 colour of text with data fields is cleared
    uint32_t biClearModTimeOnAllDepLinks : 1;  // 21 dependency by the attribute-id list
    uint32_t biClearItemTypeText : 1;          // 22 carried; no effect here
    uint32_t biUnused : 9;
};
static_assert(sizeof(PQLIB_CHECKSUMFLAGS) == 4);

constexpr int PQMATH_MAX_CLEAR_ATTRIBS = 64;

struct PQLIB_CHECKSUMOPTIONS {
    PQLIB_CHECKSUMFLAGS flags;
    uint32_t attributeIds[PQMATH_MAX_CLEAR_ATTRIBS];  // linkage ids that mark dependent elements
    int32_t attributeCount;                           // ids in use, 0-64
};

// The flags word as a number and back.
uint32_t pqMath_checksumFlagsValue(const PQLIB_CHECKSUMFLAGS& flags);
PQLIB_CHECKSUMFLAGS pqMath_checksumFlagsFromValue(uint32_t value);

// Digest kinds.
constexpr int PQMATH_DIGEST_CRC32 = 0;  // checksum: one 32-bit word
constexpr int PQMATH_DIGEST_BLOCK = 1;  // checksum: five 32-bit words (block digest)

// Folds one element record (elementBytes at element, a checked record) into checksum after
// normalising a copy of it: full mode with withGeometry, else geometry-free mode.  model names
// fonts and custom line styles for the extra text (null: they are left out).  hashLog, when
// given, receives one trace line per element.  Returns PQLIB_SUCCESS, or PQLIB_ERROR when the
// element, the checksum or the options are missing or the record is shorter than its header.
int pqMath_addCheckSumForElement(const uint8_t* element, size_t elementBytes, uint32_t* checksum, bool withGeometry,
                                 const PQLIB_CHECKSUMOPTIONS* options, int digestKind, HostModelRef* model,
                                 std::string* hashLog);
// Every record of a descriptor: a cell header is not checksummed itself; without geometry the
// components of a point cell are checksummed with biClearSymbology added.
int pqMath_addCheckSumForElmDescr(const HostElmDescr* descr, HostModelRef* model, bool withGeometry, uint32_t* checksum,
                                  const PQLIB_CHECKSUMOPTIONS* options, int digestKind, std::string* hashLog);
// CRC-32 over the level names (UTF-16 bytes) of every graphic record of a descriptor other than
// the cell header and B-spline knots (26), in order; level names through model (the element's
// level id as text when the model does not know it).
int pqMath_addChecksumForCellLevels(const HostElmDescr* descr, HostModelRef* model, uint32_t* checksum);
// The same with the level names from a lookup (a cell library's own level table).
int pqMath_addChecksumForCellLevelsExt(const HostElmDescr* descr, const std::function<std::string(uint32_t)>& levelName,
                                       uint32_t* checksum);
