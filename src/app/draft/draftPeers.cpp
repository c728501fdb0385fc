/*
 * Fills drafting's slots in the ground's shared hook table with lambdas that forward to the
 * drafting modules, then installs the conform input monitor. The appended-element step collects
 * drafting's log in a string and copies it to the task log when one is given. The element counts
 * as handled exactly when something was logged.
 */
#include "app/draft/draftPeers.h"

#include <cstdio>
#include <string>

#include "app/draft/draftActivate.h"
#include "app/draft/draftConform.h"
#include "app/draft/draftContext.h"
#include "app/draft/draftHooks.h"
#include "app/draft/draftMenu.h"
#include "app/ground/mainHooksPeers.h"
#include "host/hostEvent.h"

void draftPeers_register() {
    MAINHOOKS_PEERS& peers = mainHooksPeers_table();
    peers.draftElementAppended = [](HostModelRef* model, uint32_t filePos, const HostElmDescr* descr, FILE* taskLog) {
        std::string log;
        draftHooks_elmAppended(HOST_CHANGE_APPENDED, model, filePos, descr, &log);
        if (taskLog && !log.empty()) std::fputs(log.c_str(), taskLog);
        // Drafting handled the element when it looked at it (it then logged what it did).
        return !log.empty();
    };
    peers.draftInput = [](const HostInput& input) { draftHooks_monitorInput(input); };
    peers.reinitialiseDrafting = [] { draft_initialise(); };
    peers.clearPendingDraft = [] { draftContext_clearPending(); };
    // Appended rather than assigned, so release steps already in the list are kept; the menu
    // dialogs are closed before the context is reset.
    peers.releaseSession.push_back([] {
        draftMenu_close();
        draftContext_resetContext(true);
    });
    draftConform_installMonitor();
}
