// The keyins of the conform pass (KESTRALINE CONFORM ...) and of its dialog: each handler takes
// the rest of the keyin as its argument (a candidate number for CHANGE, CHANGEALL and SHOWDIFFS;
// "edit" after it opens the change-criteria window; a level filter for LEVELS; an area for
// SCANAREA; on or off for the prompt and repair toggles).
#pragma once

#include <string>

void cmd_kestraline_conform_start(const std::string& unparsed);
void cmd_kestraline_conform_next(const std::string& unparsed);
void cmd_kestraline_conform_ignore(const std::string& unparsed);
void cmd_kestraline_conform_ignoreall(const std::string& unparsed);
void cmd_kestraline_conform_change(const std::string& unparsed);
void cmd_kestraline_conform_changeall(const std::string& unparsed);
void cmd_kestraline_conform_add(const std::string& unparsed);
void cmd_kestraline_conform_match(const std::string& unparsed);
void cmd_kestraline_conform_single(const std::string& unparsed);
void cmd_kestraline_conform_batch(const std::string& unparsed);
void cmd_kestraline_conform_delete(const std::string& unparsed);
void cmd_kestraline_conform_deleteall(const std::string& unparsed);
void cmd_kestraline_conform_levels(const std::string& unparsed);
void cmd_kestraline_conform_scanarea(const std::string& unparsed);
void cmd_kestraline_conform_drop(const std::string& unparsed);
void cmd_kestraline_conform_dropall(const std::string& unparsed);
void cmd_kestraline_conform_zoom(const std::string& unparsed);
void cmd_kestraline_conform_findborder(const std::string& unparsed);
void cmd_kestraline_conform_showdiffs(const std::string& unparsed);
void cmd_kestraline_conform_checkcolourtable(const std::string& unparsed);
void cmd_kestraline_conform_mldimrepair(const std::string& unparsed);
void cmd_kestraline_conform_autofixtagvalues(const std::string& unparsed);
void cmd_kestraline_conform_select(const std::string& unparsed);
void cmd_kestraline_conform_selectall(const std::string& unparsed);
void cmd_kestraline_conform_prompt_cellsettings(const std::string& unparsed);
void cmd_kestraline_conform_prompt_colourtable(const std::string& unparsed);
void cmd_kestraline_conform_prompt_duplicatecells(const std::string& unparsed);
void cmd_kestraline_conform_prompt_dropcell(const std::string& unparsed);
// Opens the conform dialog: shows it, starting a pass when none is running.
void cmd_kestraline_dialog_conform(const std::string& unparsed);
