// Ordering the user list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pqlib/pqList.h"

// The sort order of the list: ascending byte order of the login names (a compare callback of
// pqList_sort).
int usersFunc_sortUsersList(int* swap, PQLIB_LINKEDLISTNODE* a, PQLIB_LINKEDLISTNODE* b,
                            void* context);
