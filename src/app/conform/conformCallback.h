// The element callback of the conform scan: one element descriptor handed to the pass.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "app/conform/conformBorder.h"
#include "app/conform/conformScan.h"
#include "app/conform/pqSymbCapture.h"
#include "host/hostScan.h"

struct HostModelRef;
struct HostElmDescr;
struct CONFORM_STATS;

// Decides one element: 0 to go on, 1 to stop at it (an element that conforms to no feature).
int conformCallback_elmDscr(const HostScanHit& hit, const HostElmDescr& descr, ConformGetNextErrorS& s);
