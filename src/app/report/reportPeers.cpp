#include "app/report/reportPeers.h"

#include "app/ground/mainHooksPeers.h"
#include "app/report/batchReport.h"
#include "app/report/newHisto.h"
#include "app/report/viewRep.h"

void reportPeers_register() {
    MAINHOOKS_PEERS& peers = mainHooksPeers_table();
    peers.reportJob = [] {
        const BATCH_RUNNING_JOB& run = batchReport_runningJob();
        MainHooksReportJob job;
        job.running = run.running;
        // A file the run opens for its own commands keeps the run's tables, as the level
        // collection does.
        job.collectingLevels = run.keepTables;
        job.useBranding = run.useBranding;
        job.jobStandard = run.jobStandard;
        job.jobDiscipline = run.jobDiscipline;
        job.jobDatabase = run.jobDatabase;
        job.jobTables = run.jobTables;
        return job;
    };
    peers.closeHistogram = [] { newHisto_closeDialog(); };
    peers.releaseSession.push_back([] {
        viewRep_reset();
        newHisto_releaseAll();
    });
}
