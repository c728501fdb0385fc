// The batch output text file: the export of found elements (texts and their values) of the
// design files of a batch, one line per element, CR LF line ends.  A new-line inside a value is
// written as the two characters backslash and n, so every element stays on one line.  The file
// is written whole or not at all.
#pragma once

#include <string>
#include <vector>

struct BATCH_OUTPUT_ROW {
    std::string designFile, value1, value2, feature, symbology;
    int graphicGroup = 0;
    double x = 0, y = 0, z = 0;
};

// The header: what was exported (the two value headings), from which product and when.
std::string batchOutput_header(const std::string& product, const std::string& date, const std::string& heading1,
                               const std::string& heading2);
// One element's line (without its line end).
std::string batchOutput_line(const BATCH_OUTPUT_ROW& row);
// A value with every new-line character replaced by backslash and n.
std::string batchOutput_escape(const std::string& value);
// Writes the file.  An empty path stops with the "No output file name" error; a file that cannot
// be written gives the "Couldn't open file for output" text in *error.
int batchOutput_write(const std::string& path, const std::string& heading1, const std::string& heading2,
                      const std::vector<BATCH_OUTPUT_ROW>& rows, std::string* error);
