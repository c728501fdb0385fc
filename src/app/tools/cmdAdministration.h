// The administration and help keyins (KESTRALINE ADMINISTRATION ...).
//
// The administration commands need the Administrator right of the logged-in user; without it the
// user is told which privilege is missing and nothing else happens.  They reach the settings and
// configuration through the preferences editor of the server installation
// ("$(KESTRALINE_SERVER_DIR)bin\Preferences.exe"), started with an argument vector:
//   editing the default settings:  CONFIG  DEFAULT:CONFIG  CURRENT:CURRENTCFG  USER:SETTINGS
//   viewing the current settings:  CURRENTCFG  DEFAULT:CONFIG  USER:SETTINGS
// where CONFIG is the administrator configuration file (_KESTRALINE_CONFIG_FILE, by default
// "Global Configuration.cfg" in the server's Config folder), CURRENTCFG a file in the temporary
// folder listing the application's configuration variables in force, and SETTINGS the user's
// settings file.
//
// The help commands need no right.  This module owns no state.
#pragma once

#include <string>

// Writes the configuration variables whose names match the pattern ('*', '?', without regard to
// case) to a file, "NAME = value" a line with CR LF, sorted by name.  The file is replaced whole
// or not at all.
int cmdAdministration_writeConfiguration(const std::string& pattern, const std::string& path,
                                         std::string* error);
// The administrator configuration file; HOST_ERROR when neither _KESTRALINE_CONFIG_FILE nor
// KESTRALINE_SERVER_DIR says where it is.
int cmdAdministration_configFile(std::string* path);

void cmd_kestraline_administration(const std::string& unparsed);
void cmd_kestraline_administration_editdefaultsettings(const std::string& unparsed);
void cmd_kestraline_administration_editdefaultconfig(const std::string& unparsed);
void cmd_kestraline_administration_viewcurrentsettings(const std::string& unparsed);
void cmd_kestraline_administration_viewcurrentconfig(const std::string& unparsed);
// Switches off (or, given "0"/"off", back on) the offer to create a configuration file for a
// discipline that has none; without an argument the setting is flipped.
void cmd_kestraline_administration_prompt_disablecreatenewdisciplinecfg(const std::string& unparsed);

void cmd_kestraline_administration_help_about(const std::string& unparsed);
void cmd_kestraline_administration_help_manual(const std::string& unparsed);
void cmd_kestraline_administration_help_quick(const std::string& unparsed);
void cmd_kestraline_administration_help_releasenotes(const std::string& unparsed);
void cmd_kestraline_administration_help_website(const std::string& unparsed);
