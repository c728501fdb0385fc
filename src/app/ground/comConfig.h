// Reading the administrator's configuration variables into the settings record.  The variables
// live in the host's configuration (hostCfg); this module turns them into settings by three
// rules:
//   toggle   defined: off exactly when the expanded value begins with the digit 0 (an empty value
//            is on); not defined: the setting keeps its value or takes its stated default;
//   integer  the expanded value, without surrounding double quotes, read as a decimal integer;
//   text     the expanded value without surrounding double quotes, cut to the field's size;
//            lists are kept as allocated strings trimmed of surrounding blanks and quotes, and
//            file lists have their wildcard entries replaced by the files they match.
// comConfig_getVariables reads every variable the application knows, always in the same order,
// and then rebuilds the element-type mask of the conform scanner.  The scan-period variables are
// read by comConfigScanPeriod.
//
// The module owns no state; the list strings it allocates belong to the record and are freed by
// comConfig_freeVariables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/ground/mainSettings.h"

// The client folder when KESTRALINE_CLIENT_DIR is not defined.
constexpr const char* COMCONFIG_DEFAULT_CLIENT_DIR = "$(APPDATA)/Norvane/Kestraline Client/";
// The attribute id cleared from watermarked elements when no list is configured.
constexpr int32_t COMCONFIG_DEFAULT_CLEAR_BYATTRIB = 22224;

// ---- The three rules, for one variable ----

// True when the variable is defined (and expands); *value then holds 1 or 0.
bool comConfig_getToggle(const std::string& name, uint8_t* value);
// True when the variable is defined; *value holds its integer (0 when the text is no number).
bool comConfig_getInteger(const std::string& name, int32_t* value);
// True when the variable is defined; *value holds its number (0.0 when the text is no number).
bool comConfig_getReal(const std::string& name, double* value);
// True when the variable is defined; *value holds its text without surrounding quotes.
bool comConfig_getText(const std::string& name, std::string* value);
// True when the variable is defined; *value holds the list trimmed of blanks and quotes (or, with
// asRead, the expanded value untouched).
bool comConfig_getList(const std::string& name, std::string* value, bool asRead = false);
// True when the variable is defined; *value holds its ';'-separated entries, each entry with a
// '*' or '?' in its last part replaced by the matching files of its folder (in name order).
bool comConfig_getFileList(const std::string& name, std::string* value);

// ---- The whole set ----

// Reads every configuration variable into *settings, in the fixed order, then rebuilds the
// scanner's element-type mask.  The list strings of an earlier reading must have been freed.
void comConfig_getVariables(DICTIONARY_SETTINGS* settings);
// Gives the configuration part of *settings the values it takes when no variable is defined,
// including the built-in ones, and builds the element-type mask.  Nothing outside settings->cfg
// is touched.
void comConfig_applyDefaults(DICTIONARY_SETTINGS* settings);
// The settings a command without a session works with (the check tool, verification): every
// default, then the configuration files processed in order at Site level and the variables read
// from them.  Each warning of a file (a locked variable) goes to *warnings; the first file that
// cannot be processed stops it with PQLIB_ERROR and its reason in *error.
int comConfig_applyFiles(DICTIONARY_SETTINGS* settings, const std::vector<std::string>& files, std::string* error,
                         std::vector<std::string>* warnings);
// Frees the list strings held by *settings and clears their pointers.
void comConfig_freeVariables(DICTIONARY_SETTINGS* settings);
// Deletes the variables the application defined for the session (KESTRALINE_DRAWING_SCALE).
int comConfig_undefineVariables();

// Rebuilds cfg.typeMask from the cells, text, tags, shared-cell-definition and 3D-object toggles.
void comConfig_rebuildTypeMask(DICTIONARY_SETTINGS* settings);
// Whether the scanner visits an element type (0..127).
bool comConfig_typeInMask(const DICTIONARY_SETTINGS& settings, int type);

// ---- Files and levels ----

// Finds the file named by a configuration variable: HOST_SUCCESS with *path when it exists.
// Otherwise the user is told that the variable is not set, or that the file (described by
// `what`, such as "the menu file") is missing, and the result is HOST_ERROR.
int comConfig_findFileByConfig(std::string* path, const std::string& variable,
                               const std::string& what);

// The name of a configuration level: -2 "Predefined", -1 "System Environment", 0 "System",
// 1 "Application", 2 "Site", 3 "Project", 6 "User"; any other level "Unknown" and HOST_ERROR.
int comConfig_setWSLevelName(std::string* name, int level);
