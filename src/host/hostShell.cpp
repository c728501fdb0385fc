/*
 * Starts programs with posix_spawnp from an argument vector; hostShell_run, hostShell_runToFile
 * and hostShell_open all go through runProgram. One static ShellState holds the opener's argument
 * prefix, the joined command line of every start attempt (recorded before spawning, so failed
 * starts appear too) and the process ids of programs started without waiting. Those children are
 * reaped lazily, at the start of the next runProgram call.
 */
#include "host/hostShell.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "host/hostStatus.h"

extern char** environ;

namespace {

struct ShellState {
    std::vector<std::string> opener{"xdg-open"};
    std::vector<std::string> history;
    std::vector<pid_t> running;  // started without waiting, not reaped yet
};

ShellState& state() {
    static ShellState s;
    return s;
}

std::string joined(const std::vector<std::string>& argv) {
    std::string out;
    for (auto& a : argv) out += (out.empty() ? "" : " ") + a;
    return out;
}

}  // namespace

namespace {

int runProgram(const std::vector<std::string>& argv, bool wait, const std::string* outputPath, int* exitStatus,
               std::string* error) {
    if (argv.empty() || argv[0].empty()) {
        if (error) *error = "no program named";
        return HOST_ERROR;
    }
    // Programs started earlier without waiting are reaped once they have ended.
    auto& running = state().running;
    // waitpid with WNOHANG returns 0 only for a child still running, so only those stay; one that
    // has ended (its pid returned) or cannot be waited for (-1) is dropped.
    for (auto it = running.begin(); it != running.end();)
        it = waitpid(*it, nullptr, WNOHANG) != 0 ? running.erase(it) : it + 1;

    // posix_spawnp takes non-const char pointers, so the arguments are copied into store, which
    // must outlive the spawn call.
    std::vector<std::string> store = argv;
    std::vector<char*> args;
    for (auto& a : store) args.push_back(a.data());
    args.push_back(nullptr);
    state().history.push_back(joined(argv));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int rc = 0;
    if (outputPath) {
        // In the child the file is opened as descriptor 1, then duplicated onto 2, so standard
        // output and error both go to it; if either action fails, rc skips the spawn and is
        // reported.
        rc = posix_spawn_file_actions_addopen(&actions, 1, outputPath->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (rc == 0) rc = posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t pid = 0;
    if (rc == 0) rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        if (error) *error = "cannot start \"" + argv[0] + "\": " + std::strerror(rc);
        return HOST_ERROR;
    }
    if (!wait) {
        state().running.push_back(pid);
        return HOST_SUCCESS;
    }
    int ws = 0;
    // A wait interrupted by a signal (EINTR) is retried; any other failure gives up on the child.
    while (waitpid(pid, &ws, 0) < 0) {
        if (errno != EINTR) {
            if (error) *error = "lost \"" + argv[0] + "\": " + std::strerror(errno);
            return HOST_ERROR;
        }
    }
    // A child ended by a signal has no exit status, so it counts as a failure and *exitStatus is
    // left untouched.
    if (!WIFEXITED(ws)) {
        if (error) *error = "\"" + argv[0] + "\" did not exit normally";
        return HOST_ERROR;
    }
    if (exitStatus) *exitStatus = WEXITSTATUS(ws);
    return HOST_SUCCESS;
}

}  // namespace

int hostShell_run(const std::vector<std::string>& argv, bool wait, int* exitStatus, std::string* error) {
    return runProgram(argv, wait, nullptr, exitStatus, error);
}

int hostShell_runToFile(const std::vector<std::string>& argv, const std::string& outputPath, int* exitStatus,
                        std::string* error) {
    return runProgram(argv, true, &outputPath, exitStatus, error);
}

int hostShell_open(const std::string& target, std::string* error) {
    if (target.empty()) {
        if (error) *error = "nothing to open";
        return HOST_ERROR;
    }
    std::vector<std::string> argv = state().opener;
    argv.push_back(target);
    return hostShell_run(argv, false, nullptr, error);
}

void hostShell_setOpener(const std::vector<std::string>& opener) { state().opener = opener; }

const std::vector<std::string>& hostShell_history() { return state().history; }

void hostShell_reset() {
    state().history.clear();
    state().opener = {"xdg-open"};
}
