// The rules that compare a stored count and checksum with a scan's tallies, and the state texts.
#include <gtest/gtest.h>
#include <string>

#include "app/watermark/watermarkReadDialog.h"
#include "app/watermark/watermarkVerify.h"

namespace {

// Tallies shared by every case: Ka and Kb hold 0xAAAA and Kc and Kd hold 0xCCCC, so a case chooses
// which checksum pair H matches by passing one of those two values, and 0x1234 matches neither.
// The S values in the cases are sums of these counts: 8 is N minus X, 12 is N plus X, 13 is N plus
// M, 15 is N plus X plus M.
WatermarkTallies tallies() {
    WatermarkTallies t;
    t.N = 10;
    t.N0 = 10;
    t.X = 2;
    t.M = 3;
    t.P = 0;
    t.Ka = t.Kb = 0xAAAA;
    t.Kc = t.Kd = 0xCCCC;
    return t;
}

}  // namespace

// The cases run in the order of the expected rule numbers. The strict flag turns the undetermined
// result for an 8.00.81 watermark into a fail at rule 11. An 8.00.82 watermark with a differing
// checksum fails at rule 11 without it.
TEST(WatermarkVerify, RulesInOrder) {
    struct Case {
        const char* what;
        int32_t S;
        uint32_t H;
        const char* placed;
        bool strict;
        WatermarkRuleResult result;
        int rule;
        // An empty fragment is found at position 0 of any string, so "" accepts whatever note the
        // rules produce.
        const char* note;  // a part of the note, or ""
    } cases[] = {
        {"unchanged", 10, 0xAAAA, "8.01.76", false, WMRULE_PASS, 1, ""},
        {"watermark's exclusions ignored, X left out", 8, 0xAAAA, "8.01.76", false, WMRULE_PASS, 3, ""},
        {"all exclusions counted", 15, 0xAAAA, "8.01.76", false, WMRULE_PASS, 5, ""},
        {"current exclusion cells", 13, 0xCCCC, "8.01.76", false, WMRULE_PASS, 6, "currently configured exclusion cells\n"},
        {"current exclusions ignored", 12, 0xAAAA, "8.01.76", false, WMRULE_PASS, 7, "are ignored\n"},
        {"watermark exclusions ignored", 12, 0xCCCC, "8.01.76", false, WMRULE_PASS, 8, "watermark exclusion cells are ignored"},
        {"old watermark, checksum differs: undetermined", 8, 0x1234, "8.00.81", false, WMRULE_UNDETERMINED, 10,
         "MicroStation V8i or earlier."},
        {"old watermark, strict caller", 8, 0x1234, "8.00.81", true, WMRULE_FAIL, 11, ""},
        {"newer watermark, checksum differs", 8, 0x1234, "8.00.82", false, WMRULE_FAIL, 11, ""},
        {"element added", 9, 0xAAAA, "8.01.76", false, WMRULE_FAIL, 11, ""},
        {"modified", 10, 0x1234, "8.01.76", false, WMRULE_FAIL, 11, ""},
    };
    for (const Case& c : cases) {
        WatermarkInfo info;
        info.version = 421;
        info.placedVersion = c.placed;
        // No case expects rule 0, so a rule number left unset by the call shows up as a mismatch.
        int rule = 0;
        std::string note;
        EXPECT_EQ(watermarkVerify_applyRules(c.S, c.H, tallies(), info, c.strict, &rule, &note), c.result) << c.what;
        EXPECT_EQ(rule, c.rule) << c.what;
        EXPECT_NE(note.find(c.note), std::string::npos) << c.what << ": " << note;
    }
}

// The times are Unix seconds: 1800000000 falls on 2027-01-15 and 1900000000 on 2030-03-17, the
// dates the explanations expect.
TEST(WatermarkVerify, StateTexts) {
    uint32_t now = 2000000000;
    WatermarkInfo i;
    i.changedTime = 1800000000;
    struct Case {
        uint16_t status;
        bool tampered;
        uint32_t expiry;
        bool reference;
        bool undetermined;
        const char* placed;
        const char* state;
        const char* explanation;
    } cases[] = {
        {0, false, 0, false, false, "8.01.76", "INVALID", ""},
        {1, false, 0, false, false, "8.01.76", "VALID", ""},
        {1, false, 0, false, true, "8.00.81", "UNDETERMINED", "The validity of this watermark cannot be determined."},
        {2, false, 1900000000, false, false, "8.01.76", "WATERMARK EXPIRED", "This watermark expired on 2030-03-17"},
        {2, true, 0, false, false, "8.01.76", "FAILED: TAMPERED WATERMARK", "This watermark was tampered with on 2027-01-15"},
        {2, false, 0, false, false, "8.01.76", "FILE MODIFIED", "invalidated by design file changes on 2027-01-15"},
        {4, false, 0, false, false, "8.01.76", "CONFORM FAILED", "because the file contains conformance errors"},
        {2, false, 0, true, false, "8.01.76", "FILE MODIFIED (UNVERIFIED)", ""},
    };
    // The same info object serves every case. Status, tampered, expiry and placed version are
    // reset each time, while changedTime stays as set above.
    for (const Case& c : cases) {
        i.status = c.status;
        i.tampered = c.tampered;
        i.expiryTime = c.expiry;
        i.placedVersion = c.placed;
        WatermarkStateText t = watermarkReadDialog_stateText(&i, c.reference, c.undetermined, now);
        EXPECT_EQ(t.state, c.state);
        EXPECT_NE(t.explanation.find(c.explanation), std::string::npos) << t.explanation;
    }
    // A null info yields NOT A WATERMARK, with no fields to read.
    EXPECT_EQ(watermarkReadDialog_stateText(nullptr, false, false, now).state, "NOT A WATERMARK");
}
