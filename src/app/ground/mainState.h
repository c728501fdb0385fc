// Process-wide state of the application's load and unload: the application's version, the
// command-line values (startup job, batch log, certify flag), and the flags other parts ask
// about while the application runs (unloading, blocking watermark updates from hooks, the fence
// hook).  Plain globals that live from load to unload; the graphics/non-graphical mode itself is
// kept by mainMode.
#pragma once

#include <cstdint>
#include <string>

// The application's version comes from the build (KL_PROJECT_VERSION, "MAJOR.MINOR.BUILD", the
// project's version).  The minor number holds the minor version and the sub-version as its tens
// and units: "8.1.76" is version 8, minor 0, sub-version 1, build 76, shown as "8.01.76".
#ifndef KL_PROJECT_VERSION
#error "KL_PROJECT_VERSION is defined by the build: the project's version, \"MAJOR.MINOR.BUILD\""
#endif

// The n-th dotted number of a version text such as "8.1.76" (0 when it has fewer).
constexpr int mainState_versionPart(const char* text, int n) {
    for (; n > 0 && *text; ++text)
        if (*text == '.') --n;
    int value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + (*text - '0');
    return value;
}

constexpr int MAIN_VERSION_MAJOR = mainState_versionPart(KL_PROJECT_VERSION, 0);
constexpr int MAIN_VERSION_MINOR = mainState_versionPart(KL_PROJECT_VERSION, 1) / 10;
constexpr int MAIN_VERSION_SUB = mainState_versionPart(KL_PROJECT_VERSION, 1) % 10;
constexpr int MAIN_VERSION_BUILD = mainState_versionPart(KL_PROJECT_VERSION, 2);

// Version texts built from those numbers at compile time.
struct MainVersionText {
    char text[96] = {};
};
// "MAJOR.MINORSUB.BUILD", as "8.01.76".
constexpr MainVersionText mainState_versionText(const char* before, const char* after) {
    MainVersionText t;
    int at = 0;
    auto put = [&](char c) {
        if (at + 1 < static_cast<int>(sizeof t.text)) t.text[at++] = c;
    };
    auto number = [&](int value) {
        char digits[12] = {};
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value > 0);
        while (n > 0) put(digits[--n]);
    };
    for (; *before; ++before) put(*before);
    number(MAIN_VERSION_MAJOR);
    put('.');
    number(MAIN_VERSION_MINOR);
    number(MAIN_VERSION_SUB);
    put('.');
    number(MAIN_VERSION_BUILD);
    for (; *after; ++after) put(*after);
    return t;
}
inline constexpr MainVersionText MAIN_VERSION_TEXT_STORE = mainState_versionText("", "");
inline constexpr MainVersionText MAIN_VERSION_BANNER_STORE =
    mainState_versionText("Kestraline : Version ", " MicroStation   (English)");
// "8.01.76"
constexpr const char* MAIN_VERSION_TEXT = MAIN_VERSION_TEXT_STORE.text;
// The banner of batch logs, the about box and the client configuration files.
constexpr const char* MAIN_VERSION_BANNER = MAIN_VERSION_BANNER_STORE.text;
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


// Back to the state before a load (tests; a new session).
void mainState_reset();
