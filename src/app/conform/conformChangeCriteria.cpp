/*
 * Lets the user edit a copy of a feature's symbology criteria in a host form, and writes it back
 * only once every value reads and the keyin text rebuilds. The form's fields are built once from
 * the copy's sample record: general fields always, font and text size for text and note features,
 * and cell name and scales for cell features. Each round shows a fresh copy of that form and
 * checks a further copy of the criteria, so a refused round changes neither the first copy nor the
 * caller's criteria.
 */
#include "app/conform/conformChangeCriteria.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/featuretables/featureKeyin.h"
#include "app/log/errorMsg.h"
#include "host/hostNumber.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "host/hostUi.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"

namespace {

// Returned on Cancel and when no criteria are given; success returns HOST_SUCCESS.
constexpr int kFailure = 0x8000;

// True only when the trimmed text is not empty, the number read takes up all of it, and the result
// is finite, so a value with anything after the number is refused; *out is written only on
// success.
bool readNumber(const std::string& text, double* out) {
    std::string t = hostText_trim(text);
    double v = NAN;
    if (t.empty() || hostNumber_readPrefix(t, &v) != t.size() || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

}  // namespace

int conformChangeCriteria_getSymbology(PQLIB_SYMBOLOGYDIALOG* criteria) {
    if (!criteria) return kFailure;
    // All edits work on this copy, so Cancel or a refusal leaves the caller's criteria untouched.
    auto copy = std::make_unique<PQLIB_SYMBOLOGYDIALOG>(*criteria);
    PQLIB_SYMBOLOGY& s = copy->sample;
    bool text = copy->featureType == FEATURE_TYPE_TEXT || copy->featureType == FEATURE_TYPE_NOTE;
    bool cell = copy->featureType == FEATURE_TYPE_CELL;
    std::string colour, weight, cls;
    pqSymb_getColourAsString(colour, s.colour, s.colourRGB, nullptr);
    pqSymbology_getWeightAsString(weight, s.weight, nullptr);
    pqSymb_getClassAsString(cls, s.elementClass);
    HostUiForm form;
    form.id = "conform.changeCriteria";
    form.title = "Change Criteria";
    form.text = "The symbology written to the element. Colours: 0-255, r,g,b, ByLevel or ByCell; weights 0-31, ByLevel "
                "or ByCell.";
    // The class choice starts from the sample's class as a string; the chosen one is read back
    // with pqSymbology_getClassFromString, whose result the code does not check.
    form.fields = {{"level", "General: level", HostUiFieldType::Text, s.levelName, {}},
                   {"colour", "General: colour", HostUiFieldType::Text, colour, {}},
                   {"weight", "General: weight", HostUiFieldType::Text, weight, {}},
                   {"style", "General: line style", HostUiFieldType::Text, s.lineStyleName, {}},
                   {"class", "General: class", HostUiFieldType::Choice, cls,
                    {"Primary", "Component", "Construction", "Dimension", "Primary Rule", "Pattern", "Construction Rule"}}};
    if (text) {
        form.fields.push_back({"font", "Text: font", HostUiFieldType::Text, s.fontName, {}});
        form.fields.push_back(
            {"textHeight", "Text: height", HostUiFieldType::Text, hostNumber_trimmed(s.textHeight, 5), {}});
        form.fields.push_back(
            {"textWidth", "Text: width", HostUiFieldType::Text, hostNumber_trimmed(s.textWidth, 5), {}});
    }
    if (cell) {
        form.fields.push_back({"cellName", "Cell: name", HostUiFieldType::Text, s.cellName, {}});
        form.fields.push_back({"scaleX", "Cell: X scale", HostUiFieldType::Text, hostNumber_trimmed(s.scaleX, 5), {}});
        form.fields.push_back({"scaleY", "Cell: Y scale", HostUiFieldType::Text, hostNumber_trimmed(s.scaleY, 5), {}});
        form.fields.push_back({"scaleZ", "Cell: Z scale", HostUiFieldType::Text, hostNumber_trimmed(s.scaleZ, 5), {}});
    }
    // Every round shows a fresh copy of the form as first built, so after a refusal the window
    // shows the starting values again, not the ones typed.
    for (;;) {
        HostUiForm shown = form;
        if (hostUi_form(shown) != HostUiButton::OK) return kFailure;
        auto value = [&](const char* name) { return hostText_trim(hostUi_formField(shown, name)->value); };
        std::string problem;
        auto edited = std::make_unique<PQLIB_SYMBOLOGYDIALOG>(*copy);
        PQLIB_SYMBOLOGY& e = edited->sample;
        // An empty level sets the problem, and each later check runs only while no problem has
        // been found, so the message names the first value that failed.
        if (value("level").empty()) problem = "The level must not be empty.";
        pqString_setField(e.levelName, value("level"));
        uint32_t c = 0;
        uint8_t rgb[3] = {0, 0, 0};
        if (problem.empty() && pqSymbology_getColourFromString(value("colour").c_str(), c, rgb) != PQLIB_SUCCESS)
            problem = "'" + value("colour") + "' is not a colour.";
        // Colour and weight are stored even when they fail to read; a refused round discards the
        // whole edited record at the continue.
        e.colour = c;
        memcpy(e.colourRGB, rgb, 3);
        uint32_t w = 0;
        if (problem.empty() && pqSymbology_getWeightFromString(value("weight").c_str(), w) != PQLIB_SUCCESS)
            problem = "'" + value("weight") + "' is not a weight.";
        e.weight = w;
        if (problem.empty() && value("style").empty()) problem = "The line style must not be empty.";
        pqString_setField(e.lineStyleName, value("style"));
        e.elementClass = pqSymbology_getClassFromString(value("class").c_str());
        if (text && problem.empty()) {
            pqString_setField(e.fontName, value("font"));
            // readNumber writes straight into the edited record; a height or width of zero or
            // below is refused, and the width is checked only once the height passes.
            if (!readNumber(value("textHeight"), &e.textHeight) || e.textHeight <= 0)
                problem = "'" + value("textHeight") + "' is not a text height.";
            else if (!readNumber(value("textWidth"), &e.textWidth) || e.textWidth <= 0)
                problem = "'" + value("textWidth") + "' is not a text width.";
        }
        if (cell && problem.empty()) {
            pqString_setField(e.cellName, value("cellName"));
            for (const char* axis : {"scaleX", "scaleY", "scaleZ"}) {
                double v = 0;
                // Zero is refused as a scale, but a negative value is accepted; the first scale
                // that fails stops the loop.
                if (!readNumber(value(axis), &v) || v == 0) {
                    problem = "'" + value(axis) + "' is not a cell scale.";
                    break;
                }
                (axis[5] == 'X' ? e.scaleX : axis[5] == 'Y' ? e.scaleY : e.scaleZ) = v;
            }
        }
        if (!problem.empty()) {
            errorMsg_logMessageExt("conform.criteriaInvalid", problem, ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
            continue;
        }
        std::string error;
        // The keyin text is rebuilt from the edited criteria; if that fails, its error text is
        // shown and the form opens again.
        if (featureKeyin_getKeyinFromDialog(edited.get(), edited->keyin, &error) != PQLIB_SUCCESS) {
            errorMsg_logMessageExt("conform.criteriaInvalid", error, ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
            continue;
        }
        *criteria = *edited;
        return HOST_SUCCESS;
    }
}
