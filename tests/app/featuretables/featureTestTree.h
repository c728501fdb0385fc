// Small feature trees for the tests: tables and features built by name, and the order of
// names in a walk, so that each test states its tree and its expected shape in one line.
#pragma once

#include <cstring>
#include <string>

#include "app/featuretables/featureEdit.h"
#include "app/featuretables/featureTable.h"
#include "app/featuretables/featureTree.h"

namespace feattest {

// A feature named name (a group when group is set) linked into parent at its end.
inline PQLIB_SYMBOLOGYFEATURE* add(PQLIB_SYMBOLOGYFEATURE* parent, const char* name, bool group = false,
                                   uint32_t extraFlags = 0, int type = FEATURE_TYPE_LINEAR) {
    PQLIB_SYMBOLOGYDIALOG source{};
    source.featureType = type;
    pqString_setField(source.name, name);
    uint32_t flags = (group ? FEATURE_FLAG_GROUP : 0) | extraFlags;
    return feature_addNewUnderFeature(parent, &source, parent, flags);
}

// Names of the chain and all descendants in pre-order, children in brackets:
// "T(A B(C) D)".
inline std::string shape(const PQLIB_SYMBOLOGYFEATURE* list) {
    std::string out;
    for (const PQLIB_SYMBOLOGYFEATURE* f = list; f; f = f->next) {
        if (!out.empty()) out += ' ';
        out += f->symbology.name.str();
        if (f->firstChild) out += "(" + shape(f->firstChild) + ")";
    }
    return out;
}

// The ids in pre-order as "name=id/parentId ...".
inline std::string ids(const PQLIB_SYMBOLOGYFEATURE* list) {
    std::string out;
    for (const PQLIB_SYMBOLOGYFEATURE* f = list; f; f = f->next) {
        if (!out.empty()) out += ' ';
        out += std::string(f->symbology.name) + "=" + std::to_string(f->id) + "/" + std::to_string(f->parentId);
        if (f->firstChild) out += " " + ids(f->firstChild);
    }
    return out;
}

// Checks every link of the tree against its neighbours: next/previous agree, children point at
// their parent, a parent's firstChild has no previous.
inline bool linksConsistent(const PQLIB_SYMBOLOGYFEATURE* list, const PQLIB_SYMBOLOGYFEATURE* parent = nullptr) {
    if (list && list->previous) return false;
    for (const PQLIB_SYMBOLOGYFEATURE* f = list; f; f = f->next) {
        if (f->parent != parent) return false;
        if (f->next && f->next->previous != f) return false;
        if (f->firstChild && !linksConsistent(f->firstChild, f)) return false;
    }
    return true;
}

// Owns a forest for one test.
struct Forest {
    PQLIB_SYMBOLOGYFEATURE* head = nullptr;
    ~Forest() { featureTable_destroyList(&head); }
    PQLIB_SYMBOLOGYFEATURE* table(const char* name) {
        PQLIB_SYMBOLOGYFEATURE* root = featureTable_createList(name);
        if (!head)
            head = root;
        else
            feature_pasteChainByFeature(head, root, nullptr, 0, false);
        featureTable_addListIds(head);
        return root;
    }
    void number() { featureTable_addListIds(head); }
};

}  // namespace feattest
