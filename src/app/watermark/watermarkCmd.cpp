/*
 * Handles the watermark and tools keyins. Each command handler checks the login or rights it
 * needs, gets the active model through watermarkCmd_activeModel (which reports when there is
 * none), and hands the work to the read, verify, place, certify and marker modules. It then
 * reports the outcome through the log, the status line or dialogs. The current watermark lives in
 * watermarkRead_current and is shared: it holds the model, the file position and the position the
 * next search starts from. Find, read and the current-or-first lookup set it, find-next and
 * show-changes read it, and remove-all resets it. Marker placement and watermark reading run as
 * pick primitives, whose callbacks act later on the point the user gives.
 */
#include "app/watermark/watermarkCmd.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "app/ground/mainSettings.h"
#include "app/ground/mainState.h"
#include "app/log/comLog.h"
#include "app/log/errorMsg.h"
#include "app/users/usersCurrent.h"
#include "app/users/usersFile.h"
#include "app/watermark/certify.h"
#include "app/watermark/marker.h"
#include "app/watermark/watermarkInvalidate.h"
#include "app/watermark/watermarkPlace.h"
#include "app/watermark/watermarkRead.h"
#include "app/watermark/watermarkReadDialog.h"
#include "app/watermark/watermarkUserData.h"
#include "app/watermark/watermarkVerify.h"
#include "host/hostCell.h"
#include "host/hostDgn.h"
#include "host/hostElmdscr.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostPick.h"
#include "host/hostSelect.h"
#include "host/hostUi.h"
#include "host/hostUndo.h"
#include "host/hostView.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqStringDynamic.h"

namespace {

// Whether the watermarking toolbox is open; only cmd_kestraline_dialog_watermarking changes it.
bool gToolbox = false;



// Windows the view onto a watermark and shows it.
void display(HostModelRef* model, uint32_t pos) {
    // The view zooms only when the element reads and holds at least HOST_ELM_DISPLAY_BYTES bytes;
    // six doubles taken from it become the low and high corners of the range. A short or
    // unreadable element leaves the view as it is.
    HostElmDescr d;
    if (hostElmdscr_read(model, pos, d, nullptr) == HOST_SUCCESS && d.bytes.size() >= HOST_ELM_DISPLAY_BYTES) {
        HostRange r;
        r.low = {hostElm_getDouble(d.bytes.data(), 56), hostElm_getDouble(d.bytes.data(), 64), hostElm_getDouble(d.bytes.data(), 72)};
        r.high = {hostElm_getDouble(d.bytes.data(), 80), hostElm_getDouble(d.bytes.data(), 88), hostElm_getDouble(d.bytes.data(), 96)};
        hostView_zoomToRange(hostView_current(), r, nullptr);
    }
    WatermarkInfo info;
    bool ok = watermark_readAtFilePos(&info, pos, model, nullptr) == PQLIB_SUCCESS;
    // The dialog opens even when the watermark cannot be read (null info). The current watermark
    // becomes this position either way, and the next search starts one past it, so find-next moves
    // on.
    watermarkRead_current() = {model, pos, pos + 1};
    watermarkRead_showDialog(ok ? &info : nullptr, pos, model);
}

// Shows the first watermark at or after start, in the order marker_findAnyWatermark returns them.
// With fromCurrent, a current watermark in this same model is required, or the call returns
// without a message. Example: with watermarks at 120 and 480 and nextPos 121, position 120 is
// skipped and 480 is displayed. With nextPos 481 none qualify, and the "no more watermarks"
// message is shown.
void findFrom(uint32_t start, bool fromCurrent) {
    HostModelRef* model = watermarkCmd_activeModel();
    if (!model) return;
    WatermarkCurrent& c = watermarkRead_current();
    if (fromCurrent && (c.model != model || !c.filePos)) return;  // nothing is current
    for (uint32_t p : marker_findAnyWatermark(model))
        if (p >= start) {
            display(model, p);
            return;
        }
    // Find-first says the model has none; find-next says none remain after the current one.
    errorMsg_logMessage(fromCurrent ? "There are no more watermarks in the active model."
                                    : "There is no watermark in the active model.",
                        ErrorMsgBox::Information, ERRORMSG_ICON_INFORMATION, true);
}

// The user's cell in the libraries of MS_CELLLIST (and the profile's own library); the warning is
// shown when it is not there.
bool libraryCell(const std::string& name, const std::string& library, const std::string& warning) {
    // The search list is the configured cell libraries plus the profile's library when one is
    // given. An empty name fails without a lookup and still shows the warning.
    HostCellDef def;
    std::string err;
    std::vector<std::string> libs = watermarkPlace_cellLibraries();
    if (!library.empty()) libs.push_back(library);
    if (!name.empty() && hostCell_find(hostModel_file(hostModel_getActive()), name, def, &err, libs) == HOST_SUCCESS)
        return true;
    errorMsg_logMessage(warning, ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
    return false;
}

// Checks the right that matches the marker kind and that the profile's cell can be found. It asks
// before adding another copy of a cell already present, then waits for a point. The cell is built
// and written only in the pick callback.
void placeMarker(bool signature) {
    uint32_t right = signature ? USERS_RIGHT_PLACE_SIGNATURE_MARKERS : USERS_RIGHT_PLACE_MARKERS;
    if (!usersCurrent_currentUserHasRight(right)) {
        errorMsg_noPrivilege(signature ? "Place Signature Marker Cells" : "Place Marker Cells");
        return;
    }
    HostModelRef* model = watermarkCmd_activeModel();
    const USERS_PROFILE* p = usersCurrent_currentProfile();
    if (!model || !p) return;
    // Signature markers use the profile's signature marker cell and signature library; certify
    // markers use the marker cell and the certify library.
    std::string cell = signature ? p->signatureMarkerCell : p->markerCell;
    std::string lib = signature ? p->signatureCellLibrary : p->certifyCellLibrary;
    if (!libraryCell(cell, lib,
                     pqStringDynamic_format("WARNING: The marker cell '%s' could not be found in any of the cell "
                                            "libraries defined by 'MS_CELLLIST'.",
                                            cell.c_str())))
        return;
    // Elements that cannot be read or decoded, or whose cell name differs, are skipped. The first
    // match asks one question and ends the loop either way.
    for (uint32_t pos : watermarkRead_findAnyMarker(model)) {
        HostElmDescr d;
        HostElmInfo info;
        if (hostElmdscr_read(model, pos, d, nullptr) != HOST_SUCCESS ||
            hostElm_decode(d.bytes.data(), hostElm_recordBytes(d.bytes.data(), d.bytes.size()), info, nullptr) != HOST_SUCCESS ||
            info.name != cell)
            continue;
        std::string what =
            pqStringDynamic_format(signature ? "Signature Marker cell '%s'" : "Certify Marker cell '%s'", cell.c_str());
        const std::string q =
            pqStringDynamic_format("A %s already exists in %s.\n\nAre you sure you wish to place another %s cell?",
                                   what.c_str(), "the master model", signature ? "Signature Marker" : "Certify Marker");
        // Declining (the default answer is no) ends any running pick primitive and places nothing.
        if (!hostUi_question("watermark.markerExists", q, false)) {
            hostPick_endPrimitive();  // no marker command stays waiting for points
            return;
        }
        break;
    }
    // The callback captures model, cell, library, login name and kind by value; it runs only when
    // the user enters a point.
    std::string user = p->loginName;
    hostMsg_prompt("Enter the point of the marker cell");
    hostPick_startPrimitive(signature ? "Place Signature Marker" : "Place Certify Marker",
                            [model, cell, lib, user, signature](const HostPoint& point, int) {
                                std::string err;
                                std::vector<std::string> libs;
                                if (!lib.empty()) libs.push_back(lib);
                                HostDgnFile* file = hostModel_file(model);
                                // A marker scale of zero or below falls back to 1.
                                double s = gMainState.markerScale > 0 ? gMainState.markerScale : 1;
                                HostElmNode node;
                                // The library list passed here holds the profile's library only,
                                // and is empty when none is set.
                                if (watermarkPlace_buildCell(model, cell, libs, point, s, &node, nullptr, &err) != PQLIB_SUCCESS) {
                                    hostMsg_error("The marker cell cannot be placed: " + err);
                                    return;
                                }
                                MarkerInfo m;
                                m.text1 = user;
                                m.text2 = cell;
                                m.text3 = hostDgn_path(file);
                                // Bit 1 is always set; signature adds 0x0008 and certify adds
                                // 0x0010, giving 0x0009 or 0x0011.
                                m.flags = static_cast<uint16_t>(1 | (signature ? 0x0008 : 0x0010));
                                std::vector<uint8_t> link;
                                marker_buildUserLinkage(&m, &link);
                                // The user linkage, carrying login name, cell name and file path,
                                // is attached before the cell is serialised and appended.
                                node.info.linkages.push_back(link);
                                HostElmDescr d;
                                if (hostElmdscr_build(node, d.bytes, &err) != HOST_SUCCESS ||
                                    hostElmdscr_append(model, d, &err) != HOST_SUCCESS) {
                                    hostMsg_error("The marker cell cannot be placed: " + err);
                                    return;
                                }
                                // Unlike the read-watermark callback, this one does not call
                                // hostPick_endPrimitive; only the reset callback does.
                                hostMsg_status("Marker cell '" + cell + "' placed");
                            },
                            [] { hostPick_endPrimitive(); });
}

}  // namespace

bool watermarkCmd_toolboxOpen() { return gToolbox; }

void watermark_showChanges() {
    HostModelRef* model = watermarkCmd_activeModel();
    if (!model) return;
    uint32_t pos = 0;
    WatermarkInfo info;
    if (!watermarkCmd_currentOrFirst(model, &pos, &info)) return;
    // Begin and end use the same label and level, so the verification's log lines form one group.
    // The group is closed before the result is checked.
    comLog_begin("Show Changes", 1);
    WatermarkVerifyResult v;
    int rc = watermarkVerify_check(model, info, true, false, &v);
    comLog_end("Show Changes", 1);
    // A failed verification shows only the generic read error, not the verify result.
    if (rc != PQLIB_SUCCESS) {
        errorMsg_logMessage("ERROR READING CELL", ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true);
        return;
    }
    std::string text = pqStringDynamic_format("Watermark information for design file:\n '%s'\n\n",
                                              hostDgn_path(hostModel_file(model)).c_str()) +
                       v.label + "\n" + v.explanation;
    errorMsg_logMessageTitled("watermark.changes", "Watermark Information", text, ErrorMsgBox::LargeInformation,
                              ERRORMSG_ICON_INFORMATION, true);
    // These are the master model's added or modified positions. When there are none, no question
    // is asked; on yes, the selection is replaced by exactly these elements.
    const auto& changed = v.seal.master.changedPositions;
    if (!changed.empty() && hostUi_question("watermark.selectChanges", "Select added or modified elements", true)) {
        hostSelect_clear();
        for (uint32_t p : changed) hostSelect_add(model, p);
        hostMsg_status(std::to_string(changed.size()) + " added or modified elements selected");
    }
}

// Signing needs a login, both rights, the profile's signature cell and the password typed again.
// It then certifies with the signature flag, inheriting from the last valid watermark, and reports
// the label and any messages.
void cmd_kestraline_watermark_sign(const std::string&) {
    if (!usersCurrent_currentProfile()) {
        errorMsg_logMessage("ERROR: You must be logged in to sign a design file.", ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL,
                            true);
        return;
    }
    // Signing needs both rights; the refusal names every one that is missing.
    if (!certify_checkRights({{USERS_RIGHT_SIGN, "Sign"}, {USERS_RIGHT_PLACE_SIGNATURE_MARKERS, "Place Signature Marker Cells"}}))
        return;
    HostModelRef* model = watermarkCmd_activeModel();
    const USERS_PROFILE* p = usersCurrent_currentProfile();
    if (!model || !p) return;
    comLog_begin("Sign Drawing", 1);
    // End's destructor closes the "Sign Drawing" log group on every return after this point,
    // cancel included, so the early returns need no matching comLog_end.
    struct End {
        ~End() { comLog_end("Sign Drawing", 1); }
    } end;
    if (!libraryCell(
            p->signatureCell, p->signatureCellLibrary,
            pqStringDynamic_format("ERROR: Signing failure - the signature cell '%s' could not be found in any "
                                   "cell libraries defined by 'MS_CELLLIST'.",
                                   p->signatureCell))) {
        // Even when the signature cell is missing, the valid-watermark table is rebuilt before
        // leaving.
        watermarkRead_findValidWatermarks(model, false);
        return;
    }
    // The password is asked again; it is compared by its hash only and never kept or written.
    std::string reason;
    // Repeats until the password matches, or the form is cancelled, which returns with nothing
    // signed. The reason typed is kept across retries and refilled in the form.
    for (;;) {
        HostUiForm form;
        form.id = "watermark.sign";
        form.title = "Sign Design File";
        form.text = pqStringDynamic_format("Signing as '%s'.", p->loginName);
        form.fields.push_back({"password", "Password", HostUiFieldType::Secret, "", {}});
        form.fields.push_back({"reason", "Reason", HostUiFieldType::Text, reason, {}});
        form.defaultButton = HostUiButton::Cancel;
        if (hostUi_form(form) != HostUiButton::OK) return;
        std::string& password = hostUi_formField(form, "password")->value;
        reason = hostUi_formField(form, "reason")->value;
        // An empty password never matches, whatever hash is stored.
        bool ok = !password.empty() && usersFile_hashText(password) == p->passwordHash;
        // The form's password string is overwritten with zero bytes before being cleared, so the
        // typed text does not remain in that buffer.
        password.assign(password.size(), '\0');
        password.clear();
        if (ok) break;
        errorMsg_logMessage(pqStringDynamic_format("ERROR: The password for user '%s' is incorrect.", p->loginName),
                            ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true);
    }
    CertifyRequest r;
    r.userName = p->loginName;
    r.watermarkCell = p->signatureCell;
    r.markerCell = p->signatureMarkerCell;
    r.description = reason;
    r.signature = true;
    r.replaceExisting = false;
    // hasPoint records whether there was a last picked point; r.point is filled only then.
    r.hasPoint = hostPick_lastPoint(&r.point);
    // The table is rebuilt just before reading it. Its last record is copied into a local, whose
    // address inheritFrom holds while certify_model runs; with an empty table, inheritFrom is not
    // set.
    watermarkRead_findValidWatermarks(model, false);
    const WatermarkActiveTable& table = watermarkRead_activeTable();
    WatermarkInfo last;
    if (table.count > 0) {
        last = table.records[table.count - 1];
        r.inheritFrom = &last;
    }
    CertifyResult result;
    certify_model(model, r, &result);
    // A "CERTIFIED" label is shown as "SIGNED"; any other label passes unchanged.
    std::string label = result.label == "CERTIFIED" ? "SIGNED" : result.label;
    comLog_printf(true, 1, "%s: %s\n", hostDgn_path(hostModel_file(model)).c_str(), label.c_str());
    for (const std::string& m : result.messages) errorMsg_logMessage(m, ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
    errorMsg_logInfo(pqStringDynamic_format("Signing of '%s': ", hostDgn_path(hostModel_file(model)).c_str()) + label);
    // Rebuilt once more so the table reflects the model after certification.
    watermarkRead_findValidWatermarks(model, false);
}

void cmd_kestraline_watermark_updateall(const std::string&) { watermark_updateAll(); }

void cmd_kestraline_watermark_readwatermark(const std::string&) {
    HostModelRef* model = watermarkCmd_activeModel();
    if (!model) return;
    hostMsg_prompt("Identify the watermark");
    hostPick_startPrimitive("Read Watermark",
                            [model](const HostPoint& point, int view) {
                                uint32_t pos = 0;
                                // The pick tolerance is scaled by the model's units per master
                                // unit, falling back to 1 when that is zero or negative. For
                                // example, tolerance 0.5 with 1000 per master gives 500.
                                double uor = hostModel_info(model).uorPerMaster;
                                hostPick_locate(model, point, hostPick_tolerance() * (uor > 0 ? uor : 1), view, &pos, nullptr);
                                // Position 0 means nothing was located; the primitive keeps
                                // waiting for another point.
                                if (!pos) {
                                    hostMsg_status("No element found");
                                    return;
                                }
                                hostPick_endPrimitive();
                                WatermarkInfo info;
                                bool ok = watermark_readAtFilePos(&info, pos, model, nullptr) == PQLIB_SUCCESS;
                                // Here the current watermark is set only when the read succeeds,
                                // unlike display.
                                if (ok) watermarkRead_current() = {model, pos, pos + 1};
                                watermarkRead_showDialog(ok ? &info : nullptr, pos, model);
                            },
                            [] { hostPick_endPrimitive(); });
}

// Starts at position 1 and needs no current watermark.
void cmd_kestraline_watermark_findfirst(const std::string&) { findFrom(1, false); }

void cmd_kestraline_watermark_findnext(const std::string&) {
    const WatermarkCurrent& c = watermarkRead_current();
    // nextPos is one past the current watermark. findFrom returns silently when the current
    // watermark belongs to another model or there is none.
    findFrom(c.nextPos, true);
}

void cmd_kestraline_watermark_showchanges(const std::string&) { watermark_showChanges(); }

void cmd_kestraline_watermark_viewflags(const std::string&) {
    HostModelRef* model = watermarkCmd_activeModel();
    if (!model) return;
    uint32_t pos = 0;
    WatermarkInfo info;
    // Uses the current watermark, or adopts the first readable one as current; when there is none,
    // the helper has already told the user.
    if (!watermarkCmd_currentOrFirst(model, &pos, &info)) return;
    const std::string head = pqStringDynamic_format("Model:\n '%s'\n\nFile pos: %d\n\n",
                                                    hostModel_displayName(model).c_str(), static_cast<int>(pos));
    std::string text = std::string(head) + watermarkInfo_flagLines(info) +
                       "\nThese flags are used by Kestraline to determine how to check each model against the watermark.";
    errorMsg_logMessageTitled("watermark.flags", "Watermark Checking Flags", text, ErrorMsgBox::LargeInformation,
                              ERRORMSG_ICON_INFORMATION, true);
}

void cmd_kestraline_watermark_removeall(const std::string&) {
    HostModelRef* model = watermarkCmd_activeModel();
    if (!model) return;
    // Positions are collected once, before any deletion, and deleted in that order.
    std::vector<uint32_t> cells = marker_findAnyWatermark(model);
    // The undo mark is set before the first deletion.
    hostUndo_mark(hostModel_file(model));
    int removed = 0;
    std::vector<std::string> notRemoved;
    // Update-all stays blocked for the whole loop; no path through the loop skips the unblock.
    watermark_blockWatermarkUpdateAll();
    for (uint32_t p : cells) {
        std::string err;
        if (hostElmdscr_delete(model, p, &err) == HOST_SUCCESS) ++removed;
        else notRemoved.push_back(err);
    }
    watermark_unblockWatermarkUpdateAll();
    // The current watermark is emptied, because its position may have been deleted, and the valid
    // table is rebuilt.
    watermarkRead_current() = {};
    watermarkRead_findValidWatermarks(model, false);
    const std::string b = pqStringDynamic_format("Removed %d watermark cells from the active model", removed);
    errorMsg_logInfo(b);
    // The success count is logged regardless; each failure adds its error text as one line of the
    // error message.
    if (!notRemoved.empty()) {
        std::string text = "ERROR: " + std::to_string(notRemoved.size()) + " watermark cells could not be removed:";
        for (const std::string& why : notRemoved) text += "\n" + why;
        errorMsg_logMessageExt("watermark.removeFailed", text, ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true);
    }
}

void cmd_kestraline_watermark_removeinvalidation(const std::string&) {
    HostModelRef* model = watermarkCmd_activeModel();
    if (!model) return;
    int count = 0;
    // Only watermarks that read and have status WATERMARK_STATUS_CHANGED are touched. A failure is
    // reported and the loop goes on, and count includes only those whose invalidation line was
    // actually removed.
    for (uint32_t p : marker_findAnyWatermark(model)) {
        WatermarkInfo info;
        if (watermark_readAtFilePos(&info, p, model, nullptr) != PQLIB_SUCCESS || info.status != WATERMARK_STATUS_CHANGED)
            continue;
        bool removed = false;
        std::string err;
        if (watermarkPlace_removeInvalidationLine(model, p, &removed, &err) != PQLIB_SUCCESS)
            hostMsg_error("The invalidation of the watermark at file position " + std::to_string(p) + " cannot be removed: " + err);
        else if (removed)
            ++count;
    }
    watermark_unblockWatermarkUpdateAll();
    hostMsg_status("Invalidation removed from " + std::to_string(count) + " watermarks");
}

void cmd_kestraline_watermark_blockinvalidation(const std::string&) {
    // A plain 0/1 flag, not a counter: two blocks are undone by one unblock.
    gMainState.blockWatermarkUpdatesFromHooks = 1;
    comLog_printf(true, 1, "Watermark invalidation blocked\n");
}

void cmd_kestraline_watermark_unblockinvalidation(const std::string&) {
    gMainState.blockWatermarkUpdatesFromHooks = 0;
    comLog_printf(true, 1, "Watermark invalidation unblocked\n");
}

void cmd_kestraline_watermark_placecertifymarker(const std::string&) { placeMarker(false); }
void cmd_kestraline_watermark_placesignaturemarker(const std::string&) { placeMarker(true); }

void cmd_kestraline_tools_findvalidwatermarks(const std::string&) {
    HostModelRef* model = watermarkCmd_activeModel();
    if (!model) return;
    // Passes true, unlike the refreshes elsewhere in this file, then reports the rebuilt table's
    // count.
    watermarkRead_findValidWatermarks(model, true);
    hostMsg_status(std::to_string(watermarkRead_activeTable().count) + " valid watermarks in the active model");
}

void cmd_kestraline_tools_verifywatermark(const std::string&) { watermarkRead_verifyWatermark(); }

void cmd_kestraline_dialog_watermarking(const std::string& unparsed) {
    std::string arg = unparsed;
    // After leading spaces and tabs are dropped, an empty argument toggles, "0" closes and
    // anything else opens. An all-blank argument finds no position (npos), so erase empties the
    // string and it toggles. Only opening needs a login.
    arg.erase(0, arg.find_first_not_of(" \t"));
    bool open = arg.empty() ? !gToolbox : arg != "0";
    if (open && !usersCurrent_currentProfile()) {
        errorMsg_logMessage("ERROR: You must be logged in to open the watermarking tools.", ErrorMsgBox::Error,
                            ERRORMSG_ICON_CRITICAL, true);
        return;
    }
    gToolbox = open;
    hostMsg_status(open ? "Watermarking tools opened" : "Watermarking tools closed");
}

HostModelRef* watermarkCmd_activeModel() {
    HostModelRef* m = hostModel_getActive();
    if (!m) errorMsg_logMessage("ERROR: No design file is open.", ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true);
    return m;
}

// The current watermark, or the first of the active model when there is none.
bool watermarkCmd_currentOrFirst(HostModelRef* model, uint32_t* pos, WatermarkInfo* info) {
    WatermarkCurrent& c = watermarkRead_current();
    // The current watermark is kept only if it belongs to this model and still reads. Otherwise
    // the first readable watermark becomes current, with nextPos one past it. Use info only when
    // true is returned.
    if (c.model == model && c.filePos && watermark_readAtFilePos(info, c.filePos, model, nullptr) == PQLIB_SUCCESS) {
        *pos = c.filePos;
        return true;
    }
    for (uint32_t p : marker_findAnyWatermark(model))
        if (watermark_readAtFilePos(info, p, model, nullptr) == PQLIB_SUCCESS) {
            *pos = p;
            c = {model, p, p + 1};
            return true;
        }
    errorMsg_logMessage("There is no watermark in the active model.", ErrorMsgBox::Information, ERRORMSG_ICON_INFORMATION, true);
    return false;
}
