/*
 * Builds a new, unlinked feature whose match criteria come from one element's symbology record,
 * and the one-line description that feature carries. featureDefine_featureFromSymbology sets the
 * feature type, match toggles, sample values and name, then calls featureDefine_describeSymbology
 * for the description.
 */
#include "app/conform/featureDefine.h"

#include <cstring>
#include <string>

#include "app/featuretables/featureDefaults.h"
#include "app/featuretables/featureSym.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/featureType.h"
#include "host/hostElm.h"
#include "host/hostNumber.h"
#include "pqlib/pqString.h"

std::string featureDefine_describeSymbology(const PQLIB_SYMBOLOGY* r) {
    // A null record gives an empty description.
    if (!r) return "";
    std::string colour, weight, style;
    pqSymb_getColourAsString(colour, r->colour, r->colourRGB, nullptr);
    pqSymbology_getWeightAsString(weight, r->weight, nullptr);
    pqSymbology_getStyleAsString(style, r->lineStyleName, nullptr);
    std::string text = std::string(r->elementTypeName) + ": level '" + r->levelName + "', colour " + colour +
                       ", weight " + weight + ", style " + style;
    // The cell part is added only when the record's cell name is non-empty, whatever the element
    // type.
    if (r->cellName[0]) text += ", cell '" + std::string(r->cellName) + "'";
    if (r->elementType == HOST_ELM_TEXT || r->elementType == HOST_ELM_TEXTNODE) {
        text += ", font '" + std::string(r->fontName) + "', height " + hostNumber_fixed(r->textHeight, 3) + ", width " +
                hostNumber_fixed(r->textWidth, 3);
    }
    // Long level, style or font names can push the text past 511 characters; it is cut there to
    // fit the description field.
    return pqString_copyN(text, 511);
}

PQLIB_SYMBOLOGYFEATURE* featureDefine_featureFromSymbology(const PQLIB_SYMBOLOGY* record, double drawingScale) {
    if (!record) return nullptr;
    PQLIB_SYMBOLOGYFEATURE* f = featureTree_allocate();
    if (!f) return nullptr;
    PQLIB_SYMBOLOGYDIALOG& s = f->symbology;
    // An element type with no feature type of its own falls back to the any-type feature.
    s.featureType = feature_getFeatureType(record->elementType, false);
    if (s.featureType == FEATURE_TYPE_UNKNOWN) s.featureType = FEATURE_TYPE_ANY;
    // Defaults are applied before the record is copied in, so the sample ends up holding the
    // element's own values rather than default ones.
    feature_setDefaultOptions(&s, false, true);
    s.sample = *record;
    // The feature covers the element's own type (and only it), whatever its feature type lists.
    memset(s.match.elementTypeMask, 0, sizeof s.match.elementTypeMask);
    // An element type outside the mask's range leaves every mask entry zero, so the type toggle
    // alone matches nothing.
    if (record->elementType >= 0 && record->elementType < FEATURE_ELEMENT_TYPES)
        s.match.elementTypeMask[record->elementType] = 1;
    s.match.matchLevel = s.match.matchColour = s.match.matchWeight = s.match.matchStyle = 1;
    if (record->elementType == HOST_ELM_CELL || record->elementType == HOST_ELM_SHAREDCELL) s.match.matchCellName = 1;
    if (record->elementType == HOST_ELM_TEXT || record->elementType == HOST_ELM_TEXTNODE) {
        s.match.matchFontName = s.match.matchTextHeight = s.match.matchTextWidth = 1;
        // A positive drawing scale divides the sizes: text 5.0 high at scale 50 is stored as 0.1,
        // its height at scale 1. A zero or negative scale leaves the sizes as read.
        if (drawingScale > 0) {
            s.sample.textHeight /= drawingScale;
            s.sample.textWidth /= drawingScale;
            s.sample.lineSpacing /= drawingScale;
        }
    }
    if (drawingScale > 0 && (record->elementType == HOST_ELM_CELL || record->elementType == HOST_ELM_SHAREDCELL)) {
        s.sample.scaleX /= drawingScale;
        s.sample.scaleY /= drawingScale;
        s.sample.scaleZ /= drawingScale;
    }
    // Sizes taken at the drawing scale are compared under it again.
    if (drawingScale > 0 && drawingScale != 1) s.textScaleMode = s.cellScaleMode = 2;
    // The flag is set before the name is generated from the criteria.
    f->flags |= FEATURE_FLAG_AUTONAME;
    std::string name;
    featureSym_getDefaultName(&s, name);
    // When no default name can be generated from the criteria, the element type's name is used
    // instead.
    if (name.empty()) name = record->elementTypeName.str();
    pqString_setField(s.name, name);
    pqString_setField(s.description, featureDefine_describeSymbology(record));
    return f;
}
