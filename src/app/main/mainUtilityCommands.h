// Publishing the application's command handlers to the host's keyin table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/hostKeyin.h"

// Registers the whole list with the host for the keyin task ("" the session's application).  On
// failure the warning "2) WARNING: Command table could not be published." goes to the support
// log, HOST_ERROR is returned, and the program goes on without its commands.
int mainUtility_publishCommands(const std::string& task = "");
