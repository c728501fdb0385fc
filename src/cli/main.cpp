// The kestraline executable: the host process.  It parses its own options, then runs one of
// its commands: an interactive or batch session with the application loaded, or the
// configuration and design-file tools.
//
// Exit status: 0 for success, 1 when a command failed (its reason on stderr), 2 for a usage
// error (a one-line reason and the usage of the command on stderr) and when a session cannot
// start, 3 when a check or report found errors and was asked to fail on them.  Nothing a command throws leaves the process without a message.
#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>
#include <new>

#include "app/ground/mainState.h"
#include "app/main/mainLoad.h"
#include "cli/cliCfg.h"
#include "cli/cliCheck.h"
#include "cli/cliDgn.h"
#include "cli/cliKeys.h"
#include "cli/cliReportXlsx.h"
#include "cli/cliSession.h"
#include "cli/cliTable.h"
#include "cli/cliVerify.h"

namespace {

// The deepest command the parser entered: its usage is the one to show.
const CLI::App* deepestCommand(const CLI::App* app) {
    for (const CLI::App* sub : app->get_subcommands())
        if (sub->parsed()) return deepestCommand(sub);
    return app;
}

// Every help page ends with the list of all the commands, so that one page leads to the others.
void addCommandList(CLI::App* app, const std::string& list) {
    std::string footer = app->get_footer();
    app->footer(footer.empty() ? list : footer + "\n" + list);
    for (CLI::App* sub : app->get_subcommands({})) addCommandList(sub, list);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"kestraline: the host process of the Kestraline CAD-standards application"};
    app.name("kestraline");
    app.set_version_flag("--version", std::string("kestraline ") + MAIN_VERSION_TEXT);
    int status = 0;
    try {
        // Each command registers itself here, one line each.
        cliSession_register(app);
        cliCfg_register(app, status);
        cliDgn_register(app, status);
        cliTable_register(app, status);
        cliCheck_register(app, status);
        cliReportXlsx_register(app, status);
        cliVerify_register(app, status);
        cliKeys_register(app, status);
        std::string commands;
        for (const CLI::App* sub : app.get_subcommands({})) commands += (commands.empty() ? "" : ", ") + sub->get_name();
        addCommandList(&app, "Commands: " + commands + ".  Run 'kestraline COMMAND --help' for the arguments of each.");
        try {
            app.parse(argc, argv);
        } catch (const CLI::Success& e) {  // --help, --help-all, --version
            return app.exit(e);
        } catch (const CLI::ParseError& e) {
            return cliSession_usageError(*deepestCommand(&app), e.what());
        }
        if (cliSession_wanted(app)) {
            mainLoad_define(cliSession_installDir(argv[0]));
            return cliSession_run(app, argv[0]);
        }
        return status;
    } catch (const std::bad_alloc&) {
        std::cerr << "kestraline: out of memory\n";
    } catch (const std::exception& e) {
        std::cerr << "kestraline: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "kestraline: the command failed for a reason it did not name\n";
    }
    return 1;
}
