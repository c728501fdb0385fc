// Records kept inside design files.  A record (the bytes built with pqDataBuffer) is stored in a
// model as one or more non-graphic application-data elements on level 20, each carrying our
// signature, the record's data id and up to 65535 bytes of the record.  This module owns the
// layout of those chunk elements, finding the chunks of a record, replacing a record (chunks
// rewritten in place, new ones appended, surplus ones deleted, all as one undoable change),
// reading it back, deleting it, and the small files a record can be saved to and loaded from.
//
// Chunk element layout (bytes from the start of the element, little-endian):
//   0  type 66          4  size in words: (chunk length + 43) / 2     8  attribute offset = size
//   12 level 20         16 element id and modification time (the host's)
//   32 signature 20223  34 zero   36 data id   38 chunk index   40 chunk length (1-65535)
//   42 the chunk's bytes, padded with a zero byte to a whole word
// A record is the concatenation of its chunks in file order, the order in which they are written.
//
// Ownership: records are returned as values owned by the caller; no state is kept here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct HostModelRef;

constexpr int PQDATA_ELEMENT_TYPE = 66;
constexpr uint32_t PQDATA_LEVEL = 20;
constexpr uint16_t PQDATA_SIGNATURE = 20223;
constexpr size_t PQDATA_CHUNK_MAX = 65535;

constexpr size_t PQDATA_OFS_SIGNATURE = 32;
constexpr size_t PQDATA_OFS_ZERO = 34;
constexpr size_t PQDATA_OFS_DATAID = 36;
constexpr size_t PQDATA_OFS_CHUNKINDEX = 38;
constexpr size_t PQDATA_OFS_CHUNKLENGTH = 40;
constexpr size_t PQDATA_OFS_CHUNK = 42;

// The largest record: as many full chunks as the 16-bit chunk index can number.
constexpr uint64_t PQDATA_RECORD_MAX = static_cast<uint64_t>(PQDATA_CHUNK_MAX) * 65536u;

// Data ids of the records the application keeps.
constexpr uint16_t PQDATA_ID_DRAWINGSCALE = 10;
constexpr uint16_t PQDATA_ID_MULTISCALE = 12;
constexpr uint16_t PQDATA_ID_BRANDING = 18;

// Builds the element of one chunk (length 1 to 65535 bytes).  The element id and time are left
// zero for the host to set.  PQLIB_ERROR with the reason in err for an empty or over-long chunk.
int pqData_buildChunkElement(uint16_t dataId, uint16_t chunkIndex, const unsigned char* bytes, size_t length,
                             std::vector<uint8_t>& element, std::string* err);

// The file positions of the chunk elements of a record in a model, in file order.  Elements of
// type 66 on level 20 with another signature or data id are not chunks of the record.  An
// application-data element on level 20 that the host finds damaged may hold part of the record,
// so it fails the search (the message names the model) rather than yield a record with a hole.
int pqData_findChunks(HostModelRef* model, uint16_t dataId, std::vector<uint32_t>& positions, std::string* err);

// Replaces the record with this data id in the active model.  Nothing is done (success) when
// length is 0.  The whole replacement is one undoable change; when a write fails part-way the
// writes already made are undone, so the old record stays whole.
int pqData_StoreDataInDesignFile(uint16_t dataId, const void* bytes, size_t length);
// The same in a given model, with the reason of a failure in err.  With undoMark false the writes
// join the caller's current undo group and the caller recovers from a failure.
int pqData_storeDataExt(HostModelRef* model, uint16_t dataId, const void* bytes, size_t length, bool undoMark,
                        std::string* err);

// Reads the record with this data id from a model (the active model when model is null).
// PQLIB_SUCCESS with the record in data; PQLIB_ERROR with data empty when the model holds no chunk
// of the record (err left empty) or a chunk cannot be read (err says which).
int pqData_ConstructRawDataFromFile(std::vector<unsigned char>& data, uint16_t dataId, HostModelRef* model = nullptr,
                                    std::string* err = nullptr);

// Deletes every chunk of the record from the active model, as one undoable change.  Success when
// there is none.
int pqData_detachAllData(uint16_t dataId);
int pqData_detachAllDataExt(HostModelRef* model, uint16_t dataId, bool undoMark, std::string* err);

// Whether the model (the active model when null) holds at least one chunk of the record.
bool pqData_doesDataExist(uint16_t dataId, HostModelRef* model = nullptr);

// A record in a file of its own: the 32-bit data type, the 32-bit byte count, then the bytes
// (little-endian).  When fileName is empty the user is asked for a file with a file picker
// titled dialogTitle and filtered by filter ("*.ext,Description").  Saving writes a new file
// beside the target and renames it into place, so an existing file is never half-written.
// Loading fails when the file is shorter than its header says; the outputs are then cleared.
int pqData_saveRawDataToFile(const void* bytes, size_t length, uint32_t dataType, const std::string& dialogTitle,
                             const std::string& filter, const std::string& fileName, std::string* err = nullptr);
int pqData_loadRawDataFromFile(std::vector<unsigned char>& bytes, uint32_t* dataType, const std::string& dialogTitle,
                               const std::string& filter, const std::string& fileName, std::string* err = nullptr);
