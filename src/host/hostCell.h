// Cells: cell libraries attached to a design file (a cell library is a design file whose models
// are the cells), finding a cell by name in them, building a cell element (type 2) from a
// library cell placed at an origin with a scale and a rotation, and finding shared-cell
// definitions (type 34) in a model.  This module owns the list of attached libraries; library
// files are opened read-only for the time of a call.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/hostElm.h"
#include "host/hostElmdscr.h"

struct HostDgnFile;
struct HostModelRef;

// Attaches a cell library by path (kept as written; relative to the design file's folder).
int hostCell_attachLibrary(HostDgnFile* file, const std::string& path, std::string* err);
int hostCell_detachLibrary(HostDgnFile* file, const std::string& path, std::string* err);
std::vector<std::string> hostCell_libraries(HostDgnFile* file);

struct HostCellDef {
    std::string library;  // resolved path of the library file
    std::string name;
    std::string description;
    bool is3d = false;
    std::vector<HostElmNode> elements;  // the cell's elements as in the library
    size_t componentCount = 0;          // records of the cell, nested components included
    std::map<uint32_t, std::string> levelNames;  // the library's level names by id
    // When the cell was last changed: the newest modification time of its elements
    // (milliseconds since 1970 UTC; 0 for a cell without elements).
    double modified = 0;
};

// The names of the cells of a library file.
int hostCell_list(const std::string& libraryPath, std::vector<std::string>& names, std::string* err);
// Reads a cell of one library file.
int hostCell_read(const std::string& libraryPath, const std::string& name, HostCellDef& out, std::string* err);
// Finds a cell (name without regard to case) in the libraries attached to the file, in order,
// then in the extra library paths given.  err says which libraries were searched.
int hostCell_find(HostDgnFile* file, const std::string& name, HostCellDef& out, std::string* err,
                  const std::vector<std::string>& extraLibraries = {});

// Builds a cell element from a library cell: its elements scaled, turned about z by rotation
// degrees and moved to origin, as components of a cell header carrying the name, origin, scale
// and rotation.  is3d says which kind of model the cell goes into.
int hostCell_buildInstance(const HostCellDef& def, const HostPoint& origin, const double scale[3], double rotation, bool is3d,
                           HostElmNode& out, std::string* err);

// Moves the levels of a placed cell (header and components) from the library's level ids to the
// ids of the levels of the same names in the target file.  A level the target does not have is
// an error naming it.
int hostCell_mapLevels(HostDgnFile* target, const HostCellDef& def, HostElmNode& cell, std::string* err);

// The file position of the shared-cell definition with this name in a model (0 when none).
uint32_t hostCell_findSharedDefinition(HostModelRef* model, const std::string& name);
