/*
 * Forwards each host-hook step to the function an area stored in one shared table, and gives a
 * fixed idle answer when that slot is empty. The table is a function-local static, so every
 * wrapper, registrant and mainHooksPeers_clear works on the same object. Wrappers pass their
 * arguments straight through without checking them.
 */
#include "app/ground/mainHooksPeers.h"

namespace {

// Calls the step when someone registered it, else gives the idle answer.
template <typename Result, typename Step, typename... Args>
Result call(const Step& step, Result idle, Args&&... args) {
    // An empty std::function tests false, so an unregistered question is never called and returns
    // idle: with watermarksActive unset, the answer is false.
    return step ? step(std::forward<Args>(args)...) : idle;
}
template <typename Step, typename... Args>
void run(const Step& step, Args&&... args) {
    if (step) step(std::forward<Args>(args)...);
}

}  // namespace

MAINHOOKS_PEERS& mainHooksPeers_table() {
    // The table is built on its first call, so registrations made from other files still find it
    // constructed.
    static MAINHOOKS_PEERS table;
    return table;
}

// Assigning a default-built table empties every member, the releaseSession list included, so later
// calls fall back to the idle answers.
void mainHooksPeers_clear() { mainHooksPeers_table() = MAINHOOKS_PEERS{}; }

void mainHooksPeers_reinitialiseConform() { run(mainHooksPeers_table().reinitialiseConform); }
// With no reportJob registered, the default record answers: not running, branding on, every job
// text empty.
MainHooksReportJob mainHooksPeers_reportJob() { return call(mainHooksPeers_table().reportJob, MainHooksReportJob{}); }
void mainHooksPeers_closeHistogram() { run(mainHooksPeers_table().closeHistogram); }

bool mainHooksPeers_watermarksActive() { return call(mainHooksPeers_table().watermarksActive, false); }
bool mainHooksPeers_certifyRunning() { return call(mainHooksPeers_table().certifyRunning, false); }
bool mainHooksPeers_blockWatermarkUpdateAll() { return call(mainHooksPeers_table().blockWatermarkUpdateAll, false); }
void mainHooksPeers_clearActiveWatermarkCount() { run(mainHooksPeers_table().clearActiveWatermarkCount); }
void mainHooksPeers_rereadActiveWatermarks(HostModelRef* model) { run(mainHooksPeers_table().rereadActiveWatermarks, model); }
void mainHooksPeers_freeTransientWatermark() { run(mainHooksPeers_table().freeTransientWatermark); }
void mainHooksPeers_referenceInvalidation(int kind, HostModelRef* parent) {
    run(mainHooksPeers_table().referenceInvalidation, kind, parent);
}
void mainHooksPeers_instantInvalidation(int changeType, HostModelRef* model, uint32_t filePos,
                                        const HostElmDescr* newDescr, const HostElmDescr* oldDescr, FILE* taskLog) {
    run(mainHooksPeers_table().instantInvalidation, changeType, model, filePos, newDescr, oldDescr, taskLog);
}

bool mainHooksPeers_draftElementAppended(HostModelRef* model, uint32_t filePos, const HostElmDescr* descr,
                                         FILE* taskLog) {
    return call(mainHooksPeers_table().draftElementAppended, false, model, filePos, descr, taskLog);
}
void mainHooksPeers_draftInput(const HostInput& input) { run(mainHooksPeers_table().draftInput, input); }
void mainHooksPeers_reinitialiseDrafting() { run(mainHooksPeers_table().reinitialiseDrafting); }
void mainHooksPeers_clearPendingDraft() { run(mainHooksPeers_table().clearPendingDraft); }

void mainHooksPeers_loggedIn() { run(mainHooksPeers_table().loggedIn); }

void mainHooksPeers_releaseSession() {
    // Runs the releases in the order they were registered; an empty entry is skipped by run.
    for (const auto& release : mainHooksPeers_table().releaseSession) run(release);
}
