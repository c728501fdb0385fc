// The office key: making a pair, reading either half (and the clear refusals of everything
// else), fingerprints, and signatures that only the private key makes.
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "app/watermark/watermarkKey.h"
#include "pqlib/pqStatus.h"
#include "support/testSupport.h"

namespace fs = std::filesystem;

namespace {

struct KeyFree {
    void operator()(WatermarkKey* k) const { watermarkKey_free(k); }
};
using Key = std::unique_ptr<WatermarkKey, KeyFree>;

TEST(WatermarkKey, APairIsMadeOnceWithThePrivateHalfKeptPrivate) {
    kltest::TempDir dir;
    std::string fingerprint, err;
    ASSERT_EQ(watermarkKey_generate(dir.file(""), &fingerprint, &err), PQLIB_SUCCESS) << err;
    EXPECT_EQ(fingerprint.size(), 64u);
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("office.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(dir.file("office.pub").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // Nothing else is left in the folder (no temporary file).
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("")), fs::directory_iterator()), 2);
    // A second pair in the same folder is refused; the first stays.
    std::string before = kltest::readFile(dir.file("office.key"));
    EXPECT_EQ(watermarkKey_generate(dir.file(""), nullptr, &err), PQLIB_ERROR);
    EXPECT_EQ(err, "'" + dir.file("office.key") + "' exists already; an office key is never overwritten");
    EXPECT_EQ(kltest::readFile(dir.file("office.key")), before);

    // Both halves name the same key; the private half signs what the public half accepts, and
    // nothing else.
    Key priv(watermarkKey_load(dir.file("office.key"), true, &err)), pub(watermarkKey_load(dir.file("office.pub"), false, &err));
    ASSERT_TRUE(priv && pub) << err;
    uint8_t a[32], b[32];
    watermarkKey_fingerprint(priv.get(), a);
    watermarkKey_fingerprint(pub.get(), b);
    EXPECT_EQ(std::memcmp(a, b, 32), 0);
    EXPECT_EQ(watermarkKey_fingerprintText(a), fingerprint);
    uint8_t digest[32], sig[64];
    for (int k = 0; k < 32; ++k) digest[k] = static_cast<uint8_t>(k * 7);
    ASSERT_EQ(watermarkKey_sign(priv.get(), digest, sig), PQLIB_SUCCESS);
    EXPECT_TRUE(watermarkKey_verify(pub.get(), digest, sig));
    digest[31] ^= 1;
    EXPECT_FALSE(watermarkKey_verify(pub.get(), digest, sig)) << "another digest";
    digest[31] ^= 1;
    sig[0] ^= 1;
    EXPECT_FALSE(watermarkKey_verify(pub.get(), digest, sig)) << "another signature";

    // Another office's key does not verify this one's signature.
    kltest::TempDir other;
    ASSERT_EQ(watermarkKey_generate(other.file(""), nullptr, &err), PQLIB_SUCCESS) << err;
    Key otherPub(watermarkKey_load(other.file("office.pub"), false, &err));
    sig[0] ^= 1;
    EXPECT_FALSE(watermarkKey_verify(otherPub.get(), digest, sig));
}

TEST(WatermarkKey, FilesThatAreNotTheRightKeyAreNamedWithTheReason) {
    kltest::TempDir dir;
    std::string err;
    ASSERT_EQ(watermarkKey_generate(dir.file(""), nullptr, &err), PQLIB_SUCCESS) << err;
    kltest::writeFile(dir.file("garbage.pub"), "not a key\n");
    const struct {
        std::string file;
        bool isPrivate;
        std::string reason;
    } cases[] = {
        {"office.key", false, "it is a private key; verifying takes the public key (office.pub)"},
        {"office.pub", true, "it is a public key; signing takes the private key (office.key)"},
        {"garbage.pub", false, "it holds no public key in PEM form"},
        {"garbage.pub", true, "it holds no private key in PEM form"},
        {"missing.pub", false, "cannot read '" + dir.file("missing.pub") + "': No such file or directory"},
        {"", false, "cannot read '" + dir.file("") + "': is a folder, not a file"},
    };
    for (const auto& c : cases) {
        std::string why;
        Key k(watermarkKey_load(dir.file(c.file), c.isPrivate, &why));
        EXPECT_FALSE(k) << c.file;
        EXPECT_EQ(why, "cannot read the office key '" + dir.file(c.file) + "': " + c.reason) << c.file;
    }
    // A list names the first file that cannot be read; blanks and empty items are skipped.
    std::vector<WatermarkKey*> keys;
    EXPECT_EQ(watermarkKey_loadList(" " + dir.file("office.pub") + " ;; ", &keys, &err), PQLIB_SUCCESS) << err;
    EXPECT_EQ(keys.size(), 1u);
    EXPECT_EQ(watermarkKey_loadList(dir.file("office.pub") + ";" + dir.file("garbage.pub"), &keys, &err), PQLIB_ERROR);
    EXPECT_EQ(err, "cannot read the office key '" + dir.file("garbage.pub") + "': it holds no public key in PEM form");
    for (WatermarkKey* k : keys) watermarkKey_free(k);
}

}  // namespace
