/*
 * Passes command handlers' requests on to the message, privilege, log and settings modules. Each
 * box kind is mapped to an errorMsg box and icon, and a settings-folder lookup is turned into a
 * full file path.
 */
#include "app/ground/cmdSupport.h"

#include "app/ground/mainSettings.h"
#include "app/ground/mainSettingsFile.h"
#include "app/log/comLog.h"
#include "app/log/errorMsg.h"
#include "host/hostStatus.h"

// Information, and any value outside the enum, falls through the switch to the information box
// below it.
bool cmdSupport_message(const std::string& id, const std::string& text, CmdSupportBox box) {
    switch (box) {
        case CmdSupportBox::Warning:
            return errorMsg_logMessageExt(id, text, ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true) ==
                   ERRORMSG_RESULT_OK;
        case CmdSupportBox::OKCancel:
            return errorMsg_logMessageExt(id, text, ErrorMsgBox::OKCancel, ERRORMSG_ICON_QUESTION, true) ==
                   ERRORMSG_RESULT_OK;
        case CmdSupportBox::Information:
            break;
    }
    return errorMsg_logMessageExt(id, text, ErrorMsgBox::Information, ERRORMSG_ICON_INFORMATION, true) ==
           ERRORMSG_RESULT_OK;
}

void cmdSupport_noPrivilege(const char* privilegeName) { errorMsg_noPrivilege(privilegeName); }

void cmdSupport_log(const std::string& line) { comLog_printf(true, 0, "%s", line.c_str()); }

int cmdSupport_settingsFilePath(std::string* path) {
    std::string folder;
    // The path is the folder followed directly by MAINSETTINGS_FILE_NAME with no separator added
    // here, so the folder must already end with one.
    if (mainSettingsFile_folder(&folder) != HOST_SUCCESS) return HOST_ERROR;
    *path = folder + MAINSETTINGS_FILE_NAME;
    return HOST_SUCCESS;
}

// The flag lives in the global session settings, so it holds for the rest of the session.
void cmdSupport_blockSettingsSave() { gSettings.session.bSaveSettingsBlocked = 1; }
