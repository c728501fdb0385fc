// The selection set of the session: elements (model and file position) the user has selected,
// in the order they were added.  This module owns the set; it holds no element data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct HostModelRef;

struct HostSelectEntry {
    HostModelRef* model = nullptr;
    uint32_t filePos = 0;
    bool operator==(const HostSelectEntry&) const = default;
};

// Adds an element; one already selected is not added twice.  HOST_ERROR for no model or position 0.
int hostSelect_add(HostModelRef* model, uint32_t filePos);
int hostSelect_remove(HostModelRef* model, uint32_t filePos);
bool hostSelect_contains(HostModelRef* model, uint32_t filePos);
void hostSelect_clear();
size_t hostSelect_count();
const std::vector<HostSelectEntry>& hostSelect_list();
