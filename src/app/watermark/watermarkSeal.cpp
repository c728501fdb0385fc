/*
 * Computes the seal of a watermark: CRC32 chains and counts over the covered elements of the
 * master model and of its attached references. Each covered element is hashed into Ka unless the
 * watermark's own excluded cells match it, and into Kc unless the current exclusion setting does,
 * so both lists can be compared later. An extended seal adds the file's metadata records to the
 * master chain and starts each reference's chain with its attachment record. Per-reference tallies
 * are kept and summed into refs. The file also recognises watermark and marker cells by their
 * linkages, and provides the list splitting and wildcard matching used for excluded cells and
 * reference files.
 */
#include "app/watermark/watermarkSeal.h"

#include <algorithm>

#include "app/conform/comSymbMatch.h"
#include "app/ground/mainSettings.h"
#include "app/log/comLog.h"
#include "app/watermark/watermarkCover.h"
#include "app/watermark/watermarkRead.h"
#include "app/watermark/watermarkUserData.h"
#include "host/hostCfg.h"
#include "host/hostDgn.h"
#include "host/hostElmdscr.h"
#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostRef.h"
#include "host/hostScan.h"
#include "host/hostUi.h"
#include "pqlib/pqMath.h"
#include "pqlib/pqMathElement.h"
#include "pqlib/pqMathFile.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqStringMatch.h"

namespace {

// Splits on ';' or ',', trims spaces and tabs, and drops empty items. The appended ';' flushes the
// last item; for example, "a, b;;c " gives a, b and c.
std::vector<std::string> splitList(const std::string& list) {
    std::vector<std::string> out;
    std::string item;
    for (char c : list + ";") {
        if (c == ';' || c == ',') {
            size_t a = item.find_first_not_of(" \t"), b = item.find_last_not_of(" \t");
            if (a != std::string::npos) out.push_back(item.substr(a, b - a + 1));
            item.clear();
        } else {
            item += c;
        }
    }
    return out;
}



// Requires at least the display bytes and a cell header, and only linkages the program recognises
// are examined. The id is the 16-bit word at byte 2 of the linkage. A marker needs the signature
// id together with the marker subtype, while a watermark needs either the legacy id or the main
// subtype.
bool hasSubType(const uint8_t* element, size_t n, bool marker) {
    if (n < HOST_ELM_DISPLAY_BYTES || hostElm_get16(element, 0) != HOST_ELM_CELL) return false;
    for (const auto& l : hostElm_linkages(element, n)) {
        if (!watermarkUserData_isOurLinkage(l)) continue;
        uint16_t id = hostElm_get16(l.data(), 2), sub = watermarkUserData_subType(l);
        if (marker ? (id == WATERMARK_SIGNATURE && sub == WMUD_MARKER)
                   : (id == WATERMARK_LEGACY_ID || sub == WMUD_MAIN))
            return true;
    }
    return false;
}




// Counters are summed, and firstChange keeps the earliest nonzero time, with 0 meaning none. The
// models count grows by one per call whatever t.models holds.
void addTo(WatermarkTallies& to, const WatermarkTallies& t) {
    to.N += t.N;
    to.N0 += t.N0;
    to.X += t.X;
    to.M += t.M;
    to.P += t.P;
    to.Ka += t.Ka;
    to.Kb += t.Kb;
    to.Kc += t.Kc;
    to.Kd += t.Kd;
    to.modified += t.modified;
    if (t.firstChange > 0 && (to.firstChange == 0 || t.firstChange < to.firstChange)) to.firstChange = t.firstChange;
    to.lastChange = std::max(to.lastChange, t.lastChange);
    to.models += 1;
}

// With debug logging every checksummed element is traced into a hash log of the log folder.
struct HashTrace {
    FILE* file = nullptr;
    std::string text;
    explicit HashTrace(HostModelRef* model) {
        if (!comLog_levelAllows(COMLOG_LEVEL_DETAIL)) return;
        std::string path = hostDgn_path(hostModel_file(model));
        // With no slash in the path, npos + 1 wraps to 0 and the whole path is used as the base.
        std::string base = path.substr(path.find_last_of("/\\") + 1);
        file = pqMath_openHashLog(comLog_getDir(), "Hash_Certify_" + base, hostModel_info(model).name);
    }
    // Null when no log is open, so checksumming then traces nothing.
    std::string* sink() { return file ? &text : nullptr; }
    ~HashTrace() {
        if (!file) return;
        std::fputs(text.c_str(), file);
        pqMath_closeHashLog(&file);
    }
};

// No type is added to the criteria. Elements that are not certifiable enter neither chain nor any
// count. Declining the abort question carries on scanning, while confirming it ends the scan with
// aborted set.
int scanModel(HostModelRef* model, const WatermarkInfo& info, const WatermarkCertifyFilter& f,
              const std::string& current, const PQLIB_CHECKSUMOPTIONS& options, bool collect, WatermarkTallies* t,
              std::vector<std::string>* problems, bool* aborted) {
    HashTrace trace(model);
    HostScanCriteria criteria;
    std::string err;
    HostScan* scan = hostScan_begin(model, criteria, &err);
    if (!scan) {
        problems->push_back(err);
        return PQLIB_ERROR;
    }
    // placedTime is in seconds and element times are in milliseconds. The 999 ms margin below
    // covers the placing second itself: with placedTime 1000, a time of 1000500 is not modified,
    // but 1001000 is.
    double placedMs = static_cast<double>(info.placedTime) * 1000.0;
    HostScanHit hit;
    HostElmDescr descr;
    for (;;) {
        if (hostUi_abortPending()) {
            hostUi_clearAbort();
            if (hostUi_question("watermark.abort", "Abort WaterMark validation ?", true)) {
                *aborted = true;
                hostScan_end(scan);
                return PQLIB_ERROR;
            }
        }
        int rc = hostScan_nextDescr(scan, hit, descr, &err);
        if (rc == HOST_SCAN_END) break;
        if (rc != HOST_SUCCESS) {
            problems->push_back(err);
            // A damaged element is a change the seal must show.
            t->Ka ^= 0xFFFFFFFFu;
            t->Kc ^= 0xFFFFFFFFu;
            continue;
        }
        descr.model = model;
        const uint8_t* head = descr.bytes.data();
        size_t headBytes = hostElm_recordBytes(head, descr.bytes.size());
        if (!watermarkRead_elmIsCertifiable(head, headBytes, model, f)) continue;
        bool isCell = hit.type == HOST_ELM_CELL;
        std::string name = isCell ? watermarkSeal_cellName(head, headBytes) : "";
        bool byRecord = isCell && watermarkSeal_cellMatches(name, info.excludedCells);
        bool byCurrent = isCell && watermarkSeal_cellMatches(name, current);
        if (byRecord) ++t->X;
        if (byCurrent) ++t->M;
        if (!byRecord) {
            ++t->N;
            ++t->N0;
            pqMath_addCheckSumForElmDescr(&descr, model, true, &t->Ka, &options, PQMATH_DIGEST_CRC32, trace.sink());
            double mt = hostElm_getDouble(head, HOST_ELM_OFS_MTIME);
            if (mt > placedMs + 999.0) {
                ++t->modified;
                if (t->firstChange == 0 || mt < t->firstChange) t->firstChange = mt;
                t->lastChange = std::max(t->lastChange, mt);
                if (collect) t->changedPositions.push_back(hit.filePos);
            }
        }
        // The trace log follows only the Ka chain.
        if (!byCurrent) pqMath_addCheckSumForElmDescr(&descr, model, true, &t->Kc, &options, PQMATH_DIGEST_CRC32, nullptr);
    }
    hostScan_end(scan);
    // The B and D chains are set as copies of the A and C chains.
    t->Kb = t->Ka;
    t->Kd = t->Kc;
    t->models = 1;
    return PQLIB_SUCCESS;
}

}  // namespace

bool watermarkSeal_isWatermarkCell(const uint8_t* element, size_t n) { return element && hasSubType(element, n, false); }
bool watermarkSeal_isMarkerCell(const uint8_t* element, size_t n) { return element && hasSubType(element, n, true); }

// The raster switches need the watermark's own raster setting and WMPLACE_401 together.
WatermarkCertifyFilter watermarkSeal_filterOf(const WatermarkInfo& info) {
    WatermarkCertifyFilter f;
    f.switchA = info.placementFlags & WMPLACE_METADATA;
    f.switchB = info.placementFlags & WMPLACE_REFERENCES;
    f.rasterSwitch = watermarkInfo_isChecksumRasterAttachments(info) && (info.placementFlags & WMPLACE_401);
    f.rasterFrameSwitch = watermarkInfo_isChecksumRasterFrames(info) && (info.placementFlags & WMPLACE_401);
    f.exclusionLevels = info.exclusionLevels;
    f.ignoredLevels = info.ignoredLevels;
    // The watermark's own exclusion cells are tallied (X), not filtered, so that both exclusion
    // lists can be tried.
    return f;
}

// A null setting reads as an empty list, which cellMatches treats as matching nothing.
std::string watermarkSeal_currentExclusions() {
    return gSettings.cfg.pWatermarkCellExclusions ? gSettings.cfg.pWatermarkCellExclusions : "";
}

// out is reset first. A master scan failure, whether an abort or a failed scan start, returns an
// error, and only the master scan collects changed positions.
int watermarkSeal_scan(HostModelRef* model, const WatermarkInfo& info, const std::string& current, WatermarkSealResult* out) {
    if (!model || !out) return PQLIB_ERROR;
    *out = WatermarkSealResult{};
    PQLIB_CHECKSUMOPTIONS options;
    watermarkInfo_sealOptions(info, &options);
    WatermarkCertifyFilter f = watermarkSeal_filterOf(info);
    if (scanModel(model, info, f, current, options, true, &out->master, &out->problems, &out->aborted) != PQLIB_SUCCESS)
        return PQLIB_ERROR;
    bool extended = (info.placementFlags & WMPLACE_EXTENDED) != 0;
    if (extended && (info.placementFlags & WMPLACE_METADATA)) {
        // The file's tables follow the elements in the chain, each as a record of its own (not
        // counted as elements, so a changed level reads as a modified file, not an added element).
        WatermarkTallies& m = out->master;
        for (const auto& r : watermarkCover_metadataRecords(model)) {
            m.Ka = pqMath_calcCRC32(m.Ka, r.data(), r.size());
            m.Kc = pqMath_calcCRC32(m.Kc, r.data(), r.size());
        }
        m.Kb = m.Ka;
        m.Kd = m.Kc;
    }
    // Stays zero without references; addTo then raises it once per reference.
    out->refs.models = 0;
    if (!(info.placementFlags & WMPLACE_REFERENCES)) return PQLIB_SUCCESS;
    for (const HostRefEntry& e : watermarkSeal_references(model, info)) {
        WatermarkTallies t;
        if (extended) {
            // The attachment itself (where, how large, which part shows) opens the reference's
            // chain.
            std::vector<uint8_t> a = watermarkCover_attachmentRecord(e.info);
            // scanModel continues the chains from this seed, so the attachment comes first in each
            // reference's chain.
            t.Ka = t.Kb = t.Kc = t.Kd = pqMath_calcCRC32(0, a.data(), a.size());
        }
        // A reference whose model is not loaded keeps its seed and counts as one model, with its
        // problem recorded.
        if (!e.model) {
            out->problems.push_back(e.problem);
            t.models = 1;
        } else {
            // A reference scan that fails without an abort keeps whatever tallies it gathered, and
            // the loop moves on.
            if (scanModel(e.model, info, f, current, options, false, &t, &out->problems, &out->aborted) != PQLIB_SUCCESS &&
                out->aborted)
                return PQLIB_ERROR;
        }
        out->perRef.push_back(t);
        addTo(out->refs, t);
    }
    return PQLIB_SUCCESS;
}

std::vector<HostRefEntry> watermarkSeal_references(HostModelRef* model, const WatermarkInfo& info) {
    std::vector<HostRefEntry> out;
    if (!model || !(info.placementFlags & WMPLACE_REFERENCES)) return out;
    // WATERMARK_NEST_ALL and any depth over 1000 are passed as -1. A depth of 0 yields no
    // references.
    int depth = info.nestDepth == WATERMARK_NEST_ALL || info.nestDepth > 1000 ? -1 : static_cast<int>(info.nestDepth);
    if (depth == 0) return out;
    for (const HostRefEntry& e : hostRef_enumerate(model, depth)) {
        // At most 255 references are kept, counted after ignored files are skipped.
        if (out.size() >= 255) break;
        if (watermarkSeal_refIgnored(info, e.info.file)) continue;
        out.push_back(e);
    }
    return out;
}

// An empty ignore list ignores nothing.
bool watermarkSeal_refIgnored(const WatermarkInfo& info, const std::string& file) {
    std::vector<std::string> ignored = splitList(info.ignoredRefFiles);
    if (ignored.empty()) return false;
    bool matched = false;
    int index = -1;
    pqStringArray_matchWithWildcards(matched, index, file, ignored, static_cast<PQSTRING_WILDCARD_Level>(3), false);
    return matched;
}

bool watermarkSeal_cellMatches(const std::string& name, const std::string& list) {
    if (list.empty() || name.empty()) return false;
    bool matched = false;
    int index = -1;
    pqStringArray_matchWithWildcards(matched, index, name, splitList(list), static_cast<PQSTRING_WILDCARD_Level>(3), false);
    return matched;
}

// Decoding failure gives an empty name, which cellMatches never matches.
std::string watermarkSeal_cellName(const uint8_t* element, size_t n) {
    HostElmInfo info;
    if (hostElm_decode(element, hostElm_recordBytes(element, n), info, nullptr) != HOST_SUCCESS) return "";
    return info.name;
}
