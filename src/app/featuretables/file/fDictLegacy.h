// The fixed-size feature records of dictionary files of formats 2 and 3.  Before rows became
// text lines, a dictionary file held after its counters one binary record per feature, all of
// the size the first counter gives.  This module owns the byte layouts of those records and
// turns one record into the columns of a row (FTMIO_COLUMNS), so that a record becomes a
// feature through the same column reader as the text rows (ftmIO_copyFeatureFromDB): there is
// one reader of criteria, not two.
//
// All numbers are little-endian.  A text field holds 8-bit text in the file's code page, padded
// with NUL bytes; a text that fills its field has no NUL and ends with the field.  The criteria
// are kept in the text encodings of the row columns (Match_Types, ElmType_Info, Extra_Info and
// the keyin text, ftmIORow.h).
//
// Current record, 27312 bytes:
//   offset  size   field
//        0     32  links: next, previous, first child, parent (four 64-bit slots; bytes of the
//                  writer's memory, ignored on reading, written as zeros)
//       32      4  flags (unsigned)
//       36      4  id (unsigned)
//       40      4  parent id (unsigned; 0 at top level)
//       44      4  type (signed): the row's Type (element type; -feature type for types 4, 7-10;
//                  0 for a group; -5 for a separator)
//       48      4  Special_Flags word (unsigned)
//       52    256  name
//      308    256  description
//      564    512  Match_Types text
//     1076   4096  ElmType_Info text
//     5172  13948  Extra_Info text (the rest of the criteria block but the keyin)
//    19120   8192  keyin text
//
// Earlier revisions, with 32-bit links and shorter text areas; each revision extends the one
// before it:
//   1968 bytes:
//        0     16  links (four 32-bit slots, ignored)
//       16      4  flags
//       20      4  id
//       24      4  parent id
//       28      4  type
//       32     64  name
//       96    128  description
//      224    128  Match_Types text
//      352    256  Extra_Info text
//      608   1360  keyin text
//                  (no toggle word: read as a row without Special_Flags; no ElmType_Info)
//   1976 bytes: the 1968-byte record, then
//     1968      4  Special_Flags word
//     1972      4  padding to a multiple of 8 bytes (ignored)
//   2232 bytes: the 1976-byte record, then
//     1976    256  ElmType_Info text
//
// Files are always written in format 4; fDictLegacy_writeRecord exists so that records of every
// revision can be built for checking the reader, and nothing else in the product calls it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/featuretables/featureRecord.h"
#include "app/featuretables/file/ftmIORow.h"
#include "app/featuretables/ftmIO.h"

constexpr uint32_t FDICTLEGACY_SIZE_CURRENT = 27312;
constexpr uint32_t FDICTLEGACY_SIZE_1968 = 1968;
constexpr uint32_t FDICTLEGACY_SIZE_1976 = 1976;
constexpr uint32_t FDICTLEGACY_SIZE_2232 = 2232;

// True for the record sizes above.
bool fDictLegacy_isKnownSize(uint32_t recordSize);

// The columns of one row from one record (the record's size picks its layout).  Fields that the
// revision does not have are absent from the columns.  PQLIB_ERROR, with *error saying why, for
// a record of no known size.
int fDictLegacy_recordColumns(std::string_view recordBytes, FTMIO_COLUMNS* columnsOut, std::string* error);

// Builds a feature from one record through ftmIO_copyFeatureFromDB: record->flags, record->id
// and record->parentId come from the record, *parentIdOut gets its parent id, and the keyin text
// is regenerated from the criteria.  Numbers in host keyins written with fromDecimal are read
// with toDecimal.  PQLIB_ERROR, with *error saying why, for a record of no known size or one
// whose fields cannot be read.
int fDictLegacy_readRecord(std::string_view recordBytes, PQLIB_SYMBOLOGYFEATURE* record, uint32_t* parentIdOut,
                           char fromDecimal, char toDecimal, std::string* error);

// Appends the record of recordSize bytes of the feature (with the given id and parent id) to
// out.  PQLIB_ERROR, out unchanged and *error naming the field, for an unknown size or a text
// that does not fit its field in that revision.
int fDictLegacy_writeRecord(const PQLIB_SYMBOLOGYFEATURE* feature, uint32_t id, uint32_t parentId, uint32_t recordSize,
                            std::string& out, std::string* error);
