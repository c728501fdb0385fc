// The element checksum: what the normalisation lets through and what it clears, the extra text
// (its characters counted as bytes), geometry-free mode, descriptors and cell levels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/hostDgn.h"
#include "host/hostDgnJson.h"
#include "host/hostElm.h"
#include "host/hostElmdscr.h"
#include "host/hostModel.h"
#include "host/hostStatus.h"
#include "pqlib/pqMath.h"
#include "pqlib/pqMathElement.h"
#include "pqlib/pqStatus.h"
#include "support/testSupport.h"

namespace {

HostElmInfo line(double x = 1) {
    HostElmInfo e;
    e.type = HOST_ELM_LINE;
    e.level = 10;
    e.colour = 3;
    e.points = {{0, 0, 0}, {x, x, 0}};
    return e;
}

std::vector<uint8_t> encode(const HostElmInfo& e) {
    std::vector<uint8_t> b;
    std::string err;
    EXPECT_EQ(hostElm_encode(e, b, &err), HOST_SUCCESS) << err;
    return b;
}

PQLIB_CHECKSUMOPTIONS options(uint32_t flags) {
    PQLIB_CHECKSUMOPTIONS o;
    std::memset(&o, 0, sizeof o);
    o.flags = pqMath_checksumFlagsFromValue(flags);
    return o;
}

uint32_t sum(const HostElmInfo& e, uint32_t flags, bool geometry = true, HostModelRef* model = nullptr) {
    std::vector<uint8_t> b = encode(e);
    PQLIB_CHECKSUMOPTIONS o = options(flags);
    uint32_t c = 0;
    EXPECT_EQ(pqMath_addCheckSumForElement(b.data(), b.size(), &c, geometry, &o, PQMATH_DIGEST_CRC32, model, nullptr),
              PQLIB_SUCCESS);
    return c;
}

constexpr uint32_t CURRENT = 0x71;  // level, archive, full text length, locked
constexpr uint32_t UNIQUE = 0x2;

TEST(ElementChecksum, FlagsWordKeepsItsBits) {
    PQLIB_CHECKSUMFLAGS f = pqMath_checksumFlagsFromValue(0);
    f.biMatchLevel = 1;
    f.biFullTextLength = 1;
    f.biClearModTimeOnAllDepLinks = 1;
    EXPECT_EQ(pqMath_checksumFlagsValue(f), 0x1u | 0x20u | 0x200000u);
}

// What an element may differ in and still give the same checksum, and what shows.
TEST(ElementChecksum, NormalisationTable) {
    struct Case {
        const char* what;
        void (*change)(HostElmInfo&);
        uint32_t flags;
        bool same;
    } cases[] = {
        {"modification time", [](HostElmInfo& e) { e.modTime = 12345; }, CURRENT, true},
        {"element id", [](HostElmInfo& e) { e.id = 99; }, CURRENT, true},
        {"new, modified, snappable", [](HostElmInfo& e) { e.properties |= 0x4600; }, CURRENT, true},
        {"id with unique on", [](HostElmInfo& e) { e.id = 99; }, CURRENT | UNIQUE, false},
        {"time with unique, no date", [](HostElmInfo& e) { e.modTime = 5; }, CURRENT | UNIQUE, true},
        {"time with unique and date", [](HostElmInfo& e) { e.modTime = 5; }, CURRENT | UNIQUE | 0x4, false},
        {"level kept", [](HostElmInfo& e) { e.level = 11; }, CURRENT, false},
        {"level cleared", [](HostElmInfo& e) { e.level = 11; }, CURRENT & ~1u, true},
        {"locked kept", [](HostElmInfo& e) { e.locked = true; }, CURRENT, false},
        {"locked cleared", [](HostElmInfo& e) { e.locked = true; }, CURRENT & ~0x40u, true},
        {"colour", [](HostElmInfo& e) { e.colour = 4; }, CURRENT, false},
        {"colour, symbology cleared", [](HostElmInfo& e) { e.colour = 4; }, CURRENT | 0x1000, true},
        {"true colour cleared", [](HostElmInfo& e) { e.colour = 0x01123456; }, CURRENT | 0x40000, false},
        {"hole cleared", [](HostElmInfo& e) { e.properties |= HOST_ELMPROP_HOLE; }, CURRENT | 0x10000, true},
        {"hole kept", [](HostElmInfo& e) { e.properties |= HOST_ELMPROP_HOLE; }, CURRENT, false},
        {"geometry", [](HostElmInfo& e) { e.points[1].x = 7; }, CURRENT, false},
    };
    for (const Case& c : cases) {
        HostElmInfo changed = line();
        c.change(changed);
        EXPECT_EQ(sum(line(), c.flags) == sum(changed, c.flags), c.same) << c.what;
    }
    // A true colour cleared to 0 checksums as colour 0 does.
    HostElmInfo zero = line(), high = line();
    zero.colour = 0;
    high.colour = 0x01123456;
    EXPECT_EQ(sum(zero, CURRENT | 0x40000), sum(high, CURRENT | 0x40000));
}

TEST(ElementChecksum, GeometryFreeModeIgnoresCoordinates) {
    EXPECT_EQ(sum(line(1), CURRENT, false), sum(line(50), CURRENT, false));
    EXPECT_NE(sum(line(1), CURRENT, true), sum(line(50), CURRENT, true));
    HostElmInfo other = line();
    other.colour = 9;
    EXPECT_NE(sum(line(), CURRENT, false), sum(other, CURRENT, false));
}

TEST(ElementChecksum, CallerBytesUntouchedAndChainsLikeCrc) {
    std::vector<uint8_t> b = encode(line());
    std::vector<uint8_t> copy = b;
    PQLIB_CHECKSUMOPTIONS o = options(CURRENT);
    uint32_t one = 0, two = 0;
    pqMath_addCheckSumForElement(b.data(), b.size(), &one, true, &o, PQMATH_DIGEST_CRC32, nullptr, nullptr);
    EXPECT_EQ(b, copy);
    pqMath_addCheckSumForElement(b.data(), b.size(), &two, true, &o, PQMATH_DIGEST_CRC32, nullptr, nullptr);
    EXPECT_EQ(one, two);
    pqMath_addCheckSumForElement(b.data(), b.size(), &two, true, &o, PQMATH_DIGEST_CRC32, nullptr, nullptr);
    EXPECT_NE(one, two);  // a second element continues the chain
    uint32_t words[5] = {};
    EXPECT_EQ(pqMath_addCheckSumForElement(b.data(), b.size(), words, true, &o, PQMATH_DIGEST_BLOCK, nullptr, nullptr),
              PQLIB_SUCCESS);
    EXPECT_NE(words[0] | words[1] | words[4], 0u);
    EXPECT_EQ(pqMath_addCheckSumForElement(nullptr, 0, &one, true, &o, 0, nullptr, nullptr), PQLIB_ERROR);
    EXPECT_EQ(pqMath_addCheckSumForElement(b.data(), 10, &one, true, &o, 0, nullptr, nullptr), PQLIB_ERROR);
}

struct StyleFile {
    kltest::TempDir dir;
    HostDgnFile* file = nullptr;
    HostModelRef* model = nullptr;
    StyleFile() {
        std::string err;
        kltest::writeFile(dir.file("s.json"), R"({"levels":[{"id":10,"name":"ROAD"},{"id":11,"name":"Kerb é"}],
          "lineStyles":[{"number":20,"name":"ABcd"},{"number":21,"name":"abzz"},{"number":22,"name":"xbcd"}],
          "models":[{"name":"M","elements":[
            {"type":"cell","level":"ROAD","name":"A","components":[
              {"type":"line","level":"Kerb é","points":[[0,0],[1,1]]},{"type":"line","level":"ROAD","points":[[0,0],[2,2]]}]},
            {"type":"cell","level":"ROAD","name":"B","components":[
              {"type":"line","level":"Kerb é","points":[[0,0],[1,1]]},{"type":"line","level":"ROAD","points":[[0,0],[2,2]]}]}]}]})");
        EXPECT_EQ(hostDgnJson_import(dir.file("s.json"), dir.file("s.kdgn"), false, &err), HOST_SUCCESS) << err;
        EXPECT_EQ(hostDgn_open(dir.file("s.kdgn"), true, &file, &err), HOST_SUCCESS) << err;
        model = hostModel_find(file, "M");
    }
    ~StyleFile() { hostDgn_close(file); }
};

// The extra text enters with its number of characters as the number of bytes: of a four-letter
// style name only the UTF-16 units of the first two letters count, and the name is lowered.
TEST(ElementChecksum, ExtraTextCountsCharactersAsBytes) {
    StyleFile s;
    auto styled = [](uint32_t style) {
        HostElmInfo e = line();
        e.style = style;
        return e;
    };
    constexpr uint32_t CLEAR_STYLE = CURRENT | 0x4000;
    EXPECT_EQ(sum(styled(20), CLEAR_STYLE, true, s.model), sum(styled(21), CLEAR_STYLE, true, s.model));
    EXPECT_NE(sum(styled(20), CLEAR_STYLE, true, s.model), sum(styled(22), CLEAR_STYLE, true, s.model));
    // The name left out: only the style number -1 remains, so all three are the same.
    EXPECT_EQ(sum(styled(20), CLEAR_STYLE | 0x8000, true, s.model), sum(styled(22), CLEAR_STYLE | 0x8000, true, s.model));
    // Exactly: CRC of the element with style -1, continued over "a\0b\0".
    HostElmInfo minusOne = styled(0xFFFFFFFFu);
    uint32_t expected = sum(minusOne, CURRENT);
    expected = pqMath_calcCRC32(expected, "a\0b\0", 4);
    EXPECT_EQ(sum(styled(20), CLEAR_STYLE, true, s.model), expected);
}

TEST(ElementChecksum, DescriptorSkipsCellHeaderAndCellLevels) {
    StyleFile s;
    HostElmDescr a, b;
    std::string err;
    ASSERT_EQ(hostElmdscr_read(s.model, 1, a, &err), HOST_SUCCESS) << err;
    ASSERT_EQ(hostElmdscr_read(s.model, 2, b, &err), HOST_SUCCESS) << err;
    PQLIB_CHECKSUMOPTIONS o = options(CURRENT);
    uint32_t ca = 0, cb = 0;
    ASSERT_EQ(pqMath_addCheckSumForElmDescr(&a, s.model, true, &ca, &o, PQMATH_DIGEST_CRC32, nullptr), PQLIB_SUCCESS);
    ASSERT_EQ(pqMath_addCheckSumForElmDescr(&b, s.model, true, &cb, &o, PQMATH_DIGEST_CRC32, nullptr), PQLIB_SUCCESS);
    EXPECT_EQ(ca, cb);  // the cells differ only in their headers (names)
    uint32_t la = 0;
    ASSERT_EQ(pqMath_addChecksumForCellLevels(&a, s.model, &la), PQLIB_SUCCESS);
    std::string u16 = std::string("K\0e\0r\0b\0 \0\xE9\0", 12) + std::string("R\0O\0A\0D\0", 8);
    uint32_t expected = pqMath_calcCRC32(0, u16.substr(0, 12).data(), 12);
    expected = pqMath_calcCRC32(expected, u16.substr(12).data(), 8);
    EXPECT_EQ(la, expected);
    std::string log;
    uint32_t c = 0;
    pqMath_addCheckSumForElmDescr(&a, s.model, true, &c, &o, PQMATH_DIGEST_CRC32, &log);
    EXPECT_NE(log.find("type 3 level 11"), std::string::npos) << log;
}

}  // namespace
