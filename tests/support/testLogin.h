// A user logged in as the rights gate sees one (the session's login flag and rights, no profile
// and no log block), for tests of commands whose rights are not what they test.
#pragma once

#include <cstdint>

#include "app/ground/mainSettings.h"
#include "app/users/usersFile.h"

namespace kltest {

inline void loggedInWith(std::uint32_t rights = ~USERS_RIGHT_GROUP) {
    gSettings.session.bLoggedIn = 1;
    gSettings.session.ulRights = rights;
}

}  // namespace kltest
