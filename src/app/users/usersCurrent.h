// The rights of the user who is logged in, as the commands that need a right ask for them.  The
// logged-in user belongs to the login module; this header is the one question the rest of the
// application asks it.
#pragma once

#include <cstdint>

// True when a user is logged in and holds every right of the mask.
bool users_currentUserHasRight(std::uint32_t rights);
