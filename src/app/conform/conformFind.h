// Finding features for the conform pass: by a feature chosen in the dialog, or by the selection.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "app/conform/conformBorder.h"
#include "app/conform/pqSymbCapture.h"
#include "app/featuretables/featureRecord.h"
#include "host/hostScan.h"

struct HostModelRef;
struct HostElmDescr;
struct CONFORM_STATS;

// The first element from after (startPosition, startOffset) that matches the feature (its
// criteria with the session's scale and tolerances), in the pass's scan; *position and *offset
// receive it.  With askAlsoConforming an element that also conforms to another feature of the
// tables asks whether to show it.  Returns true when one was found.
bool conformFind_byFeature(const PQLIB_SYMBOLOGYFEATURE* feature, HostModelRef* model, uint32_t startPosition,
                           size_t startOffset, uint32_t* position, size_t* offset, bool askAlsoConforming,
                           bool* aborted);

// The elements of the selection set that match the feature, in selection order.
std::vector<std::pair<uint32_t, size_t>> conformFind_bySelection(const PQLIB_SYMBOLOGYFEATURE* feature,
                                                                  HostModelRef* model);
