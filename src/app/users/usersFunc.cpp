/*
 * Compare callback for sorting user-list nodes by the profile's login name. It sets *swap to 1
 * only when the first node's name sorts after the second's.
 */
#include "app/users/usersFunc.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/users/usersFile.h"

int usersFunc_sortUsersList(int* swap, PQLIB_LINKEDLISTNODE* a, PQLIB_LINKEDLISTNODE* b, void*) {
    *swap = 0;
    // A null node or null data never causes a swap. The function returns 0 on every path.
    if (!a || !b || !a->data || !b->data) return 0;
    const auto* first = static_cast<const USERS_PROFILE*>(a->data);
    const auto* second = static_cast<const USERS_PROFILE*>(b->data);
    // strcmp compares as unsigned bytes: plain byte order.
    if (std::strcmp(first->loginName, second->loginName) > 0) *swap = 1;
    return 0;
}
