#include "app/main/mainHooksPeers.h"

#include "app/conform/conformState.h"
#include "app/draft/draftActivate.h"
#include "app/draft/draftContext.h"
#include "app/draft/draftHooks.h"
#include "app/draft/draftMenu.h"
#include "app/report/batchReport.h"
#include "app/report/reportHistogram.h"
#include "app/report/reportView.h"
#include "app/users/usersCurrent.h"
#include "app/users/usersFile.h"
#include "app/watermark/watermarkInvalidate.h"
#include "app/watermark/watermarkRead.h"
#include "host/hostEvent.h"

// Each function below is the one place where a hook step reaches the part that owns it.  Parts
// that are not in this build yet leave their step empty; see the header.

void mainHooksPeers_reinitialiseConform() { conform_initialise(""); }
void mainHooksPeers_conformScalesChanged() {}
void mainHooksPeers_fenceItemsChanged(bool) {}

MainHooksReportJob mainHooksPeers_reportJob() {
    const BATCH_RUNNING_JOB& run = batch_runningJob();
    MainHooksReportJob job;
    job.running = run.running;
    // A file the run opens for its own commands keeps the run's tables, as the level collection does.
    job.collectingLevels = run.keepTables;
    job.useBranding = run.useBranding;
    job.jobStandard = run.jobStandard;
    job.jobDiscipline = run.jobDiscipline;
    job.jobDatabase = run.jobDatabase;
    job.jobTables = run.jobTables;
    return job;
}
void mainHooksPeers_rebuildReportLevelSummary() {}
void mainHooksPeers_refreshReportDialog(HostModelRef*) {}

bool mainHooksPeers_watermarksActive() { return watermarkRead_activeTable().count > 0; }
bool mainHooksPeers_certifyRunning() { return watermark_isCertifying(); }
bool mainHooksPeers_blockWatermarkUpdateAll() {
    if (watermark_checkWatermarkUpdateAllBlocked()) return true;
    watermark_blockWatermarkUpdateAll();
    return false;
}
void mainHooksPeers_clearActiveWatermarkCount() { watermarkRead_clearActiveTable(); }
void mainHooksPeers_rereadActiveWatermarks(HostModelRef* model) {
    if (model) watermarkRead_findValidWatermarks(model, false);
}
// The cross symbology is read from _KESTRALINE_WATERMARK_CROSS each time a cross is drawn.
void mainHooksPeers_rereadWatermarkCross() {}
void mainHooksPeers_freeTransientWatermark() { watermark_destroyTransientElmDescr(); }
void mainHooksPeers_referenceInvalidation(int kind, HostModelRef* parent) {
    watermark_instantInvalidateReference(kind, parent);
}
void mainHooksPeers_instantInvalidation(int changeType, HostModelRef* model, uint32_t filePos, const HostElmDescr* newDescr,
                                        const HostElmDescr* oldDescr, FILE*) {
    watermark_instantInvalidate(changeType, model, filePos, newDescr, oldDescr);
}

bool mainHooksPeers_draftElementAppended(HostModelRef* model, uint32_t filePos, const HostElmDescr* descr, FILE* taskLog) {
    std::string log;
    draft_elmAppended(HOST_CHANGE_APPENDED, model, filePos, descr, &log);
    if (taskLog && !log.empty()) std::fputs(log.c_str(), taskLog);
    // Drafting handled the element when it looked at it (it then logged what it did).
    return !log.empty();
}
void mainHooksPeers_draftInput(const HostInput& input) { draft_monitorInput(input); }
void mainHooksPeers_reinitialiseDrafting() { draft_initialise(); }
void mainHooksPeers_clearPendingDraft() { draft_clearPending(); }

bool mainHooksPeers_featureEditorOpen() { return false; }
bool mainHooksPeers_featureEditingAllowed() { return users_currentUserHasRight(USERS_RIGHT_EDIT_TABLES); }
void mainHooksPeers_featureEditorSyncByLevel() {}

void mainHooksPeers_refreshReportViewerIcons() {}
void mainHooksPeers_closeHistogram() { newHisto_closeDialog(); }

void mainHooksPeers_releaseSession() {
    draftMenu_close();
    draft_resetContext(true);
    reportView_reset();
    newHisto_releaseAll();
    watermark_destroyTransientElmDescr();
}
