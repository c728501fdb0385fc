#include "app/featuretables/db/ftmDBTool.h"

#include <filesystem>

#include "app/featuretables/db/ftmDB.h"
#include "app/featuretables/db/ftmDBDiscipline.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTableInfo.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/file/fileTableJson.h"
#include "host/hostUi.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqList.h"
#include "pqlib/pqStatus.h"

namespace fs = std::filesystem;

namespace {

std::string gCollected;

int collectMessage(const std::string& id, const std::string& text, PQDB_MessageKind kind) {
    (void)id;
    (void)kind;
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
    std::string text(const std::string& fallback) const { return gCollected.empty() ? fallback : gCollected; }
};

struct TableHolder {
    FEATURETABLE_INFO info{};
    ~TableHolder() {
        if (info.features) featureTable_destroyList(&info.features);
    }
};

// The last box the host showed (the storage layer tells the user through boxes), or fallback.
std::string lastBox(size_t before, const std::string& fallback) {
    const auto& history = hostUi_history();
    return history.size() > before ? history.back().text : fallback;
}

}  // namespace

int ftmDBTool_attach(const std::string& dsnPath, std::string* error) {
    CollectMessages messages;
    const fs::path path(dsnPath);
    if (!fs::is_regular_file(path)) {
        if (error) *error = "'" + dsnPath + "' is not a File DSN";
        return PQLIB_ERROR;
    }
    const std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
    if (pqDB_attachDatabase(path.stem().string(), folder) != PQLIB_SUCCESS) {
        if (error) *error = messages.text("cannot attach the database of '" + dsnPath + "'");
        return PQLIB_ERROR;
    }
    return PQLIB_SUCCESS;
}

int ftmDBTool_storeDictionary(const std::string& dictPath, std::string* error) {
    CollectMessages messages;
    TableHolder t;
    std::string company;
    if (fileTableJson_loadDictionary(dictPath, &t.info, &company, error) != PQLIB_SUCCESS) return PQLIB_ERROR;
    std::string why;
    if (ftmDB_storeTable(t.info.features, t.info.tableName, &why) != PQLIB_SUCCESS ||
        ftmDB_writeTableInfo(&t.info, company, &why) != PQLIB_SUCCESS) {
        if (error) *error = "cannot store table '" + std::string(t.info.tableName) + "': " + messages.text(why);
        return PQLIB_ERROR;
    }
    return PQLIB_SUCCESS;
}

int ftmDBTool_list(std::string& out, std::string* error) {
    CollectMessages messages;
    PQLIB_LINKEDLISTNODE* list = featureTableInfo_createList();
    if (!list || ftmDB_readFeatureTableList(list) != PQLIB_SUCCESS) {
        if (list) pqList_destroy(&list);
        if (error) *error = messages.text("cannot list the feature tables of the database");
        return PQLIB_ERROR;
    }
    out.clear();
    const int size = pqList_getSize(list);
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
    if (ftmDB_getSingleTableInfo(&t.info, tableName.c_str(), &company) != PQLIB_SUCCESS) {
        if (error) *error = messages.text("the database has no feature table '" + tableName + "'");
        return PQLIB_ERROR;
    }
    t.info.features = featureTable_createList(tableName.c_str());
    const size_t before = hostUi_history().size();
    if (!t.info.features || ftmDB_loadTable(t.info.features, 0, tableName.c_str()) != PQLIB_SUCCESS) {
        if (error) *error = messages.text(lastBox(before, "cannot read feature table '" + tableName + "'"));
        return PQLIB_ERROR;
    }
    featureTable_addListIds(t.info.features);
    return fileTableJson_dumpTable(&t.info, company, "feature table '" + tableName + "'", out, error);
}
