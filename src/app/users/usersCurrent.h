// The rights of the user who is logged in, as the commands that need a right ask for them.  The
// login keeps who is logged in and their rights in the session part of gSettings
// (bLoggedIn, ulRights); this header is the one question the rest of the application asks.
#pragma once

#include <cstdint>
#include <string>

struct USERS_PROFILE;

// True when a user is logged in and holds every right of the mask (USERS_RIGHT_...).
bool usersCurrent_currentUserHasRight(std::uint32_t rights);

// The profile of the user list with this login name (case ignored), or null.  The pointer
// belongs to the user list and is valid until the list is next changed.
const USERS_PROFILE* usersCurrent_findProfile(const std::string& loginName);
// The profile of the user who is logged in, or null when nobody is.
const USERS_PROFILE* usersCurrent_currentProfile();
