// Writing a feature's symbology onto an element: the fix of the conform pass.  The element is
// compared with the feature first, and only what differs is changed: by element kind (linear
// elements and fills, texts, dimensions, cells by replacement, hatches), then line style,
// class and graphic group, level (created with the user's consent when missing), colour and
// weight; tags and attribute linkages are added where the feature asks for them.  What cannot
// be fixed is refused with a message that says why, and clears the done flag.
//
// The element is changed in the caller's descriptor; pqSymbWrite_writeToElementAt reads it from a
// model and rewrites it there.  Levels, tags and the separate texts of dropped data fields are
// written to the model at once.  Messages go through the application's message function and
// are shown only when the options allow it.
#pragma once

#include <cstdint>
#include <string>

#include "app/featuretables/featureRecord.h"

struct HostElmDescr;
struct HostModelRef;

struct PQSYMB_WRITEOPTIONS {
    bool showMessages = true;        // messages and questions may be shown
    bool messageShown = false;       // set when one was shown
    bool allowLevelCreation = true;  // a missing level may be created (with consent)
    bool changeAll = false;          // part of a change-all run (cancelling stops it)
    bool done = true;                // cleared when the write was refused
    bool aborted = false;            // the user cancelled a change-all run
    std::string failure;             // why the element could not be read or written (the host's reason)
};

// The message of an element that could not be rewritten: for a design file open read-only, the
// warning to open it for writing; otherwise the reason the write gave (when known).
std::string pqSymbWrite_rewriteFailedText(HostModelRef* model, const std::string& reason);

// The feature's criteria with the drawing scale applied to its sizes (text size and spacing,
// cell scales, line-style scale, dimension and hatch distances), unless the feature locks its
// scale.  A size the feature compares at scale 1 alone (its text or cell scale mode 1) is left as
// it is, so that what is written matches the feature.  A scale that is not positive is taken as 1.
void pqSymb_applyDrawingScale(PQLIB_SYMBOLOGYDIALOG* criteria, double drawingScale);

// Writes the feature's symbology onto the element of the descriptor (read from model).
// Returns HOST_SUCCESS when the descriptor holds the changed element (options->done says
// whether everything asked for was applied), HOST_ERROR when nothing was changed (missing
// arguments, an element that does not read, or a refusal: options->done is then false).
int pqSymb_writeToElement(HostElmDescr* descriptor, PQSYMB_WRITEOPTIONS* options, const PQLIB_SYMBOLOGYDIALOG* feature,
                          HostModelRef* model);
// Reads the element at the file position, writes the feature onto it and rewrites it in place.
int pqSymbWrite_writeToElementAt(HostModelRef* model, uint32_t filePos, PQSYMB_WRITEOPTIONS* options,
                            const PQLIB_SYMBOLOGYDIALOG* feature);
