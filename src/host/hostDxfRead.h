// Reading a DXF drawing (ASCII, R12 to R2018) into a design file of our own container: layers,
// colours (ByLayer, ByBlock, index, true colour), weights, line types, text styles, blocks and
// inserts as cells, attributes as tags, and the entities the element model holds.  An entity the
// model does not represent is counted and named in the report, never dropped in silence.
// hostDxfRead.cpp reads the file's sections and tables and drives the read; hostDxfElm.cpp turns
// one entity into an element; hostDxfLex splits the text into groups; hostDxfText decodes texts.
#pragma once

#include <map>
#include <string>
#include <vector>

struct HostDgnFile;

// What a read met that the element model does not hold: entity name -> how many.
struct HostDxfReadReport {
    std::map<std::string, long> skipped;
    std::string version;        // "R12" ... "R2018", from $ACADVER
    long elements = 0;          // elements written (block definitions and paper space included)
    std::vector<std::string> notes;  // what was assumed or changed on the way, one sentence each
};

// Reads the DXF file at `path` into `target` (a design file just created, empty, open for
// writing).  Returns HOST_SUCCESS, or an error with `err` naming the line and what is wrong; on an
// error nothing is written to `target` (the writes are one transaction, rolled back).
int hostDxfRead_into(const std::string& path, HostDgnFile* target, HostDxfReadReport* report, std::string* err);
// The same from the text of a file; sourceName is the name used in messages.
int hostDxfRead_text(std::string text, const std::string& sourceName, HostDgnFile* target, HostDxfReadReport* report,
                     std::string* err);
// The report as lines for the user: "DXF R2018: 1234 elements", then each kind of entity left out
// with its count ("not represented: 3 RAY, 1 VIEWPORT"), then the notes.
std::vector<std::string> hostDxfRead_reportLines(const HostDxfReadReport& report);
