/*
 * Manages the disciplines of a standard: native ones are folders in the disciplines directory with
 * a configuration file placed by serverConfig_disciplineConfigPath, and database ones are File
 * DSNs found on the configured DSN search path. Creating, copying, renaming, deleting and
 * importing validate names, ask before overwriting or removing, and wrap each file step in
 * disciplineFile_withRetry, so a failed step offers Retry. Copies and deletions pass through a
 * hidden temporary name and a rename, so a half-done step is not left under the discipline's name.
 * The cmd_ handlers check Administrator rights, split the argument text and pick the folder and
 * standard before calling these.
 */
#include "app/featuretables/disciplineFile.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <system_error>

#include "app/featuretables/disciplines.h"
#include "app/featuretables/ftmStorage.h"
#include "app/ground/cmdSupport.h"
#include "app/ground/mainCommandTable.h"
#include "app/ground/mainSettings.h"
#include "app/log/errorMsg.h"
#include "app/server/serverConfig.h"
#include "app/tools/cmdAdministration.h"
#include "app/users/usersCurrent.h"
#include "app/users/usersFile.h"
#include "host/hostCfg.h"
#include "host/hostFile.h"
#include "host/hostKeyinQueue.h"
#include "host/hostPath.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "host/hostUi.h"
#include "pqlib/pqDBFileDsn.h"

namespace fs = std::filesystem;

namespace {

// First entry of the existing-configuration choice, standing for the default file; the sorted
// discipline names follow it.
constexpr const char* kDefaultEntry = "<Default Configuration>";

// The error-code form makes a path that cannot be checked count as absent instead of throwing.
bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// A null setting gives an empty path, which dsnExists treats as no DSN found.
std::string dsnSearchPath() { return gSettings.cfg.pFileDsnDir ? gSettings.cfg.pFileDsnDir : ""; }

bool dsnExists(const std::string& name, std::string* path) {
    std::string found;
    std::string search = dsnSearchPath();
    if (search.empty()) return false;
    // A result of 0 means found; path is written only then.
    bool ok = pqDB_findFileDSN(&found, name, search) == 0;
    if (ok && path) *path = found;
    return ok;
}

// A name for a file or folder beside `path` that does not exist yet.
std::string freeName(const std::string& path, const std::string& suffix) {
    std::string candidate = path + suffix;
    // Tries path+suffix, then with 2, 3, … appended; e.g. if "a.dsn.removed" exists the result is
    // "a.dsn.removed2".
    for (int n = 2; exists(candidate); ++n) candidate = path + suffix + std::to_string(n);
    return candidate;
}

// Counts the folder itself as one folder, then every folder and file below it; a missing folder
// leaves both at 0, and an iteration error stops counting with what was counted so far.
int countEntries(const std::string& folder, int* files, int* folders) {
    std::error_code ec;
    *files = 0;
    *folders = 0;
    if (!fs::is_directory(folder, ec)) return HOST_ERROR;
    *folders = 1;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec))
            ++*folders;
        else
            ++*files;
    }
    return HOST_SUCCESS;
}

}  // namespace

void disciplineFile_warn(const std::string& id, const std::string& text) {
    errorMsg_logMessageExt(id, text, ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
}

void disciplineFile_inform(const std::string& id, const std::string& text) {
    errorMsg_logMessageExt(id, text, ErrorMsgBox::Information, ERRORMSG_ICON_INFORMATION, true);
}

// A question answered Yes; nobody answering (batch) is No.
bool disciplineFile_ask(const std::string& id, const std::string& text) {
    return errorMsg_logMessageExt(id, text, ErrorMsgBox::YesNo, ERRORMSG_ICON_QUESTION, false) ==
           ERRORMSG_RESULT_YES;
}

// Runs an operation until it succeeds or the user declines to retry.
bool disciplineFile_withRetry(const std::string& id, const std::string& text, const std::function<bool()>& operation) {
    // There is no cap on attempts: it loops for as long as the operation fails and the answer is
    // Yes.
    while (!operation()) {
        if (!disciplineFile_ask(id, text)) return false;
    }
    return true;
}

bool disciplineFile_requireAdministrator() {
    if (usersCurrent_currentUserHasRight(USERS_RIGHT_ADMINISTRATOR)) return true;
    cmdSupport_noPrivilege("Administrator");
    return false;
}

std::string disciplineFile_configPath(const std::string& disciplinesDir, const std::string& disciplineName) {
    // The folder is turned to forward slashes with a trailing separator first, so "C:\std" and
    // "C:/std/" give the same configuration path.
    return serverConfig_disciplineConfigPath(hostPath_withTrailingSeparator(hostPath_forwardSlashes(disciplinesDir)), disciplineName);
}

std::string disciplineFile_defaultConfigPath() {
    // A failed expansion yields an empty path.
    std::string out, error;
    if (hostCfg_expandExt("$(KESTRALINE_SERVER_DIR)Config\\Discipline.cfg", &out, &error, false) != HOST_SUCCESS)
        return "";
    // Backslashes become '/' to match the other paths built here.
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

bool disciplineFile_defaultConfigExists() {
    return hostFile_isRegular(disciplineFile_defaultConfigPath());
}

int disciplineFile_processCfgFile(const std::string& disciplinesDir, const std::string& disciplineName,
                                  bool* missing) {
    if (missing) *missing = false;
    // An invalid name returns before any configuration is processed, with *missing left false.
    if (!disciplines_isValidName(disciplineName, nullptr)) return HOST_ERROR;
    return serverConfig_processDisciplineConfig(disciplineFile_configPath(disciplinesDir, disciplineName), missing);
}

// E.g. folder "std/roads", table "pipes", extension "dict" gives "std/roads/pipes.dict"; the
// folder is created if needed.
int disciplineFile_buildFileName(std::string* out, const std::string& tableName, const std::string& extension) {
    if (!out || !ftmStorage_isSafePathName(tableName)) return HOST_ERROR;
    std::string folder = ftmStorage_getDisciplineDir();
    if (folder.empty()) return HOST_ERROR;
    std::error_code ec;
    // create_directories' result is ignored; the is_directory check decides, so an existing folder
    // passes too.
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) return HOST_ERROR;
    *out = hostPath_withTrailingSeparator(hostPath_forwardSlashes(folder)) + tableName + "." + extension;
    return HOST_SUCCESS;
}

bool disciplineFile_checkNewName(const std::string& disciplinesDir, const std::string& disciplineName) {
    char bad = 0;
    if (!disciplines_isValidName(disciplineName, &bad)) {
        disciplineFile_warn("disciplines.badName", std::string("WARNING: Discipline names cannot contain a '") + bad + "' character.");
        return false;
    }
    std::error_code ec;
    // A name is taken by a File DSN of that name on the search path or by a folder whose name
    // matches without case, so "Roads" clashes with "roads".
    bool taken = dsnExists(disciplineName, nullptr);
    // A folder that cannot be read lists nothing, leaving only the DSN check.
    for (fs::directory_iterator it(disciplinesDir, ec), end; !taken && !ec && it != end; it.increment(ec))
        if (it->is_directory(ec) && hostText_equalNoCase(it->path().filename().string(), disciplineName)) taken = true;
    if (taken) {
        disciplineFile_warn("disciplines.nameTaken", "WARNING: A discipline named '" + disciplineName +
                                          "' already exists. Discipline names must be unique.\n\nPlease enter a new "
                                          "name for the discipline.");
        return false;
    }
    return true;
}

int disciplineFile_createNewEmpty(const std::string& disciplinesDir, const std::string& disciplineName) {
    if (!disciplines_isValidName(disciplineName, nullptr)) return HOST_ERROR;
    std::string folder = hostPath_withTrailingSeparator(hostPath_forwardSlashes(disciplinesDir)) + disciplineName;
    // Each attempt creates the folder again and is judged by is_directory, so a folder that
    // already exists counts as success.
    bool ok = disciplineFile_withRetry("disciplines.createFailed",
                        "ERROR: Couldn't create discipline directory:\n '" + folder +
                            "'\n\nYou may not have the required file privileges.\nRetry?",
                        [&] {
                            std::error_code ec;
                            fs::create_directories(folder, ec);
                            return fs::is_directory(folder, ec);
                        });
    return ok ? HOST_SUCCESS : HOST_ERROR;
}

int disciplineFile_promptForNew(const std::string& disciplinesDir, std::string* nameOut) {
    bool first = true;
    std::error_code ec;
    // first stays true only when the folder has no subfolder or cannot be read; only then does the
    // prompt get its explanatory text.
    for (fs::directory_iterator it(disciplinesDir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec)) first = false;
    std::string text = first ? "Enter a name for the first new Discipline within the standard." : "";
    for (;;) {
        std::string name;
        if (hostUi_textPromptExt("disciplines.newName", "New Discipline", text, "Discipline Name:", "", &name) !=
            HOST_SUCCESS)
            return HOST_ERROR;
        // A bad or taken name has already been warned about by checkNewName.
        if (!disciplineFile_checkNewName(disciplinesDir, name)) {
            if (hostUi_responder() != HostUiResponder::Terminal) return HOST_ERROR;  // nobody to ask again
            continue;
        }
        if (disciplineFile_createNewEmpty(disciplinesDir, name) != HOST_SUCCESS) return HOST_ERROR;
        if (nameOut) *nameOut = name;
        // The configuration prompt's result is ignored: the discipline folder exists either way.
        disciplineFile_promptForNewConfig(disciplinesDir, name);
        return HOST_SUCCESS;
    }
}

int disciplineFile_promptForNewConfig(const std::string& disciplinesDir, const std::string& disciplineName) {
    if (!disciplines_isValidName(disciplineName, nullptr)) return HOST_ERROR;
    std::string target = disciplineFile_configPath(disciplinesDir, disciplineName);
    std::string defaultConfig = disciplineFile_defaultConfigPath();
    std::string error;
    // Without the default file the choice is an empty configuration or nothing; Yes writes an
    // empty target file.
    if (!disciplineFile_defaultConfigExists()) {
        if (!disciplineFile_ask("disciplines.noDefaultConfig",
                 "WARNING: The default discipline configuration file could not be found:\n '" + defaultConfig +
                     "'\n\nDo you wish to create the discipline with an empty configuration file?"))
            return HOST_ERROR;
        return hostFile_replace(target, "", &error) == HOST_SUCCESS ? HOST_SUCCESS : HOST_ERROR;
    }
    bool review = false;
    // review receives the checkbox state; 0 is the default file, 1 an existing one, 2 the active
    // configuration, and any other result returns HOST_ERROR.
    int choice = hostUi_radioChoice("disciplines.newConfig", "Kestraline Discipline",
                                    "Create the configuration file of the discipline '" + disciplineName + "':",
                                    {"Use the default discipline configuration file",
                                     "Use an existing discipline configuration file", "Use the active configuration"},
                                    0, "Review the resulting Configuration file", &review);
    std::string source;
    if (choice == 0) {
        source = defaultConfig;
    } else if (choice == 1) {
        std::vector<std::string> entries{kDefaultEntry};
        std::error_code ec;
        // Offers every .cfg file in the folder except this discipline's own, by stem, sorted after
        // the fixed first entry.
        for (fs::directory_iterator it(disciplinesDir, ec), end; !ec && it != end; it.increment(ec)) {
            fs::path p = it->path();
            if (it->is_regular_file(ec) && p.extension() == ".cfg" && p.stem() != disciplineName)
                entries.push_back(p.stem().string());
        }
        std::sort(entries.begin() + 1, entries.end());
        int picked = hostUi_radioChoice("disciplines.existingConfig", "Kestraline Discipline",
                                        "Copy the configuration file of:", entries, 0, nullptr, nullptr);
        // A negative pick means no choice was made.
        if (picked < 0) return HOST_ERROR;
        // Entry 0 maps to the default file; the others map to that discipline's configuration
        // path.
        source = picked == 0 ? defaultConfig : disciplineFile_configPath(disciplinesDir, entries[picked]);
    } else if (choice == 2) {
        // The active configuration: only the application's own options go into a discipline.
        if (cmdAdministration_writeConfiguration("_KESTRALINE_*", target, &error) != HOST_SUCCESS) {
            disciplineFile_warn("disciplines.configFailed", "ERROR: Couldn't write the configuration file:\n '" + target + "'\n\n" + error);
            return HOST_ERROR;
        }
    } else {
        return HOST_ERROR;
    }
    // source stays empty only for choice 2, which wrote the target itself.
    if (!source.empty()) {
        bool ok = disciplineFile_withRetry("disciplines.configCopyFailed",
                            "ERROR: Couldn't copy the configuration file:\n '" + source + "' as\n '" + target +
                                "'.\n\nYou may not have the required file privileges.\nRetry?",
                            [&] {
                                std::error_code ec;
                                // An existing target is overwritten; success needs both a true
                                // result and no error code.
                                return fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec) && !ec;
                            });
        if (!ok) return HOST_ERROR;
    }
    // The path is quoted so a path with spaces stays one argument of the queued open command.
    if (review) hostKeyin_queueCommand(CMD_KESTRALINE_OPENFILE, "\"" + target + "\"", false);
    return HOST_SUCCESS;
}

int disciplineFile_copyByPaths(const std::string& sourceDir, const std::string& sourceName,
                               const std::string& targetDir, const std::string& targetName) {
    // Only the source name is checked here; the target name goes through checkNewName below, which
    // also warns.
    if (!disciplines_isValidName(sourceName, nullptr)) return HOST_ERROR;
    std::string source = hostPath_withTrailingSeparator(hostPath_forwardSlashes(sourceDir)) + sourceName;
    std::error_code ec;
    if (!fs::is_directory(source, ec)) {
        disciplineFile_warn("disciplines.copyNoSource", "WARNING: The discipline named '" + sourceName + "' could not be found.");
        return HOST_ERROR;
    }
    if (!disciplineFile_checkNewName(targetDir, targetName)) return HOST_ERROR;
    std::string target = hostPath_withTrailingSeparator(hostPath_forwardSlashes(targetDir)) + targetName;
    std::string sourceConfig = disciplineFile_configPath(sourceDir, sourceName);
    std::string targetConfig = disciplineFile_configPath(targetDir, targetName);
    // The configuration is copied only if the source has one, and replacing an existing target
    // configuration needs a Yes first.
    bool copyConfig = exists(sourceConfig);
    if (copyConfig && exists(targetConfig) &&
        !disciplineFile_ask("disciplines.overwriteConfig",
             "WARNING: The discipline configuation file '" + targetConfig +
                 "' already exists. Continuing will overwite this confioguration file.\n\nDo you wish to overwrite "
                 "this file?"))
        return HOST_ERROR;
    // Copied beside the target and renamed into place: a copy that fails half-way is never taken
    // for a discipline.
    bool ok = disciplineFile_withRetry("disciplines.copyFailed",
                        "ERROR: Couldn't copy discipline:\n '" + source + "' as\n '" + target +
                            "'.\n\nYou may not have the required file privileges.\nRetry?",
                        [&] {
                            std::error_code e;
                            // A hidden ".<name>.partial" folder in the target folder, numbered if
                            // taken (e.g. ".roads.partial2"), chosen again on each attempt.
                            std::string partial = freeName(hostPath_withTrailingSeparator(hostPath_forwardSlashes(targetDir)) + "." + targetName, ".partial");
                            fs::create_directories(targetDir, e);
                            // copy resets e itself, so an error from create_directories is
                            // replaced by copy's own result.
                            fs::copy(source, partial, fs::copy_options::recursive, e);
                            // The rename happens only after a complete copy.
                            if (!e) fs::rename(partial, target, e);
                            if (e) {
                                std::error_code ignore;
                                // Whatever was copied is removed so the next attempt starts clean.
                                fs::remove_all(partial, ignore);
                                return false;
                            }
                            return true;
                        });
    if (!ok) return HOST_ERROR;
    // If the user gives up on the configuration copy, the discipline copy still returns success.
    if (copyConfig) {
        disciplineFile_withRetry("disciplines.configCopyFailed",
                  "ERROR: Couldn't copy the configuration file:\n '" + sourceConfig + "' as\n '" + targetConfig +
                      "'.\n\nYou may not have the required file privileges.\nRetry?",
                  [&] {
                      std::error_code e;
                      return fs::copy_file(sourceConfig, targetConfig, fs::copy_options::overwrite_existing, e) && !e;
                  });
    }
    return HOST_SUCCESS;
}

int disciplineFile_copy(const std::string& disciplinesDir, const std::string& sourceName, const std::string& targetName) {
    std::string name = targetName;
    // An empty target prompts with the source name as default; source and copy share one folder.
    if (name.empty() &&
        hostUi_textPromptExt("disciplines.copyName", "Copy Discipline", "Enter a name for the copy of the discipline:",
                             "Discipline Name:", sourceName, &name) != HOST_SUCCESS)
        return HOST_ERROR;
    return disciplineFile_copyByPaths(disciplinesDir, sourceName, disciplinesDir, name);
}

int disciplineFile_rename(const std::string& disciplinesDir, const std::string& oldName, const std::string& newName,
                          int storageType) {
    std::string name = newName;
    // An empty new name prompts, pre-filled with the old name.
    if (name.empty() && hostUi_textPromptExt("disciplines.renameName", "Discipline Name:",
                                             "Enter a New Name for the discipline:", "Discipline Name:", oldName,
                                             &name) != HOST_SUCCESS)
        return HOST_ERROR;
    if (!disciplines_isValidName(oldName, nullptr)) return HOST_ERROR;
    // A database discipline renames only its File DSN file in its own folder, keeping the .dsn
    // extension; no folder or configuration file is touched.
    if (storageType == FTM_STORAGE_DATABASE) {
        char bad = 0;
        if (!disciplines_isValidName(name, &bad)) {
            disciplineFile_warn("disciplines.badName", std::string("WARNING: Discipline names cannot contain a '") + bad + "' character.");
            return HOST_ERROR;
        }
        std::string oldPath;
        if (!dsnExists(oldName, &oldPath)) {
            disciplineFile_warn("disciplines.copyNoSource", "WARNING: The discipline named '" + oldName + "' could not be found.");
            return HOST_ERROR;
        }
        // E.g. /dsn/roads.dsn renamed to "pipes" becomes /dsn/pipes.dsn.
        std::string newPath = fs::path(oldPath).parent_path().string() + "/" + name + ".dsn";
        // Refused if a DSN of the new name is found anywhere on the search path or the new file
        // already exists.
        if (dsnExists(name, nullptr) || exists(newPath)) {
            disciplineFile_warn("disciplines.dsnTaken",
                 "WARNING: File DSN '" + name + "' already exists. Please enter a unique name for the File DSN.");
            return HOST_ERROR;
        }
        bool ok = disciplineFile_withRetry("disciplines.renameFailed",
                            "WARNING: Couldn't rename the file '" + oldPath + "'.\n\nRetry?", [&] {
                                std::error_code e;
                                fs::rename(oldPath, newPath, e);
                                return !e;
                            });
        return ok ? HOST_SUCCESS : HOST_ERROR;
    }
    // Native branch: the new name must be valid and free before the folder is renamed.
    if (!disciplineFile_checkNewName(disciplinesDir, name)) return HOST_ERROR;
    std::string oldFolder = hostPath_withTrailingSeparator(hostPath_forwardSlashes(disciplinesDir)) + oldName;
    std::string newFolder = hostPath_withTrailingSeparator(hostPath_forwardSlashes(disciplinesDir)) + name;
    std::error_code ec;
    if (!fs::is_directory(oldFolder, ec)) {
        disciplineFile_warn("disciplines.copyNoSource", "WARNING: The discipline named '" + oldName + "' could not be found.");
        return HOST_ERROR;
    }
    bool ok = disciplineFile_withRetry("disciplines.renameFailed",
                        "WARNING: Couldn't rename the discipline path '" + oldFolder + "'.\n\nRetry?", [&] {
                            std::error_code e;
                            fs::rename(oldFolder, newFolder, e);
                            return !e;
                        });
    if (!ok) return HOST_ERROR;
    // The configuration is renamed after the folder; if that is given up, the folder rename still
    // stands and success is returned.
    std::string oldConfig = disciplineFile_configPath(disciplinesDir, oldName);
    if (exists(oldConfig)) {
        std::string newConfig = disciplineFile_configPath(disciplinesDir, name);
        disciplineFile_withRetry("disciplines.renameFailed", "WARNING: Couldn't rename the file '" + oldConfig + "'.\n\nRetry?", [&] {
            std::error_code e;
            fs::rename(oldConfig, newConfig, e);
            return !e;
        });
    }
    // Renaming the active discipline (names compared without case) calls disciplines_reset.
    if (hostText_equalNoCase(disciplines_getActiveName(), oldName)) disciplines_reset();
    return HOST_SUCCESS;
}

int disciplineFile_delete(const std::string& disciplinesDir, const std::string& disciplineName, int storageType,
                          const std::string& standardName) {
    if (!disciplines_isValidName(disciplineName, nullptr)) return HOST_ERROR;
    // A database discipline: only its File DSN file is moved aside, and the database stays.
    if (storageType == FTM_STORAGE_DATABASE) {
        std::string path;
        if (!dsnExists(disciplineName, &path)) {
            disciplineFile_warn("disciplines.copyNoSource", "WARNING: The discipline named '" + disciplineName + "' could not be found.");
            return HOST_ERROR;
        }
        if (!disciplineFile_ask("disciplines.deleteDsn",
                 "This will remove the File DSN: '" + disciplineName +
                     "' from the list of available disciplines for the Standard '" + standardName +
                     "'. The database pointed to by this File DSN and all feature tables it contains will be left "
                     "intact.\n\nDo you wish to continue?"))
            return HOST_ERROR;
        // Renamed, not deleted: the database stays reachable by restoring the name.
        std::string hidden = freeName(path, ".removed");
        bool ok = disciplineFile_withRetry("disciplines.renameFailed", "WARNING: Couldn't rename the file '" + path + "'.\n\nRetry?",
                            [&] {
                                std::error_code e;
                                fs::rename(path, hidden, e);
                                return !e;
                            });
        // The report says 0 files in 0 folders because nothing is removed.
        if (ok) disciplineFile_inform("disciplines.deleted", "Removed 0 files in 0 folders in discipline '" + disciplineName + "'.");
        return ok ? HOST_SUCCESS : HOST_ERROR;
    }
    std::string folder = hostPath_withTrailingSeparator(hostPath_forwardSlashes(disciplinesDir)) + disciplineName;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        disciplineFile_warn("disciplines.copyNoSource", "WARNING: The discipline named '" + disciplineName + "' could not be found.");
        return HOST_ERROR;
    }
    if (!disciplineFile_ask("disciplines.delete", "This will remove the Discipline: '" + disciplineName +
                                       "' from the list of available disciplines for the Standard '" + standardName +
                                       "'. The directory and all existing feature tables for this discipline will be "
                                       "removed.\n\nDo you wish to continue?"))
        return HOST_ERROR;
    // Counted before the move, for the totals reported at the end; the result is ignored since the
    // folder was checked above.
    int files = 0, folders = 0;
    countEntries(folder, &files, &folders);
    // The folder is moved aside first, so that a removal that fails half-way leaves no half
    // discipline in the list.
    std::string aside = freeName(hostPath_withTrailingSeparator(hostPath_forwardSlashes(disciplinesDir)) + "." + disciplineName, ".deleting");
    // Only the move is retried.
    bool ok = disciplineFile_withRetry("disciplines.renameFailed", "WARNING: Couldn't rename the discipline path '" + folder +
                                                        "'.\n\nRetry?",
                        [&] {
                            std::error_code e;
                            fs::rename(folder, aside, e);
                            return !e;
                        });
    if (!ok) return HOST_ERROR;
    // remove_all runs once; whatever it cannot remove stays under the hidden name, and the call
    // still reports success.
    fs::remove_all(aside, ec);
    std::string config = disciplineFile_configPath(disciplinesDir, disciplineName);
    // The configuration counts as one more file only when its removal succeeded.
    if (exists(config) && fs::remove(config, ec)) ++files;
    if (hostText_equalNoCase(disciplines_getActiveName(), disciplineName)) disciplines_reset();
    disciplineFile_inform("disciplines.deleted", "Removed " + std::to_string(files) + " files in " + std::to_string(folders) +
                                      " folders in discipline '" + disciplineName + "'.");
    return HOST_SUCCESS;
}

int disciplineFile_importDICTStringList(const std::vector<std::string>& files, const std::string& disciplinesDir,
                                        const std::string& disciplineName, int* importedOut) {
    if (importedOut) *importedOut = 0;
    if (!disciplines_isValidName(disciplineName, nullptr)) return HOST_ERROR;
    std::string folder = hostPath_withTrailingSeparator(hostPath_forwardSlashes(disciplinesDir)) + disciplineName;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        disciplineFile_warn("disciplines.copyNoSource", "WARNING: The discipline named '" + disciplineName + "' could not be found.");
        return HOST_ERROR;
    }
    // An empty list is reported and returns HOST_ERROR.
    if (files.empty()) {
        disciplineFile_inform("disciplines.importNothing", "Kestraline did not import anything.");
        return HOST_ERROR;
    }
    std::string imported, failed;
    int count = 0;
    for (const std::string& file : files) {
        fs::path source(file);
        // Only regular files with a .dict extension (any case) are taken; other paths go to the
        // failed list.
        bool ok = fs::is_regular_file(source, ec) && hostText_equalNoCase(source.extension().string(), ".dict");
        if (ok) {
            // Written beside the target and renamed, so an existing table is replaced whole or not at all.
            std::string target = hostPath_withTrailingSeparator(hostPath_forwardSlashes(folder)) + source.filename().string();
            // E.g. target "roads.dict" is first copied as "roads.dict.partial", numbered if taken,
            // so copy_file never meets an existing file.
            std::string partial = freeName(target, ".partial");
            std::error_code e;
            ok = fs::copy_file(source, partial, e) && !e;
            // The rename replaces a table file of the same name.
            if (ok) fs::rename(partial, target, e);
            // e is set by a failed copy or rename; the partial file is removed and the file counts
            // as failed.
            if (e) {
                fs::remove(partial, ec);
                ok = false;
            }
        }
        (ok ? imported : failed) += "\n" + file;
        if (ok) ++count;
    }
    if (importedOut) *importedOut = count;
    if (count > 0)
        disciplineFile_inform("disciplines.imported", "Kestraline successfully imported: " + std::to_string(count) + " of " +
                                           std::to_string(files.size()) + " files \ninto the Discipline: '" +
                                           disciplineName + "'.\n\nImported files:" + imported);
    if (!failed.empty()) disciplineFile_warn("disciplines.importFailed", "Kestraline failed to import the following files:\n" +
                                                              failed.substr(1) + ".");
    // E.g. 3 files with 2 copied gives HOST_ERROR, and the 2 copies stay.
    return count == static_cast<int>(files.size()) ? HOST_SUCCESS : HOST_ERROR;
}

std::vector<std::string> disciplineFile_splitArguments(const std::string& text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i >= text.size()) break;
        std::string word;
        // A double quote starts a word that runs to the next quote, or to the end of the text if
        // none, quotes dropped; e.g. a "b c" d gives a, b c, d, and "" gives an empty word. A
        // quote inside an unquoted word stays part of it.
        if (text[i] == '"') {
            size_t end = text.find('"', i + 1);
            if (end == std::string::npos) end = text.size();
            word = text.substr(i + 1, end - i - 1);
            // With no closing quote, i moves past the end and the loop ends.
            i = end + 1;
        } else {
            size_t end = text.find_first_of(" \t", i);
            if (end == std::string::npos) end = text.size();
            word = text.substr(i, end - i);
            i = end;
        }
        out.push_back(word);
    }
    return out;
}

namespace {

std::string activeDisciplinesDir() {
    std::string dir;
    disciplines_getDefaultDir(&dir);
    return dir;
}

// The configured standard name, or the login's standard when the variable is empty or unset.
std::string activeStandard() {
    std::string value;
    hostCfg_getVariable("KESTRALINE_STANDARD_NAME", &value, true);
    return value.empty() ? std::string(gSettings.login.cStandardA) : value;
}

// The storage of a named discipline: a folder makes it native, else a File DSN a database.
int storageOf(const std::string& dir, const std::string& name) {
    std::error_code ec;
    // A folder wins over a DSN of the same name; a name found as neither counts as native, so the
    // folder branches report it missing.
    if (disciplines_isValidName(name, nullptr) && fs::is_directory(hostPath_withTrailingSeparator(hostPath_forwardSlashes(dir)) + name, ec)) return FTM_STORAGE_FILE;
    return dsnExists(name, nullptr) ? FTM_STORAGE_DATABASE : FTM_STORAGE_FILE;
}

void usage(const std::string& text) { disciplineFile_warn("disciplines.usage", text); }

}  // namespace

void cmd_kestraline_disciplines_new(const std::string& unparsed) {
    if (!disciplineFile_requireAdministrator()) return;
    std::vector<std::string> args = disciplineFile_splitArguments(unparsed);
    std::string dir = activeDisciplinesDir();
    if (args.empty()) {
        // With no name, the interactive prompt also asks for the configuration.
        disciplineFile_promptForNew(dir, nullptr);
        return;
    }
    // checkNewName warns about a bad or taken name itself.
    if (!disciplineFile_checkNewName(dir, args[0])) return;
    if (disciplineFile_createNewEmpty(dir, args[0]) == HOST_SUCCESS) disciplineFile_promptForNewConfig(dir, args[0]);
}

void cmd_kestraline_disciplines_copy(const std::string& unparsed) {
    if (!disciplineFile_requireAdministrator()) return;
    std::vector<std::string> args = disciplineFile_splitArguments(unparsed);
    // usage returns void, so its call can be returned.
    if (args.empty()) return usage("Usage: KESTRALINE DISCIPLINES COPY SOURCE [TARGET]");
    disciplineFile_copy(activeDisciplinesDir(), args[0], args.size() > 1 ? args[1] : "");
}

void cmd_kestraline_disciplines_rename(const std::string& unparsed) {
    if (!disciplineFile_requireAdministrator()) return;
    std::vector<std::string> args = disciplineFile_splitArguments(unparsed);
    if (args.empty()) return usage("Usage: KESTRALINE DISCIPLINES RENAME OLD [NEW]");
    std::string dir = activeDisciplinesDir();
    // The storage is chosen from what exists under that name.
    disciplineFile_rename(dir, args[0], args.size() > 1 ? args[1] : "", storageOf(dir, args[0]));
}

void cmd_kestraline_disciplines_delete(const std::string& unparsed) {
    if (!disciplineFile_requireAdministrator()) return;
    std::vector<std::string> args = disciplineFile_splitArguments(unparsed);
    // Exactly one name is accepted.
    if (args.size() != 1) return usage("Usage: KESTRALINE DISCIPLINES DELETE NAME");
    // The session's own discipline stays: its tables are loaded and its settings in use.
    if (!disciplines_getActiveName().empty() && hostText_equalNoCase(args[0], disciplines_getActiveName())) {
        disciplineFile_warn("disciplines.deleteActive", "WARNING: The discipline '" + args[0] +
                                                            "' is the active discipline. Log into another discipline "
                                                            "before deleting it.");
        return;
    }
    std::string dir = activeDisciplinesDir();
    disciplineFile_delete(dir, args[0], storageOf(dir, args[0]), activeStandard());
}

void cmd_kestraline_disciplines_import(const std::string& unparsed) {
    if (!disciplineFile_requireAdministrator()) return;
    std::vector<std::string> args = disciplineFile_splitArguments(unparsed);
    // The first argument's extension picks the import: .dsn, .mdb or .accdb, or else a dictionary
    // import whose first argument is the discipline name.
    std::string first = args.empty() ? "" : fs::path(args[0]).extension().string();
    if (hostText_equalNoCase(first, ".dsn")) {
        // Every argument, the first included, is passed as a file to import.
        disciplineFile_importDSNStringList(args, activeStandard(), nullptr);
        return;
    }
    if (hostText_equalNoCase(first, ".mdb") || hostText_equalNoCase(first, ".accdb")) {
        disciplineFile_importMDBStringList(args, activeStandard(), nullptr);
        return;
    }
    if (args.size() < 2)
        return usage("Usage: KESTRALINE DISCIPLINES IMPORT NAME FILE.dict... | FILE.dsn... | FILE.mdb...");
    // The files are the arguments after the discipline name.
    disciplineFile_importDICTStringList({args.begin() + 1, args.end()}, activeDisciplinesDir(), args[0], nullptr);
}

void cmd_kestraline_disciplines_edit_config(const std::string&) {
    if (!disciplineFile_requireAdministrator()) return;
    std::string name = disciplines_getActiveName();
    if (name.empty()) {
        disciplineFile_warn("disciplines.noneActive", "WARNING: No discipline is active. Please log in to a discipline first.");
        return;
    }
    std::string dir = activeDisciplinesDir();
    std::string path = disciplineFile_configPath(dir, name);
    // A missing configuration is offered for creation first; declining or failing ends without
    // opening anything.
    if (!exists(path) && disciplineFile_promptForNewConfig(dir, name) != HOST_SUCCESS) return;
    hostKeyin_queueCommand(CMD_KESTRALINE_OPENFILE, "\"" + path + "\"", false);
}
