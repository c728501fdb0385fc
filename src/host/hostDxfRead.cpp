/*
 * Converts the groups of an ASCII DXF drawing into a design file and a report of what was read.
 * readGroups opens a batch on the target, runs readDrawing, and commits; any Fail, memory error or
 * other exception instead rolls the batch back and empties the report. readDrawing splits the
 * groups into checked sections and reads header variables. It then chooses the text decoder and
 * whether the drawing is 3D, and gathers attribute tags. After that it writes the colour table,
 * the tables, the layout names, the model, the blocks and finally the entities. One Ctx is shared
 * throughout: its maps from lowered names or upper-cased handles to created ids let each later
 * step find what an earlier one made, so the order of these calls matters.
 */
#include "host/hostDxfRead.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "host/hostDgn.h"
#include "host/hostDxfReadCtx.h"
#include "host/hostError.h"
#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostStatus.h"
#include "host/hostSymb.h"
#include "host/hostSymbStyle.h"
#include "host/hostTag.h"
#include "host/hostText.h"

namespace hostDxfRead {

namespace {

// The colour index palette of the format (index 0, ByBlock, has no colour of its own: black).
// Drawings keep their colours as these indexes, so the design file carries this table.
constexpr uint32_t kAciPalette[256] = {
    0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF, 0xFFFFFF,
    0x808080, 0xC0C0C0, 0xFF0000, 0xFF7F7F, 0xA50000, 0xA55252, 0x7F0000, 0x7F3F3F,
    0x4C0000, 0x4C2626, 0x260000, 0x261313, 0xFF3F00, 0xFF9F7F, 0xA52900, 0xA56752,
    0x7F1F00, 0x7F4F3F, 0x4C1300, 0x4C2F26, 0x260900, 0x261713, 0xFF7F00, 0xFFBF7F,
    0xA55200, 0xA57C52, 0x7F3F00, 0x7F5F3F, 0x4C2600, 0x4C3926, 0x261300, 0x261C13,
    0xFFBF00, 0xFFDF7F, 0xA57C00, 0xA59152, 0x7F5F00, 0x7F6F3F, 0x4C3900, 0x4C4226,
    0x261C00, 0x262113, 0xFFFF00, 0xFFFF7F, 0xA5A500, 0xA5A552, 0x7F7F00, 0x7F7F3F,
    0x4C4C00, 0x4C4C26, 0x262600, 0x262613, 0xBFFF00, 0xDFFF7F, 0x7CA500, 0x91A552,
    0x5F7F00, 0x6F7F3F, 0x394C00, 0x424C26, 0x1C2600, 0x212613, 0x7FFF00, 0xBFFF7F,
    0x52A500, 0x7CA552, 0x3F7F00, 0x5F7F3F, 0x264C00, 0x394C26, 0x132600, 0x1C2613,
    0x3FFF00, 0x9FFF7F, 0x29A500, 0x67A552, 0x1F7F00, 0x4F7F3F, 0x134C00, 0x2F4C26,
    0x092600, 0x172613, 0x00FF00, 0x7FFF7F, 0x00A500, 0x52A552, 0x007F00, 0x3F7F3F,
    0x004C00, 0x264C26, 0x002600, 0x132613, 0x00FF3F, 0x7FFF9F, 0x00A529, 0x52A567,
    0x007F1F, 0x3F7F4F, 0x004C13, 0x264C2F, 0x002609, 0x135817, 0x00FF7F, 0x7FFFBF,
    0x00A552, 0x52A57C, 0x007F3F, 0x3F7F5F, 0x004C26, 0x264C39, 0x002613, 0x13581C,
    0x00FFBF, 0x7FFFDF, 0x00A57C, 0x52A591, 0x007F5F, 0x3F7F6F, 0x004C39, 0x264C42,
    0x00261C, 0x135858, 0x00FFFF, 0x7FFFFF, 0x00A5A5, 0x52A5A5, 0x007F7F, 0x3F7F7F,
    0x004C4C, 0x264C4C, 0x002626, 0x135858, 0x00BFFF, 0x7FDFFF, 0x007CA5, 0x5291A5,
    0x005F7F, 0x3F6F7F, 0x00394C, 0x26427E, 0x001C26, 0x135858, 0x007FFF, 0x7FBFFF,
    0x0052A5, 0x527CA5, 0x003F7F, 0x3F5F7F, 0x00264C, 0x26397E, 0x001326, 0x131C58,
    0x003FFF, 0x7F9FFF, 0x0029A5, 0x5267A5, 0x001F7F, 0x3F4F7F, 0x00134C, 0x262F7E,
    0x000926, 0x131758, 0x0000FF, 0x7F7FFF, 0x0000A5, 0x5252A5, 0x00007F, 0x3F3F7F,
    0x00004C, 0x26267E, 0x000026, 0x131358, 0x3F00FF, 0x9F7FFF, 0x2900A5, 0x6752A5,
    0x1F007F, 0x4F3F7F, 0x13004C, 0x2F267E, 0x090026, 0x171358, 0x7F00FF, 0xBF7FFF,
    0x5200A5, 0x7C52A5, 0x3F007F, 0x5F3F7F, 0x26004C, 0x39267E, 0x130026, 0x1C1358,
    0xBF00FF, 0xDF7FFF, 0x7C00A5, 0x9152A5, 0x5F007F, 0x6F3F7F, 0x39004C, 0x42264C,
    0x1C0026, 0x581358, 0xFF00FF, 0xFF7FFF, 0xA500A5, 0xA552A5, 0x7F007F, 0x7F3F7F,
    0x4C004C, 0x4C264C, 0x260026, 0x581358, 0xFF00BF, 0xFF7FDF, 0xA5007C, 0xA55291,
    0x7F005F, 0x7F3F6F, 0x4C0039, 0x4C2642, 0x26001C, 0x581358, 0xFF007F, 0xFF7FBF,
    0xA50052, 0xA5527C, 0x7F003F, 0x7F3F5F, 0x4C0026, 0x4C2639, 0x260013, 0x58131C,
    0xFF003F, 0xFF7F9F, 0xA50029, 0xA55267, 0x7F001F, 0x7F3F4F, 0x4C0013, 0x4C262F,
    0x260009, 0x581317, 0x000000, 0x656565, 0x666666, 0x999999, 0xCCCCCC, 0xFFFFFF,
};

// Attribute tags one block may carry.
constexpr size_t kMaxTagsPerBlock = 256;

// Indexes of groups, not lines: begin skips the SECTION and name groups and end is the ENDSEC
// group itself, so [begin, end) is the section's content.
struct Section {
    std::string name;
    size_t begin = 0, end = 0;  // the groups after "2 NAME" up to the ENDSEC group
};

// A record start: group code 0 whose raw value matches the name ignoring case.
bool isName(const Ctx& c, size_t i, const char* name) { return c.code(i) == 0 && hostText_equalNoCase(c.raw(i), name); }

// The sections of the file, checked: each opens with SECTION and a name, closes with ENDSEC,
// and the file ends with EOF.  Comments (999) are allowed between them.
std::vector<Section> sections(Ctx& c) {
    const auto& gs = c.g->groups;
    // Thrown directly: with no groups there is no line to name.
    if (gs.empty()) throw Fail{"not a DXF drawing: the file holds no group codes"};
    std::vector<Section> out;
    size_t i = 0, n = gs.size();
    bool sawEof = false;
    while (i < n) {
        if (c.code(i) == 999) {
            ++i;
            continue;
        }
        // Scanning stops at EOF, so any groups after it are never looked at.
        if (isName(c, i, "EOF")) {
            sawEof = true;
            break;
        }
        if (!isName(c, i, "SECTION")) {
            // Ctx::fail throws, so the second message is reached only after at least one section
            // was read and out.back() exists.
            if (out.empty()) c.fail(i, "not a DXF drawing: expected '0' and 'SECTION' at the start, found group code " + std::to_string(c.code(i)) + " '" +
                                           hostDxfLex_shown(c.raw(i)) + "'");
            c.fail(i, "expected a SECTION or EOF after the ENDSEC of section " + out.back().name + ", found group code " + std::to_string(c.code(i)) +
                          " '" + hostDxfLex_shown(c.raw(i)) + "'");
        }
        if (i + 1 >= n || c.code(i + 1) != 2) c.fail(i, "SECTION without its name (group code 2)");
        Section s;
        // The name passes through hostDxfLex_shown before upper-casing, so a name over 40
        // characters gets "..." and matches no section the reader handles.
        s.name = hostText_uppered(hostDxfLex_shown(c.raw(i + 1)));
        s.begin = i + 2;
        size_t j = s.begin;
        while (j < n && !isName(c, j, "ENDSEC")) {
            // A SECTION or EOF before ENDSEC means the section was never closed.
            if (isName(c, j, "SECTION") || isName(c, j, "EOF"))
                c.fail(j, "section " + s.name + " (line " + std::to_string(c.line(i)) + ") has no ENDSEC before this " + std::string(c.raw(j)));
            ++j;
        }
        if (j >= n) c.fail(n - 1, "the file ends inside section " + s.name + " (line " + std::to_string(c.line(i)) + "): it is cut short");
        s.end = j;
        out.push_back(s);
        i = j + 1;
    }
    // The loop also ends when i runs past the last group without an EOF record.
    if (!sawEof) c.fail(n - 1, "the file ends without EOF: it is cut short");
    return out;
}

// Maps the number after "AC" in $ACADVER to a release name; an unknown number gives null and the
// caller shows the raw $ACADVER text instead.
const char* versionName(int v) {
    switch (v) {
        case 1009: return "R12";
        case 1012: return "R13";
        case 1014: return "R14";
        case 1015: return "R2000";
        case 1018: return "R2004";
        case 1021: return "R2007";
        case 1024: return "R2010";
        case 1027: return "R2013";
        case 1032: return "R2018";
        default: return nullptr;
    }
}

// Names of the master and sub unit and how many sub units make one master.
struct Units {
    const char* master;
    const char* sub;
    double subPerMaster;
};

// Model units of $INSUNITS; null for 0 (none) and units the model has no names for.
const Units* unitsOf(int64_t insunits) {
    // Indexed by the $INSUNITS value itself, with a placeholder at 0 so the indexes line up: 4
    // gives mm with 1000 um each, and 6 gives m with 1000 mm.
    static const Units table[] = {
        {nullptr, nullptr, 0}, {"in", "th", 1000}, {"ft", "in", 12}, {"mi", "ft", 5280}, {"mm", "um", 1000}, {"cm", "mm", 10},
        {"m", "mm", 1000},     {"km", "m", 1000},  {"uin", "uin", 1}, {"mil", "uin", 1000}, {"yd", "ft", 3}, {"A", "A", 1},
        {"nm", "nm", 1},       {"um", "nm", 1000}, {"dm", "mm", 100}, {"dam", "m", 10},  {"hm", "m", 100},  {"Gm", "km", 1000000},
        {"au", "au", 1},       {"ly", "ly", 1},    {"pc", "pc", 1},
    };
    // 21 entries, so values above 20 and below 1 give null.
    if (insunits < 1 || insunits >= static_cast<int64_t>(sizeof table / sizeof table[0])) return nullptr;
    return &table[insunits];
}

// -1 marks a variable the header does not give.
struct Header {
    std::string acadVer, codePage;
    int64_t insunits = -1, measurement = -1;
};

// Each variable is a code 9 group naming it, followed by its value; a 9 at the section end or
// followed by another 9 has no value and is passed over. A variable given twice takes its last
// value, and a value that is not a whole number fails the read through c.integer.
Header readHeader(Ctx& c, const Section& s) {
    Header h;
    for (size_t i = s.begin; i < s.end; ++i) {
        if (c.code(i) != 9) continue;
        std::string var = hostText_uppered(std::string(c.raw(i)));
        if (i + 1 >= s.end || c.code(i + 1) == 9) continue;
        size_t v = i + 1;
        if (var == "$ACADVER") h.acadVer = hostText_uppered(std::string(hostText_trimView(c.raw(v))));
        else if (var == "$DWGCODEPAGE") h.codePage = std::string(hostText_trimView(c.raw(v)));
        else if (var == "$INSUNITS") h.insunits = c.integer(v);
        else if (var == "$MEASUREMENT") h.measurement = c.integer(v);
        else if (var == "$LWDEFAULT") c.lwDefault = static_cast<int>(std::clamp<int64_t>(c.integer(v), 0, 211));
    }
    return h;
}

// Whether the drawing leaves the xy plane: a z other than 0, an elevation, or a plane whose
// extrusion is not along z.  A flat drawing becomes a 2D model.
bool leavesPlane(const Ctx& c, const std::vector<Section>& secs) {
    for (auto& s : secs) {
        if (s.name != "ENTITIES" && s.name != "BLOCKS") continue;
        for (size_t i = s.begin; i < s.end; ++i) {
            int code = c.code(i);
            if ((code >= 30 && code <= 38) || code == 210 || code == 220) {
                double d = 0;
                if (hostDxfLex_double(c.raw(i), &d) && d != 0) return true;
            }
        }
    }
    return false;
}

// The tags each block carries: its ATTDEFs (with their prompts and defaults), and the tags of
// ATTRIBs placed with it.
void collectTags(Ctx& c, const std::vector<Section>& secs) {
    // Tags are compared as written, so "A" and "a" are two tags of one block.
    std::map<std::string, std::map<std::string, size_t>> where;  // block -> tag -> its place in the block's list
    for (auto& s : secs) {
        if (s.name != "ENTITIES" && s.name != "BLOCKS") continue;
        std::string block, insertBlock;
        for (size_t i = s.begin; i < s.end; i = nextRecord(c, i, s.end)) {
            if (c.code(i) != 0) continue;
            std::string name = hostText_uppered(std::string(c.raw(i)));
            size_t end = nextRecord(c, i, s.end);
            auto value = [&](int code) -> std::string {
                for (size_t k = i + 1; k < end; ++k)
                    if (c.code(k) == code) return c.text(k);
                return "";
            };
            std::string owner;
            if (name == "BLOCK") block = value(2);
            else if (name == "ENDBLK") block.clear();
            else if (name == "INSERT") insertBlock = value(2);
            else if (name == "ATTDEF" && !block.empty()) owner = block;
            else if (name == "ATTRIB" && !insertBlock.empty()) owner = insertBlock;
            if (owner.empty()) continue;
            std::string tag = value(2);
            if (tag.empty()) continue;
            std::string key = hostText_lowered(owner);
            auto& defs = c.tagDefs[key];
            // emplace keeps the existing index when the tag was seen before, so added is true only
            // for a new tag.
            auto [at, added] = where[key].emplace(tag, defs.size());
            if (added) {
                // Every tag attached looks its whole set up: a set is kept to a size real blocks
                // have, so that a damaged count cannot make the read take hours.
                if (defs.size() >= kMaxTagsPerBlock)
                    c.fail(i, "block '" + owner + "' carries more than " + std::to_string(kMaxTagsPerBlock) + " attribute tags");
                defs.push_back(HostTagDef{});
                defs.back().name = tag;
            }
            // The list only grows, so the stored index stays valid across pushes.
            auto it = defs.begin() + static_cast<long>(at->second);
            if (name == "ATTDEF") {
                it->prompt = value(3);
                it->defaultValue = hostDxfText_plain(value(1), nullptr);
                int64_t flags = 0;
                // The last code 70 of the record wins; bit 1 set makes the attribute not
                // displayed.
                for (size_t k = i + 1; k < end; ++k)
                    if (c.code(k) == 70) flags = c.integer(k);
                it->displayed = (flags & 1) == 0;
            }
        }
    }
}

// The records of a table section: each "0 TABLE / 2 name" and the records up to ENDTAB.
void forEachRecord(Ctx& c, const Section& s, const std::function<void(const std::string& table, size_t b, size_t e)>& fn) {
    std::string table;
    for (size_t i = s.begin; i < s.end;) {
        size_t e = nextRecord(c, i, s.end);
        if (c.code(i) != 0) {
            if (c.code(i) != 999) c.fail(i, "group code " + std::to_string(c.code(i)) + " outside a table record in section TABLES");
            i = e;
            continue;
        }
        std::string name = hostText_uppered(std::string(c.raw(i)));
        if (name == "TABLE") {
            table.clear();
            for (size_t k = i + 1; k < e; ++k)
                if (c.code(k) == 2) {
                    table = hostText_uppered(std::string(c.raw(k)));
                    break;
                }
        } else if (name == "ENDTAB") {
            table.clear();
        } else if (!table.empty()) {
            fn(table, i, e);
        }
        i = e;
    }
}

// The first group of that code after the record start, decoded as text; an absent group and an
// empty value both give "".
std::string valueOf(Ctx& c, size_t b, size_t e, int code) {
    for (size_t k = b + 1; k < e; ++k)
        if (c.code(k) == code) return c.text(k);
    return "";
}
// Returns e when the code is absent, which callers test with k < e.
size_t findIn(const Ctx& c, size_t b, size_t e, int code) {
    for (size_t k = b + 1; k < e; ++k)
        if (c.code(k) == code) return k;
    return e;
}

// Three passes: line types first, then layers, block records and text styles with their fonts,
// then dimension styles. Layers name line types, and dimension styles find text styles by handle,
// so this order is needed.
void readTables(Ctx& c, const Section& s) {
    std::string why;
    uint32_t nextFont = 1;
    // Line types first: layers name them.
    forEachRecord(c, s, [&](const std::string& table, size_t b, size_t e) {
        if (table == "LTYPE") c.lineStyle(valueOf(c, b, e, 2));
    });
    forEachRecord(c, s, [&](const std::string& table, size_t b, size_t e) {
        if (table == "LAYER") {
            HostLevelInfo l;
            l.name = valueOf(c, b, e, 2);
            if (l.name.empty()) c.fail(b, "LAYER without a name (group code 2)");
            // Layer names are compared lowered, so "Walls" and "WALLS" are one layer.
            if (c.levels.count(hostText_lowered(l.name))) {
                c.note("layer '" + l.name + "' is listed twice; the first entry is kept");
                return;
            }
            int64_t aci = 7, flags = 0;
            bool hasTrue = false;
            // Starts at the weight weightOf gives for -3, which also replaces any code 370 weight
            // above 31.
            l.weight = weightOf(c, -3);
            for (size_t k = b + 1; k < e; ++k) {
                switch (c.code(k)) {
                    case 62: aci = c.integer(k); break;
                    case 70: flags = c.integer(k); break;
                    // A true colour wins over code 62 whichever comes first, because hasTrue stops
                    // the index from being used below.
                    case 420: l.colour = HOST_COLOUR_EXTENDED | (static_cast<uint32_t>(c.integer(k)) & HOST_COLOUR_RGB_MASK), hasTrue = true; break;
                    case 6: {
                        uint32_t st = c.lineStyle(c.text(k));
                        // By-layer and by-block line types mean nothing on a layer itself, so they
                        // become 0, the same number continuous gets.
                        l.style = (st == HOST_STYLE_BYLEVEL || st == HOST_STYLE_BYCELL) ? 0 : st;
                        break;
                    }
                    case 370: {
                        uint32_t w = weightOf(c, c.integer(k));
                        l.weight = w > 31 ? weightOf(c, -3) : w;
                        break;
                    }
                    default: break;
                }
            }
            // A negative index marks a layer that is off but still gives its colour: -5 gives
            // colour 5 and not displayed; 0 or an index beyond 255 becomes 7.
            if (!hasTrue) l.colour = (std::llabs(aci) >= 1 && std::llabs(aci) <= 255) ? static_cast<uint32_t>(std::llabs(aci)) : 7;
            l.displayed = aci >= 0 && !(flags & 1);
            l.id = c.nextLevel++;
            if (hostLevel_create(c.file, l, &why) != HOST_SUCCESS) c.fail(b, "layer '" + l.name + "': " + why);
            c.levels[hostText_lowered(l.name)] = l.id;
        } else if (table == "BLOCK_RECORD") {
            // Maps the record's handle (code 5), trimmed and upper-cased, to the block's name, so
            // that readLayouts can find a layout's block.
            if (size_t k = findIn(c, b, e, 5); k < e) c.blockByHandle[hostText_uppered(std::string(hostText_trimView(c.raw(k))))] = valueOf(c, b, e, 2);
        } else if (table == "STYLE") {
            std::string name = valueOf(c, b, e, 2);
            int64_t flags = 0;
            if (size_t k = findIn(c, b, e, 70); k < e) flags = c.integer(k);
            // Bit 1 of code 70 set marks a shape file, which gets no text style.
            if (name.empty() || (flags & 1)) return;  // shape files are not text styles
            // The handle is recorded before the duplicate check, so a second record of the same
            // name still lets its handle resolve to that name.
            if (size_t k = findIn(c, b, e, 5); k < e) c.styleByHandle[hostText_uppered(std::string(c.raw(k)))] = name;
            if (c.textStyles.count(hostText_lowered(name))) return;
            std::string fontName = valueOf(c, b, e, 3);
            uint32_t font = 0;
            // Fonts are numbered from 1, once per distinct lowered name, in the order styles name
            // them in this call.
            if (!fontName.empty()) {
                auto it = c.fonts.find(hostText_lowered(fontName));
                if (it == c.fonts.end()) {
                    HostFont f;
                    f.number = nextFont++;
                    f.name = fontName;
                    if (hostSymb_addFont(c.file, f, &why) != HOST_SUCCESS) c.fail(b, "font '" + fontName + "': " + why);
                    it = c.fonts.emplace(hostText_lowered(fontName), f.number).first;
                }
                font = it->second;
            }
            HostTextStyle ts;
            ts.name = name;
            ts.font = font;
            double h = 0, wf = 1;
            if (size_t k = findIn(c, b, e, 40); k < e) h = c.num(k);
            if (size_t k = findIn(c, b, e, 41); k < e) wf = c.num(k);
            if (size_t k = findIn(c, b, e, 50); k < e) ts.slant = c.num(k);
            // A height of 0 or less is kept as 0; otherwise sizes are scaled to units of
            // resolution: height 2.5, width factor 0.8 and uor 10000 give 25000 and 20000.
            ts.height = h > 0 ? h * c.uor : 0;
            ts.width = ts.height * wf;
            if (hostSymbStyle_addTextStyle(c.file, ts, &why) != HOST_SUCCESS) c.fail(b, "text style '" + name + "': " + why);
            c.textStyles[hostText_lowered(name)] = ts.id;
            c.textStyleFonts[hostText_lowered(name)] = font;
        }
    });
    // Dimension styles last: they name text styles by handle.
    forEachRecord(c, s, [&](const std::string& table, size_t b, size_t e) {
        if (table != "DIMSTYLE") return;
        HostDimStyle d;
        d.name = valueOf(c, b, e, 2);
        // Unnamed styles and repeats of a name already read are passed over.
        if (d.name.empty() || c.dimStyles.count(hostText_lowered(d.name))) return;
        // The format's own defaults where a record leaves a variable out.
        double txt = 0.18, asz = 0.18, exo = 0.0625, exe = 0.18, scale = 1;
        for (size_t k = b + 1; k < e; ++k) {
            switch (c.code(k)) {
                case 40: scale = c.num(k); break;
                case 41: asz = c.num(k); break;
                case 42: exo = c.num(k); break;
                case 44: exe = c.num(k); break;
                case 140: txt = c.num(k); break;
                case 176: d.termColour = colourOf(c.integer(k)); break;
                case 177: d.extColour = colourOf(c.integer(k)); break;
                case 178: d.textColour = colourOf(c.integer(k)); break;
                case 371: d.termWeight = weightOf(c, c.integer(k)); break;
                case 372: d.extWeight = weightOf(c, c.integer(k)); break;
                case 340: {
                    auto it = c.styleByHandle.find(hostText_uppered(std::string(hostText_trimView(c.raw(k)))));
                    if (it != c.styleByHandle.end()) d.textStyle = it->second;
                    break;
                }
                default: break;
            }
        }
        // Each length is multiplied by uor, and a scale of 0 or less becomes 1.
        d.textHeight = d.textWidth = txt * c.uor;
        d.termWidth = d.termHeight = asz * c.uor;
        d.extOffset = exo * c.uor;
        d.extOverlap = exe * c.uor;
        d.dimScale = scale > 0 ? scale : 1;
        // The font is the one recorded for the named text style, when that style was read.
        if (!d.textStyle.empty()) {
            auto f = c.textStyleFonts.find(hostText_lowered(d.textStyle));
            if (f != c.textStyleFonts.end()) d.font = f->second;
        }
        std::string why2;
        if (hostSymbStyle_addDimStyle(c.file, d, &why2) != HOST_SUCCESS) c.fail(b, "dimension style '" + d.name + "': " + why2);
        c.dimStyles[hostText_lowered(d.name)] = d.id;
    });
}

// The names of the layouts of paper space (LAYOUT objects), by the block each draws into.
void readLayouts(Ctx& c, const Section& s) {
    // For each LAYOUT object, takes the name (code 1) and the block record handle (code 330) that
    // come after the AcDbLayout subclass marker; 330 groups before the marker are not used.
    for (size_t i = s.begin; i < s.end; i = nextRecord(c, i, s.end)) {
        if (!isName(c, i, "LAYOUT")) continue;
        size_t e = nextRecord(c, i, s.end);
        std::string name;
        bool inLayout = false;
        for (size_t k = i + 1; k < e; ++k) {
            if (c.code(k) == 100) inLayout = hostText_equalNoCase(hostText_trimView(c.raw(k)), "AcDbLayout");
            if (inLayout && c.code(k) == 1) name = c.text(k);
            // The layout's own block record, after its subclass marker (the first 330 is its owner).
            if (inLayout && c.code(k) == 330 && !name.empty()) {
                auto it = c.blockByHandle.find(hostText_uppered(std::string(hostText_trimView(c.raw(k)))));
                // A handle not among the BLOCK_RECORD handles is dropped, and emplace keeps the
                // first layout found for a block.
                if (it != c.blockByHandle.end()) c.layoutOfBlock.emplace(hostText_lowered(it->second), name);
                break;
            }
        }
    }
}

// Moves an element and its components by d (units of resolution).
void translate(HostElmNode& n, const HostPoint& d) {
    // Recurses into every component, so a whole cell moves with its parent.
    for (auto& p : n.info.points) p = {p.x + d.x, p.y + d.y, p.z + d.z};
    n.info.origin = {n.info.origin.x + d.x, n.info.origin.y + d.y, n.info.origin.z + d.z};
    for (auto& k : n.components) translate(k, d);
}

// The names of the blocks a block places: its cells not yet filled.
void usesOf(const std::vector<HostElmNode>& list, std::set<std::string>& out) {
    // A cell with no components is an INSERT not yet filled; its name is collected lowered.
    for (auto& n : list)
        if (n.info.type == HOST_ELM_CELL && n.components.empty()) out.insert(hostText_lowered(n.info.name));
}

// Whether every number of an element and its components is finite (sizes far beyond any
// drawing overflow when they are turned into units of resolution).
bool finite(const HostElmNode& n) {
    const HostElmInfo& e = n.info;
    auto ok = [](const HostPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); };
    for (auto& p : e.points)
        if (!ok(p)) return false;
    // Every double field that the element carries, checked in one list.
    double v[] = {e.primary, e.secondary, e.rotation, e.startAngle, e.sweepAngle, e.width, e.height, e.lineSpacing, e.slant,
                  e.scale[0], e.scale[1], e.scale[2], e.angles[2], e.patternSpacing, e.patternSpacing2, e.quat[0], e.quat[1], e.quat[2], e.quat[3]};
    for (double d : v)
        if (!std::isfinite(d)) return false;
    if (!ok(e.origin)) return false;
    for (auto& k : n.components)
        if (!finite(k)) return false;
    return true;
}

// Checks that every number is finite, builds the element's bytes, appends them to the model,
// counts the element, then attaches each attribute as a text tag to the new element's file
// position. Any failure throws, naming the record at group at.
void append(Ctx& c, HostModelRef* model, const HostElmNode& node, const std::vector<Attr>& attrs, size_t at) {
    HostElmDescr d;
    std::string why;
    if (!finite(node)) c.fail(at, std::string(c.raw(at)) + ": a coordinate or size is too large to be held");
    if (hostElmdscr_build(node, d.bytes, &why) != HOST_SUCCESS) c.fail(at, std::string(c.raw(at)) + ": " + why);
    if (hostElmdscr_append(model, d, &why) != HOST_SUCCESS) c.fail(at, std::string(c.raw(at)) + ": " + why);
    ++c.report->elements;
    for (auto& a : attrs) {
        HostTagValue v;
        v.setName = a.set;
        v.tagName = a.tag;
        v.type = HOST_TAG_TEXT;
        v.text = a.value;
        v.displayed = a.displayed;
        if (hostTag_attach(model, d.filePos, v, nullptr, &why) != HOST_SUCCESS) c.fail(at, "ATTRIB '" + a.tag + "': " + why);
    }
}

// Defines tag sets, then converts each BLOCK's entities moved so that the base point becomes the
// origin. It then checks that placed blocks exist and form no circle, and fills unfilled cells
// from the bottom up. Last, it writes layout blocks into models and named blocks as shared-cell
// definitions.
void readBlocks(Ctx& c, const Section& s) {
    // Tag sets first: a block's definition and its instances carry them.  A set takes the
    // block's name as its BLOCK record writes it.
    std::map<std::string, std::string> written;
    for (size_t i = s.begin; i < s.end; i = nextRecord(c, i, s.end))
        if (isName(c, i, "BLOCK")) {
            std::string n = valueOf(c, i, nextRecord(c, i, s.end), 2);
            // emplace keeps the first spelling when a name is written twice.
            written.emplace(hostText_lowered(n), n);
        }
    for (auto& [lowered, tags] : c.tagDefs) {
        HostTagSet set;
        auto w = written.find(lowered);
        // A block that has tags but no BLOCK record gets its set named by the lowered key.
        set.name = w == written.end() ? lowered : w->second;
        set.tags = tags;
        std::string why;
        if (!set.tags.empty() && hostTag_defineSet(c.file, set, &why) != HOST_SUCCESS) throw Fail{"tag set of block '" + set.name + "': " + why};
    }
    std::map<std::string, size_t> lineOfBlock;
    std::map<std::string, std::set<std::string>> uses;
    for (size_t i = s.begin; i < s.end;) {
        if (c.code(i) == 999) {
            ++i;
            continue;
        }
        if (!isName(c, i, "BLOCK")) c.fail(i, "expected a BLOCK in section BLOCKS, found group code " + std::to_string(c.code(i)) + " '" + hostDxfLex_shown(c.raw(i)) + "'");
        size_t head = nextRecord(c, i, s.end);
        size_t blockAt = i;
        Block b;
        b.name = valueOf(c, i, head, 2);
        if (b.name.empty()) c.fail(i, "BLOCK without a name (group code 2)");
        HostPoint basePt;
        // The base point comes from codes 10, 20 and 30 of the BLOCK header record.
        for (size_t k = i + 1; k < head; ++k) {
            if (c.code(k) == 10) basePt.x = c.num(k);
            if (c.code(k) == 20) basePt.y = c.num(k);
            if (c.code(k) == 30) basePt.z = c.num(k);
        }
        // b.name is not empty here because of the check above; a name starting with '*' is not
        // made a shared-cell definition.
        b.special = b.name[0] == '*';
        bool space = hostText_startsWithNoCase(b.name, "*Model_Space") || hostText_startsWithNoCase(b.name, "*Paper_Space");
        std::vector<std::vector<Attr>> attrs;
        size_t j = head;
        while (j < s.end && !isName(c, j, "ENDBLK")) {
            if (isName(c, j, "BLOCK")) c.fail(i, "BLOCK '" + b.name + "' has no ENDBLK before the next BLOCK");
            bool paper = false;
            // convertEntity returns the index after the entity; the paper flag it sets is not used
            // inside blocks.
            j = convertEntity(c, j, s.end, true, b.elements, attrs, &paper);
        }
        if (j >= s.end) c.fail(i, "BLOCK '" + b.name + "' has no ENDBLK");
        // Steps past the ENDBLK record.
        i = nextRecord(c, j, s.end);
        b.layout = space;
        // The base point is negated and scaled: base (2, 3, 0) with uor 1000 moves the elements by
        // (-2000, -3000, 0); z moves only in a 3D drawing.
        HostPoint d{-basePt.x * c.uor, -basePt.y * c.uor, c.is3d ? -basePt.z * c.uor : 0};
        for (auto& e : b.elements) translate(e, d);
        std::string key = hostText_lowered(b.name);
        if (c.blocks.count(key)) c.fail(blockAt, "BLOCK '" + b.name + "' is defined twice");
        usesOf(b.elements, uses[key]);
        lineOfBlock[key] = blockAt;
        c.blocks[key] = std::move(b);
    }
    // A block must place blocks that are defined, and no block may hold itself.
    for (auto& [key, names] : uses)
        for (auto& n : names) {
            auto it = c.blocks.find(n);
            if (it == c.blocks.end())
                c.fail(lineOfBlock[key], "block '" + c.blocks[key].name + "' places block '" + n + "', which the file does not define");
        }
    // Depth first without recursion: a file may chain many thousands of blocks.
    std::map<std::string, int> state;  // 1 being visited, 2 done
    std::vector<std::string> finished;
    for (auto& entry : c.blocks) {
        const std::string& start = entry.first;
        if (state[start] == 2) continue;
        std::vector<std::pair<std::string, std::set<std::string>::const_iterator>> stack;
        state[start] = 1;
        stack.emplace_back(start, uses[start].cbegin());
        while (!stack.empty()) {
            // it is moved forward before any push, so the references into stack.back() are not
            // used after emplace_back may move the vector.
            auto& [k, it] = stack.back();
            if (it == uses[k].cend()) {
                state[k] = 2;
                finished.push_back(k);
                stack.pop_back();
                continue;
            }
            const std::string next = *it++;
            if (state[next] == 2) continue;
            if (state[next] == 1) {
                std::string chain;
                size_t from = 0;
                while (from < stack.size() && stack[from].first != next) ++from;
                for (size_t q = from; q < stack.size(); ++q) chain += c.blocks[stack[q].first].name + " -> ";
                throw Fail{"blocks place each other in a circle (" + chain + c.blocks[next].name + ")"};
            }
            state[next] = 1;
            stack.emplace_back(next, uses[next].cbegin());
        }
    }
    // Each block's cells are filled once the blocks they place are: in the order the walk above
    // finished them, which puts every block after those it places.
    for (auto& key : finished) {
        Block& b = c.blocks[key];
        std::vector<HostElmNode> kept;
        for (auto& e : b.elements) {
            if (e.info.type == HOST_ELM_CELL && e.components.empty()) {
                const Block& placed = c.blocks[hostText_lowered(e.info.name)];
                // An INSERT of a block with no elements is dropped and counted as skipped.
                if (placed.elements.empty()) {
                    c.skip("INSERT of an empty block");
                    continue;
                }
                // The placed block is already filled, because the walk finished it first; copies
                // count against the shared budget.
                placeBlock(c, placed, e, c.copied, c.copyBudget, lineOfBlock[key]);
            }
            kept.push_back(std::move(e));
        }
        b.elements = std::move(kept);
    }
    // The layouts' own blocks: model space is read from ENTITIES (a writer that put it here too
    // gets it added to the model); the other layouts of paper space become sheet models.
    for (auto& [k, b] : c.blocks) {
        // Only layout blocks with elements are written: *Model_Space goes to the model, and each
        // *Paper_Space block gets its own sheet model with the model's units.
        if (!b.layout || b.elements.empty()) continue;
        HostModelRef* target = c.model;
        if (hostText_startsWithNoCase(b.name, "*Paper_Space")) {
            HostModelInfo m;
            m.name = c.layoutName(b.name, b.name.substr(1));
            m.kind = HOST_MODEL_SHEET;
            m.is3d = c.is3d;
            m.uorPerMaster = c.uor;
            const HostModelInfo& mi = hostModel_info(c.model);
            m.masterUnit = mi.masterUnit, m.subUnit = mi.subUnit, m.subPerMaster = mi.subPerMaster;
            std::string why;
            if (hostModel_create(c.file, m, &why) != HOST_SUCCESS) c.fail(lineOfBlock[k], why);
            target = hostModel_get(c.file, m.id);
        }
        for (auto& e : b.elements) append(c, target, e, {}, lineOfBlock[k]);
    }
    // Named blocks with elements become shared-cell definitions of model space.
    for (auto& [k, b] : c.blocks) {
        if (b.special || b.elements.empty()) continue;
        HostElmNode def;
        def.info.type = HOST_ELM_SHAREDCELLDEF;
        def.info.name = b.name;
        // The definition is placed on layer "0", which readDrawing creates before the blocks are
        // read.
        def.info.level = c.levels.count("0") ? c.levels["0"] : 0;
        def.info.colour = HOST_COLOUR_BYLEVEL;
        def.info.weight = HOST_WEIGHT_BYLEVEL;
        def.info.style = HOST_STYLE_BYLEVEL;
        def.info.properties = HOST_ELMPROP_SNAPPABLE | (c.is3d ? HOST_ELMPROP_3D : 0);
        def.components = b.elements;
        append(c, c.model, def, {}, lineOfBlock[k]);
    }
}

}  // namespace

void Ctx::fail(size_t i, const std::string& what) const {
    throw Fail{"line " + std::to_string(g->groups.empty() ? 0 : g->groups[std::min(i, g->groups.size() - 1)].line) + ": " + what};
}

double Ctx::num(size_t i) const {
    double d = 0;
    if (!hostDxfLex_double(raw(i), &d))
        fail(i, "value '" + hostDxfLex_shown(raw(i)) + "' of group code " + std::to_string(code(i)) + " is not a number");
    return d;
}

int64_t Ctx::integer(size_t i) const {
    int64_t n = 0;
    // The value must also fit in 32 bits, so 3000000000 fails although it is a whole number.
    if (!hostDxfLex_int(raw(i), &n) || n < INT32_MIN || n > INT32_MAX)
        fail(i, "value '" + hostDxfLex_shown(raw(i)) + "' of group code " + std::to_string(code(i)) + " is not a whole number");
    return n;
}

// Decodes with the code page chosen in readDrawing; text additionally undoes the format's escapes.
std::string Ctx::utf8(size_t i) { return hostDxfText_toUtf8(dec, raw(i)); }

std::string Ctx::text(size_t i) { return hostDxfText_unescape(utf8(i)); }

void Ctx::note(const std::string& s) {
    // Each note is reported once, however often it is raised.
    if (noted.insert(s).second) report->notes.push_back(s);
}

// An empty name means layer "0". A layer not in the table is made on first use with colour 7, and
// every such layer except "0" is kept for the note at the end of the read.
uint32_t Ctx::level(const std::string& name) {
    std::string key = hostText_lowered(name.empty() ? "0" : name);
    auto it = levels.find(key);
    if (it != levels.end()) return it->second;
    HostLevelInfo l;
    l.name = name.empty() ? "0" : name;
    l.colour = 7;
    l.weight = weightOf(*this, -3);
    l.id = nextLevel++;
    std::string why;
    if (hostLevel_create(file, l, &why) != HOST_SUCCESS) throw Fail{"layer '" + l.name + "': " + why};
    levels[key] = l.id;
    if (key != "0") unlistedLayers.push_back(l.name);
    return l.id;
}

uint32_t Ctx::lineStyle(const std::string& name) {
    // Names are matched trimmed and lowered; the by-layer, by-block and continuous names map to
    // fixed numbers, and any other name gets a style made once, with the number
    // hostSymb_addLineStyle assigns.
    std::string key = hostText_lowered(hostText_trim(name));
    if (key.empty() || key == "bylayer") return HOST_STYLE_BYLEVEL;
    if (key == "byblock") return HOST_STYLE_BYCELL;
    if (key == "continuous") return 0;
    auto it = lineStyles.find(key);
    if (it != lineStyles.end()) return it->second;
    HostLineStyle ls;
    ls.name = hostText_trim(name);
    std::string why;
    if (hostSymb_addLineStyle(file, ls, &why) != HOST_SUCCESS) throw Fail{"line type '" + ls.name + "': " + why};
    lineStyles[key] = ls.number;
    return ls.number;
}

// Uses the LAYOUT name when there is one, else the fallback; a name another model already holds
// falls back too. Numbers are added until the name is free: "Model" gives the fallback, and a
// taken fallback gives "fallback 2", then "fallback 3".
std::string Ctx::layoutName(const std::string& block, const std::string& fallback) {
    auto it = layoutOfBlock.find(hostText_lowered(block));
    std::string name = it == layoutOfBlock.end() || it->second.empty() ? fallback : it->second;
    // A sheet's name is its own: another model may hold it already (a layout named "Model").
    if (hostModel_find(file, name)) name = fallback;
    std::string free = name;
    for (int n = 2; hostModel_find(file, free); ++n) free = name + " " + std::to_string(n);
    return free;
}

HostModelRef* Ctx::sheetModel() {
    // Made on the first entity that asks for paper space and reused after that.
    if (sheet) return sheet;
    HostModelInfo m;
    m.name = layoutName("*Paper_Space", "Paper Space");
    m.kind = HOST_MODEL_SHEET;
    m.is3d = is3d;
    m.uorPerMaster = uor;
    const HostModelInfo& mi = hostModel_info(model);
    m.masterUnit = mi.masterUnit, m.subUnit = mi.subUnit, m.subPerMaster = mi.subPerMaster;
    std::string why;
    if (hostModel_create(file, m, &why) != HOST_SUCCESS) throw Fail{why};
    sheet = hostModel_get(file, m.id);
    return sheet;
}

}  // namespace hostDxfRead

using namespace hostDxfRead;

namespace {

void readDrawing(Ctx& c) {
    std::vector<Section> secs = sections(c);
    Header h;
    for (auto& s : secs)
        if (s.name == "HEADER") h = readHeader(c, s);
    HostDxfReadReport& r = *c.report;
    // Only a six-character value starting "AC" sets the number: "AC1015" gives 1015.
    if (h.acadVer.size() == 6 && h.acadVer.rfind("AC", 0) == 0) c.acadVersion = std::atoi(h.acadVer.c_str() + 2);
    const char* vn = versionName(c.acadVersion);
    r.version = vn ? vn : (h.acadVer.empty() ? "R12" : h.acadVer);
    if (h.acadVer.empty()) c.note("the drawing does not give its version ($ACADVER); it was read as R12");
    // Files before R2007 are in their code page; later ones are UTF-8.
    if (c.acadVersion < 1021) {
        std::string cp = h.codePage.empty() ? "ANSI_1252" : h.codePage, why;
        if (hostDxfText_open(c.dec, cp, &why) != HOST_SUCCESS) {
            c.note(why + "; texts were read as ANSI_1252");
            hostDxfText_open(c.dec, "ANSI_1252", nullptr);
        }
    }
    // Must be known before the model, the blocks' base point shift and the shared-cell properties
    // use it.
    c.is3d = leavesPlane(c, secs);
    // Tags are gathered over all sections before readBlocks defines the tag sets from them.
    collectTags(c, secs);

    std::string why;
    HostColourTable table;
    // Each palette entry is unpacked into its red, green and blue bytes.
    for (size_t i = 0; i < 256; ++i)
        table[i] = HostRgb{static_cast<uint8_t>(kAciPalette[i] >> 16), static_cast<uint8_t>(kAciPalette[i] >> 8),
                           static_cast<uint8_t>(kAciPalette[i])};
    if (hostSymb_setColourTable(c.file, table, &why) != HOST_SUCCESS) throw Fail{why};

    HostModelInfo m;
    m.name = "Model";
    m.description = "model space";
    m.is3d = c.is3d;
    m.uorPerMaster = c.uor;
    // $INSUNITS wins; without a known unit, $MEASUREMENT 0 gives inches, and anything else gives
    // metres with a note.
    const Units* u = unitsOf(h.insunits);
    if (u) {
        m.masterUnit = u->master, m.subUnit = u->sub, m.subPerMaster = u->subPerMaster;
    } else if (h.measurement == 0) {
        m.masterUnit = "in", m.subUnit = "th", m.subPerMaster = 1000;
        c.note("the drawing does not give its units ($INSUNITS); its imperial measurement ($MEASUREMENT 0) was read as inches");
    } else {
        m.masterUnit = "m", m.subUnit = "mm", m.subPerMaster = 1000;
        if (h.insunits > 0) c.note("the drawing's units ($INSUNITS " + std::to_string(h.insunits) + ") have no name here; they were read as metres");
        else c.note("the drawing does not give its units ($INSUNITS); they were read as metres");
    }
    for (auto& s : secs)
        if (s.name == "TABLES") readTables(c, s);
    for (auto& s : secs)
        if (s.name == "OBJECTS") readLayouts(c, s);
    // Layer "0" is made before the blocks, whose shared-cell definitions are placed on it.
    c.level("0");
    if (hostModel_create(c.file, m, &why) != HOST_SUCCESS) throw Fail{why};
    c.model = hostModel_get(c.file, m.id);
    for (auto& s : secs)
        if (s.name == "BLOCKS") readBlocks(c, s);
    for (auto& s : secs) {
        if (s.name != "ENTITIES") continue;
        std::vector<HostElmNode> nodes;
        std::vector<std::vector<Attr>> attrs;
        for (size_t i = s.begin; i < s.end;) {
            if (c.code(i) == 999) {
                ++i;
                continue;
            }
            if (c.code(i) != 0) c.fail(i, "group code " + std::to_string(c.code(i)) + " where an entity (group code 0) should start");
            nodes.clear();
            attrs.clear();
            bool paper = false;
            size_t next = convertEntity(c, i, s.end, false, nodes, attrs, &paper);
            // An entity in paper space goes to the single sheet model, made on first use.
            HostModelRef* target = paper ? c.sheetModel() : c.model;
            // attrs[k] holds the attributes of nodes[k], and errors name the entity's first group.
            for (size_t k = 0; k < nodes.size(); ++k) append(c, target, nodes[k], attrs[k], i);
            i = next;
        }
    }
    // Layers the table does not list, in one note however many there are.
    if (!c.unlistedLayers.empty()) {
        std::string names;
        // At most five names are listed: seven unlisted layers give five names and "and 2 more".
        for (size_t i = 0; i < c.unlistedLayers.size() && i < 5; ++i) names += (i ? ", '" : "'") + c.unlistedLayers[i] + "'";
        if (c.unlistedLayers.size() > 5) names += " and " + std::to_string(c.unlistedLayers.size() - 5) + " more";
        c.note(c.unlistedLayers.size() == 1 ? "layer " + names + " is used but not listed in the LAYER table; it was made with colour 7"
                                            : "layers " + names + " are used but not listed in the LAYER table; they were made with colour 7");
    }
    if (c.dec.replaced)
        c.note(std::to_string(c.dec.replaced) + (c.dec.replaced == 1 ? " text has" : " texts have") +
               " bytes that do not decode; each such byte was replaced by U+FFFD");
}

}  // namespace

namespace {

int readGroups(const HostDxfGroups& groups, const std::string& sourceName, HostDgnFile* target, HostDxfReadReport* report,
               std::string* err) {
    HostDxfReadReport local;
    if (!report) report = &local;
    *report = HostDxfReadReport{};
    std::string why;
    Ctx c;
    c.g = &groups;
    // An element copied into a cell takes some 800 bytes, a group of the file 16 and its text.
    c.copyBudget = std::max<size_t>(100000, groups.groups.size() / 8);
    // At least 1,000,000, or twice the number of groups.
    c.writeBudget = std::max<size_t>(1000000, groups.groups.size() * 2);
    c.file = target;
    c.report = report;
    if (hostDgn_batchBegin(target, &why) != HOST_SUCCESS) return hostError_fail(err, sourceName + ": " + why);
    bool ok = false;
    try {
        readDrawing(c);
        if (hostDgn_batchCommit(target, &why) != HOST_SUCCESS) throw Fail{why};
        ok = true;
    } catch (const Fail& f) {
        why = f.text;
    } catch (const std::bad_alloc&) {
        why = "not enough memory to read the drawing";
    } catch (const std::exception& e) {
        why = e.what();
    }
    // The decoder is closed whether the read worked or not.
    hostDxfText_close(c.dec);
    if (!ok) {
        // Rolling back drops everything the batch wrote, so the target is left as it was before
        // the call.
        hostDgn_batchRollback(target);
        *report = HostDxfReadReport{};  // nothing of the drawing was kept
        return hostError_fail(err, sourceName + ": " + why);
    }
    return HOST_SUCCESS;
}

}  // namespace

int hostDxfRead_text(std::string text, const std::string& sourceName, HostDgnFile* target, HostDxfReadReport* report, std::string* err) {
    HostDxfGroups groups;
    std::string why;
    // A split failure is prefixed with sourceName, as every read error is.
    if (hostDxfLex_split(std::move(text), groups, &why) != HOST_SUCCESS) return hostError_fail(err, sourceName + ": " + why);
    return readGroups(groups, sourceName, target, report, err);
}

int hostDxfRead_into(const std::string& path, HostDgnFile* target, HostDxfReadReport* report, std::string* err) {
    HostDxfGroups groups;
    // hostDxfLex_read already names the path in its message, so err is passed on unchanged.
    if (hostDxfLex_read(path, groups, err) != HOST_SUCCESS) return HOST_ERROR;
    return readGroups(groups, "'" + path + "'", target, report, err);
}

std::vector<std::string> hostDxfRead_reportLines(const HostDxfReadReport& r) {
    std::vector<std::string> out;
    // The first line always gives the version and the element count, such as "DXF R2000: 12
    // elements"; then the skipped counts on one line, then one line per note.
    out.push_back("DXF " + (r.version.empty() ? std::string("drawing") : r.version) + ": " + std::to_string(r.elements) + " elements");
    if (!r.skipped.empty()) {
        std::string s = "not represented:";
        bool first = true;
        for (auto& [name, n] : r.skipped) {
            s += (first ? " " : ", ") + std::to_string(n) + " " + name;
            first = false;
        }
        out.push_back(s);
    }
    for (auto& n : r.notes) out.push_back("note: " + n);
    return out;
}
