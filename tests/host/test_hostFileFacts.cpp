// Tables and files of the host: colour-table files, the cell-library mark and working-unit
// decimal places in a design file, save-as, the level-creation switch, editing and removing a
// tag's value, a cell's modification time and transient elements.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/hostCell.h"
#include "host/hostColorFile.h"
#include "host/hostDgn.h"
#include <nlohmann/json.hpp>

#include "host/hostDgnJson.h"
#include "host/hostDgnProps.h"
#include "host/hostDgnSaveAs.h"
#include "host/hostElmdscr.h"
#include "host/hostEvent.h"
#include "host/hostKeyin.h"
#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostMsg.h"
#include "host/hostStatus.h"
#include "host/hostTag.h"
#include "host/hostTransient.h"
#include "host/hostView.h"
#include "support/testSupport.h"

namespace {

// One level, id 10 named "A"; tag set TITLE with text tag SHEET and short tag REV; model Plan with
// one line carrying both tags; and an empty model Sheet.
const char* kDesign = R"({"levels":[{"id":10,"name":"A"}],
  "tagSets":[{"name":"TITLE","tags":[{"name":"SHEET","type":"text"},{"name":"REV","type":"short"}]}],
  "models":[{"name":"Plan","uorPerMaster":1000,"elements":[
    {"type":"line","level":"A","points":[[0,0],[1000,0]],
     "tags":[{"set":"TITLE","tag":"SHEET","value":"C-101"},{"set":"TITLE","tag":"REV","value":3}]}]},
   {"name":"Sheet","elements":[]}]})";

struct FileFactsTest : ::testing::Test {
    kltest::TempDir dir;
    std::string path;
    // Message, keyin, event and level-creation state belong to the whole host, so each test starts
    // from reset values; the JSON design is then imported into a fresh .kdgn and opened as the
    // session file.
    void SetUp() override {
        hostMsg_reset();
        hostMsg_setTerminal(false);
        hostKeyin_reset();
        hostEvent_removeAll();
        hostLevel_setCreationAllowed(true);
        std::string err;
        kltest::writeFile(dir.file("d.json"), kDesign);
        path = dir.file("d.kdgn");
        ASSERT_EQ(hostDgnJson_import(dir.file("d.json"), path, false, &err), HOST_SUCCESS) << err;
        ASSERT_EQ(hostDgn_openSession(path, false, &err), HOST_SUCCESS) << err;
    }
    // Every test ends with no file open, and level creation is switched back on because a test may
    // leave it off.
    void TearDown() override {
        hostDgn_closeSession();
        hostEvent_removeAll();
        hostLevel_setCreationAllowed(true);
    }
    // Byte i is (i * 7 + 3) & 0xFF, so every position of the 768 holds a value computable from its
    // index.
    static std::string tableBytes() {
        std::string b(768, '\0');
        for (size_t i = 0; i < 768; ++i) b[i] = static_cast<char>((i * 7 + 3) & 0xFF);
        return b;
    }
};

}  // namespace

TEST_F(FileFactsTest, ColourTableFileAttachesAndWritesBackByteForByte) {
    kltest::writeFile(dir.file("in.tbl"), tableBytes());
    int changed = 0;
    // Counts colour-table change events so the attach can be shown to raise exactly one.
    hostEvent_onColourTableChanged([&](HostDgnFile*) { ++changed; });
    ASSERT_EQ(hostKeyin_execute("colortable attach \"" + dir.file("in.tbl") + "\""), HOST_SUCCESS) << hostMsg_last(HostMsgArea::Error);
    EXPECT_EQ(changed, 1);
    HostColourTable t;
    ASSERT_EQ(hostSymb_getColourTable(hostDgn_sessionFile(), t), HOST_SUCCESS);
    // Each colour takes three bytes, so entry 1 is bytes 3 to 5: 3*7+3 = 24, 4*7+3 = 31, 5*7+3 =
    // 38.
    EXPECT_EQ(t[1], (HostRgb{24, 31, 38}));  // bytes 3-5 of the file
    ASSERT_EQ(hostKeyin_execute("colortable write " + dir.file("out.tbl")), HOST_SUCCESS) << hostMsg_last(HostMsgArea::Error);
    // Writing the attached table back must give the input's 768 bytes unchanged.
    EXPECT_EQ(kltest::readFile(dir.file("out.tbl")), tableBytes());
}

TEST_F(FileFactsTest, ColourTableFilesOfTheWrongSizeAreRefusedAndChangeNothing) {
    HostColourTable before;
    ASSERT_EQ(hostSymb_getColourTable(hostDgn_sessionFile(), before), HOST_SUCCESS);
    std::string full = tableBytes();
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"empty.tbl", "", "is not a colour table: it has 0 bytes, a colour table has 768"},
        {"short.tbl", full.substr(0, 767), "is not a colour table: it has 767 bytes, a colour table has 768"},
        {"long.tbl", full + "x", "is not a colour table: it has more than 768 bytes, a colour table has 768"},
    };
    // The message names the file and its exact size, except for a file over 768 bytes, where it
    // says only "more than 768".
    for (const Case& c : cases) {
        kltest::writeFile(dir.file(c.name), c.bytes);
        hostMsg_reset();
        EXPECT_EQ(hostKeyin_execute(std::string("colortable attach ") + dir.file(c.name)), HOST_ERROR) << c.name;
        EXPECT_EQ(hostMsg_last(HostMsgArea::Error), "'" + dir.file(c.name) + "' " + c.message) << c.name;
    }
    std::string err;
    HostColourTable t;
    // A direct read reports a missing file with its own message, and a folder given as the file is
    // refused as well.
    EXPECT_EQ(hostColorFile_read(dir.file("missing.tbl"), t, &err), HOST_ERROR);
    EXPECT_EQ(err, "cannot read colour table '" + dir.file("missing.tbl") + "': no such file");
    EXPECT_EQ(hostColorFile_read(dir.path.string(), t, &err), HOST_ERROR);
    HostColourTable after;
    ASSERT_EQ(hostSymb_getColourTable(hostDgn_sessionFile(), after), HOST_SUCCESS);
    // None of the refused files changed the session's colour table.
    EXPECT_EQ(after, before);
    // Attach without a file name is a keyin error before any read is tried.
    EXPECT_EQ(hostKeyin_execute("colortable attach"), HOST_ERROR);
    EXPECT_EQ(hostMsg_last(HostMsgArea::Error), "Missing value in keyin \"colortable attach\"");
}

TEST_F(FileFactsTest, CellLibraryMarkAndDecimalPlacesAreStoredInTheFile) {
    HostDgnFile* f = hostDgn_sessionFile();
    HostModelRef* plan = hostModel_find(f, "Plan");
    HostModelRef* sheet = hostModel_find(f, "Sheet");
    // A file written before these existed reads the defaults.
    EXPECT_FALSE(hostDgnProps_isCellLibrary(f));
    EXPECT_EQ(hostDgnProps_decimalPlaces(plan), HOST_DECIMALS_DEFAULT);
    EXPECT_EQ(hostKeyin_execute("set celllibrary on"), HOST_SUCCESS);
    EXPECT_EQ(hostKeyin_execute("set decimals 2"), HOST_SUCCESS);  // the active model, Plan
    // 9 is above the 0 to 8 range, -1 is negative, "two" is not a number and "yes" is not an
    // on/off value; each is refused with a message.
    for (const char* bad : {"set decimals 9", "set decimals -1", "set decimals two", "set celllibrary yes"}) {
        hostMsg_reset();
        EXPECT_EQ(hostKeyin_execute(bad), HOST_ERROR) << bad;
        EXPECT_FALSE(hostMsg_last(HostMsgArea::Error).empty()) << bad;
    }
    std::string err;
    // Sheet is set by call because the keyin acts only on the active model, Plan.
    EXPECT_EQ(hostDgnProps_setDecimalPlaces(sheet, 0, &err), HOST_SUCCESS) << err;
    // Closing before the fresh open makes the values come back from the file, not from memory.
    hostDgn_closeSession();

    // Read back from the file by a fresh open.
    HostDgnFile* again = nullptr;
    // The second argument true opens the file read-only, which the refused write below relies on.
    ASSERT_EQ(hostDgn_open(path, true, &again, &err), HOST_SUCCESS) << err;
    EXPECT_TRUE(hostDgnProps_isCellLibrary(again));
    EXPECT_EQ(hostDgnProps_decimalPlaces(hostModel_find(again, "Plan")), 2);
    EXPECT_EQ(hostDgnProps_decimalPlaces(hostModel_find(again, "Sheet")), 0);
    // A read-only file refuses the write and keeps its value.
    EXPECT_EQ(hostDgnProps_setCellLibrary(again, false, &err), HOST_ERROR);
    EXPECT_NE(err.find("read-only"), std::string::npos) << err;
    EXPECT_TRUE(hostDgnProps_isCellLibrary(again));
    hostDgn_close(again);
}

TEST_F(FileFactsTest, SaveAsCopiesTheFileAndMovesTheSessionToIt) {
    std::string err;
    ASSERT_EQ(hostModel_setActive(hostModel_find(hostDgn_sessionFile(), "Sheet")), HOST_SUCCESS);
    std::vector<std::string> events;
    // Records each file event as "opened" or "closing" with the file name, so the order of the two
    // events can be checked.
    hostEvent_onFile([&](const std::string& p, int state) {
        events.push_back(std::string(state == HOST_FILE_OPENED ? "opened " : "closing ") +
                         std::filesystem::path(p).filename().string());
    });
    hostView_reset();
    // Switches level A (id 10) off in view 2; the view calls below count views from 0, so view 2
    // is index 1.
    ASSERT_EQ(hostKeyin_execute("of=A;selview 2"), HOST_SUCCESS);
    std::string before = kltest::readFile(path);
    // The name holds a space and a non-ASCII letter, so it is quoted in the keyin and must come
    // through intact.
    std::string copy = dir.file("copy ü.kdgn");
    ASSERT_EQ(hostKeyin_execute("saveas \"" + copy + "\""), HOST_SUCCESS) << hostMsg_last(HostMsgArea::Error);
    // The original is closed before the copy is opened.
    EXPECT_EQ(events, (std::vector<std::string>{"closing d.kdgn", "opened copy ü.kdgn"}));
    EXPECT_EQ(hostDgn_path(hostDgn_sessionFile()), copy);
    EXPECT_EQ(hostModel_info(hostModel_getActive()).name, "Sheet");
    // The views show the copy as they showed the original.
    EXPECT_FALSE(hostView_isLevelDisplayed(1, hostDgn_sessionFile(), 10));
    EXPECT_TRUE(hostView_isLevelDisplayed(0, hostDgn_sessionFile(), 10));
    // The session writes to the copy only.
    EXPECT_EQ(hostKeyin_execute("set decimals 3"), HOST_SUCCESS);
    // The decimals change went to the copy: the original's bytes still equal those read before
    // save-as.
    EXPECT_EQ(kltest::readFile(path), before);
    HostElmDescr d;
    ASSERT_EQ(hostElmdscr_read(hostModel_find(hostDgn_sessionFile(), "Plan"), 1, d, &err), HOST_SUCCESS) << err;

    struct Case {
        std::string target;
        std::string message;
    } cases[] = {
        {copy, "cannot save as '" + copy + "': it is the file that is open"},
        {path, "cannot save as '" + path + "': it already exists"},
        {dir.file("no/such/x.kdgn"), "cannot save as '" + dir.file("no/such/x.kdgn") + "': the folder '" + dir.file("no/such") +
                                         "' does not exist"},
    };
    // Each refused save-as leaves the session on the copy.
    for (const Case& c : cases) {
        hostMsg_reset();
        EXPECT_EQ(hostKeyin_execute("saveas \"" + c.target + "\""), HOST_ERROR) << c.target;
        EXPECT_EQ(hostMsg_last(HostMsgArea::Error), c.message);
        EXPECT_EQ(hostDgn_path(hostDgn_sessionFile()), copy);
    }
    hostDgn_closeSession();
    // With no session open, save-as fails and creates no file.
    EXPECT_EQ(hostDgnSaveAs_session(dir.file("z.kdgn"), &err), HOST_ERROR);
    EXPECT_EQ(err, "No design file is open");
    EXPECT_FALSE(std::filesystem::exists(dir.file("z.kdgn")));
}

TEST_F(FileFactsTest, LevelCreationSwitchRefusesNewLevelsWhileOff) {
    HostDgnFile* f = hostDgn_sessionFile();
    ASSERT_EQ(hostKeyin_execute("set levelcreation off"), HOST_SUCCESS);
    EXPECT_FALSE(hostLevel_creationAllowed());
    HostLevelInfo l;
    l.name = "NEW";
    std::string err;
    // While creation is off, create fails with a message naming the level, and no level NEW exists
    // afterwards.
    EXPECT_EQ(hostLevel_create(f, l, &err), HOST_ERROR);
    EXPECT_EQ(err, "Level 'NEW' was not created: level creation is switched off");
    HostLevelInfo found;
    EXPECT_EQ(hostLevel_byName(f, "NEW", found), HOST_ERROR);
    // "ON" in capitals is accepted, so the switch value is matched without case.
    ASSERT_EQ(hostKeyin_execute("set levelcreation ON"), HOST_SUCCESS);
    EXPECT_EQ(hostLevel_create(f, l, &err), HOST_SUCCESS) << err;
    EXPECT_EQ(hostKeyin_execute("set levelcreation"), HOST_ERROR);
    EXPECT_EQ(hostMsg_last(HostMsgArea::Error), "Missing value in keyin \"set levelcreation\"");
}

TEST_F(FileFactsTest, TagValuesAreEditedInPlaceAndRemoved) {
    HostModelRef* plan = hostModel_find(hostDgn_sessionFile(), "Plan");
    HostElmDescr line;
    std::string err;
    ASSERT_EQ(hostElmdscr_read(plan, 1, line, &err), HOST_SUCCESS) << err;
    // The element id is read from the element's bytes at HOST_ELM_OFS_ID, and tags are listed by
    // that id.
    uint64_t id = hostElm_get64(line.bytes.data(), HOST_ELM_OFS_ID);
    std::vector<HostTagValue> tags = hostTag_list(plan, id);
    ASSERT_EQ(tags.size(), 2u);
    // Tags come back in the design's order: SHEET first, then REV.
    HostTagValue sheet = tags[0], rev = tags[1];

    sheet.text = "C-102 Ü";
    EXPECT_EQ(hostTag_setValue(plan, sheet.filePos, sheet, &err), HOST_SUCCESS) << err;
    rev.number = 4;
    EXPECT_EQ(hostTag_setValue(plan, rev.filePos, rev, &err), HOST_SUCCESS) << err;
    tags = hostTag_list(plan, id);
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0].text, "C-102 Ü");
    EXPECT_EQ(tags[0].filePos, sheet.filePos);  // rewritten in place
    // The REV short now reads back as the text "4".
    EXPECT_EQ(hostTag_valueText(tags[1]), "4");

    // The type stays the tag's; a position that is no tag is refused.
    HostTagValue wrong = rev;
    wrong.type = HOST_TAG_TEXT;
    EXPECT_EQ(hostTag_setValue(plan, rev.filePos, wrong, &err), HOST_ERROR);
    // REV stores type 2 and the value given is type 1, HOST_TAG_TEXT, so the write is refused.
    EXPECT_NE(err.find("holds type 2, not type 1"), std::string::npos) << err;
    // Position 1 holds the line itself, not a tag, so removing there is refused.
    EXPECT_EQ(hostTag_remove(plan, 1, &err), HOST_ERROR);
    EXPECT_NE(err.find("file position 1 is not a tag"), std::string::npos) << err;

    EXPECT_EQ(hostTag_remove(plan, sheet.filePos, &err), HOST_SUCCESS) << err;
    tags = hostTag_list(plan, id);
    ASSERT_EQ(tags.size(), 1u);
    // Removing SHEET leaves only REV.
    EXPECT_EQ(tags[0].tagName, "REV");
}

TEST_F(FileFactsTest, CellDefinitionCarriesItsNewestModificationTime) {
    std::string err;
    kltest::writeFile(dir.file("lib.json"), R"({"levels":[{"id":1,"name":"L"}],"models":[
      {"name":"BOX","elements":[{"type":"line","level":"L","points":[[0,0],[10,0]]},
                                {"type":"line","level":"L","points":[[0,0],[0,10]]}]},
      {"name":"EMPTY","elements":[]}]})");
    // t0 is read before the import so the cell's time can be bounded between it and a later
    // reading.
    double t0 = hostDgn_now();
    ASSERT_EQ(hostDgnJson_import(dir.file("lib.json"), dir.file("lib.kcel"), false, &err), HOST_SUCCESS) << err;
    HostCellDef def;
    ASSERT_EQ(hostCell_read(dir.file("lib.kcel"), "BOX", def, &err), HOST_SUCCESS) << err;
    EXPECT_GE(def.modified, t0);
    EXPECT_LE(def.modified, hostDgn_now());
    ASSERT_EQ(hostCell_read(dir.file("lib.kcel"), "EMPTY", def, &err), HOST_SUCCESS) << err;
    // EMPTY has no elements, so there is no newest time and the modification time is 0.
    EXPECT_EQ(def.modified, 0);
}

TEST_F(FileFactsTest, TransientsAreRecordedUntilTheirFileCloses) {
    HostModelRef* plan = hostModel_find(hostDgn_sessionFile(), "Plan");
    HostElmDescr line;
    std::string err;
    ASSERT_EQ(hostElmdscr_read(plan, 1, line, &err), HOST_SUCCESS) << err;
    int a = 0, b = 0;
    // Each add returns a new id through its third argument, so the same element added twice gives
    // two ids.
    ASSERT_EQ(hostTransient_add(plan, line, &a, &err), HOST_SUCCESS) << err;
    ASSERT_EQ(hostTransient_add(plan, line, &b, &err), HOST_SUCCESS) << err;
    EXPECT_NE(a, b);
    EXPECT_EQ(hostTransient_list().size(), 2u);
    EXPECT_EQ(hostTransient_list()[0].element.filePos, 0u);  // a copy, not the file's element
    EXPECT_EQ(hostTransient_remove(a), HOST_SUCCESS);
    // A second removal of the same id fails because it is no longer recorded.
    EXPECT_EQ(hostTransient_remove(a), HOST_ERROR);
    HostElmDescr damaged = line;
    // Ten bytes are too few for a whole element, and add reports it as damaged.
    damaged.bytes.resize(10);
    EXPECT_EQ(hostTransient_add(plan, damaged, nullptr, &err), HOST_ERROR);
    EXPECT_NE(err.find("damaged"), std::string::npos);
    hostDgn_closeSession();
    // Closing the file the transients belong to clears them all.
    EXPECT_TRUE(hostTransient_list().empty());
}

TEST_F(FileFactsTest, JsonAuthorsAndDumpsTheCellLibraryMarkAndDecimalPlaces) {
    std::string err;
    kltest::writeFile(dir.file("c.json"), R"({"isCellLibrary":true,"models":[
      {"name":"BOX","decimalPlaces":1,"elements":[]},{"name":"PLAIN","elements":[]}]})");
    ASSERT_EQ(hostDgnJson_import(dir.file("c.json"), dir.file("c.kcel"), false, &err), HOST_SUCCESS) << err;
    HostDgnFile* f = nullptr;
    ASSERT_EQ(hostDgn_open(dir.file("c.kcel"), true, &f, &err), HOST_SUCCESS) << err;
    EXPECT_TRUE(hostDgnProps_isCellLibrary(f));
    EXPECT_EQ(hostDgnProps_decimalPlaces(hostModel_find(f, "BOX")), 1);
    nlohmann::json dump;
    ASSERT_EQ(hostDgnJson_dump(f, false, dump, &err), HOST_SUCCESS) << err;
    hostDgn_close(f);
    EXPECT_EQ(dump["isCellLibrary"], true);
    EXPECT_EQ(dump["models"][0]["decimalPlaces"], 1);
    EXPECT_FALSE(dump["models"][1].contains("decimalPlaces"));  // the default is not written
    // A file without the mark dumps without it.
    ASSERT_EQ(hostDgn_open(path, true, &f, &err), HOST_SUCCESS) << err;
    ASSERT_EQ(hostDgnJson_dump(f, false, dump, &err), HOST_SUCCESS) << err;
    hostDgn_close(f);
    // A file imported without the mark dumps with no isCellLibrary key at all, not with false.
    EXPECT_FALSE(dump.contains("isCellLibrary"));

    kltest::writeFile(dir.file("bad.json"), R"({"models":[{"name":"M","decimalPlaces":9}]})");
    // Decimal places outside 0 to 8 fail the import with a message naming the member's JSON path,
    // and no output file is left.
    EXPECT_EQ(hostDgnJson_import(dir.file("bad.json"), dir.file("bad.kdgn"), false, &err), HOST_ERROR);
    EXPECT_NE(err.find("models[0].decimalPlaces"), std::string::npos) << err;
    EXPECT_NE(err.find("expected an integer from 0 to 8"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("bad.kdgn")));
}
