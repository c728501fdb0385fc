/*
 * Implements the drawing-scale keyins over one shared record in gSettings.tools. Each keyin takes
 * or derives a scale from typed text, the design file, the model's annotation scale or a border
 * reference. It stores the result through toolsDrawingScale_setScale or mainSettings_setText, then
 * calls refresh, which updates the dialog and writes a one-line summary to the status line. The
 * settings keyin first determines the scale for the active model, with prompting, then runs the
 * form in showDialog. There, OK validates each field before applying it. When savescale rejects
 * its argument, it returns right after the error message, without refreshing.
 */
#include "app/tools/toolsDrawingScaleCmd.h"

#include <cmath>
#include <cstdlib>

#include "app/ground/mainSettings.h"
#include "app/log/errorMsg.h"
#include "app/tools/dgnData.h"
#include "app/tools/toolsDrawingScale.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostNumber.h"
#include "host/hostText.h"
#include "host/hostUi.h"
#include "pqlib/pqStatus.h"

namespace {

// Every function here reads and changes this one record, so what one keyin stores is what the next
// one and the status line see.
auto& state() { return gSettings.tools.toolsDrawingScale; }

// Any source not listed, TOOLSDS_SOURCE_DGN included, reads as "design file".
const char* sourceName(int source) {
    switch (source) {
        case TOOLSDS_SOURCE_ANNOTATION: return "annotation scale";
        case TOOLSDS_SOURCE_BORDERREF: return "border sheet";
        case TOOLSDS_SOURCE_BORDERCELL: return "border cell";
        default: return "design file";
    }
}

// Shows the state on the status line, as the dialog would.
void refresh() {
    // The dialog is updated before the text is built. For example, cCurrentScale "50", a
    // border-sheet source and UseScale 0 give "Drawing scale 1 : 50 (border sheet, not applied)".
    toolsDrawingScale_refreshDialog();
    const auto& s = state();
    std::string text = "Drawing scale 1 : " + std::string(s.cCurrentScale) + " (" + sourceName(s.DrawingScaleSource) +
                       (s.UseScale ? "" : ", not applied") + ")";
    // The multi-scales are appended only when MultiScale is set and the stored text is non-empty,
    // tested by its first character.
    if (s.MultiScale && s.MultiScales[0]) text += ", multi-scales " + std::string(s.MultiScales);
    hostMsg_status(text);
}

// A scale typed by the user: a positive number, or "1:N" / "1 : N".
bool readScale(const std::string& text, double& value) {
    // For "1 : 250", the part before the colon trims to "1" and the part after it trims to "250",
    // which is then read as the number.
    std::string t = hostText_trim(text);
    size_t colon = t.find(':');
    if (colon != std::string::npos) {
        // A left side that is not exactly "1" after trimming is rejected, so "2:100" and "1.0:100"
        // both fail.
        if (hostText_trim(t.substr(0, colon)) != "1") return false;
        t = hostText_trim(t.substr(colon + 1));
    }
    if (t.empty()) return false;
    // The count returned by hostNumber_readPrefix must cover the whole text, so "250m" fails.
    // Infinite, NaN, zero and negative values fail too; for example, "1:0" reads 0 and is
    // rejected.
    return hostNumber_readPrefix(t, &value) == t.size() && std::isfinite(value) && value > 0;
}

// Shows the text exactly as typed, in an error box, for input that readScale rejected.
void badScale(const std::string& text) {
    errorMsg_logMessageExt("drawingScale.badScale",
                           "The drawing scale '" + text + "' is not a positive number.", ErrorMsgBox::Error,
                           ERRORMSG_ICON_CRITICAL, true);
}

// Used for text that parses as a positive number but fails toolsDrawingScale_isValidScale.
void tooLarge(const std::string& text) {
    errorMsg_logMessageExt("drawingScale.tooLarge", "The drawing scale '" + text + "' is too large.",
                           ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true);
}

// Starts from the stored scale and multi-scales and lets toolsDrawingScale_get replace them for
// the active model, asking the user only when prompt is true. It writes the multi-scales back
// before setting the scale. The scale is set with false as the second argument, while the keyins
// pass true.
void determineActive(bool prompt) {
    auto& s = state();
    double scale = s.ActiveScale;
    std::string multi = s.MultiScales;
    toolsDrawingScale_get(&scale, &multi, gSettings.cfg.pBorderSheets, prompt, hostModel_getActive());
    mainSettings_setText(s.MultiScales, multi);
    toolsDrawingScale_setScale(scale, false);
}

void showDialog() {
    auto& s = state();
    HostUiForm form;
    form.id = "drawingScale";
    form.title = "Drawing Scale";
    std::string list;
    // One line per standard scale from the units file. The value is added in brackets only when it
    // differs from the name: name "50" with value "50" gives "1 : 50", and name "A" with value "2"
    // gives "1 : A  (2)".
    for (const auto& row : toolsDrawingScale_readFromUnitsFile()) {
        list += std::string(list.empty() ? "" : "\n") + "1 : " + row.name +
                (row.name == row.value ? "" : "  (" + row.value + ")");
    }
    form.text = "Standard scales:\n" + list;
    form.fields.push_back({"useScale", "Use drawing scale", HostUiFieldType::Toggle, s.UseScale ? "1" : "0", {}});
    form.fields.push_back({"scale", "Active scale 1 :", HostUiFieldType::Text, s.cActiveScale, {}});
    // While the menu is collapsed this field is absent, so the lookup after OK finds nothing and
    // the multi-scales stay as they were.
    if (s.ExpandedMenu)
        form.fields.push_back({"multiScales", "Multi-scales", HostUiFieldType::Text, s.MultiScales, {}});
    // Fields are applied only on OK. Any other button leaves the record unchanged, and
    // toolsDrawingScale_closeDialog runs in both cases.
    if (hostUi_form(form) == HostUiButton::OK) {
        if (auto* f = hostUi_formField(form, "useScale")) s.UseScale = f->value == "1" ? 1 : 0;
        if (auto* f = hostUi_formField(form, "scale")) {
            double value;
            // Scale text left as shown is skipped, so pressing OK without editing it never re-runs
            // validation or setScale.
            if (f->value != s.cActiveScale) {
                if (!readScale(f->value, value)) badScale(f->value);
                else if (!toolsDrawingScale_isValidScale(value)) tooLarge(f->value);
                else toolsDrawingScale_setScale(value, true);
            }
        }
        // The typed list is normalised by toolsDrawingScale_formatMultiscales against the active
        // scale and the allowed values. An empty result clears the stored list and turns
        // MultiScale off.
        if (auto* f = hostUi_formField(form, "multiScales")) {
            std::string out;
            toolsDrawingScale_formatMultiscales(out, f->value, s.ActiveScale, true, true,
                                                toolsDrawingScale_allowedValues());
            mainSettings_setText(s.MultiScales, out);
            s.MultiScale = out.empty() ? 0 : 1;
        }
    }
    toolsDrawingScale_closeDialog();
}

}  // namespace

// The scale is determined with prompting before the form opens, so the form starts from the active
// model's scale; refresh then shows whatever the form applied.
void cmd_kestraline_settings_drawingscale(const std::string&) {
    determineActive(true);
    showDialog();
    refresh();
}

// With no argument, the stored active scale is saved. An argument must pass readScale, and either
// value must pass isValidScale.
void cmd_kestraline_tools_drawingscale_savescale(const std::string& unparsed) {
    std::string arg = hostText_trim(unparsed);
    double value = state().ActiveScale;
    if (!arg.empty() && !readScale(arg, value)) return badScale(arg);
    if (!toolsDrawingScale_isValidScale(value)) return tooLarge(arg);
    // A failed save is reported but still followed by refresh.
    if (toolsDrawingScale_save(value) != PQLIB_SUCCESS)
        errorMsg_logMessageExt("drawingScale.saveFailed", "The drawing scale could not be saved in the design file.",
                               ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true);
    refresh();
}

void cmd_kestraline_tools_drawingscale_deletescale(const std::string&) {
    toolsDrawingScale_deleteScale();
    refresh();
}

// With no argument, the stored multi-scales are used. The text is formatted before saving; when
// nothing remains, or the save fails, the same message is shown.
void cmd_kestraline_tools_drawingscale_savemultiscale(const std::string& unparsed) {
    auto& s = state();
    std::string text = hostText_trim(unparsed);
    if (text.empty()) text = s.MultiScales;
    if (!text.empty()) {
        std::string out;
        toolsDrawingScale_formatMultiscales(out, text, s.ActiveScale, true, true, toolsDrawingScale_allowedValues());
        text = out;
    }
    if (text.empty() || toolsDrawingScale_saveMultiScale(text) != PQLIB_SUCCESS)
        errorMsg_logMessageExt("drawingScale.saveMultiFailed",
                               "The multi-scales could not be saved in the design file: there are no valid scales.",
                               ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true);
    refresh();
}

void cmd_kestraline_tools_drawingscale_deletemultiscale(const std::string&) {
    toolsDrawingscale_deleteMultiscale();
    refresh();
}

void cmd_kestraline_tools_drawingscale_fromdgn(const std::string&) {
    auto& s = state();
    double saved = 0;
    // Only a successful read with a positive scale switches the source to the design file and
    // applies it. Otherwise ScaleFromDgn becomes 0 and the active scale is left as it was.
    if (dgnData_readDrawingScaleFromDGN(&saved, hostModel_getActive()) == PQLIB_SUCCESS && saved > 0) {
        s.ScaleFromDgn = saved;
        s.DrawingScaleSource = TOOLSDS_SOURCE_DGN;
        toolsDrawingScale_setScale(saved, true);
    } else {
        s.ScaleFromDgn = 0;
    }
    refresh();
}

void cmd_kestraline_tools_drawingscale_fromanns(const std::string&) {
    auto& s = state();
    HostModelRef* model = hostModel_getActive();
    double anns = 0;
    if (model) {
        const HostModelInfo& info = hostModel_info(model);
        // The annotation scale counts when the model has annotation scale on, or the configuration
        // locks the drawing scale to it, and the value is positive. With no active model,
        // ScaleFromAnnS becomes 0 and nothing else changes.
        if ((info.annotationScaleOn || gSettings.cfg.bDrawingScaleAnnoLock) && info.annotationScale > 0)
            anns = info.annotationScale;
    }
    s.ScaleFromAnnS = anns;
    if (anns > 0) {
        s.DrawingScaleSource = TOOLSDS_SOURCE_ANNOTATION;
        toolsDrawingScale_setScale(anns, true);
    }
    refresh();
}

void cmd_kestraline_tools_drawingscale_fromref(const std::string&) {
    auto& s = state();
    HostModelRef* model = hostModel_getActive();
    std::string saved;
    // The design file's multi-scales are re-read first and cleared when there is no model or the
    // read fails.
    if (model && dgnData_readMultiScaleFromDGN(&saved, model) == PQLIB_SUCCESS)
        mainSettings_setText(s.MultiScalesFromDgn, saved);
    else
        mainSettings_setText(s.MultiScalesFromDgn, "");
    double scale = 0;
    std::string multi;
    // MultiScalesFromRef is always overwritten, but the active scale and the source change only
    // when the reader returns a positive count.
    int found = toolsDrawingScale_readBorderRef(&scale, &multi, gSettings.cfg.pBorderSheets, model);
    mainSettings_setText(s.MultiScalesFromRef, multi);
    s.ScaleFromRef = found > 0 ? scale : 0;
    if (found > 0) {
        s.DrawingScaleSource = TOOLSDS_SOURCE_BORDERREF;
        toolsDrawingScale_setScale(scale, true);
    }
    refresh();
}

// These two keyins only refresh; they change no state.
void cmd_kestraline_tools_drawingscale_fromcell(const std::string&) { refresh(); }
void cmd_kestraline_tools_drawingscale_multifromcell(const std::string&) { refresh(); }

void cmd_kestraline_tools_drawingscale_multifromdgn(const std::string&) {
    auto& s = state();
    std::string saved;
    // A failed read keeps the earlier MultiScalesFromDgn, which is still copied into MultiScales;
    // the source is set to the design file either way.
    if (dgnData_readMultiScaleFromDGN(&saved, hostModel_getActive()) == PQLIB_SUCCESS)
        mainSettings_setText(s.MultiScalesFromDgn, saved);
    mainSettings_setText(s.MultiScales, s.MultiScalesFromDgn);
    s.MultiScale = s.MultiScales[0] ? 1 : 0;
    s.MultiScaleSource = TOOLSDS_SOURCE_DGN;
    refresh();
}

void cmd_kestraline_tools_drawingscale_multifromref(const std::string&) {
    auto& s = state();
    double scale = 0;
    std::string multi;
    int found = toolsDrawingScale_readBorderRef(&scale, &multi, gSettings.cfg.pBorderSheets, hostModel_getActive());
    mainSettings_setText(s.MultiScalesFromRef, multi);
    if (found > 0) s.ScaleFromRef = scale;
    // A border reference with a scale but no multi-scale list makes that scale alone the list,
    // written with two more decimals than the host uses. When nothing is found, the list is
    // emptied and MultiScale turns off.
    if (multi.empty() && found > 0) {
        multi = hostNumber_fixed(scale, toolsDrawingScale_hostDecimals() + 2);
    }
    mainSettings_setText(s.MultiScales, multi);
    s.MultiScale = multi.empty() ? 0 : 1;
    s.MultiScaleSource = TOOLSDS_SOURCE_BORDERREF;
    refresh();
}

void cmd_kestraline_tools_drawingscale_expanddown(const std::string&) {
    // Only the flag changes here; the multi-scales field appears the next time showDialog builds
    // the form.
    state().ExpandedMenu = 1;
    refresh();
}

void cmd_kestraline_tools_drawingscale_shrinkup(const std::string&) {
    state().ExpandedMenu = 0;
    refresh();
}
