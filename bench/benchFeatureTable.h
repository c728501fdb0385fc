// The table the feature-table benchmarks load and store: 5,000 rows laid out as a drafting
// standard lays them out, groups per discipline and state, features with levels, symbology,
// ranges and the keyin texts that put the host into their symbology.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "app/featuretables/featureDefaults.h"
#include "app/featuretables/featureEdit.h"
#include "app/featuretables/featureKeyin.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTree.h"

namespace benchtable {

// Rows in the default table, the 40 group rows included; it is also the default of buildTable's
// parameter.
constexpr int kFeatures = 5000;
// The large standard: a whole organisation's features in one table.
constexpr int kManyFeatures = 100000;

// Copies text into a fixed-size text field of any capacity N through pqString_setField.
template <size_t N>
inline void set(PQLIB_TEXT<N>& field, const std::string& text) {
    pqString_setField(field, text);
}

// 8 disciplines x 4 states as groups, features spread over them: kFeatures rows in all.
inline PQLIB_SYMBOLOGYFEATURE* buildTable(int kFeatures = benchtable::kFeatures) {
    static const char* disciplines[] = {"CIVIL", "ROAD", "DRAIN", "WATER", "ELEC", "TELECOM", "STRUCT", "SURVEY"};
    static const char* states[] = {"EXIST", "PROP", "DEMO", "TEMP"};
    PQLIB_SYMBOLOGYFEATURE* root = featureTable_createList("Standard");
    // One dialog record serves every row: it is reset with {} before each add, so no field of one
    // row carries into the next, and it is freed on return.
    auto s = std::make_unique<PQLIB_SYMBOLOGYDIALOG>();
    int rows = 0;
    // 8 discipline groups plus 8 x 4 state groups make 40 group rows; at 5,000 rows perGroup is
    // (5000 - 40) / 32 = 155.
    const int groups = 8 + 8 * 4;
    const int perGroup = (kFeatures - groups) / (8 * 4);
    for (const char* d : disciplines) {
        *s = {};
        set(s->name, d);
        PQLIB_SYMBOLOGYFEATURE* dg = feature_addNewUnderFeature(root, s.get(), root, FEATURE_FLAG_GROUP);
        ++rows;
        for (const char* st : states) {
            *s = {};
            set(s->name, st);
            PQLIB_SYMBOLOGYFEATURE* sg = feature_addNewUnderFeature(root, s.get(), dg, FEATURE_FLAG_GROUP);
            ++rows;
            // The first state of the first discipline also takes what the integer division drops,
            // so the total is exactly kFeatures: at 100,000 rows perGroup is 3123 and CIVIL/EXIST
            // gets 3123 + 24, while at 5,000 the extra is 0. The test compares pointers, which
            // works because d and st are taken from these same arrays.
            int count = perGroup + ((d == disciplines[0] && st == states[0]) ? kFeatures - groups - perGroup * 32 : 0);
            for (int i = 0; i < count; ++i, ++rows) {
                *s = {};
                // Two features in five are cells or texts (i % 5 of 0 and 1); the other three are
                // linear.
                int type = i % 5 == 0 ? FEATURE_TYPE_CELL : i % 5 == 1 ? FEATURE_TYPE_TEXT : FEATURE_TYPE_LINEAR;
                s->featureType = type;
                // Defaults are applied after the type is set and before the fields below, which
                // overwrite any default they share.
                feature_setDefaultOptions(s.get(), false, true);
                // Names such as CIVIL-EXIST-7 are unique, since i restarts in each state group.
                std::string level = std::string(d) + "-" + st + "-" + std::to_string(i);
                set(s->name, level + " feature");
                set(s->description, "Standard feature " + std::to_string(i) + " of " + d);
                set(s->sample.levelName, level);
                s->sample.colour = static_cast<uint32_t>(i % 255);
                s->sample.weight = static_cast<uint32_t>(i % 8);
                set(s->sample.lineStyleName, std::to_string(i % 8));
                // Level range matching is on for every third feature, i = 0, 3, 6 and so on.
                s->match.rangeToggles[FEATURE_RANGE_LEVEL] = i % 3 == 0;
                set(s->levelRange, level + "*");
                if (type == FEATURE_TYPE_CELL) {
                    s->sample.elementType = 2;
                    s->match.matchCellName = 1;
                    set(s->sample.cellName, "CELL_" + std::to_string(i));
                    set(s->placeCommand, "cell");
                } else if (type == FEATURE_TYPE_TEXT) {
                    s->sample.elementType = 17;
                    s->match.matchFontName = s->match.matchTextHeight = s->match.matchTextWidth = 1;
                    set(s->sample.fontName, "Engineering");
                    s->sample.textHeight = s->sample.textWidth = 2.5;
                    set(s->placeCommand, "text");
                } else {
                    s->sample.elementType = 4;
                    set(s->placeCommand, "line");
                }
                // The keyin is derived from the finished dialog, so this call must stay after
                // every field it reads is set.
                featureKeyin_getKeyinFromDialog(s.get(), s->keyin, nullptr);
                feature_addNewUnderFeature(root, s.get(), sg, 0);
            }
        }
    }
    featureTable_addListIds(root);
    return root;
}

}  // namespace benchtable
