// The keyins of the report dialog and the batch processor.  This host shows the report dialog
// as text: REPORT lists the job's settings and design list on stdout, and the FILE, EDIT and
// PROMPT keyins change the session's job (batchReport_currentJob) with their arguments.  The batch
// keyins run a batch command on every design file of the list.
#pragma once

#include <string>
#include <vector>

// The rows the edit keyins act on (indexes into the job's list).
std::vector<size_t> reportCmd_selection();

void cmd_kestraline_report(const std::string& unparsed);
// DIALOG REPORT: the same report job form as REPORT.
void cmd_kestraline_dialog_report(const std::string& unparsed);
void cmd_kestraline_report_generate(const std::string& unparsed);
void cmd_kestraline_report_certify(const std::string& unparsed);
void cmd_kestraline_report_delete(const std::string& unparsed);
void cmd_kestraline_report_edit_options(const std::string& unparsed);
void cmd_kestraline_report_edit_remove(const std::string& unparsed);
void cmd_kestraline_report_edit_removerefs(const std::string& unparsed);
void cmd_kestraline_report_edit_selectall(const std::string& unparsed);
void cmd_kestraline_report_edit_selectinvert(const std::string& unparsed);
void cmd_kestraline_report_edit_selectnone(const std::string& unparsed);
void cmd_kestraline_report_edit_setlevels(const std::string& unparsed);
void cmd_kestraline_report_file_addactivemodel(const std::string& unparsed);
void cmd_kestraline_report_file_explore(const std::string& unparsed);
void cmd_kestraline_report_file_findrefs(const std::string& unparsed);
void cmd_kestraline_report_file_open(const std::string& unparsed);
void cmd_kestraline_report_file_openselecteddgn(const std::string& unparsed);
void cmd_kestraline_report_file_saveas(const std::string& unparsed);
void cmd_kestraline_report_file_selectdgns(const std::string& unparsed);
void cmd_kestraline_report_file_sqlqueries(const std::string& unparsed);
void cmd_kestraline_report_prompt_continue(const std::string& unparsed);
void cmd_kestraline_report_prompt_differingfeaturetables(const std::string& unparsed);
void cmd_kestraline_report_prompt_differingrefnestlevel(const std::string& unparsed);
void cmd_kestraline_report_prompt_differingwmsettings(const std::string& unparsed);
void cmd_kestraline_report_prompt_georeferences(const std::string& unparsed);
void cmd_kestraline_report_prompt_maxloggable(const std::string& unparsed);
void cmd_kestraline_report_prompt_multimarkers(const std::string& unparsed);
void cmd_kestraline_report_prompt_multiwms(const std::string& unparsed);
void cmd_kestraline_report_prompt_overwritereport(const std::string& unparsed);
void cmd_kestraline_report_prompt_overwritewms(const std::string& unparsed);
void cmd_kestraline_report_prompt_reflimitexceeded(const std::string& unparsed);
void cmd_kestraline_report_prompt_scanperioddefined(const std::string& unparsed);
// BATCH PROCESS COMMAND [ARGUMENTS]: report, brand TABLES, unbrand, scale N, multiscale LIST,
// deletescale, deletemultiscale, keyin TEXT, keyinfile PATH, macro NAME, export PATH.
void cmd_kestraline_batch_process(const std::string& unparsed);
// BATCH BROWSEFILE [PATH]: the file of the keyin-file and export commands.
void cmd_kestraline_batch_browsefile(const std::string& unparsed);
