// Fuzz target: the DXF reader.  Any text is read into a fresh scratch design file; whatever is
// refused must say why, by line, and leave the design file without a model.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzzScratch.h"
#include "host/hostDgn.h"
#include "host/hostDxfRead.h"
#include "host/hostModel.h"
#include "host/hostStatus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string out = fuzzScratch_path(".kdgn");
    std::error_code ec;
    std::filesystem::remove(out, ec);
    HostDgnFile* f = nullptr;
    std::string err;
    if (hostDgn_create(out, &f, &err) != HOST_SUCCESS) std::abort();
    HostDxfReadReport report;
    int rc = hostDxfRead_text(std::string(reinterpret_cast<const char*>(data), size), "'fuzz.dxf'", f, &report, &err);
    if (rc != HOST_SUCCESS && (err.empty() || !hostModel_list(f).empty())) std::abort();
    hostDgn_close(f);
    std::filesystem::remove(out, ec);
    return 0;
}
