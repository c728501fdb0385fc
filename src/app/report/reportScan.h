// The check of one model for a report: every element the conform scan visits is captured and
// matched against the loaded feature tables (first match in table order), and an element that
// matches nothing is given its nearest feature and the differences from it.  What the report
// keeps of each element is handed to the caller as it is found; nothing is kept here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/featuretables/featureRecord.h"
#include "app/symbology/pqSymbology.h"
#include "host/hostElm.h"

struct HostModelRef;

struct REPORT_SCAN_ELEMENT {
    const PQLIB_SYMBOLOGY* record = nullptr;
    uint32_t filePos = 0;
    uint64_t elementId = 0;
    const PQLIB_SYMBOLOGYFEATURE* feature = nullptr;  // null: no feature matches
    std::string nearest;                              // full name of the nearest feature
    std::vector<std::string> differences;             // from the nearest feature
};

struct REPORT_SCAN_SUMMARY {
    long checked = 0, passed = 0, failed = 0, damaged = 0;
    long outside = 0;      // elements left out by the fence or the scan period
    bool stopped = false;  // the run was cancelled part-way through the model
    double matchSeconds = 0;  // time spent matching
};

// What limits a scan besides the levels of its row.  Every member is optional.
struct REPORT_SCAN_OPTIONS {
    bool useRanges = false;        // features' ranges take part in matching
    bool scanTypes = false;        // only the element kinds the run's scan types ask for
    bool fenceOnly = false;        // only elements whose range overlaps the fence
    std::vector<HostPoint> clip;   // only elements whose range overlaps this polygon (the clipping
                                   // of a reference, in its own coordinates); empty: no clipping
    std::function<bool(double modified)> inPeriod;  // only elements last modified in the period
    double defaultScale = 0;       // the drawing scale of a model that defines none (0: its own)
    std::function<bool()> cancelled;  // polled between elements: true stops the scan
    // Called when one complex element has had every further `orphanLimit` components fail (a
    // large orphan cell); false leaves the rest of that element unchecked.
    long orphanLimit = 0;
    std::function<bool(long components, uint32_t filePos, long errors)> orphanContinue;
};

// The levels of a design row ("<ALL>" or a comma-separated list of level names).
bool reportScan_levelAllowed(const std::string& levels, const char* levelName);

// Scans the model.  Returns PQLIB_ERROR when the scan cannot start (problem says why).
int reportScan_model(HostModelRef* model, PQLIB_SYMBOLOGYFEATURE* tables, const std::string& levels,
                     const std::function<void(const REPORT_SCAN_ELEMENT&)>& onElement,
                     const std::function<void(const std::string&)>& onProblem, REPORT_SCAN_SUMMARY* summary,
                     const REPORT_SCAN_OPTIONS& options = {});
