// Status values of the foundation library.  Every pq operation that can fail returns
// PQLIB_SUCCESS or PQLIB_ERROR; the values are the host's own so that a status can be passed
// straight back through a host call.
#pragma once

#include "host/hostStatus.h"

constexpr int PQLIB_SUCCESS = HOST_SUCCESS;
constexpr int PQLIB_ERROR = HOST_ERROR;
