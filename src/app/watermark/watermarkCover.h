// What a seal covers besides the elements of its models: the stored record of each reference
// attachment, and the design file's tables that change how its elements look or measure (the
// model's units, the level table, the colour table, fonts, text, dimension and line styles).
// Each comes as one record of bytes, in a fixed order, ready to enter a checksum or the office
// signature.  The bytes are this program's own canonical form (numbers little-endian, doubles as
// their bit patterns, texts with their length), so equal tables give equal records on every
// machine and in every locale.  Nothing is kept between calls.
#pragma once

#include <cstdint>
#include <vector>

#include "host/hostRef.h"

struct HostModelRef;

// The record of one attachment: file as written, model, logical name, description, scale,
// origin (the offset), nest depth, display, and clipping polygon.
std::vector<uint8_t> watermarkCover_attachmentRecord(const HostRefInfo& info);

// The records of a model's file tables, in this order: the model's units and origin, each level
// (by id: name, number, code, description, symbology, display), the colour table, each font,
// each line style, each text style, each dimension style.
std::vector<std::vector<uint8_t>> watermarkCover_metadataRecords(HostModelRef* model);
