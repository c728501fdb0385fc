// Who may run a command of the application's keyin table.  Every handler's registration
// (mainCommands.cpp) names its access here, and the host asks it before the handler runs, however
// the command was started: typed, sent, queued by the load or by another command.
//
// Three kinds:
//   open      anyone, also before a login: what a user needs to log in (the login and its
//             dialogs, help, unloading) and what the host's own events queue;
//   logged in a user is logged in and holds every right of the mask (none: any user);
//   held      the rights in force hold one of the mask's bits, logged in or not: before a login
//             they hold Configure (so a workstation can be set up) and, at the first start
//             with no user file, Administrator (so the first user can be made).
// A refused command tells the user with the privilege message naming every right missing (the
// entry's own name where one bit stands for several rights, as 0x10 does for Create Reports,
// Reporting and Delete Reports); a right the users know by no name, and nobody logged in where
// only a login is asked, get the message's general form.
#pragma once

#include <cstdint>
#include <string>

enum class MainAccessKind : std::uint8_t { Open, LoggedIn, Held };

struct MainAccess {
    MainAccessKind kind;
    std::uint32_t rights;  // USERS_RIGHT_... bits
    const char* name;      // the right's name in the message, or null: by the missing bit
};

// Whether the current user may run a command of this access; when not, the privilege message has
// been shown.
bool mainAccess_allows(const MainAccess& access);
// The message mainAccess_allows shows when it refuses, or "" when it allows (tests, batch logs).
std::string mainAccess_refusal(const MainAccess& access);
// The name of a single right bit as the users know it ("Conform"), or null for a bit with none.
const char* mainAccess_rightName(std::uint32_t bit);
