/*
 * Implements the shared test helpers on POSIX calls. mkdtemp makes the scratch folder that file()
 * paths point into, and the file helpers move whole files as raw bytes. CommaLocale swaps the
 * process locale for its lifetime. runKestraline spawns the executable with stdin, stdout and
 * stderr redirected through files in its own scratch folder.
 */
#include "support/testSupport.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace kltest {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kltest-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    // mkdtemp replaces the XXXXXX in place, so the buffer must be writable and nul-terminated.
    if (!mkdtemp(buf.data())) throw std::runtime_error("cannot create a scratch folder");
    path = buf.data();
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path, ec);
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string dataPath(const std::string& relative) { return std::string(KL_TEST_DATA) + "/" + relative; }

CommaLocale::CommaLocale() {
    const char* now = std::setlocale(LC_ALL, nullptr);
    // The name is copied because the pointer setlocale returns may be overwritten by the next
    // call.
    previous = now ? now : "C";
    for (const char* candidate : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE"}) {
        if (!std::setlocale(LC_ALL, candidate)) continue;
        const char* point = std::localeconv()->decimal_point;
        // The first candidate whose decimal point is a comma wins; a locale that exists but uses a
        // point is passed over.
        if (point && point[0] == ',') {
            name = candidate;
            return;
        }
    }
    std::setlocale(LC_ALL, previous.c_str());
    // ADD_FAILURE does not stop the test; the previous locale is back and name stays empty.
    ADD_FAILURE() << "no locale with a decimal comma on this machine: run scripts/install-deps --test";
}

CommaLocale::~CommaLocale() { std::setlocale(LC_ALL, previous.c_str()); }

RunResult runKestraline(const std::vector<std::string>& args, const std::string& input,
                        const std::vector<std::string>& env) {
    TempDir io;
    std::string inPath = io.file("in"), outPath = io.file("out"), errPath = io.file("err");
    writeFile(inPath, input);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child's stdin, stdout and stderr are files in io, opened by the spawn itself.
    posix_spawn_file_actions_addopen(&fa, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    std::vector<std::string> argStore;
    argStore.push_back(KL_EXE);
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStore;
    // Given entries replace inherited ones of the same name; an entry "NAME" alone removes it.
    auto keyOf = [](const std::string& e) { return e.substr(0, e.find('=')); };
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        bool replaced = false;
        // An inherited entry is dropped when any given entry has its name; keyOf of "HOME" alone
        // is "HOME", so such an entry removes the variable without adding one.
        for (auto& g : env) replaced = replaced || keyOf(g) == keyOf(entry);
        if (!replaced) envStore.push_back(entry);
    }
    for (auto& g : env)
        if (g.find('=') != std::string::npos) envStore.push_back(g);
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    RunResult r;
    if (posix_spawn(&pid, KL_EXE, &fa, nullptr, argv.data(), envp.data()) == 0) {
        int ws = 0;
        waitpid(pid, &ws, 0);
        // A child killed by a signal, or a failed spawn, leaves status at -1.
        r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    }
    posix_spawn_file_actions_destroy(&fa);
    // io is removed only when the function returns, after both files have been read.
    r.out = readFile(outPath);
    r.err = readFile(errPath);
    return r;
}

}  // namespace kltest
