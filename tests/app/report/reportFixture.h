// Report tables for the viewer, histogram and workbook tests, made with the report writer's
// column layouts: in the attached report database (SQL DDL) or as XML report files.  Each test
// executable names its reports with a prefix of its own, since the PostgreSQL cluster is shared.
#pragma once

#include <string>
#include <vector>

#include "app/report/reportViewNames.h"
#include "host/hostXml.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqStatus.h"
#include "support/testSupport.h"

namespace reportfixture {

struct Column {
    std::string name;
    std::string type;  // SQL type as the report writer gives it
};

// The columns of the report tables (the optional ones the tests use).
inline const std::vector<Column> DESIGN_COLUMNS = {
    {"Design_File", "VARCHAR(255)"}, {"Model_Name", "VARCHAR(255)"}, {"Num_Passed", "INTEGER"},
    {"Num_Errors", "INTEGER"}, {"Valid_File_Name", "BIT"}};
inline const std::vector<Column> ALL_ERRORS_COLUMNS = {
    {"Design_File", "VARCHAR(255)"}, {"Model_Name", "VARCHAR(255)"}, {"Feature_Type", "VARCHAR(255)"},
    {"Element_Type", "VARCHAR(255)"}, {"MSLevel", "VARCHAR(255)"}, {"Line_Colour", "VARCHAR(255)"},
    {"Line_Weight", "VARCHAR(255)"}, {"Cell_Name", "VARCHAR(255)"}, {"Dim_Scale", "FLOAT"},
    {"Full_Description", "VARCHAR(255)"}};
inline const std::vector<Column> SUMMARY_COLUMNS = {
    {"Design_File", "VARCHAR(255)"}, {"Feature_Type", "VARCHAR(255)"}, {"Num_Errors", "INTEGER"}};
inline const std::vector<Column> FEATURE_COLUMNS = {
    {"Design_File", "VARCHAR(255)"}, {"Feature", "VARCHAR(255)"}, {"Full_Name", "VARCHAR(255)"},
    {"Num_Found", "INTEGER"}};

inline const std::vector<Column>& columnsOf(int kind) {
    switch (kind) {
        case REPORTVIEW_KIND_DESIGNFILES: return DESIGN_COLUMNS;
        case REPORTVIEW_KIND_ALLERRORS: return ALL_ERRORS_COLUMNS;
        case REPORTVIEW_KIND_ERRORSUMMARY: return SUMMARY_COLUMNS;
        default: return FEATURE_COLUMNS;
    }
}

// Creates the table of a kind in the attached database (dropping an older one) and inserts the
// rows (NULL for an empty text in a numeric column).  True on success.
inline bool createTable(int kind, const std::string& report, const std::vector<std::vector<std::string>>& rows) {
    const std::vector<Column>& columns = columnsOf(kind);
    std::string table = reportViewNames_tableName(kind, report);
    if (pqDB_findTable(table)) pqDB_dropTable(table, nullptr);
    std::string ddl = "CREATE TABLE " + pqDB_quoteTableName(table) + " (";
    std::string insert = "INSERT INTO " + pqDB_quoteTableName(table) + " (";
    std::string marks;
    for (size_t c = 0; c < columns.size(); ++c) {
        std::string type = columns[c].type == "FLOAT" ? "DOUBLE PRECISION"
                           : columns[c].type == "BIT" ? "SMALLINT"
                                                      : columns[c].type;
        ddl += (c ? ", " : "") + columns[c].name + " " + type;
        insert += (c ? ", " : "") + columns[c].name;
        marks += c ? ", ?" : "?";
    }
    if (pqDB_processSQL(ddl + ");") != PQLIB_SUCCESS) return false;
    insert += ") VALUES (" + marks + ");";
    bool many = rows.size() > 100;
    if (many) pqDB_beginTransaction();
    for (const auto& row : rows) {
        std::vector<std::optional<std::string>> values;
        std::vector<int16_t> types;
        for (size_t c = 0; c < columns.size(); ++c) {
            bool text = columns[c].type.rfind("VARCHAR", 0) == 0;
            std::string v = c < row.size() ? row[c] : "";
            values.push_back(!text && v.empty() ? std::nullopt : std::optional<std::string>(v));
            types.push_back(text ? PQDB_SQL_VARCHAR
                            : columns[c].type == "FLOAT" ? PQDB_SQL_DOUBLE
                                                         : PQDB_SQL_INTEGER);
        }
        if (pqDB_processSQLWithValues(insert, values, types) != PQLIB_SUCCESS) {
            if (many) pqDB_endTransaction(false);
            return false;
        }
    }
    if (many) pqDB_endTransaction(true);
    return true;
}

inline void dropTables(const std::string& report) {
    for (int kind : {REPORTVIEW_KIND_INFO, REPORTVIEW_KIND_DESIGNFILES, REPORTVIEW_KIND_ALLERRORS,
                     REPORTVIEW_KIND_ERRORSUMMARY, REPORTVIEW_KIND_FEATURESUMMARY, REPORTVIEW_KIND_WATERMARKS}) {
        std::string table = reportViewNames_tableName(kind, report);
        if (pqDB_isConnected() && pqDB_findTable(table)) pqDB_dropTable(table, nullptr);
    }
}

// Writes the XML report file of a kind into folder, as the report writer lays it out.
inline void writeXmlTable(const std::string& folder, int kind, const std::string& report,
                          const std::vector<std::vector<std::string>>& rows) {
    const std::vector<Column>& columns = columnsOf(kind);
    HostXmlDocumentPtr doc = hostXml_createDocument("ECSchema");
    HostXmlElement root = hostXml_root(*doc);
    hostXmlElement_addAttribute(root, "schemaName", "Kestraline XML Report");
    hostXmlElement_addAttribute(root, "nameSpacePrefix", "KL");
    hostXmlElement_addAttribute(root, "version", "1.0");
    HostXmlElement names = hostXmlElement_addChild(root, "ColumnNames");
    for (const Column& c : columns)
        hostXmlElement_addAttribute(hostXmlElement_addChild(names, c.name), "ColumnType", c.type);
    HostXmlElement all = hostXmlElement_addChild(root, "AllRows");
    for (const auto& row : rows) {
        HostXmlElement r = hostXmlElement_addChild(all, "Row");
        for (size_t c = 0; c < columns.size(); ++c)
            hostXmlElement_setText(hostXmlElement_addChild(r, columns[c].name), c < row.size() ? row[c] : "");
    }
    kltest::writeFile(folder + "/" + reportViewNames_tableName(kind, report) + ".xml", hostXml_toString(*doc));
}

}  // namespace reportfixture
