#include "app/main/mainHooksPeers.h"

// Each function below is the one place where a hook step reaches the part that owns it.  Parts
// that are not in this build yet leave their step empty; see the header.

void mainHooksPeers_reinitialiseConform() {}
void mainHooksPeers_conformScalesChanged() {}
void mainHooksPeers_fenceItemsChanged(bool) {}

MainHooksReportJob mainHooksPeers_reportJob() { return {}; }
void mainHooksPeers_rebuildReportLevelSummary() {}
void mainHooksPeers_refreshReportDialog(HostModelRef*) {}

bool mainHooksPeers_watermarksActive() { return false; }
bool mainHooksPeers_certifyRunning() { return false; }
bool mainHooksPeers_blockWatermarkUpdateAll() { return false; }
void mainHooksPeers_clearActiveWatermarkCount() {}
void mainHooksPeers_rereadWatermarkCross() {}
void mainHooksPeers_freeTransientWatermark() {}
void mainHooksPeers_instantInvalidation(int, HostModelRef*, uint32_t, const HostElmDescr*, const HostElmDescr*, FILE*) {}

bool mainHooksPeers_draftElementAppended(HostModelRef*, uint32_t, const HostElmDescr*, FILE*) { return false; }
void mainHooksPeers_draftInput(const HostInput&) {}
void mainHooksPeers_reinitialiseDrafting() {}
void mainHooksPeers_clearPendingDraft() {}

void mainHooksPeers_refreshReportViewerIcons() {}
void mainHooksPeers_closeHistogram() {}
