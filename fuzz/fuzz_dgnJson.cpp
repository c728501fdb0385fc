// Fuzz target: the JSON importer.  Any text is imported into a scratch design file; whatever is
// refused must say why and leave no file behind.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/hostDgnJson.h"
#include "host/hostStatus.h"

namespace {
std::string scratch() {
    std::string dir = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string();
    return dir + "/kl-fuzz-" + std::to_string(getpid()) + ".kdgn";
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string out = scratch();
    std::string text(reinterpret_cast<const char*>(data), size), err;
    std::error_code ec;
    std::filesystem::remove(out, ec);
    int rc = hostDgnJson_importText(text, "'fuzz.json'", out, true, &err);
    if (rc != HOST_SUCCESS) {
        if (err.empty() || std::filesystem::exists(out)) std::abort();
    }
    std::filesystem::remove(out, ec);
    return 0;
}
