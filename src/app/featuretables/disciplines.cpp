/*
 * Locates the disciplines of the active standard, builds the list offered at login, and enters a
 * chosen discipline. Folder paths come from configuration variables read through hostCfg, with
 * gSettings values as the fallback, and are normalised to '/' separators. disciplines_enter first
 * finds the discipline as a folder or a File DSN. disciplines_mayEnter then applies the workspace
 * locks and the user's bindings, and disciplines_load defines KESTRALINE_CURRENT_DISCIPLINE,
 * processes the configuration file and hands the dictionary folder to ftmStorage. The entered
 * name, its configuration path and the once-a-session prompt flag live in one function-local state
 * object, which disciplines_reset clears.
 */
#include "app/featuretables/disciplines.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "app/featuretables/db/ftmDBDiscipline.h"
#include "app/featuretables/disciplineFile.h"
#include "app/featuretables/ftmStorage.h"
#include "app/ground/mainSettings.h"
#include "app/log/comLog.h"
#include "app/log/errorMsg.h"
#include "app/log/mainMode.h"
#include "app/users/usersCurrent.h"
#include "host/hostCfg.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "host/hostUi.h"
#include "pqlib/pqDBFileDsn.h"

namespace fs = std::filesystem;

namespace {

// Session state of the entered discipline; an empty name means none has been entered, and an empty
// configPath means no configuration file existed after loading.
struct DisciplinesState {
    std::string name;
    std::string configPath;
    bool createConfigAsked = false;  // the offer to create a configuration file, once a session
};

// A function-local static, so the state is built on first use and shared by every function here.
DisciplinesState& state() {
    static DisciplinesState s;
    return s;
}

// Turns every backslash into '/', e.g. C:\Std\A becomes C:/Std/A.
std::string slashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// '/' separators, a doubled one (a folder variable ending in a separator, joined with a text
// starting with one) written once, and a trailing '/'.
std::string folderSingleSlashed(std::string folder) {
    folder = slashes(std::move(folder));
    std::string out;
    // Drops any '/' that follows another, so "a//b" becomes "a/b"; a leading "//" also collapses
    // to a single '/'.
    for (size_t i = 0; i < folder.size(); ++i)
        if (!(folder[i] == '/' && i > 0 && folder[i - 1] == '/')) out += folder[i];
    // An empty input stays empty instead of becoming "/".
    if (!out.empty() && out.back() != '/') out += '/';
    return out;
}

// Any expansion failure yields "", so callers treat it like an undefined value.
std::string expanded(const std::string& text) {
    std::string out, error;
    if (hostCfg_expandExt(text, &out, &error, false) != HOST_SUCCESS) return "";
    return out;
}

// Gives "" when the variable cannot be read, so callers cannot tell an empty value from a failed
// read.
std::string variable(const std::string& name) {
    std::string value;
    if (hostCfg_getVariable(name, &value, true) != HOST_SUCCESS) return "";
    return value;
}

// Case-insensitive membership test, used for the lock lists, the user bindings and the File DSN
// names.
bool inList(const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& n : names)
        if (hostText_equalNoCase(n, name)) return true;
    return false;
}

// Pre-increments the caller's counter so each debug line carries the next step number; format must
// hold a %d and then a %s.
void debugLine(int* step, const char* format, const std::string& a) {
    comLog_printf(true, 1, format, ++*step, a.c_str());
}

}  // namespace

// Falls back in two stages: the explicit variable, else <standards
// folder>/<standard>/Disciplines/. E.g. the standards folder "D:\Std\" and the standard "Roads"
// give "D:/Std/Roads/Disciplines/".
int disciplines_getDefaultDir(std::string* out) {
    if (!out) return HOST_ERROR;
    std::string dir;
    if (hostCfg_isDefined("_KESTRALINE_DISCIPLINES_DIR")) dir = variable("_KESTRALINE_DISCIPLINES_DIR");
    // An undefined variable and an empty one both lead to the built path.
    if (dir.empty()) {
        std::string standard = variable("KESTRALINE_STANDARD_NAME");
        // The standard from the configuration variable wins over the login's saved standard.
        if (standard.empty()) standard = gSettings.login.cStandardA;
        std::string standards = gSettings.cfg.cStandardsDirA;
        if (standards.empty()) standards = expanded("$(KESTRALINE_SERVER_DIR)\\Standards\\");
        // Without a standards folder or a standard name no path can be built; *out is cleared so
        // that stale text is not used.
        if (standards.empty() || standard.empty()) {
            out->clear();
            return HOST_ERROR;
        }
        dir = folderSingleSlashed(standards) + standard + "/Disciplines/";
    }
    *out = folderSingleSlashed(dir);
    return HOST_SUCCESS;
}

// Unlike the default folder, the result has no trailing '/'. An override has its trailing
// separators stripped (a lone "/" is kept), and the fallback appends the name without one.
int disciplines_getActiveDir(std::string* out, const std::string& disciplinesDir, const std::string& disciplineName) {
    if (!out) return HOST_ERROR;
    // The spelling without the leading underscore is read as well: older configurations use it.
    for (const char* name : {"_KESTRALINE_DISCIPLINE_DICT_DIR", "KESTRALINE_DISCIPLINE_DICT_DIR"}) {
        if (!hostCfg_isDefined(name)) continue;
        std::string dir = variable(name);
        // An override that is defined but empty is skipped, so the next spelling or the fallback
        // applies.
        if (!dir.empty()) {
            *out = folderSingleSlashed(dir);
            while (out->size() > 1 && out->back() == '/') out->pop_back();
            return HOST_SUCCESS;
        }
    }
    *out = folderSingleSlashed(disciplinesDir) + disciplineName;
    return HOST_SUCCESS;
}

// Refreshes gSettings from configuration. The disciplines folder is written only when it could be
// resolved, otherwise the old value stays. The two File DSN lists are rewritten as ';'-joined
// trimmed entries.
void discipline_rereadConfigVariables() {
    std::string dir;
    if (disciplines_getDefaultDir(&dir) == HOST_SUCCESS)
        mainSettings_setText(gSettings.cfg.cDisciplinesDirA, dir);
    // Replaces a malloc'd C string field: the old text is freed, and the field is left as nullptr
    // when the cleaned list is empty, so readers test the pointer. E.g. " a , ;b" is stored as
    // "a;b".
    auto list = [](const char* name, char*& field) {
        std::string value = variable(name);
        std::string clean;
        for (const std::string& part : disciplines_splitList(value)) {
            if (!clean.empty()) clean += ';';
            clean += part;
        }
        free(field);
        field = nullptr;
        if (!clean.empty()) field = strdup(clean.c_str());
    };
    list("_KESTRALINE_FILEDSN_DIR", gSettings.cfg.pFileDsnDir);
    list("_KESTRALINE_REPORT_FILEDSN_DIR", gSettings.cfg.pReportFileDsnDir);
}

// An empty name counts as native, so a setting or row without a storage name falls back to file
// storage.
int disciplines_getStorageTypeFromName(const std::string& storageName) {
    if (storageName.empty() || storageName == DISCIPLINES_STORAGE_NATIVE) return FTM_STORAGE_FILE;
    return FTM_STORAGE_DATABASE;
}

// The characters are checked first, so ".a:b" reports ':' rather than '.'. Control characters
// below 0x20 are refused as well, and badChar may be null.
bool disciplines_isValidName(const std::string& name, char* badChar) {
    static const std::string kForbidden = "\\/:*?\"<>|";
    for (char c : name) {
        if (kForbidden.find(c) != std::string::npos || static_cast<unsigned char>(c) < 0x20) {
            if (badChar) *badChar = c;
            return false;
        }
    }
    if (name.empty() || name[0] == '.') {
        // Empty, "." or "..": no folder of its own; and a leading full stop hides the folder.
        if (badChar) *badChar = name.empty() ? ' ' : '.';
        return false;
    }
    return true;
}

// Splits on both ',' and ';'. The loop runs while start <= size, so a trailing separator adds one
// empty part, which is then dropped; e.g. "A;;B," gives {"A","B"}.
std::vector<std::string> disciplines_splitList(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of(",;", start);
        if (end == std::string::npos) end = text.size();
        std::string part = hostText_trimBlanks(text.substr(start, end - start));
        if (!part.empty()) out.push_back(part);
        start = end + 1;
    }
    return out;
}

// Clears the list first, so the caller never sees rows from an earlier build, even on the error
// return. Native rows come before database rows, each group sorted with case ignored. A name
// present in both kinds is listed twice, and the selection stops at the first match, which is the
// native row.
int disciplines_buildListModel(DISCIPLINES_LIST* list, const std::string& activeDiscipline) {
    if (!list) return HOST_ERROR;
    list->rows.clear();
    list->selected = -1;
    list->databaseSelected = false;
    // No log section has been opened yet on this path, so nothing needs closing before the return.
    if (!gSettings.cfg.bDisciplinesEnabled && !gSettings.cfg.bDatabasesEnabled) {
        errorMsg_logMessageExt(
            "disciplines.disabled",
            "Both disciplines and databases have been disabled in the active configuration. At least one of the "
            "following variables should be set to '1':\n_KESTRALINE_DISCIPLINES_ENABLED\n_KESTRALINE_DATABASES_ENABLED"
            "\n\nPlease check your global configuration file and restart MicroStion.",
            ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
        return HOST_ERROR;
    }
    comLog_begin("Kestraline Build Disciplines", 1);
    int step = 0;
    // An empty lock list means no lock, and every name found is offered.
    std::vector<std::string> locked = disciplines_splitList(gSettings.cfg.cLockDisciplineNameA);
    if (gSettings.cfg.bDisciplinesEnabled) {
        std::string dir;
        // The status is ignored: an unresolved folder leaves dir empty, the iterator then reports
        // an error through ec, and no native row is listed.
        disciplines_getDefaultDir(&dir);
        debugLine(&step, "%d) Native disciplines are enabled with search path: '%s'", dir);
        std::vector<std::string> names;
        std::error_code ec;
        // Errors go through ec instead of exceptions; an error ends the scan and keeps the names
        // gathered so far.
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            // Hidden folders are work in progress of a copy or a removal, never a discipline.
            if (it->is_directory(ec) && it->path().filename().string()[0] != '.')
                names.push_back(it->path().filename().string());
        std::sort(names.begin(), names.end(),
                  [](const std::string& a, const std::string& b) { return hostText_compareNoCase(a, b) < 0; });
        for (const std::string& n : names)
            if (locked.empty() || inList(locked, n)) list->rows.push_back({n, DISCIPLINES_STORAGE_NATIVE});
        comLog_printf(true, 1, "%d) Discipline ListModel row count: %d", ++step, static_cast<int>(list->rows.size()));
    }
    if (gSettings.cfg.bDatabasesEnabled) {
        // Remembered so that the database log line counts only the rows added by this block.
        size_t before = list->rows.size();
        std::string path = gSettings.cfg.pFileDsnDir ? gSettings.cfg.pFileDsnDir : "";
        debugLine(&step, "%d) Searching for File DSNs in path: '%s'.", path);
        std::vector<std::string> names;
        // Each folder of the ';'-separated list is scanned in order, with its separators turned to
        // '/'.
        for (const std::string& folder : disciplines_splitList(path)) {
            std::error_code ec;
            for (fs::directory_iterator it(slashes(folder), ec), end; !ec && it != end; it.increment(ec)) {
                if (!it->is_regular_file(ec)) continue;
                fs::path p = it->path();
                // The extension is compared with case ignored, so "Roads.DSN" gives the row
                // "Roads".
                if (!hostText_equalNoCase(p.extension().string(), ".dsn")) continue;
                std::string n = p.stem().string();
                if (!inList(names, n)) names.push_back(n);  // the first folder with a name wins
            }
        }
        std::sort(names.begin(), names.end(),
                  [](const std::string& a, const std::string& b) { return hostText_compareNoCase(a, b) < 0; });
        for (const std::string& n : names)
            if (locked.empty() || inList(locked, n)) list->rows.push_back({n, DISCIPLINES_STORAGE_DATABASE});
        comLog_printf(true, 1, "%d) FileDSN ListModel row count:%d", ++step, static_cast<int>(list->rows.size() - before));
    }
    comLog_printf(true, 1, "%d) Combined ListModel row count:%d", ++step, static_cast<int>(list->rows.size()));
    // Selecting a database row also switches ftmStorage to database storage, as a side effect of
    // building the list.
    for (size_t i = 0; i < list->rows.size(); ++i) {
        if (!hostText_equalNoCase(list->rows[i].name, activeDiscipline)) continue;
        list->selected = static_cast<int>(i);
        if (list->rows[i].storage == DISCIPLINES_STORAGE_DATABASE) {
            list->databaseSelected = true;
            ftmStorage_setStorageType(FTM_STORAGE_DATABASE);
        }
        comLog_printf(true, 1, "%d) Found active discipline '%s' at row %d.", ++step, list->rows[i].name.c_str(),
                      static_cast<int>(i));
        break;
    }
    comLog_end("Kestraline Build Disciplines", 1);
    return HOST_SUCCESS;
}

// The checks run in order: workspace standard lock, workspace discipline lock, user's discipline
// binding, user's standard binding. The first failure shows its error and returns false. Both
// standard checks are skipped for a database, and the user checks need a non-null user with the
// matching right and a non-empty bound value.
bool disciplines_mayEnter(const std::string& disciplineName, const USERS_PROFILE* user, bool database) {
    // Shows the error box and yields false, so each check can return its result directly.
    auto refuse = [](const char* id, const std::string& text) {
        errorMsg_logMessageExt(id, text, ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true);
        return false;
    };
    const std::string standard = variable("KESTRALINE_STANDARD_NAME");
    const std::string lockedStandard = gSettings.cfg.cLockStandardNameA;
    if (!database && !lockedStandard.empty() && !hostText_equalNoCase(lockedStandard, standard))
        return refuse("disciplines.standardLocked", "ERROR: The current workspace has been locked into the Standard named '" +
                                                        lockedStandard + "'.\n\nThe discipline '" + disciplineName +
                                                        "' of the standard '" + standard + "' cannot be loaded.");
    std::vector<std::string> locked = disciplines_splitList(gSettings.cfg.cLockDisciplineNameA);
    if (!locked.empty() && !inList(locked, disciplineName))
        return refuse("disciplines.locked", "ERROR: The current workspace has been locked into the Discipline named '" +
                                                std::string(gSettings.cfg.cLockDisciplineNameA) + "'.\n\nThe discipline '" +
                                                disciplineName + "' cannot be loaded.");
    // The user's allowed disciplines use the same ',' or ';' list syntax as the workspace lock.
    if (user && (user->rights & USERS_RIGHT_BIND_DISCIPLINE) && user->discipline[0] &&
        !inList(disciplines_splitList(user->discipline), disciplineName))
        return refuse("disciplines.notAllowed", "ERROR: The discipline '" + disciplineName +
                                                    "' is not available for the current user.\n\nThe allowed disciplines are: '" +
                                                    user->discipline + "'");
    if (!database && user && (user->rights & USERS_RIGHT_BIND_STANDARD) && user->standard[0] &&
        !hostText_equalNoCase(user->standard, standard))
        return refuse("disciplines.standardNotAllowed", "ERROR: The standard '" + standard +
                                                            "' is not available for the current user.\n\nThe allowed standard is: '" +
                                                            user->standard + "'");
    return true;
}

// The order matters. The variable is defined before the configuration file is processed, and
// undefined again if a present file fails, so a failed load leaves no current-discipline variable
// behind. state() is updated only after the file step.
int disciplines_load(const std::string& disciplineName, const USERS_PROFILE* user) {
    if (disciplineName.empty() || disciplineName == DISCIPLINES_NONE) return HOST_ERROR;
    // The workspace's discipline lock and the user's discipline binding hold on every way in
    // (a report job's discipline, a branded file's); the standard is settled by the caller.
    if (!disciplines_mayEnter(disciplineName, user, true)) return HOST_ERROR;
    hostCfg_define("KESTRALINE_CURRENT_DISCIPLINE", disciplineName, HOSTCFG_LEVEL_APPLICATION);

    std::string disciplinesDir;
    disciplines_getDefaultDir(&disciplinesDir);
    bool missing = false;
    // missing tells an absent file apart from one that failed to read; configPath is computed
    // separately, for the path stored later.
    int status = disciplineFile_processCfgFile(disciplinesDir, disciplineName, &missing);
    std::string configPath = disciplineFile_configPath(disciplinesDir, disciplineName);
    // A file that is there but cannot be read leaves the user outside the discipline (the
    // warning has been shown); only a missing file is entered without one.
    if (status != HOST_SUCCESS && !missing) {
        hostCfg_undefine("KESTRALINE_CURRENT_DISCIPLINE", HOSTCFG_LEVEL_APPLICATION);
        return HOST_ERROR;
    }
    if (status != HOST_SUCCESS && missing) {
        // The administrator right may come from the signed-in user or from the profile passed in.
        bool administrator = usersCurrent_currentUserHasRight(USERS_RIGHT_ADMINISTRATOR) ||
                             (user && (user->rights & USERS_RIGHT_ADMINISTRATOR));
        int32_t& disabled = gSettings.prompts.disabled.iCreateNewDisciplineConfig;
        // The offer appears at most once a session and only in graphics mode. It also needs the
        // saved prompt setting to be off and a default configuration to exist. The flag is set
        // before asking, so answering No still uses up the offer.
        if (administrator && mainMode_isGraphics() && !disabled && !state().createConfigAsked &&
            disciplineFile_defaultConfigExists()) {
            state().createConfigAsked = true;
            bool dontShow = false;
            HostUiButton answer = hostUi_messageBoxExt(
                "disciplines.createConfig", HostUiKind::Question, "Kestraline Discipline",
                "WARNING: The discipline '" + disciplineName +
                    "' does not have a configuration file to load.\n\nAs of v8.1, Kestraline can automatically load a "
                    "configuration file specific for each discipline. This allows the user to load different "
                    "discipline-specific settings without having to switch workspaces.\n\nDo you wish to automatically "
                    "create one now?",
                HostUiButtons::YesNo, HostUiButton::Yes, "Do not show me again.", &dontShow);
            // Ticking the box is kept in gSettings and turns the offer off in later sessions.
            if (dontShow) disabled = 1;
            if (answer == HostUiButton::Yes &&
                disciplineFile_promptForNewConfig(disciplinesDir, disciplineName) == HOST_SUCCESS)
                disciplineFile_processCfgFile(disciplinesDir, disciplineName, &missing);
        }
    }
    // A discipline without a configuration file is entered all the same, with the settings in force.
    state().name = disciplineName;
    // Stored only if the file exists now, so a newly created file is recorded and a missing one
    // gives "".
    state().configPath = fs::exists(configPath) ? configPath : "";
    mainSettings_setText(gSettings.login.Discipline, disciplineName);
    // Only file storage receives a dictionary folder; with database storage no folder is set here.
    if (ftmStorage_isFileStorage()) {
        std::string dictDir;
        disciplines_getActiveDir(&dictDir, disciplinesDir, disciplineName);
        ftmStorage_setActiveDiscipline(dictDir, disciplineName);
    }
    return HOST_SUCCESS;
}

// Finds the kind of discipline before checking rights. A folder under the disciplines folder makes
// it native; otherwise a File DSN in the configured folders makes it a database. A native folder
// wins when both exist.
int disciplines_enter(const std::string& disciplineName, const USERS_PROFILE* user) {
    if (disciplineName.empty() || disciplineName == DISCIPLINES_NONE) return HOST_ERROR;
    char bad = 0;
    std::string disciplinesDir;
    disciplines_getDefaultDir(&disciplinesDir);
    std::error_code ec;
    // A name that could leave the disciplines folder is looked for nowhere.
    bool valid = disciplines_isValidName(disciplineName, &bad);
    // The disciplines folder ends with '/' once resolved, so plain concatenation forms the
    // discipline's path.
    bool native = valid && fs::is_directory(disciplinesDir + disciplineName, ec);
    std::string dsnPath;
    bool database = valid && !native && gSettings.cfg.bDatabasesEnabled && gSettings.cfg.pFileDsnDir &&
                    pqDB_findFileDSN(&dsnPath, disciplineName, gSettings.cfg.pFileDsnDir) == 0;
    if (!native && !database) {
        errorMsg_logMessageExt("disciplines.notFound",
                               "WARNING: The discipline named '" + disciplineName +
                                   "' could not be found in the standard '" + variable("KESTRALINE_STANDARD_NAME") +
                                   "'.\n\nSearch path:\n '" + disciplinesDir + "'",
                               ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
        return HOST_ERROR;
    }
    if (!disciplines_mayEnter(disciplineName, user, database)) return HOST_ERROR;
    // Native entry forces file storage before the load, so the load's ftmStorage_isFileStorage
    // test sets the dictionary folder; for a database the storage type is not changed here.
    if (native) ftmStorage_setStorageType(FTM_STORAGE_FILE);
    if (disciplines_load(disciplineName, user) != HOST_SUCCESS) return HOST_ERROR;
    // The saved login follows the kind of discipline entered, so that the next automatic login
    // comes back to it the same way.
    if (database) {
        // Activation runs only after the load succeeded; if it fails, the function returns before
        // the saved login type changes.
        if (ftmDBDiscipline_activateDiscipline(disciplineName) != 0) return HOST_ERROR;
        gSettings.login.Type = MAINSETTINGS_LOGIN_DATABASE;
        mainSettings_setText(gSettings.login.cDatabaseNameA, disciplineName);
        return HOST_SUCCESS;
    }
    gSettings.login.Type = MAINSETTINGS_LOGIN_DISCIPLINE;
    return HOST_SUCCESS;
}

// Both return copies of the stored state: "" until a load succeeds, and again after
// disciplines_reset.
std::string disciplines_getActiveName() { return state().name; }
std::string disciplines_getActiveConfigPath() { return state().configPath; }

// Assigning a fresh value also clears createConfigAsked, so the offer to create a configuration
// can appear again.
void disciplines_reset() { state() = DisciplinesState{}; }

// A failed build prints nothing.
void cmd_kestraline_disciplines_list(const std::string&) {
    DISCIPLINES_LIST list;
    if (disciplines_buildListModel(&list, disciplines_getActiveName()) != HOST_SUCCESS) return;
    for (size_t i = 0; i < list.rows.size(); ++i)
        std::cout << (static_cast<int>(i) == list.selected ? "*" : "") << list.rows[i].name << '\t'
                  << list.rows[i].storage << '\n';
    std::cout.flush();
}

void cmd_kestraline_disciplines_load(const std::string& unparsed) {
    std::string name = hostText_trimBlanks(unparsed);
    // One pair of surrounding double quotes is removed, so a quoted name may hold blanks; the text
    // inside the quotes is not trimmed again.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    if (name.empty()) {
        errorMsg_logMessageExt("disciplines.noName", "WARNING: No discipline was named.", ErrorMsgBox::Warning,
                               ERRORMSG_ICON_WARNING, true);
        return;
    }
    // Entered with the signed-in user's profile, so that user's bindings apply.
    disciplines_enter(name, usersCurrent_currentProfile());
}
