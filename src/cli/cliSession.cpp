/*
 * Implements the session commands: a bare `kestraline [DESIGNFILE]` for an interactive session,
 * and `kestraline batch` for a non-graphical one. Both commands bind their options to one
 * function-static SessionArgs, so values reach the same fields whichever command carried them.
 * After parsing, main-side code asks cliSession_wanted whether a session is due, then calls
 * cliSession_run. cliSession_run rejects words that look like mistyped commands and checks the
 * level, the batch extras and the input files. It then builds HostSessionOptions and runs
 * hostSession_run. cliSession_usageError formats usage errors for every command of the executable.
 */
#include "cli/cliSession.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "host/hostCfg.h"
#include "host/hostSession.h"
#include "host/hostText.h"

namespace {

// The root command and `batch` both write into this struct. `batch` points at the batch
// subcommand, so run can tell whether batch was parsed and can read its leftover arguments.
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

// Function-static so that the field addresses CLI11 stores stay valid for the whole program.
SessionArgs& args() {
    static SessionArgs a;
    return a;
}

void addSharedOptions(CLI::App* app) {
    auto& a = args();
    // Each --keyin takes one value, so in `--keyin "place line" plan.dgn` the name plan.dgn is
    // left for the design file.
    app->add_option("--keyin", a.keyins, "a keyin run after the application has loaded (repeatable)")
        ->allow_extra_args(false);
    app->add_option("--keyins", a.keyinsFile, "a file of keyins, one a line");
    app->add_option("--answers", a.answersFile, "scripted answers to questions");
    app->add_option("--cfg", a.cfgFiles, "a configuration file processed before the load (repeatable)")
        ->allow_extra_args(false);
    app->add_option("--level", a.level, "the level of the --cfg files (default System)");
    app->add_option("--log", a.log, "the session log file");
}

// Walks from the command up to the root, naming the root "kestraline" whatever its own name is:
// the `dump` of `table` gives "kestraline table dump".
std::string commandPath(const CLI::App* app) {
    std::string path;
    for (const CLI::App* a = app; a; a = a->get_parent())
        path = a->get_parent() ? " " + a->get_name() + path : "kestraline" + path;
    return path;
}

// A design file argument that is no file and reads as a word is a mistyped command.
bool looksLikeCommand(const std::string& arg) {
    std::error_code ec;
    if (arg.empty() || std::filesystem::exists(arg, ec)) return false;
    return arg.find_first_of("/\\.") == std::string::npos;
}

}  // namespace

// CLI11's own text for a missing subcommand is swapped for a list of the choices: `kestraline
// keys` gives "'kestraline keys' needs one of its commands: new fingerprint". get_subcommands({})
// lists all subcommands, not only the parsed ones.
int cliSession_usageError(const CLI::App& command, const std::string& reason) {
    std::string name = commandPath(&command);
    std::string why = reason;
    if (why == "A subcommand is required") {
        why = "'" + name + "' needs one of its commands:";
        for (const CLI::App* sub : command.get_subcommands({})) why += " " + sub->get_name();
    }
    std::cerr << "kestraline: " << why << "\n"
              << CLI::Formatter().make_usage(&command, name)
              << "Run '" << name << " --help' for its arguments.\n";
    return 2;
}

// /proc/self/exe gives the real executable even when it is started through a link. When that link
// cannot be read, argv0 made absolute is used instead.
std::string cliSession_installDir(const char* argv0) {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) exe = std::filesystem::absolute(argv0, ec);
    return exe.parent_path().string() + "/";
}

// Only the root command has the designfile positional. `batch` accepts extras instead, and run
// sorts them into application arguments and the design file.
void cliSession_register(CLI::App& app) {
    addSharedOptions(&app);
    app.add_option("designfile", args().designFile, "the design file to open");
    CLI::App* batch = app.add_subcommand("batch", "run the application in a non-graphical session");
    addSharedOptions(batch);
    batch->allow_extras();
    batch->footer("Arguments:\n"
                  "  APP-ARGS...                 arguments starting with '-' are the application's and are\n"
                  "                              passed to it unchanged (-ij<job>, -il<log>, -icertify)\n"
                  "  DESIGNFILE                  the design file to open (one at most)\n"
                  "A batch session needs something to do: a design file, --keyin or --keyins, --cfg, or\n"
                  "the application's arguments.  It ends when its command queue is empty.");
    args().batch = batch;
}

// Without a filter, get_subcommands returns the parsed subcommands. A session is wanted when none
// was parsed, or when only `batch` was.
bool cliSession_wanted(const CLI::App& app) {
    for (const CLI::App* sub : app.get_subcommands())
        if (sub != args().batch) return false;
    return true;
}

// Checks run in this order: a mistyped command, the --level, the batch extras, the --answers and
// --keyins files, and a batch with nothing to do. Each failure returns 2 through
// cliSession_usageError, reported against the command that was used. Only when every check passes
// does the host session run.
int cliSession_run(const CLI::App& app, const char* argv0) {
    auto& a = args();
    if (looksLikeCommand(a.designFile)) {
        std::string reason = "'" + a.designFile + "' is not a command";
        std::string best;
        // Starting at 3 means only commands at distance 0, 1 or 2 (case ignored) are suggested. A
        // word over 64 characters gets d equal to bestDistance, so it is never suggested anything.
        size_t bestDistance = 3;
        for (const CLI::App* sub : app.get_subcommands({}))
            if (size_t d = a.designFile.size() > 64 ? bestDistance : hostText_editDistanceNoCase(a.designFile, sub->get_name());
                d < bestDistance) {
                bestDistance = d;
                best = sub->get_name();
            }
        if (!best.empty()) reason += " (did you mean '" + best + "'?)";
        reason += ", nor a design file that exists";
        return cliSession_usageError(app, reason);
    }
    HostSessionOptions o;
    // Interactive unless `batch` was parsed.
    o.interactive = !(a.batch && a.batch->parsed());
    o.keyins = a.keyins;
    o.keyinsFile = a.keyinsFile;
    o.answersFile = a.answersFile;
    o.sessionLog = a.log;
    o.hostInstallDir = cliSession_installDir(argv0);
    o.designFile = a.designFile;

    int level = 0;
    // A name that does not convert, or a level below System, is refused.
    if (hostCfg_levelFromName(a.level, &level) != 0 || level < HOSTCFG_LEVEL_SYSTEM)
        return cliSession_usageError(o.interactive ? app : *a.batch,
                                     "--level " + a.level + ": not a configuration level a file can be read at "
                                     "(System, Application, Site, Project, Workset, Role or User)");
    // Every --cfg file is read at the same level.
    for (auto& f : a.cfgFiles) o.cfgFiles.emplace_back(f, level);

    if (!o.interactive) {
        // Arguments starting with '-' go to the application unchanged. The first other argument
        // becomes the design file when none is set, and any later one is refused. For example,
        // `batch -ijnightly a.dgn` gives appArgs {"-ijnightly"} and the design file a.dgn.
        for (const std::string& extra : a.batch->remaining()) {
            if (!extra.empty() && extra[0] == '-') {
                o.appArgs.push_back(extra);
            } else if (o.designFile.empty()) {
                o.designFile = extra;
            } else {
                return cliSession_usageError(*a.batch, "unexpected argument \"" + extra + "\": one design file only");
            }
        }
    }
    // The pairs hold references into args(), so the checks see the parsed values. A path that does
    // not exist passes both checks.
    for (const auto& [option, file] : {std::pair<const char*, const std::string&>{"--answers", a.answersFile},
                                       std::pair<const char*, const std::string&>{"--keyins", a.keyinsFile}}) {
        // Refused at once: a pipe or a device could be read for ever (or never end).
        std::error_code ec;
        if (!file.empty() && std::filesystem::is_directory(file, ec))
            return cliSession_usageError(o.interactive ? app : *a.batch,
                                         std::string(option) + " " + file + ": is a folder, not a file");
        if (!file.empty() && std::filesystem::exists(file, ec) && !std::filesystem::is_regular_file(file, ec))
            return cliSession_usageError(o.interactive ? app : *a.batch,
                                         std::string(option) + " " + file + ": is not a regular file");
    }
    // --answers and --log alone do not count as work for a batch session.
    if (!o.interactive && o.designFile.empty() && o.keyins.empty() && o.keyinsFile.empty() && o.cfgFiles.empty() &&
        o.appArgs.empty())
        return cliSession_usageError(*a.batch, "batch has nothing to do: give a design file, --keyin or --keyins, "
                                               "--cfg, or the application's arguments (such as -ij<job>)");

    std::string reason;
    // hostSession_run fills reason when it fails; the status it returns becomes the exit status.
    int status = hostSession_run(o, &reason);
    if (status != 0) std::cerr << "kestraline: " << reason << '\n';
    return status;
}
