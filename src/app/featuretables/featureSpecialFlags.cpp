/*
 * Packs the criteria's cell, text and Draft toggles, the three cell option bits and the two
 * three-state scale modes into one 32-bit word, and unpacks such a word back into the same
 * members. Encode always sets bit 4, which tells decode to read bits 8, 12, 14 and 15 as
 * three-state modes; without it, bit 8 alone sets both modes. Decode writes only the members the
 * word carries; every other member, including FEATURE_CELLOPT_SHARED in cellOptions, keeps the
 * value it had before.
 */
#include "app/featuretables/featureSpecialFlags.h"

#include <cstring>

#include "pqlib/pqStatus.h"

namespace {

constexpr uint32_t bit(int n) { return 1u << n; }

// Option-word bits carried by bits 18, 19 and 25.
constexpr uint32_t kW1Bits = FEATURE_CELLOPT_SIZEINCOMPONENTS | FEATURE_CELLOPT_TAGSREQUIRED | FEATURE_CELLOPT_ANNOTATION;

}  // namespace

uint32_t featureSpecialFlags_encode(const PQLIB_SYMBOLOGYDIALOG* symbology) {
    // A null record yields the same word that a row without the column reads as.
    if (!symbology) return FEATURE_SPECIALFLAGS_ABSENT;
    const PQLIB_SYMBOLOGYDIALOG& s = *symbology;
    const PQLIB_MATCHFLAGS& m = s.match;
    // Bit 4 marks the word as written with the three-state layout, so decode does not fall back to
    // the single-bit form.
    uint32_t w = FEATURE_SPECIALFLAGS_THREESTATE;
    if (s.bsplineAsLinear) w |= bit(0);
    // Bit 1 is set for a point cell and clear for a graphic cell, and decode maps it back the same
    // way.
    if (s.sample.cellKind == PQSYMB_CELLKIND_POINT) w |= bit(1);
    if (s.sample.lineSpacingType & 1) w |= bit(2);
    if (m.matchCellKind) w |= bit(7);
    // Each mode takes two bits: 0 sets the low bit, 2 sets the high bit, and 1 sets neither. For
    // example, cellScaleMode 1 with textScaleMode 2 sets bit 15 alone.
    if (s.cellScaleMode == 0) w |= bit(8);
    if (m.matchProportionalScale) w |= bit(9);
    if (m.matchCellLibrary) w |= bit(10);
    if (m.matchCellDefinition) w |= bit(11);
    if (s.cellScaleMode == 2) w |= bit(12);
    if (m.matchCellLevels) w |= bit(13);
    if (s.textScaleMode == 0) w |= bit(14);
    if (s.textScaleMode == 2) w |= bit(15);
    if (m.matchCellLibNewer) w |= bit(16);
    if (s.draftUseActiveAngle) w |= bit(17);
    if (s.cellOptions & FEATURE_CELLOPT_SIZEINCOMPONENTS) w |= bit(18);
    if (s.cellOptions & FEATURE_CELLOPT_TAGSREQUIRED) w |= bit(19);
    if (m.matchDataFieldCount) w |= bit(20);
    if (m.matchDataFields) w |= bit(21);
    if (m.matchAnnotationScale) w |= bit(22);
    if (s.sample.annotationScaleState) w |= bit(23);
    if (m.matchAnnotationCell) w |= bit(24);
    if (s.cellOptions & FEATURE_CELLOPT_ANNOTATION) w |= bit(25);
    if (m.matchProportionalText) w |= bit(26);
    return w;
}

int featureSpecialFlags_decode(PQLIB_SYMBOLOGYDIALOG* symbology, uint32_t w) {
    if (!symbology) return PQLIB_ERROR;
    PQLIB_SYMBOLOGYDIALOG& s = *symbology;
    PQLIB_MATCHFLAGS& m = s.match;
    auto on = [w](int n) { return (w & bit(n)) ? 1 : 0; };
    s.bsplineAsLinear = on(0);
    s.sample.cellKind = on(1) ? PQSYMB_CELLKIND_POINT : PQSYMB_CELLKIND_GRAPHIC;
    if (on(3)) {
        m.matchTextStyle = 1;
        pqString_setField(s.sample.textStyleName, PQSYMB_NO_STYLE);
    }
    m.matchCellKind = on(7);
    m.matchProportionalScale = on(9);
    m.matchCellLibrary = on(10);
    m.matchCellDefinition = on(11);
    m.matchCellLevels = on(13);
    m.matchCellLibNewer = on(16);
    s.draftUseActiveAngle = uint8_t(on(17));
    // Only the three option bits the word carries are cleared before being set again, so any other
    // cellOptions bits survive a decode.
    s.cellOptions &= ~kW1Bits;
    if (on(18)) s.cellOptions |= FEATURE_CELLOPT_SIZEINCOMPONENTS;
    if (on(19)) s.cellOptions |= FEATURE_CELLOPT_TAGSREQUIRED;
    if (on(25)) s.cellOptions |= FEATURE_CELLOPT_ANNOTATION;
    m.matchDataFieldCount = on(20);
    m.matchDataFields = on(21);
    m.matchAnnotationScale = on(22);
    s.sample.annotationScaleState = on(23);
    m.matchAnnotationCell = on(24);
    m.matchProportionalText = on(26);
    // Older words set bit 8 alone, and it drives both modes. Set gives 0 and clear gives 1, so
    // mode 2 cannot come from such a word.
    if (w & FEATURE_SPECIALFLAGS_THREESTATE) {
        s.cellScaleMode = on(12) ? 2 : (on(8) ? 0 : 1);
        s.textScaleMode = on(15) ? 2 : (on(14) ? 0 : 1);
    } else {
        s.cellScaleMode = s.textScaleMode = on(8) ? 0 : 1;
    }
    return PQLIB_SUCCESS;
}
