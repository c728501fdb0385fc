/*
 * Stores a record's bytes in a model as a run of chunk elements, and also finds, reads back and
 * deletes them. It also writes records to standalone files and reads them back. collectChunks is
 * the one scanner behind everything: it walks level-20 elements of the chunk type, keeps those
 * whose signature and data id match, and can copy each chunk's bytes. Finding, storing, reading
 * and deleting all go through it. Storing first finds the existing chunk positions, then rewrites
 * them in order, appends extra chunks and deletes surplus ones, with an undo mark taken first so a
 * failure can be rolled back. Standalone files carry an 8-byte little-endian header of type and
 * count before the bytes.
 */
#include "pqlib/pqData.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "host/hostDgn.h"
#include "host/hostElm.h"
#include "host/hostElmdscr.h"
#include "host/hostError.h"
#include "host/hostModel.h"
#include "host/hostScan.h"
#include "host/hostFile.h"
#include "host/hostStatus.h"
#include "host/hostUi.h"
#include "host/hostUndo.h"
#include "pqlib/pqStatus.h"

namespace {

// Label used in every error message; for example, dataId 12 gives "data id 12".
std::string recordName(uint16_t dataId) { return "data id " + std::to_string(dataId); }

// One chunk found in a model: where it is and, when asked for, its bytes.
struct Chunk {
    // Position the scan reported for the element; the store and delete paths pass it back to the
    // host to rewrite or delete that element.
    uint32_t filePos = 0;
    // Stays empty when collectChunks runs without wantBytes.
    std::vector<unsigned char> bytes;
};

// Scans the model for the chunk elements of a record, in file order.  With wantBytes the chunk
// bytes are checked against the element and copied.
int collectChunks(HostModelRef* model, uint16_t dataId, bool wantBytes, std::vector<Chunk>& out, std::string* err) {
    // out is cleared on entry and again on any failure, so callers never see a partial list.
    out.clear();
    if (!model) {
        hostError_set(err, "no model to look for " + recordName(dataId) + " in");
        return PQLIB_ERROR;
    }
    // Only elements of the chunk type on the chunk level are requested; the type is checked again
    // on each hit below.
    HostScanCriteria criteria;
    hostScan_addType(criteria, PQDATA_ELEMENT_TYPE);
    criteria.levels = {PQDATA_LEVEL};
    std::string why;
    HostScan* scan = hostScan_begin(model, criteria, &why);
    if (!scan) {
        hostError_set(err, why);
        return PQLIB_ERROR;
    }
    int status = PQLIB_SUCCESS;
    HostScanHit hit;
    for (;;) {
        int rc = hostScan_next(scan, hit, &why);
        // HOST_SCAN_END is the normal finish; any other non-success code stops the whole search
        // with an error instead of skipping that element.
        if (rc == HOST_SCAN_END) break;
        if (rc != HOST_SUCCESS) {
            // A damaged application-data element may be one of this record's chunks.
            hostError_set(err, why + " (application data on level 20 cannot be read, so " + recordName(dataId) +
                            " cannot be trusted)");
            status = PQLIB_ERROR;
            break;
        }
        const uint8_t* p = hit.bytes;
        size_t recordBytes = hostElm_recordBytes(p, hit.size);
        // An element shorter than the chunk-index offset cannot hold a signature and a data id, so
        // it is skipped as not one of ours.
        if (hit.type != PQDATA_ELEMENT_TYPE || recordBytes < PQDATA_OFS_CHUNKINDEX) continue;
        // Another application's element of the same type and level, or a chunk of another record,
        // is skipped rather than treated as an error.
        if (hostElm_get16(p, PQDATA_OFS_SIGNATURE) != PQDATA_SIGNATURE || hostElm_get16(p, PQDATA_OFS_DATAID) != dataId)
            continue;
        Chunk chunk;
        chunk.filePos = hit.filePos;
        if (wantBytes) {
            // The attribute offset counts 16-bit words, so doubling it gives the byte end of the
            // type data. For example, an offset of 40 words means the chunk must end by byte 80,
            // so a 37-byte chunk (42 + 37 = 79) fits.
            size_t dataEnd = static_cast<size_t>(hostElm_get32(p, HOST_ELM_OFS_ATTR)) * 2;
            // An element too short to reach the chunk bytes gets length 0, which the next check
            // reports as damage.
            size_t length = recordBytes >= PQDATA_OFS_CHUNK ? hostElm_get16(p, PQDATA_OFS_CHUNKLENGTH) : 0;
            // Unlike a foreign element, a matching chunk whose length is 0 or overruns its element
            // stops the search, since skipping it would leave a hole in the record.
            if (length == 0 || PQDATA_OFS_CHUNK + length > dataEnd) {
                hostError_set(err, hostModel_displayName(model) + ", file position " + std::to_string(hit.filePos) + ": chunk of " +
                                recordName(dataId) + " is damaged: its length of " + std::to_string(length) +
                                " bytes (at byte 40) does not fit its element of " + std::to_string(dataEnd) + " bytes");
                status = PQLIB_ERROR;
                break;
            }
            chunk.bytes.assign(p + PQDATA_OFS_CHUNK, p + PQDATA_OFS_CHUNK + length);
        }
        out.push_back(std::move(chunk));
    }
    // Reached from the normal end and from both break paths, so every scan that began is ended.
    hostScan_end(scan);
    if (status != PQLIB_SUCCESS) out.clear();
    return status;
}

// Undoes what a failed change wrote after undoCount was taken, keeping the first reason.
void rollBack(HostDgnFile* file, size_t undoCount, std::string* err) {
    // Undo is attempted only when the count rose above the one taken right after the mark, that
    // is, when something was written; hostUndo_undo is called once. An undo failure is appended to
    // err instead of replacing the first reason, and is dropped when err is null.
    if (hostUndo_count(file) <= undoCount) return;
    std::string why;
    if (hostUndo_undo(file, &why) != HOST_SUCCESS && err) *err += "; the writes made could not be undone: " + why;
}

}  // namespace

int pqData_buildChunkElement(uint16_t dataId, uint16_t chunkIndex, const unsigned char* bytes, size_t length,
                             std::vector<uint8_t>& element, std::string* err) {
    element.clear();
    // PQDATA_CHUNK_MAX is 65535, so any accepted length fits the 16-bit length field written
    // below.
    if (!bytes || length == 0 || length > PQDATA_CHUNK_MAX) {
        hostError_set(err, "a chunk of " + recordName(dataId) + " must hold 1 to 65535 bytes, not " + std::to_string(length));
        return PQLIB_ERROR;
    }
    HostElmInfo info;
    info.type = PQDATA_ELEMENT_TYPE;
    info.graphic = false;
    info.level = PQDATA_LEVEL;
    // raw holds the type data after the header, zero-filled up to the chunk offset, so every field
    // not written starts as zero.
    info.raw.assign(PQDATA_OFS_CHUNK - HOST_ELM_HEADER_BYTES, 0);
    // The type data starts after the non-graphic header; the offsets are from the element start.
    auto put = [&](size_t ofs, uint16_t v) { hostElm_put16(info.raw.data(), ofs - HOST_ELM_HEADER_BYTES, v); };
    put(PQDATA_OFS_SIGNATURE, PQDATA_SIGNATURE);
    put(PQDATA_OFS_ZERO, 0);
    put(PQDATA_OFS_DATAID, dataId);
    put(PQDATA_OFS_CHUNKINDEX, chunkIndex);
    put(PQDATA_OFS_CHUNKLENGTH, static_cast<uint16_t>(length));
    // The chunk bytes follow the fixed fields; hostElm_encode then builds the complete element
    // into element from info.
    info.raw.insert(info.raw.end(), bytes, bytes + length);
    std::string why;
    if (hostElm_encode(info, element, &why) != HOST_SUCCESS) {
        hostError_set(err, "cannot build a chunk of " + recordName(dataId) + ": " + why);
        return PQLIB_ERROR;
    }
    return PQLIB_SUCCESS;
}

int pqData_findChunks(HostModelRef* model, uint16_t dataId, std::vector<uint32_t>& positions, std::string* err) {
    positions.clear();
    std::vector<Chunk> chunks;
    // Bytes are not requested here, so this path fails only on scan errors and does not check
    // chunk lengths.
    if (collectChunks(model, dataId, false, chunks, err) != PQLIB_SUCCESS) return PQLIB_ERROR;
    for (auto& c : chunks) positions.push_back(c.filePos);
    return PQLIB_SUCCESS;
}

int pqData_storeDataExt(HostModelRef* model, uint16_t dataId, const void* bytes, size_t length, bool undoMark,
                        std::string* err) {
    // An empty record returns success before anything else, so the model pointer is not checked
    // and an existing record is left as it is.
    if (length == 0) return PQLIB_SUCCESS;
    // The message names the missing argument: a null bytes pointer is reported before a null
    // model.
    if (!bytes || !model) {
        hostError_set(err, bytes ? "no model to store " + recordName(dataId) + " in" : "no bytes given for " + recordName(dataId));
        return PQLIB_ERROR;
    }
    // PQDATA_RECORD_MAX is 65535 × 65536 bytes, the most that full chunks with 16-bit indexes 0 to
    // 65535 can hold.
    if (length > PQDATA_RECORD_MAX) {
        hostError_set(err, recordName(dataId) + " of " + std::to_string(length) + " bytes is longer than a design file can hold");
        return PQLIB_ERROR;
    }
    HostDgnFile* file = hostModel_file(model);
    if (hostDgn_isReadOnly(file)) {
        hostError_set(err, hostDgn_path(file) + " is read-only: " + recordName(dataId) + " cannot be stored");
        return PQLIB_ERROR;
    }
    std::vector<uint32_t> existing;
    // Existing positions are gathered before any write, so chunk k of the old record is
    // overwritten by chunk k of the new one.
    if (pqData_findChunks(model, dataId, existing, err) != PQLIB_SUCCESS) return PQLIB_ERROR;

    size_t undoCount = 0;
    if (undoMark) {
        hostUndo_mark(file);
        // The count is taken after the mark, so rollBack undoes only the writes made by this call.
        undoCount = hostUndo_count(file);
    }
    auto fail = [&](const std::string& why) {
        hostError_set(err, why);
        if (undoMark) rollBack(file, undoCount, err);
        return PQLIB_ERROR;
    };
    const unsigned char* record = static_cast<const unsigned char*>(bytes);
    // Ceiling division without overflow: length 65535 gives 1 chunk, and 65536 gives 2, the second
    // holding one byte.
    size_t chunkCount = (length - 1) / PQDATA_CHUNK_MAX + 1;
    std::string why;
    for (size_t k = 0; k < chunkCount; ++k) {
        size_t offset = k * PQDATA_CHUNK_MAX;
        size_t chunkLength = std::min(PQDATA_CHUNK_MAX, length - offset);
        HostElmDescr descr;
        if (pqData_buildChunkElement(dataId, static_cast<uint16_t>(k), record + offset, chunkLength, descr.bytes, &why) !=
            PQLIB_SUCCESS)
            return fail(why);
        // The first chunks reuse the old element positions; any chunks beyond the old count are
        // appended.
        int rc = k < existing.size() ? hostElmdscr_rewrite(model, existing[k], descr, &why)
                                     : hostElmdscr_append(model, descr, &why);
        if (rc != HOST_SUCCESS) return fail("cannot write chunk " + std::to_string(k) + " of " + recordName(dataId) + ": " + why);
    }
    // When the new record needs fewer chunks than the old one, the leftover old elements are
    // deleted so they are not read back as part of the record.
    for (size_t k = chunkCount; k < existing.size(); ++k) {
        if (hostElmdscr_delete(model, existing[k], &why) != HOST_SUCCESS)
            return fail("cannot delete a surplus chunk of " + recordName(dataId) + ": " + why);
    }
    return PQLIB_SUCCESS;
}

int pqData_StoreDataInDesignFile(uint16_t dataId, const void* bytes, size_t length) {
    // Uses the active model and its own undo mark, and discards the error text.
    return pqData_storeDataExt(hostModel_getActive(), dataId, bytes, length, true, nullptr);
}

int pqData_ConstructRawDataFromFile(std::vector<unsigned char>& data, uint16_t dataId, HostModelRef* model, std::string* err) {
    data.clear();
    if (err) err->clear();
    if (!model) model = hostModel_getActive();
    // With no active model this is an error, and err stays cleared.
    if (!model) return PQLIB_ERROR;
    std::vector<Chunk> chunks;
    // Finding no chunk is an error with err left empty, which lets callers tell a missing record
    // from a damaged one.
    if (collectChunks(model, dataId, true, chunks, err) != PQLIB_SUCCESS || chunks.empty()) return PQLIB_ERROR;
    size_t total = 0;
    for (auto& c : chunks) total += c.bytes.size();
    // The total is reserved first so the concatenation allocates only once.
    data.reserve(total);
    for (auto& c : chunks) data.insert(data.end(), c.bytes.begin(), c.bytes.end());
    return PQLIB_SUCCESS;
}

int pqData_detachAllDataExt(HostModelRef* model, uint16_t dataId, bool undoMark, std::string* err) {
    if (!model) {
        hostError_set(err, "no model to delete " + recordName(dataId) + " from");
        return PQLIB_ERROR;
    }
    std::vector<uint32_t> existing;
    if (pqData_findChunks(model, dataId, existing, err) != PQLIB_SUCCESS) return PQLIB_ERROR;
    // When there is nothing to delete, the function returns before placing an undo mark.
    if (existing.empty()) return PQLIB_SUCCESS;
    HostDgnFile* file = hostModel_file(model);
    size_t undoCount = 0;
    if (undoMark) {
        hostUndo_mark(file);
        undoCount = hostUndo_count(file);
    }
    std::string why;
    // All positions were found before the first delete; deletion stops at the first failure and
    // rolls back.
    for (uint32_t pos : existing) {
        if (hostElmdscr_delete(model, pos, &why) != HOST_SUCCESS) {
            hostError_set(err, "cannot delete a chunk of " + recordName(dataId) + ": " + why);
            if (undoMark) rollBack(file, undoCount, err);
            return PQLIB_ERROR;
        }
    }
    return PQLIB_SUCCESS;
}

int pqData_detachAllData(uint16_t dataId) { return pqData_detachAllDataExt(hostModel_getActive(), dataId, true, nullptr); }

bool pqData_doesDataExist(uint16_t dataId, HostModelRef* model) {
    if (!model) model = hostModel_getActive();
    std::vector<uint32_t> positions;
    // Any search failure, including a damaged element, reads as absent here because the error is
    // dropped.
    return model && pqData_findChunks(model, dataId, positions, nullptr) == PQLIB_SUCCESS && !positions.empty();
}

// ---- records in files of their own ----

namespace {

// Least significant byte first: 0x01020304 is stored as 04 03 02 01, and get32 reads it back the
// same way.
void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint32_t get32(const unsigned char* p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

}  // namespace

int pqData_saveRawDataToFile(const void* bytes, size_t length, uint32_t dataType, const std::string& dialogTitle,
                             const std::string& filter, const std::string& fileName, std::string* err) {
    // The count must fit the 32-bit header field, and a null pointer is allowed only for an empty
    // record.
    if ((!bytes && length) || length > 0xFFFFFFFFu) {
        hostError_set(err, bytes ? "a record of " + std::to_string(length) + " bytes does not fit a record file" : "no record given");
        return PQLIB_ERROR;
    }
    std::string path = fileName;
    // A non-empty fileName skips the picker; an empty path coming back from the picker is also
    // refused below.
    if (path.empty() && hostUi_filePicker("pqDataSaveFile", dialogTitle, filter, "", true, &path) != HOST_SUCCESS) {
        hostError_set(err, "no file chosen");
        return PQLIB_ERROR;
    }
    if (path.empty()) {
        hostError_set(err, "no file chosen");
        return PQLIB_ERROR;
    }
    // The header holds the type and then the count, 4 bytes each, so a 10-byte record makes an
    // 18-byte file.
    unsigned char header[8];
    put32(header, dataType);
    put32(header + 4, static_cast<uint32_t>(length));
    std::string content(reinterpret_cast<const char*>(header), sizeof header);
    if (length) content.append(static_cast<const char*>(bytes), length);
    std::string why;
    // The whole content is built in memory and handed over in one call.
    if (hostFile_replace(path, content, &why) != HOST_SUCCESS) {
        hostError_set(err, why);
        return PQLIB_ERROR;
    }
    return PQLIB_SUCCESS;
}

int pqData_loadRawDataFromFile(std::vector<unsigned char>& bytes, uint32_t* dataType, const std::string& dialogTitle,
                               const std::string& filter, const std::string& fileName, std::string* err) {
    // Outputs are reset first, so every failure leaves the bytes empty and the type zero.
    bytes.clear();
    if (dataType) *dataType = 0;
    std::string path = fileName;
    if (path.empty() && hostUi_filePicker("pqDataLoadFile", dialogTitle, filter, "", false, &path) != HOST_SUCCESS) {
        hostError_set(err, "no file chosen");
        return PQLIB_ERROR;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        hostError_set(err, "cannot open " + path);
        return PQLIB_ERROR;
    }
    // The file size is measured before reading so the count in the header can be checked against
    // it.
    in.seekg(0, std::ios::end);
    std::streamoff fileBytes = in.tellg();
    in.seekg(0, std::ios::beg);
    unsigned char header[8];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) {
        hostError_set(err, path + " is too short for a record file: " + std::to_string(std::max<std::streamoff>(fileBytes, 0)) +
                        " bytes, the header needs 8");
        return PQLIB_ERROR;
    }
    uint32_t type = get32(header);
    uint32_t count = get32(header + 4);
    // The count comes from the file: check it against the file before allocating for it.
    if (fileBytes < 0 || static_cast<uint64_t>(fileBytes) - 8 < count) {
        hostError_set(err, path + " is truncated: its header announces " + std::to_string(count) + " bytes, the file holds " +
                        std::to_string(fileBytes - 8));
        return PQLIB_ERROR;
    }
    std::vector<unsigned char> data(count);
    if (count && !in.read(reinterpret_cast<char*>(data.data()), count)) {
        hostError_set(err, "cannot read the " + std::to_string(count) + " bytes of " + path);
        return PQLIB_ERROR;
    }
    // Outputs are set only after the full read succeeds.
    bytes = std::move(data);
    if (dataType) *dataType = type;
    return PQLIB_SUCCESS;
}
