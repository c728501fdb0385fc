#include "app/conform/conformPeers.h"

#include "app/conform/conformState.h"
#include "app/ground/mainHooksPeers.h"

// Points the ground's conform re-initialisation hook at conform_initialise with an empty argument.
void conformPeers_register() { mainHooksPeers_table().reinitialiseConform = [] { conform_initialise(""); }; }
