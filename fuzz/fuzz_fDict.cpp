// Fuzz target: the dictionary-file reader.  Any bytes are loaded as a dictionary file into an
// empty table; a refusal must leave that table as it was, and a table
// that loads must be written again and load back with the same number of features.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTableInfo.h"
#include "app/featuretables/featureTree.h"
#include "app/featuretables/file/fDict.h"
#include "app/log/mainMode.h"
#include "fuzzScratch.h"
#include "host/hostUi.h"
#include "pqlib/pqStatus.h"

namespace {
size_t countFeatures(const PQLIB_SYMBOLOGYFEATURE* f) {
    size_t n = 0;
    for (; f; f = f->next) n += 1 + countFeatures(f->firstChild);
    return n;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzScratch_path(".dict");
    static const std::string again = fuzzScratch_path("-again.dict");
    static bool once = [] {
        mainMode_setGraphics(false);
        return true;
    }();
    (void)once;
    hostUi_reset();
    fuzzScratch_write(path, data, size);

    PQLIB_SYMBOLOGYFEATURE* root = featureTable_createList("Fuzz");
    size_t before = countFeatures(root);
    if (fDict_loadDictionary(root, 0, path) != PQLIB_SUCCESS) {
        if (countFeatures(root) != before) std::abort();
        featureTable_destroyList(&root);
        return 0;
    }
    // Header fields read without the rows must not fail on a file that loads.
    FEATURETABLE_INFO info{};
    if (fDict_getSingleFileInfo(path, &info) != PQLIB_SUCCESS) std::abort();
    info.features = root;
    if (fDict_saveDictionary(&info, again, "Fuzz", FDICT_FORMAT_VERSION) == PQLIB_SUCCESS) {
        PQLIB_SYMBOLOGYFEATURE* reread = featureTable_createList("Again");
        if (fDict_loadDictionary(reread, 0, again) != PQLIB_SUCCESS) std::abort();
        if (countFeatures(reread) != countFeatures(root)) std::abort();
        featureTable_destroyList(&reread);
    }
    info.features = nullptr;
    featureTable_destroyList(&root);
    hostUi_reset();
    return 0;
}
