#include "app/conform/pqSymbCapture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/conform/comSymbMatchCellCache.h"
#include "app/conform/comSymbMatchHatch.h"
#include "app/conform/comSymbRead.h"
#include "app/conform/comSymbTolerance.h"
#include "app/ground/mainSettings.h"
#include "app/symbology/comSymb.h"
#include "host/hostDgnItem.h"
#include "host/hostDgnStamp.h"
#include "host/hostElmdscr.h"
#include "host/hostLevel.h"
#include "host/hostModel.h"
#include "host/hostTag.h"
#include "host/hostText.h"
#include "pqlib/pqStatus.h"
#include "pqlib/pqString.h"
#include "pqlib/pqStringToken.h"

namespace {

constexpr double RAD_TO_DEG = 57.29577951308232;

template <size_t N>
void setText(PQLIB_TEXT<N>& field, const std::string& text) {
    pqString_setField(field, text);
}

// Appends one entry to a comma-separated list in a fixed field.  An entry that does not fit is
// left out whole (and so is everything after it): a list cut inside an entry would name a tag
// or a feature that is not there.
template <size_t N>
bool appendEntry(PQLIB_TEXT<N>& field, const std::string& entry) {
    size_t used = field.size();
    size_t need = entry.size() + (used ? 1 : 0);
    if (used + need >= N) return false;
    std::string list = field.str();
    if (used) list += ',';
    list += entry;
    field = list;
    return true;
}


const PQSYMB_CAPTURECONTEXT::Level& levelName(HostModelRef* model, uint32_t id, PQSYMB_CAPTURECONTEXT* ctx) {
    static const PQSYMB_CAPTURECONTEXT::Level kNone;
    if (!model) return kNone;
    if (const auto* known = ctx->levelNames.find(id)) return *known;
    PQSYMB_CAPTURECONTEXT::Level level;
    HostLevelInfo info;
    if (hostLevel_byId(pqSymbCapture_fileOf(model), id, info) == HOST_SUCCESS) level.name = info.name;
    setText(level.field, level.name);
    return ctx->levelNames.put(id, std::move(level));
}

// The record's text of an element type, by type and open flag, made once.
const decltype(PQLIB_SYMBOLOGY::elementTypeName)& elementTypeName(int type, bool isOpen) {
    static const auto kNames = [] {
        std::vector<decltype(PQLIB_SYMBOLOGY::elementTypeName)> names(2 * 128);
        for (int t = 0; t < 128; ++t)
            for (int open = 0; open < 2; ++open) setText(names[2 * t + open], comSymb_readElmTypeName(t, open != 0));
        return names;
    }();
    if (type >= 0 && type < 128) return kNames[2 * static_cast<size_t>(type) + (isOpen ? 1 : 0)];
    thread_local decltype(PQLIB_SYMBOLOGY::elementTypeName) other;
    setText(other, comSymb_readElmTypeName(type, isOpen));
    return other;
}

// Everything the context keeps was read from the model's file at one content stamp; a write
// (ours or another connection's) moves the stamp on and the context reads again.
void bindContext(PQSYMB_CAPTURECONTEXT* ctx, HostModelRef* model) {
    uint64_t stamp = model ? hostDgn_contentStamp(pqSymbCapture_fileOf(model)) : 0;
    if (ctx->model == model && ctx->uorPerMaster > 0 && ctx->stamp == stamp) return;
    *ctx = PQSYMB_CAPTURECONTEXT{};
    ctx->model = model;
    ctx->stamp = stamp;
    ctx->uorPerMaster = comSymbTolerance_uorPerMaster(model);
    if (model) setText(ctx->fileModelName, hostModel_displayName(model));
}


// The same as the record holds it, through the context's names.


const PQSYMB_CAPTURECONTEXT::Font& fontField(HostModelRef* model, uint32_t font, PQSYMB_CAPTURECONTEXT* ctx) {
    if (const auto* known = ctx->fonts.find(font)) return *known;
    PQSYMB_CAPTURECONTEXT::Font f;
    HostFont hf;
    if (model && hostSymb_fontByNumber(pqSymbCapture_fileOf(model), font, hf) == HOST_SUCCESS) {
        f.found = true;
        f.group = hf.fontGroup;
        setText(f.field, hf.name);
    } else {
        setText(f.field, std::to_string(font));
    }
    return ctx->fonts.put(font, std::move(f));
}

const decltype(PQLIB_SYMBOLOGY::textStyleName)& textStyleName(HostModelRef* model, uint32_t id, PQSYMB_CAPTURECONTEXT* ctx) {
    if (const auto* known = ctx->textStyles.find(id)) return *known;
    std::string name = PQSYMB_NO_STYLE;
    HostTextStyle ts;
    if (id != 0 && model && hostSymbStyle_textStyleById(pqSymbCapture_fileOf(model), id, ts) == HOST_SUCCESS) name = ts.name;
    decltype(PQLIB_SYMBOLOGY::textStyleName) field;
    setText(field, name);
    return ctx->textStyles.put(id, std::move(field));
}

// Rotation about z of a 3D orientation, in degrees.
double zRotation(const double q[4]) {
    double w = q[0], x = q[1], y = q[2], z = q[3];
    return std::atan2(2 * (w * z + x * y), 1 - 2 * (y * y + z * z)) * RAD_TO_DEG;
}

void readLinkages(const std::vector<std::vector<uint8_t>>& linkages, PQLIB_SYMBOLOGY* r) {
    size_t n = 0;
    for (const auto& link : linkages) {
        if (link.size() < 4) continue;
        uint32_t sig = hostElm_get16(link.data(), 2);
        if (n < PQSYMB_MAX_LINKAGES) r->linkageSignatures[n++] = sig;
        if (r->attributeId == 0 && comSymb_isAttribUserDefined(sig)) {
            r->attributeId = sig;
            size_t bytes = std::min(link.size() - 4, PQSYMB_USERDATA_SIZE);
            std::memcpy(r->userData, link.data() + 4, bytes);
            r->userDataSize = static_cast<uint32_t>(bytes);
        }
        if (r->applicationType == PQSYMB_APP_NONE) r->applicationType = comSymb_getThirdPartyType(sig);
    }
    r->linkageSignatures[n] = 0;
}

void readTags(HostModelRef* model, uint64_t id, uint64_t stamp, PQLIB_SYMBOLOGY* r) {
    std::vector<HostTagValue> tags = hostTag_listAt(model, id, stamp);
    std::vector<std::string> sets;
    for (const HostTagValue& t : tags) {
        if (std::find_if(sets.begin(), sets.end(), [&](const std::string& s) { return hostText_equalNoCase(s, t.setName); }) ==
            sets.end()) {
            sets.push_back(t.setName);
            if (appendEntry(r->tagSetNames, pqStringToken_formatCSV(t.setName))) r->tagCount += 1;
        }
        std::string value = hostTag_valueText(t);
        // Names and values stay parallel: a value is added only with its name.
        const std::string namesBefore = r->tagNames;
        size_t tagsUsed = r->tagTypes.size();
        if (tagsUsed + 1 < r->tagTypes.capacity &&
            appendEntry(r->tagNames, pqStringToken_formatCSV(t.setName + "." + t.tagName))) {
            if (!appendEntry(r->tagValues, pqStringToken_formatCSV(value))) {
                r->tagNames = namesBefore;
            } else {
                r->tagTypes = r->tagTypes.str() + static_cast<char>('0' + std::min<int>(t.type, 9));
                r->tagDisplay = r->tagDisplay.str() + (t.displayed ? '1' : '0');
            }
        }
        if (hostText_equalNoCase(t.tagName, PQSYMB_TAG_SYMBOLOGY) && !value.empty()) {
            if (appendEntry(r->tagSymbology, pqStringToken_formatCSV(value))) r->tagSymbologyCount++;
        }
    }
}

// A full stop inside a name is written twice, so the key's parts can be told apart.
std::string keyPart(const std::string& name) {
    std::string out;
    for (char ch : name) {
        out += ch;
        if (ch == '.') out += '.';
    }
    return out;
}

void readItemTypes(HostModelRef* model, uint64_t id, uint64_t stamp, PQLIB_SYMBOLOGY* r) {
    std::string text;
    for (const HostItemInstance& inst : hostItem_listAt(pqSymbCapture_fileOf(model), id, stamp)) {
        for (const auto& [prop, value] : inst.values) {
            std::string line = keyPart(inst.library) + "." + keyPart(inst.item) + "." + keyPart(prop) + "=" + value;
            if (text.size() + line.size() + 1 >= r->itemTypes.capacity) break;
            text += line + "\n";
        }
    }
    if (!text.empty()) setText(r->itemTypes, text);  // the record's field is blank already
}

void readText(const HostElmNode& node, HostModelRef* model, PQSYMB_CAPTURECONTEXT* ctx, PQLIB_SYMBOLOGY* r) {
    const HostElmInfo& e = node.info;
    const double uorPerMaster = ctx->uorPerMaster;
    const PQSYMB_CAPTURECONTEXT::Font& font = fontField(model, e.font, ctx);
    r->fontName = font.field;
    if (font.found) r->fontGroup = font.group;
    r->textWidth = e.width / uorPerMaster;
    r->textHeight = e.height / uorPerMaster;
    r->lineSpacing = e.lineSpacing / uorPerMaster;
    r->lineSpacingType = e.lineSpacingType;
    r->slant = e.slant;
    r->justification = e.justification;
    r->textColour = e.overrideColour;
    r->textStyleOverrides = e.overrideMask;
    r->textStyleName = textStyleName(model, e.textStyle, ctx);
    std::string text = e.text;
    if (e.type == HOST_ELM_TEXTNODE) {
        r->textFrame = e.textFrame;
        text.clear();
        for (const HostElmNode& c : node.components) {
            if (c.info.type != HOST_ELM_TEXT) continue;
            if (!text.empty()) text += "\n";
            text += c.info.text;
        }
    }
    setText(r->textString, text);
    r->angleZ = hostElm_is3d(r->elementHeader) ? zRotation(e.quat) : e.rotation;
    if (e.textFlags & HOST_TEXTFLAG_VIEW_INDEPENDENT) r->viewIndependent = 1;
}

void readCell(const HostElmNode& node, HostModelRef* model, PQLIB_SYMBOLOGY* r, PQSYMB_CAPTURECONTEXT* ctx) {
    const HostElmInfo& e = node.info;
    setText(r->cellName, e.name);
    r->scaleX = e.scale[0];
    r->scaleY = e.scale[1];
    r->scaleZ = e.scale[2];
    r->angleX = e.angles[0];
    r->angleY = e.angles[1];
    r->angleZ = e.angles[2];
    r->cellKind = (e.cellFlags & HOST_CELLFLAG_POINT) ? PQSYMB_CELLKIND_POINT : PQSYMB_CELLKIND_GRAPHIC;
    if (e.cellFlags & HOST_CELLFLAG_ANNOTATION) r->cellFlags |= PQSYMB_CELLFLAG_ANNOTATION;
    if (e.cellFlags & HOST_CELLFLAG_VIEW_INDEPENDENT) r->viewIndependent = 1;
    // Enter-data fields of the cell's texts: their count and their contents, one a line.
    std::string fields;
    std::vector<const HostElmNode*> stack;
    for (const auto& c : node.components) stack.push_back(&c);
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty()) {
        const HostElmNode* n = stack.back();
        stack.pop_back();
        for (const HostEdf& f : n->info.edfs) {
            r->dataFieldCount++;
            std::string value = f.start < n->info.text.size() ? n->info.text.substr(f.start, f.length) : "";
            if (fields.size() + value.size() + 1 < r->dataFields.capacity) fields += (fields.empty() ? "" : "\n") + value;
        }
        for (auto it = n->components.rbegin(); it != n->components.rend(); ++it) stack.push_back(&*it);
    }
    setText(r->dataFields, fields);
    // What the library checks compare with the cell's definition.
    comSymbMatchCellCache_checksumsOf(
        node.components, [&](uint32_t id) {
            const std::string& name = levelName(model, id, ctx).name;
            return name.empty() ? std::to_string(id) : name;
        },
        &r->cellGeometryChecksum, &r->cellLevelChecksum);
    r->cellDate = std::floor(e.modTime / 1000.0);
}

}  // namespace

int pqSymb_readFromElement(const HostElmDescr* descriptor, const uint8_t* element, uint32_t filePosition,
                           HostModelRef* model, PQLIB_SYMBOLOGY* record) {
    PQSYMB_CAPTURECONTEXT ctx;
    return pqSymbCapture_readFromElementExt(descriptor, element, filePosition, model, record, &ctx);
}

namespace {

// Checks and decodes the element into the context (bound to the model first), keeping its
// first bytes and its size with it, so the record can be filled from the context alone.
int readElement(const HostElmDescr* descriptor, const uint8_t* element, HostModelRef* model, PQSYMB_CAPTURECONTEXT* ctx) {
    if (!element && descriptor && !descriptor->bytes.empty()) element = descriptor->bytes.data();
    if (!element) return PQLIB_ERROR;
    bindContext(ctx, model);

    // How many bytes are ours: up to the end of the descriptor when the element lies in it,
    // else the record as its header says (with a complex header, its components after it).
    size_t available = 0;
    if (descriptor && element >= descriptor->bytes.data() &&
        element < descriptor->bytes.data() + descriptor->bytes.size())
        available = descriptor->bytes.data() + descriptor->bytes.size() - element;
    else
        available = HOST_ELM_MAX_BYTES;
    size_t recordBytes = hostElm_recordBytes(element, available);
    if (recordBytes < HOST_ELM_HEADER_BYTES || recordBytes > available) return PQLIB_ERROR;
    int type = hostElm_get16(element, HOST_ELM_OFS_TYPE);
    size_t total = recordBytes;
    if (hostElm_isComplexType(type) && recordBytes >= HOST_COMPLEX_OFS_WORDS + 4) {
        size_t extra = static_cast<size_t>(hostElm_get32(element, HOST_COMPLEX_OFS_WORDS)) * 2;
        if (extra <= available - recordBytes) total += extra;
    }
    if (hostElmdscr_decode(element, total, ctx->node, nullptr) != HOST_SUCCESS) return PQLIB_ERROR;
    static_assert(sizeof ctx->header == sizeof(PQLIB_SYMBOLOGY::elementHeader), "the header as the record keeps it");
    std::memcpy(ctx->header, element, sizeof ctx->header);
    ctx->total = total;
    return PQLIB_SUCCESS;
}

bool isOpen(const HostElmInfo& e) {
    bool linear = e.type == HOST_ELM_LINE || e.type == HOST_ELM_LINESTRING || e.type == HOST_ELM_CURVE ||
                  e.type == HOST_ELM_CHAIN || e.type == HOST_ELM_ARC || e.type == HOST_ELM_BSPLINE ||
                  e.type == HOST_ELM_POINTSTRING;
    return linear && !hostElm_isClosed(e);
}

// A blank record, made on first use (a capture may run while other statics are still made).
const PQLIB_SYMBOLOGY& blankRecord() {
    static const PQLIB_SYMBOLOGY kBlank{};
    return kBlank;
}

// The element's record from the element the context holds (readElement): every step, in order,
// into a blank record.
void fillRecord(HostModelRef* model, PQLIB_SYMBOLOGY* r, PQSYMB_CAPTURECONTEXT* ctx) {
    // Copied from a blank record rather than reset with `= {}`: the same values, without a
    // whole temporary record made and freed for every element, and the texts keep their room.
    *r = blankRecord();
    const HostElmNode& node = ctx->node;
    const HostElmInfo& e = node.info;

    // 1. type, open flag, range and its mid point
    r->elementType = e.type;
    bool closed = hostElm_isClosed(e);
    r->isOpen = isOpen(e) ? 1 : 0;
    r->elementTypeName = elementTypeName(e.type, r->isOpen != 0);
    const HostRange& range = e.range;
    r->rangeLow[0] = range.low.x, r->rangeLow[1] = range.low.y, r->rangeLow[2] = range.low.z;
    r->rangeHigh[0] = range.high.x, r->rangeHigh[1] = range.high.y, r->rangeHigh[2] = range.high.z;
    // From the range itself rather than read back from the record (the same sums), which
    // stalled on the stores just made.
    r->origin[0] = (range.low.x + range.high.x) / 2;
    r->origin[1] = (range.low.y + range.high.y) / 2;
    r->origin[2] = (range.low.z + range.high.z) / 2;
    r->scaleX = r->scaleY = r->scaleZ = 1;

    // 2. cells: size and components (nested ones counted)
    if (e.type == HOST_ELM_CELL) {
        r->sizeKB = std::floor(static_cast<double>(ctx->total) / 1024.0);
        size_t count = 0;
        std::vector<const HostElmNode*> stack{&node};
        while (!stack.empty()) {
            const HostElmNode* n = stack.back();
            stack.pop_back();
            for (const auto& c : n->components) {
                ++count;
                stack.push_back(&c);
            }
        }
        r->componentCount = static_cast<double>(count);
    }

    // 3. symbology of graphic elements
    if (e.graphic) comSymb_readSymbologyFromElm(e, model, r, ctx);
    else r->lineStyleScale = 1.0;

    // 4. header copy and properties
    std::memcpy(r->elementHeader, ctx->header, sizeof r->elementHeader);
    r->locked = e.locked ? 1 : 0;
    if (e.graphic) {
        r->graphicGroup = static_cast<int32_t>(e.graphicGroup);
        r->elementClass = static_cast<int32_t>(e.properties & HOST_ELMPROP_CLASS_MASK);
        r->isNew = (e.properties & HOST_ELMPROP_NEW) ? 1 : 0;
        r->modified = (e.properties & HOST_ELMPROP_MODIFIED) ? 1 : 0;
    }

    // 5. level name, file and model
    r->levelName = levelName(model, e.level, ctx).field;
    r->fileModelName = ctx->fileModelName;

    // 6. annotation scale of cells
    if (e.type == HOST_ELM_CELL || e.type == HOST_ELM_SHAREDCELL) {
        r->annotationScale = e.annotationScale;
        r->annotationScaleOn = (e.cellFlags & HOST_CELLFLAG_ANNOTATION_SCALE_ON) ? 1 : 0;
        r->annotationScaleState = r->annotationScaleOn;
    }

    // 7. linkages (also the application type)
    readLinkages(e.linkages, r);

    // 8, 9. tags and item types, by element id (the stamp bindContext read still holds: a
    // capture writes nothing)
    if (model && e.id != 0) {
        if (gSettings.cfg.bCheckTags) readTags(model, e.id, ctx->stamp, r);
        if (gSettings.cfg.bCheckItemTypes) readItemTypes(model, e.id, ctx->stamp, r);
    }

    // 10. fill
    if (closed && e.fillType != HOST_FILL_NONE) {
        r->fillType = e.fillType;
        r->fillColour = e.fillColour;
    }

    // 11. by type
    switch (e.type) {
    case HOST_ELM_TEXT:
    case HOST_ELM_TEXTNODE:
        readText(node, model, ctx, r);
        break;
    case HOST_ELM_DIMENSION:
        comSymb_readDimensionFromElm(e, model, r);
        comSymb_readLeader(e, r);
        break;
    case HOST_ELM_CELL:
    case HOST_ELM_SHAREDCELL:
        readCell(node, model, r, ctx);
        break;
    default:
        break;
    }
    if (closed) {
        comSymb_readHatchFromElm(e, r);
        r->hatch.spacing1 /= ctx->uorPerMaster;
        r->hatch.spacing2 /= ctx->uorPerMaster;
    }
}

}  // namespace

int pqSymbCapture_readFromElementExt(const HostElmDescr* descriptor, const uint8_t* element, uint32_t filePosition,
                              HostModelRef* model, PQLIB_SYMBOLOGY* record, PQSYMB_CAPTURECONTEXT* ctx) {
    (void)filePosition;
    if (!record) return PQLIB_ERROR;
    // A context of our own only when the caller gives none (it is large, and a scan gives one).
    std::unique_ptr<PQSYMB_CAPTURECONTEXT> local;
    if (!ctx) ctx = (local = std::make_unique<PQSYMB_CAPTURECONTEXT>()).get();
    ctx->pending = nullptr;
    if (readElement(descriptor, element, model, ctx) != PQLIB_SUCCESS) {
        *record = blankRecord();
        return PQLIB_ERROR;
    }
    fillRecord(model, record, ctx);
    return PQLIB_SUCCESS;
}

int pqSymbCapture_readForMatch(const HostElmDescr* descriptor, const uint8_t* element, uint32_t filePosition,
                        HostModelRef* model, PQLIB_SYMBOLOGY* record, PQSYMB_CAPTURECONTEXT* ctx) {
    (void)filePosition;
    if (!record || !ctx) return PQLIB_ERROR;
    ctx->pending = nullptr;
    if (readElement(descriptor, element, model, ctx) != PQLIB_SUCCESS) {
        *record = blankRecord();
        return PQLIB_ERROR;
    }
    // What the search reads, each as fillRecord writes it (steps 1, 3 and 5).
    const HostElmInfo& e = ctx->node.info;
    record->elementType = e.type;
    record->isOpen = isOpen(e) ? 1 : 0;
    record->elementTypeName = elementTypeName(e.type, record->isOpen != 0);
    record->levelName = levelName(model, e.level, ctx).field;
    if (e.graphic) {
        record->colour = e.colour;
        record->weight = e.weight;
        record->lineStyleName = pqSymbCapture_styleField(model, e.style, ctx);
    } else {
        record->colour = blankRecord().colour;
        record->weight = blankRecord().weight;
        record->lineStyleName = blankRecord().lineStyleName;
    }
    ctx->pending = record;
    return PQLIB_SUCCESS;
}

int pqSymbCapture_completeRead(PQLIB_SYMBOLOGY* record, PQSYMB_CAPTURECONTEXT* ctx) {
    if (!record || !ctx) return PQLIB_ERROR;
    if (ctx->pending != record) return PQLIB_SUCCESS;  // read whole already (or never read in part)
    fillRecord(ctx->model, record, ctx);
    ctx->pending = nullptr;
    return PQLIB_SUCCESS;
}

bool pqSymbCapture_isReadInPart(const PQLIB_SYMBOLOGY* record, const PQSYMB_CAPTURECONTEXT* ctx) {
    return record && ctx && ctx->pending == record;
}

HostDgnFile* pqSymbCapture_fileOf(HostModelRef* model) { return model ? hostModel_file(model) : nullptr; }

std::string pqSymbCapture_styleText(HostModelRef* model, uint32_t style) {
    if (style == HOST_STYLE_BYLEVEL) return "ByLevel";
    if (style == HOST_STYLE_BYCELL) return "ByCell";
    if (style <= 7) return std::to_string(style);
    HostLineStyle ls;
    if (model && hostSymb_lineStyleByNumber(pqSymbCapture_fileOf(model), style, ls) == HOST_SUCCESS) return ls.name;
    return std::to_string(style);
}

const decltype(PQLIB_SYMBOLOGY::lineStyleName)& pqSymbCapture_styleField(HostModelRef* model, uint32_t style, PQSYMB_CAPTURECONTEXT* ctx) {
    if (const auto* known = ctx->lineStyles.find(style)) return *known;
    decltype(PQLIB_SYMBOLOGY::lineStyleName) field;
    setText(field, pqSymbCapture_styleText(model, style));
    return ctx->lineStyles.put(style, std::move(field));
}
