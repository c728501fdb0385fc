// Processing the configuration files that carry the administrator's settings, and reading the
// configuration variables again after each: the administrator configuration file of the server
// (copied from its template on first use), the server's version file, and the configuration file
// of a discipline.  The variables are read into gSettings (comConfig_getVariables) only after a
// file was processed without error, so a broken file never leaves half its settings applied on
// top of the list strings of an earlier reading.
//
// The module owns no state.
#pragma once

#include <cstdint>
#include <string>

// Reads the administrator configuration at load: copies the template to the configuration file
// when only the template exists, processes the configuration file at the host's Application
// level and the version file at User level, logs the version in force, and reads the
// configuration variables when the configuration file was processed without error.  Numbered
// lines are written with *stepCounter when given.  HOST_SUCCESS when the configuration file was
// processed without error.
int serverConfig_readAdminConfig(const std::string& configFile, const std::string& versionFile,
                                 const std::string& templateFile, uint32_t* stepCounter);

// The path of a discipline's configuration file: the discipline's folder and its name with the
// extension "cfg".
std::string serverConfig_disciplineConfigPath(const std::string& disciplineFolder,
                                              const std::string& disciplineName);

// Processes a discipline's configuration file at Application level and reads the variables
// again.  A file that cannot be parsed is reported to the user; a missing file is not (the
// caller may offer to create one) and sets *missing.  HOST_SUCCESS when processed.
int serverConfig_processDisciplineConfig(const std::string& configFile, bool* missing);
