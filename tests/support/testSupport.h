// Shared helpers of the test suite: a scratch folder removed after each test, reading and
// writing whole files, and running the kestraline executable with its output captured.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kltest {

// A fresh folder under the system temporary folder; removed with everything in it on destruction.
struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path path;
    std::string file(const std::string& name) const { return (path / name).string(); }
};

void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

struct RunResult {
    int status = -1;  // exit status, or -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// Runs the kestraline executable with these arguments (no shell involved); stdin is empty
// unless input is given.
RunResult runKestraline(const std::vector<std::string>& args, const std::string& input = "",
                        const std::vector<std::string>& env = {});

std::string dataPath(const std::string& relative);

// The process locale set to one that writes numbers with a decimal comma (de_DE.UTF-8 or the
// like), as a user's environment may set it, for as long as the object lives; the locale before
// it is put back on destruction.  When the machine has no such locale, `name` is empty and the
// test fails (`scripts/install-deps --test`, which `make test` runs, generates de_DE.UTF-8).
struct CommaLocale {
    CommaLocale();
    ~CommaLocale();
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;
    std::string name;
    std::string previous;
};

}  // namespace kltest
