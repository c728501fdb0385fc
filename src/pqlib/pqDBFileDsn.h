// File DSNs: text files of KEY=value lines that describe an ODBC data source.  Finding one by
// name in the configured folders, reading and rewriting its keys, making a copy of a DSN for
// the newer Access driver, and reading parameters of connect strings.  Nothing owned.
#pragma once

#include <string>
#include <string_view>

// Looks in the folders of searchPath (separated by ';', written with '/' or '\') for a file
// named name or name.dsn, ignoring case; the first folder that has one wins.  *path gets the file's full path.  PQLIB_ERROR when none is found.
int pqDB_findFileDSN(std::string* path, const std::string& name, const std::string& searchPath);

// The value of the first line whose key equals key (case-blind), or of the last such line when
// readAll is set.  PQLIB_ERROR when the file cannot be read or has no such key.
int pqDB_getKeyValueFromFileDSN(std::string* value, const std::string& path,
                                const std::string& key, bool readAll = false);

// Sets the value of every line with that key ("KEY=value"); when the key is absent and append
// is set, adds "KEY=value" at the end.  The file is replaced as a whole (written beside it and
// renamed), so a failure leaves the old file as it was.  A key or value holding a line break, or
// a key holding '=', is refused.
int pqDB_setKeyValueInFileDSN(const std::string& path, const std::string& key,
                              const std::string& value, bool append);

// Offers a copy of the File DSN named "<base name> (ACE).dsn" in the same folder for the user to
// confirm or change, copies the DSN there (when the names differ) and points its DRIVER at the
// newer Access driver.  *newPath gets the new DSN's path.  PQLIB_ERROR when the user cancels or
// a file cannot be written.
int pqDB_rewriteFileDSNDriver(std::string* newPath, const std::string& fileDSNPath);

// The value of KEY in a connect string "KEY=value;KEY={value};..." (case-blind).
int pqDB_getDSNParameterA(std::string* value, std::string_view connectString,
                          std::string_view key);

// Drivers named in File DSNs.
constexpr const char* PQDB_DRIVER_ACCESS_ACE = "Microsoft Access Driver (*.mdb, *.accdb)";
constexpr const char* PQDB_DRIVER_ACCESS_JET = "Microsoft Access Driver (*.mdb)";
