// The user-data linkages that carry a watermark or marker record on its cell: building each
// sub-type, parsing them back (with the length rules, required versions and legacy forms of
// older records), the tamper digests that seal the record, and reading or stripping the
// linkages of a cell in a model.  This module owns the stored bytes; the meaning of the fields
// is watermarkInfo's.  Linkage buffers are values owned by the caller; nothing is kept.
//
// Linkage layout: word 0 the user-data bit 0x1000 and the word count ((bytes + 5) / 2 of the
// header and payload), word 1 the signature 20223, word 2 the sub-type, word 3 the tag, then the
// payload (pqByteBuffer encodings, strings as UTF-8 with a terminating zero), zero padding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/watermark/watermarkInfo.h"
#include "pqlib/pqDataBuffer.h"

struct HostModelRef;

constexpr uint16_t WATERMARK_SIGNATURE = 20223;  // the application's signature (0x4EFF)
constexpr uint16_t WATERMARK_LEGACY_ID = 20227;  // records of early versions (0x4F03)

// Sub-types and the tags written for them.
constexpr uint16_t WMUD_MAIN = 13, WMUD_MAIN_TAG = 421;
constexpr uint16_t WMUD_DICT = 14, WMUD_DICT_TAG = 422;
constexpr uint16_t WMUD_DIGEST = 15, WMUD_DIGEST_TAG = 421;
constexpr uint16_t WMUD_MARKER = 16, WMUD_MARKER_TAG = 421;
constexpr uint16_t WMUD_ELMHASH = 19, WMUD_ELMHASH_TAG = 556;
constexpr uint16_t WMUD_EXTRA = 20, WMUD_EXTRA_TAG = 60413;
constexpr uint16_t WMUD_EXCLLEVELS = 21, WMUD_EXCLLEVELS_TAG = 60504;
constexpr uint16_t WMUD_IGNLEVELS = 22, WMUD_IGNLEVELS_TAG = 7020;
constexpr uint16_t WMUD_IGNREFS = 23, WMUD_IGNREFS_TAG = 7125;
constexpr uint16_t WMUD_CLEARATTRIBS = 24, WMUD_CLEARATTRIBS_TAG = 8147;
// The digest of every stored byte of the record: SHA-256 over the other watermark linkages of
// the cell, in order.  Readers that do not know the sub-type skip it, so records that carry it
// still read (and verify their block digest) everywhere.
constexpr uint16_t WMUD_FULLDIGEST = 25, WMUD_FULLDIGEST_TAG = 8176;

// The office signature: the key's fingerprint, the SHA-256 of what the seal covers and the
// key's Ed25519 signature of it.  Other installations skip the sub-type.  Record 25 covers it.
constexpr uint16_t WMUD_OFFICESIG = 26, WMUD_OFFICESIG_TAG = 8201;
constexpr uint8_t WATERMARK_OFFICESIG_ED25519 = 1;

constexpr uint8_t WATERMARK_DIGEST_BLOCK = 1;    // the block digest of the record's text, 20 bytes
constexpr uint8_t WATERMARK_DIGEST_SHA256 = 2;   // SHA-256 of every stored byte, 32 bytes

// What parsing found, beyond the fields.
struct WatermarkParseState {
    uint32_t requiredVersion = 0;  // the version a reader needs for the records met
    bool mainRead = false;         // record 13 or a legacy record was read
    bool mainFailed = false, digestFailed = false, dictFailed = false;
    bool markerRead = false;
    bool digestRead = false;       // a block digest record was read
    bool elementHashRead = false;
    std::vector<std::string> errors;    // "ERROR: Unsupported watermark type version ..." texts
    std::vector<bool> errorsToCentre;   // per error: message centre (true) or error log
};

// Builders: one linkage each into linkage.  PQLIB_ERROR when an argument is missing or a text
// is too long for a linkage.
int watermarkUserData_build(const WatermarkInfo* info, std::vector<uint8_t>* linkage);
int watermarkUserData_buildDictVersion(const WatermarkInfo* info, std::vector<uint8_t>* linkage);
int watermarkUserData_buildEncryption(const WatermarkInfo* info, std::vector<uint8_t>* linkage);
int watermarkUserData_buildWMElmDHash(const WatermarkInfo* info, std::vector<uint8_t>* linkage);
int watermarkUserData_buildExtra(const WatermarkInfo* info, std::vector<uint8_t>* linkage);
int watermarkUserData_buildExclusionLevels(const WatermarkInfo* info, std::vector<uint8_t>* linkage);
int watermarkUserData_buildIgnoredLevels(const WatermarkInfo* info, std::vector<uint8_t>* linkage);
int watermarkUserData_buildIgnoredRefFiles(const WatermarkInfo* info, std::vector<uint8_t>* linkage);
int watermarkUserData_buildClearModifyAttribs(const WatermarkInfo* info, std::vector<uint8_t>* linkage);
int watermarkUserData_buildFullDigest(const WatermarkInfo* info, std::vector<uint8_t>* linkage);
int watermarkUserData_buildOfficeSignature(const WatermarkInfo* info, std::vector<uint8_t>* linkage);

// Records 13, 14, 15, 20, 21, 22, 23 and 24 of a record, in that order, always in the current
// layout (info becomes version 421 without a legacy CRC).  The block digest is computed here
// (digestKind 1, length 20).
int watermarkUserData_buildRecords(WatermarkInfo* info, std::vector<std::vector<uint8_t>>* out);

// Parses one linkage (its whole bytes) into info or marker.  Linkages of other applications are
// ignored.  Never reads outside the bytes given.
void watermarkUserData_parseLinkage(const uint8_t* bytes, size_t n, WatermarkInfo* info, MarkerInfo* marker,
                                    WatermarkParseState* state);
// Parses every linkage of a cell, then checks the digests: a block digest that does not match
// the record, or a full digest that does not match the stored bytes, sets tampered and
// internalDataChanged.  Returns PQLIB_SUCCESS when a main record was read (and, for versions
// above 420, the main, digest and dictionary records read without failure).
int watermarkUserData_parseLinkages(const std::vector<std::vector<uint8_t>>& linkages, WatermarkInfo* info,
                                    MarkerInfo* marker, WatermarkParseState* state);

// Reads the cell at a file position of a model and parses its linkages; fills the run-time
// fields (cell name, origin, modification time as changedTime before record 20).  When the cell
// carries an element hash (record 19), elementHashResult receives 0 when it matches, 1 when not
// (the record is then marked tampered), and -1 when there is none.  PQLIB_SUCCESS when a main
// record was read.
int watermarkUserData_readLinkages(uint32_t filePos, WatermarkInfo* info, MarkerInfo* marker, uint32_t* requiredVersion,
                                   HostModelRef* model, int* elementHashResult);

// Whether a linkage belongs to a watermark or marker record.
bool watermarkUserData_isOurLinkage(const std::vector<uint8_t>& linkage);
// The sub-type of one of our linkages (0 for others).
uint16_t watermarkUserData_subType(const std::vector<uint8_t>& linkage);
// Removes every linkage with id 20223 or 20227 from the list.
void watermarkUserData_strip(std::vector<std::vector<uint8_t>>* linkages);
// Deletes those linkages from the cell at a file position and rewrites it.
int watermarkUserData_removeAll(HostModelRef* model, uint32_t filePos, std::string* err);

// The text the block digest is taken over.
std::string watermarkUserData_digestText(const WatermarkInfo& info);
// The tamper digest: the block digest of the record's text (20 bytes: its five 32-bit words
// little-endian, as the host holds them).  Reading also accepts the words big-endian, as this
// program's earlier builds stored them, and marks the record legacyDigest.
int watermarkUserData_encodeWatermarkInfo(uint8_t digest[20], const WatermarkInfo* info, uint32_t version);
// SHA-256 over the whole bytes of every watermark linkage of the list except a full-digest
// record, in order.
int watermarkUserData_fullDigest(const std::vector<std::vector<uint8_t>>& linkages, uint8_t digest[32]);

// Header and payload into one linkage, padded as the host's linkage size makes it.
int watermarkUserData_finish(uint16_t subType, uint16_t tag, const PQLIB_BYTEBUFFER& payload, std::vector<uint8_t>* linkage);

// A text cut to a field of limit bytes (its zero included), never inside a UTF-8 sequence.
std::string watermarkUserData_cut(const std::string& s, size_t limit);
