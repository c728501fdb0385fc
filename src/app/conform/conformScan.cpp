/*
 * Runs the element scan of the conform pass. conformScan_prepareScan fills a ConformGetNextErrorS
 * from the settings: fence, selection, scan period and feature forest. conformScan_buildCriteria
 * turns the level filter into level ids. conform_getNextUnmatched walks a host scan from a resume
 * point and hands each element to conformCallback_elmDscr until one is reported.
 * conform_findNextError wraps this for the pass: it runs the model-wide checks once, applies the
 * border-sheet scan shapes, and copies a found element into the pass state, or stops the pass with
 * a summary at the end.
 */
#include "app/conform/conformScan.h"

#include <ctime>

#include "app/conform/conformCallback.h"
#include "app/conform/conformDialog.h"
#include "app/conform/conformGlobal.h"
#include "app/conform/conformProgress.h"
#include "app/conform/conformShow.h"
#include "app/conform/conformState.h"
#include "app/conform/featureMatch.h"
#include "app/conform/pqSymbMatch.h"
#include "app/conform/pqSymbTypes.h"
#include "app/featuretables/featureName.h"
#include "app/ground/comConfigScanPeriod.h"
#include "app/ground/mainSettings.h"
#include "app/log/errorMsg.h"
#include "host/hostElmdscr.h"
#include "host/hostFence.h"
#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostSelect.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "host/hostUi.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqStringDynamic.h"
#include "pqlib/pqStringList.h"
#include "pqlib/pqStringMatch.h"

namespace {



bool wildcardMatches(const std::string& list, const std::string& name) {
    bool matched = false;
    int where = -1;
    // The configured wildcard type is used when it is positive; otherwise level 1.
    int level = gSettings.cfg.iWildcardType > 0 ? gSettings.cfg.iWildcardType : 1;
    pqStringAsList_matchWithWildcards(matched, where, list, name, static_cast<PQSTRING_WILDCARD_Level>(level), " \t",
                                      ",;", false);
    return matched;
}

// A filter of numbers and ranges only ("10-20,35") selects level codes.
bool isNumericFilter(const std::string& filter) {
    // Only digits, '-', ',' and blanks make a numeric filter: "10-20,35" is numeric, "Road*" is
    // not. An empty filter is never numeric.
    if (filter.empty()) return false;
    for (char c : filter)
        if (!((c >= '0' && c <= '9') || c == '-' || c == ',' || c == ' ')) return false;
    return true;
}

bool codeInRanges(const std::string& filter, uint32_t code) {
    size_t start = 0;
    // Running while start <= size reads the token after the last comma. A trailing comma yields an
    // empty token, which is skipped. Example: "10-20, 35" with code 35 fails the first token and
    // matches the trimmed second.
    while (start <= filter.size()) {
        size_t comma = filter.find(',', start);
        if (comma == std::string::npos) comma = filter.size();
        std::string token = filter.substr(start, comma - start);
        long long low = 0, high = 0;
        bool isRange = false;
        if (!token.empty() && pqStringMatch_isValidNumericRange(hostText_trim(token), true, low, high, isRange) && code >= low && code <= high)
            return true;
        start = comma + 1;
    }
    return false;
}


}  // namespace

bool conformScan_inScanPeriod(const ConformGetNextErrorS& s, double modified) {
    // An inactive period passes every date. iSegment 1 means on or before the date, any other
    // value on or after.
    bool in1 = !s.periodActive1 || (s.periodBefore1 ? modified <= s.periodDate1 : modified >= s.periodDate1);
    bool in2 = !s.periodActive2 || (s.periodBefore2 ? modified <= s.periodDate2 : modified >= s.periodDate2);
    // Operator 2 with both periods active needs either one. Every other case needs both, which
    // with one period active reduces to that one.
    if (s.periodActive1 && s.periodActive2 && s.periodOperator == 2) return in1 || in2;
    return in1 && in2;
}

bool conformScan_buildCriteria(HostModelRef* model, const std::string& levelFilter, HostScanCriteria& c) {
    c = HostScanCriteria{};
    featureMatchInputs_scanTypes(c);
    // Components are scanned when either cell or complex component checking is on.
    c.components = gSettings.cfg.bCheckCellComponents || gSettings.cfg.bCheckComplexComponents;
    // An empty filter leaves the level set empty. A non-empty filter that matches no level returns
    // false, and callers then skip the scan.
    if (levelFilter.empty()) return true;
    bool numeric = isNumericFilter(levelFilter);
    for (const HostLevelInfo& l : hostLevel_list(hostModel_file(model)))
        if (numeric ? codeInRanges(levelFilter, l.code) : wildcardMatches(levelFilter, l.name)) c.levels.insert(l.id);
    return !c.levels.empty();
}

void conformScan_prepareScan(ConformGetNextErrorS& s, HostModelRef* model) {
    s.model = model;
    s.forest = conformState_forest();
    // Fence clipping is used only when the setting is on and a fence is defined.
    s.fenceOnly = gSettings.conform.iClipFence != 0 && hostFence_isDefined();
    s.selectionOnly = gSettings.conform.iSelectionSet != 0;
    // The period's dates; event dates (conversion, certification, watermark, signature) are
    // kept by the administrator as the date they stand for.
    const auto& p = gSettings.conform.period;
    s.periodActive1 = p.bActiveDate1 != 0;
    s.periodActive2 = p.bActiveDate2 != 0;
    s.periodOn = s.periodActive1 || s.periodActive2;
    s.periodDate1 = comConfigScanPeriod_time(p.date1.iYear, p.date1.iMonth, p.date1.iDay, p.date1.iHour, p.date1.iMin, p.date1.iSec);
    s.periodDate2 = comConfigScanPeriod_time(p.date2.iYear, p.date2.iMonth, p.date2.iDay, p.date2.iHour, p.date2.iMin, p.date2.iSec);
    s.periodBefore1 = p.iSegment1 == 1;
    s.periodBefore2 = p.iSegment2 == 1;
    s.periodOperator = p.iOperator;
    s.lastPosition = hostElmdscr_lastPosition(model);
    // The stats pointer defaults to the pass's own counts; a caller may point it elsewhere
    // afterwards.
    s.stats = &conformState_state().stats;
    s.inputs = featureMatchInputs_forModel(model);
    // An existing record buffer is kept. conform_findNextError moves it into the pass state on a
    // find, so a fresh one is made the next time.
    if (!s.record) s.record = std::make_unique<PQLIB_SYMBOLOGY>();
}

PQLIB_SYMBOLOGYFEATURE* conformScan_findFeature(const PQLIB_SYMBOLOGY* record, ConformGetNextErrorS& s) {
    // Tables are tried in forest order, and the first feature any of them matches wins.
    for (PQLIB_SYMBOLOGYFEATURE* table = s.forest; table; table = table->next)
        if (PQLIB_SYMBOLOGYFEATURE* f = featureMatch_findWith(table, record, s.inputs, s.model)) return f;
    return nullptr;
}

bool conform_matchCellComponents(const HostElmDescr& descr, ConformGetNextErrorS& s) {
    std::vector<HostElmComponent> records;
    std::string err;
    if (hostElmdscr_records(descr.bytes.data(), descr.bytes.size(), records, &err) != HOST_SUCCESS) return false;
    auto component = std::make_unique<PQLIB_SYMBOLOGY>();
    bool any = false;
    ConformProgress bar;
    // The scan shows its own bar when it goes through the parts one by one.
    if (!s.largeShown && records.size() > CONFORM_LARGE_COMPLEX + 1)
        conformProgress_begin(bar, "Processing large complex element...");
    for (size_t i = 0; i < records.size(); ++i) {
        const HostElmComponent& r = records[i];
        conformProgress_update(bar, i, records.size());
        // Skips the header (depth 0), nested complex headers and non-graphic records.
        if (r.depth == 0 || hostElm_isComplexType(r.type) || !hostElm_isGraphic(descr.bytes.data() + r.offset)) continue;
        // The first component that cannot be read, or that matches no feature, fails the whole
        // element. The bar is finished before returning.
        if (pqSymbCapture_readFromElementExt(&descr, descr.bytes.data() + r.offset, descr.filePos, s.model, component.get(),
                                      &s.context) != PQLIB_SUCCESS ||
            !conformScan_findFeature(component.get(), s)) {
            conformProgress_end(bar);
            return false;
        }
        any = true;
    }
    conformProgress_end(bar);
    // An element with no checkable components does not count as matched.
    return any;
}

int conform_getNextUnmatched(const HostScanCriteria& criteria, uint32_t resumePosition, size_t resumeOffset,
                             ConformGetNextErrorS& s, bool interactive) {
    (void)interactive;
    HostScanCriteria c = criteria;
    // Position 0 means from the start, which the host scan takes as position 1.
    c.startPos = resumePosition ? resumePosition : 1;
    std::string err;
    HostScan* scan = hostScan_begin(s.model, c, &err);
    if (!scan) {
        hostMsg_error(err);
        return CONFORM_SCAN_ERROR;
    }
    HostScanHit hit;
    HostElmDescr descr;
    int outcome = CONFORM_SCAN_END;
    int rc;
    ConformLargeComplex large;
    while ((rc = hostScan_nextDescr(scan, hit, descr, &err)) != HOST_SCAN_END) {
        // Large-complex tracking covers only elements read successfully, and only when components
        // are scanned. s.largeShown keeps conform_matchCellComponents from showing a second bar.
        if (rc == HOST_SUCCESS && c.components) large.visit(hit, descr);
        s.largeShown = large.filePos != 0;
        // The abort question is checked before each element. A yes stops the scan with ABORTED
        // before that element is looked at.
        if (conformScan_askAbort("Abort Scanning Design file ?")) {
            s.aborted = true;
            outcome = CONFORM_SCAN_ABORTED;
            break;
        }
        if (rc != HOST_SUCCESS) {
            // A damaged element cannot be checked or fixed here; say so and go on after it.
            hostMsg_error(err);
            continue;
        }
        // Resuming: the element the pass stopped at (and the components before it) are done.
        if (resumePosition && hit.filePos == resumePosition && hit.offset <= resumeOffset) continue;
        descr.model = s.model;
        if (conformCallback_elmDscr(hit, descr, s)) {
            outcome = CONFORM_SCAN_FOUND;
            break;
        }
    }
    // The bar is completed only when the scan did not find an element. On a find it is dropped
    // without reaching 100%.
    large.done(outcome != CONFORM_SCAN_FOUND);
    hostScan_end(scan);
    return outcome;
}

int conform_findNextError(PQLIB_SYMBOLOGYFEATURE* table, HostModelRef* model, uint32_t resumePosition,
                          const char* levelFilter, bool interactive) {
    CONFORM_STATE& st = conformState_state();
    if (!model) return PQLIB_ERROR;
    ConformGetNextErrorS s;
    conformScan_prepareScan(s, model);
    if (table) s.forest = table;
    // Model-wide conditions come first, once per pass from the start of the model.
    if (resumePosition == 0 && !s.fenceOnly && !st.globalChecked) {
        st.globalChecked = true;
        int status = conform_checkGlobalSettings(&gSettings);
        if (status != 0) {
            if (interactive) conformDialog_updateDialog(true);
            return status;
        }
    }
    // Outside a fence, the pass scans within the scan border shapes of the border sheets.
    if (!s.fenceOnly && model == st.model && !conformState_scanShapes().empty()) {
        s.clips = &conformState_scanShapes();
        s.clipShapes = static_cast<int>(s.clips->size());
        st.usedScanBorder = true;
    }
    HostScanCriteria criteria;
    int outcome = CONFORM_SCAN_END;
    if (conformScan_buildCriteria(model, levelFilter ? levelFilter : "", criteria))
        outcome = conform_getNextUnmatched(criteria, resumePosition, resumePosition ? st.resumeOffset : 0, s,
                                           interactive);
    if (outcome == CONFORM_SCAN_FOUND) {
        st.currentElement = s.foundPosition;
        st.currentOffset = s.foundOffset;
        st.complexHeader = s.foundHeader;
        // The resume point is set to the found element, so the next search starts just past it.
        st.resumePosition = s.foundPosition;
        st.resumeOffset = s.foundOffset;
        st.symbology = std::move(s.record);
        // No candidate is selected for a freshly found element.
        st.selected = -1;
        ++st.stats.unmatched;
        st.message.clear();
        if (interactive) {
            conform_showMatches();
            conform_showUnmatched();
            conformDialog_updateDialog(true);
        }
        return 0;
    }
    // An abort or scan failure keeps the pass open with its previous current element and resume
    // point, and still returns 0.
    if (outcome == CONFORM_SCAN_ABORTED || outcome == CONFORM_SCAN_ERROR) {
        if (interactive) conformDialog_updateDialog(true);
        return 0;
    }
    // The end of the model: the pass is over.
    bool period = s.periodOn, fence = s.fenceOnly, selection = s.selectionOnly;
    // The summary text is built from this scan's period, fence and selection settings before the
    // pass is stopped.
    st.message = conformState_summaryText(st, selection, period, fence);
    conform_stop(true);
    if (interactive) conformDialog_updateDialog(true);
    return 0;
}

// The user asked to stop: true when the answer is to abort.
bool conformScan_askAbort(const char* question) {
    // Asks only when the user has requested an abort. The request is cleared either way, so a "no"
    // lets the scan continue.
    if (!hostUi_abortPending()) return false;
    hostUi_clearAbort();
    return errorMsg_logMessageExt("conform.abort", question, ErrorMsgBox::YesNo, ERRORMSG_ICON_QUESTION, true) ==
           ERRORMSG_RESULT_YES;
}

void ConformLargeComplex::visit(const HostScanHit& hit, const HostElmDescr& descr) {
    // Further records of the tracked element only move its bar, measured by byte offset within the
    // descriptor.
    if (filePos && hit.filePos == filePos) {
        conformProgress_update(bar, hit.offset, descr.bytes.size());
        return;
    }
    done();
    // A newly tracked element must be a complex header (offset 0) whose component count, read from
    // the header, exceeds 100.
    if (hit.offset == 0 && hostElm_isComplexType(hit.type) && descr.bytes.size() > HOST_COMPLEX_OFS_COUNT + 2 &&
        hostElm_get16(descr.bytes.data(), HOST_COMPLEX_OFS_COUNT) > CONFORM_LARGE_COMPLEX) {
        filePos = hit.filePos;
        conformProgress_begin(bar, "Processing large complex element...");
    }
}

void ConformLargeComplex::done(bool complete) {
    // done(false) drops the bar without drawing 100%.
    if (filePos && complete) conformProgress_end(bar);
    filePos = 0;
}
