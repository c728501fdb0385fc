#include "app/main/cmdSupport.h"

#include "app/main/comLog.h"
#include "app/main/errorMsg.h"
#include "host/hostCfg.h"
#include "host/hostStatus.h"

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

// TEMPORARY BRIDGE: the settings record and its file are not part of this tree yet.  Until they
// are, the settings folder is read from KESTRALINE_SETTINGS_DIR alone and nothing blocks the save
// at unload; then these become calls to the settings module (its folder function and its
// "save blocked" flag).
int cmdSupport_settingsFilePath(std::string* path) {
    std::string folder;
    if (hostCfg_getVariable("KESTRALINE_SETTINGS_DIR", &folder, true) != HOST_SUCCESS || folder.empty())
        return HOST_ERROR;
    if (folder.back() != '/' && folder.back() != '\\') folder += '/';
    *path = folder + "Kestraline.xml";
    return HOST_SUCCESS;
}

void cmdSupport_blockSettingsSave() {}
