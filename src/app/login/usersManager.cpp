/*
 * Keeps one editable copy of the user list, held in a single module-level ManagerState, together
 * with the keyins and terminal loop that work on it. usersManager_open checks the current user's
 * view right, loads the profiles from usersFile_copyUserList and records the user file's bytes.
 * Forms, imports and PROFILE keyins then change the entries and set the changed flag.
 * usersManager_save runs users_verifyAllUserSettings, checks the file against the recorded bytes,
 * writes it, closes the manager and reads the file back. Keyins that change the list go through
 * openForEdit, which also needs the Administrator right; exports and views only need the manager
 * open.
 */
#include "app/login/usersManager.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

#include "app/featuretables/disciplines.h"
#include "app/featuretables/featureTableInfo.h"
#include "app/featuretables/ftmStorage.h"
#include "app/featuretables/standards.h"
#include "app/ground/mainSettings.h"
#include "app/ground/mainState.h"
#include "app/log/comLog.h"
#include "app/log/errorMsg.h"
#include "app/log/mainMode.h"
#include "app/login/loginDialog.h"
#include "app/login/usersAutoLoginKey.h"
#include "app/login/usersLogin.h"
#include "app/tools/cmdLaunch.h"
#include "app/users/usersCurrent.h"
#include "app/users/usersWrite.h"
#include "host/hostCell.h"
#include "host/hostCfg.h"
#include "host/hostFile.h"
#include "host/hostFileSecret.h"
#include "host/hostPath.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "host/hostUi.h"
#include "pqlib/pqList.h"

namespace fs = std::filesystem;

namespace {

// The rights the profile form shows as toggles, with their field names and the labels the user
// sees.  0x40000 (folder discipline) and 0x10000000 (group) are kept by the manager itself.
struct RightToggle {
    uint32_t bit;
    const char* field;
    const char* label;
};
// The order here is the order of the toggles in the profile form, and usersManager_editSelected
// reads each toggle back by its field name, so a right added here is both shown and saved.
constexpr RightToggle kRightToggles[] = {
    {USERS_RIGHT_ADMINISTRATOR, "administrator", "Administrator"},
    {USERS_RIGHT_VIEW_USER_MANAGER, "userManager", "User Manager"},
    {USERS_RIGHT_CONFORM, "conform", "Conform"},
    {USERS_RIGHT_ADD_FEATURES, "addFeatures", "Add Features during Conform"},
    {USERS_RIGHT_REPORTS, "reporting", "Reporting"},
    {USERS_RIGHT_VIEW_TABLES, "viewTables", "View Feature Tables"},
    {USERS_RIGHT_EDIT_TABLES, "editTables", "Edit Feature Table"},
    {USERS_RIGHT_CONFIGURE, "configure", "Configure"},
    {USERS_RIGHT_DRAFT, "draft", "Draft"},
    {USERS_RIGHT_DRAFT_AT_LOGIN, "draftAtLogin", "Open the Drafting Menu at Login"},
    {USERS_RIGHT_PLACE_MARKERS, "placeMarkers", "Place Marker Cells"},
    {USERS_RIGHT_CERTIFY, "certify", "Certify"},
    {USERS_RIGHT_PLACE_SIGNATURE_MARKERS, "placeSignatureMarkers", "Place Signature Marker Cells"},
    {USERS_RIGHT_SIGN, "sign", "Sign Drawings"},
    {USERS_RIGHT_BRAND_NEW_FILE, "brandNewFile", "Brand New File"},
    {USERS_RIGHT_MODIFY_BRANDING, "modifyBranding", "Modify Branding"},
    {USERS_RIGHT_BIND_DISCIPLINE, "bindDiscipline", "Bind to Discipline"},
    {USERS_RIGHT_LOCK_TABLES, "lockTables", "Lock Feature Tables"},
    {USERS_RIGHT_REPORT_DISCIPLINE, "useReportDiscipline", "Use Report Discipline"},
    {USERS_RIGHT_BIND_STANDARD, "bindStandard", "Bind to Standard"},
    {USERS_RIGHT_STORE_PASSWORD, "storePassword", "Password may be Stored"},
};

// The rights that count as tool privileges: a profile needs at least one of them.
constexpr uint32_t kToolRights =
    USERS_RIGHT_ADMINISTRATOR | USERS_RIGHT_EDIT_TABLES | USERS_RIGHT_ADD_FEATURES | USERS_RIGHT_CONFORM |
    USERS_RIGHT_REPORTS | USERS_RIGHT_PLACE_MARKERS | USERS_RIGHT_DRAFT | USERS_RIGHT_CONFIGURE |
    USERS_RIGHT_CERTIFY | USERS_RIGHT_VIEW_TABLES | USERS_RIGHT_PLACE_SIGNATURE_MARKERS | USERS_RIGHT_SIGN |
    USERS_RIGHT_VIEW_USER_MANAGER | USERS_RIGHT_BRAND_NEW_FILE | USERS_RIGHT_MODIFY_BRANDING;

// What a new user may do until the administrator says otherwise.
constexpr uint32_t kNewUserRights = USERS_RIGHT_CONFORM | USERS_RIGHT_REPORTS | USERS_RIGHT_VIEW_TABLES;

// There is only one instance, returned by state(). It is never changed field by field at open or
// close: usersManager_open and usersManager_close assign a fresh ManagerState, so every field goes
// back to its default at the same time.
struct ManagerState {
    bool open = false;
    // Set only through markChanged and cleared only when the state is reset;
    // cmd_kestraline_profile_cancel asks before discarding only while it is set.
    bool changed = false;
    std::vector<USERS_MANAGER_ENTRY> entries;
    // An index into entries, or -1 for none. Readers go through selectedEntry, which bounds-checks
    // it, because new, delete and merge move it.
    int selected = -1;
    std::string path;          // the user file the list is saved to
    bool fileExisted = false;  // whether it existed when the manager opened
    std::string fileBytes;     // its content then, to notice another administrator's save
};

// A function-local static, so the state is built on first use and needs no separate initialisation
// call.
ManagerState& state() {
    static ManagerState s;
    return s;
}

int warn(const std::string& id, const std::string& text) {
    return errorMsg_logMessageExt(id, text, ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
}

void info(const std::string& id, const std::string& text) {
    errorMsg_logMessageExt(id, text, ErrorMsgBox::Information, ERRORMSG_ICON_INFORMATION, true);
}

// While the user list is new nobody can log in: the manager then stands in for the Administrator
// so that the first user can be made.
bool newUserList() { return gMainState.userListNew != 0; }

// Viewing needs either the Administrator or the View User Manager right. A new user list grants it
// to anyone, because nobody can be logged in yet.
bool mayView() {
    return newUserList() || usersCurrent_currentUserHasRight(USERS_RIGHT_ADMINISTRATOR) ||
           usersCurrent_currentUserHasRight(USERS_RIGHT_VIEW_USER_MANAGER);
}

// Editing needs the Administrator right alone; the View User Manager right opens the list but
// changes nothing.
bool mayEdit() { return newUserList() || usersCurrent_currentUserHasRight(USERS_RIGHT_ADMINISTRATOR); }

bool requireEdit() {
    if (mayEdit()) return true;
    errorMsg_noPrivilege("Administrator");
    return false;
}

// Opens the manager for a keyin that changes it.
bool openForEdit() {
    // The edit right is checked first because usersManager_open only checks the view right.
    if (!requireEdit()) return false;
    return usersManager_open() == HOST_SUCCESS;
}

// A keyin's path argument: the text without surrounding quotes, or, when empty, the file picker.
int pathArgument(const std::string& unparsed, const std::string& id, const std::string& title,
                 const std::string& filter, bool forSave, std::string* path) {
    // Words are split by cmdLaunch_splitArguments and exactly one word must result. For example,
    // an unquoted C:\My Users.csv gives two words and is refused, while the same name in double
    // quotes gives one word and is accepted.
    std::vector<std::string> words;
    std::string error;
    std::string text = hostText_trimBlanks(unparsed);
    if (!text.empty()) {
        if (cmdLaunch_splitArguments(text, &words, &error) != HOST_SUCCESS || words.size() != 1) {
            // The splitter's own error is shown when it gave one; otherwise the likely cause, a
            // blank in an unquoted name, is named.
            warn("users.badPath", "ERROR: The file name is not valid: " + text +
                                      (error.empty() ? "\n\nEnclose a name holding blanks in double quotes." : "\n\n" + error));
            return HOST_ERROR;
        }
        *path = words[0];
        return HOST_SUCCESS;
    }
    // With no text typed, the picker opens with an empty starting name, and its result code is
    // returned unchanged.
    return hostUi_filePicker(id, title, filter, "", forSave, path);
}

void markChanged() { state().changed = true; }

// Returns null when nothing is selected or the index has gone out of range. The pointer points
// into the entries vector, so it must not be kept across a push_back or erase.
USERS_MANAGER_ENTRY* selectedEntry() {
    ManagerState& s = state();
    if (s.selected < 0 || s.selected >= static_cast<int>(s.entries.size())) return nullptr;
    return &s.entries[static_cast<size_t>(s.selected)];
}

// The selected entry for a button that works on it; the user is told when there is none.
USERS_MANAGER_ENTRY* selectedOrWarn() {
    USERS_MANAGER_ENTRY* e = selectedEntry();
    if (!e) warn("users.noneSelected", "WARNING: No user is selected in the User Manager.");
    return e;
}

// The discipline rows offered for a profile: those of the active standard, with their storage.
DISCIPLINES_LIST disciplineRows() {
    DISCIPLINES_LIST list;
    disciplines_buildListModel(&list, "");
    return list;
}

// Sets or clears the folder-discipline right from the discipline chosen.
void keepDisciplineKind(USERS_PROFILE* p) {
    // Only the first discipline named decides. A database row clears the folder-discipline right
    // and a row of any other storage sets it. When no row of the active standard matches the name,
    // the rights are left as they were.
    std::vector<std::string> names = disciplines_splitList(p->discipline);
    if (names.empty()) return;
    DISCIPLINES_LIST list = disciplineRows();
    for (const DISCIPLINES_ROW& row : list.rows) {
        if (!hostText_equalNoCase(row.name, names.front())) continue;
        if (row.storage == DISCIPLINES_STORAGE_DATABASE) p->rights &= ~USERS_RIGHT_FOLDER_DISCIPLINE;
        else p->rights |= USERS_RIGHT_FOLDER_DISCIPLINE;
        return;
    }
}

// The discipline list may be separated by semicolons as well as commas; the user file cannot hold
// a semicolon there, so it is kept with commas (the two mean the same).
void normaliseDisciplineList(char* field) {
    // Changes the text in place: for example "Civil;Road" becomes "Civil,Road".
    for (char* c = field; *c; ++c)
        if (*c == ';') *c = ',';
}

// Builds a list line such as "NewUser (User) - First Last"; the " - " part is left out when the
// full name is empty.
std::string describeProfile(const USERS_PROFILE& p) {
    return std::string(p.loginName) + " (" + users_getUserTypeName(&p) + ")" +
           (p.fullName[0] ? std::string(" - ") + p.fullName : std::string());
}

// Each incoming profile replaces an entry with the same login, compared without case, or else is
// appended. A replaced entry gets a fresh USERS_MANAGER_ENTRY, which drops any password typed for
// it in this session. Two incoming profiles with the same login count as one addition and one
// replacement, and the later profile wins. An empty selection moves to the first entry.
void mergeProfiles(const std::vector<USERS_PROFILE>& incoming, int* added, int* replaced) {
    ManagerState& s = state();
    *added = *replaced = 0;
    for (const USERS_PROFILE& p : incoming) {
        USERS_MANAGER_ENTRY entry;
        entry.profile = p;
        bool found = false;
        for (USERS_MANAGER_ENTRY& e : s.entries) {
            if (hostText_equalNoCase(e.profile.loginName, p.loginName)) {
                e = entry;
                found = true;
                ++*replaced;
                break;
            }
        }
        if (!found) {
            s.entries.push_back(entry);
            ++*added;
        }
    }
    if (!s.entries.empty() && s.selected < 0) s.selected = 0;
    if (*added || *replaced) markChanged();
}

std::vector<USERS_PROFILE> profilesOf(const std::vector<USERS_MANAGER_ENTRY>& entries) {
    std::vector<USERS_PROFILE> out;
    out.reserve(entries.size());
    for (const USERS_MANAGER_ENTRY& e : entries) out.push_back(e.profile);
    return out;
}

// The tables of a discipline: its dictionary files, or, for the discipline logged into, the
// tables its storage lists (a database discipline's tables are only reachable that way).
int disciplineTables(const USERS_PROFILE& p, std::vector<std::string>* tables, std::string* why) {
    // Only the first discipline of the list is used. Three sources are tried in turn: the
    // storage's table list when the discipline is the one logged into; a refusal for a database
    // discipline; and otherwise the .dict files of the discipline folder. A failed storage read
    // falls through to the other two.
    std::vector<std::string> names = disciplines_splitList(p.discipline);
    std::string discipline = names.empty() ? "" : names.front();
    if (discipline.empty() || discipline == DISCIPLINES_NONE) {
        *why = "no discipline is set for the profile and nobody is logged into one";
        return HOST_ERROR;
    }
    if (hostText_equalNoCase(discipline, ftmStorage_getDisciplineName())) {
        PQLIB_LINKEDLISTNODE* list = pqList_create(sizeof(FEATURETABLE_INFO), 0, 0, 0);
        if (!list) return HOST_ERROR;
        int status = ftm_readFeatureTableList(list, discipline.c_str());
        // List members are numbered from 1, so the loop runs from 1 to size inclusive. It stops at
        // once when the read did not succeed.
        int size = pqList_getSize(list);
        for (int i = 1; status == HOST_SUCCESS && i <= size; ++i)
            if (auto* t = static_cast<const FEATURETABLE_INFO*>(pqList_getMemberByIndex(list, i)))
                tables->push_back(t->tableName);
        pqList_destroy(&list);
        if (status == HOST_SUCCESS) return HOST_SUCCESS;
    }
    // A profile holding the folder-discipline right skips this test and goes straight to its
    // folder.
    if (!(p.rights & USERS_RIGHT_FOLDER_DISCIPLINE) && p.discipline[0]) {
        DISCIPLINES_LIST rows = disciplineRows();
        for (const DISCIPLINES_ROW& row : rows.rows)
            if (hostText_equalNoCase(row.name, discipline) && row.storage == DISCIPLINES_STORAGE_DATABASE) {
                *why = "the tables of the database discipline '" + discipline +
                       "' can be listed once you are logged into it";
                return HOST_ERROR;
            }
    }
    std::string standardsDir = standards_getDir();
    // The profile's own standard is used, or else the standard of the current login.
    std::string standard = p.standard[0] ? p.standard : gSettings.login.cStandardA;
    std::string folder;
    std::string disciplinesDir = hostPath_withTrailingSeparator(standardsDir) + standard + "/Disciplines/";
    // The active discipline folder is used when it can be found, or else the plain folder under
    // the standard. For example, with standard A and discipline Road the fallback is <standards
    // dir>/A/Disciplines/Road.
    if (disciplines_getActiveDir(&folder, disciplinesDir, discipline) != HOST_SUCCESS) folder = disciplinesDir + discipline;
    std::error_code ec;
    // The error_code overloads keep a missing or unreadable folder from throwing; such a folder
    // simply tests as absent.
    if (!fs::is_directory(folder, ec)) {
        *why = "the discipline folder '" + folder + "' does not exist";
        return HOST_ERROR;
    }
    // The extension is compared without case, so Roads.DICT counts and gives the table name
    // "Roads". If the folder cannot be opened, the error_code overload gives an empty iteration.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        std::string ext = entry.path().extension().string();
        if (entry.is_regular_file(ec) && hostText_equalNoCase(ext, ".dict"))
            tables->push_back(entry.path().stem().string());
    }
    // Sorted by byte order, so upper-case names come before lower-case ones.
    std::sort(tables->begin(), tables->end());
    return HOST_SUCCESS;
}

// The fields of the profile form for the entry, as its rights show them.
HostUiForm profileForm(const USERS_PROFILE& p, std::vector<std::string>* shownKeys) {
    // shownKeys collects only the text fields added through the text lambda; passwords and toggles
    // are not included. usersManager_editSelected compares these keys between rounds. Which text
    // fields appear depends on the rights in p, so the same profile gives the same form.
    HostUiForm form;
    form.id = "users.profile";
    form.title = std::string("User Manager: ") + users_getUserTypeName(&p) + " '" + p.loginName + "'";
    form.defaultButton = HostUiButton::Cancel;
    auto text = [&](const char* name, const char* label, const std::string& value) {
        form.fields.push_back({name, label, HostUiFieldType::Text, value, {}});
        shownKeys->push_back(name);
    };
    text("login", "Login name", p.loginName);
    text("fullName", "Full name", p.fullName);
    // Groups log in without a password, so their form has no password fields.
    if (!(p.rights & USERS_RIGHT_GROUP)) {
        form.fields.push_back({"password", "Password (empty: unchanged)", HostUiFieldType::Secret, "", {}});
        form.fields.push_back({"confirmPassword", "Confirm password", HostUiFieldType::Secret, "", {}});
    }
    for (const RightToggle& r : kRightToggles)
        form.fields.push_back({r.field, r.label, HostUiFieldType::Toggle, (p.rights & r.bit) ? "1" : "0", {}});
    if (p.rights & USERS_RIGHT_BIND_DISCIPLINE) text("discipline", "Discipline(s)", p.discipline);
    if (p.rights & USERS_RIGHT_REPORT_DISCIPLINE) text("reportDiscipline", "Report discipline", p.reportDiscipline);
    if (p.rights & USERS_RIGHT_BIND_STANDARD) text("standard", "Standard", p.standard);
    if (p.rights & USERS_RIGHT_LOCK_TABLES) text("lockedTables", "Locked feature tables (comma-separated)", p.lockedFeatureTables);
    if (p.rights & USERS_RIGHT_PLACE_MARKERS) {
        text("certifyLibrary", "Certification cell library", p.certifyCellLibrary);
        text("markerCell", "Marker cell", p.markerCell);
        text("watermarkCell", "Watermark cell", p.watermarkCell);
    }
    if (p.rights & USERS_RIGHT_PLACE_SIGNATURE_MARKERS) {
        text("signatureLibrary", "Signature cell library", p.signatureCellLibrary);
        text("signatureMarkerCell", "Signature marker cell", p.signatureMarkerCell);
        text("signatureCell", "Signature cell", p.signatureCell);
    }
    // The form text lists what may be typed into the fields, for example "Disciplines: " +
    // DISCIPLINES_NONE + ", Road", then "Standards: A, B", each on its own line. A part appears
    // only when a field using it is shown.
    std::string choices;
    if (p.rights & (USERS_RIGHT_BIND_DISCIPLINE | USERS_RIGHT_REPORT_DISCIPLINE)) {
        DISCIPLINES_LIST list = disciplineRows();
        choices = std::string("Disciplines: ") + DISCIPLINES_NONE;
        for (const DISCIPLINES_ROW& row : list.rows) choices += ", " + row.name;
        choices += "\n";
    }
    if (p.rights & USERS_RIGHT_BIND_STANDARD) {
        choices += "Standards:";
        std::vector<std::string> standards = standards_list();
        for (size_t i = 0; i < standards.size(); ++i) choices += (i ? ", " : " ") + standards[i];
        choices += "\n";
    }
    form.text = choices;
    return form;
}

// The capacity includes the terminating byte. With a capacity of 64, 63 characters fit, while 64
// are refused with a message saying "longer than 63". A refused value leaves the field as it was.
bool copyInto(char* field, size_t capacity, const std::string& value, const char* label, const std::string& login) {
    if (value.size() >= capacity) {
        warn("users.fieldTooLong", std::string("WARNING: The ") + label + " of user '" + login + "' is longer than " +
                                       std::to_string(capacity - 1) + " characters.");
        return false;
    }
    mainSettings_copyText(field, capacity, value);
    return true;
}

// Fills the discipline and report discipline that the form shows from the current login.
void fillFromLogin(USERS_PROFILE* p) {
    // Only empty fields for rights the profile holds are filled, and only on the copy shown in the
    // form. Because usersManager_editSelected starts the edited profile from that copy, a filled
    // value is saved when the form is confirmed.
    std::string discipline = gSettings.login.Discipline;
    if (discipline.empty()) return;
    if ((p->rights & USERS_RIGHT_BIND_DISCIPLINE) && !p->discipline[0]) mainSettings_copyText(p->discipline, sizeof p->discipline, discipline);
    if ((p->rights & USERS_RIGHT_REPORT_DISCIPLINE) && !p->reportDiscipline[0])
        mainSettings_copyText(p->reportDiscipline, sizeof p->reportDiscipline, discipline);
}

// The marker and watermark cells both come from the certification cell library, whichever one is
// being chosen.
int chooseCell(bool watermark) {
    if (!openForEdit()) return HOST_ERROR;
    USERS_MANAGER_ENTRY* e = selectedOrWarn();
    if (!e) return HOST_ERROR;
    USERS_PROFILE& p = e->profile;
    if (!p.certifyCellLibrary[0]) {
        warn("users.noCellLibrary", std::string("WARNING: User '") + p.loginName +
                                        "' does not have the watermarking cell library defined.");
        return HOST_ERROR;
    }
    std::string library;
    std::string error;
    // When configuration expansion fails, the library text is used exactly as stored.
    if (hostCfg_expand(p.certifyCellLibrary, &library, &error) != HOST_SUCCESS) library = p.certifyCellLibrary;
    std::vector<std::string> cells;
    if (hostCell_list(library, cells, &error) != HOST_SUCCESS) {
        warn("users.cellLibrary", "ERROR: Couldn't read the cell library:\n '" + library + "'\n\n" + error);
        return HOST_ERROR;
    }
    if (cells.empty()) {
        warn("users.cellLibraryEmpty", "WARNING: The cell library:\n '" + library + "'\nholds no cells.");
        return HOST_ERROR;
    }
    char* field = watermark ? p.watermarkCell : p.markerCell;
    int current = -1;
    // The match is exact and case-sensitive. When the current cell is not in the library, the
    // first cell is preselected instead.
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i] == field) current = static_cast<int>(i);
    int chosen = hostUi_radioChoice(watermark ? "users.watermarkCell" : "users.markerCell",
                                    watermark ? "Watermark Cell" : "Marker Cell", "Cells of " + library, cells,
                                    current < 0 ? 0 : current, nullptr, nullptr);
    // A negative answer means no choice was made, and the field is left as it was.
    if (chosen < 0) return HOST_ERROR;
    mainSettings_copyText(field, 512, cells[static_cast<size_t>(chosen)]);
    markChanged();
    return HOST_SUCCESS;
}

int chooseCellLibrary(bool signature) {
    if (!openForEdit()) return HOST_ERROR;
    USERS_MANAGER_ENTRY* e = selectedOrWarn();
    if (!e) return HOST_ERROR;
    char* field = signature ? e->profile.signatureCellLibrary : e->profile.certifyCellLibrary;
    std::string path;
    // The picker starts at the library currently stored in the field.
    if (hostUi_filePicker(signature ? "users.signatureLibrary" : "users.certifyLibrary",
                          signature ? "Signature Cell Library" : "Certification Cell Library",
                          "*.cel,Cell Library [*.cel]", field, false, &path) != HOST_SUCCESS)
        return HOST_ERROR;
    // The same character check the user file applies is run on the path before it is stored, so
    // that the saved file still reads back.
    if (char bad = usersWrite_invalidFieldCharacter("Cell Library", path)) {
        warn("users.badLibrary", "WARNING: The cell library name contains an invalid character: '" + std::string(1, bad) + "'.");
        return HOST_ERROR;
    }
    if (!copyInto(field, 256, path, "cell library", e->profile.loginName)) return HOST_ERROR;
    markChanged();
    return HOST_SUCCESS;
}

}  // namespace

// ---- Checking the entries ----

int users_verifyAllUserSettings(const std::vector<USERS_MANAGER_ENTRY>& entries, int* badIndex) {
    // The index stays -1 unless an entry fails. Checking stops at the first failing entry and its
    // first failing rule, so only one warning is shown; usersManager_save then selects that entry.
    if (badIndex) *badIndex = -1;
    if (entries.empty()) {
        warn("users.verify.noUsers",
             "WARNING: There are no users defined for this database.\n\nThere must be at least one user defined in "
             "order to log on.\n\nUse the 'New' button to add users.");
        return HOST_ERROR;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const USERS_PROFILE& p = entries[i].profile;
        const std::string login = p.loginName;
        const bool group = p.rights & USERS_RIGHT_GROUP;
        auto fail = [&](const std::string& id, const std::string& text) {
            if (badIndex) *badIndex = static_cast<int>(i);
            warn(id, text);
            return HOST_ERROR;
        };
        if (login.empty())
            return fail("users.verify.noLogin", "WARNING: There is no user login defined for user number " +
                                                    std::to_string(i + 1) + ".\n\nPlease enter a user login for this person.");
        // The full name is checked with the login-name rules too. The message names ';' when that
        // is the character found, and calls anything else a control character.
        for (const std::string& name : {login, std::string(p.fullName)}) {
            char bad = usersWrite_invalidFieldCharacter("Login Name", name);
            if (bad)
                return fail("users.verify.invalidCharacter", "WARNING: The user name '" + name +
                                                                 "' contains an invalid character: '" +
                                                                 (bad == ';' ? std::string(";") : std::string("control character")) + "'.");
        }
        // A user whose password was never set has length 0; this check runs before the
        // confirmation check below.
        if (!group && p.passwordLength <= 0)
            return fail("users.verify.noPassword", "WARNING: There is no password set for user '" + login +
                                                       "'.\n\nPlease enter a user password for this person.");
        if ((p.rights & USERS_RIGHT_LOCK_TABLES) && !p.lockedFeatureTables[0])
            return fail("users.verify.noTables",
                        "WARNING: No Feature Tables have been set for user '" + login +
                            "'.\n\nPlease enter at least one Feature Table to lock in for this person, or disable the "
                            "'Lock Feature Tables' privilege.");
        if (!(p.rights & kToolRights))
            return fail("users.verify.noTools", "WARNING: User '" + login +
                                                    "' has no tool privileges.\n\nPlease select at least one tool "
                                                    "privilege toggle for this person.");
        if ((p.rights & USERS_RIGHT_ADMINISTRATOR) && !(p.rights & USERS_RIGHT_VIEW_USER_MANAGER))
            return fail("users.verify.adminUserManager",
                        "WARNING: Administrator '" + login +
                            "' must have the User Manager privilege. Please ensure this toggle is ticked in the "
                            "'Tools' tab page.");
        if ((p.rights & (USERS_RIGHT_PLACE_MARKERS | USERS_RIGHT_CERTIFY)) && !p.certifyCellLibrary[0])
            return fail("users.verify.noCellLibrary",
                        "WARNING: User '" + login + "' does not have the watermarking cell library defined.");
        // Passwords are compared only when one was typed in this session, because only then are
        // the confirmation's hash and length known.
        if (!group && entries[i].passwordTyped &&
            (entries[i].confirmHash != p.passwordHash || entries[i].confirmLength != p.passwordLength))
            return fail("users.verify.passwordMismatch",
                        "WARNING: The password for user '" + login +
                            "' does not match the confirmed password.\n\nPlease type the passwords again");
        // The count includes the entry itself, so any value above 1 is a duplicate. For example,
        // "Ann" and "ann" give 2.
        int instances = 0;
        for (const USERS_MANAGER_ENTRY& other : entries)
            if (hostText_equalNoCase(other.profile.loginName, p.loginName)) ++instances;
        if (instances > 1)
            return fail("users.verify.duplicate", "WARNING: There are " + std::to_string(instances) +
                                                      " instances of User login '" + login +
                                                      "'. The login field must be unique.");
        if (login.find('\'') != std::string::npos)
            return fail("users.verify.apostrophe", "WARNING: User name:\n " + login +
                                                       "\ncontains an apostrophe character. Please remove it before continuing");
        if ((p.rights & (USERS_RIGHT_PLACE_MARKERS | USERS_RIGHT_CERTIFY)) && (!p.markerCell[0] || !p.watermarkCell[0]))
            return fail("users.verify.certifyCells",
                        "WARNING: User '" + login +
                            "' does not have both a Marker cell and a Watermark cell defined.\n\nThese cell names are "
                            "required for both the 'Certify' and the 'Place Certify Markers' tools to function "
                            "correctly.\n\n(For more information, see the 'Report Generator' chapter in the Kestraline "
                            "Server Reference Guide).");
        // Fields the user file cannot hold: the file would not read back.
        USERS_PROFILE copy = p;
        // A copy is used because usersWrite_textFields takes a non-const profile.
        for (const USERS_TEXT_FIELD& f : usersWrite_textFields(&copy)) {
            char bad = usersWrite_invalidFieldCharacter(f.name, f.value);
            if (bad)
                return fail("users.verify.invalidField", std::string("WARNING: The ") + f.name + " of user '" + login +
                                                             "' contains an invalid character: '" +
                                                             (bad == ';' ? std::string(";") : std::string("control character")) + "'.");
        }
    }
    return HOST_SUCCESS;
}

// ---- The edit list ----

int usersManager_open() {
    // An open manager is returned as it stands, with its edits, and nothing is read again. Opening
    // resets the state before loading the profiles, so nothing from an earlier session is carried
    // over.
    ManagerState& s = state();
    // Asked at every keyin, not only the first: the list opened for one user is not shown to the
    // next, and a user whose rights went does not keep what they opened.
    if (!mayView()) {
        if (s.open) usersManager_close();
        errorMsg_noPrivilege("View User Manager");
        return HOST_ERROR;
    }
    if (s.open) return HOST_SUCCESS;
    s = ManagerState{};
    s.open = true;
    s.path = usersFile_userFilePath("", nullptr);
    std::error_code ec;
    s.fileExisted = fs::exists(s.path, ec);
    // The bytes read here are compared at save to detect a write by someone else in the meantime.
    if (s.fileExisted) hostFile_read(s.path, &s.fileBytes);
    for (const USERS_PROFILE& p : usersFile_copyUserList()) {
        USERS_MANAGER_ENTRY e;
        e.profile = p;
        s.entries.push_back(e);
    }
    // The first entry is selected when there is one, so the buttons have a target at once.
    s.selected = s.entries.empty() ? -1 : 0;
    comLog_printf(true, COMLOG_LEVEL_DETAIL, "*** User Manager opened with %d users", static_cast<int>(s.entries.size()));
    return HOST_SUCCESS;
}

bool usersManager_isOpen() { return state().open; }

// Drops every unsaved change without asking; cmd_kestraline_profile_cancel is where the question
// is asked.
void usersManager_close() { state() = ManagerState{}; }

const std::vector<USERS_MANAGER_ENTRY>& usersManager_entries() { return state().entries; }

int usersManager_selected() { return state().selected; }

bool usersManager_changed() { return state().changed; }

// An empty key keeps the current selection and succeeds only if there is one. Keys of digits
// shorter than 9 characters, short enough for stoi to convert without overflow, are read as
// 1-based numbers: "2" selects the second entry. A number out of range is then tried as a login,
// so with five entries "12" selects a user named 12.
int usersManager_select(const std::string& numberOrLogin) {
    ManagerState& s = state();
    std::string key = hostText_trimBlanks(numberOrLogin);
    if (key.empty()) return s.selected >= 0 ? HOST_SUCCESS : HOST_ERROR;
    if (key.find_first_not_of("0123456789") == std::string::npos && key.size() < 9) {
        int n = std::stoi(key);
        if (n >= 1 && n <= static_cast<int>(s.entries.size())) {
            s.selected = n - 1;
            return HOST_SUCCESS;
        }
    }
    for (size_t i = 0; i < s.entries.size(); ++i)
        if (hostText_equalNoCase(s.entries[i].profile.loginName, key)) {
            s.selected = static_cast<int>(i);
            return HOST_SUCCESS;
        }
    warn("users.noSuchProfile", "WARNING: There is no user '" + key + "' in the User Manager.");
    return HOST_ERROR;
}

// The default names may clash with an existing entry; users_verifyAllUserSettings reports such a
// duplicate when the list is saved. The new profile becomes the selection. Nothing is shown when
// the manager is closed; the call simply fails.
int usersManager_newProfile(bool group) {
    ManagerState& s = state();
    if (!s.open) return HOST_ERROR;
    USERS_MANAGER_ENTRY e;
    USERS_PROFILE& p = e.profile;
    if (group) {
        mainSettings_copyText(p.loginName, sizeof p.loginName, "New Group");
        p.rights = USERS_RIGHT_GROUP | kNewUserRights;
    } else {
        mainSettings_copyText(p.loginName, sizeof p.loginName, "NewUser");
        mainSettings_copyText(p.fullName, sizeof p.fullName, "First Last");
        p.rights = kNewUserRights;
    }
    // The first profile of a new list must be able to manage the others.
    if (s.entries.empty()) p.rights |= USERS_RIGHT_ADMINISTRATOR;
    p.rights = usersFile_alignRights(p.rights);
    s.entries.push_back(e);
    s.selected = static_cast<int>(s.entries.size()) - 1;
    markChanged();
    return HOST_SUCCESS;
}

// The selection stays at the same index, which now holds the next entry. When the deleted entry
// was the last, the selection moves to the new last entry. For example, deleting index 2 of 3
// gives 1, and deleting the only entry gives -1.
int usersManager_deleteSelected() {
    ManagerState& s = state();
    if (!selectedEntry()) return HOST_ERROR;
    s.entries.erase(s.entries.begin() + s.selected);
    if (s.selected >= static_cast<int>(s.entries.size())) s.selected = static_cast<int>(s.entries.size()) - 1;
    markChanged();
    return HOST_SUCCESS;
}

int usersManager_updateSelected(const USERS_PROFILE& edited, std::string* password, std::string* confirm) {
    USERS_MANAGER_ENTRY* e = selectedEntry();
    // The password text is overwritten with zero bytes before the string is cleared, and this is
    // done on every path out of the function.
    auto wipe = [](std::string* text) {
        if (text) {
            std::fill(text->begin(), text->end(), '\0');
            text->clear();
        }
    };
    if (!e) {
        wipe(password);
        wipe(confirm);
        return HOST_ERROR;
    }
    USERS_PROFILE p = edited;
    normaliseDisciplineList(p.discipline);
    p.rights = usersFile_alignRights(p.rights);
    keepDisciplineKind(&p);
    // A group keeps no password, so its hashes and length are zeroed whatever was typed.
    if (p.rights & USERS_RIGHT_GROUP) {
        p.passwordHash = p.passwordHashCopy = 0;
        p.passwordLength = 0;
        e->passwordTyped = false;
    } else if ((password && !password->empty()) || (confirm && !confirm->empty())) {
        std::string typed = password ? *password : "";
        std::string again = confirm ? *confirm : "";
        p.passwordHash = p.passwordHashCopy = usersFile_hashText(typed);
        p.passwordLength = static_cast<int64_t>(typed.size());
        e->passwordTyped = true;
        e->confirmHash = usersFile_hashText(again);
        e->confirmLength = static_cast<int64_t>(again.size());
        wipe(&typed);
        wipe(&again);
    }
    wipe(password);
    wipe(confirm);
    // The changed flag is set only when the stored bytes of the profile differ from the edited
    // ones.
    if (std::memcmp(&p, &e->profile, sizeof p) != 0) markChanged();
    e->profile = p;
    return HOST_SUCCESS;
}

// Each round shows the form for the current entry and applies the answer. Another round follows
// when the answer adds a text field that was not shown before. For example, ticking Bind to
// Discipline adds the "discipline" field, so the form comes back for it. There are at most four
// rounds. Cancel returns an error but keeps what earlier rounds applied.
int usersManager_editSelected() {
    USERS_MANAGER_ENTRY* e = selectedEntry();
    if (!e) return HOST_ERROR;
    // Shown again while the answer opens fields that were hidden, so that what a right opens can
    // be filled in; a form that opens nothing new ends it.
    for (int round = 0; round < 4; ++round) {
        // The rules between rights hold for every profile shown, whatever the answer.
        e->profile.rights = usersFile_alignRights(e->profile.rights);
        USERS_PROFILE p = e->profile;
        fillFromLogin(&p);
        std::vector<std::string> shown;
        HostUiForm form = profileForm(p, &shown);
        if (hostUi_form(form) != HostUiButton::OK) return HOST_ERROR;
        USERS_PROFILE edited = p;
        std::string login = p.loginName;
        // Only bits without a toggle are kept from the old rights; every toggled right is taken
        // from the form.
        uint32_t rights = p.rights & (USERS_RIGHT_GROUP | USERS_RIGHT_FOLDER_DISCIPLINE | USERS_RIGHT_0x8000 |
                                      USERS_RIGHT_CERTIFY_MARKER_A | USERS_RIGHT_CERTIFY_MARKER_B |
                                      USERS_RIGHT_SIGNATURE_MARKER_A | USERS_RIGHT_SIGNATURE_MARKER_B);
        for (const RightToggle& r : kRightToggles)
            if (hostUi_formField(form, r.field)->value == "1") rights |= r.bit;
        edited.rights = rights;
        struct Target {
            const char* name;
            char* field;
            size_t capacity;
            const char* label;
        };
        Target targets[] = {
            {"login", edited.loginName, sizeof edited.loginName, "login name"},
            {"fullName", edited.fullName, sizeof edited.fullName, "full name"},
            {"discipline", edited.discipline, sizeof edited.discipline, "discipline"},
            {"reportDiscipline", edited.reportDiscipline, sizeof edited.reportDiscipline, "report discipline"},
            {"standard", edited.standard, sizeof edited.standard, "standard"},
            {"lockedTables", edited.lockedFeatureTables, sizeof edited.lockedFeatureTables, "locked feature tables"},
            {"certifyLibrary", edited.certifyCellLibrary, sizeof edited.certifyCellLibrary, "certification cell library"},
            {"markerCell", edited.markerCell, sizeof edited.markerCell, "marker cell"},
            {"watermarkCell", edited.watermarkCell, sizeof edited.watermarkCell, "watermark cell"},
            {"signatureLibrary", edited.signatureCellLibrary, sizeof edited.signatureCellLibrary, "signature cell library"},
            {"signatureMarkerCell", edited.signatureMarkerCell, sizeof edited.signatureMarkerCell, "signature marker cell"},
            {"signatureCell", edited.signatureCell, sizeof edited.signatureCell, "signature cell"},
        };
        bool ok = true;
        // Because of the short-circuit, copying stops after the first value that is too long, so
        // only one warning is shown per round.
        for (const Target& t : targets)
            if (HostUiField* f = hostUi_formField(form, t.name))
                ok = ok && copyInto(t.field, t.capacity, hostText_trimBlanks(f->value), t.label, login);
        std::string password, confirm;
        // swap moves the typed text out of the form, so the form no longer holds a copy of the
        // password.
        if (HostUiField* f = hostUi_formField(form, "password")) password.swap(f->value);
        if (HostUiField* f = hostUi_formField(form, "confirmPassword")) confirm.swap(f->value);
        // A refused round is not applied, so the next round shows the entry as it was before this
        // answer. The refused round still counts toward the limit of four.
        if (!ok) {
            std::fill(password.begin(), password.end(), '\0');
            std::fill(confirm.begin(), confirm.end(), '\0');
            continue;
        }
        usersManager_updateSelected(edited, &password, &confirm);
        std::vector<std::string> nowShown;
        // The form is built again for the profile just saved, to find the keys its new rights add.
        profileForm(e->profile, &nowShown);
        bool opened = false;
        for (const std::string& key : nowShown)
            opened |= std::find(shown.begin(), shown.end(), key) == shown.end();
        if (!opened) return HOST_SUCCESS;
    }
    return HOST_SUCCESS;
}

int usersManager_save() {
    ManagerState& s = state();
    if (!s.open) return HOST_ERROR;
    // The edit right is asked here too, because the manager may have been opened with the view
    // right alone.
    if (!requireEdit()) return HOST_ERROR;
    int bad = -1;
    if (users_verifyAllUserSettings(s.entries, &bad) != HOST_SUCCESS) {
        if (bad >= 0) s.selected = bad;
        return HOST_ERROR;
    }
    std::error_code ec;
    bool existsNow = fs::exists(s.path, ec);
    // While the list is new, any user file present now was not loaded into this list, so writing
    // over it is refused.
    if (newUserList() && existsNow) {
        // The list was made new because no user file could be read at load; the file there now
        // holds users this list knows nothing of.
        warn("users.fileAppeared", "ERROR: The user file:\n '" + s.path +
                                       "'\nexists but was not read when Kestraline started. It has not been "
                                       "overwritten.\n\nRestart Kestraline to read it.");
        return HOST_ERROR;
    }
    if (existsNow) {
        std::string now;
        hostFile_read(s.path, &now);
        // A file created since opening also counts as changed, as well as one whose bytes differ
        // from those recorded at open.
        if (!s.fileExisted || now != s.fileBytes) {
            int answer = errorMsg_logMessageExt(
                "users.fileChanged",
                "WARNING: The user file:\n '" + s.path +
                    "'\nhas been changed by another user since the User Manager was opened.\n\nDo you wish to "
                    "overwrite it with your changes?",
                ErrorMsgBox::YesNo, ERRORMSG_ICON_WARNING, false);
            if (answer != ERRORMSG_RESULT_YES) return HOST_ERROR;
        }
    }
    // Written in the order of the user list, so the file reads back as it was written.
    std::vector<USERS_PROFILE> profiles = profilesOf(s.entries);
    // strcmp compares bytes, so "Zed" sorts before "ann". Verification has already ruled out two
    // logins equal apart from case, so no two names compare equal here.
    std::stable_sort(profiles.begin(), profiles.end(), [](const USERS_PROFILE& a, const USERS_PROFILE& b) {
        return std::strcmp(a.loginName, b.loginName) < 0;
    });
    std::string error;
    if (usersWrite_writeUserFile(s.path, profiles, &error) != HOST_SUCCESS) {
        warn("users.writeFailed", "ERROR: Couldn't write the user file:\n '" + s.path + "'\n\n" + error);
        return HOST_ERROR;
    }
    comLog_printf(true, COMLOG_LEVEL_DETAIL, "*** User file written with %d users: '%s'",
                  static_cast<int>(s.entries.size()), s.path.c_str());
    // The first start's Administrator right ends with the first user file: from now on a login
    // gives rights.
    gMainState.userListNew = 0;
    // Nobody is logged in at this point, so the Configure right is all that is left, now that the
    // new-list rule no longer applies.
    if (!gSettings.session.bLoggedIn) gSettings.session.ulRights = MAINSETTINGS_RIGHT_CONFIGURE;
    usersManager_close();
    // Closing discards the edit copy, and reading the file again makes the saved users the ones
    // that logins are checked against.
    usersFile_readUserFile(usersFile_userFilePath("", nullptr));
    return HOST_SUCCESS;
}

int usersManager_importPwl(const std::string& path) {
    if (!state().open) return HOST_ERROR;
    std::vector<USERS_PROFILE> profiles;
    int skipped = 0;
    std::string error;
    // A file that cannot be read adds nothing. Lines that could not be read are counted in skipped
    // and reported after the merge.
    if (usersWrite_readUserFileProfiles(path, &profiles, &skipped, &error) != HOST_SUCCESS) {
        warn("users.importFailed", "ERROR: Couldn't import the user file:\n '" + path + "'\n\n" + error);
        return HOST_ERROR;
    }
    int added = 0, replaced = 0;
    mergeProfiles(profiles, &added, &replaced);
    info("users.imported", std::to_string(added) + " users added and " + std::to_string(replaced) +
                               " replaced from:\n '" + path + "'" +
                               (skipped ? "\n\n" + std::to_string(skipped) + " lines were not imported." : ""));
    return HOST_SUCCESS;
}

int usersManager_exportPwl(const std::string& path) {
    if (!state().open) return HOST_ERROR;
    std::string error;
    // The list holds every user's password hash: a new export is readable by its owner alone.
    if (hostFileSecret_createPrivate(path, &error) != HOST_SUCCESS ||
        usersWrite_writeUserFile(path, profilesOf(state().entries), &error) != HOST_SUCCESS) {
        warn("users.exportFailed", "ERROR: Couldn't export the users to:\n '" + path + "'\n\n" + error);
        return HOST_ERROR;
    }
    return HOST_SUCCESS;
}

int usersManager_importCsv(const std::string& path) {
    if (!state().open) return HOST_ERROR;
    std::string text, error;
    std::vector<USERS_PROFILE> profiles;
    // A read or parse failure leaves the list unchanged, as the message says.
    if (hostFile_read(path, &text, &error) != HOST_SUCCESS ||
        usersWrite_parseProfilesCsv(text, &profiles, &error) != HOST_SUCCESS) {
        warn("users.importFailed", "ERROR: Couldn't import the users from:\n '" + path + "'\n\n" + error +
                                       "\n\nNo user was imported.");
        return HOST_ERROR;
    }
    // The same normalisation as a form edit is applied to each imported CSV profile before it is
    // merged.
    for (USERS_PROFILE& p : profiles) {
        normaliseDisciplineList(p.discipline);
        p.rights = usersFile_alignRights(p.rights);
    }
    int added = 0, replaced = 0;
    mergeProfiles(profiles, &added, &replaced);
    info("users.imported", std::to_string(added) + " users added and " + std::to_string(replaced) +
                               " replaced from:\n '" + path + "'");
    return HOST_SUCCESS;
}

int usersManager_exportCsv(const std::string& path) {
    if (!state().open) return HOST_ERROR;
    std::string error;
    std::string csv = usersWrite_formatProfilesCsv(profilesOf(state().entries));
    // Created private before writing, as for the PWL export.
    if (hostFileSecret_createPrivate(path, &error) != HOST_SUCCESS || hostFile_replace(path, csv, &error) != HOST_SUCCESS) {
        warn("users.exportFailed", "ERROR: Couldn't export the users to:\n '" + path + "'\n\n" + error);
        return HOST_ERROR;
    }
    return HOST_SUCCESS;
}

// Names are joined with commas up to 511 characters. For example, with 505 characters already
// joined, ",Roads" brings the total to 511 and fits, while ",Bridges" would make 513. The loop
// then stops, so later names are dropped as well, even shorter ones.
std::string usersManager_joinTables(const std::vector<std::string>& tables) {
    std::string out;
    for (const std::string& t : tables) {
        std::string next = out.empty() ? t : out + "," + t;
        // Cut back to the last comma that fits: a table name is never split.
        if (next.size() > 511) break;
        out = next;
    }
    return out;
}

// ---- Keyins ----

namespace {

// The choice values runManager compares against; each name here must match its branch in the
// dispatch exactly.
const std::vector<std::string> kActions = {"Edit", "New User", "New Group", "Delete", "Browse Tables",
                                           "Import PWL", "Export PWL", "Import CSV", "Export CSV", "Save", "Cancel"};

// Runs the manager at the terminal until it is saved or cancelled.
void runManager() {
    // The loop ends only once the state is closed: by a successful save, by a confirmed cancel, or
    // when a keyin it calls finds the view right gone. Any button other than OK counts as Cancel.
    // Declining the discard question shows the list again.
    while (state().open) {
        ManagerState& s = state();
        HostUiForm form;
        form.id = "users.manager";
        form.title = "Kestraline User Manager";
        form.defaultButton = HostUiButton::Cancel;
        std::string listing = s.entries.empty() ? "No users are defined.\n" : "";
        for (size_t i = 0; i < s.entries.size(); ++i)
            listing += (static_cast<int>(i) == s.selected ? "* " : "  ") + std::to_string(i + 1) + ". " +
                       describeProfile(s.entries[i].profile) + "\n";
        form.text = listing;
        // The profile field starts with the selected entry's 1-based number, so pressing OK acts
        // on the current selection.
        std::string selected = s.selected >= 0 ? std::to_string(s.selected + 1) : "";
        form.fields.push_back({"profile", "Profile (number or login name)", HostUiFieldType::Text, selected, {}});
        form.fields.push_back({"action", "Action", HostUiFieldType::Choice, s.entries.empty() ? "New User" : "Edit", kActions});
        std::string action = "Cancel";
        if (hostUi_form(form) == HostUiButton::OK) action = hostUi_formField(form, "action")->value;
        std::string profile = hostUi_formField(form, "profile")->value;
        bool needsProfile = action == "Edit" || action == "Delete" || action == "Browse Tables";
        // A failed selection has already been reported, so the list is simply shown again. A
        // successful one is in place before the keyins below run with an empty argument, which
        // keeps the current selection.
        if (needsProfile && usersManager_select(profile) != HOST_SUCCESS) continue;
        if (action == "Edit") usersManager_editSelected();
        else if (action == "New User") { usersManager_newProfile(false); usersManager_editSelected(); }
        else if (action == "New Group") { usersManager_newProfile(true); usersManager_editSelected(); }
        else if (action == "Delete") cmd_kestraline_profile_delete("");
        else if (action == "Browse Tables") cmd_kestraline_profile_browsetables("");
        else if (action == "Import PWL") cmd_kestraline_profile_importpwl("");
        else if (action == "Export PWL") cmd_kestraline_profile_exportpwl("");
        else if (action == "Import CSV") cmd_kestraline_profile_importcsv("");
        else if (action == "Export CSV") cmd_kestraline_profile_exportcsv("");
        else if (action == "Save") usersManager_save();
        else cmd_kestraline_profile_cancel("");
    }
}

}  // namespace

// With nobody to answer forms, the manager is left open so the PROFILE keyins can work on it one
// at a time.
void cmd_kestraline_database_users(const std::string&) {
    if (usersManager_open() != HOST_SUCCESS) return;
    // Without a terminal or answers the manager stays open for the PROFILE keyins.
    if (hostUi_responder() == HostUiResponder::None) return;
    runManager();
}

void cmd_kestraline_profile_newuser(const std::string&) {
    // Only adds the default profile; no form is shown for it here.
    if (openForEdit()) usersManager_newProfile(false);
}

void cmd_kestraline_profile_newgroup(const std::string&) {
    if (openForEdit()) usersManager_newProfile(true);
}

void cmd_kestraline_profile_delete(const std::string& unparsed) {
    if (!openForEdit()) return;
    // The argument picks the profile by number or login. An empty argument deletes the current
    // selection after the question.
    if (usersManager_select(unparsed) != HOST_SUCCESS) return;
    const USERS_MANAGER_ENTRY* e = selectedEntry();
    if (!e) return;
    if (!hostUi_question("users.delete", std::string("Do you wish to delete the ") +
                                             (e->profile.rights & USERS_RIGHT_GROUP ? "group" : "user") + " '" +
                                             e->profile.loginName + "'?",
                         false))
        return;
    usersManager_deleteSelected();
}

void cmd_kestraline_profile_save(const std::string&) {
    if (!state().open) {
        warn("users.notOpen", "WARNING: The User Manager is not open: there are no changes to save.");
        return;
    }
    usersManager_save();
}

void cmd_kestraline_profile_cancel(const std::string&) {
    // Nothing is asked when nothing changed, and declining the question keeps the manager open
    // with its edits.
    if (!state().open) return;
    if (state().changed &&
        !hostUi_question("users.discard", "Do you wish to discard your changes to the users?", true))
        return;
    usersManager_close();
}

void cmd_kestraline_profile_browsetables(const std::string&) {
    // Only an Administrator binds users to tables, even with the list new.
    if (!usersCurrent_currentUserHasRight(USERS_RIGHT_ADMINISTRATOR) && !newUserList()) {
        errorMsg_noPrivilege("Administrator");
        return;
    }
    if (usersManager_open() != HOST_SUCCESS) return;
    USERS_MANAGER_ENTRY* e = selectedOrWarn();
    if (!e) return;
    USERS_PROFILE& p = e->profile;
    // Empty discipline and standard fields are filled from the current login into the entry
    // itself, before the tables are listed.
    if (!p.discipline[0]) mainSettings_copyText(p.discipline, sizeof p.discipline, std::string(gSettings.login.Discipline));
    if (!p.standard[0]) mainSettings_copyText(p.standard, sizeof p.standard, std::string(gSettings.login.cStandardA));
    std::vector<std::string> tables;
    std::string why;
    if (disciplineTables(p, &tables, &why) != HOST_SUCCESS) {
        warn("users.browseTables", "WARNING: The feature tables of user '" + std::string(p.loginName) +
                                       "' cannot be listed: " + why + ".");
        return;
    }
    HostUiForm form;
    form.id = "users.browseTables";
    form.title = "Lock Feature Tables: " + std::string(p.loginName);
    // disciplineTables has already succeeded, which it does only with at least one discipline
    // named, so front() has an element.
    form.text = "Discipline: " + disciplines_splitList(p.discipline).front();
    std::vector<std::string> locked = disciplines_splitList(p.lockedFeatureTables);
    // Toggle keys are numbered from 1, such as table1 and table2. A table starts ticked when the
    // profile already locks it, compared without case.
    for (size_t i = 0; i < tables.size(); ++i) {
        bool on = false;
        for (const std::string& l : locked) on |= hostText_equalNoCase(l, tables[i]);
        form.fields.push_back({"table" + std::to_string(i + 1), tables[i], HostUiFieldType::Toggle, on ? "1" : "0", {}});
    }
    if (hostUi_form(form) != HostUiButton::OK) return;
    std::vector<std::string> chosen;
    for (size_t i = 0; i < tables.size(); ++i)
        if (hostUi_formField(form, "table" + std::to_string(i + 1))->value == "1") chosen.push_back(tables[i]);
    // The ticked tables are stored joined with commas and cut off at 511 characters by
    // usersManager_joinTables.
    mainSettings_copyText(p.lockedFeatureTables, sizeof p.lockedFeatureTables, usersManager_joinTables(chosen));
    markChanged();
}

void cmd_kestraline_profile_browsemarker(const std::string&) { chooseCell(false); }
void cmd_kestraline_profile_browsewatermark(const std::string&) { chooseCell(true); }
void cmd_kestraline_profile_certifybrowsecelllib(const std::string&) { chooseCellLibrary(false); }
void cmd_kestraline_profile_sigbrowsecelllib(const std::string&) { chooseCellLibrary(true); }

void cmd_kestraline_profile_importcsv(const std::string& unparsed) {
    // Imports change the list, so they need the edit right; the exports below only need the
    // manager open.
    if (!openForEdit()) return;
    std::string path;
    if (pathArgument(unparsed, "users.importCsv", "Import Users", "*.csv,Comma Separated Values [*.csv]", false, &path) ==
        HOST_SUCCESS)
        usersManager_importCsv(path);
}

void cmd_kestraline_profile_exportcsv(const std::string& unparsed) {
    if (usersManager_open() != HOST_SUCCESS) return;
    std::string path;
    if (pathArgument(unparsed, "users.exportCsv", "Export Users", "*.csv,Comma Separated Values [*.csv]", true, &path) ==
        HOST_SUCCESS)
        usersManager_exportCsv(path);
}

void cmd_kestraline_profile_importpwl(const std::string& unparsed) {
    if (!openForEdit()) return;
    std::string path;
    if (pathArgument(unparsed, "users.importPwl", "Import User File", "*.pwl,Kestraline Password List [*.pwl]", false,
                     &path) == HOST_SUCCESS)
        usersManager_importPwl(path);
}

void cmd_kestraline_profile_exportpwl(const std::string& unparsed) {
    if (usersManager_open() != HOST_SUCCESS) return;
    std::string path;
    if (pathArgument(unparsed, "users.exportPwl", "Export User File", "*.pwl,Kestraline Password List [*.pwl]", true,
                     &path) == HOST_SUCCESS)
        usersManager_exportPwl(path);
}

void cmd_kestraline_profile_editmenufile(const std::string&) {
    if (!requireEdit()) return;
    std::string menu;
    // The configuration variable takes precedence over the menu file already known to the main
    // state.
    hostCfg_getVariable("KESTRALINE_MENU_FILE", &menu, true);
    if (menu.empty()) menu = gMainState.menuFile;
    std::error_code ec;
    if (menu.empty() || !fs::is_regular_file(menu, ec)) {
        warn("users.noMenuFile", "WARNING: Couldn't find the Kestraline menu file" +
                                     (menu.empty() ? std::string(".") : ":\n '" + menu + "'") +
                                     "\n\nCheck that the configuration variable 'KESTRALINE_MENU_FILE' names it.");
        return;
    }
    // The path is quoted so that a name holding blanks reaches the open-file keyin as one
    // argument.
    cmd_kestraline_openfile("\"" + menu + "\"");
    errorMsg_logMessageExt("users.editMenuFile",
                           "The Kestraline menu text should now be open in your Text Editor.\n\nOnce you have finished "
                           "any changes, Press 'OK' to reload the Kestraline menu after changes to the menu file have "
                           "been completed.",
                           ErrorMsgBox::Information, ERRORMSG_ICON_INFORMATION, true);
    // The menu is read from its file whenever it is built: taking the file's path again is the reload.
    gMainState.menuFile = menu;
    // The bytes are not used further; the read only checks that the menu file can still be read
    // after editing.
    std::string bytes, error;
    if (hostFile_read(menu, &bytes, &error) != HOST_SUCCESS) {
        warn("users.menuReload", "WARNING: Couldn't reload the Kestraline menu.\n\n" + error);
        return;
    }
    comLog_printf(true, COMLOG_LEVEL_DETAIL, "*** Menu reloaded from '%s'", menu.c_str());
}

void cmd_kestraline_profile_viewconfigfile(const std::string&) {
    if (!requireEdit()) return;
    if (usersManager_open() != HOST_SUCCESS) return;
    const USERS_MANAGER_ENTRY* e = selectedEntry();
    std::string path;
    // With no selection, or when the profile's discipline is DISCIPLINES_NONE, the active
    // discipline's configuration is used instead. Otherwise the profile's first discipline gives
    // <default dir><name>.cfg.
    std::vector<std::string> names = e ? disciplines_splitList(e->profile.discipline) : std::vector<std::string>{};
    if (!names.empty() && names.front() != DISCIPLINES_NONE) {
        std::string dir;
        if (disciplines_getDefaultDir(&dir) == HOST_SUCCESS) path = dir + names.front() + ".cfg";
    } else {
        path = disciplines_getActiveConfigPath();
    }
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(path, ec)) {
        warn("users.noConfigFile", path.empty() ? "WARNING: The profile has no discipline, and no discipline is active."
                                                : "WARNING: The discipline configuration file:\n '" + path +
                                                      "'\ndoes not exist.");
        return;
    }
    cmd_kestraline_openfile("\"" + path + "\"");
}

void cmd_kestraline_autologin(const std::string&) {
    // A login is offered first. If nobody is logged in afterwards, nothing is changed.
    if (!loginDialog_loggedIn()) cmd_kestraline_database_connect("");
    if (!loginDialog_loggedIn()) return;
    // When the user may not choose, the current setting is only reported.
    if (!gSettings.cfg.bAutoLoginUserDefined) {
        info("users.autoLoginFixed", std::string("Automatic login is set by your administrator and is ") +
                                         (gSettings.login.AutoLogin ? "on." : "off."));
        return;
    }
    bool on = gSettings.login.AutoLogin != 0;
    bool yes = hostUi_question(
        "users.autoLoginToggle",
        on ? "Kestraline is currently set to login to the database automatically.\nDo you wish to turn Auto-Login 'OFF' ?"
           : "Kestraline is currently set for manual login.\nDo you wish to turn Auto-Login 'ON' so that the database is "
             "connected to automatically ?",
        true);
    if (!yes) return;
    // The switch is flipped only after the user answers yes.
    gSettings.login.AutoLogin = on ? 0 : 1;
    const USERS_PROFILE* p = usersLogin_getCurrentProfile();
    // An individual's automatic login needs the password's hash kept in the settings, which only
    // the right to store the password allows; the settings file drops it otherwise.
    if (!on && p && !(p->rights & USERS_RIGHT_GROUP) && (p->rights & USERS_RIGHT_STORE_PASSWORD)) {
        gSettings.PasswordHash = usersAutoLoginKey_value(p->loginName, p->passwordHash);
        gSettings.login.StorePassword = gSettings.PasswordHash != 0 ? 1 : 0;
    }
    comLog_printf(true, COMLOG_LEVEL_DETAIL, "*** Auto-login switched %s", on ? "off" : "on");
}
