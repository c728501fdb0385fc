/*
 * Verifies a watermark against the current model and turns the outcome into a label and an
 * optional explanation. watermarkVerify_check first calls watermarkSeal_scan to get the tallies of
 * the master and the references. It then runs watermarkVerify_applyRules on the master and, when
 * references were sealed, on the reference sums. Results rank in a fixed order: tampered, invalid,
 * master failure, reference failure, undetermined, then pass. A conformance status turns a pass
 * into a failure afterwards. The other helpers format checksums as hex and times as UTC text.
 */
#include "app/watermark/watermarkVerify.h"

#include <ctime>

#include "pqlib/pqStatus.h"
#include "pqlib/pqStringDynamic.h"

namespace {

// Version bound for rule 10: records placed at or below it can come out undetermined instead of
// failed.
constexpr const char* OLD_VERSION = "8.00.81";

}  // namespace

// Eight uppercase hex digits, zero-padded, so 0x1A2B becomes "00001A2B".
std::string watermarkVerify_hex(uint32_t v) { return pqStringDynamic_format("%08X", v); }

// Takes seconds since the epoch, truncated to whole seconds, and formats them as UTC. Callers
// holding milliseconds divide by 1000 first.
std::string watermarkVerify_timeText(double seconds) {
    time_t t = static_cast<time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char b[64];
    std::strftime(b, sizeof b, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return b;
}

// S is the stored element count and H the stored checksum. Rules 1 to 11 are tried in order and
// the first match wins. a() accepts tallies Ka or Kb and c() accepts Kc or Kd. rule and note may
// be null, and notes are appended, never replaced. Example: with N=100, X=5, P=3 and N0 not 98, a
// record with S=98 and H==Ka fails rules 1 and 2 and passes by rule 3, since 100-5+3=98.
WatermarkRuleResult watermarkVerify_applyRules(int32_t S, uint32_t H, const WatermarkTallies& t, const WatermarkInfo& info,
                                               bool strict, int* rule, std::string* note) {
    auto a = [&] { return H == t.Ka || H == t.Kb; };
    auto c = [&] { return H == t.Kc || H == t.Kd; };
    auto set = [&](int r, const char* text) {
        if (rule) *rule = r;
        if (note && text) *note += text;
    };
    const int32_t N = t.N, N0 = t.N0, X = t.X, M = t.M, P = t.P;
    // set returns nothing, so the comma operator records the rule and then yields the result.
    if (S == N && a()) return set(1, nullptr), WMRULE_PASS;
    if (S == N0 && a()) return set(2, "Watermark allowed when orphan cell components are checked but not counted\n"), WMRULE_PASS;
    if ((S == N - X + P || S == P - X + N0) && a()) return set(3, nullptr), WMRULE_PASS;
    if ((S == N + P || S == P + N0) && a()) return set(4, nullptr), WMRULE_PASS;
    if ((S == N + M + X || S == M + X + N0) && a()) return set(5, nullptr), WMRULE_PASS;
    if ((S == N + M || S == M + N0) && c())
        return set(6, "Watermark allowed when checked with currently configured exclusion cells\n"), WMRULE_PASS;
    if ((S == N + X || S == X + N0) && a())
        return set(7, "Watermark allowed when currently configured exclusion cells are ignored\n"), WMRULE_PASS;
    if ((S == N + X || S == X + N0) && c())
        return set(8, "Watermark allowed when watermark exclusion cells are ignored\n"), WMRULE_PASS;
    if ((S == N + X || S == X + N0) && info.version == 421 && (a() || c()))
        return set(9, "Legacy watermark allowed when watermark exclusion cells are ignored\n"), WMRULE_PASS;
    // Only in non-strict mode, for old records whose checksum is not Ka. The result is
    // undetermined rather than a pass.
    if (S == N - X + P && H != t.Ka && watermark_isVersionEqualOrLower(info, OLD_VERSION) && !strict)
        return set(10, "This watermark was placed with MicroStation V8i or earlier.\n"
                       "The checksum for this model does not match the watermark, indicating the file may have been "
                       "modified.\r\nThis watermark will need to be checked in MicroStation V8i or earlier to determine "
                       "whether the file has been modified.\r\n"),
               WMRULE_UNDETERMINED;
    set(11, nullptr);
    return WMRULE_FAIL;
}

int watermarkVerify_check(HostModelRef* model, const WatermarkInfo& info, bool explain, bool strict,
                          WatermarkVerifyResult* out) {
    // Resets every output field so nothing from an earlier call remains.
    if (!out) return PQLIB_ERROR;
    *out = WatermarkVerifyResult{};
    // A failed scan ends the check early; the label tells a user abort apart from a read error.
    if (watermarkSeal_scan(model, info, watermarkSeal_currentExclusions(), &out->seal) != PQLIB_SUCCESS) {
        out->label = out->seal.aborted ? "USER ABORTED" : "ERROR READING CELL";
        return PQLIB_ERROR;
    }
    const WatermarkTallies& m = out->seal.master;
    const WatermarkTallies& r = out->seal.refs;
    std::string notes;
    int rule = 0;
    // Only the master pass records the rule number. The reference pass below gives nullptr, so
    // rule always reflects the master, while both add notes.
    WatermarkRuleResult master = watermarkVerify_applyRules(info.masterElements, info.masterChecksum, m, info, strict, &rule, &notes);
    // References: the same rules over the sums, and the number of attachments.
    WatermarkRuleResult refs = WMRULE_PASS;
    // modelCount counts the master plus its references, so the stored reference count is one less.
    // A count of zero or below gives 0. A different attachment count fails the references without
    // running the rules.
    int storedRefs = info.modelCount > 0 ? info.modelCount - 1 : 0;
    int currentRefs = static_cast<int>(out->seal.perRef.size());
    if (info.placementFlags & WMPLACE_REFERENCES) {
        if (storedRefs != currentRefs)
            refs = WMRULE_FAIL;
        else
            refs = watermarkVerify_applyRules(info.refElements, info.refChecksum, r, info, strict, nullptr, &notes);
    }
    // The calculated master shown is whichever tally equals the stored checksum, tried as Kc, Kd,
    // then Kb. Otherwise it is Ka, so a match on any tally prints the same value as the stored
    // one.
    uint32_t H = info.masterChecksum;
    out->calculatedMaster = H == m.Kc ? m.Kc : H == m.Kd ? m.Kd : H == m.Kb ? m.Kb : m.Ka;
    out->calculatedRefs = r.Ka;
    out->tampered = info.tampered;
    std::string text;
    // Tampering outranks every other outcome, even when the checksums pass.
    if (info.tampered) {
        out->result = WMRULE_FAIL;
        out->label = "FAILED: TAMPERED WATERMARK";
        text += "Watermark has been tampered with\n";
        if (info.internalDataChanged)
            text += "Watermark may have been tampered with. The internal data has changed since it was originally certified.\n";
    } else if (info.status == WATERMARK_STATUS_INVALID) {
        out->result = WMRULE_FAIL;
        out->label = "FAILED: WATERMARK INVALID";
    } else if (master == WMRULE_FAIL) {
        out->result = WMRULE_FAIL;
        // A positive difference means elements were added and a negative one means they were
        // deleted. Zero means the counts agree but the checksum does not.
        int32_t diff = m.N - info.masterElements;
        if (diff > 0) {
            out->masterAdded = diff;
            out->label = pqStringDynamic_format("FAILED: %d ELEMENT(s) %s MASTER FILE", diff, "ADDED TO");
            text += diff == 1 ? std::string("1 element was added to the master model\n")
                              : pqStringDynamic_format("%d elements were %s the master model\n", diff, "added to");
        } else if (diff < 0) {
            out->masterDeleted = -diff;
            out->label = pqStringDynamic_format("FAILED: %d ELEMENT(s) %s MASTER FILE", -diff, "DELETED FROM");
            text += diff == -1
                        ? std::string("1 element was deleted from the master model\n")
                        : pqStringDynamic_format("%d elements were %s the master model\n", -diff, "deleted from");
        } else {
            out->label = "FAILED: MASTER FILE MODIFIED";
        }
        out->masterModified = m.modified;
        if (m.modified == 1)
            text += "1 element was modified in the master model\n";
        else if (m.modified > 1)
            text += pqStringDynamic_format("%d elements were modified in the master model\n", m.modified);
        // Change times come from the tallies in milliseconds and are converted to seconds here.
        if (m.modified > 0) {
            text += pqStringDynamic_format("The first element change was made on:\n %s\n",
                                           watermarkVerify_timeText(m.firstChange / 1000.0).c_str());
            text += pqStringDynamic_format("The last element change was made on:\n %s\n",
                                           watermarkVerify_timeText(m.lastChange / 1000.0).c_str());
            text += pqStringDynamic_format("Watermark invalidated by changes to %d elements in the master model.\n",
                                           m.modified);
        } else {
            text += "Watermark invalidated by non-graphical changes or deletions from the master file";
            text += "\n";
        }
    } else if (refs == WMRULE_FAIL) {
        out->result = WMRULE_FAIL;
        // Attachment changes are reported before element-count changes, and a matching count with
        // a failed rule falls through to the generic label.
        if (currentRefs > storedRefs) {
            out->refsAttached = currentRefs - storedRefs;
            out->label = pqStringDynamic_format("FAILED: %d REF(s) %s", out->refsAttached, "ATTACHED");
        } else if (currentRefs < storedRefs) {
            out->refsDetached = storedRefs - currentRefs;
            out->label = pqStringDynamic_format("FAILED: %d REF(s) %s", out->refsDetached, "DETACHED");
        } else if (r.N != info.refElements) {
            int32_t diff = r.N - info.refElements;
            (diff > 0 ? out->refAdded : out->refDeleted) = diff > 0 ? diff : -diff;
            out->label = pqStringDynamic_format("FAILED: %d ELEMENT(s) %s REF FILES", diff > 0 ? diff : -diff,
                                                diff > 0 ? "ADDED TO" : "DELETED FROM");
        } else {
            out->label = "FAILED: ONE OR MORE REFS MODIFIED";
        }
        out->refModified = r.modified;
        if (r.modified == 1)
            text += "Watermark invalidated by one modified element in a reference file\n";
        else if (r.modified > 1)
            text += pqStringDynamic_format("Watermark invalidated by %d element modifications to reference files\n",
                                           r.modified);
        else
            text += "Watermark invalidated by modifications to reference files\n";
    } else if (master == WMRULE_UNDETERMINED || refs == WMRULE_UNDETERMINED) {
        out->result = WMRULE_UNDETERMINED;
        out->label = "UNDETERMINED";
    } else {
        out->result = WMRULE_PASS;
        out->label = "CERTIFIED";
        text += pqStringDynamic_format(watermark_isDigitalSignature(info)
                                           ? "This file is unmodified since signing on:\n %s\n"
                                           : "This file is unmodified since certification on:\n %s\n",
                                       watermarkVerify_timeText(info.placedTime).c_str());
    }
    // A failed conformance report overrides a pass. The text is replaced rather than appended, so
    // the certification-date line is dropped.
    if (out->result == WMRULE_PASS && info.status == WATERMARK_STATUS_CONFORM) {
        out->result = WMRULE_FAIL;
        out->label = "FAILED: ERRORS FOUND";
        text = "Watermark invalidated by a failed conformance report\n";
    }
    // A zero changedTime skips the invalidation date.
    if (out->result != WMRULE_PASS && info.status != WATERMARK_STATUS_VALID && info.changedTime)
        text += pqStringDynamic_format("This watermark was invalidated on:\n %s\n",
                                       watermarkVerify_timeText(info.changedTime).c_str());
    text +=
        pqStringDynamic_format("Master watermark checksum: '%s'\n", watermarkVerify_hex(info.masterChecksum).c_str());
    text +=
        pqStringDynamic_format("Calculated model checksum: '%s'\n", watermarkVerify_hex(out->calculatedMaster).c_str());
    if (info.placementFlags & WMPLACE_REFERENCES) {
        text += pqStringDynamic_format("Watermark Reference files checksum: '%s'\n",
                                       watermarkVerify_hex(info.refChecksum).c_str());
        text += pqStringDynamic_format("Calculated Reference files checksum: '%s'\n",
                                       watermarkVerify_hex(out->calculatedRefs).c_str());
    }
    // Rule notes come before the outcome text. The function returns PQLIB_SUCCESS whatever the
    // verdict; the verdict itself is in out->result.
    if (explain) out->explanation = notes + text;
    return PQLIB_SUCCESS;
}
