/*
 * Reads a report template's column list from the ColumnNames element under the ECSchema root,
 * pairing each child element's name with its column type.
 */
#include "app/report/reportXml.h"

#include <filesystem>

#include "app/report/reportStore.h"
#include "host/hostStatus.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqStatus.h"

int reportXml_buildTemplateSqlDataFromColumnNames(const HostXmlDocument& doc, std::vector<REPORT_COLUMN>* columns) {
    columns->clear();
    HostXmlElement names = hostXml_selectSingle(doc, "/ECSchema/ColumnNames");
    if (!names.valid()) return PQLIB_ERROR;
    for (HostXmlElement c : hostXmlElement_children(names)) {
        std::string type;
        // Any attribute read that does not succeed leaves the column typed as REPORT_TYPE_TEXT.
        if (hostXmlElement_getAttribute(c, "ColumnType", &type) != HOST_SUCCESS) type = REPORT_TYPE_TEXT;
        columns->push_back({hostXmlElement_name(c), type});
    }
    return PQLIB_SUCCESS;
}
