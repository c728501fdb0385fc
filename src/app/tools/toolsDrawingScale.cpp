/*
 * Works out, holds and saves the session's drawing scale and multi-scales, kept in
 * gSettings.tools.toolsDrawingScale. toolsDrawingScale_get reads a model's sources in a fixed
 * order (the saved record, a border-sheet reference, a border cell, the annotation scale) and
 * falls back to the default set by toolsDrawingScale_init. toolsDrawingScale_setScale rounds a
 * scale to the allowed decimals, stores it as both text and number, notes the session model and
 * publishes it as KESTRALINE_DRAWING_SCALE. The allowed values come from the host's scale
 * definitions when that is configured, else from the configured list. Reference events and the
 * dialog's close re-read the sources or queue prompts and commands, while matching for other
 * models reads their sources without touching the session state.
 */
#include "app/tools/toolsDrawingScale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "app/ground/mainCommandTable.h"
#include "app/ground/mainSettings.h"
#include "app/log/errorMsg.h"
#include "app/tools/dgnData.h"
#include "app/tools/tools.h"
#include "host/hostCfg.h"
#include "host/hostDgn.h"
#include "host/hostDgnProps.h"
#include "host/hostKeyin.h"
#include "host/hostKeyinQueue.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostNumber.h"
#include "host/hostRef.h"
#include "host/hostScaleDef.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "pqlib/pqDgnFile.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"
#include "pqlib/pqStringList.h"
#include "pqlib/pqStringMatch.h"

namespace {

constexpr const char* kNoBorderWarning =
    "WARNING: No standard border sheets are attached to the current design file. Please set the active drawing "
    "scale manually and save it to the design file.";

// The shared state that every function here reads and changes.
auto& state() { return gSettings.tools.toolsDrawingScale; }

// A scale with the decimals the host's settings ask for, never more than 20.
std::string formatScale(double value, int decimals) { return hostNumber_fixed(value, std::clamp(decimals, 0, 20)); }

// A whole text read as a number ("2.5", " 50 "); false for anything else.
bool parseScale(const std::string& text, double& value) {
    // Accepted only when the host's number reader consumes the whole trimmed text and gives a
    // finite value, so "2.5x" and "" are rejected.
    std::string t = hostText_trim(text);
    if (t.empty()) return false;
    return hostNumber_readPrefix(t, &value) == t.size() && std::isfinite(value);
}

// Digits after the decimal point of a number text, trailing zeros not counted.
int decimalsOf(const std::string& text) {
    std::string t = hostText_trim(text);
    size_t point = t.find('.');
    if (point == std::string::npos) return 0;
    // Example: in "2.500" the last non-zero is at index 2 and the point at 1, giving 1. "10.0"
    // ends its digits on the point and gives 0, as does "100", which has no point.
    size_t last = t.find_last_not_of('0');
    if (last == std::string::npos || last <= point) return 0;
    return static_cast<int>(last - point);
}

int decimalsOfValue(double v) {
    // The value is written with 10 decimals and its trailing zeros then dropped, so 2.25 gives 2;
    // digits beyond the tenth place are not counted.
    std::string t = formatScale(v, 10);
    return decimalsOf(t);
}

int maxDecimals(const std::vector<std::string>& values) {
    int d = 0;
    for (const auto& v : values) d = std::max(d, decimalsOf(v));
    return d;
}

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> out;
    // Split with the blank-and-tab and comma sets passed to pqStringAsList. An entry that fails to
    // read or comes back empty is dropped.
    int count = pqStringAsList_getCount(text, " \t", ",");
    for (int i = 0; i < count; ++i) {
        std::string e;
        if (pqStringAsList_getEntry(e, text, i, " \t", ",") == PQLIB_SUCCESS && !e.empty()) out.push_back(e);
    }
    return out;
}

// The configured list of values, brackets stripped.
std::vector<std::string> configuredValues() {
    const char* values = gSettings.cfg.pDrawingScaleValues;
    if (!values) return {};
    std::string v = hostText_trim(values);
    // One bracket at each end is removed, so "[1,2.5,5]" and "1,2.5,5" give the same list.
    if (!v.empty() && v.front() == '[') v.erase(0, 1);
    if (!v.empty() && v.back() == ']') v.pop_back();
    return splitList(v);
}

bool promptVariableOn() {
    std::string v;
    // The underscored name is tried first. Prompting is off only when neither name is set.
    if (hostCfg_getVariable("_KESTRALINE_PROMPT_DRAWINGSCALES", &v, true) != HOST_SUCCESS &&
        hostCfg_getVariable("KESTRALINE_PROMPT_DRAWINGSCALES", &v, true) != HOST_SUCCESS)
        return false;
    v = hostText_trim(v);
    // Once a name is set, prompting is on unless the trimmed value starts with '0'; an empty value
    // counts as on.
    return !(!v.empty() && v[0] == '0');
}

const char* borderSheets() { return gSettings.cfg.pBorderSheets; }

bool hasBorderSheets(const char* list) { return list && hostText_trim(list).size() > 0; }

bool withinTolerance(double a, double b, double percent) {
    // The first test accepts values equal up to a relative 1e-9, so a percent of 0 still matches
    // equal scales; otherwise the difference must lie within percent of b. Example: a = 101, b =
    // 100 and percent = 2 give 1 <= 2.
    if (std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b))) return true;
    return std::fabs(a - b) <= std::fabs(b * percent / 100.0);
}

double annotationScaleOf(HostModelRef* model) {
    if (!model) return 0;
    const HostModelInfo& info = hostModel_info(model);
    // The annotation scale counts only when the model turns it on or the configuration locks the
    // drawing scale to it. A result of 0 means there is no usable annotation scale.
    if (!info.annotationScaleOn && !gSettings.cfg.bDrawingScaleAnnoLock) return 0;
    return info.annotationScale > 0 && std::isfinite(info.annotationScale) ? info.annotationScale : 0;
}

// Opens the dialog by queueing its settings keyin with no argument.
void queueDialog() { hostKeyin_queueCommand(CMD_KESTRALINE_SETTINGS_DRAWINGSCALE, "", false); }

// The model whose scale the session's active scale is: the active model when the scale was
// last made active (by opening the file, the dialog or a keyin).  Matching uses the active
// scale only for that model; any other model is matched at its own scale.
struct SessionScale {
    bool set = false;
    std::string path;
    uint32_t modelId = 0;
};

SessionScale& sessionScale() {
    static SessionScale s;
    return s;
}

// Records the active model's file path and id, or clears the record when there is no active model.
// It is called whenever the active scale is set.
void noteSessionModel() {
    SessionScale& s = sessionScale();
    HostModelRef* model = hostModel_getActive();
    s.set = model != nullptr;
    s.path = model ? hostDgn_path(hostModel_file(model)) : std::string();
    s.modelId = model ? hostModel_info(model).id : 0;
}

bool isSessionModel(HostModelRef* model) {
    const SessionScale& s = sessionScale();
    // The model must still be the active one and match both its id and its file path, so a model
    // with the same id in another file does not count.
    return s.set && model && model == hostModel_getActive() && hostModel_info(model).id == s.modelId &&
           hostDgn_path(hostModel_file(model)) == s.path;
}


}  // namespace

// ---- allowed values --------------------------------------------------------------------------

bool toolsDrawingScale_isFree() {
    const auto& cfg = gSettings.cfg;
    // A setting of 1 forces the allowed list and 2 allows free entry; any other setting decides
    // from _KESTRALINE_DRAWINGSCALE_VALUES.
    if (cfg.iDrawingScaleUseDefault == 1) return false;
    if (cfg.iDrawingScaleUseDefault == 2) return true;
    std::string raw;
    if (hostCfg_getVariable("_KESTRALINE_DRAWINGSCALE_VALUES", &raw, true) != HOST_SUCCESS) return true;
    raw = hostText_trim(raw);
    // A value wrapped in double quotes is unwrapped and trimmed again first.
    if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') raw = hostText_trim(raw.substr(1, raw.size() - 2));
    // Free when the variable is missing, empty or starts with '['; any other text is treated as a
    // fixed list.
    return raw.empty() || raw.front() == '[';
}

std::vector<ToolsScaleRow> toolsDrawingScale_readFromUnitsFile() {
    std::vector<ToolsScaleRow> rows;
    // The host's definitions win when they are configured and readable. A read failure is logged,
    // and the configured list is then used as though the definitions were off.
    if (gSettings.cfg.bDrawingScaleUseHostScales) {
        std::vector<HostScaleDef> defs;
        std::string err;
        if (hostScaleDef_readForModel(hostModel_getActive(), defs, &err) == HOST_SUCCESS) {
            for (const auto& d : defs) rows.push_back({d.name, d.factorText});
        } else {
            hostMsg_log("Drawing scale: " + err);
        }
        if (!rows.empty()) return rows;
    }
    for (const auto& v : configuredValues()) rows.push_back({v, v});
    // Never empty: with no list at all, the single row 1.0 is offered.
    if (rows.empty()) rows.push_back({"1.0", "1.0"});
    return rows;
}

std::vector<std::string> toolsDrawingScale_allowedValues() {
    std::vector<std::string> out;
    if (gSettings.cfg.bDrawingScaleUseHostScales) {
        std::vector<HostScaleDef> defs;
        std::string err;
        if (hostScaleDef_readForModel(hostModel_getActive(), defs, &err) == HOST_SUCCESS)
            for (const auto& d : defs) out.push_back(d.factorText);
        // Without readable definitions the configured list (if any) still says what is allowed.
        if (!out.empty()) return out;
    }
    // May be empty; formatMultiscales then accepts every positive value.
    return configuredValues();
}

int toolsDrawingScale_formatMultiscales(std::string& out, const std::string& text, double scale, bool useScale,
                                        bool restrict, const std::vector<std::string>& allowed) {
    // At least 5 decimals, or more when an allowed value has more.
    int decimals = std::max(5, maxDecimals(allowed));
    // Without restriction only the scale is formatted, and the given text is ignored.
    if (!restrict) {
        out = formatScale(scale, decimals);
        return PQLIB_SUCCESS;
    }
    std::vector<std::string> entries = splitList(text);
    // Example: allowed "1" and "2.5", entries "2.5,1,7" and scale 4 keep decimals at 5 and give a
    // tolerance of 0.000001. When entry is not free, 7 is dropped and 4 is added, and the sorted
    // result is 1.00000,2.50000,4.00000.
    decimals = std::max({decimals, maxDecimals(entries), decimalsOfValue(scale)});
    // The tolerance is a tenth of a unit in the last printed decimal, for example 1e-6 for 5
    // decimals.
    double tolerance = decimals == 0 ? 0.01 : 1.0 / std::pow(10.0, decimals + 1);
    std::vector<double> allowedValues;
    for (const auto& a : allowed) {
        double v;
        if (parseScale(a, v) && v > 0) allowedValues.push_back(v);
    }
    // In free mode, and when no allowed value parses, every positive entry is kept.
    bool free = toolsDrawingScale_isFree();
    std::vector<double> kept;
    for (const auto& e : entries) {
        // At most TOOLSDS_MAX_MULTISCALES entries are kept from the text; the scale added below
        // can make one more.
        if (static_cast<int>(kept.size()) >= TOOLSDS_MAX_MULTISCALES) break;
        double v;
        if (!parseScale(e, v) || !(v > 0)) continue;
        bool ok = free || allowedValues.empty() ||
                  std::any_of(allowedValues.begin(), allowedValues.end(),
                              [&](double a) { return std::fabs(a - v) <= tolerance; });
        if (ok) kept.push_back(v);
    }
    // The scale is added only when no kept entry already lies within tolerance of it.
    if (useScale && scale > 0 &&
        std::none_of(kept.begin(), kept.end(), [&](double v) { return std::fabs(v - scale) <= tolerance; }))
        kept.push_back(scale);
    std::sort(kept.begin(), kept.end());
    std::string result;
    double previous = 0;
    bool first = true;
    for (double v : kept) {
        // Values within tolerance of the last one written are merged, so near-duplicates left
        // after sorting appear once.
        if (!first && std::fabs(v - previous) <= tolerance) continue;
        // Built piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on "literal" + a temporary.
        std::string piece = first ? "" : ",";
        piece += formatScale(v, decimals);
        // Only whole entries are written, and the text stops before the entry that would take it
        // past 255 bytes, so the result never exceeds 255 bytes.
        if (result.size() + piece.size() >= 512 || result.size() + piece.size() > 255) break;
        result += piece;
        previous = v;
        first = false;
    }
    out = result;
    return PQLIB_SUCCESS;
}

// ---- tolerance, publishing, setting ------------------------------------------------------------

double toolsDrawingScale_getEffective() {
    const auto& s = state();
    // A scale that is turned off or not positive counts as 1.0, so callers can always multiply by
    // the result.
    return s.UseScale && s.ActiveScale > 0 ? s.ActiveScale : 1.0;
}

int toolsDrawingScale_publishDrawingScale(double scale) {
    // Always published with 5 decimals, whatever the allowed values use; a failed define is the
    // only error.
    return hostCfg_define("KESTRALINE_DRAWING_SCALE", formatScale(scale, 5), 6) == HOST_SUCCESS ? PQLIB_SUCCESS
                                                                                               : PQLIB_ERROR;
}

namespace {

}  // namespace

int toolsDrawingScale_hostDecimals(HostModelRef* model) {
    if (!model) model = hostModel_getActive();
    // Without an active model, the host's default decimal count is used.
    return model ? hostDgnProps_decimalPlaces(model) : HOST_DECIMALS_DEFAULT;
}

namespace {

int scaleDecimals() {
    // Free entry shows two decimals more than the host's setting. A fixed list uses as many
    // decimals as its most precise value, which is 0 for a list of whole numbers.
    return toolsDrawingScale_isFree() ? toolsDrawingScale_hostDecimals() + 2
                                      : std::max(maxDecimals(toolsDrawingScale_allowedValues()), 0);
}

}  // namespace

bool toolsDrawingScale_isValidScale(double scale) {
    // The formatted text must also fit TOOLSDS_SCALE_TEXT_MAX, so a finite but huge value is
    // refused.
    return scale > 0 && std::isfinite(scale) &&
           formatScale(scale, scaleDecimals()).size() <= TOOLSDS_SCALE_TEXT_MAX;
}

int toolsDrawingScale_setScale(double scale, bool notify) {
    if (!toolsDrawingScale_isValidScale(scale)) return PQLIB_ERROR;
    auto& s = state();
    // The scale is rounded through its text. With a list of "1" and "2.5", 2.54 is stored as the
    // text 2.5 and the number read back from it, so text and number agree.
    std::string text = formatScale(scale, scaleDecimals());
    double rounded;
    // A scale that becomes 0 in its text, such as 0.4 with whole-number values, is refused before
    // anything changes.
    if (!parseScale(text, rounded) || !(rounded > 0)) return PQLIB_ERROR;
    mainSettings_setText(s.cActiveScale, text);
    mainSettings_setText(s.cCurrentScale, text);
    s.ActiveScale = rounded;
    // The session model is noted before publishing, so matching treats the active model as holding
    // this scale from now on.
    noteSessionModel();
    toolsDrawingScale_publishDrawingScale(rounded);
    // The configured notify keyin runs only when the caller asks for it and the keyin text is not
    // empty.
    if (notify && gSettings.cfg.cDrawingScaleCommandA[0]) hostKeyin_send(gSettings.cfg.cDrawingScaleCommandA, true);
    toolsDrawingScale_refreshDialog();
    return PQLIB_SUCCESS;
}

namespace {

// The scale a model without a scale of its own is drawn at: the configured default when it is
// allowed, else the first allowed value, else 1.0.  Nothing is changed.
std::string defaultScaleText() {
    const auto& cfg = gSettings.cfg;
    std::string chosen;
    std::string defaultValue = hostText_trim(cfg.cDrawingScaleDefaultValueA);
    bool free = toolsDrawingScale_isFree();
    std::vector<ToolsScaleRow> hostRows;
    if (cfg.bDrawingScaleUseHostScales) {
        std::vector<HostScaleDef> defs;
        std::string err;
        if (hostScaleDef_readForModel(hostModel_getActive(), defs, &err) == HOST_SUCCESS)
            for (const auto& d : defs) hostRows.push_back({d.name, d.factorText});
    }
    if (!hostRows.empty()) {
        // With host definitions, the first one is the fallback. A configured default replaces it
        // in free mode, or when the default lies within tolerance of one of the definitions.
        chosen = hostRows.front().value;
        if (!defaultValue.empty()) {
            double dv;
            if (free) {
                chosen = defaultValue;
            } else if (parseScale(defaultValue, dv)) {
                std::vector<std::string> values;
                for (const auto& r : hostRows) values.push_back(r.value);
                int d = maxDecimals(values);
                // Example: definitions with at most 2 decimals use a tolerance of 0.01, while
                // definitions with 4 decimals use 0.0001.
                double tolerance = d <= 2 ? 0.01 : 1.0 / std::pow(10.0, d);
                for (const auto& r : hostRows) {
                    double rv;
                    if (parseScale(r.value, rv) && std::fabs(rv - dv) <= tolerance) {
                        chosen = defaultValue;
                        break;
                    }
                }
            }
        }
    } else {
        std::vector<std::string> values = configuredValues();
        // With no host definitions and no configured list the result is 1.0, whatever the default
        // says.
        if (values.empty()) {
            chosen = "1.0";
        } else if (!defaultValue.empty() && free) {
            chosen = defaultValue;
        } else {
            chosen = values.front();
            double dv;
            if (!defaultValue.empty() && parseScale(defaultValue, dv)) {
                // Here the tolerance is the model's error scale in percent, applied through
                // withinTolerance; with an error scale of 0, the default must equal a listed
                // value.
                double tolerance = tools_getErrorScale(hostModel_getActive());
                for (const auto& v : values) {
                    double av;
                    if (parseScale(v, av) && withinTolerance(dv, av, tolerance)) {
                        chosen = defaultValue;
                        break;
                    }
                }
            }
        }
    }
    double value;
    // Whatever was chosen must read as a positive number; otherwise it becomes 1.0.
    if (!parseScale(chosen, value) || !(value > 0)) chosen = "1.0";
    return chosen;
}

}  // namespace

// Sets the session to the default scale without the rounding that toolsDrawingScale_setScale
// applies. The active text keeps the chosen text as written, while the current text shows 5
// decimals.
int toolsDrawingScale_init() {
    auto& s = state();
    std::string chosen = defaultScaleText();
    double value = 1.0;
    parseScale(chosen, value);
    s.ActiveScale = value;
    mainSettings_setText(s.cActiveScale, chosen);
    mainSettings_setText(s.cCurrentScale, formatScale(value, 5));
    noteSessionModel();
    toolsDrawingScale_refreshDialog();
    toolsDrawingScale_publishDrawingScale(value);
    return PQLIB_SUCCESS;
}

// ---- sources -----------------------------------------------------------------------------------

bool toolsDrawingScale_isBorderSheet(const std::string& fileModelName, const char* list) {
    // An empty or missing list never matches; names are matched with simple wildcards.
    return hasBorderSheets(list) && pqDgnFile_isFileNameModelNameInList(fileModelName, list, PQSTRING_WILDCARD_Simple);
}

int toolsDrawingScale_readBorderRef(double* scale, std::string* multiText, const char* list, HostModelRef* model) {
    if (multiText) multiText->clear();
    // Returns the number of border sheets found, or 0 when there is no list or no model.
    if (!hasBorderSheets(list) || !model) return 0;
    int found = 0;
    std::string multi;
    for (const HostRefEntry& e : hostRef_enumerate(model, 1)) {
        // A loaded model gives its display name. One that is not loaded is named "file, model",
        // from its path or its recorded file name, which is the form passed to the border-sheet
        // match.
        std::string name = e.model ? hostModel_displayName(e.model)
                                   : std::filesystem::path(e.path.empty() ? e.info.file : e.path).filename().string() +
                                         ", " + e.info.modelName;
        if (!toolsDrawingScale_isBorderSheet(name, list)) continue;
        // A reference to the model itself counts at scale 1.0 and the others at their reference
        // scale. A scale that is not positive and finite is skipped.
        double s = e.model == model ? 1.0 : e.info.scale;
        if (!(s > 0) || !std::isfinite(s)) continue;
        ++found;
        // With several border sheets, the last one found gives the scale.
        if (scale) *scale = s;
        // Built piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on "literal" + a temporary.
        if (!multi.empty()) multi += ',';
        multi += formatScale(s, toolsDrawingScale_hostDecimals(model) + 2);
    }
    // The multi-scale text is set only when at least two border sheets were found, cut to 255
    // characters.
    if (multiText && found >= 2) *multiText = pqString_copyN(multi, 255);
    return found;
}

int toolsDrawingScale_get(double* scale, std::string* multiText, const char* list, bool prompt, HostModelRef* model) {
    auto& s = state();
    if (!model) model = hostModel_getActive();
    double result = scale && *scale > 0 ? *scale : 1.0;
    // Every source field is cleared first, so a source that is no longer there cannot survive from
    // an earlier model.
    s.ScaleFromDgn = 0;
    s.ScaleFromRef = 0;
    s.ScaleFromCell = 0;
    s.ScaleFromAnnS = 0;
    mainSettings_setText(s.MultiScalesFromDgn, "");
    mainSettings_setText(s.MultiScalesFromRef, "");
    mainSettings_setText(s.MultiScalesFromCell, "");

    double saved = 0;
    std::string savedMulti, refMulti;
    if (model && dgnData_readDrawingScaleFromDGN(&saved, model) == PQLIB_SUCCESS && saved > 0 && std::isfinite(saved))
        s.ScaleFromDgn = saved;
    if (model && dgnData_readMultiScaleFromDGN(&savedMulti, model) == PQLIB_SUCCESS)
        mainSettings_setText(s.MultiScalesFromDgn, savedMulti);
    double refScale = 0;
    if (toolsDrawingScale_readBorderRef(&refScale, &refMulti, list, model) > 0) s.ScaleFromRef = refScale;
    mainSettings_setText(s.MultiScalesFromRef, refMulti);
    s.ScaleFromAnnS = annotationScaleOf(model);

    int status = PQLIB_SUCCESS;
    // The order of precedence is the saved record, then a border-sheet reference, then a border
    // cell, then the annotation scale.
    if (s.ScaleFromDgn > 0) {
        result = s.ScaleFromDgn;
        s.DrawingScaleSource = TOOLSDS_SOURCE_DGN;
    } else if (s.ScaleFromRef > 0) {
        result = s.ScaleFromRef;
        s.DrawingScaleSource = TOOLSDS_SOURCE_BORDERREF;
    } else if (s.ScaleFromCell > 0) {
        result = s.ScaleFromCell;
        s.DrawingScaleSource = TOOLSDS_SOURCE_BORDERCELL;
    } else if (s.ScaleFromAnnS > 0) {
        result = s.ScaleFromAnnS;
        s.DrawingScaleSource = TOOLSDS_SOURCE_ANNOTATION;
    } else {
        status = PQLIB_ERROR;
        // With no source, the reported source is still the saved record and the status is
        // PQLIB_ERROR.
        s.DrawingScaleSource = TOOLSDS_SOURCE_DGN;
    }
    if (scale) *scale = result;
    toolsDrawingScale_publishDrawingScale(result);

    if (multiText) {
        std::vector<std::string> allowed = toolsDrawingScale_allowedValues();
        std::string out;
        // Multi-scales follow the same precedence, and each found text is filtered against the
        // allowed values and includes the scale. With none found, the caller's text is not
        // filtered: only the scale is formatted, and MultiScale turns off.
        if (s.MultiScalesFromDgn[0]) {
            toolsDrawingScale_formatMultiscales(out, s.MultiScalesFromDgn, result, true, true, allowed);
            s.MultiScale = 1;
            s.MultiScaleSource = TOOLSDS_SOURCE_DGN;
        } else if (s.MultiScalesFromRef[0]) {
            toolsDrawingScale_formatMultiscales(out, s.MultiScalesFromRef, result, true, true, allowed);
            s.MultiScale = 1;
            s.MultiScaleSource = TOOLSDS_SOURCE_BORDERREF;
        } else if (s.MultiScalesFromCell[0]) {
            toolsDrawingScale_formatMultiscales(out, s.MultiScalesFromCell, result, true, true, allowed);
            s.MultiScale = 1;
            s.MultiScaleSource = TOOLSDS_SOURCE_BORDERCELL;
        } else {
            toolsDrawingScale_formatMultiscales(out, *multiText, result, true, false, allowed);
            s.MultiScale = 0;
            s.MultiScaleSource = TOOLSDS_SOURCE_DGN;
        }
        *multiText = out;
    }

    if (status != PQLIB_SUCCESS) {
        // The warning is given only for a prompting call, with border sheets configured, the
        // drawing scale on and a missing scale not allowed.
        if (prompt && hasBorderSheets(list) && s.UseScale && !gSettings.cfg.bDrawingScaleAllowNone)
            errorMsg_logMessageExt("drawingScale.noBorderSheet", kNoBorderWarning, ErrorMsgBox::Warning,
                                   ERRORMSG_ICON_WARNING, true);
        // The default from toolsDrawingScale_init becomes active and is handed back in place of
        // the value published above.
        toolsDrawingScale_init();
        if (scale) *scale = state().ActiveScale;
    }
    toolsDrawingScale_refreshDialog();
    return status;
}

int toolsDrawingScale_forMatching(HostModelRef* model, double* scale, std::string* multiText) {
    const auto& s = state();
    double result = 1.0;
    std::string multi;
    int status = PQLIB_SUCCESS;
    // There are three cases. With the scale off the result is 1.0 with no multi-scales; the
    // session model gets the active scale; any other model is read afresh.
    if (!s.UseScale) {
        // Drawing scale off: sizes are compared as the standard gives them.
    } else if (isSessionModel(model)) {
        result = s.ActiveScale > 0 ? s.ActiveScale : 1.0;
        if (s.MultiScale && s.MultiScales[0]) multi = s.MultiScales;
    } else {
        // The model's own sources in the order toolsDrawingScale_get takes them, read without
        // touching the session's state.
        double saved = 0, refScale = 0;
        std::string savedMulti, refMulti;
        // A missing or unreadable record counts as no saved scale.
        if (!model || dgnData_readDrawingScaleFromDGN(&saved, model) != PQLIB_SUCCESS || !std::isfinite(saved)) saved = 0;
        if (toolsDrawingScale_readBorderRef(&refScale, &refMulti, borderSheets(), model) == 0) refScale = 0;
        if (saved > 0) result = saved;
        else if (refScale > 0) result = refScale;
        else if (double anns = annotationScaleOf(model); anns > 0) result = anns;
        else {
            status = PQLIB_ERROR;
            // Without a source, the default scale is handed back and PQLIB_ERROR is returned, but
            // the scale is still usable.
            if (!parseScale(defaultScaleText(), result) || !(result > 0)) result = 1.0;
        }
        if (!model || dgnData_readMultiScaleFromDGN(&savedMulti, model) != PQLIB_SUCCESS) savedMulti.clear();
        // The saved multi-scale text takes precedence over the border sheets' text; with neither,
        // multiText comes back empty.
        const std::string& given = !savedMulti.empty() ? savedMulti : refMulti;
        if (!given.empty())
            toolsDrawingScale_formatMultiscales(multi, given, result, true, true, toolsDrawingScale_allowedValues());
    }
    if (scale) *scale = result;
    if (multiText) *multiText = multi;
    return status;
}

int toolsDrawingScale_checkForScalePrompt() {
    const auto& s = state();
    // PQLIB_SUCCESS means the dialog was queued. That happens only for a logged-in session with
    // the drawing scale on and prompting configured, when neither the record, a border reference
    // nor a border cell gave a scale.
    if (!promptVariableOn() || !gSettings.session.bLoggedIn || !s.UseScale) return PQLIB_ERROR;
    if (s.ScaleFromDgn > 0 || s.ScaleFromRef > 0 || s.ScaleFromCell > 0) return PQLIB_ERROR;
    if (!gSettings.cfg.bDrawingScaleAllowNone && hasBorderSheets(borderSheets()))
        errorMsg_logMessageExt("drawingScale.noBorderSheet", kNoBorderWarning, ErrorMsgBox::Warning,
                               ERRORMSG_ICON_WARNING, true);
    queueDialog();
    return PQLIB_SUCCESS;
}

// ---- saving ------------------------------------------------------------------------------------

int toolsDrawingScale_save(double scale) {
    // Checked before writing, so an invalid scale never reaches the record. The record holds the
    // scale as given, while toolsDrawingScale_setScale below rounds the active scale and notifies.
    if (!toolsDrawingScale_isValidScale(scale)) return PQLIB_ERROR;
    if (dgnData_storeDrawingScaleInDGN(scale) != PQLIB_SUCCESS) return PQLIB_ERROR;
    auto& s = state();
    s.ScaleFromDgn = scale;
    s.DrawingScaleSource = TOOLSDS_SOURCE_DGN;
    s.UseScale = 1;
    return toolsDrawingScale_setScale(scale, true);
}

int toolsDrawingScale_deleteScale() {
    if (dgnData_deleteDrawingScaleInDGN() != PQLIB_SUCCESS) return PQLIB_ERROR;
    state().ScaleFromDgn = 0;
    toolsDrawingScale_refreshDialog();
    return PQLIB_SUCCESS;
}

int toolsDrawingScale_saveMultiScale(const std::string& text) {
    // Blank text is refused, and nothing is stored.
    if (hostText_trim(text).empty()) return PQLIB_ERROR;
    if (dgnData_storeMultiScaleInDGN(text) != PQLIB_SUCCESS) return PQLIB_ERROR;
    auto& s = state();
    s.MultiScale = 1;
    s.MultiScaleSource = TOOLSDS_SOURCE_DGN;
    mainSettings_setText(s.MultiScalesFromDgn, text);
    // The active multi-scales are replaced only when they differ from the text.
    if (text != s.MultiScales) mainSettings_setText(s.MultiScales, text);
    toolsDrawingScale_refreshDialog();
    return PQLIB_SUCCESS;
}

int toolsDrawingscale_deleteMultiscale() {
    if (dgnData_deleteMultiScaleInDGN() != PQLIB_SUCCESS) return PQLIB_ERROR;
    mainSettings_setText(state().MultiScalesFromDgn, "");
    toolsDrawingScale_refreshDialog();
    return PQLIB_SUCCESS;
}

// ---- reference events and the dialog -----------------------------------------------------------

void toolsDrawingScale_reread() {
    auto& s = state();
    // The current values are passed in and toolsDrawingScale_get re-reads every source. Its
    // multi-scale result replaces the active multi-scales, and the scale is then set with
    // notification.
    double scale = s.ActiveScale;
    std::string multi = s.MultiScales;
    toolsDrawingScale_get(&scale, &multi, borderSheets(), false, hostModel_getActive());
    mainSettings_setText(s.MultiScales, multi);
    toolsDrawingScale_setScale(scale, true);
}

void toolsDrawingScale_refAttached(const std::string& fileModelName) {
    auto& s = state();
    // Asked only when a border sheet arrives while a saved scale is in force and prompting on
    // attach is configured. A Yes queues the delete, and the dialog is queued either way.
    if (toolsDrawingScale_isBorderSheet(fileModelName, borderSheets()) && s.DrawingScaleSource == TOOLSDS_SOURCE_DGN &&
        s.ScaleFromDgn > 0 && gSettings.cfg.bPromptRefAttached) {
        int answer = errorMsg_logMessageExt(
            "drawingScale.borderAttached",
            "A standard border sheet has been attached. Do you wish to delete the saved scale for this design file?",
            ErrorMsgBox::YesNo, ERRORMSG_ICON_QUESTION, false);
        if (answer == ERRORMSG_RESULT_YES)
            hostKeyin_queueCommand(CMD_KESTRALINE_TOOLS_DRAWINGSCALE_DELETESCALE, "", false);
        queueDialog();
    }
    // The sources are re-read in every case, whether the reference is a border sheet or not.
    toolsDrawingScale_reread();
}

void toolsDrawingScale_refDetached(const std::string& fileModelName) {
    auto& s = state();
    // Only the detaching of a border sheet that was the source of the scale matters here.
    if (!toolsDrawingScale_isBorderSheet(fileModelName, borderSheets()) ||
        s.DrawingScaleSource != TOOLSDS_SOURCE_BORDERREF)
        return;
    if (gSettings.cfg.bPromptRefDetached) {
        // With multi-scales on, no save question is asked, but the dialog still opens. Without
        // prompting, the default scale is restored at once.
        if (!s.MultiScale) {
            int answer = errorMsg_logMessageExt(
                "drawingScale.borderDetached",
                "The standard border sheet has been detached. Do you wish to save the current scale for this design "
                "file?",
                ErrorMsgBox::YesNo, ERRORMSG_ICON_QUESTION, true);
            if (answer == ERRORMSG_RESULT_YES)
                hostKeyin_queueCommand(CMD_KESTRALINE_TOOLS_DRAWINGSCALE_SAVESCALE, "", false);
        }
        queueDialog();
    } else {
        toolsDrawingScale_init();
    }
}

void toolsDrawingScale_refModified(const std::string& fileModelName) {
    if (state().DrawingScaleSource != TOOLSDS_SOURCE_BORDERREF ||
        !toolsDrawingScale_isBorderSheet(fileModelName, borderSheets()))
        return;
    // With prompting, the dialog is opened so the user can decide; otherwise the sources are
    // re-read at once.
    if (gSettings.cfg.bPromptRefModified) queueDialog();
    else toolsDrawingScale_reread();
}

void toolsDrawingScale_closeDialog() {
    auto& s = state();
    // Asked when the drawing scale is on, no saved scale exists, a border sheet gives a scale, the
    // source is marked as the saved record and the active scale differs from the border's by more
    // than a relative 1e-9. Yes queues the save; any other answer sets the border's scale without
    // notifying.
    if (s.UseScale && s.DrawingScaleSource == TOOLSDS_SOURCE_DGN && !(s.ScaleFromDgn > 0) && s.ScaleFromRef > 0 &&
        std::fabs(s.ScaleFromRef - s.ActiveScale) > 1e-9 * s.ScaleFromRef) {
        int answer = errorMsg_logMessageExtV(
            "drawingScale.saveScale", ErrorMsgBox::YesNoCancel, ERRORMSG_ICON_QUESTION, true,
            "Do you wish to save your changes to the active drawing scale?\n\nIf you choose 'Cancel', then the "
            "drawing scale will default to the border sheet scale of %lf.\n\nSave the changes?",
            s.ScaleFromRef);
        if (answer == ERRORMSG_RESULT_YES) hostKeyin_queueCommand(CMD_KESTRALINE_TOOLS_DRAWINGSCALE_SAVESCALE, "", false);
        else toolsDrawingScale_setScale(s.ScaleFromRef, false);
    }
    // The same check for multi-scales: any answer other than Yes restores the border sheets' text
    // as the active multi-scales.
    if (s.MultiScaleSource == TOOLSDS_SOURCE_DGN && !s.MultiScalesFromDgn[0] && s.MultiScalesFromRef[0] &&
        std::string(s.MultiScales) != s.MultiScalesFromRef) {
        int answer = errorMsg_logMessageExtV(
            "drawingScale.saveMultiScales", ErrorMsgBox::YesNoCancel, ERRORMSG_ICON_QUESTION, true,
            "Do you wish to save your changes to the active multi-scales?\n\nIf you choose 'Cancel', then the "
            "multi-scales will default to the allowed border sheet scales of '%s'.\n\nSave the changes?",
            s.MultiScalesFromRef);
        if (answer == ERRORMSG_RESULT_YES)
            hostKeyin_queueCommand(CMD_KESTRALINE_TOOLS_DRAWINGSCALE_SAVEMULTISCALE, "", false);
        else mainSettings_setText(s.MultiScales, s.MultiScalesFromRef);
    }
}

void toolsDrawingScale_refreshDialog() {
    auto& s = state();
    // Only the displayed current scale is refreshed, with 5 decimals; a scale that is not positive
    // leaves it as it was.
    if (s.ActiveScale > 0) mainSettings_setText(s.cCurrentScale, formatScale(s.ActiveScale, 5));
}
