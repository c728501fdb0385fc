// Feature tables described as JSON: a whole table (header fields and the tree of groups,
// separators and features, each feature's criteria carried by its keyin text) read into a table
// root, and a table written back as the same JSON.  On top of the two conversions sit the
// operations of the table tool: building a dictionary file from a description, dumping one as
// JSON, its header and counts, and its CSV export.
//
// The JSON form (see the README, "Feature tables as JSON"):
//   {"name", "description", "created", "modified", "company", "version": "%d.%d",
//    "tricad": bool, "features": [node, ...]}
// where a node is one of
//   {"group": name, "description", "flags": [...], "features": [node, ...]}
//   {"separator": true}
//   {"feature": name, "description", "flags": [...], "type": "Linear" | element type number,
//    "keyin": ["lv=ROAD-EDGE", "co=3", ...] or one text}
// Flags are named as in featureRecord.h without the prefix, in lower camel case ("folderOpen",
// "hiddenInDraft", "dropdown", ...); bits without a name are given as numbers.
//
// Stateless.  A table built here (its root and every feature) belongs to the caller, who frees
// it with featureTable_destroyList(&info.features).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTableInfo.h"
#include "app/featuretables/file/fileCSV.h"
#include "app/featuretables/file/fileCSVImport.h"

// Deepest nesting of groups within groups a table description may give; deeper is refused with the
// path of the group that goes too deep.
constexpr int FILETABLEJSON_GROUPS_MAX = 99;
// Deepest nesting of a table description's JSON: the document, its "features" array, two levels
// for each group (its object and its "features" array) and the innermost feature with its keyin
// list, with room for two groups more, so that a table a group or two too deep is named by the
// path of that group.  Deeper text is refused while it is parsed, before its nesting costs memory
// or stack.
constexpr int FILETABLEJSON_DEPTH_MAX = 2 * (FILETABLEJSON_GROUPS_MAX + 2) + 4;

// Reads a table description.  On success info holds the header fields (name, description,
// stamps, dictionary version, TRICAD text) and info->features a new numbered table root;
// *companyOut the company.  PQLIB_ERROR with *error "SOURCE: PATH: what is wrong" (PATH the
// JSON path, as features[2].features[0].keyin) and nothing allocated for anything that does
// not describe a table: unknown or mistyped fields, texts too long for their fields, unknown
// flags, a type that names nothing, a keyin text that does not read.
int fileTableJson_read(const nlohmann::ordered_json& doc, const std::string& sourceName, FEATURETABLE_INFO* info,
                       std::string* companyOut, std::string* error);
// The same from JSON text, and from a file (sourceName is then the quoted path).
int fileTableJson_readText(const std::string& text, const std::string& sourceName, FEATURETABLE_INFO* info,
                           std::string* companyOut, std::string* error);
int fileTableJson_readFile(const std::string& path, FEATURETABLE_INFO* info, std::string* companyOut,
                           std::string* error);

// The description of a table (info->features its root; the root itself is not a node).
// PQLIB_ERROR for a null info or a table without root.
int fileTableJson_write(const FEATURETABLE_INFO* info, const std::string& company, nlohmann::ordered_json& out,
                        std::string* error);

// Loads a dictionary file: the header fields into *info (tableName the file's base name), a new
// table root holding its features into info->features (the caller's), the company into
// *companyOut.  PQLIB_ERROR with *error naming the file and what is wrong.
int fileTableJson_loadDictionary(const std::string& path, FEATURETABLE_INFO* info, std::string* companyOut,
                                 std::string* error);

// Builds the dictionary file outPath from the description in jsonPath.  The table name must
// be the base name of outPath (the name a dictionary file gives its table).  An existing file
// is replaced only with replace; a failed build writes nothing and leaves an existing file as
// it was.
int fileTableJson_build(const std::string& jsonPath, const std::string& outPath, bool replace, std::string* error);
// The description of a dictionary file as text (two-space indented JSON and a line feed);
// building it again gives the same file.
int fileTableJson_dump(const std::string& dictPath, std::string& out, std::string* error);
// The description of a table held in memory as that same text; where names the table's source in
// messages.
int fileTableJson_dumpTable(const FEATURETABLE_INFO* info, const std::string& company, const std::string& where,
                            std::string& out, std::string* error);
// The header fields and the counts of a dictionary file, one "Field: value" line each.
int fileTableJson_info(const std::string& dictPath, std::string& out, std::string* error);

// The export settings the tool uses without a settings file: comma-separated, a header line,
// the columns List Hierarchy, Feature Name, Description, Feature Type, Element Type, Level,
// Colour, Weight, Line Style, Feature Flags, Key-in.
FILECSV_EXPORTSETTINGS fileTableJson_defaultExportSettings();
// Export settings from a CSV settings file (fileCSV_loadSettingsFile): its separator, columns
// and column widths; a header line.  PQLIB_ERROR with *error for a file that does not read or
// that assigns no columns.
int fileTableJson_loadExportSettings(const std::string& path, FILECSV_EXPORTSETTINGS& settings, std::string* error);
// Exports the whole table of a dictionary file to csvPath (replaced whole or not at all).  An
// existing csvPath is replaced only with replace.
int fileTableJson_exportCsv(const std::string& dictPath, const std::string& csvPath,
                            const FILECSV_EXPORTSETTINGS& settings, std::string* error, bool replace = true);

// The import settings the tool uses without a settings file: comma-separated with a header
// line, whose texts give the field of each column (as the export writes them).
FILECSV_SETTINGS fileTableJson_defaultImportSettings();
// Imports a CSV file into a new table and writes it as the dictionary file outPath (its base name
// the table's name), stamped created and modified now by userName.  Settings that assign no
// columns take them from the file's header line.  Lines that do not read are skipped and listed
// in *result; a file that cannot be read, or from which no feature reads, writes nothing.  An
// existing outPath is replaced only with replace, and only with the whole new file.
int fileTableJson_importCsv(const std::string& csvPath, const std::string& outPath, const FILECSV_SETTINGS& settings,
                            bool replace, const std::string& userName, FILECSV_IMPORTRESULT* result, std::string* error);
