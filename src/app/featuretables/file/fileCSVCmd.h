// The keyins that move feature tables to and from text files, under the FILE word:
//   KESTRALINE FILE EXPORTCSV [PATH]        export the table (or the chosen feature with its
//                                           descendants) with the export settings
//   KESTRALINE FILE IMPORTCSV [PATH]        import a text file into the table, through the
//                                           preview and the column assignment
//   KESTRALINE FILE LOADCSVSETTINGS [PATH]  read the import settings from a settings file
//   KESTRALINE FILE SAVECSVSETTINGS [PATH]  write the import settings to a settings file
// Without a path the file is chosen in the host's file picker.  The settings are asked for in
// the host's forms ("csv.exportSettings", "csv.importOptions", "csv.importColumns").
//
// The table the keyins work on is the feature table editor's: the editor names it, and the
// feature chosen in it, with fileCSVCmd_setTarget while it is open and clears it when it closes.
// This module keeps those two pointers and nothing else; it owns neither.
#pragma once

#include <string>

#include "app/featuretables/featureRecord.h"
#include "app/featuretables/file/fileCSVExport.h"

// The table root the keyins import into and export from, and the chosen feature (may be null:
// the whole table is exported).  Null table: the keyins say that no table is open.
void fileCSVCmd_setTarget(PQLIB_SYMBOLOGYFEATURE* table, PQLIB_SYMBOLOGYFEATURE* chosen);
// The colour table of the session's design file, which gives "Colour (RGB)" of indexed colours;
// false when no design file is open (the red, green and blue kept in each feature are written).
bool fileCSVCmd_getColourTable(FILECSV_COLOURTABLE& colours);

// The message when no table is open in the editor.
constexpr const char* FILECSVCMD_NO_TABLE = "There is no feature table open in the Feature Table Editor.";

// FILE alone: the import and export menu, shown as one line naming its words.
void cmd_kestraline_file(const std::string& unparsed);
void cmd_kestraline_file_exportcsv(const std::string& unparsed);
void cmd_kestraline_file_importcsv(const std::string& unparsed);
void cmd_kestraline_file_loadcsvsettings(const std::string& unparsed);
void cmd_kestraline_file_savecsvsettings(const std::string& unparsed);
