/*
 * Processes the administrator, version and discipline configuration files through hostCfg, then
 * reads the configuration variables into gSettings again after a successful pass.
 * serverConfig_readAdminConfig picks the configuration file, or copies or falls back to the
 * template, and then always looks for the version file and logs the version in force. Only a clean
 * pass over the configuration file itself leads to rereadVariables.
 * serverConfig_processDisciplineConfig does the same for one discipline file, whose path
 * serverConfig_disciplineConfigPath builds. The only shared state touched is gSettings, through
 * rereadVariables.
 */
#include "app/server/serverConfig.h"

#include <filesystem>
#include <system_error>

#include "app/ground/comConfig.h"
#include "app/ground/mainNotice.h"
#include "app/ground/mainSettings.h"
#include "host/hostCfg.h"
#include "host/hostFile.h"
#include "host/hostStatus.h"

namespace {

// Releases what the previous reading put in gSettings, then fills it again from the variables as
// they now stand.
void rereadVariables() {
    comConfig_freeVariables(&gSettings);
    comConfig_getVariables(&gSettings);
}

}  // namespace

int serverConfig_readAdminConfig(const std::string& configFile, const std::string& versionFile,
                                 const std::string& templateFile, uint32_t* stepCounter) {
    std::string toProcess;
    if (hostFile_isRegular(configFile)) {
        mainNotice_step(stepCounter, "Found config file '%s'", configFile.c_str());
        toProcess = configFile;
    } else if (hostFile_isRegular(templateFile)) {
        mainNotice_step(stepCounter, "Found template config file '%s'", templateFile.c_str());
        std::error_code ec;
        // The error_code form reports a failed copy in ec rather than throwing.
        std::filesystem::copy_file(templateFile, configFile, ec);
        if (ec) {
            // The site's settings still apply, from the template, until the copy can be made.
            mainNotice_step(stepCounter,
                            "WARNING: Template config file could not be copied to '%s': %s",
                            configFile.c_str(), ec.message().c_str());
            toProcess = templateFile;
        } else {
            toProcess = configFile;
        }
    } else {
        // With neither file, toProcess stays empty and nothing is processed. The version file is
        // still handled, and the function then returns HOST_ERROR.
        mainNotice_step(stepCounter,
                        "WARNING: Could not find either config file '%s' nor template config file '%s'",
                        configFile.c_str(), templateFile.c_str());
        mainNotice_message("WARNING: Could not locate administration file:\n '" + configFile +
                               "'\nor template file:\n '" + templateFile +
                               "'\n\nUsing default settings.",
                           MAINNOTICE_WARNING);
    }

    bool processed = false;
    if (!toProcess.empty()) {
        std::string error;
        // The administrator's file goes in at Application level; the version file below goes in at
        // User level.
        if (hostCfg_processFile(toProcess, HOSTCFG_LEVEL_APPLICATION, &error) == HOST_SUCCESS) {
            processed = true;
        } else {
            mainNotice_step(stepCounter, "WARNING: Error %d processing config file: %s", hostCfg_lastFileError(),
                            toProcess.c_str());
            mainNotice_log(0, "%s", error.c_str());
            mainNotice_message("WARNING: Error parsing administration file:\n '" + toProcess +
                                   "'\n\nPlease check the syntax of the file to ensure there are "
                                   "no formatting errors.\n\nUsing default settings.",
                               MAINNOTICE_WARNING);
        }
    }

    // The version file is handled whether or not the configuration file worked. A failure here is
    // only logged and never changes the result.
    if (hostFile_isRegular(versionFile)) {
        mainNotice_step(stepCounter, "Found version config file '%s'", versionFile.c_str());
        std::string error;
        if (hostCfg_processFile(versionFile, HOSTCFG_LEVEL_USER, &error) != HOST_SUCCESS) {
            mainNotice_step(stepCounter, "WARNING: Error %d processing version config file: %s",
                            hostCfg_lastFileError(), versionFile.c_str());
            mainNotice_log(0, "%s", error.c_str());
        }
    } else {
        mainNotice_step(stepCounter, "Could not find version config file '%s'", versionFile.c_str());
    }
    std::string version;
    // An empty value counts the same as an undefined one and gives the warning.
    if (hostCfg_getVariable("_KESTRALINE_SERVER_VERSION", &version, true) == HOST_SUCCESS &&
        !version.empty())
        mainNotice_step(stepCounter, "Version currently set to: %s", version.c_str());
    else
        mainNotice_step(stepCounter, "WARNING: Version is not currently set.");

    // A missing or unparsable configuration file gives HOST_ERROR even when the version file was
    // processed.
    if (!processed) return HOST_ERROR;
    rereadVariables();
    return HOST_SUCCESS;
}

std::string serverConfig_disciplineConfigPath(const std::string& disciplineFolder,
                                              const std::string& disciplineName) {
    std::string folder = disciplineFolder;
    // Adds '/' unless the folder already ends with either separator. For example, ("C:/disc",
    // "Civil") gives "C:/disc/Civil.cfg", and ("", "Civil") gives "Civil.cfg".
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder + disciplineName + ".cfg";
}

int serverConfig_processDisciplineConfig(const std::string& configFile, bool* missing) {
    // *missing is cleared first, so the caller sees false on every path but the not-found one. A
    // null pointer is allowed.
    if (missing) *missing = false;
    if (!hostFile_isRegular(configFile)) {
        if (missing) *missing = true;
        // A missing file is only logged, not shown to the user.
        mainNotice_log(1, "Discipline configuration file '%s' not found", configFile.c_str());
        return HOST_ERROR;
    }
    std::string error;
    if (hostCfg_processFile(configFile, HOSTCFG_LEVEL_APPLICATION, &error) != HOST_SUCCESS) {
        mainNotice_log(0, "%s", error.c_str());
        mainNotice_message("WARNING: Error parsing Discipline file:\n '" + configFile +
                               "'\n\nPlease check the syntax of the file to ensure that there are "
                               "no formatting errors.\n\nUsing default settings.",
                           MAINNOTICE_WARNING);
        return HOST_ERROR;
    }
    rereadVariables();
    return HOST_SUCCESS;
}
