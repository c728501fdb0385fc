/*
 * Implements the `cfg` command. cliCfg_register builds the command and its two subcommands,
 * storing every option in one shared CfgOptions that the callback hands to runCfg. runCfg checks
 * the level, starts the configuration session from the executable's folder, and processes each -f
 * file in order, stopping at the first that fails. It then either expands the text or lists the
 * variables that match the pattern.
 */
#include "cli/cliCfg.h"

#include "cli/cliSession.h"

#include "host/hostCfg.h"
#include "host/hostStatus.h"

#include <filesystem>
#include <iostream>
#include <memory>

namespace {

// Shared by the parser and the callback; the level is kept as the text given and becomes a number
// only in runCfg.
struct CfgOptions {
    std::vector<std::string> files;
    std::string level = "System";
    std::string text;
    std::string pattern;
};

// The folder the executable was started from: the host's installation.
std::string installFolder() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Where /proc/self/exe cannot be read, a path inside the current folder is used instead, so
    // the installation folder becomes the current folder.
    if (ec || exe.empty()) exe = std::filesystem::current_path(ec) / "kestraline";
    return exe.parent_path().string();
}

int runCfg(const CfgOptions& opts, bool expand, const CLI::App& command) {
    int level = 0;
    if (hostCfg_levelFromName(opts.level, &level) != HOST_SUCCESS)
        return cliSession_usageError(command, "unknown configuration level '" + opts.level +
                                                  "' (use System, Application, Site, Project, Workset, Role or User)");
    // A name that is accepted can still give a level below System, where files cannot be read;
    // this second check names that level in the message.
    if (level < HOSTCFG_LEVEL_SYSTEM)
        return cliSession_usageError(command, std::string("configuration files cannot be read at level ") +
                                                  hostCfg_levelName(level) +
                                                  " (use System, Application, Site, Project, Workset, Role or User)");
    if (hostCfg_initSession(installFolder()) != HOST_SUCCESS) {
        std::cerr << "cannot find the host's installation folder\n";
        return 1;
    }
    // Warnings are printed whatever the result. The first file that fails ends the command with
    // status 1, and the files after it are not processed.
    for (const auto& file : opts.files) {
        std::string error;
        std::vector<std::string> warnings;
        int rc = hostCfg_processFileExt(file, level, &error, &warnings);
        for (const auto& w : warnings) std::cerr << w << "\n";
        if (rc != HOST_SUCCESS) {
            std::cerr << error << "\n";
            return 1;
        }
    }
    // True only when `expand` was parsed; since exactly one subcommand is required, false means
    // `list` ran.
    if (expand) {
        std::string out, error;
        if (hostCfg_expand(opts.text, &out, &error) != HOST_SUCCESS) {
            std::cerr << error << "\n";
            return 1;
        }
        std::cout << out << "\n";
        return 0;
    }
    int status = 0;
    for (const auto& v : hostCfg_list(opts.pattern)) {
        std::cout << v.name << " [" << hostCfg_levelName(v.level);
        if (v.locked) std::cout << ", locked at " << hostCfg_levelName(v.lockLevel);
        std::cout << "] = " << v.expanded << "\n";
        // An expansion error does not stop the listing: the variable is still printed and the
        // status becomes 1.
        if (!v.expandError.empty()) {
            std::cerr << v.name << ": " << v.expandError << "\n";
            status = 1;
        }
    }
    return status;
}

}  // namespace

void cliCfg_register(CLI::App& app, int& status) {
    auto opts = std::make_shared<CfgOptions>();
    CLI::App* cfg = app.add_subcommand("cfg", "Process configuration files and print an expansion or the variables");
    cfg->add_option("-f,--file", opts->files, "configuration file, processed in the order given (repeatable)");
    cfg->add_option("--level", opts->level, "level at which the files are processed (name or number)")
        ->capture_default_str();
    cfg->require_subcommand(1, 1);
    CLI::App* expand = cfg->add_subcommand("expand", "Print TEXT with its variables expanded");
    expand->add_option("TEXT", opts->text, "text holding $(NAME) or ${NAME} references")->required();
    CLI::App* list = cfg->add_subcommand("list", "Print the variables: NAME [Level] = value");
    list->add_option("PATTERN", opts->pattern, "wildcard pattern of the names ('*', '?')");
    // status is captured by reference, so the caller's int must outlive the parse that runs this
    // callback.
    cfg->callback([opts, cfg, expand, &status] { status = runCfg(*opts, expand->parsed(), *cfg); });
}
