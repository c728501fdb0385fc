/*
 * Builds the labelled text lines that describe a feature and its compared symbology, and finds a
 * feature again from such text. featureText_getSymbologyDescription writes one line for each match
 * flag that is set, using the three local line helpers so that each kind of value keeps one form.
 * featureText_getFullDescription puts the path, type and description lines in front of those
 * lines. featureText_getFeatureByFullDescription cuts the quoted path out of a "Feature: '" line
 * and looks it up by full name; only when no such path can be cut out does it compare whole
 * descriptions feature by feature, so writing and reading must keep the same line forms.
 */
#include "app/featuretables/featureText.h"

#include <cstring>

#include "app/featuretables/featureName.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/featureType.h"
#include "app/symbology/comSymb.h"
#include "host/hostNumber.h"
#include "pqlib/pqStatus.h"

namespace {

// Quoted form for names: the value goes in unchanged between single quotes, followed by a line
// feed.
void nameLine(std::string& out, const char* label, const char* value) {
    out += std::string(label) + ": '" + value + "'\n";
}

void valueLine(std::string& out, const char* label, const std::string& value) {
    out += std::string(label) + ": " + value + "\n";
}

// Sizes always show three decimals, so 2.5 is written as "Text Size: 2.500".
void sizeLine(std::string& out, const char* label, double value) {
    out += std::string(label) + ": " + hostNumber_fixed(value, 3) + "\n";
}

// The prefix that featureText_getFeatureByFullDescription searches for; it must match what
// nameLine writes for the "Feature" label.
const char kFeatureLabel[] = "Feature: '";

}  // namespace

// Returns PQLIB_ERROR only for a null dialog. Otherwise out is replaced, and an empty result means
// that no property is compared.
int featureText_getSymbologyDescription(const PQLIB_SYMBOLOGYDIALOG* symbology, std::string& out) {
    if (!symbology) return PQLIB_ERROR;
    const PQLIB_SYMBOLOGYDIALOG& s = *symbology;
    const PQLIB_SYMBOLOGY& r = s.sample;
    const PQLIB_MATCHFLAGS& m = s.match;
    // text collects the lines and is assigned to out only at the end; value is reused as scratch
    // for each property that needs converting.
    std::string text, value;
    if (m.matchLevel) nameLine(text, "Level", r.levelName);
    if (m.matchColour) {
        pqSymb_getColourAsString(value, r.colour, r.colourRGB, nullptr);
        valueLine(text, "colour", value);
    }
    if (m.matchStyle) nameLine(text, "Style", r.lineStyleName);
    if (m.matchWeight) {
        pqSymbology_getWeightAsString(value, r.weight, nullptr);
        valueLine(text, "Weight", value);
    }
    if (m.matchClass) {
        pqSymb_getClassAsString(value, r.elementClass);
        valueLine(text, "Class", value);
    }
    if (m.matchCellName) nameLine(text, "Cell", r.cellName);
    if (m.matchFontName) nameLine(text, "Font", r.fontName);
    if (m.matchTextStyle) nameLine(text, "Text Style", r.textStyleName);
    // Width and height collapse into one Text Size line only when both are compared and equal. For
    // example, 2.0 and 2.0 give "Text Size: 2.000", while 2.0 and 3.0 give a Width line and a
    // Height line.
    if (m.matchTextWidth && m.matchTextHeight && r.textWidth == r.textHeight) {
        sizeLine(text, "Text Size", r.textHeight);
    } else {
        if (m.matchTextWidth) sizeLine(text, "Text Width", r.textWidth);
        if (m.matchTextHeight) sizeLine(text, "Text Height", r.textHeight);
    }
    if (m.matchDimStyle) nameLine(text, "Dimension Style", r.dim.styleName);
    // One Fill line covers both flags: either flag prints the fill type and the fill colour
    // together.
    if (m.matchFillType || m.matchFillColour) {
        pqSymb_getColourAsString(value, r.fillColour, nullptr, nullptr);
        static const char* const fills[] = {"none", "opaque", "outlined"};
        // A fill type outside 0..2 prints as "none" instead of indexing past the table.
        const char* fill = r.fillType >= 0 && r.fillType <= 2 ? fills[r.fillType] : "none";
        text += std::string("Fill: ") + fill + " (" + value + ")\n";
    }
    // The model line is skipped when the template name is empty, even if its flag is set.
    if (m.matchModel && s.modelTemplate[0]) nameLine(text, "Model", s.modelTemplate);
    out = text;
    return PQLIB_SUCCESS;
}

// The path is built with both flags true, the same pair that feature_getByFullName receives in the
// lookup below, so the Feature line can be read back.
int featureText_getFullDescription(const PQLIB_SYMBOLOGYFEATURE* feature, std::string& out) {
    if (!feature) return PQLIB_ERROR;
    std::string text, path, symbology;
    feature_buildFullPathNameAExt(path, feature, true, true);
    nameLine(text, "Feature", path.c_str());
    const PQLIB_SYMBOLOGYDIALOG& s = feature->symbology;
    // The element type name depends on sample.isOpen, so an open sample and a closed sample of the
    // same element type read differently.
    text += std::string("Type: ") + feature_getFeatureTypeName(s.featureType) + " (" +
            comSymb_readElmTypeName(s.sample.elementType, s.sample.isOpen != 0) + ")\n";
    if (s.description[0]) nameLine(text, "Description", s.description);
    // The status is ignored: with a non-null pointer to the feature's own dialog this call returns
    // success.
    featureText_getSymbologyDescription(&s, symbology);
    out = text + symbology;
    return PQLIB_SUCCESS;
}

// Returns null for a null forest or null text.
PQLIB_SYMBOLOGYFEATURE* featureText_getFeatureByFullDescription(PQLIB_SYMBOLOGYFEATURE* forest, const char* text) {
    if (!forest || !text) return nullptr;
    std::string t(text);
    size_t start = t.find(kFeatureLabel);
    if (start != std::string::npos) {
        // sizeof counts the terminating zero, hence the minus one; start then points at the first
        // character of the path.
        start += sizeof kFeatureLabel - 1;
        size_t end = t.find("'\n", start);
        // When the Feature line is the last line, it may end in the closing quote with no line
        // feed, and that quote then ends the path.
        if (end == std::string::npos && !t.empty() && t.back() == '\'') end = t.size() - 1;
        if (end != std::string::npos)
            return feature_getByFullName(forest, t.substr(start, end - start).c_str(), true, true);
    }
    // Fallback: walks the forest and returns the first feature whose rebuilt full description
    // equals the whole text byte for byte, so any difference in spacing or number formatting makes
    // it miss.
    return featureTable_modifyFeatureList(
        forest,
        [](PQLIB_SYMBOLOGYFEATURE* f, void* arg) {
            std::string d;
            featureText_getFullDescription(f, d);
            return d == *static_cast<std::string*>(arg) ? 1 : 0;
        },
        &t);
}
