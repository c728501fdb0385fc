// The kestraline executable: the host process.  It parses its own options, then runs one of
// its commands: an interactive or batch session with the application loaded, or the
// configuration and design-file tools.
#include <CLI/CLI.hpp>

#include "app/main/mainLoad.h"
#include "app/main/mainState.h"
#include "cli/cliCfg.h"
#include "cli/cliCheck.h"
#include "cli/cliDgn.h"
#include "cli/cliSession.h"
#include "cli/cliTable.h"

int main(int argc, char** argv) {
    CLI::App app{"kestraline: the host process of the Kestraline CAD-standards application"};
    app.set_version_flag("--version", std::string("kestraline ") + MAIN_VERSION_TEXT);
    int status = 0;
    // Each command registers itself here, one line each.
    cliSession_register(app);
    cliCfg_register(app, status);
    cliDgn_register(app, status);
    cliTable_register(app, status);
    cliCheck_register(app, status);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    if (cliSession_wanted(app)) {
        mainLoad_define(cliSession_installDir(argv[0]));
        return cliSession_run(argv[0]);
    }
    return status;
}
