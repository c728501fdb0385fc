// The state of one DXF read, shared by the two files of the reader (hostDxfRead.cpp: sections,
// tables, blocks and the driving loop; hostDxfElm.cpp: one entity into an element).  Every fault
// is thrown as Fail with "line N: ..." and caught at the entry point, which rolls the writes back.
// Only those two files include this header.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/hostDxfLex.h"
#include "host/hostDxfRead.h"
#include "host/hostDxfText.h"
#include "host/hostElmdscr.h"
#include "host/hostTag.h"

struct HostDgnFile;
struct HostModelRef;

namespace hostDxfRead {

struct Fail {
    std::string text;
};

// One entity or table record: its groups [begin, end) in the file's list, begin being its 0 group.
struct Rec {
    size_t begin = 0, end = 0;
};

// A block of the BLOCKS section: its elements relative to the base point, ready to be placed.
struct Block {
    std::string name;
    std::vector<HostElmNode> elements;
    bool special = false;   // a name that starts with '*': not a definition of its own
    bool layout = false;    // *Model_Space or *Paper_Space...: the content of a layout
};

// A tag read from an ATTRIB, attached once its instance is in the model.
struct Attr {
    std::string set, tag, value;
    bool displayed = true;
};

struct Ctx {
    const HostDxfGroups* g = nullptr;
    HostDgnFile* file = nullptr;
    HostDxfReadReport* report = nullptr;
    HostDxfDecoder dec;
    int acadVersion = 1009;  // the number of $ACADVER's "ACnnnn"
    double uor = 1000;       // units of resolution per drawing unit
    bool is3d = false;
    int lwDefault = 25;
    std::map<std::string, uint32_t> levels, lineStyles, textStyles, dimStyles, fonts;  // lowered names
    std::map<std::string, uint32_t> textStyleFonts;   // lowered text-style name -> font number
    std::map<std::string, std::string> styleByHandle; // text-style handle -> name
    std::map<std::string, Block> blocks;              // lowered names
    std::map<std::string, std::string> blockByHandle; // block-record handle -> block name
    std::map<std::string, std::string> layoutOfBlock; // lowered layout block name -> layout name
    std::map<std::string, std::vector<HostTagDef>> tagDefs;  // lowered block name -> its tags
    // Elements copied into cells so far and the most allowed: kept in blocks (memory) and written
    // with the entities (time).
    size_t copied = 0, copyBudget = 0, written = 0, writeBudget = 0;
    uint32_t nextLevel = 1;                   // id of the next level made
    std::vector<std::string> unlistedLayers;  // layers used but not in the LAYER table
    std::set<std::string> noted;              // the notes made so far, each once
    HostModelRef* model = nullptr;  // model space
    HostModelRef* sheet = nullptr;  // paper space, made when the first entity needs it

    std::string_view raw(size_t i) const { return g->value(g->groups[i]); }
    int code(size_t i) const { return g->groups[i].code; }
    uint32_t line(size_t i) const { return g->groups[i].line; }
    [[noreturn]] void fail(size_t i, const std::string& what) const;
    double num(size_t i) const;       // the value as a number, or Fail naming line and code
    int64_t integer(size_t i) const;  // the value as an integer, or Fail
    std::string text(size_t i);       // the value as UTF-8 with \U+ escapes decoded
    std::string utf8(size_t i);       // the value as UTF-8, escapes untouched
    void skip(const std::string& what, long n = 1) { report->skipped[what] += n; }
    void note(const std::string& s);
    // Level of a layer name; a layer the table does not list is made with the defaults.
    uint32_t level(const std::string& name);
    // Line style of a line-type name (BYLAYER, BYBLOCK, CONTINUOUS or a custom style).
    uint32_t lineStyle(const std::string& name);
    HostModelRef* sheetModel();
    // The name of the sheet for a layout block: its layout's name, else the fallback.
    std::string layoutName(const std::string& block, const std::string& fallback);
};

// The weight of a lineweight in hundredths of a millimetre (-1 ByLayer, -2 ByBlock, -3 default).
uint32_t weightOf(const Ctx& c, int64_t lw);
// The colour of an ACI number (0 ByBlock, 256 ByLayer).
uint32_t colourOf(int64_t aci);

// Turns the entity at `i` (and the VERTEX/ATTRIB/SEQEND records that belong to it) into elements
// appended to `out`; returns the index of the first group after it.  `inBlock` says whether the
// entity belongs to a block definition (tags cannot be attached there); tags of an INSERT go to
// `attrs`, one list per element added.
size_t convertEntity(Ctx& c, size_t i, size_t end, bool inBlock, std::vector<HostElmNode>& out,
                     std::vector<std::vector<Attr>>& attrs, bool* paper);
// Fills a cell header (name, origin, scale, rotation set) with the members of a block, placed.
// used and budget count the elements copied, so that blocks copied into one another stay bounded.
void placeBlock(Ctx& c, const Block& blk, HostElmNode& cell, size_t& used, size_t budget, size_t at);
// The index of the next 0 group after i (or end).
size_t nextRecord(const Ctx& c, size_t i, size_t end);

}  // namespace hostDxfRead
