/*
 * Maps host element type numbers to feature type codes and decides which feature types and element
 * types go together. featureType_getFeatureTypeExt is the single switch. feature_getFeatureType
 * and feature_buildFeatureTypeMask wrap the Ext forms with the shapes-as-linear setting, which is
 * read from gSettings on every call, so a change to that setting takes effect on the next call.
 * feature_allowElmTypeByFeatureType combines the switch with feature_typesAreCompatible, and the
 * name and mask functions turn codes into display text and bit sets.
 */
#include "app/featuretables/featureType.h"

#include <string>

#include "app/ground/mainSettings.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqStringMatch.h"

bool featureType_getShapesAsLinear() { return gSettings.cfg.bCheckShapesAsLinear != 0; }

int featureType_getFeatureTypeExt(int elementType, bool bsplineAsLinear, bool shapesAsLinear) {
    // closed is the type given to closed-shape element types: Shape, or Linear when shapes count
    // as linear.
    const int closed = shapesAsLinear ? FEATURE_TYPE_LINEAR : FEATURE_TYPE_SHAPE;
    switch (elementType) {
        case 1: case 2: case 34: case 35:
            return FEATURE_TYPE_CELL;
        case 3: case 4: case 11: case 12: case 13: case 16:
            return FEATURE_TYPE_LINEAR;
        case 6: case 14: case 15:
            return closed;
        case 27:
            // This element type follows bsplineAsLinear first; when that is false it falls back to
            // closed, so it is still Linear when only shapesAsLinear holds.
            return bsplineAsLinear ? FEATURE_TYPE_LINEAR : closed;
        case 7: case 17: case 37:
            return FEATURE_TYPE_TEXT;
        case 33:
            return FEATURE_TYPE_DIMENSION;
        case 18: case 19: case 23: case 24: case 105: case 106:
            return FEATURE_TYPE_3DOBJECT;
        default:
            // Every number not listed, negatives included, is Unknown.
            return FEATURE_TYPE_UNKNOWN;
    }
}

int feature_getFeatureType(int elementType, bool bsplineAsLinear) {
    return featureType_getFeatureTypeExt(elementType, bsplineAsLinear, featureType_getShapesAsLinear());
}

const char* feature_getFeatureTypeName(int code) {
    switch (code) {
        case FEATURE_TYPE_CELL: return "Cell";
        case FEATURE_TYPE_LINEAR: return "Linear";
        case FEATURE_TYPE_SHAPE: return "Shape";
        case FEATURE_TYPE_TEXT: return "Text";
        case FEATURE_TYPE_UNKNOWN: return "Unknown";
        case FEATURE_TYPE_DIMENSION: return "Dimension";
        case FEATURE_TYPE_NOTE: return "Note";
        case FEATURE_TYPE_HATCH: return "Hatch";
        case FEATURE_TYPE_3DOBJECT: return "3D Object";
        case FEATURE_TYPE_ANY: return "Any Element";
        // Codes not listed give an empty string, never null, so the result can always be appended.
        default: return "";
    }
}

// Returns -1 for a null dialog or null text, and leaves the dialog unchanged.
int feature_getFeatureTypeByName(PQLIB_SYMBOLOGYDIALOG* symbology, const char* text) {
    if (!symbology || !text) return -1;
    struct Rule {
        int code;
        // Up to eight words per rule; unused slots are null and skipped.
        const char* words[8];
    };
    static const Rule rules[] = {
        {FEATURE_TYPE_CELL, {"Cell"}},
        {FEATURE_TYPE_SHAPE, {"Shape", "Ellipse"}},
        {FEATURE_TYPE_TEXT, {"Text", "Text Node"}},
        {FEATURE_TYPE_DIMENSION, {"Dimension"}},
        {FEATURE_TYPE_HATCH, {"Hatch", "Cross Hatch", "Area Pattern", "Linear Pattern"}},
        {FEATURE_TYPE_NOTE, {"Leader", "Note"}},
        {FEATURE_TYPE_3DOBJECT,
         {"Solid", "3D Object", "Conic", "Cone", "Surface", "BSpline Surface", "Mesh"}},
        {FEATURE_TYPE_ANY, {"Any Element", "All Elements"}},
    };
    // Text with no matching word falls back to Linear, so every call with non-null arguments sets
    // a type.
    int code = FEATURE_TYPE_LINEAR;
    // Rules are tried in table order, and the first rule with any word found wins: "Cell Text"
    // gives Cell because the Cell rule comes first. Matching is by substring, so a word inside
    // longer text also counts.
    for (const Rule& rule : rules) {
        bool found = false;
        for (const char* word : rule.words)
            if (word && pqStringMatch_findTStringI(text, word) != std::string::npos) found = true;
        if (found) {
            code = rule.code;
            break;
        }
    }
    symbology->featureType = code;
    return code;
}

bool feature_typesAreCompatible(int a, int b, bool shapesAsLinear) {
    // Equal types, or Any Element on either side, are always compatible.
    if (a == b || a == FEATURE_TYPE_ANY || b == FEATURE_TYPE_ANY) return true;
    auto noteWith = [](int note, int other) {
        return note == FEATURE_TYPE_NOTE &&
               (other == FEATURE_TYPE_LINEAR || other == FEATURE_TYPE_SHAPE ||
                other == FEATURE_TYPE_TEXT || other == FEATURE_TYPE_DIMENSION);
    };
    // Note pairs with Linear, Shape, Text or Dimension in either order.
    if (noteWith(a, b) || noteWith(b, a)) return true;
    if (shapesAsLinear && ((a == FEATURE_TYPE_LINEAR && b == FEATURE_TYPE_SHAPE) ||
                           (a == FEATURE_TYPE_SHAPE && b == FEATURE_TYPE_LINEAR)))
        return true;
    // Hatch is the one-way case: (Hatch, Linear) is true, while (Linear, Hatch) is false unless an
    // earlier rule applies.
    return a == FEATURE_TYPE_HATCH && (b == FEATURE_TYPE_LINEAR || b == FEATURE_TYPE_SHAPE);
}

bool feature_allowElmTypeByFeatureType(int elementType, int featureType, bool bsplineAsLinear,
                                       bool shapesAsLinear) {
    // The element's own type is computed under the caller's two flags, not under the global
    // setting.
    int own = featureType_getFeatureTypeExt(elementType, bsplineAsLinear, shapesAsLinear);
    if (own == featureType || featureType == FEATURE_TYPE_ANY) return true;
    // Element type 2 is admitted by Note, Hatch and 3D Object features even though its own type is
    // Cell.
    if (elementType == 2 && (featureType == FEATURE_TYPE_NOTE || featureType == FEATURE_TYPE_HATCH ||
                             featureType == FEATURE_TYPE_3DOBJECT))
        return true;
    // The feature type goes first: a Hatch feature admits linear and shape elements, not the reverse.
    return feature_typesAreCompatible(featureType, own, shapesAsLinear);
}

uint32_t featureType_buildFeatureTypeMaskExt(int code, bool shapesAsLinear) {
    // Codes below zero or above FEATURE_TYPE_ANY give an empty mask, so the shift below always
    // stays within the 32 bits.
    if (code < 0 || code > FEATURE_TYPE_ANY) return 0;
    if (code == FEATURE_TYPE_ANY) return 0x7dfu | 1u << FEATURE_TYPE_ANY;
    uint32_t mask = 1u << code;
    // Shape with shapesAsLinear gets both the Shape bit and the Linear bit, so the Shape mask also
    // admits Linear.
    if (code == FEATURE_TYPE_SHAPE && shapesAsLinear) mask |= 1u << FEATURE_TYPE_LINEAR;
    return mask;
}

uint32_t feature_buildFeatureTypeMask(int code) { return featureType_buildFeatureTypeMaskExt(code, featureType_getShapesAsLinear()); }

int feature_setElmTypeMask(PQLIB_SYMBOLOGYDIALOG* symbology) {
    if (!symbology) return PQLIB_ERROR;
    int type = symbology->sample.elementType;
    // Only types from 1 to FEATURE_ELEMENT_TYPES - 2 index the toggle array. Other toggles are
    // left as they are, so the call only ever adds a toggle.
    if (type < 1 || type >= FEATURE_ELEMENT_TYPES - 1) return PQLIB_ERROR;
    symbology->match.elementTypeMask[type] = 1;
    return PQLIB_SUCCESS;
}

bool feature_isGfxCell(const PQLIB_SYMBOLOGY* record) {
    if (!record) return false;
    int t = record->elementType;
    // These are the same four element types that the switch maps to Cell, narrowed to graphic
    // cells.
    return (t == 1 || t == 2 || t == 34 || t == 35) && record->cellKind == PQSYMB_CELLKIND_GRAPHIC;
}
