// The login state lives in the settings record's session part, which the login sets and clears.
#include "app/users/usersCurrent.h"

#include "app/main/mainSettings.h"

bool users_currentUserHasRight(std::uint32_t rights) {
    const DICTIONARY_SESSION& session = gSettings.session;
    return session.bLoggedIn && (session.ulRights & rights) == rights;
}
