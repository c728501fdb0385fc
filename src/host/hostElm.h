// Element records: the binary layout in which every element of a design file is stored and
// handed to the application, and the conversion between that layout and a plain record of its
// fields (HostElmInfo).  This module owns the layout: the fixed offsets of the header and of the
// type data, the validation of a record read from a file, and the range computed from geometry.
// It does no storage; hostElmdscr reads and writes records in a design file.
//
// All numbers are little-endian.  Sizes and the attribute offset count 16-bit words.  Every
// record is encoded deterministically: the same fields give the same bytes, padding is zero.
#pragma once

#include "host/hostSymbValues.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Header (all elements).
constexpr size_t HOST_ELM_OFS_TYPE = 0;      // 16-bit element type 1-127
constexpr size_t HOST_ELM_OFS_FLAGS = 2;     // 16-bit header flags
constexpr size_t HOST_ELM_OFS_SIZE = 4;      // 32-bit size of the record in words
constexpr size_t HOST_ELM_OFS_ATTR = 8;      // 32-bit attribute-linkage offset in words
constexpr size_t HOST_ELM_OFS_LEVEL = 12;    // 32-bit level id
constexpr size_t HOST_ELM_OFS_ID = 16;       // 64-bit element id
constexpr size_t HOST_ELM_OFS_MTIME = 24;    // double, milliseconds since 1970 UTC
// Display header (graphic elements only).
constexpr size_t HOST_ELM_OFS_GGROUP = 32;
constexpr size_t HOST_ELM_OFS_PRIORITY = 36;
constexpr size_t HOST_ELM_OFS_PROPS = 40;
constexpr size_t HOST_ELM_OFS_STYLE = 44;
constexpr size_t HOST_ELM_OFS_WEIGHT = 48;
constexpr size_t HOST_ELM_OFS_COLOUR = 52;
constexpr size_t HOST_ELM_OFS_RANGE = 56;
constexpr size_t HOST_ELM_HEADER_BYTES = 32;   // where the data of a non-graphic element starts
constexpr size_t HOST_ELM_DISPLAY_BYTES = 104;  // where the data of a graphic element starts
// The largest record the host accepts (one record; a descriptor holds several).
constexpr size_t HOST_ELM_MAX_BYTES = 131072;

// Header flag bits (16-bit word at offset 2).
constexpr uint16_t HOST_ELMFLAG_GRAPHIC = 0x1000;
constexpr uint16_t HOST_ELMFLAG_LOCKED = 0x0800;
constexpr uint16_t HOST_ELMFLAG_COMPONENT = 0x0080;  // bookkeeping: record is a component
constexpr uint16_t HOST_ELMFLAG_BOOKKEEPING = 0x07FF;

// Properties bits (32-bit word at offset 40).
constexpr uint32_t HOST_ELMPROP_CLASS_MASK = 0x000F;
constexpr uint32_t HOST_ELMPROP_INVISIBLE = 0x0080;
constexpr uint32_t HOST_ELMPROP_NEW = 0x0200;
constexpr uint32_t HOST_ELMPROP_MODIFIED = 0x0400;
constexpr uint32_t HOST_ELMPROP_3D = 0x0800;
constexpr uint32_t HOST_ELMPROP_SNAPPABLE = 0x4000;
constexpr uint32_t HOST_ELMPROP_HOLE = 0x8000;


// Attribute linkage header word.
constexpr uint16_t HOST_LINKAGE_USERDATA = 0x1000;
constexpr uint16_t HOST_LINKAGE_WORDS_MASK = 0x0FFF;

// Element types the host lays out itself.
enum HostElmType : int {
    HOST_ELM_CELL = 2,
    HOST_ELM_LINE = 3,
    HOST_ELM_LINESTRING = 4,
    HOST_ELM_SHAPE = 6,
    HOST_ELM_TEXTNODE = 7,
    HOST_ELM_CURVE = 11,
    HOST_ELM_CHAIN = 12,
    HOST_ELM_COMPLEXSHAPE = 14,
    HOST_ELM_ELLIPSE = 15,
    HOST_ELM_ARC = 16,
    HOST_ELM_TEXT = 17,
    HOST_ELM_POINTSTRING = 22,
    HOST_ELM_BSPLINE = 27,
    HOST_ELM_DIMENSION = 33,
    HOST_ELM_SHAREDCELLDEF = 34,
    HOST_ELM_SHAREDCELL = 35,
    HOST_ELM_TAG = 37,
    HOST_ELM_APPDATA = 66,
};

// Fixed places inside the type data (3D / 2D where they differ).
constexpr size_t HOST_TEXT_OFS_FONT = 104;
constexpr size_t HOST_TEXT_OFS_JUST = 108;
constexpr size_t HOST_TEXT_OFS_DATAWORD = 110;
constexpr size_t HOST_TEXT_OFS_GEOM = 112;
constexpr size_t HOST_TEXT_OFS_EDFCOUNT_3D = 200;
constexpr size_t HOST_TEXT_OFS_EDFCOUNT_2D = 168;
constexpr size_t HOST_NODE_OFS_FONT = 112;
constexpr size_t HOST_NODE_OFS_DATA = 120;
constexpr size_t HOST_NODE_OFS_GEOM = 128;
constexpr size_t HOST_COMPLEX_OFS_WORDS = 104;  // words of all components that follow
constexpr size_t HOST_COMPLEX_OFS_COUNT = 108;  // direct components
constexpr size_t HOST_COMPLEX_OFS_FLAGS = 110;  // cell flags

constexpr size_t HOST_NODE_OFS_FLAGS = 110;      // text node flags: bits 0-3 the text frame

// Cell flags (16-bit word at 110 of a cell header, at 104 of a shared-cell instance).
constexpr uint16_t HOST_CELLFLAG_POINT = 0x0001;
constexpr uint16_t HOST_CELLFLAG_ANNOTATION = 0x0002;
constexpr uint16_t HOST_CELLFLAG_ANNOTATION_SCALE_ON = 0x0004;
constexpr uint16_t HOST_CELLFLAG_VIEW_INDEPENDENT = 0x0008;

// Text flags (texts and text nodes).
constexpr uint16_t HOST_TEXTFLAG_UNDERLINE = 0x0001;
constexpr uint16_t HOST_TEXTFLAG_OVERLINE = 0x0002;
constexpr uint16_t HOST_TEXTFLAG_BOLD = 0x0004;
constexpr uint16_t HOST_TEXTFLAG_ITALIC = 0x0008;
constexpr uint16_t HOST_TEXTFLAG_VIEW_INDEPENDENT = 0x0010;

// The frame drawn around multi-line text (a text node), bits 0-3 of the node flags at 110.
enum HostTextFrame : uint16_t {
    HOST_FRAME_NONE = 0, HOST_FRAME_LINE = 1, HOST_FRAME_BOX = 2, HOST_FRAME_ROTATED_BOX = 3, HOST_FRAME_CIRCLE = 4,
    HOST_FRAME_CAPSULE = 5, HOST_FRAME_HEXAGON = 6, HOST_FRAME_ROTATED_HEXAGON = 7, HOST_FRAME_TRIANGLE = 8,
    HOST_FRAME_PENTAGON = 9, HOST_FRAME_OCTAGON = 10,
};
constexpr uint16_t HOST_FRAME_LAST = HOST_FRAME_OCTAGON;
constexpr uint16_t HOST_NODEFLAG_FRAME_MASK = 0x000F;

// The kind of a dimension (16-bit word at 108 of a dimension).  Other numbers are kept as they
// are; these have names.
enum HostDimKind : uint16_t {
    HOST_DIM_UNSPECIFIED = 0, HOST_DIM_SIZE = 1, HOST_DIM_LOCATION = 2, HOST_DIM_ANGLE = 3, HOST_DIM_ARC = 4,
    HOST_DIM_RADIUS = 5, HOST_DIM_DIAMETER = 6, HOST_DIM_ORDINATE = 7, HOST_DIM_CENTRE_MARK = 8, HOST_DIM_LABEL = 9,
    HOST_DIM_NOTE = 10, HOST_DIM_LEADER = 11,
};
constexpr uint16_t HOST_DIM_KIND_LAST = HOST_DIM_LEADER;

// Element properties block.  A graphic element of a laid-out type may carry, after its type data
// (and the pad byte that keeps it to whole words) and before its attribute linkages, one block:
//   +0  16-bit present bits (HOST_ELMXP_*), never 0
//   +2  16-bit length of the whole block in words
//   then, for each present bit in this order:
//   fill:     16-bit fill type (1 opaque, 2 outline), 16-bit zero, 32-bit fill colour
//   pattern:  16-bit pattern kind (1 hatch, 2 cross-hatch, 3 pattern cell), 16-bit zero,
//             doubles spacing, angle (degrees), second spacing, second angle (cross-hatch),
//             cell scale, then the pattern cell's name (16-bit length, bytes, zero pad to a word)
//   style scale: double, the custom line-style scale
// Fill and patterns belong to closed elements only: shapes (6), complex shapes (14), ellipses
// (15) and closed B-spline curves (27).  An element without these properties has no block, so
// records written before the block existed read unchanged.
constexpr uint16_t HOST_ELMXP_FILL = 0x0001;
constexpr uint16_t HOST_ELMXP_PATTERN = 0x0002;
constexpr uint16_t HOST_ELMXP_STYLESCALE = 0x0004;
constexpr uint16_t HOST_ELMXP_ALL = 0x0007;
enum HostFillType : uint16_t { HOST_FILL_NONE = 0, HOST_FILL_OPAQUE = 1, HOST_FILL_OUTLINE = 2 };
enum HostPatternKind : uint16_t { HOST_PATTERN_NONE = 0, HOST_PATTERN_HATCH = 1, HOST_PATTERN_CROSSHATCH = 2, HOST_PATTERN_CELL = 3 };

// Tag value types.
enum HostTagType : uint16_t { HOST_TAG_TEXT = 1, HOST_TAG_SHORT = 2, HOST_TAG_LONG = 3, HOST_TAG_DOUBLE = 4 };

struct HostPoint {
    double x = 0, y = 0, z = 0;
    bool operator==(const HostPoint&) const = default;
};

struct HostRange {
    HostPoint low, high;
    bool operator==(const HostRange&) const = default;
};

struct HostEdf {  // one enter-data field of a text: where it starts in the string and its length
    uint16_t start = 0, length = 0, justification = 0;
    bool operator==(const HostEdf&) const = default;
};

struct HostDimSetting {  // one per-element dimension setting: property number and value
    uint16_t id = 0;
    double value = 0;
    bool operator==(const HostDimSetting&) const = default;
};

// The fields of one element record (header or component).  Only the fields of the record's type
// are encoded; the others are ignored.  Geometry is in units of resolution.
struct HostElmInfo {
    int type = 0;
    bool graphic = true;
    bool locked = false;
    uint16_t bookkeeping = 0;  // bits 0-10 of the flags word
    uint32_t level = 0;
    uint64_t id = 0;
    double modTime = 0;
    // display header
    uint32_t graphicGroup = 0;
    int32_t priority = 0;
    uint32_t properties = 0;  // class, invisible, new, modified, 3D, snappable, hole
    uint32_t style = 0, weight = 0, colour = 0;
    HostRange range;
    // geometry
    std::vector<HostPoint> points;  // line (2), line string, shape, curve, point string, poles, dimension
    HostPoint origin;
    double primary = 0, secondary = 0;
    double rotation = 0;                 // degrees about z (2D)
    double quat[4] = {1, 0, 0, 0};       // orientation (3D)
    double startAngle = 0, sweepAngle = 0;  // arcs, degrees
    // texts and text nodes
    std::string text;
    uint32_t font = 0;
    uint16_t justification = 0;
    double width = 0, height = 0, lineSpacing = 0, slant = 0;
    uint16_t lineSpacingType = 0;
    uint16_t textFlags = 0;
    uint32_t textStyle = 0;     // 0: no style
    uint32_t overrideMask = 0;  // text-style properties this element overrides
    uint32_t overrideColour = HOST_COLOUR_NONE;
    std::vector<HostEdf> edfs;
    uint32_t nodeNumber = 0;
    uint16_t maxLineLength = 0;
    // complex headers (cells, shared cells, chains, complex shapes, text nodes)
    uint16_t componentCount = 0;
    uint32_t componentWords = 0;
    uint16_t cellFlags = 0;
    std::string name;  // cell name; shared-cell definition name
    double scale[3] = {1, 1, 1};
    double angles[3] = {0, 0, 0};  // degrees about x, y, z
    double annotationScale = 1;
    // B-spline curves
    uint16_t order = 0;
    uint16_t splineFlags = 0;  // bit 0 closed
    uint16_t textFrame = HOST_FRAME_NONE;  // text nodes
    // element properties block (see above); fill and patterns on closed elements only
    uint16_t fillType = HOST_FILL_NONE;
    uint32_t fillColour = 0;
    uint16_t patternKind = HOST_PATTERN_NONE;
    double patternSpacing = 0, patternAngle = 0, patternSpacing2 = 0, patternAngle2 = 0;
    double patternScale = 1;
    std::string patternCell;
    double lineStyleScale = 0;  // 0: the element sets none (it draws at scale 1)
    // dimensions
    uint32_t dimStyle = 0;
    uint16_t dimType = 0;  // HostDimKind
    uint16_t dimFlags = 0;  // bit 0 text edited
    std::vector<HostDimSetting> dimSettings;
    // tags
    uint64_t tagTarget = 0;
    uint16_t tagType = HOST_TAG_TEXT;
    uint16_t tagFlags = 0;  // bit 0 displayed
    std::string tagSet, tagName, tagText;
    double tagNumber = 0;
    // application data (66) and the types the host keeps as opaque data: the bytes of the type
    // data, from the data start up to the attribute linkages
    std::vector<uint8_t> raw;
    // attribute linkages, each whole (header word, primary id, payload), an even number of bytes
    std::vector<std::vector<uint8_t>> linkages;

    bool operator==(const HostElmInfo&) const = default;
};

// Whether the host knows this element type: every type of the format, 1-127, is known; those it
// does not lay out are kept as opaque records (their type data as bytes).
bool hostElm_isKnownType(int type);
// Whether the host lays out this type's data (as opposed to keeping it opaque).
bool hostElm_isLaidOutType(int type);
// Whether a type is a complex header whose components follow it in a descriptor.  A shared-cell
// instance (35) is not: it stores no components, only the name, placement and flags of its
// definition.  The definition is a complex descriptor of its own (34, with the components) in
// the same model, reached by name with hostCell_findSharedDefinition; copying every instance's
// geometry into it would make a change of the definition miss the instances.  A design file
// built by import never holds an instance whose definition is missing.
bool hostElm_isComplexType(int type);
// Whether an element of this record can carry fill and patterns (a closed element).
bool hostElm_isClosed(const HostElmInfo& in);
// Names used in JSON and by `dgn info`: "none", "opaque", "outline"; "hatch", "crossHatch",
// "cell"; text frames "none", "line", "box", ... "octagon"; dimension kinds "unspecified",
// "size", ... "leader".  Empty for numbers without a name; the FromName calls return -1.
std::string hostElm_fillName(uint16_t fill);
int hostElm_fillFromName(const std::string& name);
std::string hostElm_patternName(uint16_t kind);
int hostElm_patternFromName(const std::string& name);
std::string hostElm_frameName(uint16_t frame);
int hostElm_frameFromName(const std::string& name);
std::string hostElm_dimKindName(uint16_t kind);
int hostElm_dimKindFromName(const std::string& name);
// Converts the colours of one stored record and its components (header colour, text override
// colour, dimension colour settings; version 1 had no fill) from the numbering of format
// version 1 to the one numbering, in place.  Records that do not check are left as they are.
void hostElm_convertLegacyColours(uint8_t* bytes, size_t n);
// The display name of a type ("Line", "Text", ... "Element Type %d").
std::string hostElm_typeName(int type);
// The type number of a name used in JSON ("line", "text", "cell" ...), 0 when unknown.
int hostElm_typeFromKey(const std::string& key);
std::string hostElm_typeKey(int type);

// Builds the record of one element.  The size, attribute offset and range are computed; a
// complex header's componentWords and componentCount are taken as given.  HOST_ERROR with the
// reason in err when a field cannot be encoded (too many points, string too long, ...).
int hostElm_encode(const HostElmInfo& in, std::vector<uint8_t>& out, std::string* err);

// Checks a record read from a file: the header, its size and attribute offset against the
// bytes at hand, a known type, the type data against its size, and the linkage chain.  The
// reason names the field and byte offset.
int hostElm_check(const uint8_t* bytes, size_t n, std::string* err);

// Reads a record into its fields (after the checks of hostElm_check).
int hostElm_decode(const uint8_t* bytes, size_t n, HostElmInfo& out, std::string* err);

// Range of the geometry of one record (components of a complex element are not included).
HostRange hostElm_computeRange(const HostElmInfo& in);
bool hostElm_rangeIsEmpty(const HostRange& r);
HostRange hostElm_rangeUnion(const HostRange& a, const HostRange& b);

// Raw access to the fixed places; the caller guarantees the bytes are there.  Little-endian
// whatever the machine; inline, because decoding an element is mostly these reads.
inline uint16_t hostElm_get16(const uint8_t* p, size_t o) { return static_cast<uint16_t>(p[o] | (p[o + 1] << 8)); }
inline uint32_t hostElm_get32(const uint8_t* p, size_t o) {
    return static_cast<uint32_t>(p[o]) | (static_cast<uint32_t>(p[o + 1]) << 8) | (static_cast<uint32_t>(p[o + 2]) << 16) |
           (static_cast<uint32_t>(p[o + 3]) << 24);
}
inline uint64_t hostElm_get64(const uint8_t* p, size_t o) {
    return static_cast<uint64_t>(hostElm_get32(p, o)) | (static_cast<uint64_t>(hostElm_get32(p, o + 4)) << 32);
}
inline double hostElm_getDouble(const uint8_t* p, size_t o) {
    uint64_t u = hostElm_get64(p, o);
    double v;
    std::memcpy(&v, &u, 8);
    return v;
}
void hostElm_put16(uint8_t* p, size_t ofs, uint16_t v);
void hostElm_put32(uint8_t* p, size_t ofs, uint32_t v);
void hostElm_put64(uint8_t* p, size_t ofs, uint64_t v);
void hostElm_putDouble(uint8_t* p, size_t ofs, double v);

// Size of a record in bytes as its header says (0 when fewer than 8 bytes are at hand).
size_t hostElm_recordBytes(const uint8_t* bytes, size_t n);
bool hostElm_isGraphic(const uint8_t* bytes);
bool hostElm_is3d(const uint8_t* bytes);

// The attribute linkages of a checked record, each whole.
std::vector<std::vector<uint8_t>> hostElm_linkages(const uint8_t* bytes, size_t n);
// Builds a linkage from its primary id and payload (padded to whole words), user-data bit set.
std::vector<uint8_t> hostElm_makeLinkage(uint16_t primaryId, const std::vector<uint8_t>& payload, bool userData);
