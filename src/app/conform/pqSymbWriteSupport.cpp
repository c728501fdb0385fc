/*
 * Gets the id of a feature's level for a write, by its name or by creating it after asking the
 * user, and shows a write's messages only when the options allow it, marking in the options that
 * one was shown. A level is created only with the options' permission, a writable file and a Yes
 * answer, checked in that order.
 */
#include "app/conform/pqSymbWriteSupport.h"

#include "host/hostCfg.h"
#include "host/hostDgn.h"
#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostStatus.h"
#include "host/hostUi.h"
#include "pqlib/pqStringDynamic.h"

void pqSymbWriteSupport_message(PQSYMB_WRITEOPTIONS* o, const char* id, ErrorMsgBox box, const std::string& text) {
    // Null options or messages turned off show nothing and leave messageShown as it was.
    if (!o || !o->showMessages) return;
    o->messageShown = true;
    int icon = box == ErrorMsgBox::Error ? ERRORMSG_ICON_CRITICAL
               : box == ErrorMsgBox::Warning ? ERRORMSG_ICON_WARNING
                                             : ERRORMSG_ICON_INFORMATION;
    errorMsg_logMessageExt(id, text, box, icon, true);
}

int pqSymbWriteSupport_level(HostModelRef* model, const char* levelName, PQSYMB_WRITEOPTIONS* o, uint32_t* levelId) {
    if (!model || !levelName || !levelName[0] || !o || !levelId) return HOST_ERROR;
    HostDgnFile* file = hostModel_file(model);
    HostLevelInfo info;
    if (hostLevel_byName(file, levelName, info) == HOST_SUCCESS) {
        *levelId = info.id;
        return HOST_SUCCESS;
    }
    // A disabled option or a read-only file ends here with a note, before any question is asked.
    if (!o->allowLevelCreation || hostDgn_isReadOnly(file)) {
        pqSymbWriteSupport_message(o, "conform.levelCreationDisabled", ErrorMsgBox::Information,
                            pqStringDynamic_format("Note: The level '%s' does not exist.\n\nLevel creation has been disabled.",
                                               levelName));
        return HOST_ERROR;
    }
    // Unattended writes never create levels: only a user who was asked may agree.
    if (!o->showMessages) return HOST_ERROR;
    // Marked here because the question box is shown directly and not through
    // pqSymbWriteSupport_message.
    o->messageShown = true;
    bool doNotShow = false;
    HostUiButton answer = hostUi_messageBoxExt(
        "conform.createLevel", HostUiKind::Question, "Create New Level?",
        pqStringDynamic_format("The level '%s' does not exist in this model and is not defined in your active DGNLIB files "
                           "for the current workspace.\n\nDo you wish to create it now?",
                           levelName),
        HostUiButtons::YesNo, HostUiButton::Yes, "Do not show me again.", &doNotShow);
    // Any answer but Yes leaves the level uncreated and levelId unwritten.
    if (answer != HostUiButton::Yes) return HOST_ERROR;
    HostLevelInfo created;
    created.name = levelName;
    std::string err;
    // On failure the host's error text is appended to the warning and no id is written.
    if (hostLevel_create(file, created, &err) != HOST_SUCCESS) {
        pqSymbWriteSupport_message(o, "conform.levelTableRewrite", ErrorMsgBox::Warning,
                            pqStringDynamic_format("WARNING: Couldn't rewrite level table, error code %d. MicroStation "
                                               "reports the problem as follows:\n\n",
                                               HOST_ERROR) +
                                err);
        return HOST_ERROR;
    }
    *levelId = created.id;
    return HOST_SUCCESS;
}
