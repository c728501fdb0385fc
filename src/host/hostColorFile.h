// Colour-table files: exactly 768 bytes, the 256 entries of the colour table in index order,
// each red, green, blue.  This module reads and writes them and attaches one to a model (its
// design file's colour table is replaced, which calls the colour-table-changed callbacks).
// Nothing is kept between calls.
//
// Errors name the file:
//   cannot read colour table 'PATH': no such file | it cannot be read
//   'PATH' is not a colour table: it has N bytes, a colour table has 768
#pragma once

#include <string>

#include "host/hostSymb.h"

struct HostModelRef;

constexpr size_t HOST_COLOURFILE_BYTES = 768;

int hostColorFile_read(const std::string& path, HostColourTable& out, std::string* err);
// Writes the table whole or not at all (hostFile_replace).
int hostColorFile_write(const std::string& path, const HostColourTable& table, std::string* err);
// Reads the file and makes it the colour table of the model's design file.  Nothing changes
// when the file cannot be read or the design file cannot be written.
int hostColorFile_attach(HostModelRef* model, const std::string& path, std::string* err);
