// Fuzz target: the configuration reader and the expansion of values (references, path
// operators, conditions, includes of itself).  Any text is read as a configuration file at
// Site level; a refusal must name the file and the line, and every variable defined before it
// must expand or say why.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/hostCfg.h"
#include "host/hostStatus.h"

namespace {
std::string scratch() {
    std::string dir = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string();
    return dir + "/kl-fuzz-" + std::to_string(getpid()) + ".cfg";
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = scratch();
    std::string text(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f << text;
    }
    hostCfg_initSession("/opt/kestraline/");
    hostCfg_define("ROOT", "C:\\Office\\Standards\\roads.cfg;/srv/x/y.cfg", HOSTCFG_LEVEL_SYSTEM);
    hostCfg_define("SELF", path, HOSTCFG_LEVEL_SYSTEM);
    std::string error;
    std::vector<std::string> warnings;
    if (hostCfg_processFileExt(path, HOSTCFG_LEVEL_SITE, &error, &warnings) != HOST_SUCCESS) {
        if (error.empty()) std::abort();
        // Errors of the file itself name it; errors of an included file name that one.
        if (error.find(':') == std::string::npos) std::abort();
    }
    for (const HostCfgVariable& v : hostCfg_list())
        if (!v.expandError.empty() && !v.expanded.empty()) std::abort();
    // The same text as a value to expand.
    std::string out;
    error.clear();
    if (hostCfg_expandExt(text, &out, &error, false) != HOST_SUCCESS && error.empty()) std::abort();
    hostCfg_checkSyntax(text, &error);
    return 0;
}
