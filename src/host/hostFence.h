// The fence of the session: a 2D polygon the user has drawn, and the tests of an element's
// range against it (wholly inside, or overlapping).  This module owns the fence; defining or
// clearing it calls the fence-changed callbacks.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/hostElm.h"

// Defines the fence (at least 3 points, z ignored).
int hostFence_define(const std::vector<HostPoint>& polygon, std::string* err);
void hostFence_clear();
bool hostFence_isDefined();
const std::vector<HostPoint>& hostFence_points();

// The range's xy rectangle lies wholly inside the fence polygon.
bool hostFence_rangeInside(const HostRange& range);
// The range's xy rectangle and the fence polygon share any point.
bool hostFence_rangeOverlaps(const HostRange& range);
// The same test against any polygon (at least 3 points; z ignored), for other clip shapes.
bool hostFence_polygonOverlapsRange(const std::vector<HostPoint>& polygon, const HostRange& range);

// Called with true when a fence is defined, false when it is cleared.
int hostFence_onChanged(std::function<void(bool defined)> fn);
void hostFence_removeCallback(int id);
