// The scans of the conform pass: finding the next element that does not conform (from the
// resume position, under the level filter, fence, selection and scan period) with the scan's
// criteria and period, and the large-complex progress the finds share (the element callback is
// conformCallback's, finding the elements of one feature conformFind's).  A scan reads each
// element through the host's scan, polls the abort key between elements and shows its progress
// now and then.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "app/conform/conformBorder.h"
#include "app/conform/conformProgress.h"
#include "app/conform/featureMatchInputs.h"
#include "app/conform/pqSymbCapture.h"
#include "app/featuretables/featureRecord.h"
#include "app/symbology/pqSymbology.h"
#include "host/hostScan.h"

struct HostModelRef;
struct HostElmDescr;
struct CONFORM_STATS;

// What one scan for the next error carries from element to element.
struct ConformGetNextErrorS {
    HostModelRef* model = nullptr;
    PQLIB_SYMBOLOGYFEATURE* forest = nullptr;
    size_t visited = 0;           // elements the callback was given
    int clipShapes = 0;           // scan-boundary clip shapes
    const std::vector<CONFORM_BORDERSHAPE>* clips = nullptr;  // elements outside every one are passed
    bool selectionOnly = false;   // only selected elements
    bool fenceOnly = false;       // only elements inside the fence
    bool periodOn = false;        // only elements last modified inside the scan period
    double periodDate1 = 0, periodDate2 = 0;  // the period's dates (ms since 1970), when active
    bool periodActive1 = false, periodActive2 = false;
    bool periodBefore1 = false, periodBefore2 = false;  // segment 1: modified before the date
    int periodOperator = 0;       // how the dates join: 0 Until, 1 And, 2 Or
    uint32_t lastPosition = 0;    // for the progress percentage
    bool largeShown = false;      // a completion bar follows the large complex element being scanned
    CONFORM_STATS* stats = nullptr;
    // matching: the model's inputs (featureMatchInputs_forModel)
    FEATUREMATCH_INPUTS inputs;
    PQSYMB_CAPTURECONTEXT context;
    std::unique_ptr<PQLIB_SYMBOLOGY> record;
    // on return: where the scan stopped
    uint32_t foundPosition = 0;
    size_t foundOffset = 0;
    uint32_t foundHeader = 0;     // the complex element holding a component (0: none)
    bool aborted = false;
};

// Outcomes of conform_getNextUnmatched.
constexpr int CONFORM_SCAN_FOUND = 0, CONFORM_SCAN_END = 1, CONFORM_SCAN_ABORTED = 2, CONFORM_SCAN_ERROR = 3;

// The scan criteria of the pass over the model: the element types that can be checked (tags go
// with the elements they are attached to), the
// levels of the level filter (a numeric range list of level codes, else level-name patterns),
// components when component checking is on.  False when the filter leaves no level at all.
bool conformScan_buildCriteria(HostModelRef* model, const std::string& levelFilter, HostScanCriteria& criteria);
// The scan settings that come from gSettings and the session (fence, selection, period, scale).
void conformScan_prepareScan(ConformGetNextErrorS& s, HostModelRef* model);

// Whether a modification time lies inside the scan period.
bool conformScan_inScanPeriod(const ConformGetNextErrorS& s, double modified);
// Whether every graphic component of the cell conforms to some feature.
bool conform_matchCellComponents(const HostElmDescr& descr, ConformGetNextErrorS& s);

// Drives the scan from after (resumePosition, resumeOffset) until the callback stops it or the
// model ends.
int conform_getNextUnmatched(const HostScanCriteria& criteria, uint32_t resumePosition, size_t resumeOffset,
                             ConformGetNextErrorS& s, bool interactive);
// Finds and shows the next error of the pass: the global checks first when the pass is at the
// start of the model (not in fence mode), then the scan.  At the end of the model the pass stops
// and the summary is shown.  Returns 0, or the status of the first failing global check.
int conform_findNextError(PQLIB_SYMBOLOGYFEATURE* table, HostModelRef* model, uint32_t resumePosition,
                          const char* levelFilter, bool interactive);

// The first feature of the loaded tables that the record conforms to, or null.
PQLIB_SYMBOLOGYFEATURE* conformScan_findFeature(const PQLIB_SYMBOLOGY* record, ConformGetNextErrorS& s);

// The user asked to stop: true when the answer is to abort.
bool conformScan_askAbort(const char* question);

// Follows the scan through the components of a large complex element with a completion bar
// (the scan of the pass and the finds of conformFind).
struct ConformLargeComplex {
    uint32_t filePos = 0;
    ConformProgress bar;
    void visit(const HostScanHit& hit, const HostElmDescr& descr);
    // complete: the scan went past the element (a scan stopped inside it leaves the bar where it is).
    void done(bool complete = true);
};
