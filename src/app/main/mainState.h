// Process-wide state of the application's load and unload: the application's version, the
// command-line values (startup job, batch log, certify flag), and the flags other parts ask
// about while the application runs (unloading, blocking watermark updates from hooks, the fence
// hook).  Plain globals that live from load to unload; the graphics/non-graphical mode itself is
// kept by mainMode.
#pragma once

#include <cstdint>
#include <string>

// The application's version: 8.0.1 build 76.
constexpr int MAIN_VERSION_MAJOR = 8;
constexpr int MAIN_VERSION_MINOR = 0;
constexpr int MAIN_VERSION_SUB = 1;
constexpr int MAIN_VERSION_BUILD = 76;
constexpr const char* MAIN_VERSION_BANNER = "Kestraline : Version 8.01.76 MicroStation   (English)";
// The task name the host knows the application by, and its display name.
constexpr const char* MAIN_TASK_NAME = "KESTRALINE";
constexpr const char* MAIN_DISPLAY_NAME = "Kestraline";

struct MAIN_STATE {
    std::string startupJobPath;   // -ij: up to 512 characters; "" when no job is named
    std::string batchLogPath;     // -il
    uint8_t certify = 0;          // -icertify
    uint8_t unloading = 0;        // set when the unload sequence starts
    uint8_t blockWatermarkUpdatesFromHooks = 0;
    uint8_t fenceHookEnabled = 0;
    int resourceHandle = 0;       // the application's own resource file, open from load to unload
    uint8_t resourceReadOnly = 0;
    uint8_t userListNew = 0;      // the user file could not be read at load
    uint8_t noStandards = 0;      // no standard was found at load
    std::string menuFile;         // located from KESTRALINE_MENU_FILE at load
    std::string designFileArgument;  // a design file named on the command line, to be opened
    double markerScale = 1.0;     // published as "main_markerScale"
};

extern MAIN_STATE gMainState;

void mainHooks_setBlockUpdateWatermarksFromHooks(bool block);
bool mainHooks_checkBlockUpdateWatermarksFromHooks();
void mainUtility_setFenceHookEnabled(bool enabled);
bool mainUtility_checkFenceHookEnabled();

// Back to the state before a load (tests; a new session).
void mainState_reset();
