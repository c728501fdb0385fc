// One element of our model (with its components) encoded as DGN version 7 bytes: the element
// header, the display header, the data of the types the format and the model share, and the
// attribute linkages (the inverse of hostDgn7ReadElm).  What version 7 cannot hold is named in
// the problems list: a colour, weight or line style by level or by cell, an extended colour
// without an entry in the colour table, a level beyond 63, a custom line style, fill, patterns, a
// type without a version 7 layout.  The caller decides whether problems refuse the element.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/hostDgn7ReadElm.h"
#include "host/hostElmdscr.h"
#include "host/hostSymb.h"

struct HostDgn7WriteCtx {
    HostDgn7Units units;
    HostColourTable colours{};
    // Resolves a colour, weight or style by level: the level's own value (0 when unknown).
    struct LevelSymb {
        uint32_t colour = 0, weight = 0, style = 0;
    };
    std::vector<LevelSymb> levels;  // by level id, 0-63
};

// Encodes node (a top-level element when member is false) and appends it to out.  problems gets
// one text for each thing version 7 cannot hold, naming it; the bytes are then the nearest the
// format allows (symbology by level resolved to the level's, the rest left out).  HOST_ERROR
// only when the element cannot be encoded at all (a type without a layout, a coordinate beyond
// the format's range), with the reason in err; nothing is appended then.
int hostDgn7WriteElm_encode(const HostElmNode& node, const HostDgn7WriteCtx& ctx, bool member, std::vector<uint8_t>& out,
                            std::vector<std::string>& problems, std::string* err);
