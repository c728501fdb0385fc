// Keyin text of features: every criterion comes back from its keyin text, the host keyins are
// written in their exact forms, the administrator's keyins survive regeneration, the length
// limit of stored tables holds, and bad criteria keyins are refused without changing anything.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "sameCriteria.h"
#include "app/featuretables/featureKeyin.h"
#include "pqlib/pqStatus.h"

namespace {

std::unique_ptr<PQLIB_SYMBOLOGYDIALOG> prepared() {
    auto s = std::make_unique<PQLIB_SYMBOLOGYDIALOG>();
    *s = {};
    featureKeyin_prepareForReading(s.get());
    return s;
}

// Sets a criterion to a value that differs from its default: a text full of characters that
// need escaping, else a number, else an array entry, else bytes.
bool setUnusual(PQLIB_SYMBOLOGYDIALOG* s, const std::string& name, int salt) {
    std::string text = "R;d %\"" + std::to_string(salt) + "\"\n ";
    const std::string candidates[] = {text, std::to_string(7 + salt) + ".25", std::to_string(7 + salt),
                                      "1:" + std::to_string(5 + salt) + ",2:2", "a5" + std::to_string(10 + salt % 80)};
    for (const std::string& c : candidates)
        if (featureKeyin_setCriterionText(s, name.c_str(), c.c_str()) == PQLIB_SUCCESS) return true;
    return false;
}

std::unique_ptr<PQLIB_SYMBOLOGYDIALOG> roundTrip(const PQLIB_SYMBOLOGYDIALOG& source) {
    std::string text, error;
    EXPECT_EQ(featureKeyin_buildKeyin(&source, text, &error), PQLIB_SUCCESS) << error;
    auto back = prepared();
    EXPECT_EQ(featureKeyin_getDialogFromKeyin(back.get(), text.c_str(), &error), PQLIB_SUCCESS) << error << "\n" << text;
    return back;
}

void expectSameCriteria(const PQLIB_SYMBOLOGYDIALOG& a, const PQLIB_SYMBOLOGYDIALOG& b) {
    if (criteriatest::same(a, b)) return;
    for (const std::string& name : featureKeyin_criteriaNames()) {
        std::string x, y;
        featureKeyin_getCriterionText(&a, name.c_str(), x);
        featureKeyin_getCriterionText(&b, name.c_str(), y);
        EXPECT_EQ(x, y) << name;
    }
    EXPECT_TRUE(criteriatest::same(a, b));
}

}  // namespace

TEST(FeatureKeyin, CriteriaNamesAreUnique) {
    auto names = featureKeyin_criteriaNames();
    EXPECT_GT(names.size(), 250u);
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t j = i + 1; j < names.size(); ++j) EXPECT_NE(names[i], names[j]);
}

TEST(FeatureKeyin, CriteriaRoundTripTogether) {
    // A whole record does not fit in one keyin text, so the criteria go in groups of 40, each
    // group set at once so that host keyins and criteria keyins meet in one text.
    auto names = featureKeyin_criteriaNames();
    int salt = 0;
    for (size_t start = 0; start < names.size(); start += 40) {
        auto group = prepared();
        for (size_t i = start; i < names.size() && i < start + 40; ++i)
            ASSERT_TRUE(setUnusual(group.get(), names[i], salt++)) << names[i];
        auto back = roundTrip(*group);
        expectSameCriteria(*group, *back);
    }
}

TEST(FeatureKeyin, EveryCriterionRoundTripsAlone) {
    int salt = 0;
    for (const std::string& name : featureKeyin_criteriaNames()) {
        auto one = prepared();
        ASSERT_TRUE(setUnusual(one.get(), name, salt++)) << name;
        auto back = roundTrip(*one);
        expectSameCriteria(*one, *back);
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "criterion " << name;
            break;
        }
    }
}

TEST(FeatureKeyin, ExtremeNumbersRoundTrip) {
    struct Case {
        const char* name;
        const char* value;
    } cases[] = {
        {"lineStyleScale", "0.3333333333333333"}, {"textHeight", "1e-300"}, {"colour", "4294967295"},
        {"weight", "4294967294"},                 {"checkOption", "-2147483648"}, {"scaleX", "-0"},
        {"origin", "0:1e+300,2:-5.5"},            {"userData", "00ff00"},
    };
    for (const Case& c : cases) {
        auto s = prepared();
        ASSERT_EQ(featureKeyin_setCriterionText(s.get(), c.name, c.value), PQLIB_SUCCESS) << c.name;
        s->match.matchLineStyleScale = 1;
        s->match.matchTextHeight = 1;
        s->match.matchColour = 1;
        s->match.matchWeight = 1;
        s->match.matchScaleX = 1;
        auto back = roundTrip(*s);
        expectSameCriteria(*s, *back);
    }
}

TEST(FeatureKeyin, HostKeyinsInTheirExactForms) {
    auto s = prepared();
    pqString_setField(s->sample.levelName, "Road Edge");
    s->sample.colour = 3;
    pqString_setField(s->sample.lineStyleName, "0");
    s->sample.weight = 2;
    s->sample.elementClass = 2;
    s->match.matchLevel = s->match.matchColour = s->match.matchStyle = s->match.matchWeight = s->match.matchClass = 1;
    std::string text;
    ASSERT_EQ(featureKeyin_buildKeyin(s.get(), text), PQLIB_SUCCESS);
    EXPECT_EQ(text, "lv=Road Edge;\nactive color 3;\nlc=0;\nwt=2;\nactive class Construction;\n");

    s->sample.colour = PQSYMB_COLOUR_BYLEVEL;
    s->sample.weight = PQSYMB_WEIGHT_BYCELL;
    s->match.matchClass = 0;
    s->sample.elementClass = 0;
    s->match.matchLineStyleScale = 1;
    s->sample.lineStyleScale = 2.5;
    s->sample.hatch.scale = 0.125;
    s->match.matchHatchScale = 1;
    ASSERT_EQ(featureKeyin_buildKeyin(s.get(), text), PQLIB_SUCCESS);
    EXPECT_EQ(text,
              "lv=Road Edge;\nco=ByLevel;\nlc=0;\nwt=ByCell;\nlinestyle scale 2.500000;\nps=0.12500;\n");
}

TEST(FeatureKeyin, CellFeaturesNameTheirCellLibraryBeforeTheCell) {
    auto s = prepared();
    s->featureType = FEATURE_TYPE_CELL;
    pqString_setField(s->sample.cellLibrary, "/std/cells/Road Signs \xC3\xA9.cel");
    pqString_setField(s->sample.cellName, "STOP");
    s->match.matchCellName = 1;
    std::string text;
    ASSERT_EQ(featureKeyin_buildKeyin(s.get(), text), PQLIB_SUCCESS);
    EXPECT_EQ(text, "tfset active celllib /std/cells/Road Signs \xC3\xA9.cel;\nac=STOP;\n");
    expectSameCriteria(*s, *roundTrip(*s));

    // Read from an administrator's text and written again once, in its place.
    pqString_setField(s->keyin, "fit view;\ntfset active celllib old.cel;\nac=STOP;\n");
    std::string error;
    ASSERT_EQ(featureKeyin_getDialogFromKeyin(s.get(), s->keyin, &error), PQLIB_SUCCESS) << error;
    EXPECT_STREQ(s->sample.cellLibrary, "old.cel");
    ASSERT_EQ(featureKeyin_getKeyinFromDialog(s.get(), s->keyin, &error), PQLIB_SUCCESS) << error;
    EXPECT_STREQ(s->keyin, "fit view;\ntfset active celllib old.cel;\nac=STOP;\n");

    // Only cell features attach a library; one the keyin cannot say goes to the criteria.
    s->keyin.clear();
    s->featureType = FEATURE_TYPE_LINEAR;
    ASSERT_EQ(featureKeyin_buildKeyin(s.get(), text), PQLIB_SUCCESS);
    EXPECT_EQ(text.find("tfset"), std::string::npos) << text;
    s->featureType = FEATURE_TYPE_CELL;
    pqString_setField(s->sample.cellLibrary, "a;b.cel");
    ASSERT_EQ(featureKeyin_buildKeyin(s.get(), text), PQLIB_SUCCESS);
    EXPECT_EQ(text.find("tfset"), std::string::npos) << text;
    expectSameCriteria(*s, *roundTrip(*s));
}

TEST(FeatureKeyin, ValuesHostKeyinsCannotSayGoToCriteriaKeyins) {
    auto s = prepared();
    pqString_setField(s->sample.levelName, "A;B");
    s->match.matchLevel = 1;
    s->sample.lineStyleScale = 1.0 / 3.0;
    s->match.matchLineStyleScale = 1;
    std::string text;
    ASSERT_EQ(featureKeyin_buildKeyin(s.get(), text), PQLIB_SUCCESS);
    EXPECT_EQ(text,
              "linestyle scale 0.333333;\n"
              "Kestraline Criteria matchLevel 1;\n"
              "Kestraline Criteria levelName A%3BB;\n"
              "Kestraline Criteria lineStyleScale 0.3333333333333333;\n");
    auto back = roundTrip(*s);
    expectSameCriteria(*s, *back);
}

TEST(FeatureKeyin, AdministratorKeyinsAreKeptAndGeneratedOnesReplaced) {
    auto s = prepared();
    pqString_setField(s->keyin, "Kestraline DraftCmd PostPlace;\r\nlv=Old;\n  active colour 5;\nplace line;\nfit view");
    std::string error;
    ASSERT_EQ(featureKeyin_getDialogFromKeyin(s.get(), s->keyin, &error), PQLIB_SUCCESS) << error;
    EXPECT_STREQ(s->sample.levelName, "Old");
    EXPECT_EQ(s->sample.colour, 5u);
    EXPECT_EQ(s->match.matchColour, 1);
    EXPECT_STREQ(s->placeCommand, "line");
    pqString_setField(s->sample.levelName, "New");
    ASSERT_EQ(featureKeyin_getKeyinFromDialog(s.get(), s->keyin, &error), PQLIB_SUCCESS) << error;
    EXPECT_STREQ(s->keyin,
                 "Kestraline DraftCmd PostPlace;\nfit view;\nlv=New;\nactive color 5;\nplace line;\n");
    EXPECT_TRUE(featureKeyin_isCriteriaKeyin("kestraline criteria levelName x"));
    EXPECT_FALSE(featureKeyin_isCriteriaKeyin("Kestraline DraftCmd PostPlace"));
}

TEST(FeatureKeyin, LengthLimitOfStoredTables) {
    struct Case {
        std::string keyin;
        bool fits;
    } cases[] = {
        {std::string(7994, 'x'), true},   // 7994 + ";" + "lv=X;" = 8000 stored characters
        {std::string(7995, 'x'), false},  // 8001
        {[] {
             std::string t;
             for (int i = 0; i < 2800; ++i) t += "ab;\n";  // 8400 stored... too long as well
             return t;
         }(),
         false},
        {[] {
             std::string t;
             for (int i = 0; i < 2730; ++i) t += "a;\n";  // 5465 stored, but 8196 bytes: no room
             return t;
         }(),
         false},
    };
    for (const Case& c : cases) {
        auto s = prepared();
        pqString_setField(s->sample.levelName, "X");
        s->match.matchLevel = 1;
        // The text being regenerated comes from the member, so put the long text there.
        std::string text = c.keyin.substr(0, FEATURE_KEYIN_SIZE - 1);
        pqString_setField(s->keyin, text);
        char out[FEATURE_KEYIN_SIZE];
        std::strcpy(out, "unchanged");
        std::string error;
        int status = featureKeyin_getKeyinFromDialog(s.get(), out, &error);
        EXPECT_EQ(status == PQLIB_SUCCESS, c.fits) << c.keyin.size();
        if (!c.fits) {
            EXPECT_STREQ(out, "unchanged");
            EXPECT_NE(error.find("at most 8000"), std::string::npos) << error;
        } else {
            EXPECT_EQ(featureKeyin_storedLength(out), 8000u);
        }
    }
}

TEST(FeatureKeyin, BadCriteriaKeyinsAreRefusedWithoutChange) {
    struct Case {
        const char* keyin;
        const char* named;
    } cases[] = {
        {"lv=A;\nKestraline Criteria noSuchThing 1;\n", "noSuchThing"},
        {"lv=A;\nKestraline Criteria weight heavy;\n", "weight"},
        {"Kestraline Criteria levelName bad%zz;\n", "levelName"},
        {"Kestraline Criteria elementTypeMask 200:1;\n", "elementTypeMask"},
        {"Kestraline Criteria userData abc;\n", "userData"},
        {"wt=40;\n", "wt=40"},
        {"active class Nonsense;\n", "active class Nonsense"},
    };
    for (const Case& c : cases) {
        auto s = prepared();
        pqString_setField(s->sample.levelName, "Kept");
        auto before = std::make_unique<PQLIB_SYMBOLOGYDIALOG>(*s);
        std::string error;
        EXPECT_EQ(featureKeyin_getDialogFromKeyin(s.get(), c.keyin, &error), PQLIB_ERROR) << c.keyin;
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        EXPECT_TRUE(criteriatest::same(*before, *s)) << c.keyin;
    }
}

// Array criteria are decoded and encoded through a memory of the last few values of each: a
// value read again (empty ones included), more values than it keeps in turn, and a bad value
// after a good one must read and write as if read for the first time.
TEST(FeatureKeyin, ArrayCriteriaReadAndWrittenAgainGiveTheSameValues) {
    const char* masks[] = {"", "3:1,4:1", "", "7:1,17:1,37:1", "1:1", "2:1", "3:1,4:1", "5:1", "", "3:1,4:1"};
    for (int pass = 0; pass < 2; ++pass) {
        for (const char* mask : masks) {
            auto s = prepared();
            s->match.elementTypeMask[9] = 5;  // cleared by every value read
            std::string keyin = std::string("Kestraline Criteria elementTypeMask ") + mask + ";\n", error;
            ASSERT_EQ(featureKeyin_getDialogFromKeyin(s.get(), keyin.c_str(), &error), PQLIB_SUCCESS) << error;
            EXPECT_EQ(s->match.elementTypeMask[9], 0) << mask;
            std::string text;
            ASSERT_EQ(featureKeyin_getCriterionText(s.get(), "elementTypeMask", text), PQLIB_SUCCESS);
            EXPECT_EQ(text, mask);
            std::string built;
            ASSERT_EQ(featureKeyin_buildKeyin(s.get(), built), PQLIB_SUCCESS);
            if (*mask) EXPECT_NE(built.find(keyin), std::string::npos) << built;
            else EXPECT_EQ(built.find("elementTypeMask"), std::string::npos) << built;
        }
    }
    // A criteria keyin that ends at its name has an empty value, twice.
    for (int again = 0; again < 2; ++again) {
        auto s = prepared();
        std::string error;
        ASSERT_EQ(featureKeyin_getDialogFromKeyin(s.get(), "Kestraline Criteria elementTypeMask;", &error), PQLIB_SUCCESS);
        EXPECT_EQ(s->match.elementTypeMask[3], 0);
    }
    auto s = prepared();
    std::string error;
    ASSERT_EQ(featureKeyin_getDialogFromKeyin(s.get(), "Kestraline Criteria elementTypeMask 3:1,4:1;", &error), PQLIB_SUCCESS);
    EXPECT_EQ(featureKeyin_getDialogFromKeyin(s.get(), "Kestraline Criteria elementTypeMask 3:1,4:x;", &error), PQLIB_ERROR);
    EXPECT_EQ(s->match.elementTypeMask[3], 1);
    EXPECT_EQ(s->match.elementTypeMask[4], 1);
}

TEST(FeatureKeyin, SplittingKeyinTexts) {
    auto parts = featureKeyin_split("lv=A;\r\n  co=3;;\nlast without semicolon");
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0], "lv=A");
    EXPECT_EQ(parts[1], "co=3");
    EXPECT_EQ(parts[2], "last without semicolon");
}

// Host keyins are recognised whatever the case of their words, and only when their words are
// exactly the host's: a keyin that merely looks like one (a letter with an accent in place of
// the plain one, a prefix without its separator) is the administrator's and is kept.
TEST(FeatureKeyin, HostKeyinsAreRecognisedWhateverTheirCase) {
    struct Case {
        const char* keyin;
        bool generated;
    } cases[] = {
        {"LV=Roads", true},
        {"Active COLOUR 3", true},
        {"ACTIVE color 3", true},
        {"PLACE Line", true},
        {"tfSET active CELLLIB lib.cel", true},
        {"kestraline CRITERIA levelName x", true},
        {"Äctive color 3", false},
        {"activ\xC3\xA9 color 3", false},
        {"\xC5\xBF" "et level x", false},  // long s: not a host keyin of ours
        {"lv", false},
        {"placeline", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(featureKeyin_isGenerated(c.keyin), c.generated) << c.keyin;

    // Read in place, a record comes out as the copying reader makes it.
    auto copied = prepared(), inPlace = prepared();
    const char* text = "LV=Ünterführung;ACTIVE Color 12;Place Line;Kestraline Criteria levelRange A*;Äctive color 3";
    std::string error;
    pqString_setField(copied->keyin, text);
    ASSERT_EQ(featureKeyin_getDialogFromKeyin(copied.get(), copied->keyin, &error), PQLIB_SUCCESS) << error;
    pqString_setField(inPlace->keyin, text);
    ASSERT_EQ(featureKeyin_readKeyinInPlace(inPlace.get(), &error), PQLIB_SUCCESS) << error;
    expectSameCriteria(*copied, *inPlace);
    EXPECT_STREQ(inPlace->sample.levelName, "Ünterführung");
    EXPECT_EQ(inPlace->sample.colour, 12u);
    EXPECT_STREQ(inPlace->levelRange, "A*");
    EXPECT_STREQ(inPlace->keyin, text);
    // A bad criterion is refused by both.
    pqString_setField(inPlace->keyin, "Kestraline Criteria noSuchCriterion 1");
    EXPECT_EQ(featureKeyin_readKeyinInPlace(inPlace.get(), &error), PQLIB_ERROR);
    EXPECT_NE(error.find("noSuchCriterion"), std::string::npos) << error;
}

// Building keeps a scratch record between calls and puts back only the criteria host keyins can
// set: every host keyin, whatever its value, must stay inside that list.
TEST(FeatureKeyin, HostKeyinsSetOnlyTheCriteriaListedForThem) {
    const auto listed = featureKeyin_hostKeyinCriteria();
    auto isListed = [&](const std::string& name) {
        for (const std::string& l : listed)
            if (l == name) return true;
        return false;
    };
    const char* keyins[] = {
        "lv=Road", "active level Road", "co=ByLevel", "co=ByCell", "active color 3", "active colour 200,10,5",
        "lc=2", "active linestyle DASH", "active style 1", "wt=4", "wt=ByLevel", "active weight 2",
        "active class Construction", "active graphicgroup 12", "linestyle scale 2.5", "lock useannotationscale on",
        "lock useannotationscale off", "active fillcolor 5", "active fillcolour 1,2,3", "active fill opaque",
        "active fill outlined", "active fill none", "tfset active celllib lib.cel", "ac=NORTH", "active cell NORTH",
        "xs=2", "ys=3", "zs=4", "as=5", "active scale 6", "ft=Engineering", "active font 3", "tw=2.5", "th=1.5",
        "tx=3", "ls=0.5", "active line space 0.25", "lspace exact", "textstyle active Notes", "dimstyle active Dims",
        "ap=HATCH", "pa=45", "pd=2", "ps=0.5", "place line",
        // values that do not read: whatever they set before failing is listed too
        "co=nonsense", "wt=heavy", "as=-1", "active fill striped", "lspace nowhere", "linestyle scale x",
    };
    const auto base = prepared();
    for (const char* k : keyins) {
        auto s = prepared();
        featureKeyin_getDialogFromKeyin(s.get(), k);
        for (const std::string& name : featureKeyin_criteriaNames()) {
            std::string before, after;
            featureKeyin_getCriterionText(base.get(), name.c_str(), before);
            featureKeyin_getCriterionText(s.get(), name.c_str(), after);
            if (before != after) {
                EXPECT_TRUE(isListed(name)) << k << " sets " << name;
            }
        }
    }
}

// A loader reads a keyin text and rebuilds it from what it read: the same text as building it
// from the record, administrator keyins (blanks, case, unknown ones) kept as building keeps them.
TEST(FeatureKeyin, RebuildingAfterReadingGivesTheBuiltText) {
    const char* texts[] = {
        "lv=Road;\nactive color 3;\nKestraline Criteria levelRange R*;\n",
        "mdl load tools;\nLV=Road ;\nplace line  ;\n  set grid on;\nKestraline Criteria textColour 5;\n",
        "Active Level Brücke\t;\nzoom in;\nco=ByLevel;\nactive fill opaque;ps=0.5",
        "",
    };
    for (const char* text : texts) {
        auto read = prepared();
        pqString_setField(read->keyin, text);
        std::string own, error;
        ASSERT_EQ(featureKeyin_readKeyinInPlace(read.get(), &error, &own), PQLIB_SUCCESS) << error;
        auto built = std::make_unique<PQLIB_SYMBOLOGYDIALOG>(*read);
        ASSERT_EQ(featureKeyin_getKeyinFromDialog(built.get(), built->keyin), PQLIB_SUCCESS);
        ASSERT_EQ(featureKeyin_rebuildKeyin(read.get(), own, &error), PQLIB_SUCCESS) << error;
        EXPECT_EQ(read->keyin.str(), built->keyin.str()) << text;
    }
    // One record built before and after others gives the same text both times.
    auto a = prepared(), b = prepared();
    a->match.matchLevel = a->match.matchScaleX = 1;
    pqString_setField(a->sample.levelName, "A");
    a->sample.scaleX = 2;
    b->match.matchFontName = b->match.matchHatchScale = 1;
    pqString_setField(b->sample.fontName, "Engineering");
    b->sample.hatch.scale = 3;
    std::string first, other, again;
    ASSERT_EQ(featureKeyin_buildKeyin(a.get(), first), PQLIB_SUCCESS);
    ASSERT_EQ(featureKeyin_buildKeyin(b.get(), other), PQLIB_SUCCESS);
    ASSERT_EQ(featureKeyin_buildKeyin(a.get(), again), PQLIB_SUCCESS);
    EXPECT_EQ(first, again);
    EXPECT_EQ(first.find("ft="), std::string::npos) << first;
}
