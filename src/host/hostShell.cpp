#include "host/hostShell.h"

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

int hostShell_run(const std::vector<std::string>& argv, bool wait, int* exitStatus, std::string* error) {
    if (argv.empty() || argv[0].empty()) {
        if (error) *error = "no program named";
        return HOST_ERROR;
    }
    // Programs started earlier without waiting are reaped once they have ended.
    auto& running = state().running;
    for (auto it = running.begin(); it != running.end();)
        it = waitpid(*it, nullptr, WNOHANG) != 0 ? running.erase(it) : it + 1;

    std::vector<std::string> store = argv;
    std::vector<char*> args;
    for (auto& a : store) args.push_back(a.data());
    args.push_back(nullptr);
    state().history.push_back(joined(argv));

    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (rc != 0) {
        if (error) *error = "cannot start \"" + argv[0] + "\": " + std::strerror(rc);
        return HOST_ERROR;
    }
    if (!wait) {
        state().running.push_back(pid);
        return HOST_SUCCESS;
    }
    int ws = 0;
    while (waitpid(pid, &ws, 0) < 0) {
        if (errno != EINTR) {
            if (error) *error = "lost \"" + argv[0] + "\": " + std::strerror(errno);
            return HOST_ERROR;
        }
    }
    if (!WIFEXITED(ws)) {
        if (error) *error = "\"" + argv[0] + "\" did not exit normally";
        return HOST_ERROR;
    }
    if (exitStatus) *exitStatus = WEXITSTATUS(ws);
    return HOST_SUCCESS;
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
