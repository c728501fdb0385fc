// What the host event hooks ask of the parts that own conform, reporting, watermarks, drafting
// and the report viewer: one function for each step of a hook that belongs to one of them.  The
// hooks (mainHooks) decide when a step runs; the owning part decides what it does.  Until a
// part provides its function, its step here does nothing (and a question answers as if the part
// were idle: no batch report running, no watermark active, drafting not handling the element).
//
// This module owns no state.  Everything runs on the host's one thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct HostModelRef;
struct HostElmDescr;
struct HostInput;

// ---- Conform (the conform pass) ----
// Conform starts again from the beginning of the active model (a file opened, the fence or the
// scale changed).
void mainHooksPeers_reinitialiseConform();
// The conform dialog's list of allowed drawing scales is built again (a scale was set).
void mainHooksPeers_conformScalesChanged();
// The use-fence and fence-mode items of the conform, report and tools dialogs are enabled when
// usable (a fence exists in a 2D model), else disabled.
void mainHooksPeers_fenceItemsChanged(bool usable);

// ---- Reports (report jobs and batch reports) ----
// The batch report in progress, as far as opening a design file needs to know it.
struct MainHooksReportJob {
    bool running = false;           // a batch report is running
    bool collectingLevels = false;  // the report's set-levels command is opening files
    bool useBranding = true;        // the report's branding option
    bool replaceWithModel = false;  // the report dialog's replace-with-model option
    std::string jobStandard;        // the job's standard ("" none)
    std::string jobDiscipline;      // the job's discipline ("" none)
    std::string jobDatabase;        // the job's feature-table database ("" none)
    std::string jobTables;          // the job's feature tables, comma-separated ("" none)
};
MainHooksReportJob mainHooksPeers_reportJob();
// The report options' level summary text is built again from the level filter mode.
void mainHooksPeers_rebuildReportLevelSummary();
// The report dialog shows the opened model (and takes it as its file list when asked).
void mainHooksPeers_refreshReportDialog(HostModelRef* model);

// ---- Watermarks ----
bool mainHooksPeers_watermarksActive();
bool mainHooksPeers_certifyRunning();
// Blocks the watermark update-all until the queued update runs (when not blocked already);
// true when update-all was already blocked.
bool mainHooksPeers_blockWatermarkUpdateAll();
void mainHooksPeers_clearActiveWatermarkCount();
// Reads the active watermark table of the model again, at once (no check of the file).
void mainHooksPeers_rereadActiveWatermarks(HostModelRef* model);
void mainHooksPeers_rereadWatermarkCross();
void mainHooksPeers_freeTransientWatermark();
// Instant invalidation of a reference attached, detached or changed (HOST_REF_*) in a
// watermarked model.
void mainHooksPeers_referenceInvalidation(int kind, HostModelRef* parent);
// Instant invalidation of an element change in a watermarked model; it writes its own lines to
// the hook's task log (when open) and queues the re-reading of the active watermarks.
void mainHooksPeers_instantInvalidation(int changeType, HostModelRef* model, uint32_t filePos,
                                        const HostElmDescr* newDescr, const HostElmDescr* oldDescr, FILE* taskLog);

// ---- Drafting ----
// Steps 2 and 3 of an element written: the active drafting feature and the drafting wait
// command look at an appended element.  Returns true when drafting handled it (it then logs
// what it did to the task log).
bool mainHooksPeers_draftElementAppended(HostModelRef* model, uint32_t filePos, const HostElmDescr* descr,
                                         FILE* taskLog);
// The input monitor: input of the keyin kind re-applies the active drafting feature's pending
// settings.
void mainHooksPeers_draftInput(const HostInput& input);
// Drafting starts again for the opened file (when the draft dialog is open).
void mainHooksPeers_reinitialiseDrafting();
// The pending drafting state is dropped (the file is closing).
void mainHooksPeers_clearPendingDraft();

// ---- Feature table editor ----
// Whether the feature table editor is open, and whether it may edit features there (the Edit
// Feature Table right).  The editor is not part of this build: it is never open.
bool mainHooksPeers_featureEditorOpen();
bool mainHooksPeers_featureEditingAllowed();
// The open editor shows its current level's by-level colour, weight and style again (a file was
// opened or the level table changed).
void mainHooksPeers_featureEditorSyncByLevel();

// ---- Report viewer and histograms ----
void mainHooksPeers_refreshReportViewerIcons();
void mainHooksPeers_closeHistogram();

// ---- Unload ----
// What the parts keep for the session (drafting's context and menus, the report viewer, the
// histogram, the transient watermark) is let go; the unload calls it before the tables are freed.
void mainHooksPeers_releaseSession();
