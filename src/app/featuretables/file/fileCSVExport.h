// Writing feature tables as delimited or fixed-width text: one line per feature in pre-order,
// one field per column of the export settings, an optional header line of field names.  Every
// field ends with the separator ("%s%s"); in fixed-width mode every field is padded to its
// column width ("%-*s") and nothing separates them.  Lines end with "\r\n".
//
// Text forms of the fields: numbers as the shortest text that reads back the same; "Colour (RGB)"
// "%02X%02X%02X"; "List Hierarchy" "%u-%u" (id, parent id); "Cell Scale" "%s x %s x %s" or
// "X=%s Y=%s Z=%s "; "Text Scale" "%s x %s" or "w = %s h = %s"; a criterion whose range string
// applies "%s [%s]"; the keyin text without its line breaks.  Fields holding the separator, a
// double quotation mark or a line break are quoted with double quotation marks (doubled inside).
//
// Stateless; the caller owns the features.
#pragma once

#include <cstdint>
#include <string>

#include "app/featuretables/featureRecord.h"
#include "app/featuretables/file/fileCSV.h"

// Red, green and blue of the 256 colour indexes (the design file's colour table).
struct FILECSV_COLOURTABLE {
    uint8_t rgb[256][3];
};

// What the export did.
struct FILECSV_EXPORTRESULT {
    int featuresWritten = 0;
    int fieldsCut = 0;  // fixed width: fields longer than their column, cut to fit
};

// The text of one field of a feature.  colours may be null: an indexed colour then gives the
// red, green and blue kept in the feature's record.  PQLIB_ERROR for a field code that is not a
// field type.
int fileCSVExport_getAttributeText(std::string& out, const PQLIB_SYMBOLOGYFEATURE* feature, int32_t field,
                             const FILECSV_EXPORTSETTINGS& settings, const FILECSV_COLOURTABLE* colours);

// The whole text of an export: with wholeTable the features of feature's table (the table root
// itself is not written), else feature and its descendants.  PQLIB_ERROR with *error for no
// feature, no columns, or a fixed-width column without a width.
int fileCSVExport_exportText(std::string& out, const PQLIB_SYMBOLOGYFEATURE* feature, bool wholeTable,
                       const FILECSV_EXPORTSETTINGS& settings, const FILECSV_COLOURTABLE* colours,
                       FILECSV_EXPORTRESULT* result, std::string* error);

// Writes the export to path.  When the file cannot be opened the user is asked "ERROR: Couldn't
// open file for output: ... Retry?" until it opens or the user declines (PQLIB_ERROR then).
// Settings errors are shown to the user as well.  With settings.openAfterExport the file is then
// opened with its program.
int fileCSV_exportFile(const std::string& path, const PQLIB_SYMBOLOGYFEATURE* feature, bool wholeTable,
                       const FILECSV_EXPORTSETTINGS& settings, const FILECSV_COLOURTABLE* colours,
                       FILECSV_EXPORTRESULT* result = nullptr);
