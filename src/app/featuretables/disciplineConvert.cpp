/*
 * Converts a database discipline into a native one: each feature table listed in the database of a
 * File DSN is read and saved as a dictionary file in a discipline folder. The command handler
 * checks rights and arguments before calling the conversion. SavedStorage records the storage
 * type, discipline folder and name when made and restores them when the conversion returns, so
 * activating the database discipline only borrows the storage. The conversion reports counts and
 * failures through message boxes and succeeds only when every listed table was written.
 */
#include "app/featuretables/disciplineConvert.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "app/featuretables/db/ftmDBDiscipline.h"
#include "app/featuretables/disciplineFile.h"
#include "app/featuretables/disciplines.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTableInfo.h"
#include "app/featuretables/featureTableStore.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/file/fDict.h"
#include "app/featuretables/ftmStorage.h"
#include "app/ground/cmdSupport.h"
#include "app/log/errorMsg.h"
#include "app/users/usersCurrent.h"
#include "app/users/usersFile.h"
#include "host/hostStatus.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqStatus.h"

namespace fs = std::filesystem;

namespace {

// Only an explicit Yes counts as consent.
bool ask(const std::string& id, const std::string& text) {
    return errorMsg_logMessageExt(id, text, ErrorMsgBox::YesNo, ERRORMSG_ICON_QUESTION, false) ==
           ERRORMSG_RESULT_YES;
}

// The storage as it was before the conversion borrowed it.
struct SavedStorage {
    // Members are read when the object is made, which in the conversion is just before the DSN is
    // activated.
    int type = ftmStorage_getStorageType();
    std::string dir = ftmStorage_getDisciplineDir();
    std::string name = ftmStorage_getDisciplineName();
    ~SavedStorage() {
        // When the session was already on a database, its previous discipline is reactivated; with
        // an empty name nothing is reactivated.
        if (type == FTM_STORAGE_DATABASE) {
            if (!name.empty()) ftmDBDiscipline_activateDiscipline(name);
            return;
        }
        // Otherwise the database is disconnected, then the storage type and the active discipline
        // are set back.
        pqDB_disconnectDatabase();
        ftmStorage_setStorageType(type);
        ftmStorage_setActiveDiscipline(dir, name);
    }
};

}  // namespace

int disciplineConvert_fromDatabase(const std::string& dsnName, const std::string& disciplinesDir,
                                   const std::string& targetName, int* writtenOut) {
    // Zeroed first so callers see 0 on every early return.
    if (writtenOut) *writtenOut = 0;
    char bad = 0;
    // The name is checked before any folder is made; bad holds the offending character for the
    // warning.
    if (!disciplines_isValidName(targetName, &bad)) {
        errorMsg_logMessageExt("disciplines.badName",
                               std::string("WARNING: Discipline names cannot contain a '") + bad + "' character.",
                               ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
        return HOST_ERROR;
    }
    // Joined with '/' unless the folder is empty or already ends in one, e.g. "std/disc" and
    // "roads" give "std/disc/roads"; an empty folder gives just the target name.
    std::string folder = disciplinesDir + (disciplinesDir.empty() || disciplinesDir.back() == '/' ? "" : "/") + targetName;
    std::error_code ec;
    // Reusing an existing folder needs a Yes; files of the same name are overwritten and other
    // files stay.
    if (fs::is_directory(folder, ec)) {
        if (!ask("disciplines.convertExists", "WARNING: The Discipline '" + targetName +
                                                  "' already exists.\n\nDo you wish to overwrite any files in this "
                                                  "directory?"))
            return HOST_ERROR;
    } else if (disciplineFile_createNewEmpty(disciplinesDir, targetName) != HOST_SUCCESS) {
        return HOST_ERROR;
    }

    // Made after the folder work and before activation, so its destructor runs on every return
    // below, failures included.
    SavedStorage saved;
    if (ftmDBDiscipline_activateDiscipline(dsnName) != PQLIB_SUCCESS) return HOST_ERROR;
    PQLIB_LINKEDLISTNODE* list = featureTableInfo_createList();
    if (!list || ftmDBDiscipline_readFeatureTableList(list) != PQLIB_SUCCESS) {
        pqList_destroy(&list);
        return HOST_ERROR;
    }
    int total = pqList_getSize(list), written = 0;
    std::string failed;
    for (int i = 1; i <= total; ++i) {
        auto* info = static_cast<FEATURETABLE_INFO*>(pqList_getMemberByIndex(list, i));
        if (!info) continue;
        std::string company;
        // A copy, so the fuller read works on its own record while the list member stays as
        // listed.
        FEATURETABLE_INFO full = *info;
        ftmDBDiscipline_getSingleTableInfo(&full, info->tableName, &company);
        PQLIB_SYMBOLOGYFEATURE* forest = nullptr;
        std::string target = folder + "/" + info->tableName + ".dict";
        // A table whose name ftmStorage_isSafePathName rejects counts as failed without being
        // imported.
        bool ok = ftmStorage_isSafePathName(info->tableName) &&
                  featureTable_importTable(&full, &forest, dsnName.c_str()) == PQLIB_SUCCESS;
        // The save is retried while the user answers Yes; No ends the loop with ok false.
        while (ok && fDict_saveDictionary(&full, target, company, 4) != PQLIB_SUCCESS) {
            if (!ask("disciplines.convertWrite", "ERROR: Couldn't write the feature table:\n '" + target +
                                                     "'\n\nYou may not have the required file privileges.\nRetry?"))
                ok = false;
        }
        // The forest built by the import is freed whether or not the save worked.
        featureTable_destroyList(&forest);
        if (ok)
            ++written;
        else
            failed += std::string("\n") + info->tableName;
    }
    pqList_destroy(&list);
    if (writtenOut) *writtenOut = written;
    // A success box when anything was written; the "nothing" box only when nothing was written and
    // nothing failed, e.g. an empty list.
    if (written > 0)
        errorMsg_logMessageExt("disciplines.imported",
                               "Kestraline successfully imported: " + std::to_string(written) + " of " +
                                   std::to_string(total) + " files \ninto the Discipline: '" + targetName + "'.",
                               ErrorMsgBox::Information, ERRORMSG_ICON_INFORMATION, true);
    else if (failed.empty())
        errorMsg_logMessageExt("disciplines.importNothing", "Kestraline did not import anything.",
                               ErrorMsgBox::Information, ERRORMSG_ICON_INFORMATION, true);
    // substr(1) drops the leading line feed of the first failed name.
    if (!failed.empty())
        errorMsg_logMessageExt("disciplines.importFailed",
                               "Kestraline failed to import the following files:\n" + failed.substr(1) + ".",
                               ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
    // E.g. 5 listed and 4 written gives HOST_ERROR; an empty list (0 of 0) succeeds. A null member
    // counts in total but is neither written nor listed as failed.
    return written == total ? HOST_SUCCESS : HOST_ERROR;
}

void cmd_kestraline_disciplines_convert(const std::string& unparsed) {
    if (!usersCurrent_currentUserHasRight(USERS_RIGHT_ADMINISTRATOR)) {
        cmdSupport_noPrivilege("Administrator");
        return;
    }
    std::vector<std::string> args = disciplineFile_splitArguments(unparsed);
    if (args.empty()) {
        errorMsg_logMessageExt("disciplines.usage", "Usage: KESTRALINE DISCIPLINES CONVERT DSN [TARGET]",
                               ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
        return;
    }
    std::string dir;
    // The default disciplines folder; its status is not checked.
    disciplines_getDefaultDir(&dir);
    // The target defaults to the DSN name, and the written count is not wanted.
    disciplineConvert_fromDatabase(args[0], dir, args.size() > 1 ? args[1] : args[0], nullptr);
}
