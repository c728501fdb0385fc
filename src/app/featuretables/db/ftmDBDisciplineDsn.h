// File DSNs of database disciplines as the administrator makes them: the ODBC drivers installed
// on this computer, writing a new File DSN into the first folder of _KESTRALINE_FILEDSN_DIR, and
// the DATABASE EDIT keyin that asks for one.
//
// A File DSN written here is "[ODBC]", "DRIVER=<driver>" and the database line: "DBQ=<file>" for
// the Access drivers, "Database=<name or file>" for every other driver.  Names become file names
// and are checked first (disciplines_isValidName); a value holding a line break is refused, so
// no value can add a key of its own.  The file is written whole or not at all.  Nothing is kept.
#pragma once

#include <string>
#include <vector>

// The names of the ODBC drivers registered with the driver manager.
std::vector<std::string> ftmDBDisciplineDsn_installedDrivers();
// Whether a driver of that name (case ignored) is registered.
bool ftmDBDisciplineDsn_driverInstalled(const std::string& driver);
// The first folder of _KESTRALINE_FILEDSN_DIR ('/' separators, ending with '/'), "" when none.
std::string ftmDBDisciplineDsn_folder();

// Writes <folder>/<name>.dsn.  Refused (with the reason in *errorText) for an invalid name, an
// existing DSN of that name in any of the folders, or a value with a line break.
int ftmDBDisciplineDsn_write(const std::string& folder, const std::string& name, const std::string& driver,
                             const std::string& database, std::string* errorText);

// DATABASE EDIT [NAME DRIVER DATABASE]: makes a new File DSN, asking for what is not given.
// Needs the Configure right (which everybody holds before logging in).
void cmd_kestraline_database_edit(const std::string& unparsed);
