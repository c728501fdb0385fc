// Drafting's steps of the host event hooks, registered into the ground's table (mainHooksPeers)
// when the application loads, with the input monitor that checks typed cell scales
// (draftConform).  This module owns nothing.
#pragma once

// Registers drafting's steps: an element appended, keyin input, a file opened or closing, and
// what drafting lets go at unload (the Drafting Menu and the drafting context).
void draftPeers_register();
