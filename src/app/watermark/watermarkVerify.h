// Verifying a watermark against the present contents of its model: the rules that compare the
// stored counts and checksums with the tallies of a scan, the result label, and the explanation
// text of reports and dialogs.  This module owns the rules, labels and texts; the scan is
// watermarkSeal's.  Nothing is kept between calls.
#pragma once

#include <cstdint>
#include <string>

#include "app/watermark/watermarkInfo.h"
#include "app/watermark/watermarkSeal.h"

struct HostModelRef;

enum WatermarkRuleResult { WMRULE_PASS = 0, WMRULE_FAIL = 1, WMRULE_UNDETERMINED = 2 };

// Compares a stored count and checksum with the tallies of the same models.  rule receives the
// number of the rule that decided (1-11); note the explanation of rules 2 and 6-10.
WatermarkRuleResult watermarkVerify_applyRules(int32_t storedCount, uint32_t storedChecksum, const WatermarkTallies& t,
                                               const WatermarkInfo& info, bool strict, int* rule, std::string* note);

struct WatermarkVerifyResult {
    WatermarkRuleResult result = WMRULE_FAIL;
    bool tampered = false;
    std::string label;        // "CERTIFIED", "FAILED: ..." (the report's result)
    std::string explanation;  // the notes, when asked for
    uint32_t calculatedMaster = 0, calculatedRefs = 0;
    int32_t masterAdded = 0, masterDeleted = 0, masterModified = 0;
    int32_t refsAttached = 0, refsDetached = 0, refAdded = 0, refDeleted = 0, refModified = 0;
    WatermarkSealResult seal;
};

// Verifies a record read from its cell.  explain: write the notes.  strict: an old watermark
// whose checksum differs fails instead of being undetermined.  PQLIB_ERROR when the model
// cannot be scanned (label "ERROR READING CELL").
int watermarkVerify_check(HostModelRef* model, const WatermarkInfo& info, bool explain, bool strict,
                          WatermarkVerifyResult* out);

// "%08X" of a checksum.
std::string watermarkVerify_hex(uint32_t value);
// A time of seconds since 1970 as the dialogs show it ("2026-12-13 09:30:00 UTC").
std::string watermarkVerify_timeText(double secondsSince1970);
