// Checking a model against feature tables without a session: every element the conform scan
// checks (featureMatchInputs_isChecked), in file order, is captured and, with the model's
// matching inputs (featureMatchInputs_forModel, the same as the conform pass), given the
// first feature of the tables, in table order and depth-first within a table, that it matches;
// an element that matches none gets its nearest features with their scores and differences.
// The references of the model are checked after it when asked.  Nothing is kept between calls;
// the tables stay the caller's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/featuretables/featureRecord.h"

struct HostModelRef;
struct HostScan;

struct PQSYMB_CHECKCANDIDATE {
    std::string feature;  // full name
    int score = 0;        // mean points per compared property, 0-100
    std::vector<std::string> differences;
};

struct PQSYMB_CHECKELEMENT {
    std::string model;        // "FILE, MODEL" of the element's model
    uint32_t position = 0;    // file position
    int type = 0;
    std::string typeName;     // the display name of the type
    std::string level;
    std::string feature;      // full name; empty when nothing matched
    std::vector<PQSYMB_CHECKCANDIDATE> candidates;  // only when nothing matched
};

struct PQSYMB_CHECKOPTIONS {
    bool references = false;   // also the models attached to the model, depth first
    size_t maxCandidates = 3;  // nearest features listed for an element without a match
};

struct PQSYMB_CHECKSUMMARY {
    size_t checked = 0, matched = 0, unmatched = 0;
    size_t damaged = 0;  // elements that could not be read (reported through onProblem)
};

// The scan a check walks over a model: every element type the settings scan, tags left out (they
// are checked with the element they are attached to).  Null with the reason in *err.  The caller
// ends it with hostScan_end.  Elements the checks do not look at (featureMatchInputs_isChecked)
// still come out of the scan and are passed over by the check.
HostScan* pqSymbCheck_beginScan(HostModelRef* model, std::string* err);

// Checks the model; onElement receives each element's result as it is found, onProblem each
// element or reference that could not be read.  Returns PQLIB_SUCCESS, or PQLIB_ERROR when the
// scan could not start.
int pqSymbCheck_model(HostModelRef* model, const std::vector<PQLIB_SYMBOLOGYFEATURE*>& tables,
                      const PQSYMB_CHECKOPTIONS& options, const std::function<void(const PQSYMB_CHECKELEMENT&)>& onElement,
                      const std::function<void(const std::string&)>& onProblem, PQSYMB_CHECKSUMMARY* summary);
