/*
 * Replaces a cell element with a new instance of the cell the feature names, when the cell's name,
 * scale, definition, levels or library differ. The definition is searched for in the file's
 * libraries plus the feature's library, or, if the user agrees, in a library they pick. The
 * instance is built at the old origin and rotation, its levels are mapped, and the old cell's
 * enter-data fields are copied, placed as separate texts or dropped. The caller's node is
 * overwritten only at the end, and it keeps the old header's id, symbology, properties and
 * linkages.
 */
#include "app/conform/pqSymbWriteCell.h"

#include <string>
#include <vector>

#include "app/conform/pqSymbWriteSupport.h"
#include "host/hostCell.h"
#include "host/hostCfg.h"
#include "host/hostModel.h"
#include "host/hostStatus.h"
#include "host/hostUi.h"
#include "pqlib/pqStringDynamic.h"

namespace {

// A data field: the text record that holds it and the field.
struct Field {
    // Points into a node of the collected tree, so that tree must not be restructured while fields
    // are in use.
    HostElmNode* text;
    size_t index;
};

// Collects fields depth first, a node's own fields before its components' fields, so the fields of
// the old and new cells pair up in the same order.
void collectFields(HostElmNode& node, std::vector<Field>& out) {
    for (size_t i = 0; i < node.info.edfs.size(); ++i) out.push_back({&node, i});
    for (HostElmNode& c : node.components) collectFields(c, out);
}

std::string fieldValue(const Field& f) {
    const HostEdf& e = f.text->info.edfs[f.index];
    // A field starting past the end of the text gives an empty value, and substr cuts a length
    // that runs past the end.
    return e.start < f.text->info.text.size() ? f.text->info.text.substr(e.start, e.length) : "";
}

// Writes a value into a field, padded or cut to the field's length.
void setFieldValue(const Field& f, std::string value) {
    const HostEdf& e = f.text->info.edfs[f.index];
    // Padding with spaces or cutting keeps the text length. A 3-character field given "ABCDE" gets
    // "ABC"; given "A", it gets "A" and two spaces.
    value.resize(e.length, ' ');
    f.text->info.text.replace(e.start, e.length, value);
}

// Any of these characters makes the feature's cell name a pattern, and the element's own name is
// then used instead.
bool hasWildcard(const std::string& s) { return s.find_first_of("*?[|") != std::string::npos; }

// Places the non-blank fields of the old cell as separate text elements of the model.  HOST_ERROR
// with the reason in *err when one cannot be written.
int placeSeparately(const std::vector<Field>& fields, HostModelRef* model, std::string* err) {
    for (const Field& f : fields) {
        std::string value = fieldValue(f);
        // Empty fields and fields holding only spaces are not placed.
        if (value.find_first_not_of(' ') == std::string::npos) continue;
        HostElmNode text;
        // Each text copies the field's text record, then keeps only the field's value. It drops
        // its fields, its linkages and its component flag, so it stands alone in the model.
        text.info = f.text->info;
        text.info.text = value;
        text.info.edfs.clear();
        text.info.bookkeeping &= static_cast<uint16_t>(~HOST_ELMFLAG_COMPONENT);
        text.info.linkages.clear();
        HostElmDescr d;
        // The first failure stops the loop, and texts already appended stay in the model.
        if (hostElmdscr_build(text, d.bytes, err) != HOST_SUCCESS || hostElmdscr_append(model, d, err) != HOST_SUCCESS)
            return HOST_ERROR;
    }
    return HOST_SUCCESS;
}

// The old cell's fields could not all be placed: the cell is not replaced, so that they stay in it.
int fieldsNotPlaced(PQSYMB_WRITEOPTIONS* o, const std::string& why) {
    // The reason is kept in failure, and the returned HOST_ERROR makes the caller leave the cell
    // unreplaced.
    o->failure = why;
    pqSymbWriteSupport_message(o, "conform.dataFieldsNotPlaced", ErrorMsgBox::Error,
                        "ERROR: The Data Fields of the original cell could not be placed as separate text elements: " +
                            why + "\n\nThe cell was not replaced.");
    return HOST_ERROR;
}

}  // namespace

int pqSymbWriteCell_cell(HostElmNode& node, const PQLIB_SYMBOLOGYDIALOG& f, const PQLIB_MATCHFLAGS& d, HostModelRef* model,
                     PQSYMB_WRITEOPTIONS* o) {
    // Scale counts as differing when any axis or the proportional flag does.
    bool scaleDiffers = d.matchScaleX || d.matchScaleY || d.matchScaleZ || d.matchProportionalScale;
    // With none of the cell flags set, the cell is left as it is and the write goes on.
    if (!d.matchCellName && !scaleDiffers && !d.matchCellDefinition && !d.matchCellLevels && !d.matchCellLibrary)
        return HOST_SUCCESS;
    HostDgnFile* file = hostModel_file(model);
    std::string name = f.sample.cellName[0] && !hasWildcard(f.sample.cellName) ? f.sample.cellName : node.info.name;
    HostCellDef def;
    std::string err;
    std::vector<std::string> extra;
    if (f.sample.cellLibrary[0]) extra.push_back(f.sample.cellLibrary);
    // The feature's library, when it names one, is added to the search.
    if (hostCell_find(file, name, def, &err, extra) != HOST_SUCCESS) {
        // With the cell-list variable undefined the write stops with an error. Otherwise the user
        // may browse for a library, if messages are allowed.
        if (!hostCfg_isDefined("MS_CELLLIST")) {
            pqSymbWriteSupport_message(
                o, "conform.cellMissing", ErrorMsgBox::Error,
                pqStringDynamic_format("ERROR: Couldn't find cell '%s'.\n\nCheck that the Workspace "
                                       "configuration variable $(MS_CELLLIST) has been defined correctly, "
                                       "and that this cell exists in one of the defined search libraries.",
                                       name.c_str()));
            return HOST_ERROR;
        }
        // When running unattended, a cell that cannot be found refuses the write.
        if (!o->showMessages) return HOST_ERROR;
        o->messageShown = true;
        HostUiButton b = hostUi_messageBoxExt(
            "conform.cellBrowse", HostUiKind::Warning, "Kestraline",
            pqStringDynamic_format(
                "WARNING: Couldn't find cell '%s' in any standard cell libraries.\n\nPress 'OK' to browse "
                "for it manually or 'Cancel' to choose another feature.",
                name.c_str()),
            HostUiButtons::OKCancel, HostUiButton::OK, nullptr, nullptr);
        std::string path;
        // Cancelling, a failed file pick, or a library without the cell each refuses the write.
        if (b != HostUiButton::OK ||
            hostUi_filePicker("conform.cellLibrary", "Cell Library", "*.kdgn,Cell Library [*.kdgn]", "", false, &path) != HOST_SUCCESS ||
            hostCell_read(path, name, def, &err) != HOST_SUCCESS)
            return HOST_ERROR;
    }
    // The old scale is kept unless a scale differs. Then each axis takes the feature's value, or 1
    // when that value is not positive.
    double scale[3] = {node.info.scale[0], node.info.scale[1], node.info.scale[2]};
    if (scaleDiffers) {
        scale[0] = f.sample.scaleX > 0 ? f.sample.scaleX : 1;
        scale[1] = f.sample.scaleY > 0 ? f.sample.scaleY : 1;
        scale[2] = f.sample.scaleZ > 0 ? f.sample.scaleZ : 1;
    }
    HostElmNode cell;
    // The instance takes the old origin and the rotation about the third axis, in the model's
    // dimensionality.
    if (hostCell_buildInstance(def, node.info.origin, scale, node.info.angles[2], hostModel_is3d(model), cell, &err) !=
        HOST_SUCCESS)
        return HOST_ERROR;
    // When running unattended, a failed level mapping refuses the write. With messages, the user
    // may go on with the instance's levels as they are.
    if (hostCell_mapLevels(file, def, cell, &err) != HOST_SUCCESS) {
        if (!o->showMessages) return HOST_ERROR;
        o->messageShown = true;
        bool yes = hostUi_question(
            "conform.cellLevels",
            pqStringDynamic_format(
                "WARNING: Could not set %s levels for cell '%s' on base level '%s' (ID = %d).\n\nThis "
                "probably means that one of the component levels does not exist.\n\n%s",
                "absolute", name.c_str(), f.sample.levelName.c_str(), static_cast<int>(node.info.level), err.c_str()) +
                "Do you wish to continue?",
            false);
        if (!yes) return HOST_ERROR;
    }
    // Enter-data fields of the old cell and the new.
    std::vector<Field> oldFields, newFields;
    collectFields(node, oldFields);
    collectFields(cell, newFields);
    // A choice is needed only when the old cell has fields and the counts differ; otherwise fields
    // are copied one for one.
    if (!oldFields.empty() && oldFields.size() != newFields.size()) {
        // Unattended, the choice is 2, which places and copies nothing. A negative choice from the
        // dialog refuses the write.
        int choice = 2;  // unattended: the old fields are dropped
        if (o->showMessages) {
            o->messageShown = true;
            std::string text = newFields.empty()
                                   ? pqStringDynamic_format(
                                         "WARNING: You are replacing a cell with %d Enter Data Fields with a cell that "
                                         "has none.\n\nHow do you wish to handle the existing Enter Data Fields?,",
                                         static_cast<int>(oldFields.size()))
                                   : pqStringDynamic_format(
                                         "WARNING: The cell you are replacing with has a different number of Enter "
                                         "Data Fields (%d) to the original cell (%d).\n\nHow do you wish to handle the "
                                         "existing Enter Data Fields?,",
                                         static_cast<int>(newFields.size()), static_cast<int>(oldFields.size()));
            choice = hostUi_radioChoice("conform.dataFields", "Data Field Options", text,
                                        {"Copy as many as possible to the new cell", "Ignore the existing Enter Data Fields",
                                         "Drop the existing Enter Data Fields"},
                                        0, nullptr, nullptr);
            if (choice < 0) return HOST_ERROR;
        }
        if (choice == 0) {
            // Copy: the first n old values fill the new fields in order. With 5 old and 3 new,
            // three are copied and the last two are placed as separate texts.
            size_t n = std::min(oldFields.size(), newFields.size());
            for (size_t i = 0; i < n; ++i) setFieldValue(newFields[i], fieldValue(oldFields[i]));
            std::vector<Field> rest(oldFields.begin() + static_cast<long>(n), oldFields.end());
            if (!rest.empty()) {
                pqSymbWriteSupport_message(o, "conform.dataFieldsSeparate", ErrorMsgBox::Information,
                                    "NOTE: Any non-blank Data Fields from the original cell will now be placed as separate "
                                    "text elements.\n\nThese elements can then be copy/pasted to the new cell's Data "
                                    "Fields as desired.");
                if (placeSeparately(rest, model, &err) != HOST_SUCCESS) return fieldsNotPlaced(o, err);
            }
        } else if (choice == 1) {
            // Ignore: every old field is placed as a separate text, and the new cell's fields keep
            // their own values.
            pqSymbWriteSupport_message(o, "conform.dataFieldsSeparate", ErrorMsgBox::Information,
                                "NOTE: Any non-blank Data Fields from the original cell will now be placed as separate "
                                "text elements.\n\nThese elements can then be copy/pasted to the new cell's Data Fields "
                                "as desired.");
            if (placeSeparately(oldFields, model, &err) != HOST_SUCCESS) return fieldsNotPlaced(o, err);
        }
    } else {
        // Equal counts pair the fields by position; with no old fields the loop does nothing.
        for (size_t i = 0; i < oldFields.size(); ++i) setFieldValue(newFields[i], fieldValue(oldFields[i]));
    }
    // The new header keeps the element's own id, properties and symbology (set after this).
    cell.info.id = node.info.id;
    cell.info.level = node.info.level;
    cell.info.colour = node.info.colour;
    cell.info.weight = node.info.weight;
    cell.info.style = node.info.style;
    cell.info.properties = node.info.properties;
    cell.info.graphicGroup = node.info.graphicGroup;
    cell.info.linkages = node.info.linkages;
    // The move replaces the caller's node, so the caller's reference to its header now sees the
    // new cell.
    node = std::move(cell);
    return HOST_SUCCESS;
}
