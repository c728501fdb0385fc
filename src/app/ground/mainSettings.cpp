#include "app/ground/mainSettings.h"

#include <cstring>
#include <optional>
#include <string>

#include "app/ground/comConfig.h"
#include "app/ground/mainNotice.h"
#include "app/ground/mainSettingsFile.h"
#include "app/log/errorMsgDatabase.h"
#include "host/hostCfg.h"
#include "host/hostDgn.h"
#include "host/hostStatus.h"
#include "host/hostSymb.h"
#include "pqlib/pqString.h"

DICTIONARY_SETTINGS gSettings;

namespace {

// The batch message table (a floor below) asks who is logged in to a database; the login state
// lives here.  Answered from the start, so no message of a database login goes unstored.
std::optional<std::string> databaseLogin() {
    const DICTIONARY_SETTINGS_LOGIN& login = gSettings.login;
    if (!gSettings.session.bLoggedIn || login.Type != MAINSETTINGS_LOGIN_DATABASE) return std::nullopt;
    // The field need not be terminated when it is full.
    return std::string(login.User, strnlen(login.User, sizeof login.User));
}
const bool gDatabaseLoginAnswered = (errorMsgDatabase_setLoginSource(databaseLogin), true);

}  // namespace

size_t mainSettings_copyText(char* field, size_t size, const std::string& text) {
    return pqString_copyNA(field, text, size);
}

namespace {

std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return std::string();
    return path.substr(0, slash + 1);
}

}  // namespace

void mainSettings_buildPalette(DICTIONARY_SETTINGS* settings) {
    if (!settings) return;
    HostColourTable table = hostSymb_defaultColourTable();
    if (HostDgnFile* file = hostDgn_sessionFile()) {
        HostColourTable active;
        if (hostSymb_getColourTable(file, active) == HOST_SUCCESS) table = active;
    }
    for (int i = 0; i < MAINSETTINGS_PALETTE_SIZE; ++i)
        settings->palette.Colours[i] = mainSettings_paletteEntry(table[i].red, table[i].green, table[i].blue);
}

void mainSettings_applyDefaults(DICTIONARY_SETTINGS* settings, const std::string& appPath) {
    if (!settings) return;
    DICTIONARY_SETTINGS& s = *settings;
    std::memset(&s, 0, sizeof s);
    // The saved settings start from the defaults their file layout gives them.
    mainSettingsFile_applyDefaults(&s);

    mainSettings_buildPalette(&s);

    // What the configuration variables give when they are not defined.
    comConfig_applyDefaults(&s);

    auto& ses = s.session;
    mainSettings_setText(ses.cAppPathA, appPath);
    mainSettings_setText(ses.cAppDirA, folderOf(appPath));
    mainSettings_setText(ses.cAppNameA, "Kestraline");
    mainSettings_setText(ses.cLanguage1A, "French");
    mainSettings_setText(ses.cLanguage2A, "English");
    std::string workspace, workset;
    mainSettingsFile_workspaceNames(&workspace, &workset);
    mainSettings_setText(ses.cWorkspaceA, workspace);
    mainSettings_setText(ses.cWorksetA, workset);
    ses.ulRights = MAINSETTINGS_RIGHT_CONFIGURE;
}

int main_setDefaultSettings(const std::string& appPath, uint32_t* stepCounter) {
    // The list strings of an earlier reading are the only memory the record owns.
    comConfig_freeVariables(&gSettings);
    mainNotice_step(stepCounter, "Setting default values");
    mainSettings_applyDefaults(&gSettings, appPath);
    mainNotice_step(stepCounter, "Current workspace: '%s', workset: '%s'",
                    gSettings.session.cWorkspaceA, gSettings.session.cWorksetA);
    int status = main_loadSettingsFile(stepCounter);
    if (status != HOST_SUCCESS)
        mainNotice_step(stepCounter, "Error loading existing settings file, using default values");
    return status;
}
