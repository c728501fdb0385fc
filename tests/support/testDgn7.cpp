/*
 * Builds DGN version 7 test drawings byte by byte. The word, int and double writers are the base
 * encodings, and dgn7Build lays out a Dgn7Elm's header, data and linkages. The element makers fill
 * data per type, and dgn7Complex and dgn7Cell put built members behind a header whose length word
 * covers them. Dgn7Drawing::bytes appends the elements to a 1536-byte control block and closes
 * them with an end marker.
 */
#include "support/testDgn7.h"

#include <cmath>
#include <cstring>

namespace kltest {

void dgn7PutWord(Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// The high word goes first, each word little-endian, so 0x12345678 becomes 34 12 78 56.
void dgn7PutInt(Bytes& b, size_t at, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    dgn7PutWord(b, at, static_cast<uint16_t>(u >> 16));
    dgn7PutWord(b, at + 2, static_cast<uint16_t>(u));
}
void dgn7PutDouble(Bytes& b, size_t at, double v) {
    uint64_t bits = 0;
    if (v != 0) {
        int x;
        double m = std::frexp(std::fabs(v), &x);  // v = m * 2^x, m in [0.5, 1): 0.1f in binary
        uint64_t mant = static_cast<uint64_t>(std::ldexp(m, 56));  // 56 bits, the top one hidden
        // The sign sits in bit 63, the exponent plus 128 in bits 55 to 62, then the 55 mantissa
        // bits below the hidden one; for 1.0, m is 0.5 and x is 1, so bits is 129 << 55 and the
        // first word written is 0x4080.
        bits = (v < 0 ? uint64_t{1} << 63 : 0) | (static_cast<uint64_t>(x + 128) << 55) | (mant & ((uint64_t{1} << 55) - 1));
    }
    for (int i = 0; i < 4; ++i) dgn7PutWord(b, at + 2 * static_cast<size_t>(i), static_cast<uint16_t>(bits >> (48 - 16 * i)));
}
void dgn7AddWord(Bytes& b, uint16_t v) {
    b.resize(b.size() + 2);
    dgn7PutWord(b, b.size() - 2, v);
}
void dgn7AddInt(Bytes& b, int32_t v) {
    b.resize(b.size() + 4);
    dgn7PutInt(b, b.size() - 4, v);
}
void dgn7AddDouble(Bytes& b, double v) {
    b.resize(b.size() + 8);
    dgn7PutDouble(b, b.size() - 8, v);
}

Bytes dgn7Build(const Dgn7Elm& e) {
    // A display element reserves 36 header bytes and a bare one 4, all zero until filled below.
    Bytes b(e.display ? 36 : 4, 0);
    b.insert(b.end(), e.data.begin(), e.data.end());
    if (b.size() % 2) b.push_back(0);
    size_t attr = b.size();
    b.insert(b.end(), e.linkages.begin(), e.linkages.end());
    b[0] = static_cast<uint8_t>(e.level | (e.complex ? 0x80 : 0));
    b[1] = static_cast<uint8_t>(e.type | (e.deleted ? 0x80 : 0));
    // The length word counts the words after the first two: a 2D display line of two points has 16
    // data bytes, 52 bytes in all, 26 words, stored as 24.
    dgn7PutWord(b, 2, static_cast<uint16_t>(b.size() / 2 - 2));
    if (e.display) {
        for (int i = 0; i < 3; ++i) {
            // Flipping the top bit stores each range value so that its unsigned order matches the
            // signed order: -1 becomes 0x7FFFFFFF and 0 becomes 0x80000000.
            dgn7PutInt(b, 4 + 4 * static_cast<size_t>(i), static_cast<int32_t>(static_cast<uint32_t>(e.lo[i]) ^ 0x80000000u));
            dgn7PutInt(b, 16 + 4 * static_cast<size_t>(i), static_cast<int32_t>(static_cast<uint32_t>(e.hi[i]) ^ 0x80000000u));
        }
        dgn7PutWord(b, 28, e.graphicGroup);
        // Word 30 counts the words from byte 32 up to the first linkage; for the line above it is
        // (52 - 32) / 2 = 10.
        dgn7PutWord(b, 30, static_cast<uint16_t>((attr - 32) / 2));
        dgn7PutWord(b, 32, static_cast<uint16_t>(e.properties | (e.linkages.empty() ? 0 : 0x0800)));
        b[34] = static_cast<uint8_t>((e.weight << 3) | e.style);
        b[35] = static_cast<uint8_t>(e.colour);
    }
    return b;
}

Bytes Dgn7Drawing::bytes() const {
    Bytes t(1536, 0);
    t[0] = is3d ? 0xC8 : 0x08;
    t[1] = 9;
    dgn7PutWord(t, 2, 766);
    dgn7PutInt(t, 1112, subPerMaster);
    dgn7PutInt(t, 1116, uorPerSub);
    for (size_t i = 0; i < 2 && i < masterUnit.size(); ++i) t[1120 + i] = static_cast<uint8_t>(masterUnit[i]);
    for (size_t i = 0; i < 2 && i < subUnit.size(); ++i) t[1122 + i] = static_cast<uint8_t>(subUnit[i]);
    t[1214] = is3d ? 0xF0 : 0x10;
    for (int i = 0; i < 3; ++i) dgn7PutDouble(t, 1240 + 8 * static_cast<size_t>(i), origin[i]);
    for (auto& e : elements) t.insert(t.end(), e.begin(), e.end());
    t.push_back(0xFF);
    t.push_back(0xFF);
    t.resize(t.size() + padding, 0);
    return t;
}

namespace {
// Grows e's range over point p, using at most three coordinates; first resets lo and hi to p, and
// a 2D point leaves the third axis untouched.
void extend(Dgn7Elm& e, const std::vector<int32_t>& p, bool first) {
    for (size_t i = 0; i < p.size() && i < 3; ++i) {
        if (first || p[i] < e.lo[i]) e.lo[i] = p[i];
        if (first || p[i] > e.hi[i]) e.hi[i] = p[i];
    }
}
}  // namespace

Dgn7Elm dgn7Points(int type, bool is3d, int level, int colour, const std::vector<std::vector<int32_t>>& pts) {
    Dgn7Elm e;
    e.type = type;
    e.level = level;
    e.colour = colour;
    // A type 3 element has no vertex count word; every other type given here starts with one.
    if (type != 3) dgn7AddWord(e.data, static_cast<uint16_t>(pts.size()));
    for (size_t i = 0; i < pts.size(); ++i) {
        extend(e, pts[i], i == 0);
        for (size_t k = 0; k < (is3d ? 3u : 2u); ++k) dgn7AddInt(e.data, k < pts[i].size() ? pts[i][k] : 0);
    }
    return e;
}

Dgn7Elm dgn7Line(bool is3d, int level, int colour, const std::vector<std::vector<int32_t>>& pts) {
    return dgn7Points(3, is3d, level, colour, pts);
}

Dgn7Elm dgn7Text(bool is3d, int level, const std::string& latin1, int font, int just, int32_t lengthMult, int32_t heightMult,
                 int32_t rotation, const std::vector<int32_t>& origin) {
    Dgn7Elm e;
    e.type = 17;
    e.level = level;
    e.data.push_back(static_cast<uint8_t>(font));
    e.data.push_back(static_cast<uint8_t>(just));
    dgn7AddInt(e.data, lengthMult);
    dgn7AddInt(e.data, heightMult);
    if (is3d) {
        // Rotation is in 1/360000 degree, so 32400000 is a 90-degree turn; 3D stores it as four
        // ints, the cos and -sin of half the angle about the third axis, scaled by 2147483647.
        double a = rotation / 360000.0 * 3.14159265358979323846 / 180.0;
        dgn7AddInt(e.data, static_cast<int32_t>(std::cos(a / 2) * 2147483647.0));
        dgn7AddInt(e.data, 0);
        dgn7AddInt(e.data, 0);
        dgn7AddInt(e.data, static_cast<int32_t>(-std::sin(a / 2) * 2147483647.0));
    } else {
        dgn7AddInt(e.data, rotation);
    }
    // origin must hold three values in 3D and two in 2D, since they are indexed without a check.
    for (size_t k = 0; k < (is3d ? 3u : 2u); ++k) dgn7AddInt(e.data, origin[k]);
    e.data.push_back(static_cast<uint8_t>(latin1.size()));
    e.data.push_back(0);
    e.data.insert(e.data.end(), latin1.begin(), latin1.end());
    extend(e, origin, true);
    return e;
}

Dgn7Elm dgn7Ellipse(bool is3d, int level, double primary, double secondary, int32_t rotation, const std::vector<double>& origin) {
    Dgn7Elm e;
    e.type = 15;
    e.level = level;
    dgn7AddDouble(e.data, primary);
    dgn7AddDouble(e.data, secondary);
    if (is3d) {
        // This is the same four-int form dgn7Text writes at zero rotation: cos 0 scaled is
        // 2147483647 and the rest are 0.
        dgn7AddInt(e.data, 2147483647);
        for (int i = 0; i < 3; ++i) dgn7AddInt(e.data, 0);
    } else {
        dgn7AddInt(e.data, rotation);
    }
    for (size_t k = 0; k < (is3d ? 3u : 2u); ++k) dgn7AddDouble(e.data, origin[k]);
    return e;
}

Dgn7Elm dgn7Arc(bool is3d, int level, int32_t start, uint32_t sweep, double primary, double secondary, const std::vector<double>& origin) {
    Dgn7Elm e;
    e.type = 16;
    e.level = level;
    dgn7AddInt(e.data, start);
    dgn7AddInt(e.data, static_cast<int32_t>(sweep));
    dgn7AddDouble(e.data, primary);
    dgn7AddDouble(e.data, secondary);
    if (is3d) {
        dgn7AddInt(e.data, 2147483647);
        for (int i = 0; i < 3; ++i) dgn7AddInt(e.data, 0);
    } else {
        dgn7AddInt(e.data, 0);
    }
    for (size_t k = 0; k < (is3d ? 3u : 2u); ++k) dgn7AddDouble(e.data, origin[k]);
    return e;
}

Bytes dgn7Complex(int type, bool is3d, int level, const std::vector<Dgn7Elm>& members, const Bytes& extraData) {
    (void)is3d;
    Bytes body;
    for (auto m : members) {
        m.complex = true;
        Bytes b = dgn7Build(m);
        body.insert(body.end(), b.begin(), b.end());
    }
    Dgn7Elm h;
    h.type = type;
    h.level = level;
    h.complex = true;
    dgn7AddWord(h.data, 0);
    dgn7AddWord(h.data, static_cast<uint16_t>(members.size()));
    h.data.insert(h.data.end(), extraData.begin(), extraData.end());
    Bytes hb = dgn7Build(h);
    // Counts the words after the header's first 38 bytes plus the members: a header with no extra
    // data or linkages is 40 bytes, so with 52 bytes of members it stores 20 - 19 + 26 = 27.
    dgn7PutWord(hb, 36, static_cast<uint16_t>(hb.size() / 2 - 19 + body.size() / 2));
    hb.insert(hb.end(), body.begin(), body.end());
    return hb;
}

Bytes dgn7Cell(bool is3d, int level, const std::string& name, const std::vector<Bytes>& members, const Bytes& headerLinkages,
               bool linkagesInLength) {
    static const char set[] = " ABCDEFGHIJKLMNOPQRSTUVWXYZ$.%0123456789";
    Dgn7Elm h;
    h.type = 2;
    h.level = level;
    dgn7AddWord(h.data, 0);
    // Every character of the padded name must appear in set, because its index there comes from
    // strchr.
    std::string n = name;
    n.resize(6, ' ');
    for (int w = 0; w < 2; ++w) {
        unsigned v = 0;
        // Each group of three is a base-40 number of set indices: "AB" padded becomes "AB    ",
        // whose first word is (1 * 40 + 2) * 40 + 0 = 1680 and whose second is 0.
        for (int k = 0; k < 3; ++k) v = v * 40 + static_cast<unsigned>(std::strchr(set, n[static_cast<size_t>(w * 3 + k)]) - set);
        dgn7AddWord(h.data, static_cast<uint16_t>(v));
    }
    dgn7AddWord(h.data, 1);
    for (int i = 0; i < 4; ++i) dgn7AddWord(h.data, 0);
    for (int i = 0; i < (is3d ? 6 : 4); ++i) dgn7AddInt(h.data, 0);
    // 214748 goes on the matrix diagonal, at indices 0 and 3 of four in 2D and 0, 4 and 8 of nine
    // in 3D.
    for (int i = 0; i < (is3d ? 9 : 4); ++i) dgn7AddInt(h.data, (is3d ? (i % 4 == 0) : (i == 0 || i == 3)) ? 214748 : 0);
    for (int i = 0; i < (is3d ? 3 : 2); ++i) dgn7AddInt(h.data, 0);
    h.linkages = headerLinkages;
    Bytes hb = dgn7Build(h);
    size_t body = 0;
    for (auto& m : members) body += m.size();
    size_t words = hb.size() / 2 - 19 + body / 2 - (linkagesInLength ? 0 : headerLinkages.size() / 2);
    dgn7PutWord(hb, 36, static_cast<uint16_t>(words));
    for (auto& m : members) {
        Bytes mm = m;
        // Setting the top bit of byte 0 marks each already built member as complex, so members
        // must not be empty.
        mm[0] |= 0x80;
        hb.insert(hb.end(), mm.begin(), mm.end());
    }
    return hb;
}

Bytes dgn7ColourTable(const std::vector<uint32_t>& rgb) {
    Dgn7Elm e;
    e.type = 5;
    e.level = 1;
    e.data.assign(806 - 36, 0);
    auto put = [&](size_t at, uint32_t v) {
        e.data[at - 36] = static_cast<uint8_t>(v >> 16);
        e.data[at - 35] = static_cast<uint8_t>(v >> 8);
        e.data[at - 34] = static_cast<uint8_t>(v);
    };
    put(38, rgb[255]);
    // Index 255 goes first, at offset 38, then indices 0 to 254 from 41; index 254 ends at byte
    // 805, the last of the 806, so rgb must hold 256 entries.
    for (size_t i = 0; i < 255; ++i) put(41 + 3 * i, rgb[i]);
    return dgn7Build(e);
}

Bytes dgn7UserLinkage(uint16_t id, const std::vector<uint16_t>& payload) {
    Bytes b;
    dgn7AddWord(b, static_cast<uint16_t>(0x1000 | (payload.size() + 1)));
    dgn7AddWord(b, id);
    for (uint16_t w : payload) dgn7AddWord(b, w);
    return b;
}

Bytes dgn7DmrsLinkage(uint16_t entity, uint32_t mslink) {
    Bytes b;
    dgn7AddWord(b, 0);
    dgn7AddWord(b, entity);
    // The mslink goes low word first, the reverse of dgn7PutInt.
    dgn7AddWord(b, static_cast<uint16_t>(mslink & 0xFFFF));
    dgn7AddWord(b, static_cast<uint16_t>(mslink >> 16));
    return b;
}

}  // namespace kltest
