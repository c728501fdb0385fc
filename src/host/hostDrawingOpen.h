// Drawings of other formats as design files: a DGN version 7 or DXF drawing read into a design
// file of our container, either as a file the user keeps (`dgn import`) or as the temporary file
// behind an opened drawing (hostDgn_open).  The format is told from the content
// (hostDrawingFormat); formats we recognise but do not read are refused with what to do instead.
#pragma once

#include <string>

#include "host/hostDrawingFormat.h"

// Reads the drawing at path, of the kind given (DGN version 7 or DXF), into a new design file at
// containerPath (which must not exist).  On failure nothing is left at containerPath.  summary
// gets one line on what was kept aside or skipped, empty when nothing was.
int hostDrawingOpen_readInto(const std::string& path, HostDrawingFormatKind kind, const std::string& containerPath,
                             std::string* summary, std::string* err);
// `dgn import` of a drawing: built under a temporary name beside outPath and renamed into place,
// so a drawing that cannot be read leaves nothing behind.  An existing outPath is refused unless
// replace is set.
int hostDrawingOpen_import(const std::string& path, HostDrawingFormatKind kind, const std::string& outPath, bool replace,
                           std::string* summary, std::string* err);
// A fresh path for the temporary design file of an opened drawing (in the system's temporary
// folder; nothing is created).  The first call of a process removes the temporary design files
// left there by processes that were killed with a drawing open.
std::string hostDrawingOpen_temporaryPath();
