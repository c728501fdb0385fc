// Writing a design file as a DGN version 7 drawing.  A design file read from a drawing
// (hostDgn7Source) is written back element by element in the drawing's order: an element nobody
// changed with the drawing's own bytes, so a drawing read and written without change is
// byte-identical; a changed element encoded afresh; new elements at the end; deleted ones left
// out.  Any other design file is written from its first model with a control block of its units.
//
// What version 7 cannot hold (a second model, references, level names, symbology by level,
// extended colours without a colour-table entry, types without a version 7 layout, fill ...) is
// refused with a message naming it, unless force is set: then what fits is written and every
// thing left out or changed is listed in the report.  The file is replaced atomically.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct HostDgnFile;

struct HostDgn7WriteReport {
    std::vector<std::string> leftOut;  // what the drawing does not hold, one text each
    size_t unchanged = 0;              // elements written with the drawing's own bytes
    size_t encoded = 0;                // elements encoded afresh
};

// The drawing's bytes.  Without force, anything version 7 cannot hold makes it HOST_ERROR with
// "'FILE' cannot be written as DGN version 7: <what>; ... (--force writes what fits and lists what
// was left out)".
int hostDgn7Write_bytes(HostDgnFile* file, bool force, std::vector<uint8_t>& out, HostDgn7WriteReport* report, std::string* err);
// The same, written to path through hostFile_replace (the old file or the whole new one).
int hostDgn7Write_file(HostDgnFile* file, const std::string& path, bool force, HostDgn7WriteReport* report, std::string* err);
