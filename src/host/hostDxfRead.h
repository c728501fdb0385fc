// Reading a DXF drawing (ASCII, R12 to R2018) into a design file of our own container: layers,
// colours (ByLayer, ByBlock, index, true colour), weights, line types, text styles, blocks and
// inserts as cells, attributes as tags, and the entities the element model holds.  An entity the
// model does not represent is counted and named in the report, never dropped in silence.
#pragma once

#include <map>
#include <string>

struct HostDgnFile;

// What a read met that the element model does not hold: entity name -> how many.
struct HostDxfReadReport {
    std::map<std::string, long> skipped;
};

// Reads the DXF file at `path` into `target` (a design file just created, empty, open for
// writing).  Returns HOST_SUCCESS, or an error with `err` naming the line and what is wrong.
int hostDxfRead_into(const std::string& path, HostDgnFile* target, HostDxfReadReport* report, std::string* err);
