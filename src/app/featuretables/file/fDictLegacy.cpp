/*
 * Reads and builds the fixed-size binary feature records of older dictionary formats by describing
 * each record revision as a table of field places. findLayout picks a layout from the record size
 * alone. fDictLegacy_recordColumns walks that layout into named row columns, and
 * fDictLegacy_readRecord hands those columns to ftmIO_copyFeatureFromDB. fDictLegacy_writeRecord
 * walks the same layout the other way, from a row built by ftmIORow_buildRowExt, so a record it
 * writes reads back through the same tables.
 */
#include "app/featuretables/file/fDictLegacy.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "app/featuretables/file/fDict.h"
#include "app/featuretables/file/ftmIORow.h"
#include "app/featuretables/ftmIO.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"
#include "pqlib/pqStringDynamic.h"

namespace {

// Every kind of field that any revision holds; each layout lists only the fields its own revision
// has.
enum class Field { Links, Flags, Id, ParentId, Type, SpecialFlags, Padding, Name, Description, MatchTypes, ElmTypeInfo,
                   ExtraInfo, Keyin };

// One field's byte range within a record: it starts at offset and runs for size bytes.
struct FieldPlace {
    Field field;
    uint32_t offset, size;
};

// Fields are listed in offset order; tiles relies on that order when it checks that the fields
// cover the record.
constexpr FieldPlace kCurrent[] = {
    {Field::Links, 0, 32},           {Field::Flags, 32, 4},          {Field::Id, 36, 4},
    {Field::ParentId, 40, 4},        {Field::Type, 44, 4},           {Field::SpecialFlags, 48, 4},
    {Field::Name, 52, 256},          {Field::Description, 308, 256}, {Field::MatchTypes, 564, 512},
    {Field::ElmTypeInfo, 1076, 4096}, {Field::ExtraInfo, 5172, 13948}, {Field::Keyin, 19120, 8192},
};
constexpr FieldPlace k1968[] = {
    {Field::Links, 0, 16},          {Field::Flags, 16, 4},         {Field::Id, 20, 4},
    {Field::ParentId, 24, 4},       {Field::Type, 28, 4},          {Field::Name, 32, 64},
    {Field::Description, 96, 128},  {Field::MatchTypes, 224, 128}, {Field::ExtraInfo, 352, 256},
    {Field::Keyin, 608, 1360},
};
constexpr FieldPlace k1976[] = {
    {Field::Links, 0, 16},          {Field::Flags, 16, 4},          {Field::Id, 20, 4},
    {Field::ParentId, 24, 4},       {Field::Type, 28, 4},           {Field::Name, 32, 64},
    {Field::Description, 96, 128},  {Field::MatchTypes, 224, 128},  {Field::ExtraInfo, 352, 256},
    {Field::Keyin, 608, 1360},      {Field::SpecialFlags, 1968, 4}, {Field::Padding, 1972, 4},
};
constexpr FieldPlace k2232[] = {
    {Field::Links, 0, 16},          {Field::Flags, 16, 4},          {Field::Id, 20, 4},
    {Field::ParentId, 24, 4},       {Field::Type, 28, 4},           {Field::Name, 32, 64},
    {Field::Description, 96, 128},  {Field::MatchTypes, 224, 128},  {Field::ExtraInfo, 352, 256},
    {Field::Keyin, 608, 1360},      {Field::SpecialFlags, 1968, 4}, {Field::Padding, 1972, 4},
    {Field::ElmTypeInfo, 1976, 256},
};

// A record revision, identified by its total size. findLayout returns the first layout of a
// matching size, so sizes must differ between layouts.
struct Layout {
    uint32_t size;
    const FieldPlace* fields;
    size_t count;
};

constexpr Layout kLayouts[] = {
    {FDICTLEGACY_SIZE_CURRENT, kCurrent, std::size(kCurrent)},
    {FDICTLEGACY_SIZE_1968, k1968, std::size(k1968)},
    {FDICTLEGACY_SIZE_1976, k1976, std::size(k1976)},
    {FDICTLEGACY_SIZE_2232, k2232, std::size(k2232)},
};

// Every layout covers its record exactly, field after field, without gap or overlap.
constexpr bool tiles(const Layout& layout) {
    // For k1968 the running offset goes 0, 16, 20, 24, 28, 32, 96, 224, 352, 608 and ends at 608 +
    // 1360 = 1968, which matches the size.
    uint32_t at = 0;
    for (size_t i = 0; i < layout.count; ++i) {
        if (layout.fields[i].offset != at) return false;
        at += layout.fields[i].size;
    }
    return at == layout.size;
}
// Evaluated at compile time, so a layout with a shifted offset or a wrong size stops the build.
static_assert(tiles(kLayouts[0]) && tiles(kLayouts[1]) && tiles(kLayouts[2]) && tiles(kLayouts[3]));
static_assert(FDICTLEGACY_SIZE_CURRENT == FDICT_RECORD_SIZE, "the header reader refuses larger records");

// Linear search over the four layouts; an unknown size gives nullptr, which callers turn into an
// error.
const Layout* findLayout(uint32_t size) {
    for (const Layout& l : kLayouts)
        if (l.size == size) return &l;
    return nullptr;
}

// Fields not listed here are either 32-bit little-endian numbers or bytes that are skipped (Links,
// Padding).
bool isText(Field f) {
    return f == Field::Name || f == Field::Description || f == Field::MatchTypes || f == Field::ElmTypeInfo ||
           f == Field::ExtraInfo || f == Field::Keyin;
}

// The row column a field stands for (null for the bytes that are not read).  The whole keyin
// text goes into the first keyin column: the column reader joins the four.
const char* columnName(Field f) {
    switch (f) {
        case Field::Flags: return FTMIO_COLUMN_NAMES[FTMIO_FLAGS];
        case Field::Id: return FTMIO_COLUMN_NAMES[FTMIO_ID];
        case Field::ParentId: return FTMIO_COLUMN_NAMES[FTMIO_PARENTID];
        case Field::Type: return FTMIO_COLUMN_NAMES[FTMIO_TYPE];
        case Field::SpecialFlags: return FTMIO_COLUMN_NAMES[FTMIO_SPECIALFLAGS];
        case Field::Name: return FTMIO_COLUMN_NAMES[FTMIO_FEATURE];
        case Field::Description: return FTMIO_COLUMN_NAMES[FTMIO_DESCRIPTION];
        case Field::MatchTypes: return FTMIO_COLUMN_NAMES[FTMIO_MATCHTYPES];
        case Field::ElmTypeInfo: return FTMIO_COLUMN_NAMES[FTMIO_ELMTYPEINFO];
        case Field::ExtraInfo: return FTMIO_COLUMN_NAMES[FTMIO_EXTRAINFO];
        case Field::Keyin: return FTMIO_COLUMN_NAMES[FTMIO_USERKEYIN1];
        case Field::Links:
        case Field::Padding: break;
    }
    return nullptr;
}

// The caller keeps at + 4 within bytes; each numeric field in the layouts is exactly 4 bytes.
// Widening b[3] before its shift keeps the top bit out of a signed int.
uint32_t readLE32(std::string_view bytes, uint32_t at) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

void writeLE32(char* at, uint32_t v) {
    // Least significant byte first, so 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Text of the file's code page as UTF-8: valid UTF-8 stays; other bytes are read as Latin-1
// (as for the text rows).
std::string toUtf8(std::string_view bytes) {
    // Validity is judged over the whole field, so a single stray byte makes every byte of that
    // field convert one by one, including bytes that would have formed valid UTF-8 sequences.
    if (pqString_isValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    for (unsigned char c : bytes) pqString_appendUtf8(out, c);
    return out;
}

// An integer column of a row as built for writing: empty reads as 0.
bool columnNumber(const std::string& text, int64_t& out) {
    // Treating an empty column as 0 means an unset flag or type word is written as zero rather
    // than refused.
    if (text.empty()) {
        out = 0;
        return true;
    }
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    // Any trailing character rejects the text, so "12a" fails while "12" and "-5" pass.
    if (*end) return false;
    out = v;
    return true;
}

}  // namespace

bool fDictLegacy_isKnownSize(uint32_t recordSize) { return findLayout(recordSize) != nullptr; }

int fDictLegacy_recordColumns(std::string_view record, FTMIO_COLUMNS* columnsOut, std::string* error) {
    if (!columnsOut) return PQLIB_ERROR;
    const Layout* layout = findLayout(static_cast<uint32_t>(record.size()));
    if (!layout || record.size() != layout->size) {
        if (error) *error = pqStringDynamic_format("No record layout has %zu bytes.", record.size());
        return PQLIB_ERROR;
    }
    FTMIO_COLUMNS columns;
    for (size_t i = 0; i < layout->count; ++i) {
        const FieldPlace& place = layout->fields[i];
        const char* name = columnName(place.field);
        // Links and Padding have no column, and fields a revision lacks are never visited, so
        // their columns are simply absent and not set to defaults.
        if (!name) continue;
        std::string value;
        if (isText(place.field)) {
            // A text that fills its field has no terminator: it ends with the field.
            std::string_view text = record.substr(place.offset, place.size);
            // Only the bytes before the first NUL count; any bytes after it within the field are
            // ignored.
            size_t nul = text.find('\0');
            if (nul != std::string_view::npos) text = text.substr(0, nul);
            value = toUtf8(text);
        } else {
            uint32_t v = readLE32(record, place.offset);
            // Type and the toggle word are signed in the row columns; the ids are not.
            bool isSigned = place.field == Field::Type || place.field == Field::Flags || place.field == Field::SpecialFlags;
            // For example, bytes FB FF FF FF read as -5 in the Type column but as 4294967291 in
            // the Id column.
            value = isSigned ? std::to_string(static_cast<int32_t>(v)) : std::to_string(v);
        }
        columns.values.emplace_back(name, std::move(value));
    }
    *columnsOut = std::move(columns);
    return PQLIB_SUCCESS;
}

int fDictLegacy_readRecord(std::string_view record, PQLIB_SYMBOLOGYFEATURE* out, uint32_t* parentIdOut, char fromDecimal,
                           char toDecimal, std::string* error) {
    if (!out) return PQLIB_ERROR;
    FTMIO_COLUMNS columns;
    if (fDictLegacy_recordColumns(record, &columns, error) != PQLIB_SUCCESS) return PQLIB_ERROR;
    return ftmIO_copyFeatureFromDB(out, columns, parentIdOut, fromDecimal, toDecimal, error);
}

int fDictLegacy_writeRecord(const PQLIB_SYMBOLOGYFEATURE* feature, uint32_t id, uint32_t parentId, uint32_t recordSize,
                            std::string& out, std::string* error) {
    // Sets *error only when the caller passed one; every failure returns before out is touched.
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return PQLIB_ERROR;
    };
    if (!feature) return fail("No feature was given.");
    const Layout* layout = findLayout(recordSize);
    if (!layout) return fail(pqStringDynamic_format("No record layout has %u bytes.", recordSize));
    std::vector<std::string> cols;
    if (ftmIORow_buildRowExt(feature, id, parentId, cols) != PQLIB_SUCCESS) return fail("The row cannot be built.");
    // The four keyin columns are joined into one record field, the reverse of the reader, which
    // puts the whole keyin text in the first keyin column.
    std::string keyin = cols[FTMIO_USERKEYIN1] + cols[FTMIO_USERKEYIN2] + cols[FTMIO_USERKEYIN3] + cols[FTMIO_USERKEYIN4];

    // Starting from all zeros leaves links, padding and the unused tail of each text field as NUL
    // bytes.
    std::string record(recordSize, '\0');
    for (size_t i = 0; i < layout->count; ++i) {
        const FieldPlace& place = layout->fields[i];
        char* at = record.data() + place.offset;
        const std::string* text = nullptr;
        int64_t number = 0;
        switch (place.field) {
            case Field::Links:
            case Field::Padding: continue;
            // Id and parent id come from the arguments, not from the built row.
            case Field::Id: number = id; break;
            case Field::ParentId: number = parentId; break;
            case Field::Flags:
            case Field::Type:
            case Field::SpecialFlags: {
                FtmIoColumn c = place.field == Field::Flags ? FTMIO_FLAGS
                                : place.field == Field::Type ? FTMIO_TYPE : FTMIO_SPECIALFLAGS;
                if (!columnNumber(cols[c], number)) return fail("The " + std::string(FTMIO_COLUMN_NAMES[c]) + " column is not a number.");
                break;
            }
            case Field::Name: text = &cols[FTMIO_FEATURE]; break;
            case Field::Description: text = &cols[FTMIO_DESCRIPTION]; break;
            case Field::MatchTypes: text = &cols[FTMIO_MATCHTYPES]; break;
            case Field::ElmTypeInfo: text = &cols[FTMIO_ELMTYPEINFO]; break;
            case Field::ExtraInfo: text = &cols[FTMIO_EXTRAINFO]; break;
            case Field::Keyin: text = &keyin; break;
        }
        if (!text) {
            // Negative values wrap modulo 2^32: -5 is written as FB FF FF FF, and the reader's
            // int32_t cast turns it back into -5.
            writeLE32(at, static_cast<uint32_t>(number));
            continue;
        }
        // A text exactly as long as its field is accepted without a terminator; the reader ends
        // such a text at the field's end.
        if (text->size() > place.size)
            return fail(pqStringDynamic_format("The %s of '%s' needs %zu bytes; a record of %u bytes holds %u.",
                                               place.field == Field::Keyin ? "keyin text" : columnName(place.field),
                                               feature->symbology.name.c_str(), text->size(), recordSize, place.size));
        std::memcpy(at, text->data(), text->size());
    }
    out += record;
    return PQLIB_SUCCESS;
}
