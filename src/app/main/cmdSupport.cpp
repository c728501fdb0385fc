#include "app/main/cmdSupport.h"

#include "host/hostCfg.h"
#include "host/hostMsg.h"
#include "host/hostStatus.h"
#include "host/hostUi.h"

// TEMPORARY BRIDGE: these bodies speak to the host directly until the application's message
// function, its support log and the settings record are part of this tree; then each becomes
// one call to them.
bool cmdSupport_message(const std::string& id, const std::string& text, CmdSupportBox box) {
    HostUiKind kind = box == CmdSupportBox::Warning ? HostUiKind::Warning
                      : box == CmdSupportBox::OKCancel ? HostUiKind::Question
                                                       : HostUiKind::Information;
    HostUiButtons buttons = box == CmdSupportBox::OKCancel ? HostUiButtons::OKCancel : HostUiButtons::OK;
    return hostUi_messageBoxExt(id, kind, "Kestraline", text, buttons, HostUiButton::OK, nullptr,
                                nullptr) == HostUiButton::OK;
}

void cmdSupport_noPrivilege(const char* privilegeName) {
    cmdSupport_message("noPrivilege",
                       std::string("WARNING: You do not currently have the required '") + privilegeName +
                           "' privilege.\n\nContact your Kestraline Server Administrator to be granted this "
                           "privilege.",
                       CmdSupportBox::Warning);
}

void cmdSupport_log(const std::string& line) { hostMsg_log(line); }

int cmdSupport_settingsFilePath(std::string* path) {
    std::string folder;
    if (hostCfg_getVariable("KESTRALINE_SETTINGS_DIR", &folder, true) != HOST_SUCCESS || folder.empty())
        return HOST_ERROR;
    if (folder.back() != '/' && folder.back() != '\\') folder += '/';
    *path = folder + "Kestraline.xml";
    return HOST_SUCCESS;
}

void cmdSupport_blockSettingsSave() {}
