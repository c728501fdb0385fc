// Writing a feature's tags and attribute linkage onto an element: tags the feature names with a
// plain value (no pattern) are attached where the element lacks them, and what cannot be
// fixed automatically (tag sets to add or remove, tags whose value is a pattern, a tag-set count
// off) is explained to the user.  The attribute linkage the feature defines is added to the
// element's header.
#pragma once

#include <cstdint>

#include "app/conform/pqSymbWrite.h"
#include "host/hostElm.h"

struct HostModelRef;

// Attaches the feature's missing tags to the element with this id.  HOST_ERROR when something
// remains that the user must fix by hand (explained when messages may be shown).
int comSymbWrite_applyTagsToHeader(HostModelRef* model, uint64_t elementId, const PQLIB_SYMBOLOGYDIALOG& feature,
                                   const PQLIB_SYMBOLOGY& element, PQSYMB_WRITEOPTIONS* options);
// Adds the feature's attribute linkage (its attribute id with its user data) to the element,
// replacing a linkage of the same id.  HOST_ERROR, with the reason shown, when the feature does
// not define the linkage fully.
int comSymb_writeApplyAttribsToHeader(HostElmInfo& element, const PQLIB_SYMBOLOGYDIALOG& feature,
                                      PQSYMB_WRITEOPTIONS* options);
