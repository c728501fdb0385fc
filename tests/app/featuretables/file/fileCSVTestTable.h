// A small feature table for the text-file tests: a group with two features, one of them with a
// level range and one with an extended colour, a text feature at the top level and a separator.
#pragma once

#include <cstring>

#include "app/featuretables/featureDefaults.h"
#include "app/featuretables/featureKeyin.h"
#include "../featureTestTree.h"

namespace csvtest {

// Zeroes all size bytes of dst before copying at most size - 1 characters, so the text always ends
// in a terminator and no tail of an earlier value survives; size must be at least 1.
inline void setText(char* dst, size_t size, const char* text) {
    std::memset(dst, 0, size);
    std::strncpy(dst, text, size - 1);
}
#define CSVTEST_SET(field, text) pqString_setField(field, text)

// Roads: Edges(Kerb Centre Line) <separator> Label
inline PQLIB_SYMBOLOGYFEATURE* buildRoads(feattest::Forest& forest) {
    PQLIB_SYMBOLOGYFEATURE* table = forest.table("Roads");
    // Kerb and Centre Line are added under Edges, so the two line features hang below it and not
    // at the top level.
    PQLIB_SYMBOLOGYFEATURE* edges = feattest::add(table, "Edges", true);
    CSVTEST_SET(edges->symbology.description, "Road edges, kerbs; and lines");

    PQLIB_SYMBOLOGYFEATURE* kerb = feattest::add(edges, "Kerb");
    PQLIB_SYMBOLOGYDIALOG& k = kerb->symbology;
    feature_setDefaultOptions(&k, false, true);
    CSVTEST_SET(k.description, "Kerb line \"raised\"");
    CSVTEST_SET(k.sample.levelName, "Road Edge");
    CSVTEST_SET(k.levelRange, "RE*");
    // Of the three features only the kerb switches on its level range, pairing the "RE*" text with
    // its toggle.
    k.match.rangeToggles[FEATURE_RANGE_LEVEL] = 1;
    k.sample.colour = 3;
    k.sample.weight = 2;
    CSVTEST_SET(k.sample.lineStyleName, "2");
    k.sample.elementType = 3;
    k.sample.lineStyleScale = 1.5;
    // The keyin is made from the dialog as it stands, so this call has to follow every field set
    // above; a field set after it would not appear in the keyin.
    featureKeyin_getKeyinFromDialog(&k, k.keyin);

    PQLIB_SYMBOLOGYFEATURE* centre = feattest::add(edges, "Centre Line");
    PQLIB_SYMBOLOGYDIALOG& c = centre->symbology;
    feature_setDefaultOptions(&c, false, true);
    CSVTEST_SET(c.sample.levelName, "Centre");
    // The extended colour is the RGB base plus the packed value 0x10A0FF, and colourRGB repeats
    // the same three bytes 0x10, 0xA0 and 0xFF, one per channel.
    c.sample.colour = PQSYMB_COLOUR_RGB_BASE + 0x10A0FF;
    c.sample.colourRGB[0] = 0x10;
    c.sample.colourRGB[1] = 0xA0;
    c.sample.colourRGB[2] = 0xFF;
    c.sample.weight = PQSYMB_WEIGHT_BYLEVEL;
    CSVTEST_SET(c.sample.lineStyleName, "ByLevel");
    c.sample.elementType = 4;
    c.sample.lineStyleScale = 1;
    featureKeyin_getKeyinFromDialog(&c, c.keyin);

    // The separator takes an empty name at the top level, between Edges and Label.
    feattest::add(table, "", false, 0, FEATURE_TYPE_SEPARATOR);

    PQLIB_SYMBOLOGYFEATURE* label = feattest::add(table, "Label", false, 0, FEATURE_TYPE_TEXT);
    PQLIB_SYMBOLOGYDIALOG& l = label->symbology;
    feature_setDefaultOptions(&l, false, true);
    CSVTEST_SET(l.sample.levelName, "Text");
    CSVTEST_SET(l.sample.fontName, "Arial");
    l.sample.textWidth = 2.5;
    l.sample.textHeight = 3.25;
    l.sample.colour = 7;
    l.sample.elementType = 17;
    l.sample.justification = 7;
    l.sample.lineStyleScale = 1;
    featureKeyin_getKeyinFromDialog(&l, l.keyin);
    forest.number();
    return table;
}

}  // namespace csvtest
