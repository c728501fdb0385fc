// Certifying a design file: when every element of the active model that a watermark covers
// conforms to the discipline's feature tables, a watermark sealing the model (and its
// references) is placed at each matching marker cell, or at the chosen point; when errors are
// found, an existing valid watermark can be rejected with the double cross.  Signing uses the
// same sealing with a digital-signature record.  This module owns the run (questions, checks and
// result labels); the checks of elements are the matcher's (pqSymbCheck), the records and their
// placing are the watermark modules'.  Nothing is kept between runs.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/featuretables/featureRecord.h"
#include "app/featuretables/featureTable.h"
#include "app/watermark/watermarkInfo.h"
#include "host/hostElm.h"

struct HostModelRef;

// One certification or signing of one model.
struct CertifyRequest {
    std::string userName;
    std::string watermarkCell;          // the cell placed
    std::string markerCell;             // the marker cells that say where (empty: none)
    std::string description;            // tables certified against, or the signer's reason
    std::string dictionaries;           // the tables with their versions
    std::vector<PQLIB_SYMBOLOGYFEATURE*> tables;  // conformance is checked against these
    bool signature = false;             // a digital signature: no conformance check
    bool replaceExisting = true;        // the update-existing-watermarks option
    bool invalidateOnFail = false;      // reject the valid watermark when errors are found
    bool silent = false;                // no questions: their default answers are taken
    bool hasPoint = false;              // place here when there is no marker
    HostPoint point;
    // When set, the switches, exclusions and nest depth come from this record (the last valid
    // watermark of the model), so that the new seal does not contradict the old.
    const WatermarkInfo* inheritFrom = nullptr;
};

struct CertifyResult {
    std::string label;                  // "CERTIFIED", "FAILED: ERRORS FOUND", ...
    std::vector<uint32_t> placed;       // positions of the watermarks placed
    size_t checked = 0, unmatched = 0;  // conformance tallies
    std::vector<std::string> messages;  // what was reported to the user, in order
};

// Fills a new record (version 421, status 1) for the model from the current settings, with the
// counts and checksums of the model and its references.
int certify_sealRecord(HostModelRef* model, const CertifyRequest& request, WatermarkInfo* info, std::string* err);

// Runs one certification of a model.  PQLIB_SUCCESS when it ran (whatever the label);
// PQLIB_ERROR when it could not (the label says why).
int certify_model(HostModelRef* model, const CertifyRequest& request, CertifyResult* result);

// The feature tables of the current discipline (dictionary files of its folder), loaded; the
// caller frees them with featureTable_destroyList.  names receives "name version" per table.
int certify_loadDisciplineTables(std::vector<PQLIB_SYMBOLOGYFEATURE*>* tables, std::vector<std::string>* names,
                                 std::string* err);

// Whether the current user has every one of these rights (with their names); when not, the
// refusal names every right that is missing.
bool certify_checkRights(const std::vector<std::pair<uint32_t, const char*>>& rights);

// The certify command over the active design file: the rights, the questions and notes, the run,
// and the active watermark table re-read afterwards.
void certify_cmd(bool silent);
// Keyin: KESTRALINE WATERMARK CERTIFY ["silent"].
void cmd_kestraline_watermark_certify(const std::string& unparsed);
