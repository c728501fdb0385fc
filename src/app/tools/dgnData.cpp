/*
 * Builds and reads the tagged-entry records that hold a model's drawing scale, multi-scale text
 * and branding. Each store first builds the whole record in a PQLIB_BYTEBUFFER and then hands it
 * to pqData in one call, so a build that fails stores nothing. Each read fetches the raw record
 * and checks it with walkEntries before looking up any tag, so a damaged record gives PQLIB_ERROR
 * before any output is touched. Only the branding store deletes and rewrites under an undo mark,
 * so that a failure part-way can be rolled back.
 */
#include "app/tools/dgnData.h"

#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "host/hostDgn.h"
#include "host/hostModel.h"
#include "host/hostUndo.h"
#include "pqlib/pqDataBuffer.h"
#include "pqlib/pqData.h"
#include "pqlib/pqStatus.h"

namespace {

using Bytes = std::span<const unsigned char>;

// Writes one string entry: the tag byte, the byte length as a 16-bit word, then the text as
// pqData_insertString lays it out. Text longer than 65535 bytes cannot be described by the length
// word, so it is refused before anything is written to the buffer.
int insertStringEntry(PQLIB_BYTEBUFFER& buffer, uint8_t tag, const std::string& text) {
    if (text.size() > std::numeric_limits<uint16_t>::max()) return PQLIB_ERROR;
    if (pqData_insertByte(&buffer, tag) != PQLIB_SUCCESS ||
        pqData_insertUnsignedShort(&buffer, static_cast<uint16_t>(text.size())) != PQLIB_SUCCESS ||
        pqData_insertString(&buffer, text) != PQLIB_SUCCESS)
        return PQLIB_ERROR;
    return PQLIB_SUCCESS;
}

// One entry of a record, located: its tag, its length word and where its value starts.
struct Entry {
    uint8_t tag = 0;
    uint16_t length = 0;
    size_t value = 0;
};

// The entries of a record in order.  False when an entry runs past the end of the record, a
// double entry is not 8 bytes, or a string entry does not end exactly at its zero byte: such a
// record is damaged and none of it is used.
bool walkEntries(Bytes data, std::vector<Entry>& entries) {
    entries.clear();
    size_t cursor = 0;
    // Each pass consumes exactly one entry, so the loop either ends at the record's end or fails;
    // an empty record gives no entries and true. Example: a scale entry takes 1 + 2 + 8 = 11
    // bytes, and a string entry "ab" takes 1 + 2 + 3 bytes, the third value byte being its zero.
    while (cursor < data.size()) {
        Entry e;
        if (pqData_decodeByte(&e.tag, data, &cursor) != PQLIB_SUCCESS ||
            pqData_decodeUnsignedShort(&e.length, data, &cursor) != PQLIB_SUCCESS)
            return false;
        e.value = cursor;
        // Only the scale tag is read as a fixed 8-byte double. Every other tag, known or not, is
        // taken as a string entry whose value is its length plus the zero.
        size_t valueBytes = e.tag == DGNDATA_TAG_SCALE ? size_t{8} : size_t{e.length} + 1;
        if (e.tag == DGNDATA_TAG_SCALE && e.length != 8) return false;
        // Comparing what is left after the cursor with the value size avoids adding to the cursor.
        if (data.size() - cursor < valueBytes) return false;
        if (e.tag != DGNDATA_TAG_SCALE) {
            // The stored string must end at the place its length gives.
            for (size_t i = 0; i < e.length; ++i)
                if (data[cursor + i] == 0) return false;
            if (data[cursor + e.length] != 0) return false;
        }
        cursor += valueBytes;
        entries.push_back(e);
    }
    return true;
}

std::string entryText(Bytes data, const Entry& e, size_t limit) {
    std::string text;
    size_t cursor = e.value;
    pqData_decodeString(&text, data, &cursor, limit);
    return text;
}

// True only when the raw record was found and every entry in it is well formed; data and entries
// are then ready for the tag lookups.
bool readRecord(uint16_t dataId, HostModelRef* model, std::vector<unsigned char>& data, std::vector<Entry>& entries) {
    return pqData_ConstructRawDataFromFile(data, dataId, model) == PQLIB_SUCCESS && walkEntries(data, entries);
}

// A buffer whose inserts failed is not stored, so a partly built record never reaches the model.
int storeActive(uint16_t dataId, const PQLIB_BYTEBUFFER& buffer) {
    if (buffer.failed) return PQLIB_ERROR;
    return pqData_StoreDataInDesignFile(dataId, buffer.bytes.data(), buffer.bytes.size());
}

}  // namespace

// The record holds a single entry: the tag, length 8 and the double, which is the layout
// walkEntries requires for the scale tag.
int dgnData_storeDrawingScaleInDGN(double scale) {
    if (!std::isfinite(scale)) return PQLIB_ERROR;
    PQLIB_BYTEBUFFER buffer;
    pqData_insertByte(&buffer, DGNDATA_TAG_SCALE);
    pqData_insertUnsignedShort(&buffer, 8);
    pqData_insertDouble(&buffer, scale);
    return storeActive(PQDATA_ID_DRAWINGSCALE, buffer);
}

int dgnData_readDrawingScaleFromDGN(double* scale, HostModelRef* model) {
    if (!scale) return PQLIB_ERROR;
    std::vector<unsigned char> data;
    std::vector<Entry> entries;
    if (!readRecord(PQDATA_ID_DRAWINGSCALE, model, data, entries)) return PQLIB_ERROR;
    // The first scale entry wins. A record without one is an error, and *scale is left unchanged.
    for (const Entry& e : entries) {
        if (e.tag != DGNDATA_TAG_SCALE) continue;
        size_t cursor = e.value;
        double value = 0;
        if (pqData_decodeDouble(&value, data, &cursor) != PQLIB_SUCCESS) return PQLIB_ERROR;
        *scale = value;
        return PQLIB_SUCCESS;
    }
    return PQLIB_ERROR;
}

int dgnData_deleteDrawingScaleInDGN() { return pqData_detachAllData(PQDATA_ID_DRAWINGSCALE); }

int dgnData_storeMultiScaleInDGN(const std::string& text) {
    PQLIB_BYTEBUFFER buffer;
    if (insertStringEntry(buffer, DGNDATA_TAG_MULTISCALE, text) != PQLIB_SUCCESS) return PQLIB_ERROR;
    return storeActive(PQDATA_ID_MULTISCALE, buffer);
}

int dgnData_readMultiScaleFromDGN(std::string* text, HostModelRef* model) {
    if (!text) return PQLIB_ERROR;
    std::vector<unsigned char> data;
    std::vector<Entry> entries;
    if (!readRecord(PQDATA_ID_MULTISCALE, model, data, entries)) return PQLIB_ERROR;
    for (const Entry& e : entries) {
        if (e.tag != DGNDATA_TAG_MULTISCALE) continue;
        *text = entryText(data, e, DGNDATA_MULTISCALE_MAX + 1);
        return PQLIB_SUCCESS;
    }
    return PQLIB_ERROR;
}

int dgnData_deleteMultiScaleInDGN() { return pqData_detachAllData(PQDATA_ID_MULTISCALE); }

int dgnData_storeDisciplineInDGN(const std::string& standard, const std::string& discipline, const std::string& database,
                                 const std::string& tables1, const std::string& tables2, const std::string& tables3,
                                 const std::string& tables4) {
    // The record is built before anything is deleted, so a value that cannot be stored leaves
    // the old branding in place.
    const std::pair<uint8_t, const std::string*> values[] = {
        {DGNDATA_TAG_DISCIPLINE, &discipline}, {DGNDATA_TAG_DATABASE, &database}, {DGNDATA_TAG_TABLES1, &tables1},
        {DGNDATA_TAG_TABLES1 + 1, &tables2},   {DGNDATA_TAG_TABLES1 + 2, &tables3}, {DGNDATA_TAG_TABLES1 + 3, &tables4},
        {DGNDATA_TAG_STANDARD, &standard},
    };
    PQLIB_BYTEBUFFER buffer;
    for (auto& [tag, value] : values)
        if (!value->empty() && insertStringEntry(buffer, tag, *value) != PQLIB_SUCCESS) return PQLIB_ERROR;
    if (buffer.failed) return PQLIB_ERROR;

    HostModelRef* model = hostModel_getActive();
    if (!model) return PQLIB_ERROR;
    HostDgnFile* file = hostModel_file(model);
    if (hostDgn_isReadOnly(file)) return PQLIB_ERROR;
    // The mark is placed before the delete, so one undo covers both the delete and the store. The
    // count taken right after it tells whether either step left anything to undo.
    hostUndo_mark(file);
    size_t undoCount = hostUndo_count(file);
    if (pqData_detachAllDataExt(model, PQDATA_ID_BRANDING, false, nullptr) == PQLIB_SUCCESS &&
        pqData_storeDataExt(model, PQDATA_ID_BRANDING, buffer.bytes.data(), buffer.bytes.size(), false, nullptr) ==
            PQLIB_SUCCESS)
        return PQLIB_SUCCESS;
    // Put the old branding back rather than leave the model half re-branded.
    if (hostUndo_count(file) > undoCount) hostUndo_undo(file, nullptr);
    return PQLIB_ERROR;
}

int dgnData_readDisciplineFromDGN(HostModelRef* model, std::string* standard, std::string* discipline, std::string* database,
                                  std::string* tables1, std::string* tables2, std::string* tables3, std::string* tables4,
                                  int* isDiscipline) {
    std::vector<unsigned char> data;
    std::vector<Entry> entries;
    if (!readRecord(PQDATA_ID_BRANDING, model, data, entries)) return PQLIB_ERROR;
    // Indexed directly by tag (0 to 9), so only slots 3 to 9 are ever filled. When a tag appears
    // twice, the later entry wins.
    std::string read[DGNDATA_TAG_STANDARD + 1];
    for (const Entry& e : entries)
        if (e.tag >= DGNDATA_TAG_DISCIPLINE && e.tag <= DGNDATA_TAG_STANDARD)
            read[e.tag] = entryText(data, e, size_t{e.length} + 1);
    // Ordered by tag from 3 upward, so outputs[tag - 3] is the pointer for that tag. Null pointers
    // are skipped, and a tag missing from the record clears its output.
    std::string* outputs[] = {discipline, database, tables1, tables2, tables3, tables4, standard};
    for (uint8_t tag = DGNDATA_TAG_DISCIPLINE; tag <= DGNDATA_TAG_STANDARD; ++tag)
        if (std::string* out = outputs[tag - DGNDATA_TAG_DISCIPLINE]) *out = read[tag];
    // The discipline takes precedence: a record that names both a discipline and a database gives
    // 1.
    if (isDiscipline) {
        if (!read[DGNDATA_TAG_DISCIPLINE].empty()) *isDiscipline = 1;
        else if (!read[DGNDATA_TAG_DATABASE].empty()) *isDiscipline = 0;
    }
    return PQLIB_SUCCESS;
}

int dgnData_deleteAllDisciplineDataInDGN() { return pqData_detachAllData(PQDATA_ID_BRANDING); }
