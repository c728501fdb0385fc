// Converting a database discipline into a native one: every feature table of the File DSN's
// database is written as a dictionary file into a discipline folder of the active standard.
// The storage switch and the active discipline are put back as they were afterwards.  Nothing
// is kept between calls.
#pragma once

#include <string>

// Writes the tables of the database discipline dsnName into <disciplinesDir>/<targetName>
// (created, or after confirmation reused).  *writtenOut counts the tables written.
int disciplineConvert_fromDatabase(const std::string& dsnName, const std::string& disciplinesDir,
                                   const std::string& targetName, int* writtenOut);

// DISCIPLINES CONVERT DSN [TARGET]: administrators only; the target defaults to the DSN's name.
void cmd_kestraline_disciplines_convert(const std::string& unparsed);
