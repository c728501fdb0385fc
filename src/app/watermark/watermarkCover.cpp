/*
 * Serialises a reference attachment, or a model's units and file tables, into byte records for a
 * checksum or signature. Each record begins with its kind as a length-prefixed text. The Record
 * helper then appends the fields: 32- and 64-bit integers little-endian, doubles as bit patterns
 * with negative zero folded to zero, points as three doubles, and texts as a 32-bit length then
 * the bytes. Metadata records come out as units first, then levels, colours, fonts, line styles,
 * text styles and dimension styles, each in the order the host lists them.
 */
#include "app/watermark/watermarkCover.h"

#include <bit>
#include <string>

#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostSymb.h"
#include "host/hostStatus.h"
#include "host/hostSymbStyle.h"

namespace {

// One record under construction: a kind tag, then fields.
struct Record {
    // Filled by the constructor with the kind text, so each record names what follows.
    std::vector<uint8_t> bytes;
    explicit Record(const char* kind) { text(kind); }
    void u32(uint32_t v) {
        for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(v >> (8 * k)));
    }
    void u64(uint64_t v) {
        for (int k = 0; k < 8; ++k) bytes.push_back(static_cast<uint8_t>(v >> (8 * k)));
    }
    // v == 0 is also true for -0.0, so both zeros give the bits of +0.0.
    void real(double v) { u64(std::bit_cast<uint64_t>(v == 0 ? 0.0 : v)); }  // -0 and 0 are one value
    void point(const HostPoint& p) {
        real(p.x);
        real(p.y);
        real(p.z);
    }
    // The length counts bytes and comes first, so "ab" becomes 02 00 00 00 61 62, and adjacent
    // texts cannot run together.
    void text(const std::string& s) {
        u32(static_cast<uint32_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
};

}  // namespace

std::vector<uint8_t> watermarkCover_attachmentRecord(const HostRefInfo& info) {
    Record r("attachment");
    r.u32(info.slot);
    r.text(info.file);
    r.text(info.modelName);
    r.text(info.logicalName);
    r.text(info.description);
    r.real(info.scale);
    r.point(info.origin);
    r.u32(static_cast<uint32_t>(info.nestDepth));
    r.u32(info.displayed ? 1 : 0);
    // The clip point count precedes the points, so clips of different sizes cannot yield the same
    // bytes.
    r.u32(static_cast<uint32_t>(info.clip.size()));
    for (const HostPoint& p : info.clip) r.point(p);
    return std::move(r.bytes);
}

std::vector<std::vector<uint8_t>> watermarkCover_metadataRecords(HostModelRef* model) {
    std::vector<std::vector<uint8_t>> out;
    // A null model gives no records at all, not even units.
    if (!model) return out;
    HostDgnFile* file = hostModel_file(model);
    const HostModelInfo& mi = hostModel_info(model);
    Record units("units");
    units.u32(mi.is3d ? 1 : 0);
    units.real(mi.uorPerMaster);
    units.text(mi.masterUnit);
    units.text(mi.subUnit);
    units.real(mi.subPerMaster);
    units.point(mi.globalOrigin);
    units.real(mi.annotationScale);
    units.u32(mi.annotationScaleOn ? 1 : 0);
    out.push_back(std::move(units.bytes));
    for (const HostLevelInfo& l : hostLevel_list(file)) {
        Record r("level");
        r.u32(l.id);
        r.text(l.name);
        r.u32(l.code);
        r.text(l.description);
        r.u32(l.colour);
        r.u32(l.weight);
        r.u32(l.style);
        r.u32(l.displayed ? 1 : 0);
        out.push_back(std::move(r.bytes));
    }
    // If the table cannot be read, the colours record still goes out, holding only its kind.
    HostColourTable colours{};
    Record ct("colours");
    if (hostSymb_getColourTable(file, colours) == HOST_SUCCESS)
        for (const HostRgb& c : colours) ct.u32(static_cast<uint32_t>(c.red) | (c.green << 8) | (c.blue << 16));
    out.push_back(std::move(ct.bytes));
    for (const HostFont& f : hostSymb_fonts(file)) {
        Record r("font");
        r.u32(f.number);
        r.text(f.name);
        r.u32(static_cast<uint32_t>(f.fontGroup));
        out.push_back(std::move(r.bytes));
    }
    for (const HostLineStyle& s : hostSymb_lineStyles(file)) {
        Record r("line style");
        r.u32(s.number);
        r.text(s.name);
        out.push_back(std::move(r.bytes));
    }
    // Styles have many settings: their JSON form (keys sorted, numbers written to round trip)
    // is canonical enough and follows every setting the host keeps.
    for (const HostTextStyle& s : hostSymbStyle_textStyles(file)) {
        Record r("text style");
        r.u32(s.id);
        r.text(s.name);
        r.text(hostSymbStyle_textToJson(s).dump());
        out.push_back(std::move(r.bytes));
    }
    for (const HostDimStyle& s : hostSymbStyle_dimStyles(file)) {
        Record r("dimension style");
        r.u32(s.id);
        r.text(s.name);
        r.text(hostSymbStyle_dimToJson(s).dump());
        out.push_back(std::move(r.bytes));
    }
    return out;
}
