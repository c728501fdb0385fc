// Fuzz target: the CSV importer.  Any bytes are read as a delimited text file, first as the
// import dialog does (the preview sets the columns up from the header line), then as a fixed-width
// file in the single-byte Western code page.  A refused import must leave the table empty; every
// skipped line must be reported with a line number inside the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/file/fileCSVImport.h"
#include "app/log/mainMode.h"
#include "fuzzScratch.h"
#include "host/hostMsg.h"
#include "host/hostStatus.h"
#include "host/hostUi.h"

namespace {
void importOnce(const std::string& path, FILECSV_SETTINGS& settings, bool preview) {
    std::string error;
    if (preview) {
        FILECSV_PREVIEW shown;
        if (fileCSV_importPreview(path, settings, shown, &error) != HOST_SUCCESS) return;
        fileCSV_importPreviewUpdateDialog(shown, settings);
    }
    PQLIB_SYMBOLOGYFEATURE* table = featureTable_createList("Fuzz");
    featureTable_addListIds(table);
    FILECSV_IMPORTRESULT result;
    if (fileCSV_importCSV(table, path, settings, result, &error) != HOST_SUCCESS) {
        if (table->firstChild) std::abort();
    } else {
        int last = 0;
        for (const FILECSV_IMPORTPROBLEM& p : result.problems) {
            if (p.lineNumber < last || p.lineNumber < 1 || p.message.empty()) std::abort();
            last = p.lineNumber;
        }
    }
    featureTable_destroyList(&table);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzScratch_path(".csv");
    static bool once = [] {
        hostMsg_setTerminal(false);
        mainMode_setGraphics(false);
        return true;
    }();
    (void)once;
    hostUi_reset();
    hostMsg_reset();
    fuzzScratch_write(path, data, size);

    // Delimited, with a header line and comment lines, as the dialog sets it up.
    FILECSV_SETTINGS delimited;
    delimited.commentSymbol = "#";
    delimited.skipLines = 1;
    importOnce(path, delimited, true);

    // Fixed width: the first byte picks the column widths, read in code page 1252.
    FILECSV_SETTINGS fixed;
    fixed.separator = FILECSV_SEP_FIXEDWIDTH;
    fixed.codePage = 1252;
    fixed.skipChars = size > 0 ? data[0] % 4 : 0;
    fixed.numColumns = 3;
    fixed.fieldTypes[0] = FILECSV_FIELD_NAME;
    fixed.fieldTypes[1] = FILECSV_FIELD_LEVEL;
    fixed.fieldTypes[2] = FILECSV_FIELD_COLOUR;
    for (int i = 0; i < 3; ++i) {
        fixed.columnWidths[i] = 1 + (size > 1 ? (data[1] >> (2 * i)) % 12 : 4);
        fixed.columnIndex[i] = i;
    }
    importOnce(path, fixed, false);
    hostUi_reset();
    hostMsg_reset();
    return 0;
}
