// The application's running mode, fixed while it loads: graphics mode (the interactive host,
// where user messages are message boxes) or non-graphical mode (a batch session, where they go
// to the error-message log).  The load sequence sets it from its argument vector; everything
// else only asks.  This module owns the two process-wide flags, kept as each other's negation.
#pragma once

// True in graphics mode (the default until the load sequence says otherwise).
bool mainMode_isGraphics();
// True in non-graphical (batch) mode.
bool mainMode_isNonGraphical();
// Sets graphics mode (true) or non-graphical mode (false); both flags follow.
void mainMode_setGraphics(bool graphics);
