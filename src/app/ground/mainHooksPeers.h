// The steps of the host event hooks that belong to the areas above the ground: conform,
// drafting, watermarks, reports and the report viewer.  The hooks (app/main) decide when a step
// runs; the area that owns a step decides what it does, by registering its function here when
// the application loads (conformPeers_register and the others, called by the load sequence).
// Lower floors reach the steps through this table too, so nothing below an area includes it.
//
// A step nobody registered does nothing, and a question answers as if its area were idle: no
// batch report running, no watermark active, drafting not handling the element.
//
// This module owns the table, which lives from load to unload.  Everything runs on the host's
// one thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct HostModelRef;
struct HostElmDescr;
struct HostInput;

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

// What each area registers.  An empty member is a step nobody owns (see above).
struct MAINHOOKS_PEERS {
    // Conform starts again from the beginning of the active model (a file opened, the fence or
    // the scale changed).
    std::function<void()> reinitialiseConform;

    std::function<MainHooksReportJob()> reportJob;
    std::function<void()> closeHistogram;

    std::function<bool()> watermarksActive;
    std::function<bool()> certifyRunning;
    // Blocks the watermark update-all until the queued update runs (when not blocked already);
    // true when update-all was already blocked.
    std::function<bool()> blockWatermarkUpdateAll;
    std::function<void()> clearActiveWatermarkCount;
    // Reads the active watermark table of the model again, at once (no check of the file).
    std::function<void(HostModelRef* model)> rereadActiveWatermarks;
    std::function<void()> freeTransientWatermark;
    // Instant invalidation of a reference attached, detached or changed (HOST_REF_*) in a
    // watermarked model.
    std::function<void(int kind, HostModelRef* parent)> referenceInvalidation;
    // Instant invalidation of an element change in a watermarked model; it writes its own lines
    // to the hook's task log (when open) and queues the re-reading of the active watermarks.
    std::function<void(int changeType, HostModelRef* model, uint32_t filePos, const HostElmDescr* newDescr,
                       const HostElmDescr* oldDescr, FILE* taskLog)>
        instantInvalidation;

    // Steps 2 and 3 of an element written: the active drafting feature and the drafting wait
    // command look at an appended element.  True when drafting handled it (it then logs what it
    // did to the task log).
    std::function<bool(HostModelRef* model, uint32_t filePos, const HostElmDescr* descr, FILE* taskLog)>
        draftElementAppended;
    // The input monitor: input of the keyin kind re-applies the active drafting feature's
    // pending settings.
    std::function<void(const HostInput& input)> draftInput;
    // Drafting starts again for the opened file (when the draft dialog is open).
    std::function<void()> reinitialiseDrafting;
    // The pending drafting state is dropped (the file is closing).
    std::function<void()> clearPendingDraft;

    // A user has logged in: the application processes the design file the host opened before
    // it loaded, now that tables can load.
    std::function<void()> loggedIn;

    // What the areas keep for the session (drafting's context and menus, the report viewer, the
    // histogram, the transient watermark) is let go, in the order registered; the unload calls
    // it before the tables are freed.
    std::vector<std::function<void()>> releaseSession;
};

// The table the areas register into.  Registering replaces what the member held.
MAINHOOKS_PEERS& mainHooksPeers_table();
// Every step back to nobody's (unload, tests).
void mainHooksPeers_clear();

// The steps, as the hooks call them.
void mainHooksPeers_reinitialiseConform();
MainHooksReportJob mainHooksPeers_reportJob();
void mainHooksPeers_closeHistogram();
bool mainHooksPeers_watermarksActive();
bool mainHooksPeers_certifyRunning();
bool mainHooksPeers_blockWatermarkUpdateAll();
void mainHooksPeers_clearActiveWatermarkCount();
void mainHooksPeers_rereadActiveWatermarks(HostModelRef* model);
void mainHooksPeers_freeTransientWatermark();
void mainHooksPeers_referenceInvalidation(int kind, HostModelRef* parent);
void mainHooksPeers_instantInvalidation(int changeType, HostModelRef* model, uint32_t filePos,
                                        const HostElmDescr* newDescr, const HostElmDescr* oldDescr, FILE* taskLog);
bool mainHooksPeers_draftElementAppended(HostModelRef* model, uint32_t filePos, const HostElmDescr* descr,
                                         FILE* taskLog);
void mainHooksPeers_draftInput(const HostInput& input);
void mainHooksPeers_reinitialiseDrafting();
void mainHooksPeers_clearPendingDraft();
void mainHooksPeers_loggedIn();
void mainHooksPeers_releaseSession();
