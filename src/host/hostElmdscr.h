// Element descriptors: an element with its components, as the application reads and writes it
// through the host.  A descriptor's bytes are the header record followed by its components
// (depth first), and are stored together under the header's file position.  This module owns
// reading by file position, rewriting in place, appending, deleting, finding an element by id,
// and building a descriptor from a tree of element fields.  Descriptors are plain values owned
// by the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/hostElm.h"

struct HostDgnFile;
struct HostModelRef;

struct HostElmDescr {
    std::vector<uint8_t> bytes;  // header record, then its components
    uint32_t filePos = 0;        // 0 until read from or written to a model
    HostModelRef* model = nullptr;
};

// One record inside a descriptor: where it starts, its size, how deep it is nested (0 for the
// header) and its type.
struct HostElmComponent {
    size_t offset = 0;
    size_t bytes = 0;
    int depth = 0;
    int type = 0;
};

// An element and its components as fields.
struct HostElmNode {
    HostElmInfo info;
    std::vector<HostElmNode> components;
};

// Checks a whole descriptor (every record, and that the components of each complex header fill
// exactly the words it announces) and lists its records in order.
int hostElmdscr_records(const uint8_t* bytes, size_t n, std::vector<HostElmComponent>& out, std::string* err);
// Builds the bytes of a descriptor from fields: sizes, component counts and words, ranges
// (a complex header's range is the union of its components'), component flags.
int hostElmdscr_build(const HostElmNode& node, std::vector<uint8_t>& out, std::string* err);
// Reads the fields of a whole descriptor.
int hostElmdscr_decode(const uint8_t* bytes, size_t n, HostElmNode& out, std::string* err);

// Takes a descriptor out of a larger element buffer (an element built in a fixed-size, zeroed
// work area): the header record and its components, as their sizes say.  HOST_ERROR when the
// buffer does not hold a whole, sound descriptor.
int hostElmdscr_fromBuffer(const uint8_t* buffer, size_t capacity, HostElmDescr& out, std::string* err);

// Reads the descriptor at a file position.  A deleted element or a position with no element is
// an error; a record that fails its checks is reported with the file, model and position.
int hostElmdscr_read(HostModelRef* model, uint32_t filePos, HostElmDescr& out, std::string* err);
// Reads one record of the descriptor at a file position: the one that starts at the byte offset
// given (0 is the header), with the components that follow it when it is complex.
int hostElmdscr_readComponent(HostModelRef* model, uint32_t filePos, size_t offset, std::vector<uint8_t>& out,
                              std::string* err);
// The writes below call the element-written callbacks; a write that one of them undoes again (a
// user who refused the change) returns HOST_ERROR, "the change was cancelled".
// Appends a descriptor at the next file position; sets descr.filePos and model.  The host gives
// every record a new element id and the present time.
int hostElmdscr_append(HostModelRef* model, HostElmDescr& descr, std::string* err);
// Rewrites the descriptor at a file position whatever its new size; the position and the
// header's element id stay, the modification time and the modified bit are set.
int hostElmdscr_rewrite(HostModelRef* model, uint32_t filePos, HostElmDescr& descr, std::string* err);
// Replaces one record of the descriptor at a file position (the one starting at the byte offset
// given, with its components when it is complex) by new bytes, and rewrites the descriptor in
// place as hostElmdscr_rewrite does.  Offset 0 replaces the whole element.
int hostElmdscr_rewriteComponent(HostModelRef* model, uint32_t filePos, size_t offset, const std::vector<uint8_t>& record,
                                 std::string* err);
// Marks the element deleted; scans skip it until the file is compressed.
int hostElmdscr_delete(HostModelRef* model, uint32_t filePos, std::string* err);

// The model and file position of the element (header) with this id; HOST_ERROR when none.
int hostElmdscr_findById(HostDgnFile* file, uint64_t elementId, HostModelRef** model, uint32_t* filePos);
// The last file position used in a model (0 when it has none).
uint32_t hostElmdscr_lastPosition(HostModelRef* model);
