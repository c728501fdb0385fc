/*
 * Keeps the session's loaded feature tables: a chain of table roots (the forest) and a list of
 * table records, both held in one function-local static. ftm_checkFeatureTable picks a selection
 * from a preset, the design file's branding, the user's locked tables or the names loaded last,
 * may let the user change it in a form, keeps only tables the discipline lists, and passes it to
 * ftmCheck_applySelection. That function reads each table's stored state, refuses a mix of TRICAD
 * and non-TRICAD tables, unloads tables no longer selected and imports only those that are new or
 * changed. It then sorts the roots and remembers the joined names. ftmCheck_destroy frees
 * everything and resets the state.
 */
#include "app/featuretables/ftmCheck.h"

#include <algorithm>
#include <cstring>

#include "app/featuretables/disciplines.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTableInfo.h"
#include "app/featuretables/featureTableStore.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/file/fDict.h"
#include "app/featuretables/ftmStorage.h"
#include "app/ground/mainSettings.h"
#include "app/log/comLog.h"
#include "app/log/errorMsg.h"
#include "app/log/mainMode.h"
#include "app/tools/dgnData.h"
#include "app/users/usersCurrent.h"
#include "app/users/usersFile.h"
#include "host/hostModel.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "host/hostUi.h"
#include "pqlib/pqStatus.h"

namespace {

// The table of users' suggested features; it is accepted even when the discipline does not list
// it.
constexpr const char* kSuggested = "Suggested_Features";

// The session state. forest links table roots by next/previous, each record in list points at its
// table's root through features, and names joins the table names with commas in forest order.
struct Loaded {
    PQLIB_SYMBOLOGYFEATURE* forest = nullptr;
    PQLIB_LINKEDLISTNODE* list = nullptr;
    std::string names;
    bool suggestionsDeclined = false;  // "Do not ask me again." for this session
};

// Built on first use; ftmCheck_destroy resets it to a default value.
Loaded& loaded() {
    static Loaded l;
    return l;
}

// Creates the list on first call; later calls return that same list until ftmCheck_destroy clears
// it.
PQLIB_LINKEDLISTNODE* infoList() {
    if (!loaded().list) loaded().list = featureTableInfo_createList();
    return loaded().list;
}

// Linear scan with case ignored.
bool containsName(const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& n : names)
        if (hostText_equalNoCase(n, name)) return true;
    return false;
}

// Fills a fixed-size char field of a record; N comes from the array type.
template <size_t N>
void setField(char (&field)[N], const std::string& text) {
    mainSettings_setText(field, text);
}

// A table counts as TRICAD by its flag or by tricadText equal to "TRICAD=True", case ignored;
// ftmCheck_applySelection normalises that text first.
bool isTricad(const FEATURETABLE_INFO& info) {
    return info.tricad || hostText_equalNoCase(info.tricadText, "TRICAD=True");
}

// The storage's discipline name, or the active discipline when the storage gives none.
std::string disciplineName() {
    std::string name = ftmStorage_getDisciplineName();
    return name.empty() ? disciplines_getActiveName() : name;
}

// The records of the list, in order.
std::vector<FEATURETABLE_INFO*> records() {
    std::vector<FEATURETABLE_INFO*> out;
    PQLIB_LINKEDLISTNODE* list = infoList();
    int size = pqList_getSize(list);
    // The list is indexed from 1 to size; null members are skipped.
    for (int i = 1; i <= size; ++i)
        if (auto* r = static_cast<FEATURETABLE_INFO*>(pqList_getMemberByIndex(list, i))) out.push_back(r);
    return out;
}

// Deletes only the first record whose name matches exactly, case counted; with no match nothing
// changes.
void removeRecord(const std::string& name) {
    PQLIB_LINKEDLISTNODE* list = infoList();
    int size = pqList_getSize(list);
    for (int i = 1; i <= size; ++i) {
        auto* r = static_cast<FEATURETABLE_INFO*>(pqList_getMemberByIndex(list, i));
        if (r && name == r->tableName) {
            pqList_deleteMemberByIndex(list, 1, i);
            return;
        }
    }
}

// Puts the roots in name order, or in description order when asked for and every table has
// one; the forest head becomes the first root.
void sortRoots() {
    Loaded& l = loaded();
    std::vector<FEATURETABLE_INFO*> infos = records();
    // Description order needs the setting and a non-empty description in every record, so one
    // table without a description makes all of them sort by name.
    bool byDescription = gSettings.cfg.bDraftMenusOrderByDescription && !infos.empty() &&
                         std::all_of(infos.begin(), infos.end(), [](FEATURETABLE_INFO* r) { return r->description[0]; });
    std::vector<PQLIB_SYMBOLOGYFEATURE*> roots;
    for (PQLIB_SYMBOLOGYFEATURE* r = l.forest; r; r = r->next) roots.push_back(r);
    // A root with no record gets an empty key; stable_sort keeps roots with equal keys in their
    // earlier forest order.
    auto key = [&](PQLIB_SYMBOLOGYFEATURE* root) -> std::string {
        for (FEATURETABLE_INFO* r : infos)
            if (r->features == root) return byDescription ? r->description : r->tableName;
        return "";
    };
    std::stable_sort(roots.begin(), roots.end(), [&](PQLIB_SYMBOLOGYFEATURE* a, PQLIB_SYMBOLOGYFEATURE* b) {
        return hostText_compareNoCase(key(a), key(b)) < 0;
    });
    // Relinks the chain from the sorted vector; the first root's previous and the last root's next
    // become null.
    for (size_t i = 0; i < roots.size(); ++i) {
        roots[i]->previous = i ? roots[i - 1] : nullptr;
        roots[i]->next = i + 1 < roots.size() ? roots[i + 1] : nullptr;
    }
    l.forest = roots.empty() ? nullptr : roots.front();
}

// Reads the four table-name texts kept with the discipline in the active model and splits their
// comma join. With no active model, or when the read fails, there are none.
std::vector<std::string> brandedTables() {
    HostModelRef* model = hostModel_getActive();
    if (!model) return {};
    std::string t1, t2, t3, t4;
    if (dgnData_readDisciplineFromDGN(model, nullptr, nullptr, nullptr, &t1, &t2, &t3, &t4, nullptr) != PQLIB_SUCCESS)
        return {};
    return disciplines_splitList(t1 + "," + t2 + "," + t3 + "," + t4);
}

void offerSuggestions(std::vector<std::string>* selection) {
    // Asked only of administrators in graphics mode who have not declined this session, and only
    // when the suggested table exists for the discipline with at least one record.
    if (!usersCurrent_currentUserHasRight(USERS_RIGHT_ADMINISTRATOR) || !mainMode_isGraphics() ||
        loaded().suggestionsDeclined)
        return;
    FEATURETABLE_INFO info{};
    setField(info.tableName, kSuggested);
    if (ftmStorage_getSingleTableInfo(&info, kSuggested, disciplineName().c_str()) != PQLIB_SUCCESS || info.recordCount == 0)
        return;
    bool dontAsk = false;
    HostUiButton answer = hostUi_messageBoxExt(
        "ftm.suggestions", HostUiKind::Question, "Review Suggested Features?",
        "One or more users have suggested new features to be added to the feature tables. Would you like to review "
        "these suggested features now?",
        HostUiButtons::YesNo, HostUiButton::No, "Do not ask me again.", &dontAsk);
    // The tick stops the question for the rest of the session, whichever button was pressed.
    if (dontAsk) loaded().suggestionsDeclined = true;
    // Yes adds the table to the selection once.
    if (answer == HostUiButton::Yes && !containsName(*selection, kSuggested)) selection->push_back(kSuggested);
}

void warnNotAllowed(const std::vector<std::string>& names, const char* kind) {
    std::vector<std::string> allowed =
        disciplines_splitList(gSettings.cfg.pAllowedTableNames ? gSettings.cfg.pAllowedTableNames : "");
    // With no allowed list configured nothing is checked; otherwise each unlisted name logs a
    // warning, but the table is still loaded.
    if (allowed.empty()) return;
    for (const std::string& n : names)
        if (!containsName(allowed, n))
            errorMsg_logMessageExt("ftm.notAllowed",
                                   std::string("WARNING: The ") + kind + " feature table '" + n +
                                       "' is not in the list of tables allowed in this workspace.",
                                   ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
}

}  // namespace

// Reads the discipline's tables into a temporary list, drops the configured disallowed names (case
// ignored) and frees the list. The result is empty when the list cannot be made.
std::vector<std::string> ftmCheck_availableTables() {
    std::vector<std::string> out;
    PQLIB_LINKEDLISTNODE* list = featureTableInfo_createList();
    if (!list) return out;
    ftm_readFeatureTableList(list, disciplineName().c_str());
    std::vector<std::string> disallowed =
        disciplines_splitList(gSettings.cfg.pDisallowedTableNames ? gSettings.cfg.pDisallowedTableNames : "");
    int size = pqList_getSize(list);
    for (int i = 1; i <= size; ++i) {
        auto* r = static_cast<FEATURETABLE_INFO*>(pqList_getMemberByIndex(list, i));
        if (r && !containsName(disallowed, r->tableName)) out.push_back(r->tableName);
    }
    pqList_destroy(&list);
    return out;
}

int ftmCheck_applySelection(const std::vector<std::string>& names, int* loadedOut) {
    if (loadedOut) *loadedOut = 0;
    Loaded& l = loaded();
    std::string discipline = disciplineName();
    // The stored state of every selected table, read before anything changes.
    std::vector<FEATURETABLE_INFO> wanted;
    // A duplicate, case ignored, keeps the first spelling. The status of getSingleTableInfo is not
    // checked, so a table that is not found still enters with only its name set.
    for (const std::string& n : names) {
        bool duplicate = false;
        for (const FEATURETABLE_INFO& w : wanted) duplicate |= hostText_equalNoCase(w.tableName, n);
        if (duplicate) continue;
        FEATURETABLE_INFO info{};
        setField(info.tableName, n);
        ftmStorage_getSingleTableInfo(&info, n.c_str(), discipline.c_str());
        setField(info.tricadText, fDict_normaliseTricad(info.tricadText));
        wanted.push_back(info);
    }
    // Either all or none of the wanted tables may be TRICAD. For example, three wanted with one
    // TRICAD gives 1 of 3 and an error before anything is unloaded. An empty selection gives 0 and
    // passes, which unloads every table.
    size_t tricad = std::count_if(wanted.begin(), wanted.end(), [](const FEATURETABLE_INFO& i) { return isTricad(i); });
    if (tricad != 0 && tricad != wanted.size()) {
        errorMsg_logMessageExt("ftm.tricadMix",
                               "ERROR: You have tried to open a mix of TRICAD and non-TRICAD Tables. Please select "
                               "either all TRICAD or non-TRICAD tables.",
                               ErrorMsgBox::Error, ERRORMSG_ICON_CRITICAL, true);
        return HOST_ERROR;
    }
    // Tables no longer selected leave the forest.
    for (FEATURETABLE_INFO* r : records()) {
        bool keep = false;
        for (const FEATURETABLE_INFO& w : wanted) keep |= strcmp(w.tableName, r->tableName) == 0;
        if (keep) continue;
        // Copied before the record is removed, so the removal does not look up a name held in the
        // record it deletes.
        std::string name = r->tableName;
        if (r->features) featureTable_destroyChain(&l.forest, r->features);
        removeRecord(name);
    }
    int status = HOST_SUCCESS;
    for (FEATURETABLE_INFO& w : wanted) {
        FEATURETABLE_INFO* known = featureTableInfo_findByName(infoList(), w.tableName);
        // A table that is loaded and has the same modified text and record count stays. Otherwise
        // it is unloaded and imported again.
        if (known && known->features && strcmp(known->modified, w.modified) == 0 &&
            known->recordCount == w.recordCount)
            continue;  // loaded and unchanged
        if (known) {
            if (known->features) featureTable_destroyChain(&l.forest, known->features);
            removeRecord(w.tableName);
        }
        w.loadRequested = 1;
        // A failed import sets the error status but the rest are still imported; the failed table
        // gets no record.
        if (featureTable_importTable(&w, &l.forest, discipline.c_str()) != PQLIB_SUCCESS) {
            status = HOST_ERROR;
            continue;
        }
        w.loaded = 1;
        featureTableInfo_add(infoList(), &w);
        if (loadedOut) ++*loadedOut;
        // The roots are sorted after each import and again below, so the forest is ordered even
        // when nothing was imported.
        sortRoots();
    }
    sortRoots();
    // Ordered as the forest is, so that the remembered text follows the menus.
    std::string joined;
    // Joined in forest order, so with roots A then B the remembered text is "A,B".
    for (PQLIB_SYMBOLOGYFEATURE* root = l.forest; root; root = root->next)
        for (FEATURETABLE_INFO* r : records())
            if (r->features == root) {
                // Piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on "literal" + a
                // temporary string.
                if (!joined.empty()) joined += ',';
                joined += r->tableName;
            }
    l.names = joined;
    // Renumbers the forest and tells what shows the loaded tables (Draft menus, editor, report
    // and conform) that they changed.
    featureTable_importTableFromList(&l.forest, infoList(), "", discipline.c_str(), false);
    // One warning covers any number of failed imports.
    if (status != HOST_SUCCESS)
        errorMsg_logMessageExt("ftm.loadFailed",
                               "WARNING: Could not load all feature tables for this file. If the feature tables have "
                               "been changed then this file needs to be re-branded.",
                               ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
    comLog_printf(true, 1, "Feature tables loaded: '%s'", l.names.c_str());
    return status;
}

int ftm_checkFeatureTable(const std::string& title, const FTMCHECK_REQUEST& request) {
    // File storage needs a discipline; other storage goes on with an empty name.
    if (disciplineName().empty() && ftmStorage_isFileStorage()) {
        errorMsg_logMessageExt("ftm.noDiscipline", "WARNING: No discipline is active. Please log in to a discipline first.",
                               ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
        return HOST_ERROR;
    }
    std::vector<std::string> branded = request.useBranding ? brandedTables() : std::vector<std::string>{};
    std::vector<std::string> locked = disciplines_splitList(request.lockedTables);
    std::vector<std::string> available = ftmCheck_availableTables();

    std::vector<std::string> selection;
    // Order of precedence: preset, branded tables, locked tables, then the names loaded last.
    if (!request.preset.empty())
        selection = request.preset;
    else if (!branded.empty())
        selection = branded;
    else if (!locked.empty())
        selection = locked;
    else
        selection = disciplines_splitList(loaded().names);
    warnNotAllowed(branded, "branded");
    warnNotAllowed(locked, "locked");
    offerSuggestions(&selection);

    // The form appears only when asked for, with no preset, in graphics mode. Anything but OK
    // returns an error and leaves the loaded tables as they were.
    if (request.showDialog && request.preset.empty() && mainMode_isGraphics()) {
        HostUiForm form;
        form.id = "ftm.select";
        form.title = title.empty() ? FTMCHECK_TITLE : title;
        form.text = "Select the feature tables to load. Tables marked [branded] are named by the design file, "
                    "[locked] by your account.";
        for (const std::string& name : available) {
            HostUiField field;
            field.name = name;
            field.label = name + (containsName(branded, name) ? " [branded]" : "") +
                          (containsName(locked, name) ? " [locked]" : "");
            field.type = HostUiFieldType::Toggle;
            // A character, not a one-character literal: GCC 12 at -O3 warns falsely (-Wrestrict) on that.
            field.value = containsName(selection, name) ? '1' : '0';
            form.fields.push_back(field);
        }
        if (hostUi_form(form) != HostUiButton::OK) return HOST_ERROR;
        selection.clear();
        // Only available tables became fields, and a locked table stays selected even when
        // untoggled.
        for (const HostUiField& f : form.fields)
            if (f.value == "1" || containsName(locked, f.name)) selection.push_back(f.name);
    }
    // Only tables the discipline lists may be loaded; a missing branded table is reported.
    std::vector<std::string> names;
    bool missing = false;
    // Names take the spelling of the available list. The suggested table passes unlisted, but only
    // with exact case; any other unknown name counts as missing.
    for (const std::string& n : selection) {
        auto it = std::find_if(available.begin(), available.end(),
                               [&](const std::string& a) { return hostText_equalNoCase(a, n); });
        if (it != available.end())
            names.push_back(*it);
        else if (n == kSuggested)
            names.push_back(n);
        else
            missing = true;
    }
    int status = ftmCheck_applySelection(names, nullptr);
    // A missing table is reported only when the load otherwise succeeded, so the same warning is
    // not logged twice.
    if (missing && status == HOST_SUCCESS) {
        errorMsg_logMessageExt("ftm.loadFailed",
                               "WARNING: Could not load all feature tables for this file. If the feature tables have "
                               "been changed then this file needs to be re-branded.",
                               ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
        status = HOST_ERROR;
    }
    return status;
}

// Returns the address, so callers can relink or replace the forest head.
PQLIB_SYMBOLOGYFEATURE** ftmCheck_forest() { return &loaded().forest; }
PQLIB_LINKEDLISTNODE* ftmCheck_tableInfoList() { return infoList(); }
std::string ftmCheck_loadedNames() { return loaded().names; }

// Frees the forest and the list and resets all state, including the declined suggestion question.
void ftmCheck_destroy() {
    Loaded& l = loaded();
    featureTable_destroyList(&l.forest);
    if (l.list) pqList_destroy(&l.list);
    l = Loaded{};
}

void cmd_kestraline_tables(const std::string& unparsed) {
    // The manager opens for viewing with View Feature Tables, and editing implies viewing.
    if (!usersCurrent_currentUserHasRight(USERS_RIGHT_VIEW_TABLES) && !usersCurrent_currentUserHasRight(USERS_RIGHT_EDIT_TABLES)) {
        errorMsg_noPrivilege("View Feature Tables");
        return;
    }
    FTMCHECK_REQUEST request;
    // The command's text names the tables to load; a non-empty list skips the form.
    request.preset = disciplines_splitList(unparsed);
    // Locked tables apply only to users who have the lock right.
    if (const USERS_PROFILE* user = usersCurrent_currentProfile())
        if (user->rights & USERS_RIGHT_LOCK_TABLES) request.lockedTables = user->lockedFeatureTables;
    ftm_checkFeatureTable(FTMCHECK_TITLE, request);
}
