// Keeping watermarks honest while a model changes: instant invalidation of the active model's
// valid watermarks when one of their elements is added, changed or deleted (called from the
// element-written hook), updating every watermark after a design file is opened or changed, and
// checking the file against its last valid watermark.  This module owns the decisions and their
// log lines; the table is watermarkRead's and the rewrites are watermarkPlace's.
#pragma once

#include <cstdint>

struct HostModelRef;
struct HostElmDescr;

// The element-written hook's step: changeType 1 appended, 2 deleted, 3 replaced (the host's
// change types); newDescr is null for a deletion, oldDescr null for an append.  Acts only when
// instant invalidation is configured, watermarks are active in that model, no certification runs
// and neither blocking flag is set.  In graphics the user may refuse a change that can be
// blocked: it is undone.  An undo that fails, or a rejection that fails, is logged and told to the
// user with its reason; a change that could not be undone stays, so its watermarks are rejected.
void watermarkInvalidate_instantInvalidate(int changeType, HostModelRef* model, uint32_t filePos, const HostElmDescr* newDescr,
                                 const HostElmDescr* oldDescr);

// The reference-changed hook's step: an attachment of the model was attached, detached or
// changed (the host's kinds 1, 2, 3).  Invalidates like a changed attachment element (type 100),
// without the chance to block it.
void watermarkInvalidate_instantInvalidateReference(int kind, HostModelRef* parent);

// Rebuilds the active table of the active model, checking the file against its last valid
// watermark first when instant invalidation is on; clears the update-all blocked flag.
int watermark_updateAll();
// Verifies the active model against each valid watermark and rejects those that no longer match.
// PQLIB_ERROR when one could not be rejected (told to the user).
int watermarkInvalidate_checkFileModified(HostModelRef* model);
