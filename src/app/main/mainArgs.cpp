#include "app/main/mainArgs.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "app/ground/mainState.h"
#include "app/log/mainMode.h"
#include "host/hostCfg.h"
#include "host/hostDgn.h"
#include "host/hostMsg.h"
#include "host/hostStatus.h"
#include "host/hostText.h"

namespace {

// A further argument names a design file when such a file exists and is not the host's own
// executable; the host is then asked to open it.
void openDesignFileArgument(const std::string& arg) {
    std::error_code ec;
    std::filesystem::path p(arg);
    if (!std::filesystem::is_regular_file(p, ec)) return;
    std::string stem = p.stem().string(), ext = p.extension().string();
    if (hostText_equalNoCase(stem, "MicroStation") && hostText_equalNoCase(ext, ".exe")) return;
    gMainState.designFileArgument = arg;
    // The host opens it as the session's design file when it accepts it as one; a file it
    // refuses is reported and the session goes on with the file it had.
    std::string error;
    if (hostDgn_openSession(arg, false, &error) != HOST_SUCCESS) hostMsg_error(error);
}

}  // namespace

void main_parseArguments(int argc, char** argv) {
    bool graphics = true;
    gMainState.startupJobPath.clear();
    // Only a third argument makes the loading context matter: with two, the mode stays graphics.
    if (argc > 2) {
        graphics = strcmp(argv[1], "MS_INITAPPS") != 0;
        gMainState.certify = 0;
        for (int i = 2; i < argc; ++i) {
            const char* a = argv[i];
            if (hostText_startsWithNoCase(a, "-ij")) {
                gMainState.startupJobPath = std::string(a + 3).substr(0, 512);
            } else if (hostText_startsWithNoCase(a, "-il")) {
                gMainState.batchLogPath = a + 3;
                hostCfg_define("KESTRALINE_LOG_FILE", gMainState.batchLogPath, HOSTCFG_LEVEL_USER);
            } else if (hostText_equalNoCase(a, "-icertify")) {
                gMainState.certify = 1;
            } else if (*a) {
                openDesignFileArgument(a);
            }
        }
    }
    mainMode_setGraphics(graphics);
}
