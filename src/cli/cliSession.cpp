#include "cli/cliSession.h"

#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "host/hostCfg.h"
#include "host/hostSession.h"

namespace {

struct SessionArgs {
    std::vector<std::string> keyins;
    std::string keyinsFile;
    std::string answersFile;
    std::vector<std::string> cfgFiles;
    std::string level = "System";
    std::string log;
    std::string designFile;
    CLI::App* batch = nullptr;
};

SessionArgs& args() {
    static SessionArgs a;
    return a;
}

void addSharedOptions(CLI::App* app) {
    auto& a = args();
    app->add_option("--keyin", a.keyins, "a keyin run after the application has loaded (repeatable)")
        ->allow_extra_args(false);
    app->add_option("--keyins", a.keyinsFile, "a file of keyins, one a line");
    app->add_option("--answers", a.answersFile, "scripted answers to questions");
    app->add_option("--cfg", a.cfgFiles, "a configuration file processed before the load (repeatable)")
        ->allow_extra_args(false);
    app->add_option("--level", a.level, "the level of the --cfg files (default System)");
    app->add_option("--log", a.log, "the session log file");
}

}  // namespace

std::string cliSession_installDir(const char* argv0) {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) exe = std::filesystem::absolute(argv0, ec);
    return exe.parent_path().string() + "/";
}

void cliSession_register(CLI::App& app) {
    addSharedOptions(&app);
    app.add_option("designfile", args().designFile, "the design file to open");
    CLI::App* batch = app.add_subcommand("batch", "run the application in a non-graphical session");
    addSharedOptions(batch);
    batch->allow_extras();
    args().batch = batch;
}

bool cliSession_wanted(const CLI::App& app) {
    for (const CLI::App* sub : app.get_subcommands())
        if (sub != args().batch) return false;
    return true;
}

int cliSession_run(const char* argv0) {
    auto& a = args();
    HostSessionOptions o;
    o.interactive = !(a.batch && a.batch->parsed());
    o.keyins = a.keyins;
    o.keyinsFile = a.keyinsFile;
    o.answersFile = a.answersFile;
    o.sessionLog = a.log;
    o.hostInstallDir = cliSession_installDir(argv0);
    o.designFile = a.designFile;

    int level = 0;
    if (hostCfg_levelFromName(a.level, &level) != 0 || level < HOSTCFG_LEVEL_SYSTEM) {
        std::cerr << "kestraline: --level " << a.level << ": not a configuration level a file can be read at\n";
        return 2;
    }
    for (auto& f : a.cfgFiles) o.cfgFiles.emplace_back(f, level);

    if (!o.interactive) {
        for (const std::string& extra : a.batch->remaining()) {
            if (!extra.empty() && extra[0] == '-') {
                o.appArgs.push_back(extra);
            } else if (o.designFile.empty()) {
                o.designFile = extra;
            } else {
                std::cerr << "kestraline: unexpected argument \"" << extra << "\": one design file only\n";
                return 2;
            }
        }
    }

    std::string reason;
    int status = hostSession_run(o, &reason);
    if (status != 0) std::cerr << "kestraline: " << reason << '\n';
    return status;
}
