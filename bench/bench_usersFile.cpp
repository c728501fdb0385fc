// Reading the shared user file: 4,000 and 16,000 profiles in the file's own (unsorted) order,
// against a plain read of the same file's bytes.  The list must come out sorted by login name.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

#include "app/log/mainMode.h"
#include "app/users/usersFile.h"

namespace fs = std::filesystem;

namespace {

int32_t asSigned(uint32_t value) { return static_cast<int32_t>(value); }

// One profile line as the User Manager writes it, with its three block hashes.
std::string userLine(int n) {
    char login[32];
    // A scrambled order: the file is not sorted the way the list is.
    std::snprintf(login, sizeof login, "user%05u", static_cast<unsigned>((n * 7919u) % 100000u));
    std::string fullName = std::string("Drafter ") + login;
    std::string discipline = "Roads";
    char buffer[1024];
    uint32_t passwordHash = usersFile_hashText("secret");
    std::snprintf(buffer, sizeof buffer, "%s;%u;%s;%u;%d;%d;%u;%s;%s;%s;%s;%s;%s", login, usersFile_hashText(login),
                  fullName.c_str(), usersFile_hashText(fullName), asSigned(passwordHash), 6, 1u, discipline.c_str(),
                  "Road Reports", "MARK", "WMARK", "Roads,Bridges", "cert.cel");
    std::string line = buffer;
    std::snprintf(buffer, sizeof buffer, ";%d;", asSigned(usersFile_hashText(line)));
    line += buffer;
    std::string block2 = "SIGM;SIG;sig.cel";
    std::snprintf(buffer, sizeof buffer, ";%d", asSigned(usersFile_hashText(block2)));
    line += block2 + buffer;
    std::snprintf(buffer, sizeof buffer, ";%s;%d;%d", discipline.c_str(), 0, asSigned(usersFile_hashText(discipline)));
    line += buffer;
    return line + ";Highways";
}

// The folder of the generated user files, removed with them when the benchmark ends.
struct BenchFolder {
    fs::path dir = fs::temp_directory_path() / ("kl-bench-users-" + std::to_string(::getpid()));
    ~BenchFolder() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

const std::string& userFile(int count) {
    static BenchFolder folder;
    static std::map<int, std::string> files;
    auto it = files.find(count);
    if (it != files.end()) return it->second;
    mainMode_setGraphics(false);
    const fs::path& dir = folder.dir;
    fs::create_directories(dir);
    std::string path = (dir / ("users" + std::to_string(count) + ".dat")).string();
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < count; ++i) out << userLine(i) << "\r\n";
    return files[count] = path;
}

void BM_ReadUserFile(benchmark::State& state) {
    const std::string& path = userFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        if (usersFile_readUserFile(path) != 0 || usersFile_getUserCount() != state.range(0)) state.SkipWithError("read failed");
    }
    usersFile_destroyUserList();
    state.counters["users/s"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ReadUserFileBytes(benchmark::State& state) {
    const std::string& path = userFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(path));
}

}  // namespace

BENCHMARK(BM_ReadUserFile)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadUserFileBytes)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
