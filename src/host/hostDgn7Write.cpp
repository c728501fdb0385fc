/*
 * Turns an open design file into the bytes of a DGN version 7 drawing, and through
 * hostDgn7Write_file replaces a file on disk with them. hostDgn7Write_bytes loads the first
 * model's levels, colour table and units into a Writer's encoding context. It then walks the
 * model's elements with a scan that keeps one element ahead. When the design was read from a
 * drawing, the drawing's saved rows are merged with the scan by file position: untouched bytes are
 * kept, and changed elements are re-encoded through Writer::encode. Otherwise a control block is
 * built from the model's units, and every loss lands in the report; without force, any loss turns
 * the result into an error.
 */
#include "host/hostDgn7Write.h"

#include <cmath>
#include <memory>
#include <string_view>

#include "host/hostDgn.h"
#include "host/hostDgn7Codec.h"
#include "host/hostDgn7Levels.h"
#include "host/hostDgn7Read.h"
#include "host/hostDgn7Source.h"
#include "host/hostDgn7WriteElm.h"
#include "host/hostElmdscr.h"
#include "host/hostError.h"
#include "host/hostFile.h"
#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostRef.h"
#include "host/hostScan.h"
#include "host/hostStatus.h"

namespace {

// The colour-table element: 806 bytes on level 1; the background (255) first, then 0-254.
std::vector<uint8_t> colourTableElement(const HostColourTable& t) {
    // The word at byte 2 counts the words after the first four bytes: 806 / 2 - 2 = 401. The word
    // at byte 30 follows the encoder's attribute rule: (806 - 32) / 2 = 387. Entries start at byte
    // 38, and entry 254 ends at byte 41 + 3 * 254 + 2 = 805, the last byte.
    std::vector<uint8_t> b(806, 0);
    b[0] = 1;
    b[1] = 5;
    hostDgn7Codec_putWord(b.data(), 2, static_cast<uint16_t>(806 / 2 - 2));
    hostDgn7Codec_putWord(b.data(), 30, static_cast<uint16_t>((806 - 32) / 2));
    b[38] = t[255].red;
    b[39] = t[255].green;
    b[40] = t[255].blue;
    for (size_t i = 0; i < 255; ++i) {
        b[41 + 3 * i] = t[i].red;
        b[42 + 3 * i] = t[i].green;
        b[43 + 3 * i] = t[i].blue;
    }
    return b;
}

// Recognises the element colourTableElement builds: at least 806 bytes, type 5 in the low seven
// bits of byte 1 with the top bit clear, and level 1 in the low six bits of byte 0. The merge uses
// it to tell a drawing's colour table from its other non-model rows.
bool isColourTable(const std::vector<uint8_t>& b) { return b.size() >= 806 && (b[1] & 0x7F) == 5 && (b[1] & 0x80) == 0 && (b[0] & 0x3F) == 1; }

// Reads the table back from the same offsets colourTableElement writes, so
// tableOf(colourTableElement(t)) equals t. The merge compares the result with the design's table
// to decide whether the drawing's own bytes can stay.
HostColourTable tableOf(const std::vector<uint8_t>& b) {
    HostColourTable t{};
    t[255] = {b[38], b[39], b[40]};
    for (size_t i = 0; i < 255; ++i) t[i] = {b[41 + 3 * i], b[42 + 3 * i], b[43 + 3 * i]};
    return t;
}

// A control block for a design file that was not read from a drawing.
int controlBlock(const HostModelInfo& m, std::vector<uint8_t>& tcb, std::vector<std::string>& problems, std::string* err) {
    // The block is zero-filled to full size, so every field not set below is written as 0. Byte 0
    // differs between 3D and 2D, and the word at byte 2 is always 766.
    tcb.assign(HOST_DGN7_TCB_BYTES, 0);
    tcb[0] = m.is3d ? 0xC8 : 0x08;
    tcb[1] = 9;
    hostDgn7Codec_putWord(tcb.data(), 2, 766);
    // Both values go into 32-bit fields, so each must be a whole number from 1 to 2147483647. For
    // example, 1000 per master unit with 10 sub-units gives 100 per sub-unit and passes, while
    // 1000 with 3 gives 333.33 and fails. NaN also fails, since every comparison with it is false.
    double sub = m.subPerMaster, uorPerSub = m.uorPerMaster / m.subPerMaster;
    if (!(sub >= 1 && sub <= 2147483647.0 && sub == std::floor(sub)) ||
        !(uorPerSub >= 1 && uorPerSub <= 2147483647.0 && uorPerSub == std::floor(uorPerSub)))
        return hostError_fail(err, "model '" + m.name + "': units of " + std::to_string(m.uorPerMaster) + " per master unit and " +
                                       std::to_string(m.subPerMaster) +
                                       " sub-units per master unit do not make whole units of resolution per sub-unit");
    hostDgn7Codec_putInt32(tcb.data(), 1112, static_cast<int32_t>(sub));
    hostDgn7Codec_putInt32(tcb.data(), 1116, static_cast<int32_t>(uorPerSub));
    // A name that cannot be converted, or whose bytes start with 0xFF 0xFD, counts as having no
    // bytes. Such a name, if non-empty, is reported, as is any name longer than two bytes, and the
    // name is cut to at most two bytes; the zeroed block supplies the rest.
    auto unit = [&](const std::string& name, size_t at, const char* what) {
        std::vector<uint8_t> bytes;
        if (!hostDgn7Codec_textBytes(name, bytes) || (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFD)) bytes.clear();
        if (bytes.size() > 2 || (bytes.empty() && !name.empty())) {
            problems.push_back(std::string(what) + " name '" + name + "' (the format holds 2 Latin-1 characters; cut)");
            bytes.resize(std::min<size_t>(bytes.size(), 2));
        }
        for (size_t i = 0; i < bytes.size(); ++i) tcb[at + i] = bytes[i];
    };
    unit(m.masterUnit, 1120, "master unit");
    unit(m.subUnit, 1122, "sub-unit");
    tcb[1214] = m.is3d ? 0xF0 : 0x10;
    const double origin[3] = {m.globalOrigin.x, m.globalOrigin.y, m.globalOrigin.z};
    // The global origin goes in as three doubles at bytes 1240, 1248 and 1256.
    for (int i = 0; i < 3; ++i) hostDgn7Codec_putDfloat(tcb.data(), 1240 + 8 * static_cast<size_t>(i), origin[i]);
    return HOST_SUCCESS;
}

// A type-33 element whose data we keep as the drawing had it: its level, symbology, class and
// graphic group set from the record.
bool patchDisplayHeader(std::vector<uint8_t>& b, const HostElmInfo& e) {
    // Each field must fit its slot (level 6 bits, weight 5, style 3, colour a byte, graphic group
    // a word), and the element must reach byte 36. Otherwise nothing is changed, and false makes
    // encode leave the element out.
    if (b.size() < 36 || e.level > 63 || e.colour > 255 || e.weight > 31 || e.style > 7 || e.graphicGroup > 0xFFFF) return false;
    // The top two bits of byte 0 stay as the drawing had them. Likewise, only the low four bits of
    // the properties word at byte 32 are taken from the record.
    b[0] = static_cast<uint8_t>((b[0] & 0xC0) | e.level);
    b[34] = static_cast<uint8_t>((e.weight << 3) | e.style);
    b[35] = static_cast<uint8_t>(e.colour);
    hostDgn7Codec_putWord(b.data(), 28, static_cast<uint16_t>(e.graphicGroup));
    uint16_t props = hostDgn7Codec_word(b.data(), 32);
    props = static_cast<uint16_t>((props & ~0x000F) | (e.properties & 0x000F));
    hostDgn7Codec_putWord(b.data(), 32, props);
    return true;
}

// Shared state for writing one model. The encoding context is filled by hostDgn7Write_bytes before
// any element is encoded, and out and rep refer to the caller's buffer and report, so encode
// appends straight to them.
struct Writer {
    HostDgnFile* file;
    HostModelRef* model = nullptr;
    bool force;
    HostDgn7WriteCtx ctx;
    std::vector<uint8_t>& out;
    HostDgn7WriteReport& rep;
    std::string* err;

    // Encodes one element of the model; what does not fit is noted (and, for an element that
    // cannot be encoded at all, the element left out).
    int encode(const HostElmDescr& d, const std::vector<uint8_t>* original) {
        HostElmNode node;
        std::string why;
        std::string at = "position " + std::to_string(d.filePos) + ": ";
        // A record that cannot be decoded stops the whole write, even with force. One that decodes
        // but cannot be encoded only leaves that element out.
        if (hostElmdscr_decode(d.bytes.data(), d.bytes.size(), node, &why) != HOST_SUCCESS)
            return hostError_fail(err, hostDgn_path(file) + ": " + at + why);
        std::vector<std::string> problems;
        std::vector<uint8_t> bytes;
        if (hostDgn7WriteElm_encode(node, ctx, false, bytes, problems, &why) != HOST_SUCCESS) {
            std::vector<uint8_t> kept;
            // Only a childless dimension that came from the drawing gets this second chance: its
            // original bytes are copied, patched with the record's header fields, and counted as
            // encoded. If there is no original or the patch fails, the element is reported as left
            // out and the write goes on.
            if (original && node.info.type == HOST_ELM_DIMENSION && node.components.empty()) {
                kept = *original;
                if (patchDisplayHeader(kept, node.info)) {
                    out.insert(out.end(), kept.begin(), kept.end());
                    ++rep.encoded;
                    return HOST_SUCCESS;
                }
            }
            rep.leftOut.push_back(at + why + " (element left out)");
            return HOST_SUCCESS;
        }
        // Each problem carries the element's file position, e.g. "position 1234: ...".
        for (auto& p : problems) rep.leftOut.push_back(at + p);
        out.insert(out.end(), bytes.begin(), bytes.end());
        ++rep.encoded;
        return HOST_SUCCESS;
    }
};

}  // namespace

int hostDgn7Write_bytes(HostDgnFile* file, bool force, std::vector<uint8_t>& out, HostDgn7WriteReport* report, std::string* err) {
    // A null report is replaced by a local one, so the list and counters below can always be
    // written. Either way the report starts empty, and out starts empty.
    HostDgn7WriteReport local;
    HostDgn7WriteReport& rep = report ? *report : local;
    rep = HostDgn7WriteReport{};
    out.clear();
    std::string name = "'" + hostDgn_path(file) + "'";
    auto models = hostModel_list(file);
    if (models.empty()) return hostError_fail(err, name + " has no models");
    // Only the first model listed is written. Each further model becomes a left-out entry, so
    // without force a design with two models is refused.
    const HostModelInfo& m = models.front();
    for (size_t i = 1; i < models.size(); ++i)
        rep.leftOut.push_back("model '" + models[i].name + "' (DGN version 7 holds one model; left out)");
    Writer w{file, hostModel_get(file, m.id), force, {}, out, rep, err};
    for (auto& r : hostRef_list(w.model))
        rep.leftOut.push_back("reference '" + (r.logicalName.empty() ? r.file : r.logicalName) + "' to '" + r.file +
                              "' (DGN version 7 keeps no references here; left out)");
    if (m.annotationScaleOn) rep.leftOut.push_back("model '" + m.name + "': annotation scale (left out)");
    // Sixty-four slots are indexed by level id; levels with id 64 or more get no slot. A colour
    // above 255, weight above 31 or style above 7 is stored as 0, so a ByLevel lookup always
    // yields a value the format holds.
    w.ctx.levels.resize(64);
    // A level's name goes with its number when the level-name file gives it that name.
    HostDgn7LevelNames levelNames;
    std::string levelsWhy;
    if (hostDgn7Levels_configured(&levelNames, &levelsWhy) != HOST_SUCCESS) return hostError_fail(err, levelsWhy);
    std::vector<std::string> named;
    for (auto& l : hostLevel_list(file)) {
        if (l.id < 64) w.ctx.levels[l.id] = {l.colour <= 255 ? l.colour : 0, l.weight <= 31 ? l.weight : 0, l.style <= 7 ? l.style : 0};
        // A level counts as named when its name differs from what the level-name file gives its
        // id. Only the first such name is quoted, e.g. three differing levels give "level names
        // 'A' and 2 more".
        if (l.name != hostDgn7Levels_nameOf(levelNames, l.id)) named.push_back("'" + l.name + "'");
    }
    if (!named.empty())
        rep.leftOut.push_back("level names " + named.front() + (named.size() > 1 ? " and " + std::to_string(named.size() - 1) + " more" : "") +
                              " (DGN version 7 numbers its levels, and the level-name file does not give them; left out)");
    HostColourTable table{};
    if (hostSymb_getColourTable(file, table) != HOST_SUCCESS) return hostError_fail(err, name + ": its colour table cannot be read");
    w.ctx.colours = table;
    // These units are provisional: they are later replaced by the drawing's parsed control block,
    // or by the block built from the model.
    w.ctx.units.is3d = m.is3d;

    std::string why;
    HostScan* scan = hostScan_begin(w.model, HostScanCriteria{}, &why);
    if (!scan) return hostError_fail(err, why);
    // hostScan_end runs on every return path from here on.
    std::unique_ptr<HostScan, void (*)(HostScan*)> scanCloser(scan, hostScan_end);
    HostScanHit hit;
    HostElmDescr d;
    bool haveHit = false, scanDone = false;
    // Advances the one-element lookahead: d and hit hold the current element while haveHit is
    // true. After the scan's end, further calls are no-ops that keep haveHit false, so both
    // writeRest and the merge may call it freely.
    auto nextHit = [&]() -> int {
        if (scanDone) {
            haveHit = false;
            return HOST_SUCCESS;
        }
        int rc = hostScan_nextDescr(scan, hit, d, &why);
        if (rc == HOST_SCAN_END) {
            scanDone = true;
            haveHit = false;
            return HOST_SUCCESS;
        }
        if (rc != HOST_SUCCESS) return hostError_fail(err, why);
        haveHit = true;
        d.filePos = hit.filePos;
        return HOST_SUCCESS;
    };
    if (nextHit() != HOST_SUCCESS) return HOST_ERROR;
    // Elements added after the drawing was read (or all of them, for a design of our own).
    auto writeRest = [&]() -> int {
        while (haveHit) {
            if (w.encode(d, nullptr) != HOST_SUCCESS) return HOST_ERROR;
            if (nextHit() != HOST_SUCCESS) return HOST_ERROR;
        }
        return HOST_SUCCESS;
    };

    if (hostDgn7Source_exists(file)) {
        // Rows are held one behind: a row is written only when the next one arrives. The final row
        // is therefore still held when the loop ends, and new elements can go before it. ownTable
        // records whether the drawing had its own colour table.
        bool first = true, held = false, ownTable = false;
        HostDgn7SourceRow last;
        int rc = hostDgn7Source_each(
            file,
            [&](const HostDgn7SourceRow& row) -> int {
                if (held) {
                    // Not the last row: write the one held.
                    if (last.modelId == 0) {
                        if (isColourTable(last.original)) {
                            ownTable = true;
                            if (tableOf(last.original) == table) out.insert(out.end(), last.original.begin(), last.original.end());
                            else {
                                auto t = colourTableElement(table);
                                out.insert(out.end(), t.begin(), t.end());
                            }
                        } else {
                            out.insert(out.end(), last.original.begin(), last.original.end());
                        }
                    } else {
                        // Hits before the held row's position are passed over without being
                        // written. A row is matched only when the lookahead sits exactly at its
                        // position; a row with no such hit is written nowhere, which is how
                        // deleted elements drop out.
                        while (haveHit && d.filePos < last.filePos)
                            if (nextHit() != HOST_SUCCESS) return HOST_ERROR;
                        if (haveHit && d.filePos == last.filePos) {
                            // A digest equal to the one stored at import means the element is
                            // unchanged, so the drawing's bytes are reused. Otherwise the element
                            // is encoded afresh, with the original offered for encode's dimension
                            // fallback.
                            if (hostDgn7Source_digest(d.bytes) == last.imported) {
                                out.insert(out.end(), last.original.begin(), last.original.end());
                                ++rep.unchanged;
                            } else if (w.encode(d, &last.original) != HOST_SUCCESS) {
                                return HOST_ERROR;
                            }
                            if (nextHit() != HOST_SUCCESS) return HOST_ERROR;
                        }
                    }
                }
                // The first row is parsed as the control block, and its units replace the
                // provisional ones. Because rows are held one behind, this happens before any
                // model row is encoded.
                if (first) {
                    first = false;
                    std::string tcbWhy;
                    HostDgn7Tcb parsed;
                    if (hostDgn7Read_controlBlock(row.original.data(), row.original.size(), parsed, &tcbWhy) != HOST_SUCCESS)
                        return hostError_fail(err, name + ": the drawing's control block is damaged: " + tcbWhy);
                    w.ctx.units = parsed.units;
                }
                last = row;
                held = true;
                return HOST_SUCCESS;
            },
            &why);
        // A callback failure has already set err through hostError_fail. Only when err is still
        // empty is the source's message used.
        if (rc != HOST_SUCCESS) {
            if (err && err->empty()) *err = why;
            return HOST_ERROR;
        }
        if (!held) return hostError_fail(err, name + ": the drawing's elements are missing from the file");
        // A table still equal to the default is not added, matching a drawing that had none.
        if (!ownTable && !(table == hostDgn7Read_defaultColourTable())) {
            // The user changed the colour table of a drawing that had none: it goes after the
            // control block.
            size_t tcbLen = HOST_DGN7_TCB_BYTES;
            auto t = colourTableElement(table);
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(tcbLen), t.begin(), t.end());
        }
        // New elements go after every row the drawing had and before its final row.
        if (writeRest() != HOST_SUCCESS) return HOST_ERROR;
        out.insert(out.end(), last.original.begin(), last.original.end());  // the end marker and what follows it
    } else {
        std::vector<uint8_t> tcb;
        // Units that do not make whole numbers abort here even with force. Unit names that do not
        // fit only add to leftOut.
        if (controlBlock(m, tcb, rep.leftOut, err) != HOST_SUCCESS) return HOST_ERROR;
        HostDgn7Tcb parsed;
        // Parsing the block just built gives the encoder the units a reader of the finished file
        // would see.
        hostDgn7Read_controlBlock(tcb.data(), tcb.size(), parsed, nullptr);
        // Our coordinates are the file's as they are: the model's global origin becomes the
        // drawing's, so master-unit positions stay where they were.
        w.ctx.units = parsed.units;
        w.ctx.units.origin[0] = w.ctx.units.origin[1] = w.ctx.units.origin[2] = 0;
        out = tcb;
        // As in the drawing branch, a default colour table is not written.
        if (!(table == hostDgn7Read_defaultColourTable())) {
            auto t = colourTableElement(table);
            out.insert(out.end(), t.begin(), t.end());
        }
        if (writeRest() != HOST_SUCCESS) return HOST_ERROR;
        // Two 0xFF bytes close the element stream of a design written from scratch.
        out.push_back(0xFF);
        out.push_back(0xFF);
    }
    // Losses are checked only after the whole drawing is built, so all of them are known. At most
    // five are quoted: seven entries give five plus "; and 2 more". The bytes are discarded, so a
    // refusal returns none.
    if (!rep.leftOut.empty() && !force) {
        std::string list;
        for (size_t i = 0; i < rep.leftOut.size() && i < 5; ++i) list += (i ? "; " : "") + rep.leftOut[i];
        if (rep.leftOut.size() > 5) list += "; and " + std::to_string(rep.leftOut.size() - 5) + " more";
        out.clear();
        return hostError_fail(err, name + " cannot be written as DGN version 7: " + list +
                                       " (--force writes what fits and lists what was left out)");
    }
    return HOST_SUCCESS;
}

// The file is replaced only when the bytes were built without error, so a refusal leaves the old
// file untouched.
int hostDgn7Write_file(HostDgnFile* file, const std::string& path, bool force, HostDgn7WriteReport* report, std::string* err) {
    std::vector<uint8_t> bytes;
    if (hostDgn7Write_bytes(file, force, bytes, report, err) != HOST_SUCCESS) return HOST_ERROR;
    return hostFile_replace(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), err);
}
