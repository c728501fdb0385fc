// Capturing the symbology of one element into a PQLIB_SYMBOLOGY record: range and origin, cell
// size and components, colour, weight and line style with the custom-style scale, the header
// copy and properties, level name, file-and-model name, annotation scale, linkages, tags, item
// types, application type, fill, and the data of texts, text nodes, dimensions, notes,
// hatches and cells.  The record is the caller's; the capture context below only caches what
// repeats from element to element of one model (level names, the colour table), so a scan over
// a model reads each of them once.
//
// Units: sizes of the record (text width, height and line spacing, the dimension's distances,
// hatch spacings) are in master units of the element's model, as feature tables give them, so
// a feature compares alike in models of any resolution.  The element stores them in units of
// resolution; the capture divides by the model's units of resolution per master unit.  Range
// and origin stay in units of resolution (they are coordinates, never compared with a feature).
//
// A search for an element's feature can read it in two stages (pqSymbCapture_readForMatch below): most
// features are told apart by the few fields of the first, and the rest of the record is filled
// only for the elements whose candidates compare more.
//
// Tags are read only when gSettings.cfg.bCheckTags is set, item types only when
// gSettings.cfg.bCheckItemTypes is set.  The tag-symbology text names the features selected
// by tag value: a tag named "Symbology" (any case) carries the full name of the feature its
// element belongs to.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/symbology/pqSymbology.h"
#include "host/hostElm.h"
#include "host/hostElmdscr.h"
#include "host/hostSymb.h"
#include "host/hostSymbStyle.h"

struct HostDgnFile;
struct HostModelRef;

// The tag whose value names the feature of its element.
constexpr const char* PQSYMB_TAG_SYMBOLOGY = "Symbology";

// Values by id: ids below a few thousand (levels, styles and fonts mostly are) straight by
// index, others through a hash map.  What put returns stays where it is until the cache goes.
template <typename T>
class PQSYMB_IDCACHE {
public:
    const T* find(uint32_t id) const {
        if (id < kDirect) return id < direct_.size() ? direct_[id].get() : nullptr;
        auto it = others_.find(id);
        return it == others_.end() ? nullptr : &it->second;
    }
    const T& put(uint32_t id, T value) {
        if (id >= kDirect) return others_.insert_or_assign(id, std::move(value)).first->second;
        if (id >= direct_.size()) direct_.resize(id + 1);
        direct_[id] = std::make_unique<T>(std::move(value));
        return *direct_[id];
    }

private:
    static constexpr uint32_t kDirect = 4096;
    std::vector<std::unique_ptr<T>> direct_;
    std::unordered_map<uint32_t, T> others_;
};

// What a scan over one model looks up once: names of levels, line styles, fonts and text
// styles, the colour table, the file-and-model name and the units.  Bind it to one model; a
// context used with another model starts again, and so does one whose file has changed since
// (hostDgn_contentStamp), so a level or font renamed between two captures reads by its new name.
// Names are kept as the record's fields hold them (already cut to the field's size), so each
// capture copies them in as they are.
struct PQSYMB_CAPTURECONTEXT {
    struct Level {
        std::string name;                           // whole ("" when the model has no such level)
        decltype(PQLIB_SYMBOLOGY::levelName) field;  // as the record holds it
    };
    struct Font {
        bool found = false;
        int32_t group = 0;
        decltype(PQLIB_SYMBOLOGY::fontName) field;  // the name, or the number when not found
    };
    HostModelRef* model = nullptr;
    uint64_t stamp = 0;  // content stamp of the model's file when the names were read
    PQSYMB_IDCACHE<Level> levelNames;
    // every style number as the record writes it: standard styles and the sentinels by their
    // text, custom styles by name (or the number when the model does not know it)
    PQSYMB_IDCACHE<decltype(PQLIB_SYMBOLOGY::lineStyleName)> lineStyles;
    PQSYMB_IDCACHE<Font> fonts;
    PQSYMB_IDCACHE<decltype(PQLIB_SYMBOLOGY::textStyleName)> textStyles;  // name, or PQSYMB_NO_STYLE
    bool coloursLoaded = false;
    HostColourTable colours{};
    decltype(PQLIB_SYMBOLOGY::fileModelName) fileModelName;
    double uorPerMaster = 0;  // of the bound model (1 without one)
    // the element last read: decoded (kept so its lists keep their room), its first bytes and
    // its size with its components
    HostElmNode node;
    uint8_t header[32] = {};
    size_t total = 0;
    PQLIB_SYMBOLOGY* pending = nullptr;  // a record read in part (pqSymbCapture_readForMatch)
};

// Reads the element's symbology into record (zeroed first).  element points at the record of
// the element (the header of the descriptor when null); when it lies inside the descriptor's
// bytes, a complex element's components are the ones that follow it there.  filePosition is the
// element's position in the model (0 when it has none).  model gives level names, styles,
// fonts, tags and the file-and-model name (null: those stay empty).  Returns PQLIB_SUCCESS, or
// PQLIB_ERROR with the record zero when the element or the record is missing or the element
// does not read as an element record.
int pqSymb_readFromElement(const HostElmDescr* descriptor, const uint8_t* element, uint32_t filePosition,
                           HostModelRef* model, PQLIB_SYMBOLOGY* record);
// The same with a context that keeps level names and the colour table between calls.
int pqSymbCapture_readFromElementExt(const HostElmDescr* descriptor, const uint8_t* element, uint32_t filePosition,
                              HostModelRef* model, PQLIB_SYMBOLOGY* record, PQSYMB_CAPTURECONTEXT* context);

// Reading an element for the search of its first match, in two stages.  pqSymbCapture_readForMatch
// checks and decodes the element as pqSymbCapture_readFromElementExt does (the same answer, the same
// error) but fills only what the search reads first: elementType, isOpen, elementTypeName,
// levelName, colour, weight and lineStyleName, each as the whole read gives it.  The rest of
// the record is left as it was.  pqSymbCapture_completeRead then fills the whole record, exactly as
// pqSymbCapture_readFromElementExt would have (featureMatch_findMatchingFeatureForRead does so itself when a
// candidate feature compares more).  The context keeps the element, so completing needs
// neither the descriptor nor the element again; it must happen before the context reads
// another element and before anything writes to the file.  The context is required.
int pqSymbCapture_readForMatch(const HostElmDescr* descriptor, const uint8_t* element, uint32_t filePosition,
                        HostModelRef* model, PQLIB_SYMBOLOGY* record, PQSYMB_CAPTURECONTEXT* context);
// Fills the rest of a record read by pqSymbCapture_readForMatch with this context (nothing to do for
// a record read whole).  PQLIB_ERROR only for a missing record or context.
int pqSymbCapture_completeRead(PQLIB_SYMBOLOGY* record, PQSYMB_CAPTURECONTEXT* context);
// Whether the record was read in part by this context and not completed yet.
bool pqSymbCapture_isReadInPart(const PQLIB_SYMBOLOGY* record, const PQSYMB_CAPTURECONTEXT* context);

// Helpers the capture shares with the reading of symbology parts (comSymbRead): the design file
// of a model (none for none), a line style's name as the record writes it ("%d" for standard
// styles, "ByLevel", "ByCell", a custom style by name), and the same cached in the context.
HostDgnFile* pqSymbCapture_fileOf(HostModelRef* model);
std::string pqSymbCapture_styleText(HostModelRef* model, uint32_t style);
const decltype(PQLIB_SYMBOLOGY::lineStyleName)& pqSymbCapture_styleField(HostModelRef* model, uint32_t style,
                                                                         PQSYMB_CAPTURECONTEXT* ctx);
