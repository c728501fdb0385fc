/*
 * Maps between the viewer's kind numbers, their three-letter words and their table names, and
 * checks report names and column spellings. Each lookup is a linear scan of a fixed table in this
 * file, case-insensitive for words and columns. A miss returns 0, an empty string, or the name
 * unchanged.
 */
#include "app/report/reportViewNames.h"

#include <cctype>

#include "host/hostText.h"

namespace {

struct KindEntry {
    int kind;
    const char* word;
    const char* pattern;
};

// Words are matched case-insensitively, so "DGN" and "dgn" both give REPORTVIEW_KIND_DESIGNFILES.
const KindEntry kKinds[] = {
    {REPORTVIEW_KIND_INFO, "inf", REPORTVIEW_TABLE_INFO},
    {REPORTVIEW_KIND_DESIGNFILES, "dgn", REPORTVIEW_TABLE_DESIGNFILES},
    {REPORTVIEW_KIND_ALLERRORS, "all", REPORTVIEW_TABLE_ALLERRORS},
    {REPORTVIEW_KIND_ERRORSUMMARY, "sum", REPORTVIEW_TABLE_ERRORSUMMARY},
    {REPORTVIEW_KIND_FEATURESUMMARY, "fea", REPORTVIEW_TABLE_FEATURESUMMARY},
    {REPORTVIEW_KIND_WATERMARKS, "wat", REPORTVIEW_TABLE_WATERMARKS},
    {REPORTVIEW_KIND_SEARCHREPLACE, "sch", REPORTVIEW_TABLE_SEARCHREPLACE},
    {REPORTVIEW_KIND_MATCHLIST, "mtl", REPORTVIEW_TABLE_MATCHLIST},
    {REPORTVIEW_KIND_MATCHSUMMARY, "mts", REPORTVIEW_TABLE_MATCHSUMMARY},
};

// The canonical spelling of each known column; reportViewNames_canonicalColumn returns the
// spelling found here.
const char* const kColumns[] = {
    "Report_Number", "User_Name", "User", "Action", "Action_Date", "Scan_Type", "Num_Passed", "Num_Errors",
    "Design_File", "Model_Name", "Reference_Logical_Name", "MSLevel", "Master_Units", "Sub_Units", "MU_Name",
    "SU_Name", "Origin_X", "Origin_Y", "Origin_Z", "Ref_Scale", "Drawing_Scale", "Feature_Discipline",
    "Feature_Tables", "Branded_Discipline", "Branded_Tables", "Num_Missing_Refs", "Valid_File_Name",
    "Valid_Model_Name", "Valid_Border", "Valid_Colour_Table", "No_Outside_Border", "Num_Design_Models",
    "Num_Sheet_Models", "Feature_Type", "Element_Type", "Line_Colour", "Line_Style", "Line_Weight", "Cell_Name",
    "Components", "Text_Size", "Text_Height", "Text_Font", "Text_Style", "Dim_Style", "Dim_Scale", "Symbology",
    "Full_Description", "Brief_Description", "XCoord", "YCoord", "FilePos", "Element_ID", "Feature", "Description",
    "Full_Name", "Num_Found", "WaterMark_Status", "Original_Symbology", "New_Symbology", "Search_For",
    "Replace_With", "Num_Features", "Type",
};

}  // namespace

// Example: "design_file" returns "Design_File"; an unknown name comes back exactly as given.
std::string reportViewNames_canonicalColumn(const std::string& name) {
    for (const char* c : kColumns)
        if (hostText_equalNoCase(name, c)) return c;
    return name;
}

std::string reportViewNames_tableName(int kind, const std::string& reportName) {
    for (const KindEntry& k : kKinds) {
        if (k.kind != kind) continue;
        std::string pattern = k.pattern;
        size_t at = pattern.find("%s");
        // Replaces the "%s" with the report name and keeps the pattern's text on both sides of it.
        return pattern.substr(0, at) + reportName + pattern.substr(at + 2);
    }
    return std::string();
}

int reportViewNames_kindFromWord(const std::string& word) {
    for (const KindEntry& k : kKinds)
        if (hostText_equalNoCase(word, k.word)) return k.kind;
    return 0;
}

std::string reportViewNames_kindWord(int kind) {
    for (const KindEntry& k : kKinds)
        if (k.kind == kind) return k.word;
    return std::string();
}

bool reportViewNames_isValidReportName(const std::string& name) {
    // Example: "Q_1" passes; an empty name, one longer than REPORTVIEW_NAME_MAX, and one
    // containing a blank or punctuation all fail.
    if (name.empty() || name.size() > REPORTVIEW_NAME_MAX) return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '_') return false;
    return true;
}
