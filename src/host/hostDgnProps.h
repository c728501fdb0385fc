// Header-level facts of a design file kept beside its header: whether the file is a cell
// library, and the decimal places of each model's working units (how many decimals lengths and
// scales of the model are shown with).  They are rows of the file's header_properties table
// (model 0 for the file itself); a file written before the table existed reads the defaults, and
// the table is created by the first write, so files of the same format version stay readable by
// every host of that version.  This module owns that table.
#pragma once

#include <string>

struct HostDgnFile;
struct HostModelRef;

constexpr int HOST_DECIMALS_DEFAULT = 4;
constexpr int HOST_DECIMALS_MAX = 8;

// Whether the file is marked as a cell library (false when never set).
bool hostDgnProps_isCellLibrary(HostDgnFile* file);
int hostDgnProps_setCellLibrary(HostDgnFile* file, bool isLibrary, std::string* err);

// The decimal places of a model's working units, 0 to 8 (HOST_DECIMALS_DEFAULT when never set).
int hostDgnProps_decimalPlaces(HostModelRef* model);
// Refuses a value outside 0-8 naming it; committed before the call returns.
int hostDgnProps_setDecimalPlaces(HostModelRef* model, int places, std::string* err);
