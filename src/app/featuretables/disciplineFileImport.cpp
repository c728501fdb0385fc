// The imports of disciplineFile that turn databases into disciplines: File DSNs, Access
// databases, and the standard of an earlier version's server folder.

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/featuretables/db/ftmDBDisciplineDsn.h"
#include "app/featuretables/disciplineFile.h"
#include "app/featuretables/disciplines.h"
#include "app/ground/mainSettings.h"
#include "host/hostPath.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqDBFileDsn.h"
#include "pqlib/pqStatus.h"

namespace fs = std::filesystem;

namespace {

// Compares the extension, dot included, without regard to case, so "Roads.DSN" matches ".dsn"; a
// path without an extension matches nothing.
bool hasExtension(const fs::path& p, std::initializer_list<const char*> extensions) {
    for (const char* e : extensions)
        if (hostText_equalNoCase(p.extension().string(), e)) return true;
    return false;
}

// The configured File DSN search path, or an empty string when the setting pointer is null.
std::string dsnSearchPath() { return gSettings.cfg.pFileDsnDir ? gSettings.cfg.pFileDsnDir : ""; }

// With no search path defined this is always false, so every name counts as free; otherwise the
// name is taken when pqDB_findFileDSN finds it somewhere on that path.
bool dsnTaken(const std::string& name) {
    std::string found;
    return !dsnSearchPath().empty() && pqDB_findFileDSN(&found, name, dsnSearchPath()) == PQLIB_SUCCESS;
}

// The report of an import of disciplines, worded as the dictionary import's.
void report(int count, size_t total, const std::string& standardName, const std::string& imported,
            const std::string& failed) {
    // count is the number imported and total the number offered; imported and failed are built as
    // "\n"-prefixed entries, one per file.
    if (count > 0)
        disciplineFile_inform("disciplines.imported", "Kestraline successfully imported: " + std::to_string(count) + " of " +
                                                          std::to_string(total) + " disciplines \ninto the Standard: '" +
                                                          standardName + "'.\n\nImported disciplines:" + imported);
    // Each failed entry starts with "\n", so substr(1) drops only the first newline before the
    // list.
    if (!failed.empty())
        disciplineFile_warn("disciplines.importFailed",
                            "Kestraline failed to import the following files:\n" + failed.substr(1) + ".");
    // Reached only when no files were offered at all, since every file either imports or fails.
    if (count == 0 && failed.empty()) disciplineFile_inform("disciplines.importNothing", "Kestraline did not import anything.");
}

// Copies one File DSN into the folder; false when it cannot be taken (reason in *why).
bool importDsn(const fs::path& source, const std::string& folder, std::string* why) {
    // The discipline name is the file name without its extension: "Roads.dsn" gives "Roads".
    std::string name = source.stem().string();
    std::error_code ec;
    if (!fs::is_regular_file(source, ec) || !hasExtension(source, {".dsn"})) {
        *why = "not a File DSN";
        return false;
    }
    // disciplines_isValidName stores the offending character in bad for the message.
    char bad = 0;
    if (!disciplines_isValidName(name, &bad)) {
        *why = std::string("a discipline name cannot contain a '") + bad + "' character";
        return false;
    }
    // A name already found on the File DSN search path is refused rather than overwritten.
    if (dsnTaken(name)) {
        *why = "a File DSN of that name exists";
        return false;
    }
    std::string driver;
    if (pqDB_getKeyValueFromFileDSN(&driver, source.string(), "DRIVER") != PQLIB_SUCCESS || driver.empty()) {
        *why = "it names no DRIVER";
        return false;
    }
    // Errors here are ignored; a folder that cannot be made shows up as the copy failing.
    fs::create_directories(folder, ec);
    // Joined by plain concatenation, so folder must already end with a separator.
    std::string target = folder + source.filename().string();
    std::string partial = target + ".partial";
    // A leftover partial file from an earlier failed run is removed first, because copy_file with
    // default options fails when the target exists.
    fs::remove(partial, ec);
    if (!fs::copy_file(source, partial, ec) || ec) {
        fs::remove(partial, ec);
        *why = "it could not be copied";
        return false;
    }
    // A database file named relative to the DSN is found beside the DSN; the copy lives
    // elsewhere, so it names the same file by its full path.
    std::string database;
    if (pqDB_getKeyValueFromFileDSN(&database, partial, "Database") == PQLIB_SUCCESS && !database.empty()) {
        std::string local = hostPath_forwardSlashes(database);
        // Relative means neither rooted at '/' nor holding a drive colon: with the DSN in D:/old
        // and Database=data/roads.mdb, the copy names D:/old/data/roads.mdb.
        bool relative = local.front() != '/' && local.find(':') == std::string::npos;
        if (relative) {
            std::string full = (fs::absolute(source.parent_path(), ec) / local).lexically_normal().string();
            if (pqDB_setKeyValueInFileDSN(partial, "Database", full, false) != PQLIB_SUCCESS) {
                fs::remove(partial, ec);
                *why = "its database could not be named";
                return false;
            }
        }
    }
    // Only now does the finished copy take the real name, so target never holds a half-written
    // DSN.
    fs::rename(partial, target, ec);
    if (ec) {
        fs::remove(partial, ec);
        *why = "it could not be copied";
        return false;
    }
    return true;
}

// The folder imported File DSNs go to: the first of _KESTRALINE_FILEDSN_DIR; empty, with the
// warning shown, when none is defined.
std::string dsnFolder() {
    std::string folder = ftmDBDisciplineDsn_folder();
    if (folder.empty())
        disciplineFile_warn("disciplines.noDsnFolder",
                            "WARNING: No folder for File DSNs is defined: set _KESTRALINE_FILEDSN_DIR in the configuration.");
    return folder;
}

}  // namespace

// Zeroed first so callers see 0 on every early return.
int disciplineFile_importDSNStringList(const std::vector<std::string>& files, const std::string& standardName,
                                       int* importedOut) {
    if (importedOut) *importedOut = 0;
    std::string folder = dsnFolder();
    // Without a folder nothing is tried; the warning has already been shown and no report follows.
    if (folder.empty()) return HOST_ERROR;
    std::string imported, failed;
    int count = 0;
    for (const std::string& file : files) {
        std::string why;
        if (importDsn(fs::path(file), folder, &why)) {
            // Piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on "literal" + a temporary.
            imported += '\n';
            imported += fs::path(file).stem().string();
            ++count;
        } else {
            failed += "\n" + file + " (" + why + ")";
        }
    }
    if (importedOut) *importedOut = count;
    report(count, files.size(), standardName, imported, failed);
    // Success only when every file imported and there was at least one; an empty list returns
    // HOST_ERROR.
    return count == static_cast<int>(files.size()) && count > 0 ? HOST_SUCCESS : HOST_ERROR;
}

int disciplineFile_importMDBStringList(const std::vector<std::string>& files, const std::string& standardName,
                                       int* importedOut) {
    if (importedOut) *importedOut = 0;
    // Checked before the folder so that nothing is written when the driver is absent.
    if (!ftmDBDisciplineDsn_driverInstalled(PQDB_DRIVER_ACCESS_ACE)) {
        disciplineFile_warn("disciplines.noAccessDriver",
                            std::string("ERROR: Access databases cannot be imported on this computer: the ODBC driver '") +
                                PQDB_DRIVER_ACCESS_ACE +
                                "' is not installed.\n\nInstall an ODBC driver registered under that name, then import "
                                "again. Nothing has been imported.");
        return HOST_ERROR;
    }
    std::string folder = dsnFolder();
    if (folder.empty()) return HOST_ERROR;
    std::string imported, failed;
    int count = 0;
    for (const std::string& file : files) {
        fs::path source(file);
        std::error_code ec;
        std::string name = source.stem().string(), why;
        if (!fs::is_regular_file(source, ec) || !hasExtension(source, {".mdb", ".accdb"})) {
            failed += "\n" + file + " (not an Access database)";
            continue;
        }
        // The DSN names the database by its normalized full path, so it works wherever the DSN
        // lives.
        std::string full = fs::absolute(source, ec).lexically_normal().string();
        if (ftmDBDisciplineDsn_write(folder, name, PQDB_DRIVER_ACCESS_ACE, full, &why) != HOST_SUCCESS) {
            failed += "\n" + file + " (" + why + ")";
            continue;
        }
        // The DSN stays only when the database opens through it.
        if (pqDB_attachDatabase(name, folder) != PQLIB_SUCCESS) {
            // The DSN written just before is removed, leaving no discipline for a database that
            // does not open.
            fs::remove(folder + name + ".dsn", ec);
            failed += "\n" + file + " (it could not be opened)";
            continue;
        }
        // The connection was opened only as a test and is closed before the next file.
        pqDB_disconnectDatabase();
        imported += "\n" + name;
        ++count;
    }
    if (importedOut) *importedOut = count;
    report(count, files.size(), standardName, imported, failed);
    return count == static_cast<int>(files.size()) && count > 0 ? HOST_SUCCESS : HOST_ERROR;
}

int disciplineFile_importEarlierVersion(const std::string& folder, const std::string& disciplinesDir,
                                        const std::string& standardName, int* importedOut) {
    if (importedOut) *importedOut = 0;
    // Slashes made forward and a separator ensured, so the sub-folder names below can be appended
    // directly.
    std::string root = hostPath_withTrailingSeparator(hostPath_forwardSlashes(folder));
    std::error_code ec;
    // Lists regular files of one folder with the given extensions, sorted for a stable order; ec
    // is shared, so a missing or unreadable folder simply ends the listing and gives an empty
    // list.
    auto filesIn = [&](const std::string& dir, std::initializer_list<const char*> extensions) {
        std::vector<std::string> out;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec) && hasExtension(it->path(), extensions)) out.push_back(it->path().string());
        std::sort(out.begin(), out.end());
        return out;
    };
    int made = 0;
    bool found = false;
    // Dictionary files: one discipline per sub-folder; loose files one of their own.
    std::string dictRoot = root + "Dictionary Files/";
    if (fs::is_directory(dictRoot, ec)) {
        std::vector<std::pair<std::string, std::vector<std::string>>> groups;
        std::vector<std::string> loose = filesIn(dictRoot, {".dict"});
        // Loose .dict files become the discipline "Dictionary Files", imported before the
        // sub-folders.
        if (!loose.empty()) groups.push_back({"Dictionary Files", loose});
        std::vector<fs::path> subs;
        for (fs::directory_iterator it(dictRoot, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_directory(ec)) subs.push_back(it->path());
        std::sort(subs.begin(), subs.end());
        for (const fs::path& sub : subs) {
            std::vector<std::string> files = filesIn(sub.string(), {".dict"});
            // Sub-folders holding no .dict files are skipped and do not count as found.
            if (!files.empty()) groups.push_back({sub.filename().string(), files});
        }
        for (const auto& [name, files] : groups) {
            // Set even if the name check below fails, so a rejected name still counts as a
            // standard that was found.
            found = true;
            std::string target = hostPath_withTrailingSeparator(hostPath_forwardSlashes(disciplinesDir)) + name;
            // An existing discipline folder is reused: its files are imported into it without the
            // new-name check.
            if (!fs::is_directory(target, ec)) {
                if (!disciplineFile_checkNewName(disciplinesDir, name)) continue;
                if (disciplineFile_createNewEmpty(disciplinesDir, name) != HOST_SUCCESS) continue;
            }
            int copied = 0;
            // importDICTStringList shows its own report per group; made counts only groups where
            // at least one file was copied.
            disciplineFile_importDICTStringList(files, disciplinesDir, name, &copied);
            if (copied > 0) ++made;
        }
    }
    // The DSN and Access imports each show their own report too, so one run can show several
    // reports.
    std::vector<std::string> dsns = filesIn(root + "File DSN/Feature Tables/", {".dsn"});
    if (!dsns.empty()) {
        found = true;
        int n = 0;
        disciplineFile_importDSNStringList(dsns, standardName, &n);
        made += n;
    }
    std::vector<std::string> mdbs = filesIn(root + "Database/Feature Tables/", {".mdb", ".accdb"});
    if (!mdbs.empty()) {
        found = true;
        int n = 0;
        disciplineFile_importMDBStringList(mdbs, standardName, &n);
        made += n;
    }
    if (importedOut) *importedOut = made;
    // Nothing recognisable in any of the three folders; made is 0 here too.
    if (!found) {
        disciplineFile_warn("standards.nothingEarlier",
                            "WARNING: No standard of an earlier version was found in:\n '" + root +
                                "'\n\nIt should hold the folders 'Dictionary Files', 'File DSN\\Feature Tables' or "
                                "'Database\\Feature Tables'.");
        return HOST_ERROR;
    }
    // Found but nothing made, for example every name rejected, is still HOST_ERROR.
    return made > 0 ? HOST_SUCCESS : HOST_ERROR;
}
