// Models of a design file (design or sheet, 2D or 3D, their units and annotation scale) and the
// model references through which the application reaches them: a file's own models and the
// models seen through reference attachments.  This module owns the models table and the
// session's active model.  HostModelRef records are owned by their file and live until it closes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/hostElm.h"

struct HostDgnFile;
struct HostModelRef;

enum HostModelKind { HOST_MODEL_DESIGN = 0, HOST_MODEL_SHEET = 1 };

// Model change types given to the model-changed callbacks.
constexpr int HOST_MODEL_CHANGE_ACTIVE = 5;       // the active model changed
constexpr int HOST_MODEL_CHANGE_PROPERTIES = 17;  // units or annotation scale changed

struct HostModelInfo {
    uint32_t id = 0;
    std::string name;
    std::string description;
    int kind = HOST_MODEL_DESIGN;
    bool is3d = false;
    double uorPerMaster = 1000;  // units of resolution per master unit
    std::string masterUnit = "m";
    std::string subUnit = "mm";
    double subPerMaster = 1000;
    HostPoint globalOrigin;
    double annotationScale = 1;
    bool annotationScaleOn = false;
};

// Creates a model; its id is set in info.  The name must be new and not empty.
int hostModel_create(HostDgnFile* file, HostModelInfo& info, std::string* err);
// Changes a model's description, units, origin and annotation scale (not its id or 2D/3D).
int hostModel_update(HostModelRef* model, const HostModelInfo& info, std::string* err);

// The models of a file in id order.
std::vector<HostModelInfo> hostModel_list(HostDgnFile* file);
// The model reference of one of the file's own models; null when there is no such model.
HostModelRef* hostModel_get(HostDgnFile* file, uint32_t modelId);
HostModelRef* hostModel_find(HostDgnFile* file, const std::string& name);  // name without regard to case

const HostModelInfo& hostModel_info(const HostModelRef* model);
HostDgnFile* hostModel_file(const HostModelRef* model);
bool hostModel_is3d(const HostModelRef* model);
// "file.kdgn, Model": the file name and the model name, as the application shows a model.
std::string hostModel_displayName(const HostModelRef* model);
// Whether the model is seen through a reference attachment, and which.
uint32_t hostModel_attachmentId(const HostModelRef* model);
HostModelRef* hostModel_parent(const HostModelRef* model);

// The session's active model (null when no design file is open).
HostModelRef* hostModel_getActive();
// Makes a model active and calls the model-changed callbacks with HOST_MODEL_CHANGE_ACTIVE.
int hostModel_setActive(HostModelRef* model);
