// The conform dialog's Next command: find the next element to show, from the element the pass
// stopped at.
#pragma once

#include <cstdint>
#include <string>

struct HostModelRef;
struct PQSYMB_WRITEOPTIONS;

// Next: goes on from the resume position (starts a pass when none is running).
int conformCommands_findNext();
