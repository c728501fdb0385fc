// A feature table with one of everything a dictionary file must carry (groups, a separator,
// hidden and dropdown flags, ranges, tags, item types, cells, texts, dimensions, hatching), and
// the comparison of two forests feature by feature and criterion by criterion.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "app/featuretables/featureDefaults.h"
#include "app/featuretables/featureEdit.h"
#include "app/featuretables/featureKeyin.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTableInfo.h"
#include "app/featuretables/featureTree.h"
#include "pqlib/pqStatus.h"

namespace dicttest {

// The table information the stored test tables carry: fixed stamps, so that files compare byte for byte.
inline FEATURETABLE_INFO infoFor(PQLIB_SYMBOLOGYFEATURE* root, const std::string& name = "Roads") {
    // Value-initialised, so every field left unset is zero; the name is copied with at most size-1
    // bytes, so a long name is cut but stays terminated.
    FEATURETABLE_INFO info{};
    std::strncpy(info.tableName, name.c_str(), sizeof info.tableName - 1);
    std::strcpy(info.description, "Road features");
    std::strcpy(info.created, "2026-01-02 03:04:05 by alice.");
    std::strcpy(info.modified, "2026-02-03 04:05:06 by bob.");
    info.dictMajor = 3;
    info.dictMinor = 7;
    std::strcpy(info.tricadText, "TRICAD=False");
    // The info points at root without owning it; the tree must outlive the info.
    info.features = root;
    return info;
}

// Builds one feature from a default dialog record; setup fills in the criteria, and the keyin is
// then made from the result.
inline PQLIB_SYMBOLOGYFEATURE* addFeature(PQLIB_SYMBOLOGYFEATURE* parent, const char* name, int type, uint32_t flags,
                                          const std::function<void(PQLIB_SYMBOLOGYDIALOG&)>& setup) {
    auto s = std::make_unique<PQLIB_SYMBOLOGYDIALOG>();
    *s = {};
    s->featureType = type;
    // The defaults come before the name and setup, so whatever setup sets overrides them.
    feature_setDefaultOptions(s.get(), false, true);
    pqString_setField(s->name, name);
    // An empty setup leaves a feature with only the defaults and its name.
    if (setup) setup(*s);
    std::string error;
    // The keyin is produced from the finished dialog into its own keyin field. A failure is
    // reported with the feature's name but does not stop the build, so the feature is still added.
    EXPECT_EQ(featureKeyin_getKeyinFromDialog(s.get(), s->keyin, &error), PQLIB_SUCCESS) << name << ": " << error;
    return feature_addNewUnderFeature(parent, s.get(), parent, flags);
}

// A group gets no feature type, no defaults and no keyin; FEATURE_FLAG_GROUP is added to the
// caller's flags.
inline PQLIB_SYMBOLOGYFEATURE* addGroup(PQLIB_SYMBOLOGYFEATURE* parent, const char* name, uint32_t flags = 0,
                                        const char* description = "") {
    auto s = std::make_unique<PQLIB_SYMBOLOGYDIALOG>();
    *s = {};
    pqString_setField(s->name, name);
    pqString_setField(s->description, description);
    return feature_addNewUnderFeature(parent, s.get(), parent, FEATURE_FLAG_GROUP | flags);
}

inline PQLIB_SYMBOLOGYFEATURE* addSeparator(PQLIB_SYMBOLOGYFEATURE* parent) {
    auto s = std::make_unique<PQLIB_SYMBOLOGYDIALOG>();
    *s = {};
    s->featureType = FEATURE_TYPE_SEPARATOR;
    PQLIB_SYMBOLOGYFEATURE* f = feature_addNewUnderFeature(parent, s.get(), parent, 0);
    // The name is cleared after the feature is added, so a separator always ends up with an empty
    // name.
    f->symbology.name.clear();
    return f;
}

// Zero-fills the array and copies at most N-1 bytes, so a long text is cut and stays terminated;
// the overload chosen by the field's type lets the setup lambdas write plain arrays and PQLIB_TEXT
// fields alike.
template <size_t N>
void set(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
}
template <size_t N>
void set(PQLIB_TEXT<N>& field, const char* text) {
    pqString_setField(field, text);
}

// The table "Roads": every kind of row and the criteria each column carries.
inline PQLIB_SYMBOLOGYFEATURE* buildRichTable(const char* tableName = "Roads") {
    PQLIB_SYMBOLOGYFEATURE* root = featureTable_createList(tableName);
    // Groups here carry different flags (open folder, dropdown, hidden by user) so that each flag
    // appears at least once in the table.
    PQLIB_SYMBOLOGYFEATURE* lines = addGroup(root, "Lines", FEATURE_FLAG_FOLDEROPEN, "Linework");
    addFeature(lines, "Edge", FEATURE_TYPE_LINEAR, 0, [](PQLIB_SYMBOLOGYDIALOG& s) {
        set(s.description, "Road edge, \"sealed\"; both sides");
        set(s.sample.levelName, "Road Edge");
        s.sample.colour = 3;
        s.sample.weight = 2;
        set(s.sample.lineStyleName, "0");
        // The mask is cleared first, so Edge matches only the five element types set here,
        // replacing what the defaults set.
        std::memset(s.match.elementTypeMask, 0, sizeof s.match.elementTypeMask);
        s.match.elementTypeMask[3] = s.match.elementTypeMask[4] = s.match.elementTypeMask[16] = 1;
        s.match.elementTypeMask[11] = s.match.elementTypeMask[12] = 1;
        // Each range toggle is paired with the text of its range field.
        s.match.rangeToggles[FEATURE_RANGE_LEVEL] = 1;
        set(s.levelRange, "Road*");
        s.match.rangeToggles[FEATURE_RANGE_COLOUR] = 1;
        set(s.colourRange, "1-5");
        s.checkOption = 2;
        s.bsplineAsLinear = 1;
        s.draftByRanges = 1;
    });
    addSeparator(lines);
    addFeature(lines, "Kerb", FEATURE_TYPE_LINEAR, FEATURE_FLAG_HIDDENINDRAFT, [](PQLIB_SYMBOLOGYDIALOG& s) {
        set(s.sample.levelName, "Kerb");
        // The colour is the all-ones 32-bit value, so the file must keep all 32 bits.
        s.sample.colour = 0xFFFFFFFFu;
        s.match.matchModel = 1;
        set(s.modelTemplate, "Site*");
        s.match.matchAttribute = 1;
        s.sample.attributeId = 0x5a3c;
        s.match.matchAttributeContents = 1;
        // userDataSize must match the bytes filled in, here userData[0] to userData[2].
        s.sample.userDataSize = 3;
        s.sample.userData[0] = 0x01;
        s.sample.userData[1] = 0xab;
        s.sample.userData[2] = 0xff;
        s.userDataType = 2;
    });
    PQLIB_SYMBOLOGYFEATURE* signs = addGroup(root, "Signs", FEATURE_FLAG_DROPDOWN);
    addFeature(signs, "Stop Sign", FEATURE_TYPE_CELL, FEATURE_FLAG_HIDDENINSHORTMENU, [](PQLIB_SYMBOLOGYDIALOG& s) {
        set(s.sample.levelName, "Signs");
        s.sample.elementType = 2;
        s.match.matchCellName = 1;
        set(s.sample.cellName, "STOP");
        s.sample.cellKind = PQSYMB_CELLKIND_GRAPHIC;
        s.match.matchCellKind = 1;
        s.match.matchDataFields = 1;
        set(s.sample.dataFields, "A,B \"x\"");
        s.dataFieldsRegex = 1;
        s.match.matchProportionalScale = 1;
        s.match.cellScaleRangeToggles[0] = 1;
        set(s.cellScaleXRange, "0.5-2");
        s.scaleLock = 1;
        s.match.matchSize = 1;
        // |= keeps any cell option bits the defaults have already set.
        s.cellOptions |= FEATURE_CELLOPT_SIZEINCOMPONENTS | FEATURE_CELLOPT_ANNOTATION;
        s.maxSize = 40;
        s.match.matchTagSets = 1;
        set(s.sample.tagSetNames, "Sign,Asset");
        s.match.matchRequiredTags = 1;
        set(s.requiredTags, "Sign.Id");
        s.match.matchTagValues = 1;
        set(s.sample.tagValues, "Id=S*");
        set(s.tagMacro, "macro. one");
        s.tagsRegex = 0;
        s.match.matchItemTypes = 1;
        set(s.sample.itemTypes, "Asset:Sign, \"Road\"");
        s.textScaleMode = 2;
        s.cellScaleMode = 0;
        s.draftUseActiveAngle = 1;
    });
    // Nested, under Signs, gives the table a third level: root, Signs, Nested, Label.
    PQLIB_SYMBOLOGYFEATURE* nested = addGroup(signs, "Nested", FEATURE_FLAG_HIDDENBYUSER);
    addFeature(nested, "Label", FEATURE_TYPE_TEXT, FEATURE_FLAG_EXCLUDEDFROMDROPDOWN, [](PQLIB_SYMBOLOGYDIALOG& s) {
        set(s.sample.levelName, "Text");
        s.sample.elementType = 17;
        s.match.matchFontName = 1;
        set(s.sample.fontName, "Arial");
        s.sample.fontGroup = 1;
        s.match.matchTextHeight = s.match.matchTextWidth = 1;
        s.sample.textHeight = s.sample.textWidth = 2.5;
        s.match.matchTextStyle = 1;
        set(s.sample.textStyleName, "Labels");
        // The style mask combines three separate bits.
        s.textStyleMask = 0x1 | 0x200 | 0x100;
        s.match.rangeToggles[FEATURE_RANGE_TEXTSTYLE] = 1;
        set(s.textStyleRange, "Lab,els");
        s.match.rangeToggles[FEATURE_RANGE_TEXTHEIGHT] = 1;
        set(s.textHeightRange, "2-3");
    });
    addFeature(root, "Dimensions", FEATURE_TYPE_DIMENSION, 0, [](PQLIB_SYMBOLOGYDIALOG& s) {
        set(s.sample.levelName, "Dims");
        s.sample.elementType = 33;
        s.match.matchDimStyle = 1;
        set(s.sample.dim.styleName, "Metric");
        s.match.matchDimTermColour = 1;
        s.sample.dim.terminatorColour = 4;
        s.match.rangeToggles[FEATURE_RANGE_DIMSTYLE] = 1;
        set(s.dimStyleRange, "Metric;Imperial");
    });
    addFeature(root, "Hatching", FEATURE_TYPE_HATCH, 0, [](PQLIB_SYMBOLOGYDIALOG& s) {
        set(s.sample.levelName, "Hatch");
        s.hatchOptions = 5;
        s.match.matchHatchColour = 1;
        s.sample.hatch.colour = 7;
        s.match.matchHatchStyle = 1;
        set(s.sample.hatch.styleName, "2");
        // Unlike Edge, this mask is not cleared, so these two types are added to whatever the
        // defaults set.
        s.match.elementTypeMask[6] = s.match.elementTypeMask[14] = 1;
    });
    addFeature(root, "Any Note", FEATURE_TYPE_NOTE, 0, [](PQLIB_SYMBOLOGYDIALOG& s) {
        set(s.sample.levelName, "Notes");
        s.match.elementTypeMask[17] = 1;
    });
    // Ids are assigned once, after the whole tree is built.
    featureTable_addListIds(root);
    return root;
}

// Every feature of both trees in pre-order: the same shape, flags, names and descriptions, and
// for features the same criteria (named when they differ) and keyin text.
inline void expectSameForest(const PQLIB_SYMBOLOGYFEATURE* a, const PQLIB_SYMBOLOGYFEATURE* b,
                             const std::string& where = "") {
    // The loop runs until both chains end; ASSERT_TRUE returns from this call when one chain ends
    // first, before a null pointer is advanced.
    for (; a || b; a = a->next, b = b->next) {
        ASSERT_TRUE(a && b) << "sibling count differs after " << where;
        // Each level appends "/name", so a message gives the path, e.g. where "/Lines" and feature
        // Edge give "/Lines/Edge".
        std::string name = where + "/" + a->symbology.name;
        EXPECT_EQ(a->flags, b->flags) << name;
        EXPECT_STREQ(a->symbology.name, b->symbology.name) << name;
        EXPECT_STREQ(a->symbology.description, b->symbology.description) << name;
        // Only features that are neither groups nor separators have criteria and a keyin to
        // compare.
        bool plain = !(a->flags & FEATURE_FLAG_GROUP) && a->symbology.featureType != FEATURE_TYPE_SEPARATOR;
        if (plain) {
            EXPECT_EQ(a->symbology.featureType, b->symbology.featureType) << name;
            // Every criterion is compared as text, so a difference is reported under the
            // criterion's own name.
            for (const std::string& c : featureKeyin_criteriaNames()) {
                std::string x, y;
                featureKeyin_getCriterionText(&a->symbology, c.c_str(), x);
                featureKeyin_getCriterionText(&b->symbology, c.c_str(), y);
                EXPECT_EQ(x, y) << name << " criterion " << c;
            }
            EXPECT_STREQ(a->symbology.keyin, b->symbology.keyin) << name;
        } else {
            // Any group counts as 1, whatever its featureType, so groups match on the flag alone;
            // separators still compare their type.
            EXPECT_EQ(a->flags & FEATURE_FLAG_GROUP ? 1 : a->symbology.featureType,
                      b->flags & FEATURE_FLAG_GROUP ? 1 : b->symbology.featureType)
                << name;
        }
        // Children are compared after this feature's own checks, under this feature's path.
        expectSameForest(a->firstChild, b->firstChild, name);
    }
}

}  // namespace dicttest
