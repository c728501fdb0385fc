/*
 * Produces the texts of the watermark information dialog and shows them. stateText turns the
 * tampered flag, the status and the expiry time into a state line and an explanation. text adds
 * the placement details, the coverage statements, the excluded lists and any verification label.
 * showDialog verifies a watermark of the active model before building the text. verifyWatermark
 * logs a verification label for each of the model's watermarks and then shows the current one.
 */
#include "app/watermark/watermarkReadDialog.h"

#include <cstdio>
#include <ctime>

#include "app/log/comLog.h"
#include "app/log/errorMsg.h"
#include "app/watermark/marker.h"
#include "app/watermark/watermarkCmd.h"
#include "app/watermark/watermarkRead.h"
#include "app/watermark/watermarkVerify.h"
#include "host/hostCfg.h"
#include "host/hostDgn.h"
#include "host/hostModel.h"
#include "host/hostPlatform.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqStringDynamic.h"
#include "pqlib/pqStringMatch.h"

namespace {

// Only "1" exactly, or true, on or yes in any case, counts as true; "0", an empty value and
// anything else count as false.
bool truthy(const std::string& v) {
    return v == "1" || pqStringMatch_cmpNoCase(v, "true") == 0 || pqStringMatch_cmpNoCase(v, "on") == 0 ||
           pqStringMatch_cmpNoCase(v, "yes") == 0;
}

// Writes nothing for an empty list. Otherwise the heading is followed by a newline, a one-space
// indent, the items and a blank line, so headings without a trailing colon still end their line.
void list(std::string& out, const char* heading, const std::string& items) {
    if (items.empty()) return;
    out += heading;
    out += "\n ";
    out += items;
    out += "\n\n";
}

}  // namespace

// The underscored name is tried first, and the first variable found decides even when its value is
// false.
bool watermarkReadDialog_useDictVersioning() {
    std::string v;
    for (const char* name : {"_KESTRALINE_USEDICTVERSIONING", "KESTRALINE_USEDICTVERSIONING"})
        if (hostCfg_getVariable(name, &v, true) == HOST_SUCCESS) return truthy(v);
    return false;
}

// A null info yields only "NOT A WATERMARK", without the reference suffix. Tampering outranks
// every status, and an unknown status reads as INVALID.
WatermarkStateText watermarkReadDialog_stateText(const WatermarkInfo* info, bool inReference, bool undetermined, uint32_t now) {
    WatermarkStateText t;
    if (!info) {
        t.state = "NOT A WATERMARK";
        return t;
    }
    if (info->tampered) {
        t.state = "FAILED: TAMPERED WATERMARK";
        t.explanation = "This watermark was tampered with on " + watermarkVerify_timeText(info->changedTime);
    } else if (info->status == WATERMARK_STATUS_INVALID) {
        t.state = "INVALID";
    } else if (info->status == WATERMARK_STATUS_VALID) {
        // "Undetermined" is shown only when verification could not decide and the watermark's
        // version compares equal to or lower than 8.00.81; in every other case a valid status
        // reads VALID.
        if (undetermined && watermark_isVersionEqualOrLower(*info, "8.00.81")) {
            t.state = "UNDETERMINED";
            t.explanation = "The validity of this watermark cannot be determined. Press the 'More Info' button.";
        } else {
            t.state = "VALID";
        }
    } else if (info->status == WATERMARK_STATUS_CHANGED) {
        // An expiry time of zero means none. For example, expiryTime 100 with now 200 reads
        // "WATERMARK EXPIRED", while expiryTime 300 reads "FILE MODIFIED".
        if (info->expiryTime && info->expiryTime < now) {
            t.state = "WATERMARK EXPIRED";
            t.explanation = "This watermark expired on " + watermarkVerify_timeText(info->expiryTime);
        } else {
            t.state = "FILE MODIFIED";
            t.explanation = "This watermark was invalidated by design file changes on " +
                            watermarkVerify_timeText(info->changedTime);
        }
    } else if (info->status == WATERMARK_STATUS_CONFORM) {
        const std::string b =
            pqStringDynamic_format("This watermark was invalidated on %s because the file contains conformance errors",
                                   watermarkVerify_timeText(info->changedTime).c_str());
        t.state = "CONFORM FAILED";
        t.explanation = b;
    } else {
        t.state = "INVALID";
    }
    // Appended to every state except the null case, including tampered ones.
    if (inReference) t.state += " (UNVERIFIED)";
    return t;
}

// The undetermined state is used only when a verification result is given and its result is
// WMRULE_UNDETERMINED. A transient watermark is named as such before the digital signature test.
std::string watermarkReadDialog_text(const WatermarkInfo& info, bool inReference, const WatermarkVerifyResult* v, uint32_t now) {
    WatermarkStateText st =
        watermarkReadDialog_stateText(&info, inReference, v && v->result == WMRULE_UNDETERMINED, now);
    std::string out = st.state + "\n";
    if (!st.explanation.empty()) out += st.explanation + "\n";
    out += "\n";
    out += watermark_isTransient(info) ? "Transient" : watermark_isDigitalSignature(info) ? "Digital Signature" : "Certification Stamp";
    out += "\nPlaced by '" + info.userName + "' on " + watermarkVerify_timeText(info.placedTime);
    if (!info.computerName.empty()) out += " at '" + info.computerName + "'";
    out += "\n\nThis watermark was placed with";
    // A zero first host version number selects the line for watermarks placed with the older
    // product.
    if (info.hostVersion[0]) {
        const std::string b = pqStringDynamic_format("\n%s %s v%d.%d.%d.%d\n", hostPlatform_productName().c_str(),
                                                     info.placedVersion.c_str(), info.hostVersion[0],
                                                     info.hostVersion[1], info.hostVersion[2], info.hostVersion[3]);
        out += b;
    } else {
        out += "\nMicroStation V8i or earlier.\n";
    }
    // The master model is counted in modelCount. A modelCount of 3 gives 2 references, and a
    // modelCount of 0 or 1 gives none.
    int refs = info.modelCount > 1 ? info.modelCount - 1 : 0;
    out += "\n";
    // Without the references flag the text says master only, even when modelCount is above 1.
    if (!(info.placementFlags & WMPLACE_REFERENCES) || refs == 0)
        out += "It seals the master model only.\n";
    else if (refs == 1)
        out += "It seals the master model and one reference.\n";
    else
        out += "It seals the master model and " + std::to_string(refs) + " references.\n";
    // The nesting line appears only with the references flag; WATERMARK_NEST_ALL reads as every
    // depth.
    if (info.placementFlags & WMPLACE_REFERENCES)
        out += info.nestDepth == WATERMARK_NEST_ALL ? std::string("References are sealed at every nesting depth.\n")
                                                    : "References are sealed to a nesting depth of " +
                                                          std::to_string(info.nestDepth) + ".\n";
    if (info.placementFlags & WMPLACE_REFCLIPPING) out += "Reference clipping is applied.\n";
    if (watermarkInfo_isIgnoreExtractedModels(info)) out += "Extracted models are ignored.\n";
    if (watermarkInfo_isIgnoreHiddenModels(info)) out += "Hidden models are ignored.\n";
    out += watermarkInfo_isChecksumRasterAttachments(info) ? "Raster attachments are checked.\n" : "Raster attachments are not checked.\n";
    out += (info.placementFlags & WMPLACE_METADATA) ? "Design file metadata is checked.\n" : "Design file metadata is not checked.\n";
    out += watermarkInfo_isChecksumMarkers(info) ? "Marker cells are included.\n" : "Marker cells of other users are left out.\n";
    out += "\n";
    if (watermark_isDigitalSignature(info)) {
        list(out, "This Digital Signature was placed for the following reason(s):\n", info.description);
    } else {
        // Dictionary versions replace the description only when versioning is on and the
        // dictionaries are not empty.
        list(out, "This watermark was certified against the following dictionaries:\n",
             watermarkReadDialog_useDictVersioning() && !info.dictionaries.empty() ? info.dictionaries : info.description);
    }
    list(out, "The following cells were excluded from the certification process", info.excludedCells);
    list(out, "The following levels were excluded from the certification process", info.exclusionLevels);
    list(out, "The following levels were ignored completely", info.ignoredLevels);
    list(out, "The following reference files were excluded from the certification process", info.ignoredRefFiles);
    if (info.internalDataChanged)
        out += "Watermark may have been tampered with. The internal data has changed since it was originally certified.\n";
    // The verification label and explanation always come last.
    if (v) out += "\n" + v->label + "\n" + v->explanation;
    return out;
}

// The time is taken once for expiry comparison. A null info or model shows only "NOT A WATERMARK".
void watermarkRead_showDialog(const WatermarkInfo* info, uint32_t position, HostModelRef* model) {
    uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    if (!info || !model) {
        errorMsg_logMessageTitled("watermark.info", "Watermark Information", "NOT A WATERMARK", ErrorMsgBox::LargeInformation,
                                  ERRORMSG_ICON_INFORMATION, true);
        return;
    }
    // A watermark outside the active model is not verified and is marked unverified.
    bool inReference = model != hostModel_getActive();
    WatermarkVerifyResult v;
    // A failed check passes no result, so the text then has neither a verification label nor the
    // undetermined state.
    bool verified = !inReference && watermarkVerify_check(model, *info, true, false, &v) == PQLIB_SUCCESS;
    std::string text = "Model:\n '" + hostModel_displayName(model) + "'\n\nFile pos: " + std::to_string(position) + "\n\n" +
                       watermarkReadDialog_text(*info, inReference, verified ? &v : nullptr, now);
    errorMsg_logMessageTitled("watermark.info", "Watermark Information", text, ErrorMsgBox::LargeInformation,
                              ERRORMSG_ICON_INFORMATION, true);
}

// Does nothing without an active model or when no current or first watermark can be found. The
// latter return comes before the log section is opened.
void watermarkRead_verifyWatermark() {
    HostModelRef* model = watermarkCmd_activeModel();
    if (!model) return;
    std::vector<uint32_t> all = marker_findAnyWatermark(model);
    uint32_t pos = 0;
    WatermarkInfo info;
    if (!watermarkCmd_currentOrFirst(model, &pos, &info)) return;
    comLog_begin("Verify Watermark", 1);
    // Watermarks that cannot be read or verified are left out of the log without a message.
    for (uint32_t p : all) {
        WatermarkInfo i;
        WatermarkVerifyResult v;
        if (watermark_readAtFilePos(&i, p, model, nullptr) == PQLIB_SUCCESS &&
            watermarkVerify_check(model, i, false, false, &v) == PQLIB_SUCCESS)
            comLog_printf(true, 1, "Watermark at filepos %u: %s\n", p, v.label.c_str());
    }
    comLog_end("Verify Watermark", 1);
    // The note appears only with more than one watermark cell. showDialog then verifies the
    // current watermark again before showing it.
    if (all.size() > 1) {
        const std::string b = pqStringDynamic_format(
            "NOTE: There are %d Watermark cells in this design file. Each watermark has been verified, but they "
            "can only be reviewed individually.",
            static_cast<int>(all.size()));
        errorMsg_logMessage(b, ErrorMsgBox::Information, ERRORMSG_ICON_INFORMATION, true);
    }
    watermarkRead_showDialog(&info, pos, model);
}
