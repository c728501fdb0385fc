// Until the login module keeps a logged-in user, nobody is logged in and no right is held.
#include "app/users/usersCurrent.h"

bool users_currentUserHasRight(std::uint32_t rights) {
    (void)rights;
    return false;
}
