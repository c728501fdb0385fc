/*
 * Writes the watermark's records as user-data linkages on its cell and reads them back into a
 * WatermarkInfo, checking them on the way. Each linkage starts with a header word (a user-data
 * flag and a word count), an id, a subtype and, for current records, a tag, followed by a payload
 * in pqData encoding. Reading goes through a WatermarkParseState that gathers which records were
 * read or failed, error texts, and the highest program version the records need. After all
 * linkages are read, the main record's block digest, and the full digest over all records when
 * present, are recomputed, and any mismatch marks the info as tampered. Building always writes the
 * current layout and recomputes the block digest before emitting the records.
 */
#include "app/watermark/watermarkUserData.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <openssl/evp.h>
#include <span>

#include "app/watermark/watermarkHash.h"
#include "host/hostDgn.h"
#include "host/hostElmdscr.h"
#include "host/hostModel.h"
#include "pqlib/pqDataBuffer.h"
#include "pqlib/pqMath.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"
#include "pqlib/pqStringDynamic.h"

namespace {

using Span = std::span<const unsigned char>;

// Declared ahead because parsing uses it before its definition lower in the file.
int digestWords(uint8_t digest[20], const WatermarkInfo* info, uint32_t version, bool bigEndian);



// Builds a record whose whole payload is one text, cut to limit bytes so its terminating zero
// still fits.
int stringBuild(uint16_t sub, uint16_t tag, const std::string& text, size_t limit, std::vector<uint8_t>* linkage) {
    PQLIB_BYTEBUFFER b;
    pqData_insertString(&b, watermarkUserData_cut(text, limit));
    return watermarkUserData_finish(sub, tag, b, linkage);
}

// Keeps the highest version any record asks for: raising 40110 and then 40200 leaves 40200, and a
// later 40110 leaves it as is.
void raise(WatermarkParseState* s, uint32_t version) {
    if (s->requiredVersion < version) s->requiredVersion = version;
}

// Errors and their centring flags are two parallel lists; each error pushes one entry onto both,
// so they stay the same length.
void unsupported(WatermarkParseState* s, uint16_t tag, uint16_t maximum, bool centre) {
    const std::string text = pqStringDynamic_format(
        "ERROR: Unsupported watermark type version: %d.\n\nThe current maximum version is: %d", tag, maximum);
    s->errors.push_back(text);
    s->errorsToCentre.push_back(centre);
}

// pqData decoders return 0 on success, so any nonzero result is treated as failure.
bool readString(std::string* out, Span d, size_t* c, size_t limit) {
    return pqData_decodeString(out, d, c, limit) != 0;
}

// A UTF-16 string of a legacy record, as UTF-8.
bool readWide(std::string* out, Span d, size_t* c, size_t limitChars) {
    // If the text has limitChars units or more it is cut to limitChars - 1, leaving room for the
    // zero of a fixed field.
    std::u16string w;
    if (pqData_decodeWideCharString(&w, d, c) != PQLIB_SUCCESS) return false;
    if (w.size() >= limitChars) w.resize(limitChars - 1);
    *out = pqString_utf16ToUtf8(w);
    return true;
}

// Dates of legacy records: "YYYY-MM-DD HH:MM:SS" (UTC) or a number of seconds.
uint32_t parseDate(const std::string& text) {
    // Hour, minute and second default to 0, so a text with only "Y-M-D" is read as midnight.
    int y, mo, d, h = 0, mi = 0, s = 0;
    // At least three fields must match for the date form; a plain number such as "86400" matches
    // only one, so it is read below as 86400 seconds.
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) >= 3) {
        std::tm t{};
        t.tm_year = y - 1900;
        t.tm_mon = mo - 1;
        t.tm_mday = d;
        t.tm_hour = h;
        t.tm_min = mi;
        t.tm_sec = s;
        time_t v = timegm(&t);
        // timegm reads the fields as UTC; a time before 1970 gives a negative value, which is
        // stored as 0.
        return v < 0 ? 0 : static_cast<uint32_t>(v);
    }
    return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
}

// The image a legacy record's CRC covers: the stored fields in table order, numbers
// little-endian, texts as zero-padded fields of their sizes, padded to 6400 bytes.
std::vector<uint8_t> legacyImage(const WatermarkInfo& i) {
    // Fields are appended in this fixed order; the CRC check and the 816-byte digest image both
    // depend on this exact order and these sizes.
    std::vector<uint8_t> out;
    auto u32 = [&](uint32_t v) {
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    // Each text takes exactly chars UTF-16 units: shorter texts are zero-filled and longer ones
    // are cut.
    auto text = [&](const std::string& s, size_t chars) {
        std::u16string w = pqString_utf8ToUtf16(s);
        for (size_t k = 0; k < chars; ++k) u16(k < w.size() ? static_cast<uint16_t>(w[k]) : 0);
    };
    u32(i.version);
    u32(static_cast<uint32_t>(i.masterElements));
    u32(i.masterChecksum);
    u32(i.placedTime);
    text(i.userName, 64);
    text(i.description, 256);
    u16(i.status);
    u16(i.placementFlags);
    u16(static_cast<uint16_t>(i.modelCount));
    u32(static_cast<uint32_t>(i.refElements));
    text(i.computerName, 32);
    u32(i.expiryTime);
    u32(i.refChecksum);
    out.resize(6400, 0);
    return out;
}

// Two legacy layouts are chosen by subtype: below 301 every field is a UTF-16 text, and from 301
// to 421 the fields are binary and end with a CRC; above 421 the record fails.
void parseLegacy(uint16_t sub, Span d, size_t c, WatermarkInfo* info, WatermarkParseState* s) {
    if (sub < 301) {
        std::string elements, checksum, date, user, descr, status;
        if (!readWide(&elements, d, &c, 16) || !readWide(&checksum, d, &c, 16) || !readWide(&date, d, &c, 31) ||
            !readWide(&user, d, &c, 64) || !readWide(&descr, d, &c, 256) || !readWide(&status, d, &c, 8)) {
            s->mainFailed = true;
            return;
        }
        info->version = sub;
        // Counts and checksums in this layout are hexadecimal texts: "1A" gives 26.
        info->masterElements = static_cast<int32_t>(std::strtoul(elements.c_str(), nullptr, 16));
        info->masterChecksum = static_cast<uint32_t>(std::strtoul(checksum.c_str(), nullptr, 16));
        info->placedTime = parseDate(date);
        info->userName = user;
        info->description = descr;
        info->status = static_cast<uint16_t>(std::atoi(status.c_str()));
        // This layout stores no model count, so one model is assumed.
        info->modelCount = 1;
        s->mainRead = true;
        raise(s, 40110);
        return;
    }
    if (sub > 421) {
        s->mainFailed = true;
        return;
    }
    std::string date;
    uint16_t modelCount = 0;
    uint32_t crc = 0;
    // Fields are read in stored order; the && chain stops at the first field that fails, and that
    // failure rejects the whole record.
    bool ok = pqData_decodeInt(&info->masterElements, d, &c) == 0 && pqData_decodeLongInt(&info->masterChecksum, d, &c) == 0 &&
              readString(&date, d, &c, 31) && readString(&info->userName, d, &c, WATERMARK_USERNAME_MAX) &&
              readString(&info->description, d, &c, WATERMARK_DESCRIPTION_MAX) &&
              pqData_decodeUnsignedShort(&info->status, d, &c) == 0 &&
              pqData_decodeUnsignedShort(&info->placementFlags, d, &c) == 0 &&
              pqData_decodeUnsignedShort(&modelCount, d, &c) == 0 && pqData_decodeInt(&info->refElements, d, &c) == 0 &&
              readString(&info->computerName, d, &c, WATERMARK_COMPUTER_MAX) &&
              pqData_decodeLongInt(&info->expiryTime, d, &c) == 0 && pqData_decodeLongInt(&info->refChecksum, d, &c) == 0 &&
              pqData_decodeLongInt(&crc, d, &c) == 0;
    if (!ok) {
        s->mainFailed = true;
        return;
    }
    info->version = sub;
    info->modelCount = static_cast<int16_t>(modelCount);
    info->placedTime = parseDate(date);
    info->legacyCrc = crc;
    // The stored CRC must equal the CRC-32, seeded with 0, of the image rebuilt from the decoded
    // fields; a mismatch still counts as read, but marks it tampered.
    std::vector<uint8_t> image = legacyImage(*info);
    if (pqMath_calcCRC32(0, image.data(), image.size()) != crc) {
        info->tampered = true;
        info->internalDataChanged = true;
    }
    s->mainRead = true;
    raise(s, 40110);
}

// The version is raised before the tag check, so even a record with an unsupported tag reports the
// version it needs.
void parseMain(uint16_t tag, Span d, size_t c, WatermarkInfo* info, WatermarkParseState* s) {
    raise(s, 40110);
    if (tag > WMUD_MAIN_TAG) {
        s->mainFailed = true;
        return;
    }
    // Fields go into a temporary first, so a record that fails part-way leaves info untouched.
    WatermarkInfo t;
    uint16_t modelCount = 0;
    bool ok = pqData_decodeInt(&t.masterElements, d, &c) == 0 && pqData_decodeLongInt(&t.masterChecksum, d, &c) == 0 &&
              pqData_decodeLongInt(&t.placedTime, d, &c) == 0 && readString(&t.userName, d, &c, WATERMARK_USERNAME_MAX) &&
              readString(&t.description, d, &c, WATERMARK_DESCRIPTION_MAX) &&
              pqData_decodeUnsignedShort(&t.status, d, &c) == 0 &&
              pqData_decodeUnsignedShort(&t.placementFlags, d, &c) == 0 &&
              pqData_decodeUnsignedShort(&modelCount, d, &c) == 0 && pqData_decodeInt(&t.refElements, d, &c) == 0 &&
              readString(&t.computerName, d, &c, WATERMARK_COMPUTER_MAX) &&
              pqData_decodeLongInt(&t.expiryTime, d, &c) == 0 && pqData_decodeLongInt(&t.refChecksum, d, &c) == 0;
    // Only tag 421 carries the exclusion cells; for other tags t.excludedCells keeps the value a
    // default WatermarkInfo holds, and that value is copied below.
    if (ok && tag == 421) ok = readString(&t.excludedCells, d, &c, WATERMARK_EXCLUDEDCELLS_MAX);
    if (!ok) {
        s->mainFailed = true;
        return;
    }
    info->version = tag;
    info->masterElements = t.masterElements;
    info->masterChecksum = t.masterChecksum;
    info->placedTime = t.placedTime;
    info->userName = t.userName;
    info->description = t.description;
    info->status = t.status;
    info->placementFlags = t.placementFlags;
    info->modelCount = static_cast<int16_t>(modelCount);
    info->refElements = t.refElements;
    info->computerName = t.computerName;
    info->expiryTime = t.expiryTime;
    info->refChecksum = t.refChecksum;
    info->excludedCells = t.excludedCells;
    s->mainRead = true;
}

// Fields are read into a temporary and copied only when all six decode; if one fails nothing
// changes, and nesting and scan period keep their earlier values.
void parseExtra(Span d, size_t c, size_t length, WatermarkInfo* info, WatermarkParseState* s) {
    raise(s, 60414);
    WatermarkInfo t;
    bool ok = pqData_decodeLongInt(&t.changedTime, d, &c) == 0 && pqData_decodeLongInt(&t.scanStart, d, &c) == 0 &&
              pqData_decodeLongInt(&t.scanEnd, d, &c) == 0 && pqData_decodeByte(&t.oldScanMode, d, &c) == 0 &&
              pqData_decodeLongInt(&t.checkingFlags, d, &c) == 0 &&
              readString(&t.placedVersion, d, &c, WATERMARK_VERSIONTEXT_MAX);
    if (!ok) return;
    info->changedTime = t.changedTime;
    info->scanStart = t.scanStart;
    info->scanEnd = t.scanEnd;
    info->oldScanMode = t.oldScanMode;
    info->checkingFlags = t.checkingFlags;
    info->placedVersion = t.placedVersion;
    // Linkages sized as (bytes + 5) / 2 words carry 4-5 bytes of zero padding; linkages sized
    // exactly carry 0-1.  So nestDepth is present when more than the padding follows, or when
    // exactly its four bytes (and at most one byte of padding) follow and they are not the zero
    // padding of the other sizing.
    size_t rest = length > c ? length - c : 0;
    // Worked case: with a 4-byte tail of zeros the tail is padding, so the depth is not read; with
    // 6 bytes left the depth must be there.
    bool depthFollows = rest > 5 || (rest >= 4 && (d[c] | d[c + 1] | d[c + 2] | d[c + 3]) != 0);
    // With no depth stored, every nesting level is sealed, and the scan period comes from the
    // older scan-mode byte.
    if (!depthFollows || pqData_decodeLongInt(&info->nestDepth, d, &c) != 0) {
        info->nestDepth = WATERMARK_NEST_ALL;
        watermarkInfo_setScanPeriod(info, info->oldScanMode);
        return;
    }
    // The scan period (8 bytes) and the host block (at least 13) are longer than any padding.
    if (length >= c + 8 && pqData_decodeByteArray(info->scanPeriod, 8, d, &c) == 0) {
        if (length >= c + 13) {
            // Results are not checked per word; only the format number that follows decides
            // whether the format name is read.
            for (int k = 0; k < 4; ++k) pqData_decodeUnsignedShort(&info->hostVersion[k], d, &c);
            if (pqData_decodeLongInt(&info->hostFormat, d, &c) == 0)
                readString(&info->hostFormatName, d, &c, WATERMARK_VERSIONTEXT_MAX);
        }
    } else {
        // Scan period missing or unreadable: it falls back to the older scan-mode byte, and the
        // depth read above is kept.
        watermarkInfo_setScanPeriod(info, info->oldScanMode);
    }
}

}  // namespace

// Written in the same order that parseMain reads, always with the exclusion cells, which matches
// the layout of tag 421.
int watermarkUserData_build(const WatermarkInfo* i, std::vector<uint8_t>* linkage) {
    if (!i || !linkage) return PQLIB_ERROR;
    PQLIB_BYTEBUFFER b;
    pqData_insertInt(&b, i->masterElements);
    pqData_insertLongInt(&b, i->masterChecksum);
    pqData_insertLongInt(&b, i->placedTime);
    pqData_insertString(&b, watermarkUserData_cut(i->userName, WATERMARK_USERNAME_MAX));
    pqData_insertString(&b, watermarkUserData_cut(i->description, WATERMARK_DESCRIPTION_MAX));
    pqData_insertUnsignedShort(&b, i->status);
    pqData_insertUnsignedShort(&b, i->placementFlags);
    pqData_insertUnsignedShort(&b, static_cast<uint16_t>(i->modelCount));
    pqData_insertInt(&b, i->refElements);
    pqData_insertString(&b, watermarkUserData_cut(i->computerName, WATERMARK_COMPUTER_MAX));
    pqData_insertLongInt(&b, i->expiryTime);
    pqData_insertLongInt(&b, i->refChecksum);
    pqData_insertString(&b, watermarkUserData_cut(i->excludedCells, WATERMARK_EXCLUDEDCELLS_MAX));
    return watermarkUserData_finish(WMUD_MAIN, WMUD_MAIN_TAG, b, linkage);
}

int watermarkUserData_buildDictVersion(const WatermarkInfo* i, std::vector<uint8_t>* linkage) {
    if (!i || !linkage) return PQLIB_ERROR;
    return stringBuild(WMUD_DICT, WMUD_DICT_TAG, i->dictionaries, WATERMARK_DICTIONARIES_MAX, linkage);
}

// Refuses an empty digest, so buildRecords must compute the digest and set its length first.
int watermarkUserData_buildEncryption(const WatermarkInfo* i, std::vector<uint8_t>* linkage) {
    if (!i || !linkage || i->digestLength == 0) return PQLIB_ERROR;
    PQLIB_BYTEBUFFER b;
    pqData_insertByte(&b, i->digestKind);
    pqData_insertByte(&b, i->digestLength);
    pqData_insertByteArray(&b, i->digest, i->digestLength);
    return watermarkUserData_finish(WMUD_DIGEST, WMUD_DIGEST_TAG, b, linkage);
}

// The payload is kind 0 and length 4, followed by four bytes of element hash, in the same
// kind-length-bytes shape the parser reads.
int watermarkUserData_buildWMElmDHash(const WatermarkInfo* i, std::vector<uint8_t>* linkage) {
    if (!i || !linkage) return PQLIB_ERROR;
    PQLIB_BYTEBUFFER b;
    pqData_insertByte(&b, 0);
    pqData_insertByte(&b, 4);
    pqData_insertByteArray(&b, i->elementHash, 4);
    return watermarkUserData_finish(WMUD_ELMHASH, WMUD_ELMHASH_TAG, b, linkage);
}

int watermarkUserData_buildExtra(const WatermarkInfo* i, std::vector<uint8_t>* linkage) {
    if (!i || !linkage) return PQLIB_ERROR;
    PQLIB_BYTEBUFFER b;
    pqData_insertLongInt(&b, i->changedTime);
    pqData_insertLongInt(&b, i->scanStart);
    pqData_insertLongInt(&b, i->scanEnd);
    pqData_insertByte(&b, i->oldScanMode);
    pqData_insertLongInt(&b, i->checkingFlags);
    pqData_insertString(&b, watermarkUserData_cut(i->placedVersion, WATERMARK_VERSIONTEXT_MAX));
    pqData_insertLongInt(&b, i->nestDepth);
    pqData_insertByteArray(&b, i->scanPeriod, 8);
    for (int k = 0; k < 4; ++k) pqData_insertUnsignedShort(&b, i->hostVersion[k]);
    pqData_insertLongInt(&b, i->hostFormat);
    pqData_insertString(&b, watermarkUserData_cut(i->hostFormatName, WATERMARK_VERSIONTEXT_MAX));
    return watermarkUserData_finish(WMUD_EXTRA, WMUD_EXTRA_TAG, b, linkage);
}

int watermarkUserData_buildExclusionLevels(const WatermarkInfo* i, std::vector<uint8_t>* linkage) {
    if (!i || !linkage) return PQLIB_ERROR;
    return stringBuild(WMUD_EXCLLEVELS, WMUD_EXCLLEVELS_TAG, i->exclusionLevels, WATERMARK_LIST_MAX, linkage);
}

int watermarkUserData_buildIgnoredLevels(const WatermarkInfo* i, std::vector<uint8_t>* linkage) {
    if (!i || !linkage) return PQLIB_ERROR;
    return stringBuild(WMUD_IGNLEVELS, WMUD_IGNLEVELS_TAG, i->ignoredLevels, WATERMARK_LIST_MAX, linkage);
}

int watermarkUserData_buildIgnoredRefFiles(const WatermarkInfo* i, std::vector<uint8_t>* linkage) {
    if (!i || !linkage) return PQLIB_ERROR;
    return stringBuild(WMUD_IGNREFS, WMUD_IGNREFS_TAG, i->ignoredRefFiles, WATERMARK_LIST_MAX, linkage);
}

// The list ends with a zero; at most WATERMARK_MAX_STORED_ATTRIBS ids are written, and only those
// before the first zero.
int watermarkUserData_buildClearModifyAttribs(const WatermarkInfo* i, std::vector<uint8_t>* linkage) {
    if (!i || !linkage) return PQLIB_ERROR;
    PQLIB_BYTEBUFFER b;
    int n = i->clearModifyCount;
    if (n > WATERMARK_MAX_STORED_ATTRIBS) n = WATERMARK_MAX_STORED_ATTRIBS;
    for (int k = 0; k < n; ++k) {
        if (i->clearModifyAttribs[k] == 0) break;  // a zero would end the list early
        pqData_insertLongInt(&b, i->clearModifyAttribs[k]);
    }
    pqData_insertLongInt(&b, 0);
    return watermarkUserData_finish(WMUD_CLEARATTRIBS, WMUD_CLEARATTRIBS_TAG, b, linkage);
}

// Written with kind and length fixed at SHA-256 and 32, which is exactly what the parser accepts.
int watermarkUserData_buildFullDigest(const WatermarkInfo* i, std::vector<uint8_t>* linkage) {
    if (!i || !linkage) return PQLIB_ERROR;
    PQLIB_BYTEBUFFER b;
    pqData_insertByte(&b, WATERMARK_DIGEST_SHA256);
    pqData_insertByte(&b, 32);
    pqData_insertByteArray(&b, i->fullDigest, 32);
    return watermarkUserData_finish(WMUD_FULLDIGEST, WMUD_FULLDIGEST_TAG, b, linkage);
}

// Needs a signature to be present; each field has its own length byte (32, 32, 64), and the parser
// requires exactly these.
int watermarkUserData_buildOfficeSignature(const WatermarkInfo* i, std::vector<uint8_t>* linkage) {
    if (!i || !linkage || !i->officePresent) return PQLIB_ERROR;
    PQLIB_BYTEBUFFER b;
    pqData_insertByte(&b, WATERMARK_OFFICESIG_ED25519);
    pqData_insertByte(&b, 32);
    pqData_insertByteArray(&b, i->officeFingerprint, 32);
    pqData_insertByte(&b, 32);
    pqData_insertByteArray(&b, i->officeContent, 32);
    pqData_insertByte(&b, 64);
    pqData_insertByteArray(&b, i->officeSignature, 64);
    return watermarkUserData_finish(WMUD_OFFICESIG, WMUD_OFFICESIG_TAG, b, linkage);
}

// Produces the eight records in a fixed order; the full digest and the office signature are not
// among them and are built separately.
int watermarkUserData_buildRecords(WatermarkInfo* info, std::vector<std::vector<uint8_t>>* out) {
    if (!info || !out) return PQLIB_ERROR;
    // Records are always written in the current layout: a legacy record rewritten (rejected, say)
    // becomes a record of version 421 without the legacy CRC, and its digest must say so, or it
    // would read back as tampered.
    info->version = WATERMARK_VERSION;
    // legacyCrc, digestKind and digestLength are all part of the digest text, so they must be set
    // before the digest is computed on the next line.
    info->legacyCrc = 0;
    info->legacyDigest = false;
    info->digestKind = WATERMARK_DIGEST_BLOCK;
    info->digestLength = 20;
    if (watermarkUserData_encodeWatermarkInfo(info->digest, info, info->version) != PQLIB_SUCCESS) return PQLIB_ERROR;
    int (*builders[])(const WatermarkInfo*, std::vector<uint8_t>*) = {
        watermarkUserData_build,          watermarkUserData_buildDictVersion,    watermarkUserData_buildEncryption,
        watermarkUserData_buildExtra,     watermarkUserData_buildExclusionLevels, watermarkUserData_buildIgnoredLevels,
        watermarkUserData_buildIgnoredRefFiles, watermarkUserData_buildClearModifyAttribs};
    // The output is cleared before building, so on failure it holds only the records built so far.
    out->clear();
    for (auto build : builders) {
        std::vector<uint8_t> l;
        if (build(info, &l) != PQLIB_SUCCESS) return PQLIB_ERROR;
        out->push_back(std::move(l));
    }
    return PQLIB_SUCCESS;
}

// Records that are too short, not user data, or of another id are ignored without touching the
// state.
void watermarkUserData_parseLinkage(const uint8_t* bytes, size_t n, WatermarkInfo* info, MarkerInfo* marker,
                                    WatermarkParseState* s) {
    if (!bytes || !info || !s || n < 6) return;
    uint16_t word0 = hostElm_get16(bytes, 0);
    if (!(word0 & HOST_LINKAGE_USERDATA)) return;
    // The header's word count gives the length; it is clipped to the bytes actually given, so
    // decoding never reads past n.
    size_t length = 2u * (word0 & HOST_LINKAGE_WORDS_MASK);
    if (length > n) length = n;
    Span d(bytes, length);
    uint16_t id = hostElm_get16(bytes, 2);
    if (length < 6) return;
    uint16_t sub = hostElm_get16(bytes, 4);
    // Legacy records have no tag word, so their payload starts at byte 6 instead of 8.
    if (id == WATERMARK_LEGACY_ID) {
        parseLegacy(sub, d, 6, info, s);
        return;
    }
    if (id != WATERMARK_SIGNATURE || length < 8) return;
    uint16_t tag = hostElm_get16(bytes, 6);
    size_t c = 8;
    switch (sub) {
    case WMUD_MAIN: parseMain(tag, d, c, info, s); break;
    case WMUD_DICT:
        raise(s, 40200);
        if (tag != WMUD_DICT_TAG) {
            unsupported(s, tag, WMUD_DICT_TAG, false);
            s->dictFailed = true;
        } else if (!readString(&info->dictionaries, d, &c, WATERMARK_DICTIONARIES_MAX)) {
            s->dictFailed = true;
        }
        break;
    case WMUD_DIGEST: {
        raise(s, 40200);
        if (tag != WMUD_DIGEST_TAG) {
            unsupported(s, tag, WMUD_DIGEST_TAG, false);
            s->digestFailed = true;
            break;
        }
        uint8_t kind = 0, len = 0;
        if (pqData_decodeByte(&kind, d, &c) != 0 || pqData_decodeByte(&len, d, &c) != 0 || len == 0 ||
            pqData_decodeByteArray(info->digest, len, d, &c) != 0) {
            s->digestFailed = true;
            break;
        }
        info->digestKind = kind;
        info->digestLength = len;
        s->digestRead = true;
        break;
    }
    case WMUD_MARKER: {
        raise(s, 40300);
        // Marker records with tag 422 or above, or a call without a marker to fill, are skipped
        // without an error.
        if (tag >= 422 || !marker) break;
        MarkerInfo m;
        if (readString(&m.text1, d, &c, 32) && readString(&m.text2, d, &c, 64) && readString(&m.text3, d, &c, 128) &&
            readString(&m.text4, d, &c, 64) && pqData_decodeUnsignedShort(&m.flags, d, &c) == 0) {
            marker->text1 = m.text1;
            marker->text2 = m.text2;
            marker->text3 = m.text3;
            marker->text4 = m.text4;
            marker->flags = m.flags;
            s->markerRead = true;
        }
        break;
    }
    case WMUD_ELMHASH: {
        raise(s, 50056);
        if (tag != WMUD_ELMHASH_TAG) {
            unsupported(s, tag, WMUD_ELMHASH_TAG, false);
            break;
        }
        uint8_t kind = 0, len = 0;
        if (pqData_decodeByte(&kind, d, &c) == 0 && pqData_decodeByte(&len, d, &c) == 0 && len > 0 &&
            pqData_decodeByteArray(info->elementHash, len, d, &c) == 0) {
            info->elementHashKind = kind;
            info->elementHashLength = len;
            s->elementHashRead = true;
        }
        break;
    }
    case WMUD_EXTRA:
        raise(s, 60414);
        // Extra records are parsed only when their tag is below 60414; any other tag is ignored
        // without an error.
        if (tag < 60414) parseExtra(d, c, length, info, s);
        break;
    case WMUD_EXCLLEVELS:
    case WMUD_IGNLEVELS:
    case WMUD_IGNREFS: {
        uint16_t want = sub == WMUD_EXCLLEVELS ? WMUD_EXCLLEVELS_TAG : sub == WMUD_IGNLEVELS ? WMUD_IGNLEVELS_TAG : WMUD_IGNREFS_TAG;
        // Each list needs its own program version; only an unsupported ignored-reference-files
        // record asks for its error to be centred.
        raise(s, sub == WMUD_EXCLLEVELS ? 60504 : sub == WMUD_IGNLEVELS ? 7020 : 70125);
        if (tag != want) {
            unsupported(s, tag, want, sub == WMUD_IGNREFS);
            break;
        }
        std::string* field = sub == WMUD_EXCLLEVELS ? &info->exclusionLevels
                             : sub == WMUD_IGNLEVELS ? &info->ignoredLevels
                                                     : &info->ignoredRefFiles;
        // A failed read is not recorded in the state; the field keeps whatever the decoder left in
        // it.
        readString(field, d, &c, WATERMARK_LIST_MAX);
        break;
    }
    case WMUD_CLEARATTRIBS: {
        raise(s, 80147);
        if (tag != WMUD_CLEARATTRIBS_TAG) {
            unsupported(s, tag, WMUD_CLEARATTRIBS_TAG, true);
            break;
        }
        int count = 0;
        uint32_t id32 = 0;
        // Stops at the zero terminator, at the cap, or when decoding fails; the ids read so far
        // are kept.
        while (count < PQMATH_MAX_CLEAR_ATTRIBS && pqData_decodeLongInt(&id32, d, &c) == 0 && id32 != 0)
            info->clearModifyAttribs[count++] = id32;
        info->clearModifyCount = count;
        break;
    }
    case WMUD_FULLDIGEST: {
        raise(s, 80176);
        if (tag != WMUD_FULLDIGEST_TAG) break;
        uint8_t kind = 0, len = 0;
        // Only kind SHA-256 with length 32 is accepted; anything else leaves fullDigestPresent
        // unset, which the check in parseLinkages then notices when the extended flag is set.
        if (pqData_decodeByte(&kind, d, &c) == 0 && pqData_decodeByte(&len, d, &c) == 0 &&
            kind == WATERMARK_DIGEST_SHA256 && len == 32 && pqData_decodeByteArray(info->fullDigest, 32, d, &c) == 0)
            info->fullDigestPresent = true;
        break;
    }
    case WMUD_OFFICESIG: {
        if (tag != WMUD_OFFICESIG_TAG) break;
        uint8_t kind = 0, n1 = 0, n2 = 0, n3 = 0;
        // The fields are decoded into a temporary and copied only when all three lengths match, so
        // a damaged record never leaves info half-filled.
        WatermarkInfo t;
        if (pqData_decodeByte(&kind, d, &c) == 0 && kind == WATERMARK_OFFICESIG_ED25519 &&
            pqData_decodeByte(&n1, d, &c) == 0 && n1 == 32 && pqData_decodeByteArray(t.officeFingerprint, 32, d, &c) == 0 &&
            pqData_decodeByte(&n2, d, &c) == 0 && n2 == 32 && pqData_decodeByteArray(t.officeContent, 32, d, &c) == 0 &&
            pqData_decodeByte(&n3, d, &c) == 0 && n3 == 64 && pqData_decodeByteArray(t.officeSignature, 64, d, &c) == 0) {
            std::memcpy(info->officeFingerprint, t.officeFingerprint, 32);
            std::memcpy(info->officeContent, t.officeContent, 32);
            std::memcpy(info->officeSignature, t.officeSignature, 64);
            info->officeKind = kind;
            info->officePresent = true;
        }
        break;
    }
    default: break;
    }
}

// Every linkage is parsed first, and only then are the digests checked, because they cover fields
// from several records.
int watermarkUserData_parseLinkages(const std::vector<std::vector<uint8_t>>& linkages, WatermarkInfo* info,
                                    MarkerInfo* marker, WatermarkParseState* state) {
    if (!info || !state) return PQLIB_ERROR;
    for (const auto& l : linkages) watermarkUserData_parseLinkage(l.data(), l.size(), info, marker, state);
    // Without a readable main record there is nothing to verify.
    if (!state->mainRead) return PQLIB_ERROR;
    // The block digest is tried little-endian first, then big-endian; only a big-endian match sets
    // legacyDigest, and a seal that matches neither is marked tampered.
    if (state->digestRead && info->digestKind == WATERMARK_DIGEST_BLOCK) {
        uint8_t calc[20], old[20];
        bool ok = info->digestLength == 20 && digestWords(calc, info, info->version, false) == PQLIB_SUCCESS &&
                  std::memcmp(calc, info->digest, 20) == 0;
        // This program's earlier builds stored the words big-endian: still a valid seal, said so.
        if (!ok && info->digestLength == 20 && digestWords(old, info, info->version, true) == PQLIB_SUCCESS &&
            std::memcmp(old, info->digest, 20) == 0) {
            ok = true;
            info->legacyDigest = true;
        }
        if (!ok) {
            info->tampered = true;
            info->internalDataChanged = true;
        }
    }
    // The extended flag promises a full digest, so a record carrying the flag but no digest counts
    // as tampered.
    if ((info->placementFlags & WMPLACE_EXTENDED) && !info->fullDigestPresent) {
        // The record says it is sealed whole, and the seal is gone.
        info->tampered = true;
        info->internalDataChanged = true;
        info->fullDigestFailed = true;
    }
    if (info->fullDigestPresent) {
        uint8_t calc[32];
        if (watermarkUserData_fullDigest(linkages, calc) != PQLIB_SUCCESS || std::memcmp(calc, info->fullDigest, 32) != 0) {
            info->tampered = true;
            info->internalDataChanged = true;
            info->fullDigestFailed = true;
        }
    }
    // Records before version 421 are tolerated with failed side records; from 421 on, any such
    // failure is an error.
    if (info->version > 420 && (state->mainFailed || state->digestFailed || state->dictFailed)) return PQLIB_ERROR;
    return PQLIB_SUCCESS;
}

int watermarkUserData_readLinkages(uint32_t filePos, WatermarkInfo* info, MarkerInfo* marker, uint32_t* requiredVersion,
                                   HostModelRef* model, int* elementHashResult) {
    // elementHashResult is -1 when the cell has no element hash, 0 when it matches and 1 when it
    // does not.
    if (elementHashResult) *elementHashResult = -1;
    if (!info || !model) return PQLIB_ERROR;
    HostElmDescr descr;
    std::string err;
    if (hostElmdscr_read(model, filePos, descr, &err) != HOST_SUCCESS) return PQLIB_ERROR;
    HostElmInfo header;
    if (hostElm_decode(descr.bytes.data(), hostElm_recordBytes(descr.bytes.data(), descr.bytes.size()), header, &err) !=
        HOST_SUCCESS)
        return PQLIB_ERROR;
    // A cell with no linkages cannot be a watermark.
    if (header.linkages.empty()) return PQLIB_ERROR;
    info->fileName = hostDgn_path(hostModel_file(model));
    info->cellName = header.name;
    info->filePos = filePos;
    info->model = model;
    info->origin = header.origin;
    info->point2 = header.range.high;
    // Converts the header's modification time from milliseconds to whole seconds.
    info->changedTime = static_cast<uint32_t>(header.modTime / 1000.0);
    WatermarkParseState state;
    int rc = watermarkUserData_parseLinkages(header.linkages, info, marker, &state);
    if (requiredVersion) *requiredVersion = state.requiredVersion;
    info->elementHashRead = state.elementHashRead;
    if (state.elementHashRead) {
        // The info is passed to the hash check only when the main record was read; otherwise null
        // is passed.
        bool match = watermarkHash_check(descr, state.mainRead ? info : nullptr);
        if (!match) {
            info->tampered = true;
            info->internalDataChanged = true;
        }
        if (elementHashResult) *elementHashResult = match ? 0 : 1;
    }
    return rc;
}

// Ours means user data carrying either the current or the legacy id; at least 4 bytes are needed
// to read the id.
bool watermarkUserData_isOurLinkage(const std::vector<uint8_t>& l) {
    if (l.size() < 4) return false;
    uint16_t id = hostElm_get16(l.data(), 2);
    return (hostElm_get16(l.data(), 0) & HOST_LINKAGE_USERDATA) && (id == WATERMARK_SIGNATURE || id == WATERMARK_LEGACY_ID);
}

uint16_t watermarkUserData_subType(const std::vector<uint8_t>& l) {
    // Foreign linkages, and linkages too short to hold a subtype, give 0.
    return watermarkUserData_isOurLinkage(l) && l.size() >= 6 ? hostElm_get16(l.data(), 4) : 0;
}

// Foreign linkages keep their order; the originals are moved out, so the input list is replaced
// wholly.
void watermarkUserData_strip(std::vector<std::vector<uint8_t>>* linkages) {
    if (!linkages) return;
    std::vector<std::vector<uint8_t>> keep;
    for (auto& l : *linkages)
        if (!watermarkUserData_isOurLinkage(l)) keep.push_back(std::move(l));
    *linkages = std::move(keep);
}

// Read, decode, strip, rebuild, then write back at the same file position; the first step that
// fails ends it.
int watermarkUserData_removeAll(HostModelRef* model, uint32_t filePos, std::string* err) {
    HostElmDescr descr;
    if (hostElmdscr_read(model, filePos, descr, err) != HOST_SUCCESS) return PQLIB_ERROR;
    HostElmNode node;
    if (hostElmdscr_decode(descr.bytes.data(), descr.bytes.size(), node, err) != HOST_SUCCESS) return PQLIB_ERROR;
    watermarkUserData_strip(&node.info.linkages);
    HostElmDescr out;
    if (hostElmdscr_build(node, out.bytes, err) != HOST_SUCCESS) return PQLIB_ERROR;
    return hostElmdscr_rewrite(model, filePos, out, err) == HOST_SUCCESS ? PQLIB_SUCCESS : PQLIB_ERROR;
}

// Numbers are joined with no separator, so the text is order-sensitive: version 421 then 5
// elements begins "4215". Cast to int32, values of 2^31 and above appear negative.
std::string watermarkUserData_digestText(const WatermarkInfo& i) {
    std::string t;
    auto num = [&](long long v) { t += std::to_string(v); };
    num(static_cast<int32_t>(i.version));
    num(i.masterElements);
    num(static_cast<int32_t>(i.masterChecksum));
    num(static_cast<int32_t>(i.placedTime));
    t += i.userName;
    t += i.description;
    num(i.status);
    num(i.placementFlags);
    num(i.modelCount);
    num(i.refElements);
    t += i.computerName;
    t += i.excludedCells;
    num(static_cast<int32_t>(i.expiryTime));
    num(static_cast<int32_t>(i.refChecksum));
    num(static_cast<int32_t>(i.legacyCrc));
    num(i.digestKind);
    num(i.digestLength);
    t += i.dictionaries;
    return t;
}

int watermarkUserData_encodeWatermarkInfo(uint8_t digest[20], const WatermarkInfo* info, uint32_t version) {
    return digestWords(digest, info, version, false);
}

namespace {

// Version 420 is hashed over the first 816 bytes of the fixed image; every other version is hashed
// over the digest text.
int digestWords(uint8_t digest[20], const WatermarkInfo* info, uint32_t version, bool bigEndian) {
    if (!digest || !info) return PQLIB_ERROR;
    uint32_t state[PQMATH_SHA1_WORDS];
    int rc;
    if (version == 420) {
        // Records of version 420 were sealed over their fixed layout of 816 bytes.
        std::vector<uint8_t> image = legacyImage(*info);
        image.resize(816);
        rc = pqMath_calcSHA1(state, image.data(), image.size(), false);
    } else {
        std::string text = watermarkUserData_digestText(*info);
        rc = pqMath_calcSHA1(state, text.data(), text.size(), false);
    }
    if (rc != PQLIB_SUCCESS) return PQLIB_ERROR;
    // The five words as they lie in memory on the host (little-endian), like every other number
    // of the record; earlier builds wrote them big-endian.
    for (int w = 0; w < PQMATH_SHA1_WORDS; ++w)
        for (int k = 0; k < 4; ++k)
            digest[w * 4 + k] = static_cast<uint8_t>(state[w] >> (bigEndian ? 24 - 8 * k : 8 * k));
    return PQLIB_SUCCESS;
}

}  // namespace

// The SHA-256 covers our own linkages in the order given, the office signature included, but never
// the full digest itself; foreign linkages are left out.
int watermarkUserData_fullDigest(const std::vector<std::vector<uint8_t>>& linkages, uint8_t digest[32]) {
    if (!digest) return PQLIB_ERROR;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (!ctx) return PQLIB_ERROR;
    bool ok = EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1;
    for (const auto& l : linkages) {
        if (!ok) break;
        if (!watermarkUserData_isOurLinkage(l) || watermarkUserData_subType(l) == WMUD_FULLDIGEST) continue;
        ok = EVP_DigestUpdate(ctx, l.data(), l.size()) == 1;
    }
    unsigned int n = 0;
    ok = ok && EVP_DigestFinal_ex(ctx, digest, &n) == 1 && n == 32;
    EVP_MD_CTX_free(ctx);
    return ok ? PQLIB_SUCCESS : PQLIB_ERROR;
}

// Header and payload into one linkage, padded as the host's linkage size makes it.
int watermarkUserData_finish(uint16_t subType, uint16_t tag, const PQLIB_BYTEBUFFER& payload, std::vector<uint8_t>* linkage) {
    // A payload whose encoding failed produces no linkage.
    if (payload.failed) return PQLIB_ERROR;
    size_t total = 8 + payload.bytes.size();
    // Rounding up from total + 5 gives 4 to 5 zero bytes of padding: a 10-byte payload makes 18
    // bytes, 11 words and a 22-byte linkage.
    size_t words = (total + 5) / 2;
    // The word count must fit in the header's count bits, or the record is refused.
    if (words > HOST_LINKAGE_WORDS_MASK) return PQLIB_ERROR;
    linkage->assign(words * 2, 0);
    hostElm_put16(linkage->data(), 0, static_cast<uint16_t>(HOST_LINKAGE_USERDATA | words));
    hostElm_put16(linkage->data(), 2, WATERMARK_SIGNATURE);
    hostElm_put16(linkage->data(), 4, subType);
    hostElm_put16(linkage->data(), 6, tag);
    std::memcpy(linkage->data() + 8, payload.bytes.data(), payload.bytes.size());
    return PQLIB_SUCCESS;
}

// A text watermarkUserData_cut to a field of limit bytes (its zero included), never inside a UTF-8 sequence.
std::string watermarkUserData_cut(const std::string& s, size_t limit) {
    // Texts shorter than limit already fit with their zero and are returned whole.
    if (s.size() < limit) return s;
    size_t n = limit - 1;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}
