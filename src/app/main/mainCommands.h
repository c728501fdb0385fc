// The registration table: which handler answers which command number of the application's
// keyin tables (mainCommandTable).  It is one list, kept in mainCommands.cpp: a module that
// builds keyin handlers adds one line per handler there (MAINCMD_ENTRY(handler, number, access),
// the access saying who may run it) and includes its header.  mainUtility_publishCommands hands the whole list to the host in one
// call, so the handlers are either all registered or none is.
//
// A command whose handler is not in the list yet is still a known keyin: the host answers it with
// its "No handler for keyin" message.
//
// This module owns the list (built once, never changed while the program runs).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/main/mainAccess.h"
#include "app/main/mainUtilityCommands.h"
#include "host/hostKeyin.h"

// One registered handler: its name (the keyin's words, see mainCommandTable), the function, the
// command number it is registered for, and who may run it (the host asks before the handler runs).
struct MainCommandHandler {
    const char* name;
    void (*handler)(const std::string& unparsed);
    std::uint64_t number;
    MainAccess access;
};

// Every handler of the list, in the order given.
const std::vector<MainCommandHandler>& mainCommands_handlers();
// Whether the list holds a handler for the number.
bool mainCommands_hasHandler(std::uint64_t number);
