// The search commands of the batch processor, run on every design file of the report job's list
// (BATCH PROCESS COMMAND ...):
//   REPLACE [FOR FEATURES] [WITH FEATURE]   changes the elements of the features searched for
//                                           (full names, wildcards; every element without FOR)
//                                           to the symbology of another feature, and applies the
//                                           substitutions when their toggle is on; the results go
//                                           to the search-and-replace table Report_Sch_NAME
//   MATCH [FOR FEATURES]                    lists the elements found (Report_MtL_NAME) and counts
//                                           them by feature (Report_MtS_NAME)
//   EXPORTFOUND [BILINGUAL] [FOR FEATURES] [TO PATH]
//                                           writes the texts found to a batch output file; with
//                                           BILINGUAL its two values are the two languages
//   IMPORTBILINGUAL [PATH]                  puts the second language of such a file into the texts
// Each asks before it acts on the files.  NAME is the report job's report name.  This module
// owns no state.
#pragma once

#include <string>

// Runs the command when it is one of these: true when it was (whatever came of it).
bool batchSearchCmd_run(const std::string& command, const std::string& arguments, const std::string& browsedFile);
