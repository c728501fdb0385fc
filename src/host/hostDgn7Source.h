// What a design file read from a DGN version 7 drawing keeps of the drawing, so that writing it
// back changes only what the user changed: the drawing's elements in file order, each with its
// bytes as the drawing held them and, for those that became elements of a model, the digest of
// the record as it was first stored.  An element whose record still has that digest is written
// back with its own bytes; one that changed is encoded afresh.  Control elements and the elements kept aside
// (hostDgn7ReadElm_isKeptAside), deleted elements and the end of the file are kept here only.
// Stored in the design file, in a table of its own that only these calls use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct HostDgnFile;

struct HostDgn7SourceRow {
    uint32_t modelId = 0;  // 0: kept here only
    uint32_t filePos = 0;
    std::vector<uint8_t> original;  // the drawing's bytes (an element with its members)
    std::vector<uint8_t> imported;  // digest of the record as first stored (empty when kept here only)
};

// The digest of a stored record: two independent 64-bit hashes of its bytes (16 bytes), so that a
// changed record is never taken for the one read (a copy of every record would double the file).
std::vector<uint8_t> hostDgn7Source_digest(const std::vector<uint8_t>& record);

// Creates the table (inside the caller's write or batch).
int hostDgn7Source_create(HostDgnFile* file, std::string* err);
int hostDgn7Source_add(HostDgnFile* file, const HostDgn7SourceRow& row, std::string* err);
// Whether the file was read from a DGN version 7 drawing.
bool hostDgn7Source_exists(HostDgnFile* file);
// Calls fn for each row in file order; stops and returns HOST_ERROR when fn does.
int hostDgn7Source_each(HostDgnFile* file, const std::function<int(const HostDgn7SourceRow&)>& fn, std::string* err);
