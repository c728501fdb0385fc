// The format of a drawing file, told from its first bytes and never from its name: our own
// container, DGN version 7, ASCII DXF, and the formats we recognise only to refuse them with a
// message that says what to do instead (a later DGN, held in a compound-document container;
// DWG; binary DXF).  Nothing is kept between calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum HostDrawingFormatKind {
    HOST_DRAWING_UNKNOWN = 0,   // none of the below (a JSON description, say)
    HOST_DRAWING_CONTAINER,     // our SQLite design file
    HOST_DRAWING_DGN7,          // DGN version 7: a type-9 control element of 766 words first
    HOST_DRAWING_DXF,           // ASCII DXF
    HOST_DRAWING_DGN_LATER,     // a compound-document file (a DGN of a later version)
    HOST_DRAWING_DWG,
    HOST_DRAWING_DXF_BINARY,
};

// The format of the bytes at the start of a file (the first 4096 are plenty).
HostDrawingFormatKind hostDrawingFormat_ofBytes(const uint8_t* bytes, size_t n);
// The format of the file at path; HOST_ERROR with "cannot read 'PATH': reason" when it cannot be
// read.
int hostDrawingFormat_ofFile(const std::string& path, HostDrawingFormatKind* out, std::string* err);
// A format's name for messages ("DGN version 7", "DXF", ...).
const char* hostDrawingFormat_name(HostDrawingFormatKind kind);
// Whether a drawing of this kind can be read; the ones recognised to be refused answer false.
bool hostDrawingFormat_isReadable(HostDrawingFormatKind kind);
// The message for a file of a kind that is refused:
//   'PATH' is a DGN drawing of a later version; Kestraline reads its own design files, DGN
//   version 7 and ASCII DXF: save the drawing as DGN version 7 or DXF from the CAD program and
//   open that
std::string hostDrawingFormat_refusal(const std::string& path, HostDrawingFormatKind kind);
