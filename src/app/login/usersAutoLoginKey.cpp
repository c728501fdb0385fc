/*
 * Derives and checks the value that a workstation stores for an automatic login. A 32-byte random
 * secret lives in a file in the settings folder. It is read back only when the file holds exactly
 * 32 bytes, and only the value function creates it when it is missing. The value is the first four
 * bytes of an HMAC-SHA-256 over the login name, a NUL and the password hash's four bytes, lowest
 * byte first. Checking a stored value never creates the secret.
 */
#include "app/login/usersAutoLoginKey.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "app/ground/mainSettingsFile.h"
#include "app/log/comLog.h"
#include "host/hostFile.h"
#include "host/hostStatus.h"

namespace {

constexpr std::size_t kSecretBytes = 32;

// Any read failure, or a file of any other size, counts as having no secret, so a short or padded
// file is never used as a key.
bool readSecret(std::string* secret) {
    std::string bytes;
    if (hostFile_read(usersAutoLoginKey_path(), &bytes) != HOST_SUCCESS || bytes.size() != kSecretBytes) return false;
    *secret = bytes;
    return true;
}

bool makeSecret(std::string* secret) {
    unsigned char bytes[kSecretBytes];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return false;
    std::string path = usersAutoLoginKey_path(), error;
    secret->assign(reinterpret_cast<const char*>(bytes), sizeof bytes);
    OPENSSL_cleanse(bytes, sizeof bytes);
    // The file is made private before the secret is written into it. A failure of either step
    // returns false, so the caller stores no value, even though *secret has already been filled.
    if (hostFile_keepPrivate(path, &error) != HOST_SUCCESS || hostFile_replace(path, *secret, &error) != HOST_SUCCESS) {
        comLog_printf(true, 1, "*** ERROR: the workstation's login secret could not be written: %s", error.c_str());
        return false;
    }
    return true;
}

// The NUL separates the name from the hash bytes. For hash 0x01020304, the bytes appended are 04
// 03 02 01. A failed HMAC gives 0, which every caller treats as having no value.
std::uint32_t keyed(const std::string& secret, const std::string& loginName, std::uint32_t passwordHash) {
    std::string message = loginName;
    message += '\0';
    for (int i = 0; i < 4; ++i) message += static_cast<char>((passwordHash >> (8 * i)) & 0xFF);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
              reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac, &length) || length < 4)
        return 0;
    std::uint32_t value = static_cast<std::uint32_t>(mac[0]) | static_cast<std::uint32_t>(mac[1]) << 8 |
                          static_cast<std::uint32_t>(mac[2]) << 16 | static_cast<std::uint32_t>(mac[3]) << 24;
    // 0 means "no stored login" in the settings.
    return value == 0 ? 1 : value;
}

}  // namespace

std::string usersAutoLoginKey_path() {
    std::string folder;
    if (mainSettingsFile_folder(&folder) != HOST_SUCCESS) return "";
    return folder + "Workstation.key";
}

bool usersAutoLoginKey_exists() {
    std::string secret;
    return readSecret(&secret);
}

std::uint32_t usersAutoLoginKey_value(const std::string& loginName, std::uint32_t passwordHash) {
    std::string secret;
    // Makes a secret only when none can be read; 0 means that neither reading nor making one
    // worked.
    if (!readSecret(&secret) && !makeSecret(&secret)) return 0;
    return keyed(secret, loginName, passwordHash);
}

bool usersAutoLoginKey_matches(std::uint32_t stored, const std::string& loginName, std::uint32_t passwordHash) {
    std::string secret;
    return stored != 0 && readSecret(&secret) && keyed(secret, loginName, passwordHash) == stored;
}
