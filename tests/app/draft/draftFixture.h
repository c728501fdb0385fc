// A small feature table built in memory for the drafting tests, a design file with the levels,
// styles and fonts its features name, and a record of every keyin the host receives.
#pragma once

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/draft/draftContext.h"
#include "app/featuretables/featureKeyin.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTree.h"
#include "app/ground/mainCommandTable.h"
#include "app/ground/mainSettings.h"
#include "app/log/mainMode.h"
#include "app/main/mainCommands.h"
#include "app/main/mainUtilityCommands.h"
#include "host/hostActive.h"
#include "host/hostDgn.h"
#include "host/hostDgnJson.h"
#include "host/hostKeyin.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostPick.h"
#include "host/hostPlace.h"
#include "host/hostSelect.h"
#include "host/hostStatus.h"
#include "host/hostUi.h"
#include "pqlib/pqString.h"
#include "support/testSupport.h"
#include "support/testLogin.h"

namespace drafttest {

// Allocates a tree node, names it and parses the keyin into its symbology, which must return 0.
// The raw keyin string, the feature type and the flags are then stored as given. The hatch test
// never adds its feature to a table and frees it with featureTree_free.
inline PQLIB_SYMBOLOGYFEATURE* feature(const char* name, const char* keyin, int type, uint32_t flags = 0) {
    PQLIB_SYMBOLOGYFEATURE* f = featureTree_allocate();
    pqString_setField(f->symbology.name, name);
    // The symbology is prepared before the keyin is parsed into it.
    featureKeyin_prepareForReading(&f->symbology);
    std::string err;
    EXPECT_EQ(featureKeyin_getDialogFromKeyin(&f->symbology, keyin, &err), 0) << err;
    pqString_setField(f->symbology.keyin, keyin);
    f->symbology.featureType = type;
    f->flags = flags;
    return f;
}

// A group carries no keyin, only its name and the group flag, together with any extra flags such
// as dropdown or draft-marked.
inline PQLIB_SYMBOLOGYFEATURE* group(const char* name, uint32_t flags = 0) {
    PQLIB_SYMBOLOGYFEATURE* g = featureTree_allocate();
    pqString_setField(g->symbology.name, name);
    g->flags = FEATURE_FLAG_GROUP | flags;
    return g;
}

// Only the type is set, so the separator's name is empty; that is why the walk test lists "" at
// its place.
inline PQLIB_SYMBOLOGYFEATURE* separator() {
    PQLIB_SYMBOLOGYFEATURE* s = featureTree_allocate();
    s->symbology.featureType = FEATURE_TYPE_SEPARATOR;
    return s;
}

// Appends each member to parent's children.
inline void add(PQLIB_SYMBOLOGYFEATURE* root, PQLIB_SYMBOLOGYFEATURE* parent,
                const std::vector<PQLIB_SYMBOLOGYFEATURE*>& members) {
    // The members are pasted at the end of the parent in the order given, which sets their order
    // in the menu. Because ASSERT is used inside a void helper, a failed paste returns from add
    // and skips the remaining members.
    for (PQLIB_SYMBOLOGYFEATURE* m : members)
        ASSERT_EQ(feature_pasteChainByFeature(root, m, parent, FEATURE_PASTE_INTO_END, false), 0);
}

// Table "Roads": Linework (Road Edge, a separator, Drainage, Old Edge hidden in Draft), Kerbs
// (a dropdown: Kerb, Temporary Kerb excluded from dropdowns), Text (Road Name, Label hidden in
// the short menu, Note).
struct Tables {
    PQLIB_SYMBOLOGYFEATURE* root = nullptr;
    // The nine features and the separator are kept so that tests can name them and read their ids.
    PQLIB_SYMBOLOGYFEATURE *roadEdge, *sep, *drainage, *oldEdge, *kerb, *tempKerb, *roadName, *label, *note;
    // The groups are added under the root first, then each group's members. Ids are assigned only
    // after every node is in the tree.
    Tables() {
        root = featureTable_createList("Roads");
        PQLIB_SYMBOLOGYFEATURE* linework = group("Linework");
        PQLIB_SYMBOLOGYFEATURE* kerbs = group("Kerbs", FEATURE_FLAG_DROPDOWN);
        PQLIB_SYMBOLOGYFEATURE* text = group("Text", FEATURE_FLAG_DRAFTMARKED);
        add(root, root, {linework, kerbs, text});
        // Parts of this keyin are separated by CRLF. Its criteria accept element types 3 and 4,
        // and the placement test reads back a line of type 3.
        roadEdge = feature("Road Edge",
                           "lv=ROAD;\r\nco=3;\r\nwt=2;\r\nlc=0;\r\nKestraline Criteria elementTypeMask 3:1,4:1;\r\nplace line",
                           FEATURE_TYPE_LINEAR);
        sep = separator();
        drainage = feature("Drainage", "lv=DRAINAGE;co=ByLevel;lc=HIDDEN-PIPE;place line", FEATURE_TYPE_LINEAR);
        oldEdge = feature("Old Edge", "lv=ROAD;co=4", FEATURE_TYPE_LINEAR, FEATURE_FLAG_HIDDENINDRAFT);
        add(root, linework, {roadEdge, sep, drainage, oldEdge});
        kerb = feature("Kerb", "lv=KERB;place linestring", FEATURE_TYPE_LINEAR);
        tempKerb = feature("Temporary Kerb", "lv=KERB;co=6", FEATURE_TYPE_LINEAR, FEATURE_FLAG_EXCLUDEDFROMDROPDOWN);
        add(root, kerbs, {kerb, tempKerb});
        roadName = feature("Road Name", "lv=ROAD-TEXT;ft=Engineering;tw=2.5;th=2.5;textstyle active ROAD-NAME;place text",
                           FEATURE_TYPE_TEXT);
        label = feature("Label", "lv=ROAD-TEXT;th=1.8;place text", FEATURE_TYPE_TEXT, FEATURE_FLAG_HIDDENINSHORTMENU);
        note = feature("Note", "lv=ROAD-TEXT;place note", FEATURE_TYPE_NOTE);
        add(root, text, {roadName, label, note});
        // Ids are assigned here, after the tree is complete; tests pass f->id to activation and
        // compare it against the draft context.
        featureTable_addListIds(root);
        // Installing the root in the draft context lets activation by id alone, without a record,
        // find the feature.
        draftContext_context().tables = root;
    }
    // The context is detached before the list is destroyed, so it never points at freed nodes.
    ~Tables() {
        draftContext_context().tables = nullptr;
        featureTable_destroyList(&root);
    }
};

// A design file (1 unit of resolution per master unit) with the levels, styles and fonts above,
// opened as the session's file.
struct Design {
    kltest::TempDir dir;
    HostModelRef* model = nullptr;
    // modelExtra is spliced into the Plan model's JSON right after uorPerMaster:1, so a caller's
    // text must begin with a comma. The levels, line style, font and text style are the ones the
    // Roads keyins name.
    explicit Design(const std::string& modelExtra = "") {
        std::string err, path = dir.file("d.kdgn");
        std::string json = R"({"levels":[{"id":10,"name":"ROAD","colour":3,"weight":2},
                {"id":11,"name":"KERB","colour":2,"weight":1},{"id":12,"name":"DRAINAGE","colour":1},
                {"id":13,"name":"ROAD-TEXT","colour":0},{"id":14,"name":"12","colour":0}],
              "lineStyles":[{"name":"HIDDEN-PIPE"}],
              "fonts":[{"number":1,"name":"Engineering"}],
              "textStyles":[{"name":"ROAD-NAME","font":"Engineering","width":2.5,"height":2.5,"justification":7}],
              "models":[{"name":"Plan","uorPerMaster":1)" + modelExtra + R"(,"elements":[]}]})";
        // EXPECT is used rather than ASSERT because this runs in a constructor, which ASSERT
        // cannot leave.
        EXPECT_EQ(hostDgnJson_importText(json, "d.json", path, false, &err), HOST_SUCCESS) << err;
        EXPECT_EQ(hostDgn_openSession(path, false, &err), HOST_SUCCESS) << err;
        // The opened file's active model is where placements write, starting at position 1.
        model = hostModel_getActive();
    }
    ~Design() { hostDgn_closeSession(); }
};

// The host and application as a session has them, every keyin sent recorded.
class DraftTest : public ::testing::Test {
protected:
    // Every keyin the host receives, in the order received, as recorded by the preprocess
    // callback.
    std::vector<std::string> sent;
    // Host state, settings, login and draft context are all reset before the command table is
    // loaded and published. The keyin callback is installed last, after these steps.
    void SetUp() override {
        hostMsg_reset();
        hostMsg_setTerminal(false);
        hostKeyin_reset();
        hostActive_reset();
        hostPick_reset();
        hostPlace_reset();
        hostSelect_clear();
        hostUi_reset();
        mainSettings_applyDefaults(&gSettings, "");
        // The comment on this line already gives the reason: drafting needs a user with the Draft
        // right.
        kltest::loggedInWith();  // drafting needs a user with the Draft right
        mainMode_setGraphics(true);
        draftContext_resetContext(true);
        // Active names such as levels and styles are checked against the session's open file.
        hostActive_setNameCheck(hostActive_nameInSessionFile);
        ASSERT_EQ(mainCommandTable_load(), HOST_SUCCESS);
        ASSERT_EQ(mainUtility_publishCommands(), HOST_SUCCESS);
        // Every keyin is pushed onto sent before the callback returns true.
        hostKeyin_setPreprocessCallback([this](std::string& keyin) {
            sent.push_back(keyin);
            return true;
        });
    }
    // Undoes in teardown what SetUp set, so that no selection, pick, placement or draft context
    // carries over into the next test.
    void TearDown() override {
        draftContext_resetContext(true);
        hostSelect_clear();
        hostPlace_reset();
        hostPick_reset();
        hostKeyin_reset();
        hostActive_reset();
        hostUi_reset();
        hostMsg_reset();
        mainSettings_applyDefaults(&gSettings, "");
    }
    // Turns drawing scale on and sets its value; the by-ranges test uses a scale of 10.
    void setScale(double scale) {
        gSettings.tools.toolsDrawingScale.UseScale = 1;
        gSettings.tools.toolsDrawingScale.ActiveScale = scale;
    }
    // Loads the scripted answers without switching graphics on, since SetUp has already done so.
    void answer(const std::string& lines) {
        std::string path = answers.file("answers.txt");
        kltest::writeFile(path, lines);
        std::string err;
        ASSERT_EQ(hostUi_loadAnswers(path, &err), HOST_SUCCESS) << err;
        hostUi_setResponder(HostUiResponder::Scripted);
    }
    // The text of the most recent dialog box, or an empty string if none has been shown.
    std::string lastBox() {
        const auto& h = hostUi_history();
        return h.empty() ? "" : h.back().text;
    }
    // A temporary directory kept separate from any Design, so the answers file needs no open
    // design.
    kltest::TempDir answers;
};

}  // namespace drafttest
