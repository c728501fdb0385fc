/*
 * Drives the feature-table database for a command-line tool: attaching the database of a File DSN
 * given by its path, storing a dictionary file's table into it, listing its tables and dumping one
 * table as JSON text. Each public function first makes a CollectMessages guard, which for its
 * lifetime sends the database layer's messages into the file-wide gCollected string. On failure
 * that text comes back in *error instead of a box, and the destructor removes the hook on every
 * return path. TableHolder owns the feature list read into a FEATURETABLE_INFO and frees it when
 * the call ends. Attaching comes first; the other three work on the attached database.
 */
#include "app/featuretables/db/ftmDBTool.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/featuretables/db/ftmDB.h"
#include "app/featuretables/db/ftmDBDiscipline.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTableInfo.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/file/fileTableJson.h"
#include "host/hostText.h"
#include "host/hostUi.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqList.h"
#include "pqlib/pqStatus.h"

namespace fs = std::filesystem;

namespace {

// Messages collected since the last CollectMessages was made, one per line. It is shared file-wide
// state, so collectors must not nest: an inner one would clear it and unhook the outer one early.
std::string gCollected;

int collectMessage(const std::string& id, const std::string& text, PQDB_MessageKind kind) {
    (void)id;
    (void)kind;
    // Appends each message on its own line and answers Cancel to every one, so any question the
    // layer asks is declined without anyone being asked; id and kind are ignored.
    if (!gCollected.empty()) gCollected += "\n";
    gCollected += text;
    return PQDB_ANSWER_CANCEL;
}

// While it lives, the database layer's messages become text instead of boxes.
struct CollectMessages {
    CollectMessages() {
        gCollected.clear();
        pqDB_setMessageFunction(collectMessage);
    }
    ~CollectMessages() { pqDB_setMessageFunction(nullptr); }
    // The collected messages, or fallback when none arrived; e.g. a failed attach that sent no
    // message yields the caller's own "cannot attach…" text.
    std::string text(const std::string& fallback) const { return gCollected.empty() ? fallback : gCollected; }
};

// Owns the list hung on info.features; the destructor frees it only when set, so a call that
// failed before creating the list has nothing to free.
struct TableHolder {
    FEATURETABLE_INFO info{};
    ~TableHolder() {
        if (info.features) featureTable_destroyList(&info.features);
    }
};

// The last box the host showed (the storage layer tells the user through boxes), or fallback.
std::string lastBox(size_t before, const std::string& fallback) {
    // The caller records the history size before its call; a larger size now means a box was shown
    // meanwhile, and the newest box's text is taken (before 3, size 4: the fourth box).
    const auto& history = hostUi_history();
    return history.size() > before ? history.back().text : fallback;
}

// The settings of a File DSN: its [ODBC] section's keys in lower case.
std::map<std::string, std::string> readFileDsn(const fs::path& path, bool* hasSection) {
    std::map<std::string, std::string> keys;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    bool inSection = false;
    *hasSection = false;
    while (std::getline(in, line)) {
        // A trailing carriage return is dropped so CRLF files parse like LF ones.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t b = line.find_first_not_of(" \t");
        // Blank lines, and lines whose first non-blank character is ';' or '#', are comments.
        if (b == std::string::npos || line[b] == ';' || line[b] == '#') continue;
        if (line[b] == '[') {
            // Any section header ends the previous section; only one starting with [ODBC] (any
            // case) opens the section that is read. hasSection stays true once any such header is
            // seen, even if it has no keys.
            inSection = hostText_startsWithNoCase(line.c_str() + b, "[ODBC]");
            *hasSection = *hasSection || inSection;
            continue;
        }
        size_t eq = line.find('=');
        // Keys outside [ODBC] and lines with no '=' are skipped; a missing file reads no lines,
        // giving an empty map and no section.
        if (!inSection || eq == std::string::npos) continue;
        // The key runs from the first non-blank to the first '='; everything after that '=' is the
        // value, so a value may itself contain '='.
        std::string key = line.substr(b, eq - b), value = line.substr(eq + 1);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
        size_t v = value.find_first_not_of(" \t");
        value = v == std::string::npos ? std::string() : value.substr(v);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
        // Keys are lowered so lookups by "driver" match DRIVER or Driver; a repeated key keeps its
        // last value.
        key = hostText_lowered(key);
        keys[key] = value;
    }
    return keys;
}

// A File DSN the tool may attach: it names a driver and a database, and a database file of an
// SQLite driver (relative to the DSN's folder) exists and is one, since attaching would
// otherwise create it (only a store, with create, may).  False with *why when not.
bool checkFileDsn(const fs::path& path, bool create, std::string* why) {
    bool section = false;
    std::map<std::string, std::string> keys = readFileDsn(path, &section);
    // The comma expression sets *why and returns false in one statement.
    if (!section) return *why = "is not a File DSN (it has no [ODBC] section)", false;
    auto driver = keys.find("driver");
    if (driver == keys.end() || driver->second.empty()) return *why = "names no DRIVER", false;
    auto database = keys.find("database");
    if (database == keys.end() || database->second.empty()) return *why = "names no Database", false;
    // Only a driver whose name contains "sqlite" (any case) has its database file checked; other
    // drivers pass on the two names alone.
    if (!hostText_containsNoCase(driver->second, "sqlite")) return true;
    fs::path file(database->second);
    // A relative Database is taken from the DSN's folder, e.g. DSN /data/a.dsn with Database=b.db
    // checks /data/b.db.
    if (file.is_relative()) file = path.parent_path() / file;
    std::error_code ec;
    // With create, a missing file passes; a file that exists is still checked.
    if (create && !fs::exists(file, ec)) return true;
    if (!fs::is_regular_file(file, ec))
        return *why = "names the database '" + file.string() + "', which does not exist", false;
    std::ifstream in(file, std::ios::binary);
    char magic[16] = {};
    // Up to 16 bytes are read: none means an empty file, which passes; 1 to 15, or bytes that
    // differ, fail.
    in.read(magic, sizeof magic);
    // An empty file is an empty database; anything else must begin as every SQLite database does.
    if (in.gcount() > 0 && (in.gcount() < 16 || std::memcmp(magic, "SQLite format 3", 16) != 0))
        return *why = "names '" + file.string() + "', which is not an SQLite database", false;
    return true;
}

}  // namespace

int ftmDBTool_attach(const std::string& dsnPath, std::string* error, bool create) {
    CollectMessages messages;
    const fs::path path(dsnPath);
    std::error_code ec;
    // The error-code form returns false instead of throwing for a missing or unreadable path.
    if (!fs::is_regular_file(path, ec)) {
        if (error) *error = "'" + dsnPath + "' is not a File DSN";
        return PQLIB_ERROR;
    }
    std::string why;
    if (!checkFileDsn(path, create, &why)) {
        if (error) *error = "'" + dsnPath + "' " + why + "; nothing was attached";
        return PQLIB_ERROR;
    }
    // A bare file name has no parent path, so the current folder "." is searched.
    const std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
    // The layer takes the DSN's name without extension and a folder to search, e.g.
    // /data/roads.dsn gives "roads" in /data.
    if (pqDB_attachDatabase(path.stem().string(), folder) != PQLIB_SUCCESS) {
        if (error) *error = messages.text("cannot attach the database of '" + dsnPath + "'");
        return PQLIB_ERROR;
    }
    // The search by name must have found this very file, not another of the folder.
    if (fs::weakly_canonical(pqDB_getActiveFileDSNPath(), ec) != fs::weakly_canonical(path, ec)) {
        // Reached when the found DSN and the given path differ even after weakly_canonical, which
        // makes relative and absolute spellings of one file equal. The database is disconnected so
        // that nothing stays attached.
        std::string other = pqDB_getActiveFileDSNPath();
        pqDB_disconnectDatabase();
        if (error) *error = "'" + dsnPath + "' was not the File DSN attached ('" + other + "' was); nothing was attached";
        return PQLIB_ERROR;
    }
    return PQLIB_SUCCESS;
}

int ftmDBTool_storeDictionary(const std::string& dictPath, std::string* error) {
    CollectMessages messages;
    TableHolder t;
    std::string company;
    // The loader fills t.info and company; its own error text is passed up unchanged.
    if (fileTableJson_loadDictionary(dictPath, &t.info, &company, error) != PQLIB_SUCCESS) return PQLIB_ERROR;
    std::string why;
    // Collected messages take precedence over why, which is used only when the layer sent none.
    if (ftmDB_storeTable(t.info.features, &t.info, company, &why) != PQLIB_SUCCESS) {
        if (error) *error = "cannot store table '" + std::string(t.info.tableName) + "': " + messages.text(why);
        return PQLIB_ERROR;
    }
    return PQLIB_SUCCESS;
}

int ftmDBTool_list(std::string& out, std::string* error) {
    CollectMessages messages;
    PQLIB_LINKEDLISTNODE* list = featureTableInfo_createList();
    // A list that could not be made or read is destroyed before returning, and out is left
    // untouched.
    if (!list || ftmDBDiscipline_readFeatureTableList(list) != PQLIB_SUCCESS) {
        if (list) pqList_destroy(&list);
        if (error) *error = messages.text("cannot list the feature tables of the database");
        return PQLIB_ERROR;
    }
    out.clear();
    const int size = pqList_getSize(list);
    // List members are numbered from 1 to size inclusive; empty members are skipped, not treated
    // as the end.
    for (int i = 1; i <= size; ++i) {
        const auto* info = static_cast<const FEATURETABLE_INFO*>(pqList_getMemberByIndex(list, i));
        if (!info) continue;
        out += std::string(info->tableName) + ": " + std::to_string(info->recordCount) + " records, " + info->description +
               "\n";
    }
    pqList_destroy(&list);
    return PQLIB_SUCCESS;
}

int ftmDBTool_dump(const std::string& tableName, std::string& out, std::string* error) {
    CollectMessages messages;
    TableHolder t;
    std::string company;
    // The information row is read first; a table that is not there ends the call before any
    // features are loaded.
    if (ftmDBDiscipline_getSingleTableInfo(&t.info, tableName.c_str(), &company) != PQLIB_SUCCESS) {
        if (error) *error = messages.text("the database has no feature table '" + tableName + "'");
        return PQLIB_ERROR;
    }
    // The list is hung on t.info before loading, so TableHolder frees it on every later return.
    t.info.features = featureTable_createList(tableName.c_str());
    // Load errors arrive through boxes, so the history size is taken here for lastBox; collected
    // messages still take precedence when present.
    const size_t before = hostUi_history().size();
    if (!t.info.features || ftmDB_loadTable(t.info.features, 0, tableName.c_str()) != PQLIB_SUCCESS) {
        if (error) *error = messages.text(lastBox(before, "cannot read feature table '" + tableName + "'"));
        return PQLIB_ERROR;
    }
    featureTable_addListIds(t.info.features);
    // The dump's result and any error it reports become this call's result.
    return fileTableJson_dumpTable(&t.info, company, "feature table '" + tableName + "'", out, error);
}
