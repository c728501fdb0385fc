/*
 * The user actions of a conform pass: starting and ignoring, changing an element to a candidate
 * feature, deleting, dropping, adding a feature, selecting, zooming and pass settings. Every
 * action works on the shared conform state: the current element's file position, its offset within
 * a complex element, its captured symbology, the candidates, the counts and the message. Almost
 * every action ends by refreshing the dialog. Writes go through conformActions_writeElement, which
 * marks undo, writes the element or one component, then runs the configured repairs. The "all"
 * actions build a temporary feature from the current symbology and walk the model's matches for
 * it.
 */
#include "app/conform/conformActions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "app/conform/conformBorder.h"
#include "app/conform/conformByRangesHooks.h"
#include "app/conform/conformCommands.h"
#include "app/conform/conformDialog.h"
#include "app/conform/conformFind.h"
#include "app/conform/conformGlobal.h"
#include "app/conform/conformRepair.h"
#include "app/conform/conformScan.h"
#include "app/conform/conformShow.h"
#include "app/conform/conformState.h"
#include "app/conform/conformTrack.h"
#include "app/conform/featureDefine.h"
#include "app/conform/featureMatch.h"
#include "app/conform/featureMatchInputs.h"
#include "app/conform/pqSymbCapture.h"
#include "app/conform/pqSymbTypes.h"
#include "app/conform/pqSymbWrite.h"
#include "app/featuretables/featureFlags.h"
#include "app/featuretables/featureName.h"
#include "app/featuretables/featureTableInfo.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/file/fileDict.h"
#include "app/featuretables/ftmCheck.h"
#include "app/featuretables/ftmStorage.h"
#include "app/ground/mainSettings.h"
#include "app/log/errorMsg.h"
#include "app/tools/toolsDrawingScale.h"
#include "app/users/usersCurrent.h"
#include "app/users/usersFile.h"
#include "host/hostCell.h"
#include "host/hostElmdscr.h"
#include "host/hostEvent.h"
#include "host/hostFence.h"
#include "host/hostKeyin.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostPick.h"
#include "host/hostRef.h"
#include "host/hostSelect.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "host/hostUi.h"
#include "host/hostUndo.h"
#include "host/hostView.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"
#include "pqlib/pqStringDynamic.h"

namespace {

// Appended to a message after a fix; the pass continues with the next action.
constexpr const char* kPressNext = "\n\nPress <Next> to continue";

// How shared cells are dropped once the user said not to be asked again (-1: ask).
int g_dropSharedChoice = -1;

// The feature's full path name, used in messages and tracking; the two flags are passed as false.
std::string fullName(const PQLIB_SYMBOLOGYFEATURE* f) {
    std::string out;
    feature_buildFullPathNameAExt(out, f, false, false);
    return out;
}

// Shows a fix's message in the message area and clears the current element.
void fixed(const std::string& message) {
    // The highlight is removed while the position is still known. Clearing the position,
    // candidates and selection leaves later actions nothing to act on until the pass finds the
    // next element.
    CONFORM_STATE& s = conformState_state();
    if (s.model && s.currentElement) {
        std::string err;
        hostView_highlight(s.model, s.currentElement, false, &err);
    }
    s.currentElement = 0;
    s.currentOffset = 0;
    s.candidates.clear();
    s.selected = -1;
    s.message = message;
}

// Almost every action returns through this, passing true.
int refresh() { return conformDialog_updateDialog(true); }

bool noCurrent() {
    const CONFORM_STATE& s = conformState_state();
    // True only when there is neither a current element nor a global error, so an action has
    // nothing to work on.
    return !conformState_hasCurrent() && s.globalError == ConformGlobalError::None;
}

// The candidate by its number in the list (0: the one selected); null when there is none.
CONFORM_CANDIDATE* pickCandidate(int number) {
    CONFORM_STATE& s = conformState_state();
    // A positive number changes the stored selection for later actions too; 0 keeps the current
    // one.
    if (number > 0) {
        if (number > static_cast<int>(s.candidates.size())) {
            hostMsg_error("There is no candidate " + std::to_string(number) + " (the list has " +
                          std::to_string(s.candidates.size()) + ")");
            return nullptr;
        }
        // Numbers are 1-based: candidate 3 is index 2. Asking for 3 in a list of 2 is refused
        // above.
        s.selected = number - 1;
    }
    CONFORM_CANDIDATE* c = conformState_chosenCandidate();
    if (!c) {
        hostMsg_error("There is no candidate feature to choose: " + conformShow_emptyListText());
        return nullptr;
    }
    // The feature must still be the one listed: tables may have been reloaded since.
    if (c && (!featureTree_isInList(conformState_forest(), c->feature) || c->feature->id != c->id)) {
        errorMsg_logMessageExt("conform.invalidFeature", "Invalid feature has been modified or removed. Press <Next> to continue.",
                               ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
        // The list is emptied so the stale candidate cannot be chosen again.
        s.candidates.clear();
        return nullptr;
    }
    return c;
}

// Symbology of the element as the tracking rows keep it.
std::string symbologyText(const PQLIB_SYMBOLOGY* r) { return featureDefine_describeSymbology(r); }

// Re-reads and captures the element at (pos, offset).
bool capture(HostModelRef* model, uint32_t pos, size_t offset, PQLIB_SYMBOLOGY* record) {
    HostElmDescr d;
    std::string err;
    // An offset at or past the end of the element's bytes fails, rather than reading a component
    // that is not there.
    if (hostElmdscr_read(model, pos, d, &err) != HOST_SUCCESS || offset >= d.bytes.size()) return false;
    return pqSymb_readFromElement(&d, d.bytes.data() + offset, pos, model, record) == PQLIB_SUCCESS;
}

HostElmNode* nthNode(HostElmNode& node, size_t& index) {
    // Pre-order walk: index 0 is the node itself, and each component visited uses up one. With a
    // root holding A (with child A1) and B, index 1 gives A, 2 gives A1 and 3 gives B. Index is
    // consumed through the reference.
    if (index == 0) return &node;
    for (HostElmNode& c : node.components) {
        --index;
        if (HostElmNode* found = nthNode(c, index)) return found;
    }
    return nullptr;
}

// The criteria to write: the feature's, with the by-ranges choices when the feature is changed by ranges.
bool criteriaToWrite(const PQLIB_SYMBOLOGYFEATURE* feature, PQLIB_SYMBOLOGYDIALOG* out) {
    *out = feature->symbology;
    // Criteria the user has just edited (change ... edit) are where the by-ranges form starts.
    if (conformByRangesHooks_isFeatureConformByRanges())
        return conformDialog_getDraftByRangesSettingsExt(out, conformState_state().changingEdited) == HOST_SUCCESS;
    // Outside the by-ranges case, the feature's stored criteria are written as they are.
    return true;
}

// The feature does not list the element's type: the user confirms the change.
bool confirmType(const PQLIB_SYMBOLOGYFEATURE* f, const PQLIB_SYMBOLOGY* r) {
    int t = r->elementType;
    // A type outside the mask's range is treated as unsupported and asked about, so the mask is
    // never indexed out of bounds.
    if (t >= 0 && t < FEATURE_ELEMENT_TYPES && f->symbology.match.elementTypeMask[t]) return true;
    std::string text = pqStringDynamic_format("WARNING: Feature '%s' does not support element type '%s'.\n\nIf this is the correct feature "
                              "for this element, then support for this element type will need to be added for this "
                              "feature.\n\nPress 'OK' to change the feature, or 'Cancel' if you wish to choose another "
                              "feature.",
                              fullName(f).c_str(), r->elementTypeName.c_str());
    // Cancel is the default: a change the user did not confirm writes nothing.
    return errorMsg_logMessageExt("conform.typeNotSupported", text, ErrorMsgBox::OKCancel, ERRORMSG_ICON_WARNING, false) ==
           ERRORMSG_RESULT_OK;
}

// The scale the matcher compares under, so that a feature made from an element matches it again.
double drawingScaleForFeatures(HostModelRef* model) {
    // Taken from the same match inputs the scan builds for this model.
    return featureMatchInputs_forModel(model).drawingScale;
}

// The temporary feature standing for the current element's symbology ("all" actions).
std::unique_ptr<PQLIB_SYMBOLOGYFEATURE, void (*)(PQLIB_SYMBOLOGYFEATURE*)> currentAsFeature() {
    CONFORM_STATE& s = conformState_state();
    PQLIB_SYMBOLOGYFEATURE* f = featureDefine_featureFromSymbology(s.symbology.get(), drawingScaleForFeatures(s.model));
    // Flagged temporary; the deleter frees it when the pointer goes out of scope. The pointer is
    // null when the feature cannot be built, and callers check for that.
    if (f) f->flags |= FEATURE_FLAG_TEMPORARY;
    return {f, featureTree_free};
}


}  // namespace

// ---- Writing -------------------------------------------------------------------------------

int conform_validateWrittenElm(HostModelRef* model, uint32_t filePos) {
    HostElmDescr d;
    std::string err;
    // The element is decoded and built again from its parts, so its sizes are recomputed.
    if (hostElmdscr_read(model, filePos, d, &err) != HOST_SUCCESS) return HOST_ERROR;
    HostElmNode node;
    if (hostElmdscr_decode(d.bytes.data(), d.bytes.size(), node, &err) != HOST_SUCCESS) return HOST_ERROR;
    std::vector<uint8_t> rebuilt;
    if (hostElmdscr_build(node, rebuilt, &err) != HOST_SUCCESS) return HOST_ERROR;
    // An element whose rebuilt bytes are identical is not written again.
    if (rebuilt == d.bytes) return HOST_SUCCESS;
    d.bytes = rebuilt;
    return hostElmdscr_rewrite(model, filePos, d, &err);
}

namespace {

// The write itself: the element, or a component inside its complex element.
int writeOnly(HostModelRef* model, uint32_t filePos, size_t offset, const PQLIB_SYMBOLOGYDIALOG* criteria,
              PQSYMB_WRITEOPTIONS* options) {
    // A whole element is written in place by the library writer.
    if (offset == 0) return pqSymbWrite_writeToElementAt(model, filePos, options, criteria);
    // A component: written on its own, put back into its complex element, and the whole element
    // rebuilt (sizes and ranges) and rewritten in one write.
    std::string err;
    // Nothing was written: the reason goes to the caller, who tells it.
    auto failed = [&](const std::string& why) {
        // The failure is reported through the options, as the library writer does, so callers
        // treat both paths the same.
        options->failure = why;
        options->done = false;
        return HOST_ERROR;
    };
    HostElmDescr whole;
    if (hostElmdscr_read(model, filePos, whole, &err) != HOST_SUCCESS) return failed(err);
    std::vector<HostElmComponent> records;
    if (hostElmdscr_records(whole.bytes.data(), whole.bytes.size(), records, &err) != HOST_SUCCESS) return failed(err);
    size_t index = 0;
    while (index < records.size() && records[index].offset != offset) ++index;
    if (index == records.size())
        return failed("the element at file position " + std::to_string(filePos) + " has no component at offset " +
                      std::to_string(offset));
    HostElmDescr part;
    part.filePos = filePos;
    part.model = model;
    if (hostElmdscr_readComponent(model, filePos, offset, part.bytes, &err) != HOST_SUCCESS) return failed(err);
    // A copy is kept to tell whether the write changed anything.
    std::vector<uint8_t> before = part.bytes;
    int rc = pqSymb_writeToElement(&part, options, criteria, model);
    // The writer's own failure is returned as it is, with the options already filled in by it.
    if (rc != HOST_SUCCESS) return rc;
    // An unchanged component needs no rebuild, and this still counts as success.
    if (part.bytes == before) return HOST_SUCCESS;
    HostElmNode tree, replacement;
    if (hostElmdscr_decode(whole.bytes.data(), whole.bytes.size(), tree, &err) != HOST_SUCCESS ||
        hostElmdscr_decode(part.bytes.data(), part.bytes.size(), replacement, &err) != HOST_SUCCESS)
        return failed(err);
    // The record index is used as the pre-order position in the decoded tree. It is copied because
    // nthNode uses up its argument.
    size_t walk = index;
    HostElmNode* target = nthNode(tree, walk);
    if (!target) return failed("the component at offset " + std::to_string(offset) + " cannot be found");
    *target = replacement;
    HostElmDescr rebuilt;
    // The whole element is built from the edited tree and rewritten in one write, so it is never
    // stored with the old sizes around the new component.
    if (hostElmdscr_build(tree, rebuilt.bytes, &err) != HOST_SUCCESS) return failed(err);
    if (hostElmdscr_rewrite(model, filePos, rebuilt, &err) != HOST_SUCCESS) return failed(err);
    return HOST_SUCCESS;
}

}  // namespace

int conformActions_writeElement(HostModelRef* model, uint32_t filePos, size_t offset, const PQLIB_SYMBOLOGYDIALOG* criteria,
                         PQSYMB_WRITEOPTIONS* options) {
    if (!model || !criteria || !options) return HOST_ERROR;
    // The undo mark comes before the write and the repairs, so they form one undo group.
    hostUndo_mark(hostModel_file(model));
    CONFORM_DIMLAYOUT layout;
    // The dimension's layout is taken before the write, only for a whole element and only when the
    // setting asks for it.
    if (gSettings.conform.iAttemptMultiLineDimRepair && offset == 0) layout = conformRepair_takeDimLayout(model, filePos);
    int rc = writeOnly(model, filePos, offset, criteria, options);
    // A write that did nothing (done false) returns without any repair.
    if (rc != HOST_SUCCESS || !options->done) return rc;
    // The repairs the user asked for follow the change, each one more whole write.
    std::string err;
    // A failed repair is reported but does not fail the change: the function still returns
    // HOST_SUCCESS.
    if (conformRepair_restoreDimLayout(model, filePos, layout, &err) != HOST_SUCCESS)
        hostMsg_error("The dimension's text layout could not be kept: " + err);
    // Tag values are fixed only for whole elements; a negative result is reported.
    if (gSettings.conform.iAutoFixTagValues && offset == 0 && conformRepair_fixTagValues(model, filePos, *criteria, &err) < 0)
        hostMsg_error("The element's tag values could not be set: " + err);
    return HOST_SUCCESS;
}

namespace {

// A drop after its undo mark: the parts as elements of their own, then the element deleted.  A
// write that fails takes back the parts written before it (the drop's undo group), so that a
// failed drop leaves the element as it was, without copies of its parts beside it.
int writePartsThenDelete(HostModelRef* model, uint32_t filePos, std::vector<HostElmNode>& parts, std::string& err) {
    size_t written = 0;
    for (HostElmNode& c : parts) {
        // Clearing the component flag makes each part a standalone element.
        c.info.bookkeeping &= static_cast<uint16_t>(~HOST_ELMFLAG_COMPONENT);
        HostElmDescr part;
        // Writing stops at the first part that cannot be built or appended.
        if (hostElmdscr_build(c, part.bytes, &err) != HOST_SUCCESS || hostElmdscr_append(model, part, &err) != HOST_SUCCESS)
            break;
        ++written;
    }
    // The element is deleted only after every part has been written.
    if (written == parts.size() && hostElmdscr_delete(model, filePos, &err) == HOST_SUCCESS) return HOST_SUCCESS;
    std::string undoErr;
    // Undo runs only when some part was written. It takes back the group begun by the caller's
    // mark, and its failure is added to err.
    if (written > 0 && hostUndo_undo(hostModel_file(model), &undoErr) != HOST_SUCCESS)
        err += "; the parts already written could not be taken back: " + undoErr;
    return HOST_ERROR;
}

}  // namespace

int conformActions_dropElement(HostModelRef* model, uint32_t filePos, std::string* error) {
    HostElmDescr d;
    std::string local;
    // err is the caller's string when one is given, otherwise a local one, so the code below
    // writes to err either way.
    std::string& err = error ? *error : local;
    if (hostElmdscr_read(model, filePos, d, &err) != HOST_SUCCESS) return HOST_ERROR;
    HostElmNode node;
    if (hostElmdscr_decode(d.bytes.data(), d.bytes.size(), node, &err) != HOST_SUCCESS) return HOST_ERROR;
    // An element without components is refused before any undo mark or write.
    if (node.components.empty()) {
        err = "the element at file position " + std::to_string(filePos) + " has no components to drop it to";
        return HOST_ERROR;
    }
    hostUndo_mark(hostModel_file(model));
    // The parts are written first: an interruption leaves the parts beside the element, never neither.
    return writePartsThenDelete(model, filePos, node.components, err);
}

int conformActions_dropSharedCell(HostModelRef* model, uint32_t filePos, bool toPrimitives, std::string* error) {
    HostElmDescr d;
    std::string local;
    std::string& err = error ? *error : local;
    if (hostElmdscr_read(model, filePos, d, &err) != HOST_SUCCESS) return HOST_ERROR;
    HostElmInfo instance;
    if (hostElm_decode(d.bytes.data(), d.bytes.size(), instance, &err) != HOST_SUCCESS) return HOST_ERROR;
    // Only shared cell instances are handled here.
    if (instance.type != HOST_ELM_SHAREDCELL) {
        err = "the element at file position " + std::to_string(filePos) + " is no shared cell";
        return HOST_ERROR;
    }
    // The definition is found by the instance's name; 0 means there is none.
    uint32_t defPos = hostCell_findSharedDefinition(model, instance.name);
    HostElmDescr defDescr;
    HostElmNode defNode;
    if (!defPos || hostElmdscr_read(model, defPos, defDescr, &err) != HOST_SUCCESS ||
        hostElmdscr_decode(defDescr.bytes.data(), defDescr.bytes.size(), defNode, &err) != HOST_SUCCESS) {
        // The read error is added only when a definition position was found.
        err = "the definition of shared cell '" + instance.name + "' cannot be read" + (defPos ? ": " + err : "");
        return HOST_ERROR;
    }
    // The definition placed as the instance is: a normal cell of the instance's name and placement.
    HostCellDef def;
    def.name = instance.name;
    def.is3d = hostModel_is3d(model);
    def.elements = defNode.components;
    HostElmNode cell;
    // The cell is built from the definition's elements with the instance's origin, scale and
    // angles[2].
    if (hostCell_buildInstance(def, instance.origin, instance.scale, instance.angles[2], def.is3d, cell, &err) !=
        HOST_SUCCESS)
        return HOST_ERROR;
    // The instance's level, colour, weight and style go onto the new cell's header.
    cell.info.level = instance.level;
    cell.info.colour = instance.colour;
    cell.info.weight = instance.weight;
    cell.info.style = instance.style;
    // The undo mark comes after every read, just before the first write.
    hostUndo_mark(hostModel_file(model));
    if (!toPrimitives) {
        // The instance is replaced in one write.
        HostElmDescr replacement;
        if (hostElmdscr_build(cell, replacement.bytes, &err) != HOST_SUCCESS ||
            hostElmdscr_rewrite(model, filePos, replacement, &err) != HOST_SUCCESS)
            return HOST_ERROR;
        return HOST_SUCCESS;
    }
    // To primitives: the built cell's components become elements of their own, then the instance
    // is deleted.
    return writePartsThenDelete(model, filePos, cell.components, err);
}

// The next shared-cell drop asks again.
void conformActions_resetDropPrompt() { g_dropSharedChoice = -1; }

// ---- Starting and moving on ----------------------------------------------------------------

int conformActions_startPass() {
    CONFORM_STATE& s = conformState_state();
    HostModelRef* model = hostModel_getActive();
    if (!model) {
        hostMsg_error("No design file is open");
        return HOST_ERROR;
    }
    // Pass state is reset, the message and global settings are cleared, and only then is the pass
    // started on the model.
    conform_initialise(nullptr);
    s.message.clear();
    conform_clearGlobalSettings();
    s.started = true;
    conform_start(model);
    std::string err;
    hostView_fit(hostView_current(), model, &err);
    // Without any scan type the pass is stopped at once and no search is made.
    if (!pqSymbTypes_anyScanType()) {
        errorMsg_logMessageExt("conform.noScanTypes",
                               "WARNING: No scan feature types defined.\n\nYou must scan for at least one type of "
                               "feature (e.g. Cells, Linear, Text, etc).",
                               ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
        conform_stop(true);
        return HOST_ERROR;
    }
    // Missing tables do not stop the pass; the message says so.
    if (!conformState_forest()) s.message = "No Features Are Currently Loaded";
    // A pass limited to a fence skips the model-wide checks.
    s.globalChecked = gSettings.conform.iClipFence != 0 && hostFence_isDefined();
    // Tracking starts before the first search, which runs from position 0 under the current level
    // filter.
    conformTrack_begin(model);
    conform_findNextError(nullptr, model, 0, s.levelFilter.c_str(), true);
    return HOST_SUCCESS;
}

int conformActions_actionIgnore() {
    CONFORM_STATE& s = conformState_state();
    // With no pass started and nothing to resume, Ignore starts a pass.
    if (!s.started && s.resumePosition == 0) return conformActions_startPass();
    if (noCurrent()) return refresh();
    // Passing a global error by does not count as an ignored element.
    if (s.globalError == ConformGlobalError::None) ++s.stats.ignored;
    return conformCommands_findNext();
}

int conformActions_actionIgnoreAll() {
    CONFORM_STATE& s = conformState_state();
    // With no current element, a global error is passed by as Ignore does; otherwise the dialog is
    // only refreshed.
    if (!conformState_hasCurrent()) return s.globalError != ConformGlobalError::None ? conformActions_actionIgnore() : refresh();
    PQLIB_SYMBOLOGYFEATURE* forest = conformState_forest();
    // Without tables there is no group to add to, so this acts as a plain Ignore.
    if (!forest) return conformActions_actionIgnore();
    // The pass's ignore group, made once, at the end of the first table.
    PQLIB_SYMBOLOGYFEATURE* group = s.ignoreGroup >= 0 ? feature_getById(forest, static_cast<uint32_t>(s.ignoreGroup)) : nullptr;
    // Ids change when the tables are renumbered: the group is known by its flags and name too.
    if (!group || !(group->flags & FEATURE_FLAG_GROUP) || !(group->flags & FEATURE_FLAG_FLAGGED) ||
        strncmp(group->symbology.name, "Ignore List ", 12) != 0) {
        group = featureTree_allocate();
        if (!group) return HOST_ERROR;
        std::time_t now = std::time(nullptr);
        char when[64];
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
        // The new group is named by the local time it was made.
        pqString_setField(group->symbology.name, std::string("Ignore List ") + when);
        group->flags = FEATURE_FLAG_GROUP | FEATURE_FLAG_FOLDEROPEN | FEATURE_FLAG_FLAGGED;
        feature_pasteChainByFeature(forest, group, forest, 0, true);
    }
    // A feature built from the current element's symbology goes into the group, flagged.
    PQLIB_SYMBOLOGYFEATURE* f = featureDefine_featureFromSymbology(s.symbology.get(), drawingScaleForFeatures(s.model));
    if (!f) return HOST_ERROR;
    f->flags |= FEATURE_FLAG_FLAGGED;
    feature_pasteChainByFeature(forest, f, group, 0, true);
    // The group's id is kept so the next Ignore All in the pass uses the same group.
    s.ignoreGroup = group->id;
    featureTree_noteChanged();
    ++s.stats.ignored;
    return conformCommands_findNext();
}

// ---- Fixes ---------------------------------------------------------------------------------

int conformActions_actionChange(int number) {
    CONFORM_STATE& s = conformState_state();
    // During a global error, Change applies one of the offered fixes. The number chooses among
    // s.fixes, not among the candidates.
    if (s.globalError != ConformGlobalError::None) {
        if (number > 0) s.selected = number - 1;
        if (s.selected < 0 || s.selected >= static_cast<int>(s.fixes.size())) return refresh();
        if (conformGlobal_applyGlobalFix(s.fixes[s.selected]) == HOST_SUCCESS) {
            std::string message = s.message;
            conform_clearGlobalSettings();
            // The fix's message is kept across the clearing of the global settings.
            s.message = message + kPressNext;
        }
        return refresh();
    }
    if (!conformState_hasCurrent()) return refresh();
    CONFORM_CANDIDATE* c = pickCandidate(number);
    if (!c) return refresh();
    PQLIB_SYMBOLOGYFEATURE* feature = c->feature;
    std::string name = fullName(feature);
    if (!confirmType(feature, s.symbology.get())) return refresh();
    auto criteria = std::make_unique<PQLIB_SYMBOLOGYDIALOG>();
    // Declined confirmations and by-ranges forms that return no criteria leave the element
    // unwritten.
    if (!criteriaToWrite(feature, criteria.get())) return refresh();
    ConformLog log("Conform Change Cmd.log");
    conformTrack_printf(log, "%s> User selected replacement feature '%s' for Change.\n", conformTrack_time().c_str(), name.c_str());
    HostElmDescr d;
    std::string err;
    uint64_t id = 0;
    // The element's id is read from the element or component at the current offset, for the log
    // only. It stays 0 when the element cannot be read.
    if (hostElmdscr_read(s.model, s.currentElement, d, &err) == HOST_SUCCESS && s.currentOffset < d.bytes.size())
        id = hostElm_get64(d.bytes.data() + s.currentOffset, HOST_ELM_OFS_ID);
    if (s.currentOffset)
        conformTrack_printf(log, "%s> Fixing a complex component at filepos: %d, offset %d, Elem ID: %ld\n",
                          conformTrack_time().c_str(), static_cast<int>(s.currentElement), static_cast<int>(s.currentOffset),
                          static_cast<long>(id));
    else
        conformTrack_printf(log, "%s> Fixing element at filepos: %d, Elem ID: %ld\n", conformTrack_time().c_str(),
                          static_cast<int>(s.currentElement), static_cast<long>(id));
    PQSYMB_WRITEOPTIONS options;
    // The symbology before the write is kept for tracking.
    std::string original = symbologyText(s.symbology.get());
    int rc = conformActions_writeElement(s.model, s.currentElement, s.currentOffset, criteria.get(), &options);
    if (rc != HOST_SUCCESS || !options.done) {
        conformTrack_printf(log, "%s> WARNING: Element was not written, modify failed.%s%s\n", conformTrack_time().c_str(),
                          options.failure.empty() ? "" : " ", options.failure.c_str());
        // The failure is shown here only when the write did not already show a message.
        if (!options.messageShown)
            errorMsg_logMessageExt("conform.rewriteFailed", pqSymbWrite_rewriteFailedText(s.model, options.failure),
                                   ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
        refresh();
        return HOST_ERROR;
    }
    auto after = std::make_unique<PQLIB_SYMBOLOGY>();
    // The element is re-read after the write so tracking records its new symbology.
    capture(s.model, s.currentElement, s.currentOffset, after.get());
    conform_trackEvent("Change", original, symbologyText(after.get()), name);
    ++s.stats.changed;
    // fixed lets go of the element; the next action moves the pass on.
    fixed(pqStringDynamic_format("Feature changed to:\n '%s'", name.c_str()) + kPressNext);
    return refresh();
}

int conformActions_actionChangeAll(int number) {
    CONFORM_STATE& s = conformState_state();
    if (!conformState_hasCurrent()) return refresh();
    CONFORM_CANDIDATE* c = pickCandidate(number);
    if (!c) return refresh();
    PQLIB_SYMBOLOGYFEATURE* feature = c->feature;
    std::string name = fullName(feature);
    if (!confirmType(feature, s.symbology.get())) return refresh();
    auto criteria = std::make_unique<PQLIB_SYMBOLOGYDIALOG>();
    if (!criteriaToWrite(feature, criteria.get())) return refresh();
    // The elements visited are those the current element's symbology finds, not those of the
    // chosen feature.
    auto like = currentAsFeature();
    if (!like) return HOST_ERROR;
    ConformLog log("Conform Change All Cmd.log");
    conformTrack_printf(log, "%s> User selected replacement feature '%s' for Change All.\n", conformTrack_time().c_str(),
                      name.c_str());
    ConformGetNextErrorS scan;
    conformScan_prepareScan(scan, s.model);
    auto record = std::make_unique<PQLIB_SYMBOLOGY>();
    // Visits per file position and offset, counting how often one place is met again.
    std::map<std::pair<uint32_t, size_t>, int> visits;
    uint32_t pos = 0;
    size_t offset = 0;
    int changed = 0, failed = 0;
    // The last file position is used to turn a position into a percentage for the status line.
    uint32_t last = hostElmdscr_lastPosition(s.model);
    int lastPercent = -1;
    bool stopped = false;
    while (!stopped) {
        uint32_t p = 0;
        size_t o = 0;
        bool aborted = false;
        if (!conformFind_byFeature(like.get(), s.model, pos, offset, &p, &o, false, &aborted)) break;
        // The search resumes at the element just found, not after it. An element changed in place
        // that still looks like the current one is therefore met again.
        pos = p;
        offset = o;
        // An element that cannot be captured is passed by, by searching one offset further on.
        if (!capture(s.model, p, o, record.get())) {
            offset = o + 1;
            continue;
        }
        uint64_t id = 0;
        {
            HostElmDescr d;
            std::string err;
            if (hostElmdscr_read(s.model, p, d, &err) == HOST_SUCCESS && o < d.bytes.size())
                id = hostElm_get64(d.bytes.data() + o, HOST_ELM_OFS_ID);
        }
        // Rewriting an element that already carries the feature would find it again for ever.
        if (featureMatch_matchWith(feature, record.get(), scan.inputs, s.model)) {
            conformTrack_printf(log,
                              "%s> Element at filepos %d, elmID %d also matches the replacement feature '%s'.Change "
                              "skipped to avoid infinite loop.\n",
                              conformTrack_time().c_str(), static_cast<int>(p), static_cast<int>(id), name.c_str());
            offset = o + 1;
            continue;
        }
        // The 11th visit to one place asks whether to go on. Yes passes that element by; any other
        // answer ends the loop.
        if (++visits[{p, o}] > 10) {
            std::string text = pqStringDynamic_format("WARNING: The element with ID: %lld at file position %d could not be corrected. "
                                      "Continue with 'Change All'?",
                                      static_cast<long long>(id), static_cast<int>(p));
            if (errorMsg_logMessageExt("conform.changeAllStuck", text, ErrorMsgBox::YesNo, ERRORMSG_ICON_WARNING, true) !=
                ERRORMSG_RESULT_YES)
                break;
            offset = o + 1;
            continue;
        }
        PQSYMB_WRITEOPTIONS options;
        // The writer is told it is part of Change All.
        options.changeAll = true;
        std::string original = symbologyText(record.get());
        conformTrack_printf(log, "%s> Fixing element at filepos: %d, Elem ID: %ld\n", conformTrack_time().c_str(),
                          static_cast<int>(p), static_cast<long>(id));
        int rc = conformActions_writeElement(s.model, p, o, criteria.get(), &options);
        // An abort during the write ends the loop without a further question.
        if (options.aborted) break;
        if (rc != HOST_SUCCESS || !options.done) {
            conformTrack_printf(log, "%s> WARNING: Element was not written, modify failed.%s%s\n", conformTrack_time().c_str(),
                              options.failure.empty() ? "" : " ", options.failure.c_str());
            ++failed;
            std::string why = options.failure.empty() ? "" : ": " + options.failure;
            if (errorMsg_logMessageExt("conform.changeAllWriteFailed",
                                       "WARNING: The element could not be rewritten" + why +
                                           ".\n\nContinue with 'Change All'?",
                                       ErrorMsgBox::YesNo, ERRORMSG_ICON_WARNING, true) != ERRORMSG_RESULT_YES)
                stopped = true;
            offset = o + 1;
            continue;
        }
        ++changed;
        ++s.stats.changed;
        capture(s.model, p, o, record.get());
        conform_trackEvent("Change", original, symbologyText(record.get()), name);
        // For example, position 5000 of 20000 shows 25%. A model whose last position is 0 shows
        // 100%. The status is written only when the percentage changes.
        int percent = last ? static_cast<int>(100.0 * p / last) : 100;
        if (percent != lastPercent) hostMsg_status(pqStringDynamic_format("Changing all matching elements... %d%%", percent));
        lastPercent = percent;
        // The element is looked at again: one that still matches is met again and counted.
    }
    std::string notChanged =
        failed ? pqStringDynamic_format("\n\n%d element%s could not be rewritten.", failed, failed == 1 ? "" : "s") : std::string();
    fixed(pqStringDynamic_format("%d element%s changed to:\n '%s'", changed, changed == 1 ? "" : "s", name.c_str()) + notChanged +
          kPressNext);
    int rc = refresh();
    // Any failed write makes the action return an error, after the summary has been shown.
    return failed ? HOST_ERROR : rc;
}

namespace {

// A drop or delete of the current element done: tracked, counted, and the element let go.
int removedCurrent(const char* action, const std::string& original, int& count, const char* message) {
    // The count is one of the pass's statistics, passed by reference.
    conform_trackEvent(action, original, "", "");
    ++count;
    fixed(std::string(message) + kPressNext);
    return refresh();
}

// The question before Drop all and Delete all; true for Yes.
bool confirmAll(const char* id, const char* verb, const std::string& symbology) {
    // The same text serves delete and drop; only the verb differs.
    std::string text = std::string("WARNING: This will ") + verb +
                       " all elements in the design file that match the symbology:\n'" + symbology +
                       "'\n\nAre you sure you wish to " + verb + " all of these elements?";
    return errorMsg_logMessageExt(id, text, ErrorMsgBox::YesNo, ERRORMSG_ICON_WARNING, false) == ERRORMSG_RESULT_YES;
}

// Every element of the model like the current one (whole elements, in file order) handed to act,
// which returns 1 when it acted, 0 to pass the element by and -1 to stop.  The count acted on.
int forEachLikeCurrent(const std::function<int(uint32_t filePos)>& act) {
    CONFORM_STATE& s = conformState_state();
    auto like = currentAsFeature();
    if (!like) return 0;
    int count = 0;
    uint32_t pos = 0;
    for (;;) {
        uint32_t p = 0;
        size_t o = 0;
        bool aborted = false;
        // The search always starts at offset 0 of the resume position.
        if (!conformFind_byFeature(like.get(), s.model, pos, 0, &p, &o, false, &aborted)) break;
        // The search resumes just after the element found, so each element is met once, even after
        // it has been changed or removed.
        pos = p + 1;
        if (o != 0) continue;  // components of other elements are left to them
        // A negative result stops the walk and is not added to the count.
        int rc = act(p);
        if (rc < 0) break;
        count += rc;
    }
    return count;
}

}  // namespace

int conformActions_actionDelete() {
    CONFORM_STATE& s = conformState_state();
    if (!conformState_hasCurrent()) return refresh();
    std::string original = symbologyText(s.symbology.get());
    // A component cannot be deleted alone. When the user agrees, its complex element is dropped
    // instead, and that counts as a drop.
    if (s.currentOffset) {
        if (errorMsg_logMessageExt("conform.deleteComponent",
                                   "WARNING: This element is a component of a complex header. The complex header must be "
                                   "dropped before the element can be deleted.\n\nDo you wish to drop the complex "
                                   "element now?",
                                   ErrorMsgBox::YesNo, ERRORMSG_ICON_WARNING, false) != ERRORMSG_RESULT_YES)
            return refresh();
        std::string err;
        if (conformActions_dropElement(s.model, s.currentElement, &err) != HOST_SUCCESS) {
            errorMsg_logMessageExt("conform.dropFailed", "ERROR: Couldn't drop element.\n\n" + err, ErrorMsgBox::Error,
                                   ERRORMSG_ICON_CRITICAL, true);
            refresh();
            return HOST_ERROR;
        }
        return removedCurrent("Drop", original, s.stats.dropped, "Feature dropped:");
    }
    std::string err;
    // Undo mark before the delete, so the delete can be undone on its own.
    hostUndo_mark(hostModel_file(s.model));
    if (hostElmdscr_delete(s.model, s.currentElement, &err) != HOST_SUCCESS) {
        errorMsg_logMessageExt("conform.deleteFailed", "ERROR: Couldn't delete element.\n\n" + err, ErrorMsgBox::Error,
                               ERRORMSG_ICON_CRITICAL, true);
        refresh();
        return HOST_ERROR;
    }
    return removedCurrent("Delete", original, s.stats.deleted, "Feature deleted:");
}

int conformActions_actionDeleteAll() {
    CONFORM_STATE& s = conformState_state();
    if (!conformState_hasCurrent()) return refresh();
    if (s.currentOffset) {
        errorMsg_logMessageExt("conform.deleteAllComponent",
                               "WARNING: This element is a component of a complex header. The 'Delete All' command does "
                               "not support complex headers, you must delete each one individually.",
                               ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
        return refresh();
    }
    std::string symbology = symbologyText(s.symbology.get());
    if (!confirmAll("conform.deleteAll", "delete", symbology)) return refresh();
    // One undo mark covers every delete of the walk.
    hostUndo_mark(hostModel_file(s.model));
    int done = 0;
    bool failed = false;
    int deleted = forEachLikeCurrent([&](uint32_t pos) {
        std::string err;
        if (hostElmdscr_delete(s.model, pos, &err) != HOST_SUCCESS) {
            errorMsg_logMessageExt("conform.deleteAllFailed",
                                   "ERROR: Couldn't delete element.\n\n" + err + "\n\nAborting 'Delete All'.",
                                   ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true);
            failed = true;
            // The first failed delete ends the walk; the elements already deleted stay deleted.
            return -1;
        }
        conform_trackEvent("Delete", symbology, "", "");
        ++s.stats.deleted;
        hostMsg_status(pqStringDynamic_format("Delete All (%d)", ++done));
        return 1;
    });
    fixed(deleted == 1 ? pqStringDynamic_format("%d element deleted:", deleted) + kPressNext : pqStringDynamic_format("%d elements deleted.", deleted));
    int rc = refresh();
    return failed ? HOST_ERROR : rc;
}

int conformActions_actionDrop() {
    CONFORM_STATE& s = conformState_state();
    if (!conformState_hasCurrent()) return refresh();
    uint32_t pos = s.currentElement;
    HostElmDescr d;
    std::string err;
    // The element may have gone since it was shown (another command, an undo).
    auto dropFailed = [&]() {
        errorMsg_logMessageExt("conform.dropFailed", "ERROR: Couldn't drop element.\n\n" + err, ErrorMsgBox::Error,
                               ERRORMSG_ICON_CRITICAL, true);
        refresh();
        return HOST_ERROR;
    };
    if (hostElmdscr_read(s.model, pos, d, &err) != HOST_SUCCESS) return dropFailed();
    // The element's type is read from its header word, masked with 0x7F.
    int type = hostElm_get16(d.bytes.data(), HOST_ELM_OFS_TYPE) & 0x7F;
    int rc = HOST_ERROR;
    if (type == HOST_ELM_SHAREDCELL) {
        // A remembered choice is used without asking; -1 means ask.
        int how = g_dropSharedChoice;
        if (how < 0) {
            bool remember = false;
            how = hostUi_radioChoice("conform.dropShared", "Drop Shared Cell?",
                                     "This element is a shared cell instance (type 35). How would you like to drop it?",
                                     {"Drop to a Normal Cell (type 2)", "Drop to primitive element components"}, 0,
                                     "Do not show me again.", &remember);
            // A cancelled question leaves the element as it is.
            if (how < 0) return refresh();
            // The choice is remembered until conformActions_resetDropPrompt.
            if (remember) g_dropSharedChoice = how;
        }
        // Choice 1 drops to primitive elements; choice 0 replaces the instance with a normal cell.
        rc = conformActions_dropSharedCell(s.model, pos, how == 1, &err);
    } else if (!hostElm_isComplexType(type)) {
        hostMsg_error("Only cells and other complex elements can be dropped");
        return refresh();
    } else {
        rc = conformActions_dropElement(s.model, pos, &err);
    }
    if (rc != HOST_SUCCESS) return dropFailed();
    return removedCurrent("Drop", symbologyText(s.symbology.get()), s.stats.dropped, "Feature dropped:");
}

int conformActions_actionDropAll() {
    CONFORM_STATE& s = conformState_state();
    if (!conformState_hasCurrent()) return refresh();
    std::string symbology = symbologyText(s.symbology.get());
    if (!confirmAll("conform.dropAll", "drop", symbology)) return refresh();
    int done = 0, failed = 0;
    std::string firstFailure;  // the first element that could not be dropped, and why
    // No undo mark is set here: each drop sets its own inside conformActions_dropElement.
    int dropped = forEachLikeCurrent([&](uint32_t pos) {
        HostElmDescr d;
        std::string err;
        int type = hostElmdscr_read(s.model, pos, d, &err) == HOST_SUCCESS
                       ? hostElm_get16(d.bytes.data(), HOST_ELM_OFS_TYPE) & 0x7F
                       : -1;
        // Simple elements are passed by without being counted as failures.
        if (type >= 0 && !hostElm_isComplexType(type)) return 0;  // nothing to drop
        // An unreadable element counts as a failure, like a failed drop.
        if (type < 0 || conformActions_dropElement(s.model, pos, &err) != HOST_SUCCESS) {
            // The others are still dropped; what failed is told once they are done.
            if (!failed++) firstFailure = "file position " + std::to_string(pos) + ": " + err;
            return 0;
        }
        conform_trackEvent("Drop", symbology, "", "");
        ++s.stats.dropped;
        hostMsg_status(pqStringDynamic_format("Drop All (%d)", ++done));
        return 1;
    });
    std::string message = dropped == 1 ? std::string("1 element dropped:") : pqStringDynamic_format("%d elements dropped:", dropped);
    if (failed) {
        std::string count = failed == 1 ? std::string("1 element") : pqStringDynamic_format("%d elements", failed);
        errorMsg_logMessageExt("conform.dropAllFailed",
                               "ERROR: Couldn't drop " + count + " in 'Drop All'.\n\nThe first, at " + firstFailure,
                               ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true);
        message += "\n" + count + " could not be dropped.";
    }
    fixed(message + kPressNext);
    int rc = refresh();
    return failed ? HOST_ERROR : rc;
}

int conformActions_actionAdd() {
    CONFORM_STATE& s = conformState_state();
    if (!conformState_hasCurrent()) return refresh();
    PQLIB_SYMBOLOGYFEATURE* forest = conformState_forest();
    if (!forest) {
        hostMsg_error("No feature table is loaded to add the feature to");
        return refresh();
    }
    std::unique_ptr<PQLIB_SYMBOLOGYFEATURE, void (*)(PQLIB_SYMBOLOGYFEATURE*)> f(
        featureDefine_featureFromSymbology(s.symbology.get(), drawingScaleForFeatures(s.model)), featureTree_free);
    if (!f) return HOST_ERROR;
    // The new feature takes the model name of the element's file as its template.
    pqString_setField(f->symbology.modelTemplate, s.symbology->fileModelName);
    HostUiForm form;
    form.id = "conform.add";
    form.title = "Add Feature";
    form.text = "The new feature takes the element's symbology. Name it and choose its table.";
    HostUiField name{"name", "Name", HostUiFieldType::Text, f->symbology.name, {}};
    HostUiField description{"description", "Description", HostUiFieldType::Text, f->symbology.description, {}};
    // The table field defaults to the first table. Its choices are every table in the forest's
    // top-level chain.
    HostUiField table{"table", "Table", HostUiFieldType::Choice, forest->symbology.name, {}};
    for (PQLIB_SYMBOLOGYFEATURE* t = forest; t; t = t->next) table.choices.push_back(t->symbology.name);
    form.fields = {name, description, table};
    if (hostUi_form(form) != HostUiButton::OK) return refresh();
    std::string newName = hostUi_formField(form, "name")->value;
    // An empty name, or one holding a full stop, is refused and nothing is added.
    if (newName.empty() || newName.find('.') != std::string::npos) {
        hostMsg_error("'" + newName + "' is not a feature name: it must not be empty or hold a full stop");
        return refresh();
    }
    pqString_setField(f->symbology.name, newName);
    pqString_setField(f->symbology.description, hostUi_formField(form, "description")->value);
    // The user named the feature, so it no longer counts as automatically named.
    f->flags &= ~FEATURE_FLAG_AUTONAME;
    PQLIB_SYMBOLOGYFEATURE* target = forest;
    // The last table with the chosen name wins. A name that matches no table leaves the first
    // table.
    for (PQLIB_SYMBOLOGYFEATURE* t = forest; t; t = t->next)
        if (hostUi_formField(form, "table")->value == t->symbology.name) target = t;
    // Ownership passes to the tree on a successful paste. On failure the feature is freed here.
    PQLIB_SYMBOLOGYFEATURE* added = f.release();
    if (feature_pasteChainByFeature(forest, added, target, 0, true) != PQLIB_SUCCESS) {
        featureTree_free(added);
        return refresh();
    }
    featureTree_noteChanged();
    std::string full = fullName(added);
    ++s.stats.added;
    conform_trackEvent("Add", "", "", full);
    // Tables kept in a database may take the new feature at once; dictionary files are saved by
    // the table editor.
    bool exported = true;
    // Export is offered only for tables kept in a connected database, and only when the user says
    // yes.
    if (!ftmStorage_isFileStorage() && pqDB_isConnected() &&
        errorMsg_logMessageExt("conform.exportAdded", "Do you wish to export the added features to the database?",
                               ErrorMsgBox::YesNo, ERRORMSG_ICON_QUESTION, false) == ERRORMSG_RESULT_YES) {
        FEATURETABLE_INFO* info = featureTableInfo_findByName(ftmCheck_tableInfoList(), target->symbology.name);
        const USERS_PROFILE* user = usersCurrent_currentProfile();
        if (!info) {
            errorMsg_logMessageExt("conform.exportAddedFailed",
                                   std::string("ERROR: The feature table '") + target->symbology.name +
                                       "' was not loaded from the database, so the added feature was not exported.",
                                   ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true);
            exported = false;
        } else if (fileDict_exportTable(info, ftmCheck_forest(), user ? user->loginName : "",
                                        ftmStorage_getDisciplineName().c_str(), "") != PQLIB_SUCCESS) {
            exported = false;  // the export told why
        }
    }
    // Matches are shown again now that the tables hold the new feature.
    conform_showMatches();
    fixed(pqStringDynamic_format("Feature added to table:\n '%s'", full.c_str()) + kPressNext);
    int rc = refresh();
    return exported ? rc : HOST_ERROR;
}

// ---- Selection, view, information ----------------------------------------------------------

int conformActions_actionSelect() {
    CONFORM_STATE& s = conformState_state();
    if (!conformState_hasCurrent()) return refresh();
    if (s.currentOffset) {
        if (errorMsg_logMessageExt("conform.selectComponent",
                                   "WARNING: The selected element is a component of a complex element. In MicroStation, "
                                   "selecting a complex component will also select the parent element.\n\nDo you wish to "
                                   "continue?",
                                   ErrorMsgBox::YesNo, ERRORMSG_ICON_WARNING, true) != ERRORMSG_RESULT_YES)
            return refresh();
        // For a component, the position selected is that of the element as a whole, the one the
        // pass holds.
        hostSelect_add(s.model, s.currentElement);
        s.message = "One complex component element selected";
        return refresh();
    }
    hostSelect_add(s.model, s.currentElement);
    s.message = "One element selected.";
    return refresh();
}

int conformActions_actionSelectAll() {
    CONFORM_STATE& s = conformState_state();
    if (!conformState_hasCurrent()) return refresh();
    auto like = currentAsFeature();
    if (!like) return HOST_ERROR;
    int count = 0, components = 0;
    uint32_t pos = 0;
    size_t offset = 0;
    for (;;) {
        uint32_t p = 0;
        size_t o = 0;
        bool aborted = false;
        if (!conformFind_byFeature(like.get(), s.model, pos, offset, &p, &o, false, &aborted)) break;
        pos = p;
        // The search resumes one offset past each find, so every component of an element is met
        // and counted.
        offset = o + 1;
        // Elements already selected are not added twice.
        if (!hostSelect_contains(s.model, p)) hostSelect_add(s.model, p);
        (o ? components : count)++;
    }
    // When any component is found, the message gives only the component count.
    if (components)
        s.message = components == 1 ? std::string("One complex component element selected")
                                    : pqStringDynamic_format("%d complex component elements selected", components);
    else
        s.message = count == 1 ? std::string("One element selected.") : pqStringDynamic_format("%d elements selected", count);
    return refresh();
}

int conformActions_actionZoom() {
    CONFORM_STATE& s = conformState_state();
    std::string err;
    // A pass limited to the fence shows the fence.
    if (gSettings.conform.iClipFence && hostFence_isDefined()) {
        // A fence with fewer than three points gives no zoom.
        if (hostFence_points().size() < 3) {
            s.message = "Can not zoom to fence limits.";
            return refresh();
        }
        HostRange r;
        bool first = true;
        // The fence's bounding box in x and y, started from the first point.
        for (const HostPoint& p : hostFence_points()) {
            if (first) r.low = r.high = p;
            r.low.x = std::min(r.low.x, p.x);
            r.low.y = std::min(r.low.y, p.y);
            r.high.x = std::max(r.high.x, p.x);
            r.high.y = std::max(r.high.y, p.y);
            first = false;
        }
        hostView_zoomToRange(hostView_current(), r, &err);
        return refresh();
    }
    // Outside a fence pass, the unmatched current element is shown.
    if (conformState_hasCurrent()) conform_showUnmatched();
    return refresh();
}

int conformActions_actionShowDiffs(int number) {
    if (!conformState_hasCurrent()) return refresh();
    // Looking at another candidate's differences does not choose it: Change still writes the
    // candidate chosen before.
    CONFORM_STATE& s = conformState_state();
    // The selection is restored whatever pickCandidate did, so Change still writes the candidate
    // chosen before.
    const int chosen = s.selected;
    CONFORM_CANDIDATE* c = pickCandidate(number);
    s.selected = chosen;
    if (!c) return refresh();
    // The differences are printed to standard output, not to the dialog.
    std::cout << "Differences from '" << c->name << "':\n";
    std::vector<std::string> diffs = conformShow_candidateDifferences(*c);
    if (diffs.empty()) std::cout << "  (none: the element conforms to this feature)\n";
    for (const std::string& d : diffs) std::cout << "  " << d << "\n";
    std::cout << std::flush;
    return HOST_SUCCESS;
}

int conformActions_actionFindBorder() {
    CONFORM_STATE& s = conformState_state();
    // Outside a pass, the active model is used.
    HostModelRef* model = s.model ? s.model : hostModel_getActive();
    if (!model) {
        hostMsg_error("No design file is open");
        return HOST_ERROR;
    }
    std::vector<CONFORM_BORDERSHEET> sheets = conformBorder_sheets(model, gSettings.cfg.pBorderSheets);
    if (sheets.empty()) {
        errorMsg_logMessageExt("conform.noBorderSheets",
                               "No standard border sheets are defined (_KESTRALINE_BORDERSHEETS is empty).",
                               ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
        return refresh();
    }
    // The border dialog: every standard border sheet, those attached marked, the first of them chosen.
    std::vector<std::string> choices;
    int preset = -1;
    for (size_t i = 0; i < sheets.size(); ++i) {
        choices.push_back(sheets[i].entry + (sheets[i].attached ? " (attached)" : ""));
        // The first attached sheet is preset; otherwise the first sheet.
        if (sheets[i].attached && preset < 0) preset = static_cast<int>(i);
    }
    const char* placeKeyin = gSettings.cfg.pPlaceBorderKeyin;
    // The place-border entry comes after all the sheets, so its index equals the number of sheets.
    if (placeKeyin && *placeKeyin) choices.push_back("Place Border Command");
    int choice = hostUi_radioChoice("conform.borderSheets", "Border Sheets",
                                    "Choose a standard border sheet: an attached one shows its scan border shapes, "
                                    "another is attached.",
                                    choices, preset < 0 ? 0 : preset, nullptr, nullptr);
    if (choice < 0) return refresh();
    if (choice == static_cast<int>(sheets.size())) {
        CONFORM_GLOBALFIX place{"Place Border Command", CONFORM_FIX_PLACE_BORDER, placeKeyin, 0};
        // During a pass the key-in goes through the global-fix path; otherwise it is sent
        // directly.
        if (s.model) conformGlobal_applyGlobalFix(place);
        else if (hostKeyin_send(placeKeyin, false) == HOST_SUCCESS) s.message = "Place the border sheet in the model.";
        return refresh();
    }
    const CONFORM_BORDERSHEET& chosen = sheets[static_cast<size_t>(choice)];
    // An attached sheet that cannot be read is reported with its problem.
    if (chosen.attached && !chosen.sheet) {
        hostMsg_error("The border sheet '" + chosen.entry + "' is attached but cannot be read: " + chosen.problem);
        return refresh();
    }
    std::string attached;
    if (!chosen.attached) {
        if (conformGlobal_attachBorderSheet(model, chosen.entry) != HOST_SUCCESS) return refresh();
        // The message from attaching the sheet stays in front of the result below.
        attached = s.message + "\n\n";
    }
    // The scan shapes are marked unknown whatever the outcome below.
    s.scanShapesKnown = false;
    const char* plotShapes = gSettings.cfg.pBorderSheetsPlotShape;
    if (!plotShapes || !*plotShapes) {
        s.message = attached + "No scan shape feature is defined (_KESTRALINE_BORDERSHEETS_PLOT_SHAPE): the whole model is "
                               "scanned.";
        return refresh();
    }
    std::vector<CONFORM_BORDERSHAPE> shapes = conformBorder_findShapes(model, chosen.entry.c_str(), plotShapes);
    if (shapes.empty()) {
        errorMsg_logMessageExt("conform.noScanShapes",
                               "No scan border shapes were detected in the standard border sheet.\n\nMake sure the "
                               "correct border sheet is attached and that the administrator has defined the scan shape "
                               "feature correctly.",
                               ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
        return refresh();
    }
    std::string err;
    hostView_zoomToRange(hostView_current(), conformBorder_extent(shapes), &err);
    s.message = attached + (shapes.size() == 1 ? std::string("1 scan border shape") : pqStringDynamic_format("%d scan border shapes",
                                                                                             static_cast<int>(shapes.size()))) +
                " found in '" + shapes.front().sheet + "'.";
    return refresh();
}

int conformActions_actionCheckColourTable() {
    CONFORM_STATE& s = conformState_state();
    if (!s.model) s.model = hostModel_getActive();
    if (!s.model) {
        hostMsg_error("No design file is open");
        return HOST_ERROR;
    }
    if (conformGlobal_checkColourTable() == 0) s.message = "The active colour table is correct.";
    return refresh();
}

int conformActions_actionLevels(const std::string& filter) {
    CONFORM_STATE& s = conformState_state();
    std::string value = filter;
    // The prompt appears only when no filter was given. Cancelling it keeps the filter as it was.
    if (value.empty() &&
        hostUi_textPromptExt("conform.levels", "Levels", "Level names (patterns allowed) or level codes and ranges, "
                             "separated by commas; empty for every level.",
                             "Levels to conform", s.levelFilter, &value) != HOST_SUCCESS)
        return refresh();
    // Both "*" and "all" mean every level, stored as an empty filter.
    if (value == "*" || value == "all") value.clear();
    // The filter is kept to what the level list can hold, cut where a name ends.
    std::string clipped = pqString_copyN(value, 767);
    // When the filter is longer than 767 characters, it is cut back to its last comma so no name
    // is left half written. For example, "A,B,Cde" cut within "Cde" keeps "A,B". A cut filter
    // without a comma stays as cut.
    if (clipped.size() < value.size() && clipped.find(',') != std::string::npos) clipped.erase(clipped.rfind(','));
    s.levelFilter = clipped;
    // The filter applies from the next scan on: the element shown, the counts and the pass stay.
    s.message = s.levelFilter.empty() ? "Conforming every level." : "Conforming levels: " + s.levelFilter;
    return refresh();
}

int conformActions_actionMatch(bool single) {
    HostModelRef* model = hostModel_getActive();
    if (!model) {
        hostMsg_error("No design file is open");
        return HOST_ERROR;
    }
    hostPick_startPrimitive(single ? "Conform tool" : "Conform match", [model, single](const HostPoint& point, int view) {
        uint32_t pos = 0;
        std::string err;
        // The pick tolerance is scaled to units of resolution.
        if (hostPick_locate(model, point, hostPick_tolerance() * hostModel_info(model).uorPerMaster, view, &pos, &err) !=
                HOST_SUCCESS ||
            pos == 0) {
            hostMsg_status("Element not found");
            return;
        }
        // Picking ends only once an element is found; a miss leaves the tool active for another
        // try.
        hostPick_endPrimitive();
        CONFORM_STATE& s = conformState_state();
        s.model = model;
        ConformGetNextErrorS scan;
        conformScan_prepareScan(scan, model);
        auto record = std::make_unique<PQLIB_SYMBOLOGY>();
        // An element that cannot be captured ends the pick without changing the state.
        if (!capture(model, pos, 0, record.get())) return;
        PQLIB_SYMBOLOGYFEATURE* feature = conformScan_findFeature(record.get(), scan);
        conform_clearGlobalSettings();
        s.currentElement = pos;
        s.currentOffset = 0;
        s.complexHeader = 0;
        s.symbology = std::move(record);
        conform_showMatches();
        conform_showUnmatched();
        // The single-element tool lets go of an element that conforms, so there is nothing left
        // pending for it.
        if (feature && single) {
            s.message = "Element conforms to feature '" + fullName(feature) + "'.";
            s.currentElement = 0;
        } else if (feature) {
            s.message = "Element matches feature '" + fullName(feature) + "'.";
        }
        conformDialog_updateDialog(true);
    }, [] { hostPick_endPrimitive(); });
    hostMsg_prompt(single ? "Conform tool: identify the element" : "Identify the element to match");
    return HOST_SUCCESS;
}

int conformActions_actionScanArea(const std::string& area) {
    CONFORM_STATE& s = conformState_state();
    // The area name is compared in lower case. Fence and selection exclude each other, and "all"
    // and "model" clear both.
    const std::string a = hostText_lowered(area);
    if (a == "fence") {
        gSettings.conform.iClipFence = 1;
        gSettings.conform.iSelectionSet = 0;
    } else if (a == "selection") {
        gSettings.conform.iClipFence = 0;
        gSettings.conform.iSelectionSet = 1;
    } else if (a == "all" || a == "model") {
        gSettings.conform.iClipFence = 0;
        gSettings.conform.iSelectionSet = 0;
    } else {
        hostMsg_error("Scan area '" + area + "' is not one of: all, fence, selection");
        return HOST_ERROR;
    }
    s.message = "Scan area: " + std::string(gSettings.conform.iClipFence ? "fence" : gSettings.conform.iSelectionSet ? "selection" : "the whole model");
    return refresh();
}

