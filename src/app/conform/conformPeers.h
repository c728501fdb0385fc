// The conform pass's steps of the host event hooks, registered into the ground's table
// (mainHooksPeers) when the application loads.  This module owns nothing.
#pragma once

// Registers conform's steps: starting the pass again from the beginning of the active model.
void conformPeers_register();
