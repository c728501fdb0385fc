/*
 * Gives the name tables one shared lookup that accepts either a name, case ignored, or a plain
 * number, built on a strict unsigned reader; the line-spacing names are one such table.
 */
#include "app/symbology/comSymbName.h"

#include <charconv>
#include <iterator>

#include "pqlib/pqStringMatch.h"

namespace {
const char* const kLineSpaceNames[] = {"Exact", "Automatic", "From Line Top", "At Least"};
}  // namespace

// Only spaces are trimmed. from_chars rejects signs, and overflow or trailing text also fail: " 12
// " gives 12, while "12a" and "4294967296" give false.
bool comSymbName_readUnsigned(std::string_view text, uint32_t& value) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return false;
    uint32_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    value = v;
    return true;
}

int comSymbName_indexOf(const char* const* names, size_t count, const char* text) {
    if (!text) return -1;
    for (size_t i = 0; i < count; ++i)
        if (pqStringMatch_cmpNoCase(names[i], text) == 0) return int(i);
    uint32_t v = 0;
    // Names are tried before numbers, and a number must be below count: with four names, "3" gives
    // 3 and "4" gives -1.
    if (comSymbName_readUnsigned(text, v) && v < count) return int(v);
    return -1;
}

const char* comSymbName_getLineSpaceNameFromType(int type) {
    return type >= 0 && type < 4 ? kLineSpaceNames[type] : "";
}

int comSymbName_getLineSpaceTypeFromName(const char* name) { return comSymbName_indexOf(kLineSpaceNames, std::size(kLineSpaceNames), name); }
