// Drafting's part of the host's events: the check of an element appended while a drafting
// feature is being placed, and the input monitor that applies an activated feature's settings
// once a design file can take them.  The application's hooks call these; they keep no state of
// their own beyond the draft context.
//
// The check of an appended element (in the active model, while a feature is being placed):
//   1. the active settings (level, colour, weight, line style) are compared with the feature;
//      when they differ, drafting is cancelled: "Drafting of feature '%s' cancelled due to
//      differences between the active symbology and the required symbology for this feature.
//      The differences are:\n%s";
//   2. otherwise the element itself is compared with the feature; a difference cancels with
//      "Drafting of feature '%s' cancelled due to differences between the added element
//      symbology and the required symbology of this feature. The differences are:\n%s";
//   3. a feature that asks for attribute data has it added to the element;
//   4. the feature's symbology is written onto the element (draft by ranges aside), so what the
//      comparison tolerated is stored exactly as the feature gives it;
//   5. the drafting wait command follows the element (draftWait.h).
// A feature drafted by ranges is compared with its ranges.  A reset given while drafting runs
// the wait command's reset actions.
// Cancelling shows the summary "Drafting of feature '%s' cancelled" and the text above in the
// message centre, ends the placement and forgets the active feature.
#pragma once

#include <cstdint>
#include <string>

#include "host/hostEvent.h"

struct HostElmDescr;
struct HostModelRef;

// The element-written hook's drafting step.  log (may be null) receives the task-log lines.
// Appends a printf-formatted line (at most 1023 bytes) to the hook's log text; nothing when log is
// null.
void draftHooks_logLine(std::string* log, const char* format, ...) __attribute__((format(printf, 2, 3)));

void draftHooks_elmAppended(int changeType, HostModelRef* model, uint32_t filePos, const HostElmDescr* newDescr,
                       std::string* log);
// The input monitor's drafting step: on a keyin, applies the active feature's settings when they
// are still pending and a design file is open.  Always lets the input through (true).
bool draftHooks_monitorInput(const HostInput& input);
