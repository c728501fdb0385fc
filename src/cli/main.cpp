// The kestraline executable: the host process.  It parses its own options, then runs one of
// its commands: an interactive or batch session with the application loaded, or the
// configuration and design-file tools.
#include <CLI/CLI.hpp>

#include <iostream>
#include "cli/cliDgn.h"

int main(int argc, char** argv) {
    CLI::App app{"kestraline: the host process of the Kestraline CAD-standards application"};
    app.set_version_flag("--version", "kestraline 8.01.76");
    // Subcommands register themselves here, one line each.
    int status = 0;
    cliDgn_register(app, status);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    return status;
}
