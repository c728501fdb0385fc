/*
 * Turns one scanned element into the text each report column shows, and lays those values out for
 * a table. reportRows_elementValues fills a map keyed by column name. reportRows_project reads
 * that map in a table's column order, so a column without an entry comes out empty.
 * reportRows_groupKey joins the grouping columns' values into the key of a summary group.
 * reportRows_summaryInputKey builds a key from the raw inputs of those values instead, so equal
 * elements can be counted without filling the map again; it must follow the same type tests as
 * reportRows_elementValues.
 */
#include "app/report/reportRows.h"

#include <cstdlib>

#include "app/featuretables/featureName.h"
#include "app/featuretables/featureType.h"
#include "host/hostNumber.h"

namespace {

// Shown for a value that is not set; it also stands in for an empty feature type, style or name.
constexpr const char* kNotSet = "<none>";

// These type tests decide which type-specific columns get real values, here and in the input key,
// so both places stay in step.
bool isCell(int type) { return type == 2 || type == 34 || type == 35 || type == 1; }
bool isText(int type) { return type == 17 || type == 7; }
bool isDimension(int type) { return type == 33; }

// Null and empty text both take the fallback.
std::string textOr(const char* text, const char* otherwise) { return text && text[0] ? text : otherwise; }

}  // namespace

std::string reportRows_int(long long value) { return std::to_string(value); }

std::string reportRows_real(double value) { return hostNumber_fixed(value, 6); }

std::string reportRows_real3(double value) { return hostNumber_fixed(value, 3); }

REPORT_VALUES reportRows_elementValues(const REPORT_SCAN_ELEMENT& e) {
    REPORT_VALUES v;
    const PQLIB_SYMBOLOGY& r = *e.record;
    std::string colour, weight, style;
    pqSymb_getColourAsString(colour, r.colour, r.colourRGB, nullptr);
    pqSymbology_getWeightAsString(weight, r.weight, nullptr);
    pqSymbology_getStyleAsString(style, r.lineStyleName, nullptr);
    // A feature type whose name comes back empty shows the not-set mark rather than an empty cell.
    v["Feature_Type"] = feature_getFeatureTypeName(feature_getFeatureType(r.elementType, false));
    if (v["Feature_Type"]->empty()) v["Feature_Type"] = kNotSet;
    v["Element_Type"] = std::string(r.elementTypeName);
    v["MSLevel"] = textOr(r.levelName, kNotSet);
    v["Line_Colour"] = colour;
    v["Line_Style"] = style.empty() ? kNotSet : style;
    v["Line_Weight"] = weight;
    v["Cell_Name"] = isCell(r.elementType) ? textOr(r.cellName, kNotSet) : kNotSet;
    v["Components"] = reportRows_int(static_cast<long long>(r.componentCount));
    // Text elements take their size, font and style from the record itself, dimensions take them
    // from its dimension part, and every other element shows the not-set mark in all four columns.
    bool text = isText(r.elementType), dim = isDimension(r.elementType);
    if (text) {
        // Width first, then height, each with three decimals.
        v["Text_Size"] = reportRows_real3(r.textWidth) + " x " + reportRows_real3(r.textHeight);
        v["Text_Height"] = reportRows_real3(r.textHeight);
        v["Text_Font"] = textOr(r.fontName, "none");
        v["Text_Style"] = textOr(r.textStyleName, kNotSet);
    } else if (dim) {
        v["Text_Size"] = reportRows_real3(r.dim.textWidth) + " x " + reportRows_real3(r.dim.textHeight);
        v["Text_Height"] = reportRows_real3(r.dim.textHeight);
        v["Text_Font"] = textOr(r.dim.fontName, "none");
        v["Text_Style"] = textOr(r.dim.textStyleName, kNotSet);
    } else {
        v["Text_Size"] = kNotSet;
        v["Text_Height"] = kNotSet;
        v["Text_Font"] = kNotSet;
        v["Text_Style"] = kNotSet;
    }
    v["Dim_Style"] = dim ? textOr(r.dim.styleName, kNotSet) : kNotSet;
    // Only dimensions get a Dim_Scale entry, so for other elements this column projects to nothing
    // rather than to the not-set mark.
    if (dim) v["Dim_Scale"] = reportRows_real(r.dim.scale);
    // Level, colour, weight and style joined by " x ", using the same not-set fallbacks as their
    // own columns.
    v["Symbology"] = std::string(textOr(r.levelName, kNotSet)) + " x " + colour + " x " + weight + " x " +
                     (style.empty() ? kNotSet : style);
    if (e.feature) {
        std::string full;
        feature_buildFullPathNameAExt(full, e.feature, false, false);
        v["Feature"] = std::string(e.feature->symbology.name);
        v["Description"] = std::string(e.feature->symbology.description);
        v["Full_Name"] = full;
        v["Full_Description"] = "Matches feature '" + full + "'";
        v["Brief_Description"] = full;
    } else {
        v["Feature"] = REPORT_VALUE_UNKNOWN_FEATURE;
        v["Description"] = "";
        v["Full_Name"] = REPORT_VALUE_UNKNOWN_FEATURE;
        std::string diffs;
        // The differences are joined with "; ", so differences a and b give "Nearest feature 'F':
        // a; b".
        for (size_t i = 0; i < e.differences.size(); ++i) diffs += (i ? "; " : "") + e.differences[i];
        if (e.nearest.empty()) {
            v["Full_Description"] = "No feature matches";
            v["Brief_Description"] = "No feature matches";
        } else {
            v["Full_Description"] = "Nearest feature '" + e.nearest + "': " + diffs;
            // The brief form keeps only the first difference, and nothing after the colon when
            // there are none.
            v["Brief_Description"] = e.nearest + ": " + (e.differences.empty() ? "" : e.differences.front());
        }
    }
    v["XCoord"] = reportRows_real(r.origin[0]);
    v["YCoord"] = reportRows_real(r.origin[1]);
    v["FilePos"] = reportRows_int(e.filePos);
    v["Element_ID"] = reportRows_int(static_cast<long long>(e.elementId));
    return v;
}

// The element's matched feature goes in by pointer value, so keys compare equal only within one
// run.
std::string reportRows_summaryInputKey(const REPORT_SCAN_ELEMENT& e) {
    const PQLIB_SYMBOLOGY& r = *e.record;
    std::string key;
    key.reserve(192);
    // Numbers are appended as their raw bytes, so two elements give the same key only if they hold
    // exactly the same values.
    auto raw = [&](const auto& value) { key.append(reinterpret_cast<const char*>(&value), sizeof value); };
    // Each text ends in a NUL, so the levels "ab" and "c" never give the same key as "a" and "bc".
    // A null text counts as empty.
    auto text = [&](const char* t) {
        key += t ? t : "";
        key += '\0';
    };
    raw(e.feature);
    raw(r.elementType);
    raw(r.colour);
    raw(r.colourRGB);
    raw(r.weight);
    raw(r.componentCount);
    text(r.elementTypeName);
    text(r.levelName);
    text(r.lineStyleName);
    // These type-dependent parts follow the element type already in the key, so elements of
    // different types cannot give the same key.
    if (isCell(r.elementType)) text(r.cellName);
    if (isText(r.elementType)) {
        raw(r.textWidth);
        raw(r.textHeight);
        text(r.fontName);
        text(r.textStyleName);
    } else if (isDimension(r.elementType)) {
        raw(r.dim.textWidth);
        raw(r.dim.textHeight);
        raw(r.dim.scale);
        text(r.dim.fontName);
        text(r.dim.textStyleName);
        text(r.dim.styleName);
    }
    return key;
}

std::vector<REPORT_VALUE> reportRows_project(const std::vector<REPORT_COLUMN>& columns, const REPORT_VALUES& values) {
    std::vector<REPORT_VALUE> out;
    out.reserve(columns.size());
    for (const REPORT_COLUMN& c : columns) {
        auto it = values.find(c.name);
        // A column name with no entry in the map gives an empty value in its slot, so out always
        // has one slot per column.
        out.push_back(it == values.end() ? std::nullopt : it->second);
    }
    return out;
}

std::string reportRows_groupKey(const std::vector<REPORT_COLUMN>& columns, const REPORT_VALUES& values,
                                const std::string& countColumn) {
    std::string key;
    for (const REPORT_COLUMN& c : columns) {
        // The count column is left out, because elements that differ only in their count belong to
        // one group.
        if (c.name == countColumn) continue;
        auto it = values.find(c.name);
        // A missing or unset value takes a one-byte marker, so it groups apart from a value that
        // is an empty string. A separator follows every value, so the values "Walls" and "3" give
        // "Walls", separator, "3", separator.
        key += (it != values.end() && it->second) ? *it->second : std::string("\x01");
        key += '\x1f';
    }
    return key;
}
