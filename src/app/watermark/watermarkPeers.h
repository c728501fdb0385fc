// The watermarks' steps of the host event hooks, registered into the ground's table
// (mainHooksPeers) when the application loads.  This module owns nothing.
#pragma once

// Registers the watermarks' steps: whether any is active or a certification runs, blocking the
// update-all, re-reading the active watermarks, instant invalidation of elements and references,
// and the transient watermark let go at unload.
void watermarkPeers_register();
