/*
 * Keeps the session's selection in one function-local static vector of (model, file position)
 * pairs that every call shares. Each operation finds an entry by a linear search, so add, remove
 * and contains take time in proportion to the selection's size.
 */
#include "host/hostSelect.h"

#include <algorithm>

#include "host/hostStatus.h"

namespace {
std::vector<HostSelectEntry>& selection() {
    static std::vector<HostSelectEntry> s;
    return s;
}
}  // namespace

int hostSelect_add(HostModelRef* model, uint32_t filePos) {
    if (!model || filePos == 0) return HOST_ERROR;
    // The search before the push refuses duplicates, so the order is that of first addition.
    if (!hostSelect_contains(model, filePos)) selection().push_back({model, filePos});
    return HOST_SUCCESS;
}

int hostSelect_remove(HostModelRef* model, uint32_t filePos) {
    auto& s = selection();
    auto it = std::find(s.begin(), s.end(), HostSelectEntry{model, filePos});
    if (it == s.end()) return HOST_ERROR;
    s.erase(it);
    return HOST_SUCCESS;
}

bool hostSelect_contains(HostModelRef* model, uint32_t filePos) {
    auto& s = selection();
    return std::find(s.begin(), s.end(), HostSelectEntry{model, filePos}) != s.end();
}

void hostSelect_clear() { selection().clear(); }
size_t hostSelect_count() { return selection().size(); }
const std::vector<HostSelectEntry>& hostSelect_list() { return selection(); }
