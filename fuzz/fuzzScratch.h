// Scratch file of the fuzz targets that read from a path: one per process, in memory where the
// machine has /dev/shm.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

inline std::string fuzzScratch_path(const std::string& suffix) {
    std::string dir =
        std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string();
    return dir + "/kl-fuzz-" + std::to_string(getpid()) + suffix;
}

inline void fuzzScratch_write(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
