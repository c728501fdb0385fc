/*
 * Finds the ODBC drivers of this computer through the driver manager and writes new File DSN files
 * into the first configured folder. The keyin handler checks the Configure right and takes name,
 * driver and database from its arguments, or from a form when fewer than three are given. It then
 * checks that the driver is registered and passes everything to ftmDBDisciplineDsn_write, whose
 * refusals are shown as warnings. The search path is read from the main settings on every call.
 */
#include "app/featuretables/db/ftmDBDisciplineDsn.h"

#include <sql.h>
#include <sqlext.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "app/featuretables/disciplineFile.h"
#include "app/featuretables/disciplines.h"
#include "app/ground/cmdSupport.h"
#include "app/ground/mainSettings.h"
#include "app/log/errorMsg.h"
#include "host/hostFile.h"
#include "host/hostPath.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "host/hostTextList.h"
#include "host/hostUi.h"
#include "pqlib/pqDBFileDsn.h"
#include "pqlib/pqStatus.h"

namespace fs = std::filesystem;

namespace {

// A null setting reads as no folders.
std::string searchPath() { return gSettings.cfg.pFileDsnDir ? gSettings.cfg.pFileDsnDir : ""; }

bool isAccess(const std::string& driver) {
    return hostText_equalNoCase(driver, PQDB_DRIVER_ACCESS_ACE) || hostText_equalNoCase(driver, PQDB_DRIVER_ACCESS_JET);
}

void warn(const std::string& id, const std::string& text) {
    errorMsg_logMessageExt(id, text, ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
}

}  // namespace

std::vector<std::string> ftmDBDisciplineDsn_installedDrivers() {
    std::vector<std::string> out;
    SQLHENV env = SQL_NULL_HENV;
    // Without an environment handle the list is empty.
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return out;
    // ODBC 3 behaviour is requested before the first driver call, as the driver manager requires.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLCHAR description[512];
    SQLCHAR attributes[2048];
    SQLSMALLINT descriptionLength = 0, attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    // SQL_SUCCEEDED also accepts a description cut short to fit its 512-byte buffer. The loop ends
    // when the manager reports no more drivers or fails, and the attributes are fetched but never
    // used.
    while (SQL_SUCCEEDED(SQLDrivers(env, direction, description, sizeof description, &descriptionLength, attributes,
                                    sizeof attributes, &attributesLength))) {
        direction = SQL_FETCH_NEXT;
        out.emplace_back(reinterpret_cast<const char*>(description));
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return out;
}

// Asks the driver manager again on every call.
bool ftmDBDisciplineDsn_driverInstalled(const std::string& driver) {
    for (const std::string& d : ftmDBDisciplineDsn_installedDrivers())
        if (hostText_equalNoCase(d, driver)) return true;
    return false;
}

std::string ftmDBDisciplineDsn_folder() {
    std::vector<std::string> folders = hostTextList_split(searchPath().c_str(), ";");
    // Only the first folder is used. The trailing separator lets callers append the file name
    // directly, as ftmDBDisciplineDsn_write does.
    return folders.empty() ? std::string() : hostPath_withTrailingSeparator(hostPath_forwardSlashes(folders.front()));
}

int ftmDBDisciplineDsn_write(const std::string& folder, const std::string& name, const std::string& driver,
                             const std::string& database, std::string* errorText) {
    auto refuse = [&](const std::string& why) {
        if (errorText) *errorText = why;
        return HOST_ERROR;
    };
    // The checks run in this order and the first refusal is the one reported. The name is checked
    // trimmed but used as given.
    if (hostText_trim(name).empty()) return refuse("WARNING: Please enter a name for the File DSN.");
    char bad = 0;
    if (!disciplines_isValidName(name, &bad))
        return refuse(std::string("WARNING: Discipline names cannot contain a '") + bad + "' character.");
    if (folder.empty())
        return refuse("WARNING: No folder for File DSNs is defined: set _KESTRALINE_FILEDSN_DIR in the configuration.");
    // Line breaks are refused so that a value cannot start a line of its own in the file.
    for (const std::string* v : {&driver, &database})
        if (v->find_first_of("\r\n") != std::string::npos || v->empty())
            return refuse("WARNING: The driver and the database of a File DSN must be given, each on one line.");
    std::string existing;
    // The duplicate check searches every configured folder, not just the one written to, and is
    // skipped when no search path is set.
    if (!searchPath().empty() && pqDB_findFileDSN(&existing, name, searchPath()) == PQLIB_SUCCESS)
        return refuse("WARNING: File DSN '" + name + "' already exists. Please enter a unique name for the File DSN.");
    std::error_code ec;
    // A failure to create the folder is ignored here, which leaves any failure to
    // hostFile_replace.
    fs::create_directories(folder, ec);
    // For driver "SQLite3" and database "roads.db" the text is
    // "[ODBC]\r\nDRIVER=SQLite3\r\nDatabase=roads.db\r\n"; the Access drivers get "DBQ=" instead
    // of "Database=".
    std::string text = "[ODBC]\r\nDRIVER=" + driver + "\r\n" + (isAccess(driver) ? "DBQ=" : "Database=") + database + "\r\n";
    std::string why;
    if (hostFile_replace(folder + name + ".dsn", text, &why) != HOST_SUCCESS) return refuse(why);
    return HOST_SUCCESS;
}

void cmd_kestraline_database_edit(const std::string& unparsed) {
    if (!(gSettings.session.ulRights & MAINSETTINGS_RIGHT_CONFIGURE)) {
        cmdSupport_noPrivilege("Configure");
        return;
    }
    std::vector<std::string> args = disciplineFile_splitArguments(unparsed);
    std::string name = args.size() > 0 ? args[0] : "", driver = args.size() > 1 ? args[1] : "",
                database = args.size() > 2 ? args[2] : "";
    // Arguments that are given prefill the form, so a keyin with one or two of them only asks to
    // confirm those and fill in the rest.
    if (args.size() < 3) {
        std::vector<std::string> drivers = ftmDBDisciplineDsn_installedDrivers();
        HostUiForm form;
        form.id = "database.newDsn";
        form.title = "Kestraline: New Data Source";
        form.fields.push_back({"name", "Data source name", HostUiFieldType::Text, name, {}});
        std::string preset = driver;
        // The driver preset is the given driver, else an installed driver named SQLite3 (case
        // ignored), else the first installed driver.
        if (preset.empty())
            for (const std::string& d : drivers)
                if (hostText_equalNoCase(d, "SQLite3")) preset = d;
        if (preset.empty() && !drivers.empty()) preset = drivers.front();
        form.fields.push_back({"driver", "ODBC driver", HostUiFieldType::Choice, preset, drivers});
        form.fields.push_back({"database", "Database", HostUiFieldType::Text, database, {}});
        // Any button but OK ends the keyin with nothing written.
        if (hostUi_form(form) != HostUiButton::OK) return;
        name = hostText_trim(hostUi_formField(form, "name")->value);
        driver = hostUi_formField(form, "driver")->value;
        database = hostText_trim(hostUi_formField(form, "database")->value);
    }
    // An empty driver skips this check and is refused by ftmDBDisciplineDsn_write instead.
    if (!driver.empty() && !ftmDBDisciplineDsn_driverInstalled(driver)) {
        warn("database.noDriver", "WARNING: The ODBC driver '" + driver + "' is not installed on this computer.");
        return;
    }
    std::string folder = ftmDBDisciplineDsn_folder(), error;
    if (ftmDBDisciplineDsn_write(folder, name, driver, database, &error) != HOST_SUCCESS) {
        warn("database.dsnFailed", error);
        return;
    }
    errorMsg_logMessageExt("database.dsnCreated", "The File DSN '" + name + "' has been created:\n '" + folder + name + ".dsn'",
                           ErrorMsgBox::Information, ERRORMSG_ICON_INFORMATION, true);
}
