// Reading delimited and fixed-width text files into a feature table: decoding the file in its
// code page, skipping the top lines, leading characters, comment lines and blank lines, splitting
// lines at the separator (honouring the text qualifier) or by column widths, guessing each
// column's field type from the header line, parsing every field into the feature's criteria, and
// rebuilding the tree from the "List Hierarchy", "Feature ID" and "Parent ID" fields.
//
// A line that does not split into the expected columns, or holds a field that cannot be read, is
// reported with its line number and skipped; the rest imports.  Nothing is attached to the table
// until every line has been read, so a failed import leaves the table as it was.
//
// Stateless; the imported features belong to the table they are attached to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/featuretables/featureRecord.h"
#include "app/featuretables/file/fileCSV.h"

// A line that was skipped, or imported at the top level because its ids did not fit the others.
struct FILECSV_IMPORTPROBLEM {
    int lineNumber = 0;      // counted from 1 in the file
    std::string message;     // what is wrong with it
};

struct FILECSV_IMPORTRESULT {
    int featuresImported = 0;
    std::vector<FILECSV_IMPORTPROBLEM> problems;  // in line order
};

// The preview: the first lines of the file split into columns.
struct FILECSV_PREVIEW {
    std::string title;                           // "Preview of file: '%s'"
    std::vector<std::string> header;             // the header line's fields (empty without one)
    std::vector<std::vector<std::string>> rows;  // the data lines shown, split
};

// Reads the file's lines, decoded from the code page to UTF-8 (a UTF-8 byte-order mark is
// dropped; "\r\n", "\n" and "\r" end lines).  When the file is missing or cannot be read the
// user is told ("Couldn't find CSV file: ..." or "ERROR: Couldn't open Ascii Text/CSV file: ...")
// and PQLIB_ERROR is returned with *error empty (the user has been told); an unknown code page is
// refused with *error naming it.
int fileCSV_importReadCSVFile(const std::string& path, const FILECSV_SETTINGS& settings,
                              std::vector<std::string>& lines, std::string* error);

// Splits one line (the characters to skip already removed) into its source columns; a line that
// ends with the separator ends with an empty column (the import takes one such column past the
// expected ones as the end of the line, as the export writes it).  PQLIB_ERROR with
// *error for a separator or text qualifier that is not one character, or a fixed-width line that
// does not reach its last column.
int fileCSVImport_importSplitLine(const std::string& line, const FILECSV_SETTINGS& settings,
                            std::vector<std::string>& fields, std::string* error);

// Reads the file and fills the preview.  Unless settings already assign fields to as many columns
// as the file has, the assignment is set up from it: one column per header text (or per source
// column of the widest line shown), each reading its own source column, the field types guessed
// from the header line (the last skipped line) when there is one.
int fileCSV_importPreview(const std::string& path, FILECSV_SETTINGS& settings, FILECSV_PREVIEW& preview,
                          std::string* error);
// The preview's text as the dialog shows it: the title, then the assignment (one line per column:
// "Column N: field name") and the lines shown, fields separated by " | ".
std::string fileCSV_importPreviewUpdateDialog(const FILECSV_PREVIEW& preview, const FILECSV_SETTINGS& settings);

// Parses one field into the feature according to its field type.  Ranges: "value [range]" sets
// the range string and switches its range toggle on.  Scales take "a x b x c", "X=a Y=b Z=c" or
// one number for all axes; text sizes "w x h", "TW=", "TH=", "TX=" (both), "w = ", "h = " or one
// number; "Colour (RGB)" six hexadecimal digits; feature types their display names, their codes
// and the words "Block", "DIM", "SOLID", "3D", "LEADER", "NOTE", "HATCH", "Anno".  An empty field
// changes nothing.  PQLIB_ERROR with *error naming the field and the value when it cannot be read
// or does not fit; the feature is then unchanged.
int fileCSV_importReadAttribute(PQLIB_SYMBOLOGYFEATURE* feature, int32_t field, const std::string& text,
                                const FILECSV_SETTINGS& settings, std::string* error);

// Imports the file into the table: the features are appended after the table's last top-level
// feature and the forest is numbered again.  PQLIB_ERROR (table unchanged) when the file cannot
// be read or the settings cannot split it; otherwise PQLIB_SUCCESS with the skipped lines in
// *result.
int fileCSV_importCSV(PQLIB_SYMBOLOGYFEATURE* table, const std::string& path, const FILECSV_SETTINGS& settings,
                      FILECSV_IMPORTRESULT& result, std::string* error);
// The same from lines already read (line numbers count from 1 at lines[0]).
int fileCSVImport_importLines(PQLIB_SYMBOLOGYFEATURE* table, const std::vector<std::string>& lines,
                        const FILECSV_SETTINGS& settings, FILECSV_IMPORTRESULT& result, std::string* error);
