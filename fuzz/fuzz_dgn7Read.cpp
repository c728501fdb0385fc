// Fuzz target: the DGN version 7 reader.  Any bytes are read into a scratch design file; a refusal
// must say why.  A drawing that reads is written back, which must give the same bytes, and read
// again, which must give the same elements.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzzScratch.h"
#include "host/hostDgn.h"
#include "host/hostDgn7Read.h"
#include "host/hostDgn7Write.h"
#include "host/hostElmdscr.h"
#include "host/hostModel.h"
#include "host/hostScan.h"
#include "host/hostStatus.h"

namespace {

// The elements of the file's one model, with ids and times cleared.
std::vector<std::vector<uint8_t>> elements(HostDgnFile* f) {
    std::vector<std::vector<uint8_t>> out;
    std::string err;
    auto models = hostModel_list(f);
    if (models.empty()) std::abort();
    HostScan* s = hostScan_begin(hostModel_get(f, models.front().id), HostScanCriteria{}, &err);
    HostScanHit hit;
    HostElmDescr d;
    while (hostScan_nextDescr(s, hit, d, &err) == HOST_SUCCESS) {
        HostElmNode n;
        if (hostElmdscr_decode(d.bytes.data(), d.bytes.size(), n, &err) != HOST_SUCCESS) std::abort();
        std::vector<HostElmNode*> stack{&n};
        while (!stack.empty()) {
            HostElmNode* x = stack.back();
            stack.pop_back();
            x->info.id = 0;
            x->info.modTime = 0;
            for (auto& c : x->components) stack.push_back(&c);
        }
        std::vector<uint8_t> b;
        if (hostElmdscr_build(n, b, &err) != HOST_SUCCESS) std::abort();
        out.push_back(b);
    }
    hostScan_end(s);
    return out;
}

bool readInto(const std::string& path, const uint8_t* data, size_t size, HostDgnFile** f) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    std::string err;
    if (hostDgn_create(path, f, &err) != HOST_SUCCESS) std::abort();
    if (hostDgn7Read_bytes(data, size, "fuzz.dgn", *f, nullptr, &err) != HOST_SUCCESS) {
        if (err.empty()) std::abort();
        return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string first = fuzzScratch_path("-a.kdgn"), second = fuzzScratch_path("-b.kdgn");
    HostDgnFile* a = nullptr;
    HostDgnFile* b = nullptr;
    if (readInto(first, data, size, &a)) {
        std::vector<uint8_t> out;
        HostDgn7WriteReport rep;
        std::string err;
        if (hostDgn7Write_bytes(a, true, out, &rep, &err) != HOST_SUCCESS) std::abort();
        if (out != std::vector<uint8_t>(data, data + size)) std::abort();
        if (!readInto(second, out.data(), out.size(), &b)) std::abort();
        if (elements(a) != elements(b)) std::abort();
    }
    hostDgn_close(a);
    hostDgn_close(b);
    std::error_code ec;
    std::filesystem::remove(first, ec);
    std::filesystem::remove(second, ec);
    return 0;
}
