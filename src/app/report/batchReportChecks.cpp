/*
 * Runs the per-model design checks of a batch report and turns their findings into labels and
 * report-row columns. The global-settings conform pass fills six results and texts at once, and
 * batchReportChecks_label makes each failure's label. The border-shape test follows, and last the
 * model's branding is compared with the workspace's table lists and the discipline folder. All of
 * this reads the shared gSettings configuration.
 */
#include "app/report/batchReportChecks.h"

#include <cstdlib>
#include <filesystem>

#include "app/conform/conformBorder.h"
#include "app/conform/conformGlobal.h"
#include "app/featuretables/db/ftmDBDiscipline.h"
#include "app/featuretables/disciplines.h"
#include "app/ground/mainSettings.h"
#include "app/tools/dgnData.h"
#include "host/hostDgn.h"
#include "host/hostModel.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "pqlib/pqDBFileDsn.h"
#include "pqlib/pqStatus.h"

namespace fs = std::filesystem;

namespace {

// The text between the first pair of single quotes after `from` ("" when none).
std::string quoted(const std::string& text, size_t from = 0) {
    // Returns "" when either the opening or the closing quote is missing; for "bad 'A[' here" it
    // returns "A[".
    size_t a = text.find('\'', from);
    if (a == std::string::npos) return "";
    size_t b = text.find('\'', a + 1);
    return b == std::string::npos ? "" : text.substr(a + 1, b - a - 1);
}

// Case-insensitive membership test, so "Roads" matches "ROADS".
bool listed(const std::vector<std::string>& list, const std::string& name) {
    for (const std::string& n : list)
        if (hostText_equalNoCase(n, name)) return true;
    return false;
}

}  // namespace

std::string batchReportChecks_label(int check, const std::string& text, const std::string& name) {
    switch (check) {
        case 1:
        case 2: {
            bool model = check == 1;
            if (text.find("invalid regular expression") != std::string::npos) {
                int line = 1;
                size_t at = text.find("on line ");
                if (at != std::string::npos) line = std::atoi(text.c_str() + at + 8);
                return std::string(model ? "INVALID MODEL NAME CONVENTION" : "INVALID FILE NAME CONVENTION") +
                       " FOR TEMPLATE " + std::to_string(line) + " VALUE '" + quoted(text) + "'";
            }
            return std::string(model ? "INVALID MODEL NAME: '" : "INVALID DESIGN FILE NAME: '") + name + "'";
        }
        case 3: return "INVALID COLOUR TABLE";
        case 4:
            // rfind at position 0 is a starts-with test on the message text.
            return text.rfind("MULTIPLE", 0) == 0 ? "MULTIPLE SIGNATURE CELLS" : "NO SIGNATURE CELLS";
        case 5:
            return text.rfind("MULTIPLE", 0) == 0 ? "MULTIPLE TITLEBLOCK CELLS" : "NO TITLE BLOCK CELLS";
        case 6: return "NO BORDER SHEET";
        default: return "";
    }
}

BATCH_CHECK_RESULT batchReportChecks_model(HostModelRef* model, REPORT_VALUES* v) {
    BATCH_CHECK_RESULT out;
    // Indexed by check number minus one: above zero is a failure, zero a pass, and below zero a
    // check that did not run.
    int results[6];
    std::string texts[6];
    conformGlobal_checkGlobalSettingsEach(model, &gSettings, results, texts);
    std::string modelName = hostModel_info(model).name;
    std::string fileName = fs::path(hostDgn_path(hostModel_file(model))).filename().string();
    for (int check = 1; check <= 6; ++check)
        if (results[check - 1] > 0)
            out.labels.push_back(batchReportChecks_label(check, texts[check - 1], check == 1 ? modelName : fileName));
    // Writes "1" for a pass and "0" for a failure, and leaves the column unset for a check that
    // did not run.
    auto bit = [&](const char* column, int result) {
        if (result >= 0) (*v)[column] = std::string(1, result == 0 ? '1' : '0');
    };
    bit("Valid_Model_Name", results[0]);
    bit("Valid_File_Name", results[1]);
    bit("Valid_Colour_Table", results[2]);
    bit("Valid_Border", results[5]);
    // Elements outside the scan border shapes of the attached border sheet, as the conform pass
    // finds them; a sheet attached without any such shape is reported as such.
    const DICTIONARY_CONFIG& c = gSettings.cfg;
    // The outside test runs only when the border check passed, outside elements are not ignored
    // and a plot shape name is configured.
    if (results[5] == 0 && !c.bBorderSheetsIgnoreOutside && c.pBorderSheetsPlotShape && *c.pBorderSheetsPlotShape) {
        std::vector<CONFORM_BORDERSHAPE> shapes = conformBorder_findShapes(model, c.pBorderSheets, c.pBorderSheetsPlotShape);
        if (shapes.empty()) {
            out.labels.push_back("PLOT BORDER ELEMENT NOT FOUND");
        } else {
            // Elements on the configured ignored levels are not counted; one element or more picks
            // the singular or plural label.
            size_t outside = conformBorder_elementsOutside(model, shapes, c.pCheckIgnoredLevels).size();
            (*v)["No_Outside_Border"] = outside == 0 ? "1" : "0";
            if (outside == 1) out.labels.push_back("ELEMENT OUTSIDE BORDER SHAPE");
            if (outside > 1) out.labels.push_back("ELEMENTS OUTSIDE BORDER SHAPE");
        }
    }
    // The branding: a discipline that is not there, tables outside the workspace's lists or
    // missing from the discipline.
    std::string standard, discipline, database, tables, t2, t3, t4;
    int isDiscipline = -1;
    // When no branding can be read, only the conform labels are returned and the branding columns
    // stay unset.
    if (dgnData_readDisciplineFromDGN(model, &standard, &discipline, &database, &tables, &t2, &t3, &t4, &isDiscipline) !=
        PQLIB_SUCCESS)
        return out;
    std::string disciplineLabel, folder;
    if (isDiscipline != 0 && !discipline.empty()) {
        std::string root;
        std::error_code ec;
        if (disciplines_getDefaultDir(&root) != HOST_SUCCESS ||
            disciplines_getActiveDir(&folder, root, discipline) != HOST_SUCCESS || !fs::is_directory(folder, ec)) {
            disciplineLabel = "BRANDED WITH MISSING DISCIPLINE '" + discipline + "'";
            // The folder is cleared so that no branded table is then tested for a dictionary file.
            folder.clear();
        }
    } else if (isDiscipline == 0 && !database.empty()) {
        // A database branding names a File DSN of the configured folders.
        std::string dsn;
        if (pqDB_findFileDSN(&dsn, database, ftmDBDiscipline_fileDsnSearchPath()) != PQLIB_SUCCESS)
            disciplineLabel = "BRANDED WITH MISSING DATABASE '" + database + "'";
    }
    std::vector<std::string> allowed =
        disciplines_splitList(gSettings.cfg.pAllowedTableNames ? gSettings.cfg.pAllowedTableNames : "");
    std::vector<std::string> disallowed =
        disciplines_splitList(gSettings.cfg.pDisallowedTableNames ? gSettings.cfg.pDisallowedTableNames : "");
    std::string tableLabels;
    for (const std::string& t : disciplines_splitList(tables)) {
        std::string label;
        std::error_code ec;
        // An empty allowed list allows every table. Each table gets at most one label, with the
        // allowed list tested first, then the disallowed list, then the .dict file.
        if (!allowed.empty() && !listed(allowed, t))
            label = "BRANDED TABLE '" + t + "' NOT IN ALLOWED LIST";
        else if (listed(disallowed, t))
            label = "BRANDED TABLE '" + t + "' IS IN DISALLOWED LIST";
        else if (!folder.empty() && !fs::exists(fs::path(folder) / (t + ".dict"), ec))
            label = "BRANDED TABLE '" + t + "' COULD NOT BE LOADED";
        if (label.empty()) continue;
        out.labels.push_back(label);
        // The table labels are joined with "; " into one column value.
        tableLabels += (tableLabels.empty() ? "" : "; ") + label;
    }
    if (!disciplineLabel.empty()) {
        // The discipline label goes ahead of all the other labels.
        out.labels.insert(out.labels.begin(), disciplineLabel);
        (*v)["Branded_Discipline"] = disciplineLabel;
    }
    if (!tableLabels.empty()) (*v)["Branded_Tables"] = tableLabels;
    return out;
}
