// The scan boundary of the conform pass: the standard border sheets of the configuration
// (_KESTRALINE_BORDERSHEETS, entries "FILE[, MODEL]" separated by semicolons), which of them are
// attached to a model, the scan border shapes inside them, and the elements of the model that lie
// outside every one of those shapes.
//
// A scan border shape is a closed shape (shape or complex shape) of an attached border sheet that
// conforms to one of the scan-shape features named by _KESTRALINE_BORDERSHEETS_PLOT_SHAPE (full
// path names, or feature names, of the loaded tables); an entry that names no loaded feature is
// taken as a level-name pattern of the sheet, so that a site without a shape feature can still
// name the border's level.  Shapes are given in the attaching model's units of resolution: a
// point p of the sheet lies at origin + scale * p (the attachment's origin and scale); a model
// that is itself a border sheet uses its own shapes as they are.  Nothing is kept between calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/hostElm.h"

struct HostModelRef;

// One configured border sheet and whether (and as what) it is attached to the model.
struct CONFORM_BORDERSHEET {
    std::string entry;        // as configured ("border-a1.kdgn, A1 Border")
    std::string file, model;  // its file part and model part ("" for any model)
    bool attached = false;
    HostModelRef* sheet = nullptr;  // the attached sheet's model (the model itself when it is the sheet);
                                    // null for an attachment whose file cannot be read
    std::string problem;            // why an attached sheet cannot be read
    HostPoint origin;               // the attachment's placement
    double scale = 1;
};

// One scan border shape in the coordinates of the model the sheet is attached to.
struct CONFORM_BORDERSHAPE {
    std::vector<HostPoint> points;
    HostRange range;
    std::string sheet;      // display name of the sheet it comes from
    uint32_t filePos = 0;   // its position in the sheet
};

// The entries of the border-sheet list, in order, blanks trimmed.
std::vector<std::string> conformBorder_entries(const char* borderSheets);
// Every configured border sheet, each marked attached (with its sheet model and placement) when
// the model has it attached directly or is itself that sheet.
std::vector<CONFORM_BORDERSHEET> conformBorder_sheets(HostModelRef* model, const char* borderSheets);
// The scan border shapes of the attached border sheets.  Empty when no sheet is attached, no
// scan-shape feature is configured or none of the sheets holds one.
std::vector<CONFORM_BORDERSHAPE> conformBorder_findShapes(HostModelRef* model, const char* borderSheets,
                                                          const char* plotShapes);
// Whether the range shares any point with one of the shapes.
bool conformBorder_overlaps(const std::vector<CONFORM_BORDERSHAPE>& shapes, const HostRange& range);
// The graphic elements of the model (headers, tags aside) whose range lies wholly outside every
// shape, in file order; elements on the ignored levels (a level range string, may be null) are
// left out (they are not checked at all).
std::vector<uint32_t> conformBorder_elementsOutside(HostModelRef* model, const std::vector<CONFORM_BORDERSHAPE>& shapes,
                                                    const char* ignoredLevels);
// The range of all the shapes (for zooming to them).
HostRange conformBorder_extent(const std::vector<CONFORM_BORDERSHAPE>& shapes);
