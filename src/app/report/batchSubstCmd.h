// The keyins of the substitution dialog, shown at the terminal: the table of search and replace
// strings of the batch search and replace (batchSubst), edited row by row or read from and saved
// to substitution files.
//   BATCH DEFINESUBSTITUTIONS [ON|OFF]        the table, its toggle and the problems of its rows
//   BATCH SUBSTITUTIONS EDITINSERT [AT N] [TEXT|CELL] "SEARCH" "REPLACE"
//                                            inserts a row (at the end, or before row N); with no
//                                            strings the row is asked for in a form
//   BATCH SUBSTITUTIONS EDITDELETE ROWS|ALL   deletes rows ("2", "1,4-6")
//   BATCH SUBSTITUTIONS FILEOPEN [PATH]       replaces the table with a file's rows
//   BATCH SUBSTITUTIONS FILEINSERT [PATH]     appends a file's rows to the table
//   BATCH SUBSTITUTIONS FILESAVEAS [PATH]     saves the table to a file
//   BATCH SUBSTITUTIONS FILEEDIT [PATH]       opens the substitution file with its program
// Without a path the file is asked for.  This module owns no state.
#pragma once

#include <string>

void cmd_kestraline_batch_definesubstitutions(const std::string& unparsed);
void cmd_kestraline_batch_substitutions_editinsert(const std::string& unparsed);
void cmd_kestraline_batch_substitutions_editdelete(const std::string& unparsed);
void cmd_kestraline_batch_substitutions_fileopen(const std::string& unparsed);
void cmd_kestraline_batch_substitutions_filesaveas(const std::string& unparsed);
void cmd_kestraline_batch_substitutions_fileedit(const std::string& unparsed);
void cmd_kestraline_batch_substitutions_fileinsert(const std::string& unparsed);
