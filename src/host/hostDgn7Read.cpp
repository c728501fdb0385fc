/*
 * Reads a DGN version 7 drawing into a design file in one batch. The control block gives units and
 * dimension, walk splits the bytes into elements, and a colour table in the drawing replaces the
 * default one. The colour table, 63 named levels, one model and a source table are then written.
 * Each top-level element is either decoded with its members by gather and appended to the model,
 * or kept aside as raw bytes. Every row of the source table holds original bytes, and any failure
 * once the batch has begun rolls it back.
 */
#include "host/hostDgn7Read.h"

#include <vector>

#include "host/hostDgn.h"
#include "host/hostDgn7Codec.h"
#include "host/hostDgn7Levels.h"
#include "host/hostDgn7Source.h"
#include "host/hostElmdscr.h"
#include "host/hostError.h"
#include "host/hostFile.h"
#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostStatus.h"

namespace {

// One element of the file as the walk finds it.
struct Item {
    // Byte offset and byte length of the element; the length comes from its word count.
    size_t off = 0, len = 0;
    // The type comes from the low seven bits of the second byte, the level from the low six bits
    // of the first.
    int type = 0, level = 0;
    // complexBit is bit 7 of the first byte and deleted is bit 7 of the second.
    bool complexBit = false, deleted = false;
};

// Complex members nested deeper than this are refused (the model's own limit is the same).
constexpr int kMaxDepth = 32;

// State shared by walk and gather while one drawing is read. err is the caller's message, and fail
// puts the drawing's name and a byte offset in front of it.
struct Reader {
    const uint8_t* p;
    size_t n;
    std::string name;
    std::vector<Item> items;
    HostDgn7Tcb tcb;
    std::string* err;
    int fail(size_t at, const std::string& what) const {
        return hostError_fail(err, name + ": byte " + std::to_string(at) + ": " + what);
    }
};

// Element types whose following elements can be their members; gather reads members only for
// these.
bool isComplexHeader(int type) { return type == 2 || type == 7 || type == 12 || type == 14 || type == 18 || type == 19; }

// Splits the file into elements up to the end-of-design marker.
int walk(Reader& r, size_t* end) {
    size_t pos = 0;
    while (true) {
        if (pos + 2 > r.n) return r.fail(pos, "the file ends without the end-of-design marker");
        // A word of 0xFFFF where a header would start ends the walk.
        if (hostDgn7Codec_word(r.p, pos) == 0xFFFF) break;
        // Four bytes are needed before the length word can be read.
        if (pos + 4 > r.n) return r.fail(pos, "the file ends inside an element header");
        Item it;
        it.off = pos;
        it.level = r.p[pos] & 0x3F;
        it.complexBit = (r.p[pos] & 0x80) != 0;
        it.type = r.p[pos + 1] & 0x7F;
        it.deleted = (r.p[pos + 1] & 0x80) != 0;
        // The length word counts the words after the first two: a value of 16 gives (16 + 2) * 2 =
        // 36 bytes.
        it.len = (static_cast<size_t>(hostDgn7Codec_word(r.p, pos + 2)) + 2) * 2;
        if (pos + it.len > r.n)
            return r.fail(pos, "element of type " + std::to_string(it.type) + " is " + std::to_string(it.len) +
                                   " bytes long, but the file ends after " + std::to_string(r.n - pos));
        // Checked here rather than when decoding: an element too short for its header most likely
        // has a wrong length, and what follows it would be read from the wrong place.
        if (!it.deleted && hostDgn7ReadElm_hasDisplayHeader(it.type) && it.len < 36)
            return r.fail(pos, "element of type " + std::to_string(it.type) + " is " + std::to_string(it.len) +
                                   " bytes long, shorter than its 36-byte header");
        // Deleted elements stay in items so that their bytes can be kept.
        r.items.push_back(it);
        pos += it.len;
    }
    *end = pos;
    return HOST_SUCCESS;
}

// One element decoded with its members, and the run of items they take.
struct Group {
    size_t first = 0, next = 0;  // items [first, next)
    HostElmNode node;
};

// The element at items[i] with its members; g.next is the item after the last member.
int gather(Reader& r, size_t i, int depth, Group& g) {
    // Depth is 0 at a top-level element, so members 33 levels down are refused.
    if (depth > kMaxDepth) return r.fail(r.items[i].off, "complex elements are nested deeper than " + std::to_string(kMaxDepth));
    const Item& h = r.items[i];
    g.first = i;
    if (hostDgn7ReadElm_decode(r.p + h.off, h.len, h.off, r.tcb.units, g.node.info, r.err) != HOST_SUCCESS) {
        // The decoder's message gets the drawing's name in front.
        if (r.err) *r.err = r.name + ": " + *r.err;
        return HOST_ERROR;
    }
    size_t j = i + 1;
    // A complex header shorter than 40 bytes has no member words and is taken without members.
    if (isComplexHeader(h.type) && h.len >= 40) {
        if (h.type == HOST_ELM_CELL) {
            // A cell gives only the words after its length word up to its last member; some
            // writers leave the header's own linkages out of it, so take every following member
            // that starts inside that span.
            size_t spanEnd = h.off + 38 + 2 * static_cast<size_t>(hostDgn7Codec_word(r.p, h.off + 36));
            // With 100 in the word at byte 36, members starting before byte off + 38 + 200 are
            // taken. An element not marked complex ends the cell early.
            while (j < r.items.size() && r.items[j].off < spanEnd && r.items[j].complexBit) {
                // Deleted members are skipped, not decoded, yet their bytes still lie within
                // [first, next).
                if (r.items[j].deleted) {
                    ++j;
                    continue;
                }
                Group m;
                if (gather(r, j, depth + 1, m) != HOST_SUCCESS) return HOST_ERROR;
                g.node.components.push_back(std::move(m.node));
                j = m.next;
            }
        } else {
            // The word at byte 38 counts members. Deleted complex elements between them are
            // skipped and not counted. Each member is gathered recursively, so its own members
            // follow it.
            size_t count = hostDgn7Codec_word(r.p, h.off + 38);
            for (size_t k = 0; k < count; ++k) {
                while (j < r.items.size() && r.items[j].deleted && r.items[j].complexBit) ++j;
                if (j >= r.items.size())
                    return r.fail(h.off, "complex element of type " + std::to_string(h.type) + " announces " + std::to_string(count) +
                                             " members, but the drawing ends after " + std::to_string(k));
                if (!r.items[j].complexBit)
                    return r.fail(h.off, "complex element of type " + std::to_string(h.type) + " announces " + std::to_string(count) +
                                             " members, but the element at byte " + std::to_string(r.items[j].off) +
                                             " after its " + std::to_string(k) + " is none");
                Group m;
                if (gather(r, j, depth + 1, m) != HOST_SUCCESS) return HOST_ERROR;
                g.node.components.push_back(std::move(m.node));
                j = m.next;
            }
        }
    }
    g.next = j;
    return HOST_SUCCESS;
}

// A unit name is two bytes with trailing NULs and blanks dropped: 'FT' stays 'FT', and 'M'
// followed by a NUL gives 'M'.
std::string unitName(const uint8_t* p) {
    size_t len = 2;
    while (len > 0 && (p[len - 1] == 0 || p[len - 1] == ' ')) --len;
    if (len == 1 && p[0] == 0) len = 0;
    std::string s = hostDgn7Codec_latin1(p, len);
    return s;
}

int readColourTable(Reader& r, const Item& it, HostColourTable& table) {
    // 806 = 41 + 255 * 3 bytes. Entry 255 comes from bytes 38-40 and entries 0-254 from byte 41
    // on, three bytes each.
    if (it.len < 41 + 255 * 3) return r.fail(it.off, "colour table of " + std::to_string(it.len) + " bytes is shorter than 806");
    const uint8_t* c = r.p + it.off;
    table[255] = {c[38], c[39], c[40]};
    for (size_t i = 0; i < 255; ++i) table[i] = {c[41 + 3 * i], c[42 + 3 * i], c[43 + 3 * i]};
    return HOST_SUCCESS;
}

// Names the kinds of kept-aside element for the report's counts. A type 5 element on level 1 is
// the colour table, as the caller of readColourTable treats it.
std::string asideName(int type, int level) {
    switch (type) {
        case 5: return level == 1 ? "colour table" : "group data";
        case 8: return "digitizer setup";
        case 9: return "control block";
        case 10: return "level symbology";
        case 18: return "3D surface";
        case 19: return "3D solid";
        case 34: return "shared-cell definition";
        case 35: return "shared cell";
        case 37: return "tag";
        default: return "element type " + std::to_string(type);
    }
}

}  // namespace

HostColourTable hostDgn7Read_defaultColourTable() {
    static const uint32_t first[15] = {0xffffff, 0x0000ff, 0x00ff00, 0xff0000, 0xffff00, 0xff00ff, 0xff7f00, 0x00ffff,
                                       0x404040, 0xc0c0c0, 0xfe0060, 0xa0e000, 0x00fea0, 0x8000a0, 0xb0b0b0};
    HostColourTable t{};
    auto rgb = [](uint32_t v) { return HostRgb{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}; };
    for (int i = 0; i < 15; ++i) t[static_cast<size_t>(i)] = rgb(first[i]);
    // From 15 on, runs of 16 share one intensity, falling by 15 a run: cyan, white, blue, green,
    // red, yellow, magenta, orange, twice.
    for (int i = 15; i < 254; ++i) {
        // pos = k % 8 runs through the eight hues twice in each run of 16, and j steps once a run.
        // Index 15 gives {0, 240, 240} and index 31 gives {0, 225, 225]. Index 253 (j = 14) gives
        // v = 30 and o = 52, so no value drops below zero.
        int k = i - 15, j = k / 16, pos = k % 8;
        uint8_t v = static_cast<uint8_t>(240 - 15 * j), o = static_cast<uint8_t>(122 - 5 * j);
        HostRgb c[8] = {{0, v, v}, {v, v, v}, {0, 0, v}, {0, v, 0}, {v, 0, 0}, {v, v, 0}, {v, 0, v}, {v, o, 0}};
        t[static_cast<size_t>(i)] = c[pos];
    }
    // The loop stops at 253, so entries 254 and 255 are set on their own.
    t[254] = rgb(0xc0c0c0);
    t[255] = rgb(0x1c0064);
    return t;
}

int hostDgn7Read_controlBlock(const uint8_t* p, size_t n, HostDgn7Tcb& out, std::string* err) {
    // The length word 766 gives (766 + 2) * 2 = 1536 bytes.
    if (n < HOST_DGN7_TCB_BYTES || (p[1] & 0x7F) != 9 || hostDgn7Codec_word(p, 2) != 766)
        return hostError_fail(err, "byte 0: the drawing does not begin with a control block of 1536 bytes");
    out = HostDgn7Tcb{};
    out.subPerMaster = hostDgn7Codec_int32(p, 1112);
    out.uorPerSub = hostDgn7Codec_int32(p, 1116);
    // Both factors must be positive; they are multiplied into units of resolution per master unit
    // for the model.
    if (out.subPerMaster <= 0) return hostError_fail(err, "byte 1112: sub-units per master unit is " + std::to_string(out.subPerMaster) + ", not a positive number");
    if (out.uorPerSub <= 0) return hostError_fail(err, "byte 1116: units of resolution per sub-unit is " + std::to_string(out.uorPerSub) + ", not a positive number");
    out.masterUnit = unitName(p + 1120);
    out.subUnit = unitName(p + 1122);
    // Bit 0x40 of byte 1214 marks a 3D drawing; a 2D drawing's third origin coordinate is forced
    // to 0.
    out.units.is3d = (p[1214] & 0x40) != 0;
    for (int i = 0; i < 3; ++i) out.units.origin[i] = hostDgn7Codec_dfloat(p, 1240 + 8 * static_cast<size_t>(i));
    if (!out.units.is3d) out.units.origin[2] = 0;
    return HOST_SUCCESS;
}

int hostDgn7Read_bytes(const uint8_t* p, size_t n, const std::string& name, HostDgnFile* target, HostDgn7ReadReport* report,
                       std::string* err) {
    Reader r{p, n, "'" + name + "'", {}, {}, err};
    HostDgn7ReadReport local;
    // A null report is allowed, and the counts then go to a local copy; either way the report
    // starts empty.
    HostDgn7ReadReport& rep = report ? *report : local;
    rep = HostDgn7ReadReport{};
    std::string why;
    if (hostDgn7Read_controlBlock(p, n, r.tcb, &why) != HOST_SUCCESS) return hostError_fail(err, r.name + ": " + why);
    size_t end = 0;
    if (walk(r, &end) != HOST_SUCCESS) return HOST_ERROR;

    // Colour tables are read before the batch begins; with more than one in the drawing, the last
    // wins.
    HostColourTable table = hostDgn7Read_defaultColourTable();
    for (const Item& it : r.items)
        if (!it.deleted && it.type == 5 && it.level == 1) {
            if (readColourTable(r, it, table) != HOST_SUCCESS) return HOST_ERROR;
            rep.ownColourTable = true;
        }

    HostDgn7LevelNames levelNames;
    // The level names are read before the batch, so a bad level-name file leaves target unchanged.
    if (hostDgn7Levels_configured(&levelNames, &why) != HOST_SUCCESS) return hostError_fail(err, r.name + ": " + why);
    if (hostDgn_batchBegin(target, &why) != HOST_SUCCESS) return hostError_fail(err, why);
    auto failed = [&](const std::string& text) {
        hostDgn_batchRollback(target);
        return hostError_fail(err, text);
    };
    if (hostSymb_setColourTable(target, table, &why) != HOST_SUCCESS) return failed(why);
    // All 63 levels are created, whether the file names them or not.
    for (uint32_t l = 1; l <= 63; ++l) {
        HostLevelInfo level;
        level.id = l;
        level.name = hostDgn7Levels_nameOf(levelNames, l);
        if (hostLevel_create(target, level, &why) != HOST_SUCCESS) return failed(why);
    }
    HostModelInfo m;
    m.name = "Default";
    m.is3d = r.tcb.units.is3d;
    m.subPerMaster = r.tcb.subPerMaster;
    // The product is taken in double, so two large int32 factors cannot overflow: 10 sub-units of
    // 1000 units each give 10000.
    m.uorPerMaster = static_cast<double>(r.tcb.subPerMaster) * r.tcb.uorPerSub;
    m.masterUnit = r.tcb.masterUnit;
    m.subUnit = r.tcb.subUnit;
    if (hostModel_create(target, m, &why) != HOST_SUCCESS) return failed(why);
    HostModelRef* model = hostModel_get(target, m.id);
    if (hostDgn7Source_create(target, &why) != HOST_SUCCESS) return failed(why);

    HostDgn7SourceRow row;
    // Stores raw bytes that produced no model element, with model 0, position 0 and no digest. The
    // span runs to the next item's offset, or to the end-of-design marker after the last item.
    auto keep = [&](size_t first, size_t next) {
        row.modelId = 0;
        row.filePos = 0;
        size_t from = r.items[first].off, to = next < r.items.size() ? r.items[next].off : end;
        row.original.assign(p + from, p + to);
        row.imported.clear();
        return hostDgn7Source_add(target, row, &why);
    };
    for (size_t i = 0; i < r.items.size();) {
        const Item& it = r.items[i];
        // A deleted element is counted and kept as a row of its own, never decoded.
        if (it.deleted) {
            ++rep.deleted;
            if (keep(i, i + 1) != HOST_SUCCESS) return failed(why);
            ++i;
            continue;
        }
        // Item 0 is the control block, since the block check demands one at byte 0. It and the
        // kinds hostDgn7ReadElm_isKeptAside names are kept aside. Types 18 and 19 are gathered
        // only to learn where their members end, so each forms one kept row with its members.
        if (i == 0 || hostDgn7ReadElm_isKeptAside(it.type, it.level) || it.type == 18 || it.type == 19) {
            // Kept whole with its members, when it has any.
            size_t next = i + 1;
            if (it.type == 18 || it.type == 19) {
                Group g;
                // gather has already set *err, so only the rollback is left to do.
                if (gather(r, i, 0, g) != HOST_SUCCESS) {
                    hostDgn_batchRollback(target);
                    return HOST_ERROR;
                }
                next = g.next;
            }
            ++rep.keptAside[asideName(it.type, it.level)];
            if (keep(i, next) != HOST_SUCCESS) return failed(why);
            i = next;
            continue;
        }
        Group g;
        if (gather(r, i, 0, g) != HOST_SUCCESS) {
            hostDgn_batchRollback(target);
            return HOST_ERROR;
        }
        HostElmDescr d;
        // The decoded tree becomes element bytes that are appended to the model; a failure names
        // the element's byte offset.
        if (hostElmdscr_build(g.node, d.bytes, &why) != HOST_SUCCESS || hostElmdscr_append(model, d, &why) != HOST_SUCCESS)
            return failed(r.name + ": byte " + std::to_string(it.off) + ": " + why);
        // The row ties the model position the append returned to the original bytes of the element
        // and all its members, and to a digest of the bytes as appended.
        row.modelId = m.id;
        row.filePos = d.filePos;
        size_t to = g.next < r.items.size() ? r.items[g.next].off : end;
        row.original.assign(p + it.off, p + to);
        row.imported = hostDgn7Source_digest(d.bytes);
        if (hostDgn7Source_add(target, row, &why) != HOST_SUCCESS) return failed(why);
        ++rep.elements;
        // Moves past the members, which were taken into this element.
        i = g.next;
    }
    // The end-of-design marker and whatever follows it (padding to a block).
    row.modelId = 0;
    row.filePos = 0;
    // With this row, the rows in order cover every byte of the drawing, from the control block to
    // the end.
    row.original.assign(p + end, p + n);
    row.imported.clear();
    if (hostDgn7Source_add(target, row, &why) != HOST_SUCCESS) return failed(why);
    // Nothing is durable until this commit, and a failed commit is still rolled back.
    if (hostDgn_batchCommit(target, &why) != HOST_SUCCESS) return failed(why);
    return HOST_SUCCESS;
}

int hostDgn7Read_into(const std::string& path, HostDgnFile* target, HostDgn7ReadReport* report, std::string* err) {
    std::string bytes;
    // The whole file is read into memory, and its path names the drawing in messages.
    if (hostFile_read(path, &bytes, err) != HOST_SUCCESS) return HOST_ERROR;
    return hostDgn7Read_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), path, target, report, err);
}
