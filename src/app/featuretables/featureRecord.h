// The feature record and its criteria.  A feature names one kind of drawing object of a
// standard: the host elements it applies to, the symbology they must carry, how strictly each
// property is compared, and how the Draft menus present it.  Features hang in trees, one per
// feature table, linked through the record's own links; the trees of all loaded tables form one
// forest (featureTable.h).  This header owns the layouts: PQLIB_SYMBOLOGYFEATURE (links, flags,
// ids), PQLIB_SYMBOLOGYDIALOG (all criteria, also the feature editor's dialog variable
// "symbologyDialog"), the comparison-toggle block PQLIB_MATCHFLAGS (also the layout of the
// difference flags of a comparison), the flags and the feature type codes.
//
// Every record is a value: featureTree_allocate creates one reset (all numbers 0, all texts empty),
// copies are assignments and resets are `= {}`, never memset or memcpy.  The texts are bounded
// texts (pqText.h): a field's size below is the limit of the stored forms, not a buffer.
//
// Where the members live:
//   - the standard values (level name, colour, weight, line style name, element type, cell
//     name, font, text size, text style, fill, dimension and hatch values, tags, item types,
//     scales and angles) are the sample record `sample` (PQLIB_SYMBOLOGY, app/conform/
//     pqSymbology.h): symbology.sample.levelName, symbology.sample.colour, ...;
//   - every comparison toggle is in `match` (PQLIB_MATCHFLAGS): symbology.match.matchColour,
//     symbology.match.elementTypeMask[35], symbology.match.rangeToggles[0], ...;
//   - range strings, options and Draft placement options are direct members.
//
// The toggles and option words of the stored tables' toggle word (featureSpecialFlags.h packs
// and unpacks it), by member:
//   bit 0            bsplineAsLinear
//   bits 1 / W2      sample.cellKind (0 point cell, 1 graphic cell)
//   bit 2            low bit of sample.lineSpacingType (written only)
//   bit 7            match.matchCellKind
//   T9               match.matchProportionalScale   (cell X and Y scales must be equal)
//   T10              match.matchCellLibrary         (cell must come from sample.cellLibrary)
//   T11              match.matchCellDefinition      (cell geometry equals its library definition)
//   T13              match.matchCellLevels          (component levels equal the library's)
//   T16              match.matchCellLibNewer        (library definition must not be newer)
//   T17 (8-bit)      draftUseActiveAngle            (Draft keeps the host's active angle)
//   T26              match.matchProportionalText    (text width and height in proportion)
//   bit 20           match.matchDataFieldCount
//   bit 21           match.matchDataFields
//   bit 22           match.matchAnnotationScale
//   bit 23           sample.annotationScaleState    (the expected annotation-scale setting)
//   bit 24           match.matchAnnotationCell
//   W1               cellOptions: FEATURE_CELLOPT_SHARED 0x4, FEATURE_CELLOPT_SIZEINCOMPONENTS
//                    0x40, FEATURE_CELLOPT_TAGSREQUIRED 0x80, FEATURE_CELLOPT_ANNOTATION 0x1000
//   S1 (three-state) textScaleMode: drawing scales of text sizes (0 the caller's scale list,
//                    1 scale 1 alone, 2 the drawing scale and 1)
//   S2 (three-state) cellScaleMode: the same for cell scales and line-style scales
#pragma once

#include <cstdint>
#include <new>

#include "app/symbology/pqSymbology.h"

// Feature type codes (featureType).
constexpr int32_t FEATURE_TYPE_CELL = 0;
constexpr int32_t FEATURE_TYPE_LINEAR = 1;
constexpr int32_t FEATURE_TYPE_SHAPE = 2;
constexpr int32_t FEATURE_TYPE_TEXT = 3;
constexpr int32_t FEATURE_TYPE_UNKNOWN = 4;
constexpr int32_t FEATURE_TYPE_SEPARATOR = 5;
constexpr int32_t FEATURE_TYPE_DIMENSION = 6;
constexpr int32_t FEATURE_TYPE_NOTE = 7;
constexpr int32_t FEATURE_TYPE_HATCH = 8;
constexpr int32_t FEATURE_TYPE_3DOBJECT = 9;
constexpr int32_t FEATURE_TYPE_ANY = 10;

// Feature flags (flags).
constexpr uint32_t FEATURE_FLAG_AUTONAME = 2;
constexpr uint32_t FEATURE_FLAG_GROUP = 8;
constexpr uint32_t FEATURE_FLAG_FOLDEROPEN = 16;
constexpr uint32_t FEATURE_FLAG_FLAGGED = 32;
constexpr uint32_t FEATURE_FLAG_HIDDENINSHORTMENU = 64;
constexpr uint32_t FEATURE_FLAG_SELECTED = 128;
constexpr uint32_t FEATURE_FLAG_SPECIALOPS = 256;
constexpr uint32_t FEATURE_FLAG_HIDDENINDRAFT = 512;
constexpr uint32_t FEATURE_FLAG_DRAFTMARKED = 1024;
constexpr uint32_t FEATURE_FLAG_TEMPORARY = 2048;
constexpr uint32_t FEATURE_FLAG_NOTFOUND = 4096;
constexpr uint32_t FEATURE_FLAG_HIDDENBYUSER = 8192;
constexpr uint32_t FEATURE_FLAG_EXCLUDEDFROMDROPDOWN = 16384;
constexpr uint32_t FEATURE_FLAG_DROPDOWN = 65536;
constexpr uint32_t FEATURE_FLAG_HIDDEN_ANY =
    FEATURE_FLAG_HIDDENINSHORTMENU | FEATURE_FLAG_HIDDENINDRAFT | FEATURE_FLAG_HIDDENBYUSER;
// The flags of a table root (group | folderOpen).
constexpr uint32_t FEATURE_FLAGS_TABLEROOT = FEATURE_FLAG_GROUP | FEATURE_FLAG_FOLDEROPEN;

// Bits of the cell option word (cellOptions).
constexpr uint32_t FEATURE_CELLOPT_SHARED = 0x4;               // the cell is placed shared
constexpr uint32_t FEATURE_CELLOPT_SIZEINCOMPONENTS = 0x40;    // maxSize counts components, not KB
constexpr uint32_t FEATURE_CELLOPT_TAGSREQUIRED = 0x80;        // cell tags: required (else disallowed)
constexpr uint32_t FEATURE_CELLOPT_ANNOTATION = 0x1000;        // expected "is annotation cell"

// Limits of the criteria's own texts (bytes, terminator included).
constexpr int FEATURE_NAME_SIZE = 255;         // at most 254 characters
constexpr int FEATURE_DESCRIPTION_SIZE = 256;
constexpr int FEATURE_KEYIN_SIZE = 8192;
constexpr int FEATURE_RANGE_SIZE = 256;
constexpr int FEATURE_ELEMENT_TYPES = 112;     // element types 0-111
constexpr int FEATURE_RANGE_TOGGLES = 9;

// Positions in rangeToggles.
enum FeatureRangeToggle : int {
    FEATURE_RANGE_LEVEL = 0,
    FEATURE_RANGE_COLOUR,
    FEATURE_RANGE_WEIGHT,
    FEATURE_RANGE_STYLE,
    FEATURE_RANGE_TEXTWIDTH,
    FEATURE_RANGE_TEXTHEIGHT,
    FEATURE_RANGE_TEXTSTYLE,
    FEATURE_RANGE_FONT,
    FEATURE_RANGE_DIMSTYLE,
};

// The comparison toggles (nonzero = compare).  The same layout serves as the difference flags of
// a comparison: each flag sits where the toggle of its property sits.
struct PQLIB_MATCHFLAGS {
    int32_t matchColour, matchWeight, matchStyle, matchLevel;
    int32_t matchFontName, matchTextWidth, matchTextHeight, matchTextStyle;
    int32_t matchCellName, matchFillType, matchFillColour;
    int32_t elementTypeMask[FEATURE_ELEMENT_TYPES];  // the feature applies to these types
    int32_t rangeToggles[FEATURE_RANGE_TOGGLES];     // FeatureRangeToggle order
    int32_t cellScaleRangeToggles[3];                // cell X, Y, Z scale range strings apply
    // general properties
    int32_t matchLineStyleScale, matchModel, matchClass, matchSize, matchGraphicGroup;
    int32_t matchAttribute, matchAttributeContents;
    int32_t matchTagSetCount, matchTagSets, matchRequiredTags, matchTagSymbology, matchTagValues;
    int32_t matchItemTypes;
    int32_t matchAngleX, matchAngleY, matchAngleZ;
    // notes
    int32_t matchNoteTextColour, matchNoteTextWeight, matchNoteFont;
    // cells
    int32_t matchCellKind, matchAnnotationCell, matchAnnotationScale;
    int32_t matchScaleX, matchScaleY, matchScaleZ, matchProportionalScale;
    int32_t matchCellLibrary, matchCellDefinition, matchCellLevels, matchCellLibNewer;
    int32_t matchDataFieldCount, matchCellTags, matchDataFields;
    // texts
    int32_t matchLineSpacing, matchSpacingType, matchProportionalText, matchOverrideColour;
    int32_t matchString, matchCase, matchSlant, matchUpsideDown;
    // dimensions
    int32_t matchDimStyle, matchDimAnnotationScale, matchDimStackOffset;
    int32_t matchDimExtLines, matchDimExtColour, matchDimExtWeight, matchDimExtStyle;
    int32_t matchDimExtOffset, matchDimExtOverlap;
    int32_t matchDimArrowhead, matchDimTermWidth, matchDimTermHeight, matchDimTermMinLeader;
    int32_t matchDimTermColour, matchDimTermWeight, matchDimTermStyle, matchDimOrientation;
    int32_t matchDimTermCellScale, matchDimTermArrow, matchDimTermOrigin, matchDimTermStroke,
        matchDimTermNote;
    int32_t matchDimLocation, matchDimJustification, matchDimTextFrame, matchDimNotesTextFrame;
    int32_t matchDimTextHorizMargin, matchDimTextVertMargin, matchDimFont, matchDimTextStyle;
    int32_t matchDimTextColour, matchDimTextWeight, matchDimTextWidth, matchDimTextHeight;
    int32_t matchDimProportionalText, matchDimScale;
    // hatching and patterns
    int32_t matchHatchAngle, matchHatchSpacing1, matchHatchSpacing2, matchHatchCell;
    int32_t matchHatchScale, matchHatchColour, matchHatchWeight, matchHatchStyle;
    // shared-ness (cell against shared cell) is flagged at elementTypeMask[2] / [35]; the item
    // types and the 3D-object attribute use their own toggles above / none.
};

// All criteria of a feature.
struct PQLIB_SYMBOLOGYDIALOG {
    int32_t featureType;                     // FEATURE_TYPE_*
    PQLIB_TEXT<FEATURE_NAME_SIZE> name;            // one step of the full path name
    PQLIB_TEXT<FEATURE_DESCRIPTION_SIZE> description;
    PQLIB_TEXT<FEATURE_KEYIN_SIZE> keyin;          // keyin text (featureKeyin.h)
    int32_t checkOption;                     // -1 when not set
    PQLIB_TEXT<FEATURE_RANGE_SIZE> levelRange, colourRange;
    PQLIB_TEXT<FEATURE_RANGE_SIZE> weightRange, styleRange;
    int32_t rangesRegex;                     // the range strings are regular expressions
    PQLIB_TEXT<FEATURE_RANGE_SIZE> cellScaleXRange, cellScaleYRange;
    PQLIB_TEXT<FEATURE_RANGE_SIZE> cellScaleZRange;
    PQLIB_TEXT<FEATURE_RANGE_SIZE> fontRange, textWidthRange;
    PQLIB_TEXT<FEATURE_RANGE_SIZE> textHeightRange, textStyleRange;
    PQLIB_TEXT<FEATURE_RANGE_SIZE> dimStyleRange;
    PQLIB_MATCHFLAGS match;                  // comparison toggles
    // options
    int32_t bsplineAsLinear;                 // B-spline curves count as linear
    uint32_t cellOptions;                    // W1, FEATURE_CELLOPT_*
    int32_t textScaleMode;                   // S1 (0, 1, 2)
    int32_t cellScaleMode;                   // S2 (0, 1, 2)
    uint8_t draftUseActiveAngle;             // T17
    int32_t scaleLock;                       // sizes are not scaled by the drawing scale
    int32_t cellNameWildcard;                // wildcard level of cell-name patterns
    int32_t dataFieldWildcard;               // ... of enter-data-field patterns
    int32_t tagValueWildcard;                // ... of tag-value patterns
    int32_t dataFieldsRegex;                 // the data-field pattern is a regular expression
    int32_t attributeContentsMode;           // 0 equals, 1 contains, 2 starts with, 3 ends with
    int32_t userDataType;                    // content type of the user-data bytes
    double maxSize;                          // size limit (KB, or components with the option)
    int32_t tagSetCountOperator;             // comparison operator of the tag-set count
    PQLIB_TEXT<767> requiredTags;                  // "<NONE>", "<ALL>" or set.tag entries
    PQLIB_TEXT<255> tagMacro;
    int32_t tagsRegex;                       // tag criteria are regular expressions
    uint32_t textStyleMask;                  // properties governed by the text style
    PQLIB_TEXT<256> textReplacement;               // text-replacement pattern of the string
    // notes (their own text members stand in for the feature's text members)
    PQLIB_TEXT<PQSYMB_FONT_SIZE> noteFontName;
    double noteTextWidth, noteTextHeight;
    uint32_t noteTextColour, noteTextWeight;
    // hatch options
    int32_t hatchOptions;                    // hatch option flags
    int32_t hatchFillMode;                   // area fill mode of hatch placement (3: leave)
    int32_t hatchHole;                       // hatch areas are holes
    // Draft placement options
    PQLIB_TEXT<64> placeCommand;                   // the placement command ("line", "text", "cell", ...)
    int32_t textPlacementMode;               // how string keyins are collected
    int32_t draftByRanges;                   // Draft offers the by-ranges choices
    PQLIB_TEXT<PQSYMB_NAME_SIZE> modelTemplate;    // design/model name template
    PQLIB_SYMBOLOGY sample;                  // the standard values
};

// One feature (or group, separator, table root) of a tree.
struct PQLIB_SYMBOLOGYFEATURE {
    PQLIB_SYMBOLOGYFEATURE* next;        // next sibling, null at the end of a chain
    PQLIB_SYMBOLOGYFEATURE* previous;    // previous sibling, null for the first of a chain
    PQLIB_SYMBOLOGYFEATURE* firstChild;  // first child; only groups have children
    PQLIB_SYMBOLOGYFEATURE* parent;      // parent group; null for a table root
    // Next to the links, so that walking a tree of thousands of records (numbering, attaching
    // rows) reads one cache line of each rather than both ends of 3.6 KB.
    uint32_t flags;                      // FEATURE_FLAG_*
    uint32_t id;                         // pre-order number over the whole forest
    uint32_t parentId;                   // id of the parent (0 at top level)
    PQLIB_SYMBOLOGYDIALOG symbology;     // all criteria

    // Records freed are kept for the next ones made, up to a bound (featureTree.cpp).
    static void* operator new(size_t size);
    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* p) noexcept;
};

// The all-ones id, never found.
constexpr uint32_t FEATURE_ID_NONE = 0xFFFFFFFFu;
