// Reference attachments: other design files (a model of each) attached to a model, with their
// logical name, scale, nest depth, display flag, clipping polygon and slot.  This module owns
// the attachment table and the enumeration of a model's references, nested to each
// attachment's depth, with the referenced files opened read-only.  A referenced file that is
// missing or cannot be opened is reported in its entry; it does not stop the enumeration.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/hostElm.h"

struct HostDgnFile;
struct HostModelRef;

struct HostRefInfo {
    uint32_t id = 0;    // set on attach
    uint32_t slot = 0;  // 0 on attach: the next free slot of the model
    std::string file;   // as written; relative paths are relative to the attaching file's folder
    std::string modelName;  // "" for the referenced file's first model
    std::string logicalName;
    std::string description;
    double scale = 1;
    int nestDepth = 0;  // how many levels of the referenced model's own references are seen
    bool displayed = true;
    std::vector<HostPoint> clip;  // clipping polygon in the referenced model's own coordinates;
                                  // empty when not clipped
    HostPoint origin;
};

int hostRef_attach(HostModelRef* parent, HostRefInfo& info, std::string* err);
int hostRef_detach(HostModelRef* parent, uint32_t attachmentId, std::string* err);
// Changes an attachment (found by info.id) and calls the reference-modified callbacks.
int hostRef_modify(HostModelRef* parent, const HostRefInfo& info, std::string* err);
// The attachments made directly to a model, in slot order.
std::vector<HostRefInfo> hostRef_list(HostModelRef* parent);
int hostRef_get(HostModelRef* parent, uint32_t attachmentId, HostRefInfo& out);

struct HostRefEntry {
    HostRefInfo info;
    int depth = 1;                     // 1 for a direct attachment
    HostModelRef* parent = nullptr;    // the model it is attached to
    HostModelRef* model = nullptr;     // the referenced model; null when it could not be had
    std::string path;                  // the resolved file path
    double effectiveScale = 1;         // product of the scales down the chain
    std::string problem;               // why model is null
};

// The references of a model, depth first in slot order, nested as far as each attachment's
// nest depth allows (maxDepth < 0: no further limit).  A file that refers back to one above it
// is reported, not followed.
std::vector<HostRefEntry> hostRef_enumerate(HostModelRef* root, int maxDepth = -1);
// The path of an attachment's file as seen from the attaching file ("\" taken as "/").
std::string hostRef_resolvePath(const std::string& attachingFile, const std::string& file);
