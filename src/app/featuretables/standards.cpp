/*
 * Manages standards as sub-folders of one standards folder, each created with a Disciplines folder
 * inside, and carries out the STANDARD keyins on them. Every lookup goes back to disk through
 * standards_list, which lists only visible directories. Names are matched without regard to case,
 * and the exact spelling is taken from the folder name. The active standard lives in the
 * KESTRALINE_STANDARD_NAME variable and in gSettings.login; standards_setActive changes both and
 * then has the discipline variables read again. Every keyin except DIALOG first requires an
 * administrator and a lock that names an existing standard.
 */
#include "app/featuretables/standards.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <system_error>

#include "app/featuretables/disciplineFile.h"
#include "app/featuretables/disciplines.h"
#include "app/ground/cmdSupport.h"
#include "app/ground/mainSettings.h"
#include "app/log/errorMsg.h"
#include "app/users/usersCurrent.h"
#include "app/users/usersFile.h"
#include "host/hostCfg.h"
#include "host/hostPath.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "host/hostUi.h"

namespace fs = std::filesystem;

namespace {


// Accepts any name that disciplines_isValidName accepts. Otherwise it warns with the character
// that function reported through bad, so the user sees what to remove.
bool checkName(const std::string& name) {
    char bad = 0;
    if (disciplines_isValidName(name, &bad)) return true;
    disciplineFile_warn("standards.badName", std::string("WARNING: Standard names cannot contain a '") + bad + "' character.");
    return false;
}

// The configuration variable wins over the login setting. The result is empty only when both are
// empty, which NEW takes to mean that no standard is active yet.
std::string activeStandard() {
    std::string value;
    hostCfg_getVariable("KESTRALINE_STANDARD_NAME", &value, true);
    return value.empty() ? std::string(gSettings.login.cStandardA) : value;
}

// Asks for a name unless the keyin gave one.
bool nameFrom(const std::vector<std::string>& args, size_t index, const std::string& id, const std::string& prompt,
              const std::string& defaultText, std::string* name) {
    // An argument at index, even an empty one, is taken without prompting. Otherwise the prompt's
    // own result decides success, so a cancelled prompt returns false.
    if (args.size() > index) {
        *name = args[index];
        return true;
    }
    return hostUi_textPromptExt(id, "Kestraline Standard", prompt, "Standard Name:", defaultText, name) ==
           HOST_SUCCESS;
}

// Makes <dir><name>/Disciplines. The name is checked before any folder is made. A standard whose
// name differs only in case is also refused, because standards_exists ignores case.
int createStandard(const std::string& name) {
    if (!checkName(name)) return HOST_ERROR;
    std::string dir = standards_getDir();
    std::string folder = dir + name + "/";
    if (standards_exists(name, nullptr)) {
        errorMsg_logMessageExt("standards.exists",
                               "ERROR: Couldn't create a new Standard:\n '" + folder +
                                   "'\n\nA standard with this name already exists.",
                               ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true);
        return HOST_ERROR;
    }
    // create_directories makes the standard folder and its Disciplines folder in one call. Success
    // is judged by whether Disciplines is then a directory, not by the error code, so a folder
    // left by an earlier attempt also counts.
    bool ok = disciplineFile_withRetry("standards.createFailed",
                        "ERROR: Couldn't create Standards directory:\n '" + folder +
                            "'\n\nYou may not have the required file privileges.\nRetry?",
                        [&] {
                            std::error_code ec;
                            fs::create_directories(folder + "Disciplines", ec);
                            return fs::is_directory(folder + "Disciplines", ec);
                        });
    return ok ? HOST_SUCCESS : HOST_ERROR;
}

}  // namespace

// The configured folder is used as is; when none is set, the server folder variable is expanded
// with Standards appended. A failed expansion returns an empty string, so standards_list finds
// nothing.
std::string standards_getDir() {
    std::string dir = gSettings.cfg.cStandardsDirA;
    if (dir.empty()) {
        std::string error;
        if (hostCfg_expandExt("$(KESTRALINE_SERVER_DIR)\\Standards\\", &dir, &error, false) != HOST_SUCCESS)
            return "";
    }
    return hostPath_withTrailingSeparator(hostPath_forwardSlashes(dir));
}

// Lists only directories whose names do not start with '.', so the .<name>.deleting and
// .<name>.partial folders made by DELETE and EMPTY never appear as standards. An iteration error
// ends the listing early with whatever was read so far.
std::vector<std::string> standards_list() {
    std::vector<std::string> names;
    std::string dir = standards_getDir();
    if (dir.empty()) return names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (it->is_directory(ec) && !name.empty() && name[0] != '.') names.push_back(name);
    }
    // The case-insensitive order is the one EDIT shows and the one EMPTY picks its first standard
    // from.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return hostText_compareNoCase(a, b) < 0; });
    return names;
}

// Rescans the folder on every call, and the first case-insensitive match wins. exactName receives
// the folder's own spelling, which callers use for paths and messages instead of what was typed.
bool standards_exists(const std::string& name, std::string* exactName) {
    for (const std::string& n : standards_list()) {
        if (!hostText_equalNoCase(n, name)) continue;
        if (exactName) *exactName = n;
        return true;
    }
    return false;
}

// An unset lock passes. A lock that names a standard missing from disk warns and stops the keyins
// that call this.
bool standards_checkLock() {
    std::string lock = gSettings.cfg.cLockStandardNameA;
    if (lock.empty() || standards_exists(lock, nullptr)) return true;
    disciplineFile_warn("standards.lockMissing", "WARNING: The current workspace has been locked into the Standard named '" + lock +
                                      "'.\n\nThis Standard is not defined in the current Standards path:\n '" +
                                      standards_getDir() + "'.");
    return false;
}

// Runs in a fixed order: existence, then the lock, then the application-level variable, then the
// login copy, then the discipline variables. A failure at any of the first three steps leaves the
// login standard unchanged.
int standards_setActive(const std::string& name) {
    std::string exact;
    if (!standards_exists(name, &exact)) return HOST_ERROR;
    // A workspace locked into a standard stays in it, whoever asks.
    const std::string lock = gSettings.cfg.cLockStandardNameA;
    if (!lock.empty() && !hostText_equalNoCase(lock, exact)) {
        disciplineFile_warn("standards.locked", "WARNING: The current workspace has been locked into the Standard named '" +
                                                    lock + "'.\n\nThe Standard '" + exact + "' cannot be made active.");
        return HOST_ERROR;
    }
    if (hostCfg_define("KESTRALINE_STANDARD_NAME", exact, HOSTCFG_LEVEL_APPLICATION) != HOST_SUCCESS) return HOST_ERROR;
    mainSettings_setText(gSettings.login.cStandardA, exact);
    discipline_rereadConfigVariables();
    return HOST_SUCCESS;
}

// The new standard becomes active only when none was active before, so creating a second standard
// does not switch away from the current one.
void cmd_kestraline_standard_new(const std::string& unparsed) {
    if (!disciplineFile_requireAdministrator() || !standards_checkLock()) return;
    std::string name;
    if (!nameFrom(disciplineFile_splitArguments(unparsed), 0, "standards.newName",
                  "Enter a name for the new Standard:", "", &name))
        return;
    if (createStandard(name) == HOST_SUCCESS && activeStandard().empty()) standards_setActive(name);
}

void cmd_kestraline_standard_rename(const std::string& unparsed) {
    if (!disciplineFile_requireAdministrator() || !standards_checkLock()) return;
    std::vector<std::string> args = disciplineFile_splitArguments(unparsed);
    // With no arguments the active standard is renamed. The new name is the second argument, or is
    // prompted for with the current spelling as the default.
    std::string oldName = args.empty() ? activeStandard() : args[0];
    std::string exact;
    if (!standards_exists(oldName, &exact)) {
        disciplineFile_warn("standards.notFound", "WARNING: The Standard named '" + oldName + "' could not be found in:\n '" +
                                       standards_getDir() + "'.");
        return;
    }
    std::string newName;
    if (!nameFrom(args, 1, "standards.renameName", "Enter a New Name for the Standard:", exact, &newName) ||
        !checkName(newName))
        return;
    std::string dir = standards_getDir();
    // Case-only renames of the same folder are allowed.
    if (!hostText_equalNoCase(exact, newName) && standards_exists(newName, nullptr)) {
        disciplineFile_warn("standards.renameTaken", "WARNING: Couldn't rename Standard to:\n '" + dir + newName +
                                          "'\n\nA standard with this name already exists.");
        return;
    }
    // fs::rename moves the whole folder, so its Disciplines and everything else stay in place
    // under the new name.
    bool ok = disciplineFile_withRetry("standards.renameFailed",
                        "ERROR: Couldn't rename Standards directory:\n '" + dir + exact + "'\nto:\n '" + dir + newName +
                            "'\n\nYou may not have the required file privileges, or the folder may be open in "
                            "another application (e.g. Windows Explorer).\nRetry?",
                        [&] {
                            std::error_code ec;
                            fs::rename(dir + exact, dir + newName, ec);
                            return !ec;
                        });
    // Only when the renamed standard was the active one are the active name and the disciplines
    // updated, because the variable still names the old folder.
    if (ok && hostText_equalNoCase(activeStandard(), exact)) {
        standards_setActive(newName);
        disciplines_reset();
    }
}

void cmd_kestraline_standard_delete(const std::string& unparsed) {
    if (!disciplineFile_requireAdministrator() || !standards_checkLock()) return;
    std::vector<std::string> args = disciplineFile_splitArguments(unparsed);
    std::string exact;
    // Exactly one argument is required, so no prompt can choose a standard for deletion. No
    // arguments, or extra ones, get the not-found warning.
    if (args.size() != 1 || !standards_exists(args[0], &exact)) {
        disciplineFile_warn("standards.notFound", "WARNING: The Standard named '" + (args.empty() ? std::string() : args[0]) +
                                       "' could not be found in:\n '" + standards_getDir() + "'.");
        return;
    }
    std::string folder = standards_getDir() + exact;
    // Only files are counted for the confirmation, not directories. An iteration error just stops
    // the count.
    int files = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (!it->is_directory(ec)) ++files;
    if (!disciplineFile_ask("standards.delete", "WARNING: This will delete the Standard named '" + exact +
                                     "' and all Disciplines, Feature Tables, Reports and Messages associated with this "
                                     "standard (a total of " + std::to_string(files) +
                                     " files).\n\nDo you wish to continue?"))
        return;
    // Moved aside before removal, so a removal that stops half-way leaves no half standard listed.
    std::string aside = standards_getDir() + "." + exact + ".deleting";
    // Picks a free hidden name. For a standard named Roads that is .Roads.deleting, then
    // .Roads.deleting2, .Roads.deleting3 and so on.
    for (int n = 2; fs::exists(aside, ec); ++n) aside = standards_getDir() + "." + exact + ".deleting" + std::to_string(n);
    bool ok = disciplineFile_withRetry("standards.deleteFailed",
                        "ERROR: Couldn't remove Standards directory:\n '" + folder +
                            "'\n\nYou may not have the required file privileges, or the folder may be open in "
                            "another application.\nRetry?",
                        [&] {
                            std::error_code e;
                            fs::rename(folder, aside, e);
                            return !e;
                        });
    if (!ok) return;
    // Errors from remove_all are not reported. Whatever remains keeps its hidden name and stays
    // out of standards_list.
    fs::remove_all(aside, ec);
    // When the deleted standard was active, both the variable and the login copy are cleared.
    // activeStandard then returns empty, and the next NEW makes its standard active.
    if (hostText_equalNoCase(activeStandard(), exact)) {
        hostCfg_undefine("KESTRALINE_STANDARD_NAME", HOSTCFG_LEVEL_APPLICATION);
        gSettings.login.cStandardA[0] = 0;
        disciplines_reset();
    }
}

void cmd_kestraline_standard_edit(const std::string& unparsed) {
    if (!disciplineFile_requireAdministrator() || !standards_checkLock()) return;
    std::vector<std::string> args = disciplineFile_splitArguments(unparsed);
    std::string name;
    if (!args.empty()) {
        name = args[0];
    } else {
        std::vector<std::string> names = standards_list();
        std::string current = activeStandard();
        // The radio list starts on the active standard, or on the first entry when none matches.
        int index = 0;
        for (size_t i = 0; i < names.size(); ++i)
            if (hostText_equalNoCase(names[i], current)) index = static_cast<int>(i);
        int chosen = hostUi_radioChoice("standards.edit", "Kestraline Standard", "Select the Standard to edit:", names,
                                        index, nullptr, nullptr);
        // A negative choice means the dialog was cancelled.
        if (chosen < 0) return;
        name = names[chosen];
    }
    if (!standards_exists(name, nullptr)) {
        disciplineFile_warn("standards.notFound",
             "WARNING: The Standard named '" + name + "' could not be found in:\n '" + standards_getDir() + "'.");
        return;
    }
    if (standards_setActive(name) != HOST_SUCCESS) return;  // locked out: said
    disciplines_reset();
}

// Prints each standard on its own line and marks the active one with a leading '*'. It needs no
// administrator and changes nothing.
void cmd_kestraline_standard_dialog(const std::string&) {
    std::string current = activeStandard();
    for (const std::string& name : standards_list())
        std::cout << (hostText_equalNoCase(name, current) ? "*" : "") << name << '\n';
    std::cout.flush();
}

namespace {

// The first set-up from an earlier version: its server folder, and the name of the standard its
// disciplines go into.
void importEarlierVersion() {
    std::string folder, name;
    if (hostUi_textPromptExt("standards.earlierFolder", "Kestraline Standard",
                             "Enter the server folder of the earlier version (the folder holding 'Dictionary Files', "
                             "'File DSN' or 'Database'):",
                             "Folder:", "", &folder) != HOST_SUCCESS ||
        folder.empty())
        return;
    // The name is asked only after a non-empty folder was entered. The standard is made active
    // before disciplines_getDefaultDir is read, so the import goes into its Disciplines folder.
    if (hostUi_textPromptExt("standards.newName", "Kestraline Standard", "Enter a name for the new Standard:",
                             "Standard Name:", "", &name) != HOST_SUCCESS)
        return;
    if (createStandard(name) != HOST_SUCCESS) return;
    standards_setActive(name);
    std::string disciplinesDir;
    disciplines_getDefaultDir(&disciplinesDir);
    disciplineFile_importEarlierVersion(folder, disciplinesDir, name, nullptr);
}

}  // namespace

// Runs only when no standard exists; otherwise it returns without a message.
void cmd_kestraline_standard_empty(const std::string&) {
    if (!disciplineFile_requireAdministrator() || !standards_checkLock()) return;
    if (!standards_list().empty()) return;
    if (!disciplineFile_ask("standards.none", "No CAD Standards have been defined.\n\nDo you wish to create a new standard now?"))
        return;
    std::string samples;
    std::string error;
    // The expansion result is not checked here. haveSamples below requires a non-empty path that
    // is an existing directory before the samples choice is offered.
    hostCfg_expandExt("$(KESTRALINE_SERVER_DIR)Samples\\Standards\\", &samples, &error, false);
    samples = hostPath_withTrailingSeparator(hostPath_forwardSlashes(samples));
    std::error_code ec;
    bool haveSamples = !samples.empty() && fs::is_directory(samples, ec);
    // Index 0 is always the new empty standard, and index 1 is the samples only when they exist.
    // The earlier-version choice is matched by its text because its index is 1 or 2.
    std::vector<std::string> choices{"Create a new, empty Standard"};
    if (haveSamples) choices.push_back("Import the example dataset");
    const std::string earlierChoice =
        "Import Standards or Disciplines of an earlier version (File DSNs, Access databases or Dictionary Files)";
    choices.push_back(earlierChoice);
    int choice = hostUi_radioChoice("standards.firstSetup", "Kestraline Standard",
                                    "How do you wish to set up the first Standard?", choices, 0, nullptr, nullptr);
    if (choice < 0) return;
    if (choices[static_cast<size_t>(choice)] == earlierChoice) {
        importEarlierVersion();
        return;
    }
    if (choice == 1) {
        int copied = 0;
        // Each sample folder is copied under a hidden .<name>.partial name and renamed into place
        // only once the copy completes. A failed copy is removed and never shows up as a standard.
        for (fs::directory_iterator it(samples, ec), end; !ec && it != end; it.increment(ec)) {
            if (!it->is_directory(ec)) continue;
            std::string name = it->path().filename().string();
            std::string target = standards_getDir() + name;
            std::string partial = standards_getDir() + "." + name + ".partial";
            std::error_code e;
            fs::create_directories(standards_getDir(), e);
            fs::copy(it->path(), partial, fs::copy_options::recursive, e);
            if (!e) fs::rename(partial, target, e);
            if (e) {
                fs::remove_all(partial, e);
                disciplineFile_warn("standards.importFailed", "ERROR: Couldn't import the example Standard:\n '" + it->path().string() +
                                                   "'\n\nYou may not have the required file privileges.");
                continue;
            }
            ++copied;
        }
        std::vector<std::string> names = standards_list();
        // The list was empty before the import, so the first imported standard in sorted order
        // becomes active.
        if (!names.empty()) standards_setActive(names.front());
        return;
    }
    std::string name;
    if (hostUi_textPromptExt("standards.newName", "Kestraline Standard", "Enter a name for the new Standard:",
                             "Standard Name:", "", &name) != HOST_SUCCESS)
        return;
    // disciplinesDir is read after standards_setActive, so it follows the new standard.
    if (createStandard(name) != HOST_SUCCESS) return;
    standards_setActive(name);
    std::string disciplinesDir;
    disciplines_getDefaultDir(&disciplinesDir);
    disciplineFile_promptForNew(disciplinesDir, nullptr);
}
