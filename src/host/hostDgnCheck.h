// The health of a design file: what `kestraline dgn check` reports, and what `dgn info` and
// session opens warn about.  This module owns the list of checks: SQLite's own integrity check,
// the file header, every table of the schema (present and readable, its rows valid: level
// symbology, the 256 colour-table entries, style and definition texts, model units, names in
// UTF-8, reference scales, clips and nest depths), every element's row (its model, its level in
// the level table, the type, level and id it is indexed by against its own record, its deleted
// flag, ids unique among live elements), and every element of every model decoded with its
// components (their texts in UTF-8, their levels in the level table).  It changes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HostDgnFile;

// One thing found damaged: the model (empty for the file's tables), the element's file position
// (0 when not an element) and what is wrong.
struct HostDgnDamage {
    std::string model;
    uint32_t filePos = 0;
    std::string what;
};

// Every check.  Returns the number of damages found (0: healthy).
size_t hostDgnCheck_all(HostDgnFile* file, std::vector<HostDgnDamage>& out);
// The header and the tables only, without the elements (cheap enough for every open).
size_t hostDgnCheck_tables(HostDgnFile* file, std::vector<HostDgnDamage>& out);
// The elements whose deleted flag is neither 0 nor 1: every reader skips them as deleted, so a
// writer of the whole file (dump) says so instead of leaving them out in silence.
size_t hostDgnCheck_deletedFlags(HostDgnFile* file, std::vector<HostDgnDamage>& out);
// Every check but SQLite's own page-by-page integrity check (which reads every page of the file
// and costs more than checking it): what a check or a report runs before it trusts a file.
size_t hostDgnCheck_quick(HostDgnFile* file, std::vector<HostDgnDamage>& out);
// One line of the report: "'FILE', model 'M', file position N: what" (parts left out when absent).
std::string hostDgnCheck_text(HostDgnFile* file, const HostDgnDamage& damage);
