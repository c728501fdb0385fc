// The unload sequence: what the application does when the host unloads it (its unload
// callback) or when it ends itself.  It logs the reason in the shutdown log, closes its windows,
// frees what it holds, saves the settings file and asks the host to unload it.
#pragma once

// The host's unload callback; reason is the host's unload reason.
int mainHooks_unload(int reason);
