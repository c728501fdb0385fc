/*
 * Builds the batch output text and writes it. Write makes the header from the display name and the
 * local time, then appends one line per row, each ending in CR LF. The whole text goes to the path
 * through one hostFile_replace call. Escape keeps every value on its line.
 */
#include "app/report/batchOutput.h"

#include <ctime>

#include "app/ground/mainState.h"
#include "host/hostFile.h"
#include "host/hostStatus.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqStringDynamic.h"

std::string batchOutput_escape(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        // "a\r\nb" becomes "a\nb" (backslash, n): the CR is skipped and the LF writes the pair. A
        // lone CR or LF also becomes the pair.
        if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n') continue;  // CR LF is one line break
        if (value[i] == '\n' || value[i] == '\r')
            out += "\\n";
        else
            out += value[i];
    }
    return out;
}

std::string batchOutput_header(const std::string& product, const std::string& date, const std::string& heading1,
                               const std::string& heading2) {
    // Every header line starts with '#' and ends in CR LF; the last one names the columns in row
    // order.
    return "#\r\n# Batch Output file exported from " + product + " on " + date +
           "\r\n#\r\n# NOTE: New-line characters for text nodes will be replaced with the two characters '\\n'\r\n#\r\n"
           "# " + std::string(MAIN_VERSION_BANNER) + "\r\n# Columns:\r\n# Design File, " + heading1 + ", " + heading2 +
           ", Feature, Symbology, Graphic Group, X, Y, Z\r\n";
}

std::string batchOutput_line(const BATCH_OUTPUT_ROW& r) {
    // Value by value (texts may hold any byte), and not as "literal" + a temporary string, on which
    // GCC 12 at -O3 warns falsely (-Wrestrict).
    std::string line;
    // The five text values, each escaped, in double quotes and followed by a comma.
    for (const std::string* value : {&r.designFile, &r.value1, &r.value2, &r.feature, &r.symbology}) {
        line += '"';
        line += batchOutput_escape(*value);
        line += "\",";
    }
    // Numbers are written bare, coordinates with five decimals: group 3 and x 1.5 write "3,
    // 1.50000".
    return line + pqStringDynamic_format("%d, %.5lf, %.5lf, %.5lf", r.graphicGroup, r.x, r.y, r.z);
}

int batchOutput_write(const std::string& path, const std::string& heading1, const std::string& heading2,
                      const std::vector<BATCH_OUTPUT_ROW>& rows, std::string* error) {
    if (path.empty()) {
        *error = "ERROR: No output file name has been defined.\n\nYou must define the output file path and name prior "
                 "to beginning the export process.";
        return PQLIB_ERROR;
    }
    std::time_t t = std::time(nullptr);
    char date[64];
    // Day, abbreviated month, year and time, taken from the local clock.
    std::strftime(date, sizeof date, "%d %b %Y %H:%M:%S", std::localtime(&t));
    std::string text = batchOutput_header(MAIN_DISPLAY_NAME, date, heading1, heading2);
    for (const BATCH_OUTPUT_ROW& r : rows) text += batchOutput_line(r) + "\r\n";
    std::string why;
    // The file is replaced as a whole. When it cannot be, the reason follows the path in *error,
    // and nothing of it is written here.
    if (hostFile_replace(path, text, &why) != HOST_SUCCESS) {
        *error = "ERROR: Couldn't open file for output:\n\n '" + path + "'\n\n" + why +
                 "\n\nThe file may currently be in use by another application or user.\n\nRetry?";
        return PQLIB_ERROR;
    }
    return PQLIB_SUCCESS;
}
