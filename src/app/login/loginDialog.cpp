/*
 * Answers whether a user is logged in by asking the login module whether it has a current profile.
 */
#include "app/login/loginDialog.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/ground/mainHooksPeers.h"
#include "app/login/usersLogin.h"
#include "host/hostKeyin.h"

bool loginDialog_loggedIn() { return usersLogin_getCurrentProfile() != nullptr; }
