/*
 * Tests the host dialog layer. Applications publish variables by name and describe their record
 * types, and access strings such as "gSettings.scan.iText" then read and write single members.
 * Dialog definitions bind items to those access strings and route messages to published hooks by
 * hook id. List models supply list boxes, and scripted answers fill in forms. Before each test the
 * fixture resets the host, clears the recorded events, zeroes a Settings record, describes its
 * types and publishes it as gSettings. Hooks append "hookId:event:item" to gEvents, so tests
 * compare the exact order of messages.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/hostDialog.h"
#include "host/hostMsg.h"
#include "host/hostStatus.h"
#include "host/hostUi.h"
#include "support/testHost.h"
#include "support/testSupport.h"

namespace {

// Nested record described as type "SCAN", so that Settings.scan can be reached as a Complex
// member.
struct Scan {
    int32_t iLinear;
    int32_t iText;
};

// Holds one member for each value type the dialog layer converts. Its description below takes
// every offset from offsetof, so it matches the compiled layout.
struct Settings {
    int32_t iLogLevel;
    uint32_t uColour;
    int64_t llCount;
    double dScale;
    unsigned char bAutoLogin;
    // Eight bytes take at most seven text bytes plus the terminator: "1234567" is accepted below
    // and "12345678" is refused.
    char cStandardA[8];
    // Described with count 3, so an access string must give an index from 0 to 2.
    int32_t mask[3];
    Scan scan;
};

// The events hooks received, as "hookId:event:item".
std::vector<std::string> gEvents;

// Maps each message type to the short word used in gEvents. Any value outside the listed cases
// gives "?".
const char* eventName(HostDialogMessageType t) {
    switch (t) {
        case HostDialogMessageType::DialogCreate: return "create";
        case HostDialogMessageType::DialogInit: return "init";
        case HostDialogMessageType::DialogDestroy: return "destroy";
        case HostDialogMessageType::ItemCreate: return "itemCreate";
        case HostDialogMessageType::ItemStateChanged: return "changed";
        case HostDialogMessageType::ItemButton: return "button";
        case HostDialogMessageType::ItemFocusIn: return "focus";
        case HostDialogMessageType::ItemSynchronize: return "synch";
        case HostDialogMessageType::ItemDestroy: return "itemDestroy";
    }
    return "?";
}

// Dialog-level messages carry no item and are recorded with "-". Every message is marked
// understood.
void recordHook(HostDialogMessage* m) {
    gEvents.push_back(std::to_string(m->hookId) + ":" + eventName(m->type) + ":" +
                      (m->item ? std::to_string(m->item->itemId) : "-"));
    m->understood = true;
}

// A button hook that closes its own dialog, as an OK button does.
void closeOnButton(HostDialogMessage* m) {
    recordHook(m);
    // Closing from inside the button message is allowed; the test expects the item and dialog
    // destroy messages to follow the button message.
    if (m->type == HostDialogMessageType::ItemButton) hostDialog_close(m->dialog);
}

// A dialog hook that refuses to open (closes the dialog while it is created).
void refuseCreate(HostDialogMessage* m) {
    recordHook(m);
    // Closing during DialogCreate makes hostDialog_open return nullptr. No itemCreate or init
    // messages follow, but destroy messages still do.
    if (m->type == HostDialogMessageType::DialogCreate) hostDialog_close(m->dialog);
}

// The use-fence toggle hook: changing it enables or disables another item.
void fenceToggle(HostDialogMessage* m) {
    recordHook(m);
    // Item 3 is enabled only while the toggle's stored value is exactly "1". Toggle input such as
    // "on" is stored as "1", so that text is all this check needs.
    if (m->type == HostDialogMessageType::ItemStateChanged)
        hostDialog_findItem(m->dialog, 3)->enabled = m->item->value == "1";
}

// size is the capacity of a Text member or the record size of a Complex one, count is the array
// length, and typeName names the described type of a Complex member. The defaults suit a single
// scalar.
HostDialogMember member(const char* name, HostDialogValueType type, size_t offset, size_t size = 0,
                        size_t count = 1, const char* typeName = "") {
    return HostDialogMember{name, type, offset, size, count, typeName};
}

// SCAN is described first; the scan member of DICTIONARY_SETTINGS names it through typeName.
void defineSettingsType() {
    ASSERT_EQ(hostDialog_defineType("SCAN", sizeof(Scan),
                                    {member("iLinear", HostDialogValueType::Int32, offsetof(Scan, iLinear)),
                                     member("iText", HostDialogValueType::Int32, offsetof(Scan, iText))}),
              HOST_SUCCESS);
    ASSERT_EQ(
        hostDialog_defineType(
            "DICTIONARY_SETTINGS", sizeof(Settings),
            {member("iLogLevel", HostDialogValueType::Int32, offsetof(Settings, iLogLevel)),
             member("uColour", HostDialogValueType::UInt32, offsetof(Settings, uColour)),
             member("llCount", HostDialogValueType::Int64, offsetof(Settings, llCount)),
             member("dScale", HostDialogValueType::Double, offsetof(Settings, dScale)),
             member("bAutoLogin", HostDialogValueType::Byte, offsetof(Settings, bAutoLogin)),
             member("cStandardA", HostDialogValueType::Text, offsetof(Settings, cStandardA), 8),
             member("mask", HostDialogValueType::Int32, offsetof(Settings, mask), 0, 3),
             member("scan", HostDialogValueType::Complex, offsetof(Settings, scan), sizeof(Scan), 1, "SCAN")}),
        HOST_SUCCESS);
}

struct HostDialogTest : ::testing::Test {
    void SetUp() override {
        kltest::resetHost();
        hostMsg_setTerminal(false);
        gEvents.clear();
        // Zeroing makes every member start at 0, which checks such as mask[1] == 0 rely on.
        std::memset(&settings, 0, sizeof settings);
        defineSettingsType();
        // gSettings points at this fixture's own record, so writes through access strings can be
        // checked directly on settings.
        ASSERT_EQ(hostDialog_publishComplexVariable("gSettings", "DICTIONARY_SETTINGS", &settings),
                  HOST_SUCCESS);
    }
    void TearDown() override {
        kltest::resetHost();
        hostMsg_setTerminal(true);
    }
    Settings settings;
};

// Dialog 100 uses hook 41001. The toggle uses 41002, the text and list box share 41003, and OK
// uses 41004. Items 2 and 6 have hook id 0 and appear in no recorded events. Items 4 to 6 have
// empty access strings and are bound to no variable.
HostDialogDef conformOptions() {
    HostDialogDef d;
    d.dialogId = 100;
    d.name = "conformOptions";
    d.title = "Conform Options";
    d.hookId = 41001;
    d.items = {
        {HostDialogItemType::Toggle, 1, "useFence", "Use fence", "gSettings.scan.iLinear", 41002, {}},
        {HostDialogItemType::OptionButton, 2, "logLevel", "Log level", "gSettings.iLogLevel", 0,
         {"Low", "Medium", "High"}},
        {HostDialogItemType::Text, 3, "standard", "Standard", "gSettings.cStandardA", 41003, {}},
        {HostDialogItemType::PushButton, 4, "ok", "OK", "", 41004, {}},
        {HostDialogItemType::ListBox, 5, "features", "Features", "", 41003, {}},
        {HostDialogItemType::Password, 6, "password", "Password", "", 0, {}},
    };
    return d;
}

// Publishes all four hook ids used by conformOptions as one table.
void publishHooks() {
    ASSERT_EQ(hostDialog_hookPublish({{41001, recordHook},
                                      {41002, fenceToggle},
                                      {41003, recordHook},
                                      {41004, closeOnButton}}),
              HOST_SUCCESS);
}

}  // namespace

// Each case writes, then reads back. The read shows the normalised text, so "+2.5" reads as "2.5"
// and " 12 " as "12".
TEST_F(HostDialogTest, VariablesAreReadAndWrittenByAccessString) {
    struct Case {
        const char* access;
        const char* value;
        const char* read;
    } cases[] = {
        {"gSettings.iLogLevel", "-2", "-2"},
        {"gSettings.uColour", "4294967295", "4294967295"},
        {"gSettings.llCount", "9000000000", "9000000000"},
        {"gSettings.dScale", "0.1", "0.1"},
        {"gSettings.dScale", "+2.5", "2.5"},
        {"gSettings.bAutoLogin", "255", "255"},
        {"gSettings.cStandardA", "Civil", "Civil"},
        {"gSettings.cStandardA", "1234567", "1234567"},  // 7 bytes and the zero fill 8
        {"gSettings.mask[2]", "7", "7"},
        {"gSettings.scan.iText", " 12 ", "12"},
    };
    for (const auto& c : cases) {
        std::string error, read;
        ASSERT_EQ(hostDialog_setValue(c.access, c.value, &error), HOST_SUCCESS) << c.access << ": " << error;
        ASSERT_EQ(hostDialog_getValue(c.access, &read, &error), HOST_SUCCESS) << error;
        EXPECT_EQ(read, c.read) << c.access;
    }
    EXPECT_EQ(settings.mask[2], 7);
    EXPECT_EQ(settings.mask[1], 0);
    EXPECT_EQ(settings.scan.iText, 12);
    EXPECT_EQ(std::string(settings.cStandardA), "1234567");

    // A simple variable is published under a bare name with its value type and is read without any
    // member path.
    double markerScale = 1.5;
    ASSERT_EQ(hostDialog_publishSimpleVariable("main_markerScale", HostDialogValueType::Double, &markerScale),
              HOST_SUCCESS);
    std::string read, error;
    ASSERT_EQ(hostDialog_getValue("main_markerScale", &read, &error), HOST_SUCCESS);
    EXPECT_EQ(read, "1.5");
    const HostDialogVariable* v = hostDialog_findVariable("gSettings");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->typeName, "DICTIONARY_SETTINGS");
    EXPECT_EQ(v->address, &settings);
    EXPECT_EQ(hostDialog_findVariable("symbologyDialog"), nullptr);
}

// Every refused write must leave the record exactly as it was, and each error text is compared in
// full.
TEST_F(HostDialogTest, RefusedValuesNameTheFaultAndChangeNothing) {
    std::strcpy(settings.cStandardA, "Roads");
    settings.iLogLevel = 1;
    settings.bAutoLogin = 1;
    int undescribed = 0;
    // Publishing under a type with no description succeeds; only reaching its members fails, as
    // the last case shows.
    ASSERT_EQ(hostDialog_publishComplexVariable("symbologyDialog", "PQLIB_SYMBOLOGYDIALOG", &undescribed),
              HOST_SUCCESS);
    struct Case {
        const char* access;
        const char* value;
        const char* error;
    } cases[] = {
        {"gSettings.cStandardA", "12345678", "'12345678' is too long for 'gSettings.cStandardA' (at most 7 bytes)"},
        {"gSettings.iLogLevel", "2x", "'2x' is not a whole number in range for 'gSettings.iLogLevel'"},
        {"gSettings.iLogLevel", "3000000000", "'3000000000' is not a whole number in range for 'gSettings.iLogLevel'"},
        {"gSettings.uColour", "-1", "'-1' is not an unsigned whole number in range for 'gSettings.uColour'"},
        {"gSettings.bAutoLogin", "256", "'256' is not a number from 0 to 255 for 'gSettings.bAutoLogin'"},
        {"gSettings.dScale", "nan", "'nan' is not a number for 'gSettings.dScale'"},
        {"gSettings.dScale", "", "'' is not a number for 'gSettings.dScale'"},
        {"gSetting.iLogLevel", "1", "no variable named 'gSetting' is published"},
        {"gSettings.iLog", "1", "type 'DICTIONARY_SETTINGS' has no member 'iLog'"},
        {"gSettings", "1", "'gSettings' is a record, not a value: name one of its members"},
        {"gSettings.scan", "1", "'gSettings.scan' is a record, not a value: name one of its members"},
        {"gSettings.mask", "1", "'gSettings.mask' is an array of 3: give an index"},
        {"gSettings.mask[3]", "1", "index 3 of 'gSettings.mask[3]' is past its 3 entries"},
        {"gSettings.mask[x]", "1", "'mask[x]' in 'gSettings.mask[x]' is not a member name"},
        {"gSettings.iLogLevel.x", "1", "'gSettings.iLogLevel' is a value and has no members"},
        {"symbologyDialog.levelName", "1",
         "the members of type 'PQLIB_SYMBOLOGYDIALOG' of 'symbologyDialog' are not described"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(hostDialog_setValue(c.access, c.value, &error), HOST_ERROR) << c.access;
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(std::string(settings.cStandardA), "Roads");
    EXPECT_EQ(settings.iLogLevel, 1);
    EXPECT_EQ(settings.bAutoLogin, 1);

    // Type descriptions that do not fit their record, and bad publications, are refused.
    EXPECT_EQ(hostDialog_defineType("T", 4, {member("a", HostDialogValueType::Int32, 1)}), HOST_ERROR);
    // The member name "a" is given twice.
    EXPECT_EQ(hostDialog_defineType("T", 8, {member("a", HostDialogValueType::Int32, 0),
                                             member("a", HostDialogValueType::Int32, 4)}),
              HOST_ERROR);
    // A Text member with size 0 has no room for any text.
    EXPECT_EQ(hostDialog_defineType("T", 8, {member("t", HostDialogValueType::Text, 0)}), HOST_ERROR);
    EXPECT_EQ(hostDialog_publishComplexVariable("x", "T", nullptr), HOST_ERROR);
    // The name contains '.', the separator used in access strings.
    EXPECT_EQ(hostDialog_publishComplexVariable("a.b", "T", &undescribed), HOST_ERROR);
    EXPECT_EQ(hostDialog_unpublishVariable("nothing"), HOST_ERROR);
    EXPECT_EQ(hostDialog_unpublishVariable("symbologyDialog"), HOST_SUCCESS);
    EXPECT_EQ(hostDialog_findVariable("symbologyDialog"), nullptr);
}

// Opening sends create to the dialog hook, then itemCreate to each hooked item in definition
// order, then init. Items 2 and 6 have no hook and are skipped.
TEST_F(HostDialogTest, HooksGetTheDialogAndItemMessagesInOrder) {
    publishHooks();
    EXPECT_EQ(hostDialog_hookCount(), 4u);
    ASSERT_EQ(hostDialog_define(conformOptions()), HOST_SUCCESS);
    HostDialog* d = hostDialog_open(100);
    ASSERT_TRUE(d);
    EXPECT_EQ(hostDialog_find(100), d);
    EXPECT_EQ(hostDialog_findByName("conformOptions"), d);
    EXPECT_EQ(hostDialog_open(100), d);  // already open: the same dialog, no new messages
    const std::vector<std::string> opened = {"41001:create:-",     "41002:itemCreate:1",
                                             "41003:itemCreate:3", "41004:itemCreate:4",
                                             "41003:itemCreate:5", "41001:init:-"};
    EXPECT_EQ(gEvents, opened);

    gEvents.clear();
    std::string error;
    // "on" is stored as "1", so fenceToggle enables item 3 and the focus that follows succeeds.
    ASSERT_EQ(hostDialog_setItemValue(d, 1, "on", &error), HOST_SUCCESS) << error;
    EXPECT_EQ(hostDialog_focusItem(d, 3), HOST_SUCCESS);
    ASSERT_EQ(hostDialog_setItemValue(d, 1, "0", &error), HOST_SUCCESS);
    // The hook disabled item 3: it refuses changes and focus now.
    EXPECT_EQ(hostDialog_setItemValue(d, 3, "Civil", &error), HOST_ERROR);
    EXPECT_EQ(error, "item 'standard' is disabled");
    EXPECT_EQ(hostDialog_focusItem(d, 3), HOST_ERROR);
    EXPECT_EQ(hostDialog_pressButton(d, 1), HOST_ERROR);  // a toggle is no push button
    // Refused calls send no messages: the disabled item and the toggle press add nothing here.
    const std::vector<std::string> used = {"41002:changed:1", "41003:focus:3", "41002:changed:1"};
    EXPECT_EQ(gEvents, used);

    // The OK button's hook closes the dialog: items then the dialog are told, and it is gone.
    gEvents.clear();
    // Destruction follows the creation order: each hooked item in turn, then the dialog itself.
    EXPECT_EQ(hostDialog_pressButton(d, 4), HOST_SUCCESS);
    const std::vector<std::string> closed = {"41004:button:4", "41002:itemDestroy:1",
                                             "41003:itemDestroy:3", "41004:itemDestroy:4",
                                             "41003:itemDestroy:5", "41001:destroy:-"};
    EXPECT_EQ(gEvents, closed);
    EXPECT_EQ(hostDialog_find(100), nullptr);
    EXPECT_TRUE(hostDialog_openDialogs().empty());
    EXPECT_EQ(hostDialog_open(999), nullptr);  // not defined
}

// A table with a duplicate id, a zero id or a null function is refused, and none of its entries
// are kept.
TEST_F(HostDialogTest, HookTablesAndDefinitionsAreCheckedWhole) {
    EXPECT_EQ(hostDialog_hookPublish({{41001, recordHook}, {41001, fenceToggle}}), HOST_ERROR);
    EXPECT_EQ(hostDialog_hookPublish({{41001, recordHook}, {0, fenceToggle}}), HOST_ERROR);
    EXPECT_EQ(hostDialog_hookPublish({{41001, recordHook}, {41002, nullptr}}), HOST_ERROR);
    EXPECT_EQ(hostDialog_hookCount(), 0u);  // nothing of a bad table is published
    EXPECT_EQ(hostDialog_findHook(41001), nullptr);
    ASSERT_EQ(hostDialog_hookPublish({{41001, recordHook}}), HOST_SUCCESS);
    // Publishing an id that already exists replaces its function.
    ASSERT_EQ(hostDialog_hookPublish({{41001, fenceToggle}}), HOST_SUCCESS);  // replaced
    EXPECT_EQ(hostDialog_findHook(41001), &fenceToggle);

    HostDialogDef bad = conformOptions();
    // A duplicate item id and a zero dialog id each make the whole definition invalid.
    bad.items[1].itemId = 1;
    EXPECT_EQ(hostDialog_define(bad), HOST_ERROR);
    bad = conformOptions();
    bad.dialogId = 0;
    EXPECT_EQ(hostDialog_define(bad), HOST_ERROR);
}

// Only 41001 and 41003 are published, so items 1 and 4 get no messages. refuseCreate closes the
// dialog during create, so only items 3 and 5 and the dialog are told of the destruction.
TEST_F(HostDialogTest, AHookMayCloseItsDialogWhileItIsCreated) {
    ASSERT_EQ(hostDialog_hookPublish({{41001, refuseCreate}, {41003, recordHook}}), HOST_SUCCESS);
    ASSERT_EQ(hostDialog_define(conformOptions()), HOST_SUCCESS);
    EXPECT_EQ(hostDialog_open(100), nullptr);
    const std::vector<std::string> events = {"41001:create:-", "41003:itemDestroy:3",
                                             "41003:itemDestroy:5", "41001:destroy:-"};
    EXPECT_EQ(gEvents, events);
    EXPECT_TRUE(hostDialog_openDialogs().empty());
}

// iLinear 5 shows as "1", and iLogLevel 2 selects the third choice, "High".
TEST_F(HostDialogTest, ItemsShowAndWriteTheirVariables) {
    publishHooks();
    settings.scan.iLinear = 5;
    settings.iLogLevel = 2;
    std::strcpy(settings.cStandardA, "Roads");
    ASSERT_EQ(hostDialog_define(conformOptions()), HOST_SUCCESS);
    HostDialog* d = hostDialog_open(100);
    ASSERT_TRUE(d);
    EXPECT_EQ(hostDialog_findItem(d, 1)->value, "1");  // any non-zero number is on
    EXPECT_EQ(hostDialog_findItem(d, 2)->value, "High");
    EXPECT_EQ(hostDialog_findItemByName(d, "standard")->value, "Roads");

    // The application changes its variables, then synchronises the dialog.
    settings.iLogLevel = 0;
    std::strcpy(settings.cStandardA, "Civil");
    gEvents.clear();
    // Synchronisation reads each bound variable again and sends a synch message to items 1, 3, 4
    // and 5, the four that have hooks.
    EXPECT_EQ(hostDialog_itemsSynch(d), HOST_SUCCESS);
    EXPECT_EQ(hostDialog_findItem(d, 2)->value, "Low");
    EXPECT_EQ(hostDialog_findItem(d, 3)->value, "Civil");
    EXPECT_EQ(gEvents.size(), 4u);  // every hooked item is told

    // The user changes items: the variables follow.
    std::string error;
    // "medium" matches the choice "Medium" regardless of case, writes its index 1, and the item
    // shows the choice as defined.
    ASSERT_EQ(hostDialog_setItemValue(d, 2, "medium", &error), HOST_SUCCESS) << error;
    EXPECT_EQ(settings.iLogLevel, 1);
    EXPECT_EQ(hostDialog_findItem(d, 2)->value, "Medium");
    EXPECT_EQ(hostDialog_setItemValue(d, 2, "Extreme", &error), HOST_ERROR);
    EXPECT_EQ(error, "'Extreme' is not a choice of field 'logLevel' (Low, Medium, High)");
    EXPECT_EQ(hostDialog_setItemValue(d, 1, "perhaps", &error), HOST_ERROR);
    EXPECT_EQ(error, "'perhaps' is not on or off for field 'useFence'");
    // The text check for the bound variable is applied before anything is stored, so both the item
    // and cStandardA keep "Civil".
    EXPECT_EQ(hostDialog_setItemValue(d, 3, "Waterways", &error), HOST_ERROR);
    EXPECT_EQ(error, "'Waterways' is too long for 'gSettings.cStandardA' (at most 7 bytes)");
    EXPECT_EQ(hostDialog_findItem(d, 3)->value, "Civil");
    EXPECT_EQ(std::string(settings.cStandardA), "Civil");
    EXPECT_EQ(hostDialog_setItemValue(d, 4, "x", &error), HOST_ERROR);
    EXPECT_EQ(error, "item 'ok' holds no value");
    EXPECT_EQ(hostDialog_setItemValue(d, 42, "x", &error), HOST_ERROR);
    EXPECT_EQ(error, "dialog 'conformOptions' has no item 42");

    // An item bound to a variable that is withdrawn is reported by the synchronisation.
    ASSERT_EQ(hostDialog_unpublishVariable("gSettings"), HOST_SUCCESS);
    // Once gSettings is withdrawn, synchronisation fails and the item keeps the last value it
    // showed.
    EXPECT_EQ(hostDialog_itemsSynch(d), HOST_ERROR);
    EXPECT_EQ(hostDialog_findItem(d, 3)->value, "Civil");
}

// Each row must have exactly model.columns cells. After the insert at 0 the rows are Roofs, Walls,
// Doors, so index 4 is past the end, and row 2 column 1 is the cell for Doors.
TEST_F(HostDialogTest, ListModelsHoldRowsOfTextColumns) {
    HostListModel model;
    model.columns = 2;
    EXPECT_EQ(hostDialog_listModelAddRow(model, {"Walls", "Level 1"}), HOST_SUCCESS);
    EXPECT_EQ(hostDialog_listModelAddRow(model, {"Doors", "Level 2"}), HOST_SUCCESS);
    EXPECT_EQ(hostDialog_listModelInsertRow(model, 0, {"Roofs", "Level 3"}), HOST_SUCCESS);
    EXPECT_EQ(hostDialog_listModelAddRow(model, {"only one"}), HOST_ERROR);
    EXPECT_EQ(hostDialog_listModelInsertRow(model, 4, {"a", "b"}), HOST_ERROR);
    EXPECT_EQ(hostDialog_listModelSetCell(model, 2, 1, "Level 9"), HOST_SUCCESS);
    EXPECT_EQ(hostDialog_listModelSetCell(model, 2, 2, "x"), HOST_ERROR);
    std::string cell;
    EXPECT_EQ(hostDialog_listModelGetCell(model, 2, 1, &cell), HOST_SUCCESS);
    EXPECT_EQ(cell, "Level 9");
    EXPECT_EQ(hostDialog_listModelGetCell(model, 3, 0, &cell), HOST_ERROR);
    // Removing row 1 drops Walls; with two rows left, index 2 is out of range.
    EXPECT_EQ(hostDialog_listModelRemoveRow(model, 1), HOST_SUCCESS);
    EXPECT_EQ(hostDialog_listModelRemoveRow(model, 2), HOST_ERROR);
    ASSERT_EQ(model.rows.size(), 2u);
    EXPECT_EQ(model.rows[0][0], "Roofs");
    EXPECT_EQ(model.rows[1][0], "Doors");

    publishHooks();
    ASSERT_EQ(hostDialog_define(conformOptions()), HOST_SUCCESS);
    HostDialog* d = hostDialog_open(100);
    // Only a list box accepts a model; item 3 is a text item.
    ASSERT_EQ(hostDialog_setItemListModel(d, 5, &model), HOST_SUCCESS);
    EXPECT_EQ(hostDialog_setItemListModel(d, 3, &model), HOST_ERROR);  // not a list box
    gEvents.clear();
    std::string error;
    // Selecting row 1 makes the item's value the first cell of that row, "Doors", and sends
    // changed to hook 41003.
    ASSERT_EQ(hostDialog_selectRow(d, 5, 1, &error), HOST_SUCCESS);
    EXPECT_EQ(hostDialog_findItem(d, 5)->selectedRow, 1);
    EXPECT_EQ(hostDialog_findItem(d, 5)->value, "Doors");
    // A refused selection keeps row 1 selected and sends no message, so gEvents holds only the
    // earlier change.
    EXPECT_EQ(hostDialog_selectRow(d, 5, 2, &error), HOST_ERROR);
    EXPECT_EQ(error, "row 2 is not in list 'features' (2 rows)");
    EXPECT_EQ(hostDialog_findItem(d, 5)->selectedRow, 1);
    EXPECT_EQ(gEvents, std::vector<std::string>{"41003:changed:5"});
    hostDialog_listModelClear(model);
    EXPECT_TRUE(model.rows.empty());
    // Removing the model resets the selection to -1.
    ASSERT_EQ(hostDialog_setItemListModel(d, 5, nullptr), HOST_SUCCESS);
    EXPECT_EQ(hostDialog_findItem(d, 5)->selectedRow, -1);
}

TEST_F(HostDialogTest, ADialogIsShownAsAFormAndItsAnswersGoThroughTheHooks) {
    publishHooks();
    std::strcpy(settings.cStandardA, "Roads");
    ASSERT_EQ(hostDialog_define(conformOptions()), HOST_SUCCESS);
    HostDialog* d = hostDialog_open(100);
    ASSERT_TRUE(d);
    kltest::TempDir dir;
    // Each line answers one showing of the conformOptions form. The first sets three fields and
    // ends without a button, which gives OK. The second ends with [Cancel].
    kltest::writeFile(dir.file("answers.txt"),
                      "conformOptions => useFence=on; logLevel=High; password=hunter2\n"
                      "conformOptions => standard=Civil; [Cancel]\n");
    std::string error;
    ASSERT_EQ(hostUi_loadAnswers(dir.file("answers.txt"), &error), HOST_SUCCESS) << error;
    hostUi_setResponder(HostUiResponder::Scripted);

    gEvents.clear();
    // After OK the answered values reach the bound variables. Only the toggle's hook is told,
    // because logLevel and password have no hook.
    EXPECT_EQ(hostDialog_runForm(d), HostUiButton::OK);
    EXPECT_EQ(settings.scan.iLinear, 1);
    EXPECT_EQ(settings.iLogLevel, 2);
    EXPECT_EQ(hostDialog_findItem(d, 6)->value, "hunter2");
    EXPECT_EQ(gEvents, std::vector<std::string>{"41002:changed:1"});  // item 2 has no hook
    // The recorded answer lists every field with its current value: the toggle is shown as "1",
    // the unanswered standard as "Roads", and the password masked.
    EXPECT_EQ(hostUi_history().back().answer,
              "useFence=1; logLevel=High; standard=Roads; password=****");

    // Cancel applies nothing.
    EXPECT_EQ(hostDialog_runForm(d), HostUiButton::Cancel);
    EXPECT_EQ(std::string(settings.cStandardA), "Roads");
    hostDialog_closeAll();
    // A closed dialog is not shown, so no answer is consumed and the history stays at two entries.
    EXPECT_EQ(hostDialog_runForm(d), HostUiButton::Cancel);  // no longer open: nothing shown
    EXPECT_EQ(hostUi_history().size(), 2u);
}
