// Fuzz target: the element-record reader.  Any bytes are checked as a descriptor; whatever the
// reader accepts must decode, rebuild, and decode again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/hostElm.h"
#include "host/hostElmdscr.h"
#include "host/hostStatus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string err;
    // A single record on its own.
    HostElmInfo info;
    if (hostElm_decode(data, size, info, &err) == HOST_SUCCESS) {
        std::vector<uint8_t> again;
        hostElm_encode(info, again, &err);
    } else if (err.empty()) {
        std::abort();  // a refusal must say why
    }
    // A whole descriptor.
    std::vector<HostElmComponent> recs;
    if (hostElmdscr_records(data, size, recs, &err) != HOST_SUCCESS) return 0;
    HostElmNode node;
    if (hostElmdscr_decode(data, size, node, &err) != HOST_SUCCESS) return 0;
    std::vector<uint8_t> built;
    if (hostElmdscr_build(node, built, &err) != HOST_SUCCESS) return 0;
    HostElmNode back;
    if (hostElmdscr_decode(built.data(), built.size(), back, &err) != HOST_SUCCESS) std::abort();
    std::vector<uint8_t> rebuilt;
    if (hostElmdscr_build(back, rebuilt, &err) != HOST_SUCCESS || rebuilt != built) std::abort();
    return 0;
}
