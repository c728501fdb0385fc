// The login dialog's last step: what runs once a user is logged in.
#pragma once

#include <cstdint>
#include <string>

// Whether a user is logged in.
bool loginDialog_loggedIn();
