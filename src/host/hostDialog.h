// The host's dialog manager: the application's dialogs as records of items, the hook functions
// the application publishes for them, and the variables that items are bound to.
//
//  - Hooks: the application publishes a table of (hook id, function).  A dialog or an item that
//    names a hook id gets its messages (create, init, state changed, button, focus,
//    synchronise, destroy) through that function.
//  - Variables: the application publishes named variables with a type name and an address.  A
//    type may be described member by member (hostDialog_defineType), so that items reach the
//    members through access strings such as "gSettings.iLogLevel" or "symbologyDialog.mask[3]".
//    Items show the variable's value as text; changing an item writes the variable.
//  - Dialogs: definitions (the dialog resources) are registered by id; opening one makes a live
//    dialog whose items hold values, choices and list models.  hostDialog_runForm shows a dialog
//    through the user interface (hostUi_form).
//  - List models: rows of text columns shown by list boxes.
//
// This module owns the hook table, the variable table, the type descriptions, the dialog
// definitions and the open dialogs (pointers to open dialogs stay valid until they are closed).
// The published variables and list models belong to the application, which must keep them alive
// while they are published or shown.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/hostUi.h"

// ---- Variables and their types ----

enum class HostDialogValueType { Int32, UInt32, Int64, Double, Byte, Text, Complex };

// One member of a described type.  Text members are char arrays of `size` bytes (including the
// terminating zero).  count > 1 makes the member an array reached as name[i].  Complex members
// name their own described type.
struct HostDialogMember {
    std::string name;
    HostDialogValueType type = HostDialogValueType::Int32;
    size_t offset = 0;
    size_t size = 0;  // Text: capacity in bytes; Complex: size of one element; others: ignored
    size_t count = 1;
    std::string typeName;  // Complex members only
};

struct HostDialogVariable {
    std::string name;
    std::string typeName;
    void* address = nullptr;
    HostDialogValueType type = HostDialogValueType::Complex;  // simple variables: their type
    size_t size = 0;                                          // simple Text variables: capacity
};

// Describes a complex type member by member.  HOST_ERROR for an empty name, a member without a
// name, a repeated member name, or a member that does not fit in `size` bytes.
int hostDialog_defineType(const std::string& typeName, size_t size,
                          const std::vector<HostDialogMember>& members);

// Publishes a variable of a complex type (described or not) under a name; publishing a name
// again replaces it.  HOST_ERROR for an empty name or a null address.
int hostDialog_publishComplexVariable(const std::string& name, const std::string& typeName,
                                      void* address);
// Publishes a simple variable (a number, a byte or a char array of textSize bytes).
int hostDialog_publishSimpleVariable(const std::string& name, HostDialogValueType type,
                                     void* address, size_t textSize = 0);
// Withdraws a published variable; HOST_ERROR when no such name is published.
int hostDialog_unpublishVariable(const std::string& name);

// The published variable of that name, or nullptr.
const HostDialogVariable* hostDialog_findVariable(const std::string& name);

// Reads and writes a value by access string ("name", "name.member", "name.member[2].field").
// Numbers are written as decimal text; bytes as numbers; text as stored.  A value that does not
// parse, is out of range or is too long for its field is refused (HOST_ERROR, *error says why)
// and the variable is left unchanged.
int hostDialog_getValue(const std::string& accessString, std::string* text, std::string* error);
int hostDialog_setValue(const std::string& accessString, const std::string& text,
                        std::string* error);

// ---- List models ----

struct HostListModel {
    size_t columns = 1;
    std::vector<std::vector<std::string>> rows;
};

// Adds or inserts a row; HOST_ERROR when the number of cells differs from the model's columns
// or the index is past the end.
int hostDialog_listModelAddRow(HostListModel& model, const std::vector<std::string>& cells);
int hostDialog_listModelInsertRow(HostListModel& model, size_t index,
                                  const std::vector<std::string>& cells);
int hostDialog_listModelRemoveRow(HostListModel& model, size_t index);
int hostDialog_listModelGetCell(const HostListModel& model, size_t row, size_t column,
                                std::string* text);
int hostDialog_listModelSetCell(HostListModel& model, size_t row, size_t column,
                                const std::string& text);
void hostDialog_listModelClear(HostListModel& model);

// ---- Dialogs and items ----

enum class HostDialogItemType { Label, Text, Password, Toggle, OptionButton, ComboBox, ListBox,
                                PushButton };

struct HostDialogItemDef {
    HostDialogItemType type = HostDialogItemType::Text;
    int itemId = 0;
    std::string name;          // used as the field name in forms; "item<id>" when empty
    std::string label;
    std::string accessString;  // the variable the item shows (may be empty)
    int hookId = 0;            // 0: no hook
    std::vector<std::string> choices;  // option buttons and combo boxes
};

struct HostDialogDef {
    int dialogId = 0;
    std::string name;
    std::string title;
    int hookId = 0;
    std::vector<HostDialogItemDef> items;
};

struct HostDialogItem {
    HostDialogItemType type = HostDialogItemType::Text;
    int itemId = 0;
    std::string name;
    std::string label;
    std::string accessString;
    int hookId = 0;
    std::vector<std::string> choices;
    std::string value;  // toggles "1"/"0"; option buttons the choice text; list boxes the
                        // first column of the selected row
    bool enabled = true;
    bool visible = true;
    HostListModel* listModel = nullptr;  // list boxes; owned by the application
    int selectedRow = -1;
    void* userData = nullptr;
};

struct HostDialog {
    int dialogId = 0;
    std::string name;
    std::string title;
    int hookId = 0;
    std::vector<HostDialogItem> items;
    void* userData = nullptr;
};

enum class HostDialogMessageType {
    DialogCreate,   // the dialog was made; its items exist
    DialogInit,     // after every item got its ItemCreate
    DialogDestroy,  // the dialog is closing
    ItemCreate,
    ItemStateChanged,  // the user changed the item's value (already written to its variable)
    ItemButton,        // a push button was pressed
    ItemFocusIn,
    ItemSynchronize,   // the item was refreshed from its variable
    ItemDestroy
};

struct HostDialogMessage {
    HostDialogMessageType type = HostDialogMessageType::DialogCreate;
    HostDialog* dialog = nullptr;
    HostDialogItem* item = nullptr;  // null for dialog messages
    int hookId = 0;
    bool understood = false;  // set by a hook that handled the message
};

using HostDialogHookFunc = void (*)(HostDialogMessage* message);

struct HostDialogHookEntry {
    int hookId = 0;
    HostDialogHookFunc function = nullptr;
};

// Publishes a table of hooks (ids must be non-zero and functions non-null; a repeated id in the
// table is an error and nothing is published).  Ids already published are replaced.
int hostDialog_hookPublish(const std::vector<HostDialogHookEntry>& table);
HostDialogHookFunc hostDialog_findHook(int hookId);
size_t hostDialog_hookCount();

// Registers a dialog definition (the dialog resource); registering an id again replaces it.
// HOST_ERROR for id 0 or two items with the same id.
int hostDialog_define(const HostDialogDef& definition);

// Opens the dialog of that id: items take their variables' values, then the dialog hook gets
// DialogCreate, each item hook ItemCreate, and the dialog hook DialogInit.  An already open
// dialog of that id is returned as it is.  nullptr when no such dialog is defined.
HostDialog* hostDialog_open(int dialogId);
// The open dialog of that id or name, or nullptr.
HostDialog* hostDialog_find(int dialogId);
HostDialog* hostDialog_findByName(const std::string& name);
// Every open dialog, in opening order.
std::vector<HostDialog*> hostDialog_openDialogs();

// Closes a dialog (ItemDestroy for each item with a hook, then DialogDestroy); the pointer is
// invalid afterwards.  HOST_ERROR for a dialog that is not open.
int hostDialog_close(HostDialog* dialog);
void hostDialog_closeAll();

HostDialogItem* hostDialog_findItem(HostDialog* dialog, int itemId);
HostDialogItem* hostDialog_findItemByName(HostDialog* dialog, const std::string& name);

// Refreshes every bound item of a dialog from its variable and sends ItemSynchronize to the
// item hooks.  HOST_ERROR (after refreshing the others) when an access string cannot be read.
int hostDialog_itemsSynch(HostDialog* dialog);
int hostDialog_itemSynch(HostDialog* dialog, HostDialogItem* item);

// What the user does to an item: each checks the value, writes the bound variable, updates the
// item and sends the item's hook its message.  A refused value (not a choice, not a toggle
// value, not valid for the variable) or a disabled item returns HOST_ERROR with *error set and
// changes nothing.
int hostDialog_setItemValue(HostDialog* dialog, int itemId, const std::string& value,
                            std::string* error);
int hostDialog_selectRow(HostDialog* dialog, int itemId, int row, std::string* error);
int hostDialog_pressButton(HostDialog* dialog, int itemId);
int hostDialog_focusItem(HostDialog* dialog, int itemId);

// Attaches a list model to a list box (nullptr detaches); the selection is cleared.
int hostDialog_setItemListModel(HostDialog* dialog, int itemId, HostListModel* model);

// Shows a dialog through the user interface as a form of its enabled, visible text, password,
// toggle, option-button and combo-box items (named by item name).  On OK every changed value is
// applied with hostDialog_setItemValue, in item order.  Returns OK or Cancel.
HostUiButton hostDialog_runForm(HostDialog* dialog);

// Forgets everything: closes the open dialogs, withdraws hooks, variables, types and
// definitions (a fresh session).
void hostDialog_reset();
