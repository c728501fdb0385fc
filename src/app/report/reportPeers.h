// The reports' steps of the host event hooks, registered into the ground's table
// (mainHooksPeers) when the application loads.  This module owns nothing.
#pragma once

// Registers the reports' steps: the batch report in progress as opening a design file needs to
// know it, closing the histogram, and what the report viewer and histograms let go at unload.
void reportPeers_register();
