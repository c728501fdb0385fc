/*
 * Marks active watermarks CHANGED when an element or reference change in the sealed model touches
 * what they cover, and re-checks a whole file on demand. Element and reference hooks both go
 * through invalidate. It reads watermarkRead's shared active table and the settings, skips changes
 * a watermark's switches leave out, asks the user once per change in graphics mode, and undoes the
 * change on refusal. Each rejection rebuilds that table, so loops walk a copy and re-read the
 * table afterwards. watermark_updateAll either re-finds valid watermarks or verifies each one and
 * rejects failures, and always releases the update-all block.
 */
#include "app/watermark/watermarkInvalidate.h"

#include <cstring>
#include <string>

#include "app/ground/mainCommandTable.h"
#include "app/ground/mainSettings.h"
#include "app/ground/mainState.h"
#include "app/log/comLog.h"
#include "app/log/errorMsg.h"
#include "app/log/mainMode.h"
#include "app/watermark/watermarkPlace.h"
#include "app/watermark/watermarkRead.h"
#include "app/watermark/watermarkSeal.h"
#include "app/watermark/watermarkUserData.h"
#include "app/watermark/watermarkVerify.h"
#include "host/hostDgn.h"
#include "host/hostElmdscr.h"
#include "host/hostEvent.h"
#include "host/hostKeyinQueue.h"
#include "host/hostModel.h"
#include "host/hostUi.h"
#include "host/hostUndo.h"
#include "pqlib/pqStatus.h"

namespace {

// The application id, found in a linkage's second 16-bit word, that marks a dependency linkage.
constexpr int DEPENDENCY_APP_ID = 10000;

// The element as the host would store it again: each record without its time, id and the bits a
// write sets, so that a rewrite of the same element compares equal.
std::vector<uint8_t> comparable(const HostElmDescr* d) {
    // A null descriptor gives an empty vector, so two nulls compare equal.
    if (!d) return {};
    std::vector<uint8_t> b = d->bytes;
    std::vector<HostElmComponent> records;
    // When the records cannot be split, the raw bytes are returned, so the comparison falls back
    // to exact bytes.
    if (hostElmdscr_records(b.data(), b.size(), records, nullptr) != HOST_SUCCESS) return b;
    for (const auto& r : records) {
        uint8_t* p = b.data() + r.offset;
        // Every record has 8 bytes zeroed at the id and 8 at the modification time. Only graphic
        // records long enough to hold the display header also lose MODIFIED and NEW.
        std::memset(p + HOST_ELM_OFS_ID, 0, 8);
        std::memset(p + HOST_ELM_OFS_MTIME, 0, 8);
        if (r.bytes >= HOST_ELM_DISPLAY_BYTES && hostElm_isGraphic(p))
            hostElm_put32(p, HOST_ELM_OFS_PROPS,
                          hostElm_get32(p, HOST_ELM_OFS_PROPS) & ~(HOST_ELMPROP_MODIFIED | HOST_ELMPROP_NEW));
    }
    return b;
}

bool hasDependency(const HostElmDescr* d) {
    if (!d) return false;
    // Only the linkages of the first record are scanned. A linkage shorter than 4 bytes cannot
    // carry the id and is skipped.
    for (const auto& l : hostElm_linkages(d->bytes.data(), hostElm_recordBytes(d->bytes.data(), d->bytes.size())))
        if (l.size() >= 4 && hostElm_get16(l.data(), 2) == DEPENDENCY_APP_ID) return true;
    return false;
}

const char* onOff(bool b) { return b ? "ON" : "OFF"; }

// A watermark the design file no longer matches that could not be marked so: the user is told,
// since the seal would go on looking valid.
void rejectionFailed(uint32_t position, const std::string& why) {
    // Logged and also shown as a critical message box.
    errorMsg_logMessageExt("watermark.rejectFailed",
                           "ERROR: The watermark at file position " + std::to_string(position) +
                               " could not be invalidated: " + why,
                           ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true);
}

}  // namespace

namespace {

void invalidate(int changeType, HostModelRef* model, uint32_t filePos, const HostElmDescr* newDescr,
                const HostElmDescr* oldDescr, int forcedType) {
    const WatermarkActiveTable& table = watermarkRead_activeTable();
    bool on = gSettings.cfg.bWatermarksInstantInvalidate != 0;
    bool blocked = watermark_checkWatermarkUpdateAllBlocked() || gMainState.blockWatermarkUpdatesFromHooks != 0;
    // Nothing happens when instant invalidation is off, no watermark is active, a certify is
    // running, updates are blocked, or the change is in a model other than the table's. The log
    // shows the count only for the table's model.
    if (!on || table.count == 0 || watermarkRead_isCertifying() || blocked || !model || model != table.model) {
        comLog_printf(true, 2, "Instant invalidation is %s. %d watermarks are active. Watermark blocking is %s.\n", onOff(on),
                      model == table.model ? table.count : 0, onOff(blocked));
        return;
    }
    // The new element is used for append or modify, the old one for delete. When neither is given,
    // type stays forcedType and level stays 0.
    const HostElmDescr* element = newDescr ? newDescr : oldDescr;
    int type = forcedType;
    uint32_t level = 0;
    if (element && element->bytes.size() >= HOST_ELM_HEADER_BYTES) {
        type = hostElm_get16(element->bytes.data(), HOST_ELM_OFS_TYPE);
        level = hostElm_get32(element->bytes.data(), HOST_ELM_OFS_LEVEL);
    }
    // changeType 1 is append, 2 is delete and any other value is logged as modify.
    if (changeType == 2)
        comLog_printf(true, 1, "Watermark event: delete element type: %d on level: %d at filepos: %d.\n", type,
                      static_cast<int>(level), static_cast<int>(filePos));
    else
        comLog_printf(true, 1, "Watermark event: %s element type: %d on level: %d at filepos: %d.\n",
                      changeType == 1 ? "append" : "modify", type, static_cast<int>(level), static_cast<int>(filePos));
    bool changed = false;
    // For these types, and for references forced to 100, the user is never asked, so the change
    // always goes ahead.
    bool cannotBlock = (type >= 90 && type <= 94) || type == 100 || type == 96;
    // asked limits the question to one per change, at the first watermark the change affects.
    // Later watermarks follow that answer.
    bool asked = false, proceed = true;
    HostModelRef* activeModel = table.model;
    // The table is rebuilt by the rejections below; work on a copy.
    WatermarkActiveTable copy = table;
    for (int i = 0; i < copy.count; ++i) {
        int n = i + 1;
        const WatermarkInfo& info = copy.records[i];
        uint32_t position = copy.positions[i];
        if (filePos == position) {
            comLog_printf(true, 1, "%d) Watermark at filepos: %d is being modified.\n", n, static_cast<int>(position));
            // A modify whose bytes differ only in ids, times and the new and modified bits is a
            // rewrite of the same cell and leaves it valid.
            if (changeType == 3 && comparable(newDescr) == comparable(oldDescr)) {
                comLog_printf(true, 1, "%d) Replacing watermark, change is ignored.\n", n);
                continue;
            }
            // A deleted watermark cell has no record left to reject.
            if (changeType == 2) continue;  // nothing is left to mark
        } else if (element) {
            // A dimension rewritten unchanged is skipped. So is a dimension carrying a dependency
            // linkage when the record does not checksum dependencies.
            if (changeType == 3 && type == HOST_ELM_DIMENSION) {
                if (comparable(newDescr) == comparable(oldDescr)) continue;
                if (hasDependency(newDescr) && !watermarkInfo_isChecksumDependencies(info)) continue;
            }
            // What the watermark's switches leave out cannot invalidate it, whether the user may
            // refuse the change or not (a level added while the tables are not sealed).
            size_t bytes = hostElm_recordBytes(element->bytes.data(), element->bytes.size());
            // Elements excluded by the record's filter cannot invalidate it.
            if (!watermarkRead_elmIsCertifiable(element->bytes.data(), bytes, model, watermarkSeal_filterOf(info)))
                continue;
        }
        if (!cannotBlock && mainMode_isGraphics() && !asked) {
            asked = true;
            proceed = hostUi_question("watermark.invalidate",
                                      "WARNING: This operation will invalidate the watermarks currently in this design "
                                      "file.\n\nDo you wish to continue with this modification?",
                                      true);
            if (!proceed) {
                std::string err;
                // A refusal undoes the change in the model's file. When the undo succeeds, proceed
                // stays false and the loop breaks before any rejection.
                if (hostUndo_undo(hostModel_file(model), &err) == HOST_SUCCESS) {
                    comLog_printf(true, 1, "%d) Watermark rejection / file modification successfully cancelled by user.\n", n);
                } else {
                    // The change stays in the file, so the watermarks it breaks are rejected as
                    // for a change the user accepted: a seal must never vouch for a changed file.
                    comLog_printf(true, 1, "%d) The file modification could not be cancelled: %s\n", n, err.c_str());
                    errorMsg_logMessageExt("watermark.undoFailed",
                                           "ERROR: The modification could not be cancelled: " + err +
                                               "\n\nThe modification stays in the design file, and the watermarks "
                                               "it affects are invalidated.",
                                           ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true);
                    proceed = true;
                }
            }
        }
        if (!proceed) break;
        comLog_printf(true, 1, "%d) Rejecting watermark at filepos: %d by user '%s'.\n", n, static_cast<int>(position),
                      gSettings.login.User);
        std::string why;
        // Rejection uses the table's model. On failure the user is told, and the loop goes on with
        // the next watermark.
        if (watermark_rejectWaterMark(activeModel, position, nullptr, 0, "", WATERMARK_STATUS_CHANGED, &why) == PQLIB_SUCCESS) {
            comLog_printf(true, 1, "%d) Watermark rejected successfully.\n", n);
            changed = true;
        } else {
            comLog_printf(true, 1, "%d) Watermark rejection failed.\n", n);
            rejectionFailed(position, why);
        }
    }
    if (changed) {
        // The table now holds rejected records: re-read it once the present write is over.
        watermarkRead_findValidWatermarks(activeModel, false);
        // Update-all is queued as a key-in command, not run inside this hook.
        hostKeyin_queueCommand(CMD_KESTRALINE_WATERMARK_UPDATEALL, "", false);
    }
}

}  // namespace

void watermarkInvalidate_instantInvalidate(int changeType, HostModelRef* model, uint32_t filePos, const HostElmDescr* newDescr,
                                 const HostElmDescr* oldDescr) {
    // Element hooks pass forcedType 0, so the type comes from the element whenever one is given.
    invalidate(changeType, model, filePos, newDescr, oldDescr, 0);
}

// Detach maps to delete (2), attach to append (1) and any other kind to modify (3). With no
// element and filePos 0, every active watermark not at position 0 is rejected without a question,
// since type 100 cannot be blocked.
void watermarkInvalidate_instantInvalidateReference(int kind, HostModelRef* parent) {
    // An attachment is an element of type 100 to the seal: its change cannot be blocked.
    invalidate(kind == HOST_REF_DETACHED ? 2 : kind == HOST_REF_ATTACHED ? 1 : 3, parent, 0, nullptr, nullptr, 100);
}

int watermarkInvalidate_checkFileModified(HostModelRef* model) {
    // The table is refreshed first, so verification runs against the current records.
    watermarkRead_findValidWatermarks(model, false);
    const WatermarkActiveTable& table = watermarkRead_activeTable();
    // With no active watermarks this returns success and logs nothing.
    if (table.count == 0) return PQLIB_SUCCESS;
    comLog_begin("Check File Modified", 1);
    WatermarkActiveTable copy = table;
    int status = PQLIB_SUCCESS;
    for (int i = 0; i < copy.count; ++i) {
        WatermarkVerifyResult result;
        // A watermark whose verification itself errors is skipped, not rejected. Only a
        // WMRULE_FAIL result is rejected.
        if (watermarkVerify_check(model, copy.records[i], false, false, &result) != PQLIB_SUCCESS) continue;
        if (result.result == WMRULE_FAIL) {
            comLog_printf(true, 1, "Watermark at filepos %u: %s\n", copy.positions[i], result.label.c_str());
            std::string why;
            if (watermark_rejectWaterMark(model, copy.positions[i], nullptr, 0, "", WATERMARK_STATUS_CHANGED, &why) !=
                PQLIB_SUCCESS) {
                rejectionFailed(copy.positions[i], why);
                // One failed rejection makes the result an error, but the remaining watermarks are
                // still tried.
                status = PQLIB_ERROR;
            }
        }
    }
    comLog_end("Check File Modified", 1);
    // Re-read so the table reflects the rejections made above.
    watermarkRead_findValidWatermarks(model, false);
    return status;
}

int watermark_updateAll() {
    HostModelRef* model = hostModel_getActive();
    // Without an active model the update-all block is still released.
    if (!model) {
        watermark_unblockWatermarkUpdateAll();
        return PQLIB_ERROR;
    }
    std::string file = hostDgn_path(hostModel_file(model));
    comLog_begin("Watermark update", 1);
    // During a certify, or with instant invalidation off, the table is only re-read. Otherwise
    // each watermark is verified and failures are rejected.
    if (watermarkRead_isCertifying() || !gSettings.cfg.bWatermarksInstantInvalidate) {
        comLog_printf(true, 1, "*** Finding valid watermark in '%s'...\n", file.c_str());
        watermarkRead_findValidWatermarks(model, true);
        comLog_printf(true, 1, "*** ...Found %d valid watermarks in '%s'\n", watermarkRead_activeTable().count, file.c_str());
    } else {
        comLog_printf(true, 1, "*** Starting Check file modified for '%s'...\n", file.c_str());
        watermarkInvalidate_checkFileModified(model);
        comLog_printf(true, 1, "*** ...Check file modified complete for '%s'\n", file.c_str());
    }
    comLog_end("Watermark update", 1);
    // Released on the success path too, so both returns unblock update-all.
    watermark_unblockWatermarkUpdateAll();
    return PQLIB_SUCCESS;
}
