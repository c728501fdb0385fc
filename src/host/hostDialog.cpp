/*
 * Keeps one process-wide registry of hook functions, published variables, record type
 * descriptions, dialog definitions and open dialogs. An access string such as "cfg.pts[2].x" is
 * resolved through the variables and type members to an address, a value type and a size; values
 * there are formatted to text or parsed from it. Opening a dialog copies its definition, fills
 * items bound to access strings from their variables, and sends create and init messages to the
 * hooks. Setting an item's value checks it, stores it in the variable and reads it back. A hook
 * may close a dialog during any message, so every loop that sends one checks again that the dialog
 * is still open.
 */
#include "host/hostDialog.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <set>

#include "host/hostError.h"
#include "host/hostNumber.h"
#include "host/hostStatus.h"
#include "host/hostText.h"

namespace {

// A record's declared byte size and member layout, as accepted by hostDialog_defineType.
struct TypeInfo {
    size_t size = 0;
    std::vector<HostDialogMember> members;
};

// Owns an open dialog. closing is set while its destroy messages are sent, so the find functions
// skip it and a second close is refused.
struct OpenDialog {
    std::unique_ptr<HostDialog> dialog;
    bool closing = false;
};

// Hooks by id, variables by name, types by name, definitions by dialog id, and the open dialogs in
// opening order.
struct DialogManager {
    std::map<int, HostDialogHookFunc> hooks;
    std::map<std::string, HostDialogVariable> variables;
    std::map<std::string, TypeInfo> types;
    std::map<int, HostDialogDef> definitions;
    std::list<OpenDialog> open;
};

// Created on first use and shared by every function here.
DialogManager& manager() {
    static DialogManager m;
    return m;
}

// Numeric types have fixed sizes; text and records use the size given when they were declared.
size_t valueSize(HostDialogValueType type, size_t declared) {
    switch (type) {
        case HostDialogValueType::Int32: return sizeof(int32_t);
        case HostDialogValueType::UInt32: return sizeof(uint32_t);
        case HostDialogValueType::Int64: return sizeof(int64_t);
        case HostDialogValueType::Double: return sizeof(double);
        case HostDialogValueType::Byte: return 1;
        case HostDialogValueType::Text:
        case HostDialogValueType::Complex: return declared;
    }
    return declared;
}

bool isNumeric(HostDialogValueType t) {
    return t != HostDialogValueType::Text && t != HostDialogValueType::Complex;
}

// A value reached by an access string.
struct Place {
    // Starts at the variable and moves by each member's offset and index.
    unsigned char* address = nullptr;
    HostDialogValueType type = HostDialogValueType::Int32;
    size_t size = 0;
};

// Splits "name[3]" into name and index (-1 without brackets).
bool splitIndex(const std::string& part, std::string* name, long* index) {
    size_t open = part.find('[');
    if (open == std::string::npos) {
        *name = part;
        *index = -1;
        // An empty part, such as the one between the dots of "cfg..x", is refused.
        return !part.empty();
    }
    // Both "pts[2" and "[2]" are refused.
    if (part.back() != ']' || open == 0) return false;
    std::string digits = part.substr(open + 1, part.size() - open - 2);
    // At most nine digits, so stol cannot overflow. "pts[12]" gives pts and 12, while "pts[]",
    // "pts[-1]" and "pts[1x]" are refused.
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    *name = part.substr(0, open);
    *index = std::stol(digits);
    return true;
}

bool resolve(const std::string& access, Place* place, std::string* error) {
    // Splits at every dot: "cfg.pts[2].x" gives cfg, pts[2] and x, and a trailing dot leaves an
    // empty last part.
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t dot = access.find('.', start);
        parts.push_back(access.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    auto& m = manager();
    // The first part is matched whole. Published names cannot hold brackets, so an indexed first
    // part never matches.
    auto v = m.variables.find(parts[0]);
    if (v == m.variables.end())
        return hostError_false(error, "no variable named '" + parts[0] + "' is published");
    const HostDialogVariable& var = v->second;
    place->address = static_cast<unsigned char*>(var.address);
    // A simple variable must be named alone.
    if (var.type != HostDialogValueType::Complex) {
        if (parts.size() > 1)
            return hostError_false(error, "'" + parts[0] + "' is a simple variable and has no members");
        place->type = var.type;
        place->size = valueSize(var.type, var.size);
        return true;
    }
    std::string typeName = var.typeName;
    std::string reached = parts[0];
    // A record cannot be read or written as a whole.
    if (parts.size() == 1)
        return hostError_false(error, "'" + access + "' is a record, not a value: name one of its members");
    // Each further part looks up the current type, finds the member, checks the index and moves
    // the address; a record member switches the type for the next part.
    for (size_t i = 1; i < parts.size(); ++i) {
        auto t = m.types.find(typeName);
        if (t == m.types.end())
            return hostError_false(error, "the members of type '" + typeName + "' of '" + reached +
                                       "' are not described");
        std::string name;
        long index = -1;
        if (!splitIndex(parts[i], &name, &index))
            return hostError_false(error, "'" + parts[i] + "' in '" + access + "' is not a member name");
        auto mem = std::find_if(t->second.members.begin(), t->second.members.end(),
                                [&](const HostDialogMember& x) { return x.name == name; });
        if (mem == t->second.members.end())
            return hostError_false(error, "type '" + typeName + "' has no member '" + name + "'");
        reached += "." + parts[i];
        size_t elem = valueSize(mem->type, mem->size);
        // A member with a count of 1 may be used without an index; an array needs one.
        if (index < 0 && mem->count > 1)
            return hostError_false(error, "'" + reached + "' is an array of " + std::to_string(mem->count) +
                                       ": give an index");
        if (index >= 0 && static_cast<size_t>(index) >= mem->count)
            return hostError_false(error, "index " + std::to_string(index) + " of '" + reached +
                                       "' is past its " + std::to_string(mem->count) + " entries");
        // For example, offset 8 on an array of Double (8 bytes each) with index 2 moves the
        // address by 8 + 2 * 8 = 24.
        place->address += mem->offset + elem * static_cast<size_t>(index < 0 ? 0 : index);
        if (mem->type == HostDialogValueType::Complex) {
            typeName = mem->typeName;
            if (i + 1 == parts.size())
                return hostError_false(error, "'" + access + "' is a record, not a value: name one of its members");
            continue;
        }
        // Only the last part may name a value.
        if (i + 1 != parts.size())
            return hostError_false(error, "'" + reached + "' is a value and has no members");
        place->type = mem->type;
        place->size = elem;
    }
    return true;
}

// Reads through memcpy, which does not need the address to be aligned for the value's type. Text
// stops at the first zero byte or at its declared size, and a record formats as an empty string.
std::string formatPlace(const Place& p) {
    switch (p.type) {
        case HostDialogValueType::Int32: {
            int32_t v;
            std::memcpy(&v, p.address, sizeof v);
            return std::to_string(v);
        }
        case HostDialogValueType::UInt32: {
            uint32_t v;
            std::memcpy(&v, p.address, sizeof v);
            return std::to_string(v);
        }
        case HostDialogValueType::Int64: {
            int64_t v;
            std::memcpy(&v, p.address, sizeof v);
            return std::to_string(v);
        }
        case HostDialogValueType::Double: {
            double v;
            std::memcpy(&v, p.address, sizeof v);
            return hostNumber_shortest(v);
        }
        case HostDialogValueType::Byte: return std::to_string(static_cast<unsigned>(*p.address));
        case HostDialogValueType::Text: {
            const char* s = reinterpret_cast<const char*>(p.address);
            return std::string(s, strnlen(s, p.size));
        }
        case HostDialogValueType::Complex: break;
    }
    return "";
}

// Trims blanks and drops one leading '+', then needs from_chars to take the whole text and fit T.
// " +42 " gives 42, while "42abc", "99999999999" into int32, and "-1" into an unsigned type all
// fail.
template <typename T>
bool parseInteger(const std::string& text, T* out) {
    std::string t = hostText_trimBlanks(text);
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    if (t.empty()) return false;
    auto r = std::from_chars(t.data(), t.data() + t.size(), *out);
    return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

// Text that does not parse for the place's type is refused, and the stored value is left
// unchanged.
bool storePlace(const Place& p, const std::string& text, const std::string& access,
                std::string* error) {
    auto refuse = [&](const std::string& what) {
        return hostError_false(error, "'" + text + "' is not " + what + " for '" + access + "'");
    };
    switch (p.type) {
        case HostDialogValueType::Int32: {
            int32_t v;
            if (!parseInteger(text, &v)) return refuse("a whole number in range");
            std::memcpy(p.address, &v, sizeof v);
            return true;
        }
        case HostDialogValueType::UInt32: {
            uint32_t v;
            if (!parseInteger(text, &v)) return refuse("an unsigned whole number in range");
            std::memcpy(p.address, &v, sizeof v);
            return true;
        }
        case HostDialogValueType::Int64: {
            int64_t v;
            if (!parseInteger(text, &v)) return refuse("a whole number in range");
            std::memcpy(p.address, &v, sizeof v);
            return true;
        }
        case HostDialogValueType::Byte: {
            unsigned v;
            // Parsed as unsigned so that "256" is refused rather than wrapped.
            if (!parseInteger(text, &v) || v > 255) return refuse("a number from 0 to 255");
            *p.address = static_cast<unsigned char>(v);
            return true;
        }
        case HostDialogValueType::Double: {
            std::string t = hostText_trimBlanks(text);
            if (!t.empty() && t[0] == '+') t.erase(0, 1);
            double v = 0;
            auto r = std::from_chars(t.data(), t.data() + t.size(), v);
            // Text that reads as infinity or NaN is refused, as is text that does not parse.
            if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v))
                return refuse("a number");
            std::memcpy(p.address, &v, sizeof v);
            return true;
        }
        case HostDialogValueType::Text: {
            // A zero byte would end the stored text early.
            if (text.find('\0') != std::string::npos) return refuse("text without zero bytes");
            // Room is needed for the ending zero: a size of 8 holds at most 7 bytes.
            if (p.size == 0 || text.size() >= p.size)
                return hostError_false(error, "'" + text + "' is too long for '" + access + "' (at most " +
                                           std::to_string(p.size ? p.size - 1 : 0) + " bytes)");
            std::memcpy(p.address, text.data(), text.size());
            // The rest of the buffer is zero-filled, clearing any longer earlier text.
            std::memset(p.address + text.size(), 0, p.size - text.size());
            return true;
        }
        case HostDialogValueType::Complex: break;
    }
    return hostError_false(error, "'" + access + "' is not a value");
}

// ---- Dialog helpers ----

OpenDialog* entryOf(HostDialog* dialog) {
    for (auto& e : manager().open)
        if (e.dialog.get() == dialog) return &e;
    return nullptr;
}

// Also true while the dialog is closing, since its entry stays in the list until the destroy
// messages have been sent.
bool isOpen(HostDialog* dialog) { return dialog && entryOf(dialog) != nullptr; }

void send(HostDialogMessageType type, HostDialog* dialog, HostDialogItem* item) {
    // An item's own hook id is used even when it is 0, so a message about an item never falls back
    // to the dialog's hook.
    int hookId = item ? item->hookId : dialog->hookId;
    // A hook id of 0, or one that was never published, sends nothing.
    if (hookId == 0) return;
    HostDialogHookFunc f = hostDialog_findHook(hookId);
    if (!f) return;
    HostDialogMessage msg;
    msg.type = type;
    msg.dialog = dialog;
    msg.item = item;
    msg.hookId = hookId;
    f(&msg);
}

// Labels, push buttons and list boxes hold no bound value.
bool holdsValue(HostDialogItemType t) {
    return t != HostDialogItemType::Label && t != HostDialogItemType::PushButton &&
           t != HostDialogItemType::ListBox;
}

// The item's text for a variable's stored value.
std::string itemValueFromStored(const HostDialogItem& item, const Place& p, const std::string& stored) {
    if (!isNumeric(p.type)) return stored;
    // A toggle shows "0" for a stored 0 and "1" for any other stored number.
    if (item.type == HostDialogItemType::Toggle) return stored == "0" ? "0" : "1";
    // An option button stores the index of its choice: a stored "1" with choices A and B shows
    // "B", and an index out of range shows the number itself.
    if (item.type == HostDialogItemType::OptionButton) {
        long long k = -1;
        if (parseInteger(stored, &k) && k >= 0 && static_cast<size_t>(k) < item.choices.size())
            return item.choices[static_cast<size_t>(k)];
    }
    return stored;
}

// The stored text for an item's value.
std::string storedFromItemValue(const HostDialogItem& item, const Place& p, const std::string& value) {
    // Maps a choice back to its index for numeric variables; a value that matches no choice is
    // stored as given.
    if (isNumeric(p.type) && item.type == HostDialogItemType::OptionButton) {
        for (size_t i = 0; i < item.choices.size(); ++i)
            if (item.choices[i] == value) return std::to_string(i);
    }
    return value;
}

bool checkItemValue(const HostDialogItem& item, const std::string& value, std::string* normalised,
                    std::string* error) {
    // Toggles and option buttons are checked and normalised as the matching form fields would be;
    // other items take the value unchanged.
    if (item.type == HostDialogItemType::Toggle) {
        HostUiField f;
        f.name = item.name;
        f.type = HostUiFieldType::Toggle;
        return hostUi_fieldAccepts(f, value, normalised, error);
    }
    if (item.type == HostDialogItemType::OptionButton) {
        HostUiField f;
        f.name = item.name;
        f.type = HostUiFieldType::Choice;
        f.choices = item.choices;
        return hostUi_fieldAccepts(f, value, normalised, error);
    }
    *normalised = value;
    return true;
}

}  // namespace

// ---- Variables ----

int hostDialog_defineType(const std::string& typeName, size_t size,
                          const std::vector<HostDialogMember>& members) {
    if (typeName.empty()) return HOST_ERROR;
    std::set<std::string> names;
    for (const auto& m : members) {
        // Member names must be non-empty and distinct, and every count must be at least 1.
        if (m.name.empty() || !names.insert(m.name).second) return HOST_ERROR;
        if (m.count == 0) return HOST_ERROR;
        size_t elem = valueSize(m.type, m.size);
        // Each member, with all its entries, must fit in the record; offset is checked first so
        // that size - offset cannot wrap. For example, with size 16, an Int64 array of 2 at offset
        // 8 needs 16 bytes past 8 and is refused.
        if (elem == 0 || m.offset > size || elem * m.count > size - m.offset) return HOST_ERROR;
        if (m.type == HostDialogValueType::Complex && m.typeName.empty()) return HOST_ERROR;
    }
    // Replaces an earlier type of the same name. Member type names are checked only when resolve
    // reaches them.
    manager().types[typeName] = TypeInfo{size, members};
    return HOST_SUCCESS;
}

int hostDialog_publishComplexVariable(const std::string& name, const std::string& typeName,
                                      void* address) {
    // Dots and brackets are refused because resolve splits access strings on them.
    if (name.empty() || !address || name.find_first_of(".[]") != std::string::npos) return HOST_ERROR;
    HostDialogVariable v;
    v.name = name;
    v.typeName = typeName;
    v.address = address;
    v.type = HostDialogValueType::Complex;
    // Publishing a name again replaces the earlier variable.
    manager().variables[name] = v;
    return HOST_SUCCESS;
}

int hostDialog_publishSimpleVariable(const std::string& name, HostDialogValueType type,
                                     void* address, size_t textSize) {
    if (name.empty() || !address || name.find_first_of(".[]") != std::string::npos) return HOST_ERROR;
    if (type == HostDialogValueType::Complex) return HOST_ERROR;
    // A text variable needs a buffer size to bound what is stored.
    if (type == HostDialogValueType::Text && textSize == 0) return HOST_ERROR;
    // The type's name is taken from this table by the enum's value.
    static const char* names[] = {"int", "unsigned int", "long long", "double", "char", "char[]"};
    HostDialogVariable v;
    v.name = name;
    v.typeName = names[static_cast<int>(type)];
    v.address = address;
    v.type = type;
    v.size = textSize;
    manager().variables[name] = v;
    return HOST_SUCCESS;
}

int hostDialog_unpublishVariable(const std::string& name) {
    return manager().variables.erase(name) ? HOST_SUCCESS : HOST_ERROR;
}

const HostDialogVariable* hostDialog_findVariable(const std::string& name) {
    auto& vars = manager().variables;
    auto it = vars.find(name);
    // The pointer stays valid until the variable is unpublished or the registry is reset.
    return it == vars.end() ? nullptr : &it->second;
}

int hostDialog_getValue(const std::string& accessString, std::string* text, std::string* error) {
    Place p;
    if (!resolve(accessString, &p, error)) return HOST_ERROR;
    *text = formatPlace(p);
    return HOST_SUCCESS;
}

int hostDialog_setValue(const std::string& accessString, const std::string& text,
                        std::string* error) {
    Place p;
    if (!resolve(accessString, &p, error)) return HOST_ERROR;
    return storePlace(p, text, accessString, error) ? HOST_SUCCESS : HOST_ERROR;
}

// ---- List models ----

int hostDialog_listModelAddRow(HostListModel& model, const std::vector<std::string>& cells) {
    // Appending is inserting at the current row count.
    return hostDialog_listModelInsertRow(model, model.rows.size(), cells);
}

int hostDialog_listModelInsertRow(HostListModel& model, size_t index,
                                  const std::vector<std::string>& cells) {
    // A row must have exactly one cell per column; an index equal to the row count appends.
    if (cells.size() != model.columns || index > model.rows.size()) return HOST_ERROR;
    model.rows.insert(model.rows.begin() + static_cast<std::ptrdiff_t>(index), cells);
    return HOST_SUCCESS;
}

int hostDialog_listModelRemoveRow(HostListModel& model, size_t index) {
    if (index >= model.rows.size()) return HOST_ERROR;
    model.rows.erase(model.rows.begin() + static_cast<std::ptrdiff_t>(index));
    return HOST_SUCCESS;
}

int hostDialog_listModelGetCell(const HostListModel& model, size_t row, size_t column,
                                std::string* text) {
    // The column is checked against that row's own cells.
    if (row >= model.rows.size() || column >= model.rows[row].size()) return HOST_ERROR;
    *text = model.rows[row][column];
    return HOST_SUCCESS;
}

int hostDialog_listModelSetCell(HostListModel& model, size_t row, size_t column,
                                const std::string& text) {
    if (row >= model.rows.size() || column >= model.rows[row].size()) return HOST_ERROR;
    model.rows[row][column] = text;
    return HOST_SUCCESS;
}

void hostDialog_listModelClear(HostListModel& model) { model.rows.clear(); }

// ---- Hooks ----

int hostDialog_hookPublish(const std::vector<HostDialogHookEntry>& table) {
    // The whole table is checked before anything is stored, so a table with a zero id, a null
    // function or a repeated id registers nothing. Ids that are already published are replaced.
    std::set<int> ids;
    for (const auto& e : table)
        if (e.hookId == 0 || !e.function || !ids.insert(e.hookId).second) return HOST_ERROR;
    for (const auto& e : table) manager().hooks[e.hookId] = e.function;
    return HOST_SUCCESS;
}

HostDialogHookFunc hostDialog_findHook(int hookId) {
    auto& hooks = manager().hooks;
    auto it = hooks.find(hookId);
    return it == hooks.end() ? nullptr : it->second;
}

size_t hostDialog_hookCount() { return manager().hooks.size(); }

// ---- Dialogs ----

int hostDialog_define(const HostDialogDef& definition) {
    // Dialog id 0 is refused, and item ids must be distinct within the dialog.
    if (definition.dialogId == 0) return HOST_ERROR;
    std::set<int> ids;
    for (const auto& item : definition.items)
        if (!ids.insert(item.itemId).second) return HOST_ERROR;
    // Replaces an earlier definition; dialogs already open keep what they copied when they were
    // opened.
    manager().definitions[definition.dialogId] = definition;
    return HOST_SUCCESS;
}

HostDialog* hostDialog_open(int dialogId) {
    // A dialog that is open and not closing is returned as it is, not opened twice.
    if (HostDialog* already = hostDialog_find(dialogId)) return already;
    auto def = manager().definitions.find(dialogId);
    if (def == manager().definitions.end()) return nullptr;
    auto dialog = std::make_unique<HostDialog>();
    dialog->dialogId = dialogId;
    dialog->name = def->second.name;
    dialog->title = def->second.title;
    dialog->hookId = def->second.hookId;
    for (const auto& d : def->second.items) {
        HostDialogItem item;
        item.type = d.type;
        item.itemId = d.itemId;
        // An unnamed item is called "item" plus its id, for example "item7".
        item.name = d.name.empty() ? "item" + std::to_string(d.itemId) : d.name;
        item.label = d.label;
        item.accessString = d.accessString;
        item.hookId = d.hookId;
        item.choices = d.choices;
        // Defaults before any variable is read: toggles off, and option buttons on their first
        // choice.
        if (item.type == HostDialogItemType::Toggle) item.value = "0";
        if (item.type == HostDialogItemType::OptionButton && !item.choices.empty())
            item.value = item.choices[0];
        dialog->items.push_back(std::move(item));
    }
    HostDialog* dlg = dialog.get();
    // The dialog is listed before any message is sent, so hooks can find it or close it.
    manager().open.push_back(OpenDialog{std::move(dialog), false});
    for (auto& item : dlg->items) {
        if (item.accessString.empty() || !holdsValue(item.type)) continue;
        Place p;
        // A bound item whose access string does not resolve keeps its default, without an error.
        if (resolve(item.accessString, &p, nullptr))
            item.value = itemValueFromStored(item, p, formatPlace(p));
    }
    // A hook may close the dialog while it is being created; stop as soon as it is gone.
    send(HostDialogMessageType::DialogCreate, dlg, nullptr);
    for (size_t i = 0; isOpen(dlg) && i < dlg->items.size(); ++i)
        send(HostDialogMessageType::ItemCreate, dlg, &dlg->items[i]);
    if (isOpen(dlg)) send(HostDialogMessageType::DialogInit, dlg, nullptr);
    // Null when a hook closed the dialog during creation.
    return isOpen(dlg) ? dlg : nullptr;
}

HostDialog* hostDialog_find(int dialogId) {
    // Closing dialogs are skipped, so while one is closing the same id can be opened afresh.
    for (auto& e : manager().open)
        if (!e.closing && e.dialog->dialogId == dialogId) return e.dialog.get();
    return nullptr;
}

HostDialog* hostDialog_findByName(const std::string& name) {
    for (auto& e : manager().open)
        if (!e.closing && e.dialog->name == name) return e.dialog.get();
    return nullptr;
}

std::vector<HostDialog*> hostDialog_openDialogs() {
    std::vector<HostDialog*> out;
    for (auto& e : manager().open)
        if (!e.closing) out.push_back(e.dialog.get());
    return out;
}

int hostDialog_close(HostDialog* dialog) {
    OpenDialog* e = entryOf(dialog);
    // Refuses a dialog that is not open or is already closing, as when a destroy hook closes it
    // again.
    if (!e || e->closing) return HOST_ERROR;
    e->closing = true;
    // Items get their destroy messages before the dialog gets its own.
    for (auto& item : dialog->items) send(HostDialogMessageType::ItemDestroy, dialog, &item);
    send(HostDialogMessageType::DialogDestroy, dialog, nullptr);
    // Removing the entry destroys the dialog, so its pointer must not be used after this.
    manager().open.remove_if([&](const OpenDialog& x) { return x.dialog.get() == dialog; });
    return HOST_SUCCESS;
}

void hostDialog_closeAll() {
    // Closes from a copy of the open list, because each close removes an entry.
    for (HostDialog* d : hostDialog_openDialogs()) hostDialog_close(d);
}

HostDialogItem* hostDialog_findItem(HostDialog* dialog, int itemId) {
    if (!dialog) return nullptr;
    for (auto& item : dialog->items)
        if (item.itemId == itemId) return &item;
    return nullptr;
}

HostDialogItem* hostDialog_findItemByName(HostDialog* dialog, const std::string& name) {
    if (!dialog) return nullptr;
    for (auto& item : dialog->items)
        if (item.name == name) return &item;
    return nullptr;
}

int hostDialog_itemSynch(HostDialog* dialog, HostDialogItem* item) {
    if (!isOpen(dialog) || !item) return HOST_ERROR;
    int status = HOST_SUCCESS;
    if (!item->accessString.empty() && holdsValue(item->type)) {
        Place p;
        if (resolve(item->accessString, &p, nullptr))
            item->value = itemValueFromStored(*item, p, formatPlace(p));
        else
            status = HOST_ERROR;
    }
    // The synchronize message is sent even when the access string did not resolve; only the status
    // reports that.
    send(HostDialogMessageType::ItemSynchronize, dialog, item);
    return status;
}

int hostDialog_itemsSynch(HostDialog* dialog) {
    if (!isOpen(dialog)) return HOST_ERROR;
    int status = HOST_SUCCESS;
    // Stops if a hook closes the dialog; any item that fails makes the result an error.
    for (size_t i = 0; isOpen(dialog) && i < dialog->items.size(); ++i)
        if (hostDialog_itemSynch(dialog, &dialog->items[i]) != HOST_SUCCESS) status = HOST_ERROR;
    return status;
}

int hostDialog_setItemValue(HostDialog* dialog, int itemId, const std::string& value,
                            std::string* error) {
    if (!isOpen(dialog)) return hostError_fail(error, "the dialog is not open");
    HostDialogItem* item = hostDialog_findItem(dialog, itemId);
    if (!item)
        return hostError_fail(error, "dialog '" + dialog->name + "' has no item " + std::to_string(itemId));
    if (!holdsValue(item->type))
        return hostError_fail(error, "item '" + item->name + "' holds no value");
    // Items without a value and disabled items are refused before the value itself is checked.
    if (!item->enabled) return hostError_fail(error, "item '" + item->name + "' is disabled");
    std::string normalised;
    if (!checkItemValue(*item, value, &normalised, error)) return HOST_ERROR;
    if (!item->accessString.empty()) {
        Place p;
        if (!resolve(item->accessString, &p, error)) return HOST_ERROR;
        if (!storePlace(p, storedFromItemValue(*item, p, normalised), item->accessString, error))
            return HOST_ERROR;
        // The stored value is read back so that the item shows what the variable holds: choice "B"
        // stores 1 and then shows "B" again.
        normalised = itemValueFromStored(*item, p, formatPlace(p));
    }
    // On any refusal above, the item keeps its value and no message is sent.
    item->value = normalised;
    send(HostDialogMessageType::ItemStateChanged, dialog, item);
    return HOST_SUCCESS;
}

int hostDialog_selectRow(HostDialog* dialog, int itemId, int row, std::string* error) {
    if (!isOpen(dialog)) return hostError_fail(error, "the dialog is not open");
    HostDialogItem* item = hostDialog_findItem(dialog, itemId);
    if (!item || item->type != HostDialogItemType::ListBox)
        return hostError_fail(error, "dialog '" + dialog->name + "' has no list box " + std::to_string(itemId));
    if (!item->enabled) return hostError_fail(error, "item '" + item->name + "' is disabled");
    size_t rows = item->listModel ? item->listModel->rows.size() : 0;
    // -1 clears the selection. A list box without a model has 0 rows, so only -1 is accepted.
    if (row < -1 || (row >= 0 && static_cast<size_t>(row) >= rows))
        return hostError_fail(error, "row " + std::to_string(row) + " is not in list '" + item->name +
                                   "' (" + std::to_string(rows) + " rows)");
    item->selectedRow = row;
    const auto* cells = row >= 0 ? &item->listModel->rows[static_cast<size_t>(row)] : nullptr;
    // The item's value is the first cell of the row, or empty.
    item->value = cells && !cells->empty() ? cells->front() : "";
    send(HostDialogMessageType::ItemStateChanged, dialog, item);
    return HOST_SUCCESS;
}

int hostDialog_pressButton(HostDialog* dialog, int itemId) {
    if (!isOpen(dialog)) return HOST_ERROR;
    HostDialogItem* item = hostDialog_findItem(dialog, itemId);
    // Disabled buttons send nothing.
    if (!item || item->type != HostDialogItemType::PushButton || !item->enabled) return HOST_ERROR;
    send(HostDialogMessageType::ItemButton, dialog, item);
    return HOST_SUCCESS;
}

int hostDialog_focusItem(HostDialog* dialog, int itemId) {
    if (!isOpen(dialog)) return HOST_ERROR;
    HostDialogItem* item = hostDialog_findItem(dialog, itemId);
    if (!item || !item->enabled) return HOST_ERROR;
    send(HostDialogMessageType::ItemFocusIn, dialog, item);
    return HOST_SUCCESS;
}

int hostDialog_setItemListModel(HostDialog* dialog, int itemId, HostListModel* model) {
    if (!isOpen(dialog)) return HOST_ERROR;
    HostDialogItem* item = hostDialog_findItem(dialog, itemId);
    if (!item || item->type != HostDialogItemType::ListBox) return HOST_ERROR;
    // Only the pointer is kept; attaching a model clears the selection and the value.
    item->listModel = model;
    item->selectedRow = -1;
    item->value.clear();
    return HOST_SUCCESS;
}

HostUiButton hostDialog_runForm(HostDialog* dialog) {
    if (!isOpen(dialog)) return HostUiButton::Cancel;
    HostUiForm form;
    form.id = dialog->name;
    form.title = dialog->title;
    // itemIds lines up with form.fields by position, so the answers can be matched back to their
    // items.
    std::vector<int> itemIds;
    for (const auto& item : dialog->items) {
        if (!item.enabled || !item.visible || !holdsValue(item.type)) continue;
        HostUiField f;
        f.name = item.name;
        f.label = item.label;
        f.value = item.value;
        switch (item.type) {
            case HostDialogItemType::Password: f.type = HostUiFieldType::Secret; break;
            case HostDialogItemType::Toggle: f.type = HostUiFieldType::Toggle; break;
            case HostDialogItemType::OptionButton: f.type = HostUiFieldType::Choice; break;
            default: f.type = HostUiFieldType::Text; break;
        }
        f.choices = item.choices;
        form.fields.push_back(std::move(f));
        itemIds.push_back(item.itemId);
    }
    HostUiButton button = hostUi_form(form);
    // Any button other than OK leaves every item unchanged.
    if (button != HostUiButton::OK) return button;
    for (size_t i = 0; i < itemIds.size() && isOpen(dialog); ++i) {
        HostDialogItem* item = hostDialog_findItem(dialog, itemIds[i]);
        // Only changed fields are written. A refused one is reported in its own error box, the
        // rest are still applied, and OK is returned.
        if (item && item->value != form.fields[i].value) {
            std::string error;
            if (hostDialog_setItemValue(dialog, itemIds[i], form.fields[i].value, &error) != HOST_SUCCESS)
                hostUi_messageBoxExt(dialog->name + ".invalid", HostUiKind::Error, dialog->title,
                                     error, HostUiButtons::OK, HostUiButton::OK, nullptr, nullptr);
        }
    }
    return button;
}

void hostDialog_reset() {
    // Dialogs are closed first so that their destroy messages still reach the hooks before the
    // hooks are cleared.
    hostDialog_closeAll();
    auto& m = manager();
    m.hooks.clear();
    m.variables.clear();
    m.types.clear();
    m.definitions.clear();
    m.open.clear();
}
