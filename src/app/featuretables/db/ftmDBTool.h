// What the table tool does with database disciplines: attaching the database of a File DSN
// named by its path, storing a dictionary file's table into it (rows and information row), and
// reading its feature tables back: the list with their information, and one table as the same
// JSON description a dictionary file gives (fileTableJson.h), so that the two compare as text.
//
// The database layer's messages are collected into the error texts instead of being shown: the
// tool runs from a command line with nobody to answer a box.  Nothing is kept between calls.
#pragma once

#include <string>

// Attaches the database of the File DSN at dsnPath, that very file (its folder is the only folder
// searched).  The DSN must have an [ODBC] section naming a DRIVER and a Database; the database
// file of an SQLite driver (relative to the DSN's folder) must be an SQLite database, and may be
// missing only with create (it is then made).  PQLIB_ERROR with *error saying which.
int ftmDBTool_attach(const std::string& dsnPath, std::string* error, bool create = false);
// Stores the table of the dictionary file into the attached database: its rows replace those of
// a table of the same name, and its information row (description, stamps, company, dictionary
// version, TRICAD) is written.  The table name is the file's base name.
int ftmDBTool_storeDictionary(const std::string& dictPath, std::string* error);
// The feature tables of the attached database, one line each: "NAME: RECORDS records,
// DESCRIPTION" (as many records as the table has rows).
int ftmDBTool_list(std::string& out, std::string* error);
// The table of the attached database as its JSON description (two-space indented, a line feed
// at the end): the same text `fileTableJson_dump` gives for the dictionary file it came from.
int ftmDBTool_dump(const std::string& tableName, std::string& out, std::string* error);
