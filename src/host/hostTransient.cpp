/*
 * Keeps one process-wide list of transient elements. Each entry is a copy tied to its model and
 * gets a number counted from 1. Removing or clearing never lowers the counter, so numbers are not
 * reused. Adding checks the element's records first; removal goes by number and clearing by the
 * file a model belongs to.
 */
#include "host/hostTransient.h"

#include <algorithm>

#include "host/hostModel.h"
#include "host/hostStatus.h"

namespace {

struct Transients {
    int nextId = 1;
    std::vector<HostTransient> list;
};

Transients& transients() {
    static Transients t;
    return t;
}

}  // namespace

int hostTransient_add(HostModelRef* model, const HostElmDescr& element, int* id, std::string* err) {
    if (!model) {
        if (err) *err = "no model to show the transient element over";
        return HOST_ERROR;
    }
    std::vector<HostElmComponent> records;
    std::string why;
    if (hostElmdscr_records(element.bytes.data(), element.bytes.size(), records, &why) != HOST_SUCCESS || records.empty()) {
        if (err) *err = "the transient element is damaged: " + (why.empty() ? std::string("no records") : why);
        return HOST_ERROR;
    }
    HostTransient t;
    t.id = transients().nextId++;
    t.model = model;
    // The copy is tied to the given model and gets file position 0, since it is never written to a
    // file.
    t.element = element;
    t.element.model = model;
    t.element.filePos = 0;
    transients().list.push_back(std::move(t));
    if (id) *id = transients().list.back().id;
    return HOST_SUCCESS;
}

int hostTransient_remove(int id) {
    auto& l = transients().list;
    auto it = std::find_if(l.begin(), l.end(), [id](const HostTransient& t) { return t.id == id; });
    if (it == l.end()) return HOST_ERROR;
    l.erase(it);
    return HOST_SUCCESS;
}

const std::vector<HostTransient>& hostTransient_list() { return transients().list; }

void hostTransient_clear(HostDgnFile* file) {
    auto& l = transients().list;
    if (!file) {
        l.clear();
        return;
    }
    // Entries are matched by their model's file, so every model of a closing file loses its
    // transients at once.
    l.erase(std::remove_if(l.begin(), l.end(), [file](const HostTransient& t) { return hostModel_file(t.model) == file; }), l.end());
}
