// A small writer of DGN version 7 drawings for tests, written from the format's layout on its
// own (it shares no code with the host's reader or writer, so a fault in one is not hidden by the
// same fault in the other): the control block, elements of every type with their display
// header, linkages and members, the colour table, deleted elements and the end marker.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kltest {

using Bytes = std::vector<uint8_t>;

// Encodings.
void dgn7PutWord(Bytes& b, size_t at, uint16_t v);
void dgn7PutInt(Bytes& b, size_t at, int32_t v);    // high word first
void dgn7PutDouble(Bytes& b, size_t at, double v);  // VAX D-float
void dgn7AddWord(Bytes& b, uint16_t v);
void dgn7AddInt(Bytes& b, int32_t v);
void dgn7AddDouble(Bytes& b, double v);

struct Dgn7Elm {
    int type = 3, level = 1;
    bool complex = false, deleted = false;
    uint16_t graphicGroup = 0, properties = 0;
    int style = 0, weight = 0, colour = 0;
    int32_t lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};  // range, units of resolution
    Bytes data;      // from byte 36
    Bytes linkages;  // after the data
    bool display = true;  // false: no display header, data from byte 4
};
Bytes dgn7Build(const Dgn7Elm& e);

struct Dgn7Drawing {
    bool is3d = false;
    int32_t subPerMaster = 1000, uorPerSub = 10;
    double origin[3] = {-10000000, -10000000, 0};  // units of resolution
    std::string masterUnit = "m", subUnit = "mm";
    std::vector<Bytes> elements;  // after the control block
    size_t padding = 0;           // bytes after the end marker
    Bytes bytes() const;
};

// Elements of the common types (points in units of resolution, as stored).
Dgn7Elm dgn7Line(bool is3d, int level, int colour, const std::vector<std::vector<int32_t>>& pts);
Dgn7Elm dgn7Points(int type, bool is3d, int level, int colour, const std::vector<std::vector<int32_t>>& pts);
Dgn7Elm dgn7Text(bool is3d, int level, const std::string& latin1, int font, int just, int32_t lengthMult, int32_t heightMult,
                 int32_t rotation, const std::vector<int32_t>& origin);
Dgn7Elm dgn7Ellipse(bool is3d, int level, double primary, double secondary, int32_t rotation, const std::vector<double>& origin);
Dgn7Elm dgn7Arc(bool is3d, int level, int32_t start, uint32_t sweepSignMagnitude, double primary, double secondary,
                const std::vector<double>& origin);
// A complex header (12, 14, 7) for the given members; members get the complex bit.
Bytes dgn7Complex(int type, bool is3d, int level, const std::vector<Dgn7Elm>& members, const Bytes& extraData = {});
// A cell (2) named (Radix-50) with its members; linkagesInLength false writes the length without
// the header's own linkages (as one known writer does).
Bytes dgn7Cell(bool is3d, int level, const std::string& name, const std::vector<Bytes>& members, const Bytes& headerLinkages,
               bool linkagesInLength);
Bytes dgn7ColourTable(const std::vector<uint32_t>& rgb256);  // index 0-255 as 0xRRGGBB
// A user-data linkage (id, payload words) and a 4-word database linkage.
Bytes dgn7UserLinkage(uint16_t id, const std::vector<uint16_t>& payload);
Bytes dgn7DmrsLinkage(uint16_t entity, uint32_t mslink);

}  // namespace kltest
