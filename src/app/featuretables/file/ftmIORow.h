// The rows of stored feature tables: the fourteen text columns of one feature, group or
// separator, built from a feature (for dictionary files and database rows alike) and read back
// into a feature.  Owns the text encodings of the columns: the element-type list (Match_Types),
// the element-type options (ElmType_Info), the range strings and options (Extra_Info), the
// keyin text in four pieces (UserKeyin1-4), and the older per-property columns that rows of
// earlier versions carry instead of Match_Types.
//
// Pure functions over the caller's records; nothing is kept.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/featuretables/featureRecord.h"

// Column names of a row, in stored order.
constexpr int FTMIO_COLUMN_COUNT = 14;
extern const char* const FTMIO_COLUMN_NAMES[FTMIO_COLUMN_COUNT];
enum FtmIoColumn : int {
    FTMIO_FEATURE = 0, FTMIO_DESCRIPTION, FTMIO_FLAGS, FTMIO_TYPE, FTMIO_ID, FTMIO_PARENTID,
    FTMIO_MATCHTYPES, FTMIO_SPECIALFLAGS, FTMIO_ELMTYPEINFO, FTMIO_EXTRAINFO,
    FTMIO_USERKEYIN1, FTMIO_USERKEYIN2, FTMIO_USERKEYIN3, FTMIO_USERKEYIN4
};
// Characters of keyin text per UserKeyin column.
constexpr size_t FTMIO_KEYIN_PIECE = 2000;

// The columns of one row as read: names with their values (a column that is not listed is
// absent, which is not the same as empty).
struct FTMIO_COLUMNS {
    std::vector<std::pair<std::string, std::string>> values;
    // Where each of the fourteen columns is (-1: absent), for a reader whose column names stay
    // the same from row to row (ftmIORow_indexColumns); unset, the names are searched every time.
    bool indexed = false;
    std::array<int, FTMIO_COLUMN_COUNT> known{};
};
// Notes where each of the fourteen columns is; to be called again whenever the names change.
void ftmIORow_indexColumns(FTMIO_COLUMNS* columns);
// The value of one of the fourteen columns, as ftmIORow_findColumn finds it by its name.
const std::string* ftmIORow_findKnownColumn(const FTMIO_COLUMNS& columns, FtmIoColumn column);
// The value of a column (case ignored), null when the row has no such column.
const std::string* ftmIORow_findColumn(const FTMIO_COLUMNS& columns, const char* name);

// The fourteen column texts of a feature, group or separator, in stored order.
int ftmIORow_buildRow(const PQLIB_SYMBOLOGYFEATURE* feature, std::vector<std::string>& columnsOut);
// The same with the Id and ParentId given.
int ftmIORow_buildRowExt(const PQLIB_SYMBOLOGYFEATURE* feature, uint32_t id, uint32_t parentId,
                      std::vector<std::string>& columnsOut);

// "2-4,6,11-12": the element-type toggles in ascending order, runs joined by a hyphen.
std::string ftmIORow_buildMatchTypes(const int32_t* elementTypeMask);
// Sets the toggles listed in text (all others cleared).  PQLIB_ERROR, mask unchanged, naming the
// item in *error, for anything that is not such a list of types 0-111.
int ftmIORow_readMatchTypes(int32_t* elementTypeMask, const std::string& text, std::string* error);

int ftmIORow_readElmTypeInfo(PQLIB_SYMBOLOGYDIALOG* symbology, const std::string& text, std::string* error);
int ftmIORow_readExtraInfo(PQLIB_SYMBOLOGYDIALOG* symbology, const std::string& text, std::string* error);

// The decimal separator of numbers in feature keyins as they are kept and sent to the host: '.',
// as hostNumber writes and reads them, whatever the process locale.  A table written with another
// separator (its header or database says which) is read into this one.
constexpr char FTMIO_KEYIN_DECIMAL = '.';

// The same into a record that is already as a new one is (made by `new PQLIB_SYMBOLOGYFEATURE()`
// and not changed since): a table's rows are read each into the record that joins the table,
// and clearing 3.6 KB that are already clear is a tenth of reading a row.
int ftmIORow_copyFeatureIntoNew(PQLIB_SYMBOLOGYFEATURE* record, const FTMIO_COLUMNS& columns, uint32_t* parentIdOut,
                             char fromDecimal, char toDecimal, std::string* error);

// The element-type options and the Extra_Info text of a row, built and read.  A read that fails
// (PQLIB_ERROR, *error naming the item) leaves the record partly set: the row readers throw it
// away then.
std::string ftmIO_buildElmTypeInfo(const PQLIB_SYMBOLOGYDIALOG* symbology);

std::string ftmIO_buildExtraInfo(const PQLIB_SYMBOLOGYDIALOG* symbology);

// The keyin text without line feeds and carriage returns, cut to 8000 characters (never inside
// a UTF-8 sequence), in four pieces of 2000.
void ftmIO_buildUserKeyinColumns(const char* keyin, std::string piecesOut[4]);

// Builds a feature from the columns of one row.  The record is zeroed first; *parentIdOut gets
// the row's ParentId.  Numbers in host keyins written with fromDecimal are read with toDecimal.
// PQLIB_ERROR, with *error saying which column is wrong, for a row that cannot be read: a
// missing or non-numeric Type, Id or ParentId, a bad Match_Types, a keyin text that does not
// read, or a row of the older column set whose feature type has no such columns.
int ftmIO_copyFeatureFromDB(PQLIB_SYMBOLOGYFEATURE* record, const FTMIO_COLUMNS& columns, uint32_t* parentIdOut,
                            char fromDecimal, char toDecimal, std::string* error);
