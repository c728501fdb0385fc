// Fuzz target: the watermark linkage reader.  Any bytes are cut into linkages by their word
// counts and read as the linkages of one cell; a record that reads as a current main record must
// build again and read back to the same fields, sealed and untampered.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/watermark/watermarkInfo.h"
#include "app/watermark/watermarkUserData.h"
#include "host/hostElm.h"
#include "pqlib/pqStatus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::vector<uint8_t>> links;
    size_t at = 0;
    while (at + 2 <= size) {
        size_t len = 2u * (hostElm_get16(data, at) & HOST_LINKAGE_WORDS_MASK);
        if (len < 4 || at + len > size) len = size - at;
        links.emplace_back(data + at, data + at + len);
        at += len;
    }
    WatermarkInfo info;
    MarkerInfo marker;
    WatermarkParseState state;
    int rc = watermarkUserData_parseLinkages(links, &info, &marker, &state);
    if (rc != PQLIB_SUCCESS || !state.mainRead || info.version != WATERMARK_VERSION) return 0;

    WatermarkInfo copy = info;
    std::vector<std::vector<uint8_t>> built;
    if (watermarkUserData_buildRecords(&copy, &built) != PQLIB_SUCCESS) return 0;  // a text too long to store
    // Sealed as a cell is: the office signature when there was one, and record 25 over all when
    // the record says it carries one.
    if (copy.officePresent) {
        std::vector<uint8_t> sig;
        if (watermarkUserData_buildOfficeSignature(&copy, &sig) != PQLIB_SUCCESS) std::abort();
        built.push_back(sig);
    }
    if (copy.placementFlags & WMPLACE_EXTENDED) {
        std::vector<uint8_t> full;
        if (watermarkUserData_fullDigest(built, copy.fullDigest) != PQLIB_SUCCESS ||
            watermarkUserData_buildFullDigest(&copy, &full) != PQLIB_SUCCESS)
            std::abort();
        built.push_back(full);
    }
    WatermarkInfo back;
    WatermarkParseState s2;
    if (watermarkUserData_parseLinkages(built, &back, nullptr, &s2) != PQLIB_SUCCESS || back.tampered) std::abort();
    if (back.masterElements != info.masterElements || back.masterChecksum != info.masterChecksum ||
        back.placedTime != info.placedTime || back.userName != info.userName || back.description != info.description ||
        back.status != info.status || back.placementFlags != info.placementFlags || back.modelCount != info.modelCount ||
        back.refElements != info.refElements || back.computerName != info.computerName ||
        back.excludedCells != info.excludedCells || back.refChecksum != info.refChecksum ||
        back.dictionaries != info.dictionaries || back.exclusionLevels != info.exclusionLevels ||
        back.ignoredLevels != info.ignoredLevels || back.ignoredRefFiles != info.ignoredRefFiles ||
        back.officePresent != info.officePresent ||
        (info.officePresent && (std::memcmp(back.officeFingerprint, info.officeFingerprint, 32) != 0 ||
                                std::memcmp(back.officeContent, info.officeContent, 32) != 0 ||
                                std::memcmp(back.officeSignature, info.officeSignature, 64) != 0)))
        std::abort();
    return 0;
}
