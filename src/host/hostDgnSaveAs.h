// Save-as: a copy of the session's design file under a new name, the session moving to it.  The
// copy is taken from the open file (a consistent snapshot, committed writes only), written under
// a temporary name in the target's folder, flushed and renamed into place, so the target is the
// whole copy or nothing.  Then the session closes the old file (the closing callbacks run) and
// opens the copy with the same active model (the opened callbacks run); the views' level display
// of the file goes with it.  The old file is left as it was (a DGN version 7 drawing too: its
// changes are in the copy, not written back).
//
// Errors (nothing is changed; the session stays on its file):
//   No design file is open
//   cannot save as 'PATH': it already exists | it is the file that is open | <reason>
#pragma once

#include <string>

int hostDgnSaveAs_session(const std::string& newPath, std::string* err);
