/*
 * Answers which element types the conform pass checks, reading only gSettings.
 * pqSymb_elmIsSupported filters by the engine's capture rules and the configuration toggles.
 * pqSymb_elmIsScannedFor filters by the scan feature types the user chose, using the captured
 * record to tell notes and hatches apart. pqSymbTypes_anyScanType says whether any of those types
 * is on.
 */
#include "app/conform/pqSymbTypes.h"

#include "app/featuretables/featureRecord.h"
#include "app/featuretables/featureType.h"
#include "app/ground/comConfig.h"
#include "app/ground/mainSettings.h"
#include "host/hostElm.h"

bool pqSymb_elmIsSupported(int elementType) {
    // Types outside 1 to 127 are refused before any setting is read. With the V8 toggle off, every
    // type is refused.
    if (elementType <= 0 || elementType > 127) return false;
    if (!gSettings.cfg.bCheckV8Elements) return false;
    switch (elementType) {
        case 1:   // library cell headers live in cell libraries only
        case 9:   // design-file header records and tables are not drawing elements
        case 10:
        case 66:
        case 96:
            return false;
        // Shared-cell definitions pass only when their own toggle is on, and they still go through
        // the mask and host checks below.
        case HOST_ELM_SHAREDCELLDEF:
            if (!gSettings.cfg.bCheckSharedCellDef) return false;
            break;
        default:
            break;
    }
    // Both the configuration's type mask and the host's list of known types must accept the type.
    if (!comConfig_typeInMask(gSettings, elementType)) return false;
    return hostElm_isKnownType(elementType);
}

bool pqSymbTypes_anyScanType() {
    const auto& t = gSettings.conform.scanType;
    return t.iLinear || t.iShape || t.iText || t.iCells || t.iDim || t.iTags || t.iHatch || t.iLeader || t.iSolid ||
           t.iToggleAll;
}

bool pqSymb_elmIsScannedFor(int elementType, const PQLIB_SYMBOLOGY* record) {
    const auto& t = gSettings.conform.scanType;
    // The any-element toggle accepts every type, including tags and types no other flag covers.
    if (t.iToggleAll) return true;
    if (elementType == HOST_ELM_TAG) return t.iTags != 0;
    if (elementType == HOST_ELM_DIMENSION) {
        // Notes are dimensions of the note and leader kinds.
        bool note = record && (record->dim.notesTextFrame != 0 || record->textString[0] != 0);
        // A note is accepted by either the leader flag or the dimension flag; a plain dimension
        // only by the dimension flag.
        return note ? (t.iLeader || t.iDim) : t.iDim != 0;
    }
    // A hatched record is accepted by the hatch flag whatever its element type. With that flag
    // off, the feature type below decides.
    if (record && record->hatch.kind != 0 && t.iHatch) return true;
    // Feature types with no flag in this switch give false.
    switch (feature_getFeatureType(elementType, false)) {
        case FEATURE_TYPE_CELL:
            return t.iCells != 0;
        case FEATURE_TYPE_LINEAR:
            return t.iLinear != 0;
        case FEATURE_TYPE_SHAPE:
            return t.iShape != 0;
        case FEATURE_TYPE_TEXT:
            return t.iText != 0;
        case FEATURE_TYPE_3DOBJECT:
            return t.iSolid != 0;
        default:
            return false;
    }
}
