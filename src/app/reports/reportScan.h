// The check of one model for a report: every element the conform scan visits is captured and
// matched against the loaded feature tables (first match in table order), and an element that
// matches nothing is given its nearest feature and the differences from it.  What the report
// keeps of each element is handed to the caller as it is found; nothing is kept here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/conform/pqSymbology.h"
#include "app/featuretables/featureRecord.h"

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
    double matchSeconds = 0;  // time spent matching
};

// The levels of a design row ("<ALL>" or a comma-separated list of level names).
bool reportScan_levelAllowed(const std::string& levels, const char* levelName);

// Scans the model.  Returns PQLIB_ERROR when the scan cannot start (problem says why).
int reportScan_model(HostModelRef* model, PQLIB_SYMBOLOGYFEATURE* tables, const std::string& levels,
                     const std::function<void(const REPORT_SCAN_ELEMENT&)>& onElement,
                     const std::function<void(const std::string&)>& onProblem, REPORT_SCAN_SUMMARY* summary);
