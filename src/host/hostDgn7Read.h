// Reading a DGN version 7 drawing into a design file of our own container.  The drawing becomes
// one 2D or 3D design model (named "Default") with the drawing's units and resolution, levels 1-63
// (named from the level-name file, hostDgn7Levels, else "Level N"), the colour table the drawing implies (its own, or the format's default) and every
// element: those the element model lays out as their fields, the others as opaque records, and
// complex elements and cells with their members.  Coordinates stay in units of resolution, moved
// so that the global origin becomes 0.  What the model does not hold (the control block, the
// colour-table element, shared cells, tags, 3D surfaces and solids, deleted elements) is kept in
// the file's hostDgn7Source table with every element's bytes, so that writing the drawing back
// reproduces it.
//
// Bad input is refused with the byte offset and what is wrong; nothing is trusted from the file
// without checking it against the bytes at hand, and memory stays in proportion to the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "host/hostDgn7ReadElm.h"
#include "host/hostSymb.h"

struct HostDgnFile;

// The control block's facts: units, resolution, origin and whether the file is 3D.
struct HostDgn7Tcb {
    HostDgn7Units units;
    int32_t subPerMaster = 0;
    int32_t uorPerSub = 0;
    std::string masterUnit, subUnit;
};
constexpr size_t HOST_DGN7_TCB_BYTES = 1536;

// What a read found: elements in the model, elements kept aside by type name, deleted elements.
struct HostDgn7ReadReport {
    size_t elements = 0;
    size_t deleted = 0;
    bool ownColourTable = false;
    std::map<std::string, size_t> keptAside;
};

// Reads the control block at the start of a file's bytes.
int hostDgn7Read_controlBlock(const uint8_t* p, size_t n, HostDgn7Tcb& out, std::string* err);
// The format's colour table for files that have none.
HostColourTable hostDgn7Read_defaultColourTable();
// Reads the drawing at path into target (a design file just created, empty, open for writing).
// Errors: "'PATH': byte N: what is wrong".
int hostDgn7Read_into(const std::string& path, HostDgnFile* target, HostDgn7ReadReport* report, std::string* err);
// The same from bytes at hand; name is used in messages.
int hostDgn7Read_bytes(const uint8_t* p, size_t n, const std::string& name, HostDgnFile* target, HostDgn7ReadReport* report,
                       std::string* err);
