/*
 * Turns the command handler list into the host's keyin table and registers it in one call.
 * Handlers with a restricted access kind get a guard that checks mainAccess_allows when the keyin
 * runs. The support tool learns the configuration-export command number only when registration
 * succeeded, and 0 otherwise.
 */
#include "app/main/mainUtilityCommands.h"

#include "app/ground/cmdSupport.h"
#include "app/ground/mainCommandTable.h"
#include "app/main/mainCommands.h"
#include "app/tools/supportOptions.h"
#include "host/hostStatus.h"

int mainUtility_publishCommands(const std::string& task) {
    std::vector<HostCmdEntry> entries;
    entries.reserve(mainCommands_handlers().size());
    for (const MainCommandHandler& h : mainCommands_handlers()) {
        HostCmdGuard guard;
        // Open commands get an empty guard. Other commands capture their access rule by value, so
        // the guard stays valid after h goes out of scope.
        if (h.access.kind != MainAccessKind::Open) guard = [access = h.access] { return mainAccess_allows(access); };
        entries.push_back(HostCmdEntry{h.handler, h.number, guard});
    }
    if (hostKeyin_registerCommandNumbers(entries.data(), entries.size(), task) != HOST_SUCCESS) {
        cmdSupport_log("2) WARNING: Command table could not be published.");
        // A zero number keeps the support tool from queuing an export keyin that was never
        // registered.
        supportOptions_setExportCommandNumber(0);
        return HOST_ERROR;
    }
    // The support tool queues the configuration export by its number once the keyin exists.
    supportOptions_setExportCommandNumber(CMD_KESTRALINE_CONFIGURATION_EXPORT);
    return HOST_SUCCESS;
}
