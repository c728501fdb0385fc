/*
 * Holds the fixed descriptions of the nine report tables and turns a set of column switches into
 * the column list of one table. Static tables map each kind bit to its table-name pattern, and
 * each switch key to the columns it adds. reportTables_columns starts from the fixed leading
 * columns of a kind, then appends the switched-on columns in table order through addSwitched. For
 * the design-file table it also appends one column per enabled custom command. Custom column names
 * are first made storable by reportTables_customColumnName, then made unique against each other
 * and against the design-file columns.
 */
#include "app/report/reportTables.h"

#include <cctype>
#include <cstdio>

#include "host/hostText.h"

namespace {

// The order here is the order reportTables_kinds returns and reportTables_kind searches; it is not
// bit order. Each pattern ends with "%s", and reportTables_tableName relies on that.
const std::vector<REPORT_KIND_INFO_ROW> kKinds = {
    {REPORT_KIND_INFO, "Report_Inf_%s", "information", "SQLInfoTable"},
    {REPORT_KIND_DESIGN, "Report_Dgn_%s", "design files", "SQLDesignFiles"},
    {REPORT_KIND_ALLERRORS, "Report_All_%s", "all errors", "SQLAllErrors"},
    {REPORT_KIND_ERRORSUMMARY, "Report_Sum_%s", "error summary", "SQLErrorSummary"},
    {REPORT_KIND_FEATURESUMMARY, "Report_Fea_%s", "feature summary", "SQLFeatureSummary"},
    {REPORT_KIND_WATERMARKS, "Report_Wat_%s", "watermarks", "SQLWatermarks"},
    {REPORT_KIND_SEARCHREPLACE, "Report_Sch_%s", "search and replace", "SQLSearchReplace"},
    {REPORT_KIND_MATCHLIST, "Report_MtL_%s", "match list", "SQLMatchList"},
    {REPORT_KIND_MATCHSUMMARY, "Report_MtS_%s", "match summary", "SQLMatchSummary"},
};

// Shorthands that pair a column name with one of the REPORT_TYPE_ SQL type names.
REPORT_COLUMN text(const char* name) { return {name, REPORT_TYPE_TEXT}; }
REPORT_COLUMN integer(const char* name) { return {name, REPORT_TYPE_INTEGER}; }
REPORT_COLUMN real(const char* name) { return {name, REPORT_TYPE_FLOAT}; }
REPORT_COLUMN bit(const char* name) { return {name, REPORT_TYPE_BIT}; }

// Each key is looked up in REPORT_COLUMN_SWITCHES::design. GlobalOrg is the one switch here that
// adds three columns, so a key can produce more than one column.
const std::vector<REPORT_SWITCH_COLUMN> kDesign = {
    {"MSLevel", {integer("MSLevel")}},
    {"MasterUnits", {text("Master_Units")}},
    {"SubUnits", {text("Sub_Units")}},
    {"MasterUnitsLabel", {text("MU_Name")}},
    {"SubUnitsLabel", {text("SU_Name")}},
    {"GlobalOrg", {real("Origin_X"), real("Origin_Y"), real("Origin_Z")}},
    {"RefScale", {text("Ref_Scale")}},
    {"DgnScale", {text("Drawing_Scale")}},
    {"ActiveDiscipline", {text("Feature_Discipline")}},
    {"ActiveFeatureTables", {text("Feature_Tables")}},
    {"BrandedDiscipline", {text("Branded_Discipline")}},
    {"BrandedFeatureTables", {text("Branded_Tables")}},
    {"NumElmsPassed", {integer("Num_Passed")}},
    {"NumElmsFailed", {integer("Num_Errors")}},
    {"MissingRefFiles", {integer("Num_Missing_Refs")}},
    {"ValidFileName", {bit("Valid_File_Name")}},
    {"ValidModelName", {bit("Valid_Model_Name")}},
    {"CorrectBorder", {bit("Valid_Border")}},
    {"ValidColourTable", {bit("Valid_Colour_Table")}},
    {"NothingOutsideBorder", {bit("No_Outside_Border")}},
    {"NumDesignModels", {integer("Num_Design_Models")}},
    {"NumSheetModels", {integer("Num_Sheet_Models")}},
};

// ElementLevel switches a text column named MSLevel here, while kDesign's MSLevel is an integer;
// column names are shared across tables, but their types need not be.
const std::vector<REPORT_SWITCH_COLUMN> kDetail = {
    {"FeatureType", {text("Feature_Type")}},
    {"ElementType", {text("Element_Type")}},
    {"ElementLevel", {text("MSLevel")}},
    {"LineColour", {text("Line_Colour")}},
    {"LineStyle", {text("Line_Style")}},
    {"LineWeight", {text("Line_Weight")}},
    {"CellName", {text("Cell_Name")}},
    {"ComponentCount", {integer("Components")}},
    {"TextSize", {text("Text_Size")}},
    {"TextHeight", {text("Text_Height")}},
    {"TextFont", {text("Text_Font")}},
    {"TextStyle", {text("Text_Style")}},
    {"DimStyle", {text("Dim_Style")}},
    {"DimScale", {real("Dim_Scale")}},
    {"SymbologyDescription", {text("Symbology")}},
    {"FullDescription", {text("Full_Description")}},
    {"PartialDescription", {text("Brief_Description")}},
    {"XCoord", {real("XCoord")}},
    {"YCoord", {real("YCoord")}},
    {"FilePos", {integer("FilePos")}},
    {"ElementID", {integer("Element_ID")}},
};

// The summaries share their leading columns; the component count follows the descriptions.
std::vector<REPORT_SWITCH_COLUMN> summaryColumns(bool feature) {
    std::vector<REPORT_SWITCH_COLUMN> out = {
        {"FeatureType", {text("Feature_Type")}},
        {"ElementType", {text("Element_Type")}},
        {"ElementLevel", {text("MSLevel")}},
        {"LineColour", {text("Line_Colour")}},
        {"LineStyle", {text("Line_Style")}},
        {"LineWeight", {text("Line_Weight")}},
        {"CellName", {text("Cell_Name")}},
        {"TextSize", {text("Text_Size")}},
        {"TextHeight", {text("Text_Height")}},
        {"TextFont", {text("Text_Font")}},
        {"TextStyle", {text("Text_Style")}},
        {"DimStyle", {text("Dim_Style")}},
        {"DimScale", {real("Dim_Scale")}},
        {"SymbologyDescription", {text("Symbology")}},
        {"FullDescription", {text("Full_Description")}},
        {"PartialDescription", {text("Brief_Description")}},
        {"ComponentCount", {integer("Components")}},
    };
    // The feature summary adds three feature-identity columns after the shared ones, giving 20
    // entries against the error summary's 17.
    if (feature) {
        out.push_back({"FeatureName", {text("Feature")}});
        out.push_back({"FeatureDescr", {text("Description")}});
        out.push_back({"FullPath", {text("Full_Name")}});
    }
    return out;
}

// Both lists are built once during static initialisation from summaryColumns.
const std::vector<REPORT_SWITCH_COLUMN> kErrorSummary = summaryColumns(false);
const std::vector<REPORT_SWITCH_COLUMN> kFeatureSummary = summaryColumns(true);

// Walks the table rather than the map, so the output follows table order whatever order the
// switches arrive in. A key missing from on, or mapped to 0, adds nothing. Keys in on that no
// entry names are ignored.
void addSwitched(std::vector<REPORT_COLUMN>& out, const std::vector<REPORT_SWITCH_COLUMN>& table,
                 const std::map<std::string, int>& on) {
    for (const REPORT_SWITCH_COLUMN& s : table) {
        auto it = on.find(s.key);
        if (it != on.end() && it->second) out.insert(out.end(), s.columns.begin(), s.columns.end());
    }
}

// The design, all-errors and both summary tables start with these. Turning modelNames off drops
// Model_Name and Reference_Logical_Name together.
void addDesignFile(std::vector<REPORT_COLUMN>& out, bool modelNames) {
    out.push_back(text("Design_File"));
    if (modelNames) {
        out.push_back(text("Model_Name"));
        out.push_back(text("Reference_Logical_Name"));
    }
}

}  // namespace

const std::vector<REPORT_KIND_INFO_ROW>& reportTables_kinds() { return kKinds; }

// A linear search over the nine rows; the returned pointer points into the static table.
const REPORT_KIND_INFO_ROW* reportTables_kind(uint32_t bit) {
    for (const auto& k : kKinds)
        if (k.bit == bit) return &k;
    return nullptr;
}

std::string reportTables_tableName(uint32_t bit, const std::string& reportName) {
    const REPORT_KIND_INFO_ROW* k = reportTables_kind(bit);
    if (!k) return "";
    std::string pattern = k->pattern;
    // Keeps only the text before "%s" and appends the name. Example: bit 16 with "Q1" gives
    // "Report_Dgn_" + "Q1" = "Report_Dgn_Q1".
    return pattern.substr(0, pattern.find("%s")) + reportName;
}

const std::vector<REPORT_SWITCH_COLUMN>& reportTables_designColumns() { return kDesign; }
const std::vector<REPORT_SWITCH_COLUMN>& reportTables_detailColumns() { return kDetail; }
const std::vector<REPORT_SWITCH_COLUMN>& reportTables_errorSummaryColumns() { return kErrorSummary; }
const std::vector<REPORT_SWITCH_COLUMN>& reportTables_featureSummaryColumns() { return kFeatureSummary; }

std::string reportTables_customColumnName(const std::string& commandName) {
    // Characters in this set are dropped outright rather than replaced.
    static const std::string removed = " .*&%(){}!^-+=/\\";
    std::string out;
    for (char c : commandName) {
        if (removed.find(c) != std::string::npos) continue;
        // Whatever else a column name cannot hold in both storages (SQL and XML element names)
        // becomes an underscore; letters outside ASCII stay.
        unsigned char u = static_cast<unsigned char>(c);
        out += (u >= 0x80 || std::isalnum(u) || c == '_') ? c : '_';
    }
    // Example: "3D Check" loses its space to become "3DCheck", then gains a leading underscore:
    // "_3DCheck". A name made only of removed characters, such as "()", becomes "_".
    if (out.empty() || std::isdigit(static_cast<unsigned char>(out[0]))) out.insert(out.begin(), '_');
    return out;
}

std::vector<std::string> reportTables_customColumnNames(const std::vector<REPORT_CUSTOM_COMMAND>& commands) {
    std::vector<std::string> out;
    for (const REPORT_CUSTOM_COMMAND& c : commands) {
        // Disabled commands get no entry, so the result indexes only enabled commands;
        // reportTables_columns walks the commands with its own counter on that basis.
        if (!c.enabled) continue;
        std::string name = reportTables_customColumnName(c.name), unique = name;
        // Tries the bare name first, then name_2, name_3 and so on, always suffixing the
        // unsuffixed name. Each candidate is compared case-insensitively against earlier results,
        // against every column of every design switch (on or not), and against the three leading
        // design-file columns. Example: two commands named "Area" give "Area" and "Area_2", and
        // one named "MSLevel" gives "MSLevel_2".
        for (int n = 2;; ++n) {
            bool taken = false;
            for (const std::string& o : out) taken = taken || hostText_equalNoCase(o, unique);
            for (const auto& d : reportTables_designColumns())
                for (const REPORT_COLUMN& col : d.columns) taken = taken || hostText_equalNoCase(col.name, unique);
            for (const char* fixed : {"Design_File", "Model_Name", "Reference_Logical_Name"})
                taken = taken || hostText_equalNoCase(fixed, unique);
            if (!taken) break;
            unique = name + "_" + std::to_string(n);
        }
        out.push_back(unique);
    }
    return out;
}

// Any type value other than the first three falls through to text, the same as REPORT_CUSTOM_TEXT.
const char* reportTables_customColumnType(int type) {
    switch (type) {
        case REPORT_CUSTOM_PASSFAIL: return REPORT_TYPE_BIT;
        case REPORT_CUSTOM_INTEGER: return REPORT_TYPE_INTEGER;
        case REPORT_CUSTOM_REAL: return REPORT_TYPE_FLOAT;
        default: return REPORT_TYPE_TEXT;
    }
}

// Returns an empty list for a bit that is no single kind, including a combination of bits.
std::vector<REPORT_COLUMN> reportTables_columns(uint32_t bit, const REPORT_COLUMN_SWITCHES& s) {
    std::vector<REPORT_COLUMN> out;
    switch (bit) {
        case REPORT_KIND_INFO:
            // The information table has fixed columns and ignores every switch.
            out = {integer("Report_Number"), text("User_Name"), text("Action"), text("Action_Date"),
                   text("Scan_Type"), integer("Num_Passed"), integer("Num_Errors")};
            break;
        case REPORT_KIND_DESIGN:
            addDesignFile(out, s.modelNames);
            addSwitched(out, kDesign, s.design);
            {
                // names holds one entry per enabled command in command order, so k stays in step
                // with the enabled commands in this loop.
                std::vector<std::string> names = reportTables_customColumnNames(s.customCommands);
                size_t k = 0;
                for (const REPORT_CUSTOM_COMMAND& c : s.customCommands)
                    if (c.enabled) out.push_back({names[k++], reportTables_customColumnType(c.type)});
            }
            break;
        case REPORT_KIND_ALLERRORS:
            addDesignFile(out, s.modelNames);
            addSwitched(out, kDetail, s.detail);
            break;
        case REPORT_KIND_ERRORSUMMARY:
            addDesignFile(out, s.modelNames);
            addSwitched(out, kErrorSummary, s.errorSummary);
            // The count column is always last, after the switched columns, and no switch removes
            // it.
            out.push_back(integer("Num_Errors"));
            break;
        case REPORT_KIND_FEATURESUMMARY:
            addDesignFile(out, s.modelNames);
            addSwitched(out, kFeatureSummary, s.featureSummary);
            out.push_back(integer("Num_Found"));
            break;
        case REPORT_KIND_WATERMARKS:
            // Watermarks ignore modelNames and start with Design_File alone.
            out.push_back(text("Design_File"));
            out.push_back(text("Action_Date"));
            out.push_back(text("User_Name"));
            out.push_back(text("Feature_Tables"));
            out.push_back(text("WaterMark_Status"));
            break;
        case REPORT_KIND_SEARCHREPLACE:
            out = {text("Design_File"), text("Original_Symbology"), text("New_Symbology"), text("Search_For"),
                   text("Replace_With"), integer("Num_Features")};
            break;
        case REPORT_KIND_MATCHLIST:
            // Column types here come from this list, not from same-named columns of other tables;
            // FilePos, for one, is text here.
            out = {text("Design_File"), text("Symbology"), real("XCoord"), real("YCoord"), text("Search_For"),
                   text("FilePos")};
            break;
        case REPORT_KIND_MATCHSUMMARY:
            out = {text("Design_File"), text("Feature"), text("Symbology"), integer("Num_Features")};
            break;
        default: break;
    }
    return out;
}

// An exact comparison with REPORT_TYPE_TEXT, so any other spelling of a text type does not count
// as text.
bool reportTables_isText(const REPORT_COLUMN& column) { return column.type == REPORT_TYPE_TEXT; }
