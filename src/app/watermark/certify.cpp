/*
 * Certifies the active design model. After checking rights and confirmations, it checks that every
 * element the seal covers conforms to a feature of the active discipline's tables. If so, it
 * places watermark cells that record counts and checksums of the model and its references.
 * cmd_kestraline_watermark_certify and certify_cmd gather the request (user, cells, tables, picked
 * point) and force the conformance settings certification needs. certify_model then decides where
 * seals go and what happens to existing watermarks, builds the record through certify_sealRecord
 * and tally, runs the conformance check and places the seals inside one undo mark, undoing them
 * when a step fails.
 */
#include "app/watermark/certify.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "app/conform/pqSymbCheck.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTableInfo.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/file/fileTableJson.h"
#include "app/featuretables/ftmStorage.h"
#include "app/ground/comConfig.h"
#include "app/ground/mainSettings.h"
#include "app/ground/mainState.h"
#include "app/log/comLog.h"
#include "app/log/errorMsg.h"
#include "app/users/usersCurrent.h"
#include "app/users/usersFile.h"
#include "app/watermark/marker.h"
#include "app/watermark/watermarkPlace.h"
#include "app/watermark/watermarkRead.h"
#include "app/watermark/watermarkSeal.h"
#include "host/hostCell.h"
#include "host/hostCfg.h"
#include "host/hostDgn.h"
#include "host/hostElmdscr.h"
#include "host/hostKeyin.h"
#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostPick.h"
#include "host/hostRef.h"
#include "host/hostScan.h"
#include "host/hostUi.h"
#include "host/hostUndo.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqStringDynamic.h"
#include "pqlib/pqStringMatch.h"

namespace {

// In silent mode the default answer is taken without a prompt. The reference-limit question
// (default no) therefore stops a silent run, while the marker and replace questions (default yes)
// let it go on.
bool ask(const CertifyRequest& r, const std::string& id, const std::string& text, bool defaultYes) {
    if (r.silent) return defaultYes;
    return hostUi_question(id, text, defaultYes);
}

// Messages are kept in the result for certify_cmd, which shows each one as a warning afterwards,
// and are also logged at once.
void tell(CertifyResult* out, const std::string& text) {
    out->messages.push_back(text);
    comLog_printf(true, 1, "%s\n", text.c_str());
}

// The range of every element of a model (empty when it has none).
HostRange modelRange(HostModelRef* model) {
    // Starts from the empty range. The first graphic element replaces it and each later one widens
    // it by union.
    HostRange r;
    r.low = {1, 1, 1};
    r.high = {0, 0, 0};
    HostScanCriteria c;
    HostScan* scan = hostScan_begin(model, c, nullptr);
    if (!scan) return r;
    HostScanHit hit;
    for (;;) {
        int rc = hostScan_next(scan, hit, nullptr);
        if (rc == HOST_SCAN_END) break;
        // Skips hits that fail to read, elements that are not graphic, and records too short to
        // hold the six doubles read below.
        if (rc != HOST_SUCCESS || !hostElm_isGraphic(hit.bytes) || hit.size < HOST_ELM_DISPLAY_BYTES) continue;
        HostRange e;
        e.low = {hostElm_getDouble(hit.bytes, 56), hostElm_getDouble(hit.bytes, 64), hostElm_getDouble(hit.bytes, 72)};
        e.high = {hostElm_getDouble(hit.bytes, 80), hostElm_getDouble(hit.bytes, 88), hostElm_getDouble(hit.bytes, 96)};
        r = hostElm_rangeIsEmpty(r) ? e : hostElm_rangeUnion(r, e);
    }
    hostScan_end(scan);
    return r;
}

// Returns an empty name when the element cannot be read or decoded. originOf does the same with a
// default point, which then becomes a watermark origin.
std::string nameOf(HostModelRef* model, uint32_t pos) {
    HostElmDescr d;
    HostElmInfo info;
    if (hostElmdscr_read(model, pos, d, nullptr) != HOST_SUCCESS ||
        hostElm_decode(d.bytes.data(), hostElm_recordBytes(d.bytes.data(), d.bytes.size()), info, nullptr) != HOST_SUCCESS)
        return "";
    return info.name;
}

HostPoint originOf(HostModelRef* model, uint32_t pos) {
    HostElmDescr d;
    HostElmInfo info;
    if (hostElmdscr_read(model, pos, d, nullptr) != HOST_SUCCESS ||
        hostElm_decode(d.bytes.data(), hostElm_recordBytes(d.bytes.data(), d.bytes.size()), info, nullptr) != HOST_SUCCESS)
        return {};
    return info.origin;
}

// Cells named like the marker cell, in the model.
std::vector<uint32_t> matchingMarkers(HostModelRef* model, const std::string& markerCell) {
    // The match ignores case. Watermark cells are never counted even when named like the marker,
    // and an empty marker name yields no markers. The file positions returned become origins
    // through originOf.
    std::vector<uint32_t> out;
    if (markerCell.empty()) return out;
    HostScanCriteria c;
    hostScan_addType(c, HOST_ELM_CELL);
    HostScan* scan = hostScan_begin(model, c, nullptr);
    if (!scan) return out;
    HostScanHit hit;
    for (;;) {
        int rc = hostScan_next(scan, hit, nullptr);
        if (rc == HOST_SCAN_END) break;
        if (rc != HOST_SUCCESS || hit.offset != 0) continue;
        size_t n = hostElm_recordBytes(hit.bytes, hit.size);
        if (watermarkSeal_isWatermarkCell(hit.bytes, n)) continue;
        HostElmInfo info;
        if (hostElm_decode(hit.bytes, n, info, nullptr) == HOST_SUCCESS &&
            pqStringMatch_cmpNoCase(info.name, markerCell) == 0)
            out.push_back(hit.filePos);
    }
    hostScan_end(scan);
    return out;
}

// The names of the switches a new watermark is compared on, with the two records' values.
struct Setting {
    const char* name;
    bool (*get)(const WatermarkInfo&);
};
const Setting kSettings[] = {
    {"Text font number checking", watermarkInfo_isChecksumFontNum},
    {"Text font name checking", watermarkInfo_isChecksumFontName},
    {"Custom Line-Style checking", watermarkInfo_isClearCustomLineStyle},
    {"Marker Cell Checksums", watermarkInfo_isChecksumMarkers},
    {"Reference File Clipping", [](const WatermarkInfo& i) { return (i.placementFlags & WMPLACE_REFCLIPPING) != 0; }},
    {"Reference File Data", [](const WatermarkInfo& i) { return (i.placementFlags & WMPLACE_REFERENCES) != 0; }},
    {"Meta-Data (colour table, working units, etc)", [](const WatermarkInfo& i) { return (i.placementFlags & WMPLACE_METADATA) != 0; }},
    {"Raster image checking settings in MicroStation XM", watermarkInfo_isChecksumRasterAttachments},
    {"Raster frame settings in MicroStation XM", watermarkInfo_isChecksumRasterFrames},
    {"Archive settings in MicroStation XM", watermarkInfo_isChecksumArchive},
};

// Sends a configured keyin line: keyins separated by ';', "%s" standing for the levels whose
// display is off (_KESTRALINE_DISPLAY_LEVELS_OFF).  The text is the administrator's own.
void sendKeyins(const char* configured) {
    // Example: with "of=%s;selview all" and levels off "A B", the keyins "of=A B" and "selview
    // all" are sent. The search resumes after the inserted text, so a %s inside the levels is not
    // expanded again. With no levels configured, %s becomes empty. Leading blanks are trimmed and
    // empty pieces such as those between ";;" are not sent.
    if (!configured || !*configured) return;
    std::string text = configured, levels = gSettings.cfg.pDisplayLevelsOff ? gSettings.cfg.pDisplayLevelsOff : "";
    for (size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + levels.size()))
        text.replace(at, 2, levels);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        std::string keyin = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        keyin.erase(0, keyin.find_first_not_of(" \t"));
        if (!keyin.empty()) hostKeyin_send(keyin, true);
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

// The counts and checksums of the model and its references under the record's switches, into
// the record.
int tally(HostModelRef* model, WatermarkInfo* info, bool* aborted) {
    // Counts and checksums go to waterMarkInfo_build1 as parallel arrays: the master model first,
    // then the references in seal.perRef order. *aborted is written only on failure, copied from
    // the scan's flag.
    WatermarkSealResult seal;
    if (watermarkSeal_scan(model, *info, info->excludedCells, &seal) != PQLIB_SUCCESS) {
        *aborted = seal.aborted;
        return PQLIB_ERROR;
    }
    std::vector<int32_t> counts{seal.master.N};
    std::vector<uint32_t> sums{seal.master.Ka};
    for (const auto& t : seal.perRef) {
        counts.push_back(t.N);
        sums.push_back(t.Ka);
    }
    waterMarkInfo_build1(info, counts.data(), sums.data(), static_cast<int>(counts.size()));
    return PQLIB_SUCCESS;
}

}  // namespace

int certify_sealRecord(HostModelRef* model, const CertifyRequest& r, WatermarkInfo* info, std::string* err) {
    // On success, *info is the full record of the new seal. On failure, *err reads USER ABORTED
    // when the scan was stopped, and certify_model passes that through as the label.
    if (!model || !info) return PQLIB_ERROR;
    *info = WatermarkInfo{};
    // The time is stored as 32 bits of seconds.
    watermarkInfo_buildExtraInfo(info, r.userName, r.description, static_cast<uint32_t>(std::time(nullptr)));
    info->dictionaries = r.dictionaries;
    PQLIB_CHECKSUMOPTIONS current;
    watermark_setCurrentChecksumOptions(&current);
    WatermarkBuildFlags b;
    b.references = true;
    b.signature = r.signature;
    // The design file's tables are sealed when the certify options say so, or when the
    // administrator makes it the office's rule.
    uint8_t metadataRule = 0;
    b.metadata = gSettings.report.watermarkOpts.iCertifyMetaData != 0 ||
                 (comConfig_getToggle("_KESTRALINE_CERTIFY_METADATA", &metadataRule) && metadataRule);
    // Raster frames follow the raster-reference setting.
    b.noRaster = gSettings.report.watermarkOpts.iCertifyRasterRefs == 0;
    b.noRasterFrames = b.noRaster;
    waterMarkInfo_build2(info, current.flags, b);
    info->excludedCells = watermarkSeal_currentExclusions();
    if (gSettings.cfg.pWatermarkLevelExclusions) info->exclusionLevels = gSettings.cfg.pWatermarkLevelExclusions;
    if (gSettings.cfg.pCheckIgnoredLevels) info->ignoredLevels = gSettings.cfg.pCheckIgnoredLevels;
    if (gSettings.cfg.pReportIgnoredRefFiles) info->ignoredRefFiles = gSettings.cfg.pReportIgnoredRefFiles;
    // At most WATERMARK_MAX_STORED_ATTRIBS attribute ids are stored; any beyond that are dropped.
    int n = std::min(current.attributeCount, WATERMARK_MAX_STORED_ATTRIBS);
    for (int k = 0; k < n; ++k) info->clearModifyAttribs[k] = current.attributeIds[k];
    info->clearModifyCount = n;
    // An inherited record keeps the signature and transient bits just built. Every other placement
    // bit, the checking switches, the exclusions and the nesting depth come from the old record,
    // so the new seal is computed the way the old one was.
    if (const WatermarkInfo* old = r.inheritFrom) {
        uint16_t kind = info->placementFlags & (WMPLACE_SIGNATURE | WMPLACE_TRANSIENT);
        info->placementFlags = static_cast<uint16_t>((old->placementFlags & ~(WMPLACE_SIGNATURE | WMPLACE_TRANSIENT)) | kind |
                                                     WMPLACE_401 | WMPLACE_60403 | WMPLACE_60410);
        info->checkingFlags = old->checkingFlags;
        info->excludedCells = old->excludedCells;
        info->exclusionLevels = old->exclusionLevels;
        info->ignoredLevels = old->ignoredLevels;
        info->ignoredRefFiles = old->ignoredRefFiles;
        info->nestDepth = old->nestDepth;
        std::copy(old->clearModifyAttribs, old->clearModifyAttribs + PQMATH_MAX_CLEAR_ATTRIBS, info->clearModifyAttribs);
        info->clearModifyCount = std::min(old->clearModifyCount, WATERMARK_MAX_STORED_ATTRIBS);
    }
    // Sealed whole (record 25), with the stored tables the switches name.
    info->placementFlags |= WMPLACE_EXTENDED;
    bool aborted = false;
    // Counting comes last because it depends on every switch and exclusion set above.
    if (tally(model, info, &aborted) != PQLIB_SUCCESS) {
        if (err) *err = aborted ? "USER ABORTED" : "the model cannot be scanned";
        return PQLIB_ERROR;
    }
    return PQLIB_SUCCESS;
}

// Refusals and failed checks return PQLIB_SUCCESS with a label saying why. PQLIB_ERROR comes only
// from a missing watermark cell, a record or conformance scan that fails, or a stamp that cannot
// be built or placed. Every path after the argument check sets out->label.
int certify_model(HostModelRef* model, const CertifyRequest& r, CertifyResult* out) {
    if (!model || !out) return PQLIB_ERROR;
    *out = CertifyResult{};
    HostDgnFile* file = hostModel_file(model);
    std::string modelName = hostModel_displayName(model);
    // The watermark cell must be at hand before anything is changed.
    HostCellDef def;
    std::string err;
    if (r.watermarkCell.empty() || hostCell_find(file, r.watermarkCell, def, &err, watermarkPlace_cellLibraries()) != HOST_SUCCESS) {
        tell(out, pqStringDynamic_format(
                      "ERROR: Certification failure - the WaterMark cell '%s' could not be found in any cell libraries "
                      "defined by 'MS_CELLLIST'.\n\nPlease check that you have the correct cell library installed.",
                      r.watermarkCell.c_str()));
        out->label = "MISSING WATERMARK LIB CELL";
        return PQLIB_ERROR;
    }
    std::vector<HostRefEntry> refs = hostRef_enumerate(model);
    // With more than 255 references, a no ends the run with success and nothing changed.
    if (refs.size() > 255 &&
        !ask(r, "certify.refLimit",
             pqStringDynamic_format(
                 "The model:\n '%s'\ncontains more than 255 reference files.\nKestraline watermarks can only certify "
                 "the contents of the first 255 files. Changes to references above this will be ignored.\n\nContinue "
                 "with certification?",
                 modelName.c_str()),
             false)) {
        out->label = "EXCEEDED 255 REFS LIMITATION";
        return PQLIB_SUCCESS;
    }
    // Where the watermarks go.
    std::vector<HostPoint> origins;
    std::vector<uint32_t> markers = matchingMarkers(model, r.markerCell);
    // With more than one marker the user confirms one seal per marker. With none, origins is
    // filled later from the picked point or the model range.
    if (markers.size() > 1 &&
        !ask(r, "certify.markers",
             pqStringDynamic_format(
                 "There are %zu matching marker cells found in the current model and attached reference files. "
                 "Continuing with certification will place a watermark for each of these markers.\n\nDo you wish to "
                 "continue with certification?",
                 markers.size()),
             true)) {
        out->label = "USER ABORTED";
        return PQLIB_SUCCESS;
    }
    for (uint32_t m : markers) origins.push_back(originOf(model, m));
    // Existing watermarks: replaced, or the file is left as it is.  A signature is placed beside
    // the seals already there (it takes its switches from the last valid one): signing a
    // certified drawing is what signatures are for.
    std::vector<uint32_t> existing = r.signature ? std::vector<uint32_t>{} : marker_findAnyWatermark(model);
    std::vector<uint32_t> same;
    for (uint32_t pos : existing) {
        std::string name = nameOf(model, pos);
        if (pqStringMatch_cmpNoCase(name, def.name) == 0) {
            same.push_back(pos);
        } else {
            out->label = name.empty() ? "WATERMARK SKIPPED" : "WATERMARK " + name + " SKIPPED";
            return PQLIB_SUCCESS;
        }
    }
    // Same-named watermarks are replaced only when the request allows it.
    if (!same.empty() && !r.replaceExisting) {
        out->label = "WATERMARK SKIPPED BY SETTINGS";
        return PQLIB_SUCCESS;
    }
    if (same.size() > 1 &&
        !ask(r, "certify.replace",
             pqStringDynamic_format(
                 "There are %zu matching watermark cells found in the current model. Continuing with certification "
                 "will replace all of these watermarks\n\nDo you wish to continue with certification?",
                 same.size()),
             true)) {
        out->label = "USER ABORTED";
        return PQLIB_SUCCESS;
    }
    // The record of the new seal, and how it compares with the valid watermarks already here.
    WatermarkInfo info;
    if (certify_sealRecord(model, r, &info, &err) != PQLIB_SUCCESS) {
        out->label = err == "USER ABORTED" ? err : "ERROR READING CELL";
        return PQLIB_ERROR;
    }
    // Only old watermarks that read back as valid are compared. With bCertifyNoDifferingStgs set,
    // the first difference stops the run; otherwise each difference is warned about. The new
    // record takes the nesting depth of the old ones, and the last valid one wins.
    for (uint32_t pos : same) {
        WatermarkInfo old;
        if (watermark_readAtFilePos(&old, pos, model, nullptr) != PQLIB_SUCCESS || old.status != WATERMARK_STATUS_VALID) continue;
        std::vector<std::string> differing;
        if (old.excludedCells != info.excludedCells) differing.push_back("exclusion cells");
        for (const Setting& s : kSettings)
            if (s.get(old) != s.get(info)) differing.push_back(s.name);
        for (const std::string& d : differing) {
            std::string text = pqStringDynamic_format(
                "WARNING: The current certify settings for checking of %s does not match the "
                "corresponding settings in one or more existing watermarks.",
                d.c_str());
            if (gSettings.cfg.bCertifyNoDifferingStgs) {
                tell(out, text + "\n\nCertification cannot continue as it will invalidate the existing watermarks.");
                out->label = "FAILED: DIFFERING SCAN SETTINGS";
                return PQLIB_SUCCESS;
            }
            tell(out, text + "\n\nContinuing with certification may invalidate existing watermarks.");
        }
        if (old.nestDepth != info.nestDepth) info.nestDepth = old.nestDepth;
    }
    // Conformance: every covered element must match a feature.
    if (!r.signature) {
        PQSYMB_CHECKOPTIONS options;
        options.references = false;
        options.maxCandidates = 0;
        WatermarkCertifyFilter filter = watermarkSeal_filterOf(info);
        filter.exclusionCells = info.excludedCells;
        size_t errors = 0;
        // The master model, then every reference the seal covers: an unmatched element anywhere
        // in what is sealed stops the certification.
        std::vector<std::pair<HostModelRef*, std::string>> sealed{{model, ""}};
        std::vector<std::string> missing;
        for (const HostRefEntry& e : watermarkSeal_references(model, info)) {
            if (e.model)
                sealed.emplace_back(e.model, e.path);
            else
                missing.push_back(e.problem.empty() ? e.info.file : e.problem);
        }
        for (const auto& [checked, refPath] : sealed) {
            HostModelRef* in = checked;
            const std::string& where = refPath;
            // An element counts as an error only when it has no feature, is certifiable under the
            // seal's filter, and is not a cell named like the request's marker cell. An element
            // whose descriptor cannot be read also counts.
            auto onElement = [&](const PQSYMB_CHECKELEMENT& e) {
                if (!e.feature.empty()) return;
                HostElmDescr d;
                if (hostElmdscr_read(in, e.position, d, nullptr) != HOST_SUCCESS) {
                    ++errors;
                    return;
                }
                size_t n = hostElm_recordBytes(d.bytes.data(), d.bytes.size());
                if (!watermarkRead_elmIsCertifiable(d.bytes.data(), n, in, filter)) return;
                if (hostElm_get16(d.bytes.data(), 0) == HOST_ELM_CELL &&
                    (pqStringMatch_cmpNoCase(nameOf(in, e.position), r.markerCell) == 0 && !r.markerCell.empty()))
                    return;
                ++errors;
                if (where.empty())
                    comLog_printf(true, 2, "Certify: element at filepos %u (%s on level %s) conforms to no feature\n",
                                  e.position, e.typeName.c_str(), e.level.c_str());
                else
                    comLog_printf(true, 2,
                                  "Certify: element at filepos %u (%s on level %s) of reference '%s' conforms to no "
                                  "feature\n",
                                  e.position, e.typeName.c_str(), e.level.c_str(), where.c_str());
            };
            PQSYMB_CHECKSUMMARY summary;
            // A failure of the check itself, as opposed to unmatched elements, stops certification
            // with an error.
            if (pqSymbCheck_model(in, r.tables, options, onElement, [](const std::string&) {}, &summary) != PQLIB_SUCCESS) {
                out->label = "ERROR READING CELL";
                return PQLIB_ERROR;
            }
            out->checked += summary.checked;
        }
        // A reference that cannot be read cannot be vouched for.
        for (const std::string& why : missing) {
            tell(out, "ERROR: Certification failure - a reference file could not be checked: " + why);
            ++errors;
        }
        out->unmatched = errors;
        if (errors > 0) {
            out->label = "FAILED: ERRORS FOUND";
            // On failure, the existing valid same-named watermarks are rejected with the
            // conformance status when either setting asks for it. No seal is placed, and the run
            // returns success with the failure label.
            if (gSettings.cfg.bReportDoubleCrossOnFail || r.invalidateOnFail)
                for (uint32_t pos : same) {
                    WatermarkInfo old;
                    if (watermark_readAtFilePos(&old, pos, model, nullptr) == PQLIB_SUCCESS && old.status == WATERMARK_STATUS_VALID)
                        watermark_rejectWaterMark(model, pos, nullptr, 0, "", WATERMARK_STATUS_CONFORM);
                }
            return PQLIB_SUCCESS;
        }
    }
    // The stamp brings its own levels.  When the seal covers the level table they are made now
    // and the model sealed again with them, or the first verification would find the table
    // changed.
    if (info.placementFlags & WMPLACE_METADATA) {
        // Comparing the level count before and after building the stamp shows whether it created
        // levels. Only then is the model tallied again.
        size_t levels = hostLevel_list(file).size();
        HostElmNode probe;
        if (watermarkPlace_buildCell(model, def.name, {}, HostPoint{}, 1.0, &probe, nullptr, &err) != PQLIB_SUCCESS) {
            tell(out, "ERROR PLACING WATERMARK: " + err);
            out->label = "ERROR PLACING WATERMARK";
            return PQLIB_ERROR;
        }
        bool aborted = false;
        if (hostLevel_list(file).size() != levels && tally(model, &info, &aborted) != PQLIB_SUCCESS) {
            out->label = aborted ? "USER ABORTED" : "ERROR READING CELL";
            return PQLIB_ERROR;
        }
    }
    // Origins in order of preference: the markers found, else the last picked point, else the low
    // corner of the model's range, else a default point for a model without graphic elements.
    if (origins.empty()) {
        if (r.hasPoint) {
            origins.push_back(r.point);
        } else {
            HostRange range = modelRange(model);
            origins.push_back(hostElm_rangeIsEmpty(range) ? HostPoint{} : range.low);
        }
    }
    // Example: a marker scale of 2 in a model whose annotation scale is on at 4 gives 0.5. A
    // marker scale of zero or below counts as 1.
    double scale = gMainState.markerScale > 0 ? gMainState.markerScale : 1.0;
    const HostModelInfo& mi = hostModel_info(model);
    if (mi.annotationScaleOn && mi.annotationScale > 1) scale /= mi.annotationScale;
    // The new seals are written before the old ones are deleted, all as one undoable change: a
    // session killed in between leaves both, never neither.
    hostUndo_mark(file);
    // Certifying mode covers the keyins and the placement, and is cleared on both exits below.
    watermarkRead_setCertifying(true);
    // With levels whose display is to be off, the default turns them off in every view first.
    sendKeyins(gSettings.cfg.pCertifyPreWatermarkKeyin ? gSettings.cfg.pCertifyPreWatermarkKeyin
               : gSettings.cfg.pDisplayLevelsOff      ? "of=%s;selview all"
                                                       : nullptr);
    bool ok = true;
    // Each origin gets its own copy of the record, so what one placement writes into it does not
    // carry to the next. The first failure ends the loop.
    for (const HostPoint& origin : origins) {
        WatermarkInfo placed = info;
        uint32_t pos = 0;
        if (watermark_placeWaterMark(model, def.name, origin, scale, &placed, &pos, &err) != PQLIB_SUCCESS) {
            ok = false;
            tell(out, "ERROR PLACING WATERMARK: " + err);
            break;
        }
        out->placed.push_back(pos);
    }
    // Old seals are deleted only after every new one has been placed.
    if (ok)
        for (uint32_t pos : same) {
            if (hostElmdscr_delete(model, pos, &err) != HOST_SUCCESS) {
                ok = false;
                tell(out, "ERROR REMOVING OLD WATERMARK at file position " + std::to_string(pos) + ": " + err);
                break;
            }
        }
    sendKeyins(gSettings.cfg.pCertifyPostWatermarkKeyin);
    watermarkRead_setCertifying(false);
    if (!ok) {
        // Nothing half-done stays: the seals placed so far go again (and the old ones come back).
        if (!out->placed.empty() && hostUndo_undo(file, &err) != HOST_SUCCESS)
            tell(out, "ERROR: The watermarks placed could not be removed again: " + err);
        out->placed.clear();
        out->label = "ERROR PLACING WATERMARK";
        return PQLIB_ERROR;
    }
    out->label = "CERTIFIED";
    return PQLIB_SUCCESS;
}

// Loads every .dict file of the active discipline folder in sorted path order, appending each
// feature list and a "name version" label. When any load fails, every table in *tables is
// destroyed and the vector cleared. A folder without tables is also an error. On success the
// caller frees the tables; certify_cmd does so after certifying.
int certify_loadDisciplineTables(std::vector<PQLIB_SYMBOLOGYFEATURE*>* tables, std::vector<std::string>* names,
                                 std::string* err) {
    if (!tables) return PQLIB_ERROR;
    std::string dir = ftmStorage_getDisciplineDir();
    std::error_code ec;
    if (dir.empty() || !std::filesystem::is_directory(dir, ec)) {
        if (err) *err = "no discipline is active, so there are no feature tables to certify against";
        return PQLIB_ERROR;
    }
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.path().extension() == ".dict") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    for (const std::string& path : files) {
        FEATURETABLE_INFO info{};
        std::string company, e;
        if (fileTableJson_loadDictionary(path, &info, &company, &e) != PQLIB_SUCCESS) {
            for (auto*& t : *tables) featureTable_destroyList(&t);
            tables->clear();
            if (err) *err = "cannot load feature table: " + e;
            return PQLIB_ERROR;
        }
        tables->push_back(info.features);
        if (names) names->push_back(std::string(info.tableName) + (info.dictVersion[0] ? std::string(" ") + info.dictVersion : ""));
    }
    if (tables->empty()) {
        if (err) *err = "the discipline folder '" + dir + "' holds no feature table";
        return PQLIB_ERROR;
    }
    return PQLIB_SUCCESS;
}

// All missing rights are gathered first, so a single warning names them.
bool certify_checkRights(const std::vector<std::pair<uint32_t, const char*>>& rights) {
    std::vector<std::string> missing;
    for (const auto& [right, name] : rights)
        if (!usersCurrent_currentUserHasRight(right)) missing.push_back(name);
    if (missing.empty()) return true;
    errorMsg_logMessage(errorMsg_noPrivilegesText(missing), ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
    return false;
}

// The fence and scan-type changes below are written into gSettings and are not restored by this
// function.
void certify_cmd(bool silent) {
    if (!certify_checkRights({{USERS_RIGHT_CERTIFY, "Certify"}, {USERS_RIGHT_PLACE_MARKERS, "Place Marker Cells"}})) return;
    HostModelRef* model = hostModel_getActive();
    if (!model) {
        errorMsg_logMessage("ERROR: No design file is open to certify.", ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true);
        return;
    }
    const USERS_PROFILE* profile = usersCurrent_currentProfile();
    // Without a current profile the login name from the settings is used, and the watermark and
    // marker cells stay empty.
    std::string user = profile ? profile->loginName : gSettings.login.User;
    CertifyRequest r;
    r.silent = silent;
    r.userName = user;
    if (!silent) {
        std::string text = user.empty() ? std::string(
                                              "This will certify all chosen design files as being approved, where no "
                                              "errors are encountered.\n\nDo you wish to continue?")
                                        : pqStringDynamic_format(
                                              "This will certify all chosen design files as being approved by user: "
                                              "'%s', where no errors are encountered.\n\nDo you wish to continue?",
                                              user.c_str());
        bool dontShow = false;
        // Only Yes goes on; any other answer ends the command before any setting is touched.
        HostUiButton b = hostUi_messageBoxExt("certify.confirm", HostUiKind::Question, "Kestraline", text, HostUiButtons::YesNo,
                                              HostUiButton::Yes, "Do not show this message in the future.", &dontShow);
        if (b != HostUiButton::Yes) return;
    }
    // Unmatched elements are not allowed anywhere in a certified file: no fence limits the scan.
    if (gSettings.conform.iClipFence) {
        if (silent)
            comLog_printf(true, 1, "Note: Disabling defined scan boundary.\n");
        else
            hostUi_messageBox(HostUiKind::Warning, "Kestraline",
                              "WARNING: The Fence Scan Boundary toggle is turned ON.\n\nThis option is disabled during "
                              "certification, since unmatched elements are not allowed in any part of a certified design "
                              "file. Press 'OK' to continue.",
                              HostUiButtons::OK, HostUiButton::OK);
        gSettings.conform.iClipFence = 0;
    }
    // In silent mode, replacing is only logged. Interactively, Cancel ends the command, after the
    // fence change above has already been made.
    r.replaceExisting = gSettings.report.watermarkOpts.iReplaceWaterMark != 0;
    if (r.replaceExisting) {
        if (silent)
            comLog_printf(true, 1, "Note: updating existing watermarks.\n");
        else if (hostUi_messageBox(HostUiKind::Warning, "Kestraline",
                                   "WARNING: The 'Update Existing Watermarks' toggle is turned ON. This means that existing "
                                   "Watermarks will be replaced.\n\nPress 'Cancel' and then change the 'Certify Options' "
                                   "if you want to turn this feature OFF.",
                                   HostUiButtons::OKCancel, HostUiButton::OK) != HostUiButton::OK)
            return;
    }
    auto& scan = gSettings.conform.scanType;
    if (!scan.iLinear || !scan.iShape || !scan.iText || !scan.iCells || !scan.iDim || !scan.iTags) {
        if (!silent)
            hostUi_messageBox(HostUiKind::Warning, "Kestraline",
                              "WARNING: Some of the Scan Feature Types are turned OFF.\n\nThese options are disabled during "
                              "certification, since all element types are scanned during certification. Press 'OK' to "
                              "continue.",
                              HostUiButtons::OK, HostUiButton::OK);
        scan.iLinear = scan.iShape = scan.iText = scan.iCells = scan.iDim = scan.iTags = 1;
    }
    if (profile) {
        r.watermarkCell = profile->watermarkCell;
        r.markerCell = profile->markerCell;
    }
    std::vector<std::string> names;
    std::string err;
    if (certify_loadDisciplineTables(&r.tables, &names, &err) != PQLIB_SUCCESS) {
        errorMsg_logMessage("ERROR: Certification failure - " + err + ".", ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true);
        return;
    }
    // Example: names "Roads 2.1" and "Water" give the description "Roads, Water" and the
    // dictionaries "Roads 2.1, Water".
    for (size_t k = 0; k < names.size(); ++k) {
        r.description += (k ? ", " : "") + names[k].substr(0, names[k].find(' '));
        r.dictionaries += (k ? ", " : "") + names[k];
    }
    // A point picked earlier serves as the origin when the model has no marker.
    r.hasPoint = hostPick_lastPoint(&r.point);
    comLog_begin("Certify", 1);
    CertifyResult result;
    // The return value is not checked; the label carries the outcome into the log and the summary.
    certify_model(model, r, &result);
    for (auto*& t : r.tables) featureTable_destroyList(&t);
    comLog_printf(true, 1, "%s: %s\n", hostDgn_path(hostModel_file(model)).c_str(), result.label.c_str());
    comLog_end("Certify", 1);
    for (const std::string& m : result.messages)
        errorMsg_logMessage(m, ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
    std::string summary =
        pqStringDynamic_format("Certification of '%s': ", hostDgn_path(hostModel_file(model)).c_str()) + result.label;
    if (result.unmatched) summary += pqStringDynamic_format(" (%zu elements conform to no feature)", result.unmatched);
    errorMsg_logInfo(summary);
    // The model's valid watermarks are looked up again now that certification may have changed
    // them.
    watermarkRead_findValidWatermarks(model, false);
}

// Only leading blanks are removed. A trailing blank therefore makes the comparison with "silent"
// fail, and the command runs interactively.
void cmd_kestraline_watermark_certify(const std::string& unparsed) {
    std::string arg = unparsed;
    arg.erase(0, arg.find_first_not_of(" \t"));
    certify_cmd(pqStringMatch_cmpNoCase(arg, "silent") == 0);
}
