/*
 * Normalises one element record for a checksum. It copies the record into a zero-filled work area
 * and clears the header fields and bits that the switches exclude. It then chooses how many
 * leading bytes (L) enter, by mode and element type, and gathers font, line-style and colour names
 * as extra UTF-16 text. The work bytes and then the extra text are folded into a CRC-32 or a block
 * digest. The descriptor walk passes each non-cell record through this function, using options
 * with symbology cleared inside point cells. The level walk folds one level name per record into a
 * CRC.
 */
#include "pqlib/pqMathElement.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "host/hostElm.h"
#include "host/hostElmdscr.h"
#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostSymb.h"
#include "host/hostSymbValues.h"
#include "host/hostText.h"
#include "pqlib/pqMath.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"

namespace {

constexpr size_t WORK_BYTES = HOST_ELM_MAX_BYTES;
constexpr uint16_t DEPENDENCY_APP_ID = 10000;

// Shorthands for the host's word accessors at byte offset o of a record.
uint16_t g16(const uint8_t* w, size_t o) { return hostElm_get16(w, o); }
uint32_t g32(const uint8_t* w, size_t o) { return hostElm_get32(w, o); }
void p16(uint8_t* w, size_t o, uint16_t v) { hostElm_put16(w, o, v); }
void p32(uint8_t* w, size_t o, uint32_t v) { hostElm_put32(w, o, v); }

void clearBits16(uint8_t* w, size_t o, uint16_t mask) { p16(w, o, static_cast<uint16_t>(g16(w, o) & ~mask)); }
void clearBits32(uint8_t* w, size_t o, uint32_t mask) { p32(w, o, g32(w, o) & ~mask); }
// Both ends are inclusive: clearRange(w, 56, 103) zeroes 48 bytes, so from must not exceed to.
void clearRange(uint8_t* w, size_t from, size_t to) { std::memset(w + from, 0, to - from + 1); }

void clearModTime(uint8_t* w) { std::memset(w + HOST_ELM_OFS_MTIME, 0, 8); }

// Id, modification time, bits 6-7 of the flags word and the size word.
void clearUnique(uint8_t* w) {
    clearModTime(w);
    std::memset(w + HOST_ELM_OFS_ID, 0, 8);
    clearBits16(w, HOST_ELM_OFS_FLAGS, 0x00C0);
    std::memset(w + HOST_ELM_OFS_SIZE, 0, 4);
}

// The id is the 16-bit word at offset 2 of each linkage, and linkages shorter than 4 bytes are
// skipped. A count of 0 finds nothing.
bool hasLinkageId(const uint8_t* element, size_t n, const uint32_t* ids, int count) {
    for (const auto& link : hostElm_linkages(element, n)) {
        if (link.size() < 4) continue;
        uint32_t id = hostElm_get16(link.data(), 2);
        for (int i = 0; i < count; ++i)
            if (ids[i] == id) return true;
    }
    return false;
}

// Nothing is appended without a model or when the font number is unknown to the model's file.
void addFontName(std::u16string& extra, HostModelRef* model, uint32_t font) {
    HostFont f;
    if (model && hostSymb_fontByNumber(hostModel_file(model), font, f) == HOST_SUCCESS)
        extra += pqString_utf8ToUtf16(f.name);
}

// Font treatment of texts, text nodes: the font name into the extra text, the number cleared.
void fontTreatment(uint8_t* w, size_t fontOfs, size_t L, const PQLIB_CHECKSUMFLAGS& f, std::u16string& extra,
                   HostModelRef* model) {
    if (fontOfs + 4 > L && fontOfs + 4 > WORK_BYTES) return;
    // The name is looked up before the number may be zeroed, since the lookup needs the number.
    if (f.biMatchFontName) addFontName(extra, model, g32(w, fontOfs));
    if (!f.biMatchFontNum) p32(w, fontOfs, 0);
}

}  // namespace

// The word follows the compiler's bit-field layout; the header's static_assert keeps the struct at
// exactly 4 bytes.
uint32_t pqMath_checksumFlagsValue(const PQLIB_CHECKSUMFLAGS& flags) {
    uint32_t v;
    std::memcpy(&v, &flags, 4);
    return v;
}

PQLIB_CHECKSUMFLAGS pqMath_checksumFlagsFromValue(uint32_t value) {
    PQLIB_CHECKSUMFLAGS f;
    std::memcpy(&f, &value, 4);
    return f;
}

int pqMath_addCheckSumForElement(const uint8_t* element, size_t elementBytes, uint32_t* checksum, bool withGeometry,
                                 const PQLIB_CHECKSUMOPTIONS* options, int digestKind, HostModelRef* model,
                                 std::string* hashLog) {
    if (!element || !checksum || !options || elementBytes < HOST_ELM_HEADER_BYTES) return PQLIB_ERROR;
    const PQLIB_CHECKSUMFLAGS& f = options->flags;
    // 1. size and kind; the record as its header says, never beyond the bytes at hand
    size_t size = std::min(hostElm_recordBytes(element, elementBytes), elementBytes);
    if (size < HOST_ELM_HEADER_BYTES) return PQLIB_ERROR;
    size = std::min(size, WORK_BYTES);
    // The area is zero-filled, so a fixed L larger than the record (such as 112 for a shorter
    // record) digests zeros beyond it.
    std::unique_ptr<uint8_t[]> area(new uint8_t[WORK_BYTES]());
    uint8_t* w = area.get();
    std::memcpy(w, element, size);
    std::u16string extra;
    int type = g16(w, HOST_ELM_OFS_TYPE);
    // Visibility and 3D are read from the properties word, which a record shorter than the display
    // header does not fully have.
    bool graphic = (g16(w, HOST_ELM_OFS_FLAGS) & HOST_ELMFLAG_GRAPHIC) != 0 && size >= HOST_ELM_DISPLAY_BYTES;
    bool is3d = graphic && (g32(w, HOST_ELM_OFS_PROPS) & HOST_ELMPROP_3D) != 0;
    bool visible = graphic && !(g32(w, HOST_ELM_OFS_PROPS) & HOST_ELMPROP_INVISIBLE);

    // 2. bookkeeping bits and true colours of visible elements
    if (visible) {
        clearBits32(w, HOST_ELM_OFS_PROPS, HOST_ELMPROP_MODIFIED | HOST_ELMPROP_NEW | HOST_ELMPROP_SNAPPABLE);
        if (f.biClearSolidHole) clearBits32(w, HOST_ELM_OFS_PROPS, HOST_ELMPROP_HOLE);
        uint32_t colour = g32(w, HOST_ELM_OFS_COLOUR);
        if (f.biClearHighColour && colour >= 256 && colour != HOST_COLOUR_BYLEVEL && colour != HOST_COLOUR_BYCELL) {
            if (f.biMatchRGBColour) {
                char rgb[8];
                // For example, colour 0x00FF8040 gives the text "FF8040"; eight bytes hold the six
                // digits and the terminator.
                std::snprintf(rgb, sizeof rgb, "%02X%02X%02X", (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
                extra += pqString_utf8ToUtf16(rgb);
            }
            p32(w, HOST_ELM_OFS_COLOUR, 0);
        }
    }
    // 3. level, locked bit, symbology
    if (!f.biMatchLevel) p32(w, HOST_ELM_OFS_LEVEL, 0);
    if (!f.biMatchLocked) clearBits16(w, HOST_ELM_OFS_FLAGS, HOST_ELMFLAG_LOCKED);
    // This runs after the true-colour step, so any RGB text has already been taken from the colour
    // it clears.
    if (graphic && f.biClearSymbology) {
        p32(w, HOST_ELM_OFS_STYLE, 0);
        p32(w, HOST_ELM_OFS_WEIGHT, 0);
        p32(w, HOST_ELM_OFS_COLOUR, 0);
    }
    // 4. custom line styles
    if (graphic && f.biClearCustomLineStyle) {
        uint32_t style = g32(w, HOST_ELM_OFS_STYLE);
        // Styles 0-7 and the by-level and by-cell values stay. Every other style becomes
        // 0xFFFFFFFF, so custom styles digest alike and only their lowered name, if it is added,
        // tells them apart.
        if (style > 7 && style != HOST_STYLE_BYLEVEL && style != HOST_STYLE_BYCELL) {
            HostLineStyle ls;
            if (!f.biClearCustomLineStyleName && model &&
                hostSymb_lineStyleByNumber(hostModel_file(model), style, ls) == HOST_SUCCESS) {
                // ASCII letters only, whatever the locale: the checksum must not change with it.
                extra += pqString_utf8ToUtf16(hostText_lowered(ls.name));
            }
            p32(w, HOST_ELM_OFS_STYLE, 0xFFFFFFFFu);
        }
    }
    // 5. length: the host's size and the memory size are the same record here
    size_t L = size;
    // Text records place the data-field count at a different offset when they are 3D.
    size_t textEdfOfs = is3d ? HOST_TEXT_OFS_EDFCOUNT_3D : HOST_TEXT_OFS_EDFCOUNT_2D;

    if (withGeometry && !f.biClearCoords) {
        // 6. full mode
        if (type == HOST_ELM_TEXT) {
            fontTreatment(w, HOST_TEXT_OFS_FONT, L, f, extra, model);
            if (f.biFullTextLength) L = size;
        } else if (type == HOST_ELM_TEXTNODE) {
            fontTreatment(w, HOST_NODE_OFS_FONT, L, f, extra, model);
        } else if (type == HOST_ELM_DIMENSION && f.biDimHdrOnly) {
            // Only the display header of a dimension enters.
            L = HOST_ELM_DISPLAY_BYTES;
        }
        if (f.biMatchUnique) {
            if (!f.biMatchModifyDate) clearModTime(w);
        } else {
            clearUnique(w);
        }
        if (f.biDontChecksumArchive) clearBits16(w, HOST_ELM_OFS_FLAGS, 0x03FF);
        if (!f.biMatchDependencies) {
            // An element counts as dependent either by any id of the attribute list (clamped to
            // 0-64 entries) or by the single dependency application id 10000.
            bool dependent = f.biClearModTimeOnAllDepLinks
                                 ? hasLinkageId(element, size, options->attributeIds,
                                                std::clamp(options->attributeCount, 0, PQMATH_MAX_CLEAR_ATTRIBS))
                                 : [&] {
                                       uint32_t id = DEPENDENCY_APP_ID;
                                       return hasLinkageId(element, size, &id, 1);
                                   }();
            // Dependent elements enter without their modification time and with only their display
            // header.
            if (dependent) {
                clearModTime(w);
                L = HOST_ELM_DISPLAY_BYTES;
            }
        }
        if (!f.biMatchBSplineLevel && type == 26) p32(w, HOST_ELM_OFS_LEVEL, 0);
    } else {
        // 7. geometry-free mode
        if (graphic) {
            // Geometry-free mode zeroes these header ranges and the class bits for every graphic
            // element, whatever its type.
            clearRange(w, 56, 103);
            clearRange(w, 32, 39);
            clearBits32(w, HOST_ELM_OFS_PROPS, HOST_ELMPROP_CLASS_MASK);
        }
        if (!f.biMatchUnique) {
            clearModTime(w);
            std::memset(w + HOST_ELM_OFS_ID, 0, 8);
            clearBits16(w, HOST_ELM_OFS_FLAGS, 0x00C0);
            clearRange(w, 4, 11);
            if (graphic) clearBits32(w, HOST_ELM_OFS_PROPS, HOST_ELMPROP_3D);
        }
        if (f.biDontChecksumArchive) clearBits16(w, HOST_ELM_OFS_FLAGS, 0x03FF);
        // The types listed first keep the whole record. Each later case cuts L to a fixed or
        // bounded length, and unlisted types keep only the first 32 bytes.
        switch (type) {
        case 1: case 12: case 14: case 18: case 24: case 27: case 87: case 88:
            break;
        case 2: case 25:
            L = 112;
            break;
        case 3: case 23:
            L = 104;
            break;
        case 4: case 6: case 11: case 13: case 21: case 22:
            L = 108;
            break;
        case 5: case 8: case 9: case 10: case 19: case 34: case 36: case 44: case 66: case 90:
            L = std::min<size_t>(size, 104);
            break;
        case 7:
            fontTreatment(w, HOST_NODE_OFS_FONT, L, f, extra, model);
            if (is3d) clearRange(w, 128, 199);
            else clearRange(w, 128, 167);
            if (f.biClearCoords) clearRange(w, 120, 127);
            break;
        case 15:
            if (is3d) clearRange(w, 104, 175);
            else clearRange(w, 104, 143);
            break;
        case 16:
            if (is3d) clearRange(w, 104, 191);
            else clearRange(w, 104, 159);
            break;
        case 17: {
            fontTreatment(w, HOST_TEXT_OFS_FONT, L, f, extra, model);
            if (is3d) clearRange(w, 112, 199);
            else clearRange(w, 112, 167);
            // The data word is read here, before it is zeroed below, so it still shapes L when the
            // text has no data fields.
            uint16_t edfCount = g16(w, textEdfOfs);
            if (edfCount == 0) {
                L = size + g16(w, HOST_TEXT_OFS_DATAWORD) - 6;
            } else {
                if (f.biClearEDFColour) p32(w, HOST_ELM_OFS_COLOUR, 0);
                if (f.biMatchEDFCount) {
                    HostElmInfo info;
                    uint32_t sum = 0;
                    if (hostElm_decode(element, size, info, nullptr) == HOST_SUCCESS)
                        for (const HostEdf& e : info.edfs) sum += e.length;
                    // The summed field lengths are written 2 bytes after the count, so that the
                    // total enters in place of the per-field data.
                    p32(w, textEdfOfs + 2, sum);
                    L = size - 2;
                } else {
                    L = size - 8;
                }
            }
            p16(w, HOST_TEXT_OFS_DATAWORD, 0);
            // When bit 0x80 of the properties word is set, the text contributes no bytes of its
            // own.
            if (g32(w, HOST_ELM_OFS_PROPS) & 0x80) L = 0;
            break;
        }
        case 33:
            if (f.biClearCoords || f.biDimHdrOnly) L = 104;
            break;
        case 35:
            L = 106;
            break;
        case 37:
            L = f.biIgnoreTags ? 0 : 104;
            break;
        default:
            L = 32;
            break;
        }
    }
    // A length of 1 to 31 is raised to 32 (20 becomes 32), while 0 stays 0, so that such an
    // element contributes at most its extra text.
    if (L != 0 && L < 32) L = 32;
    L = std::min(L, WORK_BYTES);

    // 8. digest
    if (L == 0 && hashLog) {
        char line[96];
        std::snprintf(line, sizeof line, "element ID %ld type %d has checksum size of zero\n",
                      static_cast<long>(hostElm_get64(element, HOST_ELM_OFS_ID)), type);
        *hashLog += line;
    }
    // The extra text enters with its character count taken as a byte count.
    std::string extraBytes;
    // Each character is written low byte first, as UTF-16LE.
    for (char16_t ch : extra) {
        extraBytes += static_cast<char>(ch & 0xFF);
        extraBytes += static_cast<char>(ch >> 8);
    }
    size_t extraN = std::min(extra.size(), extraBytes.size());
    // The CRC continues from *checksum, so a run of calls accumulates over many elements.
    if (digestKind == PQMATH_DIGEST_CRC32) {
        *checksum = pqMath_calcCRC32(*checksum, w, L);
        if (extraN) *checksum = pqMath_calcCRC32(*checksum, extraBytes.data(), extraN);
    } else {
        pqMath_calcSHA1(checksum, w, L, false);
        if (extraN) pqMath_calcSHA1(checksum, extraBytes.data(), extraN, false);
    }
    if (hashLog) {
        char line[128];
        // The level in this line comes from the caller's record, not from the normalised copy, so
        // it shows the level even when the switches cleared it.
        std::snprintf(line, sizeof line, "type %d level %u size %zu length %zu checksum %08x\n", type,
                      g32(element, HOST_ELM_OFS_LEVEL), size, L, checksum[0]);
        *hashLog += line;
        // The words that were digested, eight to a line, so that two logs of one element show
        // where its normalised bytes differ.
        for (size_t i = 0; i + 1 < L; i += 2) {
            char word[8];
            std::snprintf(word, sizeof word, "%04x%c", static_cast<unsigned>(w[i] | w[i + 1] << 8),
                          (i / 2) % 8 == 7 || i + 3 >= L ? '\n' : ' ');
            *hashLog += word;
        }
    }
    return PQLIB_SUCCESS;
}

int pqMath_addCheckSumForElmDescr(const HostElmDescr* descr, HostModelRef* model, bool withGeometry, uint32_t* checksum,
                                  const PQLIB_CHECKSUMOPTIONS* options, int digestKind, std::string* hashLog) {
    if (!descr || !checksum || !options) return PQLIB_ERROR;
    std::vector<HostElmComponent> records;
    if (hostElmdscr_records(descr->bytes.data(), descr->bytes.size(), records, nullptr) != HOST_SUCCESS)
        return PQLIB_ERROR;
    PQLIB_CHECKSUMOPTIONS pointCell = *options;
    pointCell.flags.biClearSymbology = 1;
    // Depth below which the records belong to a point cell (geometry-free mode only).
    int pointDepth = -1;
    for (const HostElmComponent& r : records) {
        const uint8_t* bytes = descr->bytes.data() + r.offset;
        if (pointDepth >= 0 && r.depth <= pointDepth) pointDepth = -1;
        if (r.type == HOST_ELM_CELL) {
            // A point cell is recognised only without geometry, only when not already inside one,
            // and only when its flags word lies inside the record.
            if (!withGeometry && pointDepth < 0 && r.bytes > HOST_COMPLEX_OFS_FLAGS + 2 &&
                (g16(bytes, HOST_COMPLEX_OFS_FLAGS) & HOST_CELLFLAG_POINT))
                pointDepth = r.depth;
            // Cell headers never enter the checksum themselves.
            continue;
        }
        const PQLIB_CHECKSUMOPTIONS* use = pointDepth >= 0 ? &pointCell : options;
        // The walk stops at the first failing record, and *checksum then holds whatever was folded
        // in before it.
        if (pqMath_addCheckSumForElement(bytes, r.bytes, checksum, withGeometry, use, digestKind, model, hashLog) !=
            PQLIB_SUCCESS)
            return PQLIB_ERROR;
    }
    return PQLIB_SUCCESS;
}

int pqMath_addChecksumForCellLevels(const HostElmDescr* descr, HostModelRef* model, uint32_t* checksum) {
    return pqMath_addChecksumForCellLevelsExt(
        descr,
        [model](uint32_t level) {
            HostLevelInfo info;
            // An unknown level or a missing model gives the decimal id, so level 7 enters as "7".
            return model && hostLevel_byId(hostModel_file(model), level, info) == HOST_SUCCESS ? info.name
                                                                                            : std::to_string(level);
        },
        checksum);
}

int pqMath_addChecksumForCellLevelsExt(const HostElmDescr* descr, const std::function<std::string(uint32_t)>& levelName,
                                       uint32_t* checksum) {
    if (!descr || !checksum || !levelName) return PQLIB_ERROR;
    std::vector<HostElmComponent> records;
    if (hostElmdscr_records(descr->bytes.data(), descr->bytes.size(), records, nullptr) != HOST_SUCCESS)
        return PQLIB_ERROR;
    for (const HostElmComponent& r : records) {
        const uint8_t* bytes = descr->bytes.data() + r.offset;
        // Skipped are the top-level cell header, B-spline knots and non-graphic records; nested
        // cell headers that are graphic are included.
        if ((r.depth == 0 && r.type == HOST_ELM_CELL) || r.type == 26 || !hostElm_isGraphic(bytes)) continue;
        std::string wide = pqString_utf8ToUtf16LEBytes(levelName(g32(bytes, HOST_ELM_OFS_LEVEL)));
        *checksum = pqMath_calcCRC32(*checksum, wide.data(), wide.size());
    }
    return PQLIB_SUCCESS;
}
