// Reading a report template's columns and the SQL data they name.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/report/reportTables.h"
#include "host/hostXml.h"

// XML reports read back: the column description from ColumnNames and the rows of AllRows.
int reportXml_buildTemplateSqlDataFromColumnNames(const HostXmlDocument& doc, std::vector<REPORT_COLUMN>* columns);
