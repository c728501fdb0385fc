// Status values of the host layer: every host operation returns 0 on success and
// HOST_ERROR (the host's one generic failure value) otherwise.
#pragma once

constexpr int HOST_SUCCESS = 0;
constexpr int HOST_ERROR = 32768;
