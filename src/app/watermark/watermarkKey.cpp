#include "app/watermark/watermarkKey.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/hostFile.h"
#include "host/hostStatus.h"
#include "pqlib/pqStatus.h"

struct WatermarkKey {
    EVP_PKEY* pkey = nullptr;
};

namespace {

std::string sslReason() {
    unsigned long e = ERR_get_error();
    ERR_clear_error();
    if (!e) return "not an Ed25519 key in PEM form";
    char text[256];
    ERR_error_string_n(e, text, sizeof text);
    return text;
}

// Writes bytes to a new file with the given mode; refuses an existing file.
bool writeNew(const std::string& path, const std::string& bytes, mode_t mode, std::string* err) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        if (err) *err = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    // The mode is the file's own whatever the umask: a private key must never be readable by
    // others, a public key should be readable by all.
    bool ok = ::fchmod(fd, mode) == 0;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    int saved = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        if (err) *err = "cannot write '" + path + "': " + std::strerror(saved ? saved : errno);
        ::unlink(path.c_str());
    }
    return ok;
}

std::string pem(EVP_PKEY* key, bool isPrivate) {
    BIO* bio = BIO_new(BIO_s_mem());
    if (!bio) return "";
    int ok = isPrivate ? PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr)
                       : PEM_write_bio_PUBKEY(bio, key);
    std::string out;
    if (ok == 1) {
        char* data = nullptr;
        long n = BIO_get_mem_data(bio, &data);
        if (n > 0) out.assign(data, static_cast<size_t>(n));
    }
    BIO_free(bio);
    return out;
}

}  // namespace

int watermarkKey_generate(const std::string& dir, std::string* fingerprint, std::string* err) {
    if (!hostFile_isFolder(dir)) {
        if (err) *err = "'" + dir + "' is not a folder";
        return PQLIB_ERROR;
    }
    std::string base = dir + (dir.back() == '/' ? "" : "/");
    std::string priv = base + "office.key", pub = base + "office.pub";
    for (const std::string& p : {priv, pub})
        if (::access(p.c_str(), F_OK) == 0) {
            if (err) *err = "'" + p + "' exists already; an office key is never overwritten";
            return PQLIB_ERROR;
        }
    EVP_PKEY* key = nullptr;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    bool ok = ctx && EVP_PKEY_keygen_init(ctx) == 1 && EVP_PKEY_keygen(ctx, &key) == 1;
    EVP_PKEY_CTX_free(ctx);
    if (!ok) {
        if (err) *err = "cannot make a key: " + sslReason();
        return PQLIB_ERROR;
    }
    WatermarkKey k{key};
    std::string privText = pem(key, true), pubText = pem(key, false);
    ok = !privText.empty() && !pubText.empty();
    if (!ok && err) *err = "cannot encode the key: " + sslReason();
    // Each file is written whole under a hidden name and then linked to its own name (a link
    // never replaces an existing file), so a process killed midway leaves no half-written key.
    auto place = [&](const std::string& target, const std::string& text, mode_t mode) {
        std::string temp = hostFile_temporaryName(target);
        ::unlink(temp.c_str());
        if (!writeNew(temp, text, mode, err)) return false;
        bool linked = ::link(temp.c_str(), target.c_str()) == 0;
        int saved = errno;
        ::unlink(temp.c_str());
        if (!linked && err) *err = "cannot write '" + target + "': " + std::strerror(saved);
        return linked;
    };
    ok = ok && place(priv, privText, 0600);
    if (ok && !place(pub, pubText, 0644)) {
        ::unlink(priv.c_str());
        ok = false;
    }
    // The private key's text is wiped before its memory goes back.
    OPENSSL_cleanse(privText.data(), privText.size());
    if (ok && fingerprint) {
        uint8_t fp[WATERMARK_KEY_FINGERPRINT_BYTES];
        watermarkKey_fingerprint(&k, fp);
        *fingerprint = watermarkKey_fingerprintText(fp);
    }
    EVP_PKEY_free(key);
    return ok ? PQLIB_SUCCESS : PQLIB_ERROR;
}

WatermarkKey* watermarkKey_load(const std::string& path, bool isPrivate, std::string* err) {
    std::string bytes, why;
    if (hostFile_read(path, &bytes, &why) != HOST_SUCCESS) {
        if (err) *err = "cannot read the office key '" + path + "': " + why;
        return nullptr;
    }
    BIO* bio = BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()));
    EVP_PKEY* key = nullptr;
    if (bio) key = isPrivate ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!key || EVP_PKEY_get_id(key) != EVP_PKEY_ED25519) {
        ERR_clear_error();
        std::string reason;
        if (key)
            reason = "it is not an Ed25519 key";
        else if (!isPrivate && bytes.find("PRIVATE KEY-----") != std::string::npos)
            reason = "it is a private key; verifying takes the public key (office.pub)";
        else if (isPrivate && bytes.find("PUBLIC KEY-----") != std::string::npos)
            reason = "it is a public key; signing takes the private key (office.key)";
        else
            reason = std::string("it holds no ") + (isPrivate ? "private" : "public") + " key in PEM form";
        EVP_PKEY_free(key);
        OPENSSL_cleanse(bytes.data(), bytes.size());
        if (err) *err = "cannot read the office key '" + path + "': " + reason;
        return nullptr;
    }
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return new WatermarkKey{key};
}

void watermarkKey_free(WatermarkKey* key) {
    if (!key) return;
    EVP_PKEY_free(key->pkey);
    delete key;
}

void watermarkKey_fingerprint(const WatermarkKey* key, uint8_t out[WATERMARK_KEY_FINGERPRINT_BYTES]) {
    std::memset(out, 0, WATERMARK_KEY_FINGERPRINT_BYTES);
    if (!key) return;
    uint8_t raw[32];
    size_t n = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(key->pkey, raw, &n) != 1 || n != 32) return;
    unsigned int len = 0;
    EVP_Digest(raw, n, out, &len, EVP_sha256(), nullptr);
}

std::string watermarkKey_fingerprintText(const uint8_t fp[WATERMARK_KEY_FINGERPRINT_BYTES]) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (size_t k = 0; k < WATERMARK_KEY_FINGERPRINT_BYTES; ++k) {
        out += hex[fp[k] >> 4];
        out += hex[fp[k] & 15];
    }
    return out;
}

int watermarkKey_sign(const WatermarkKey* key, const uint8_t digest[32], uint8_t signature[WATERMARK_KEY_SIGNATURE_BYTES]) {
    if (!key || !digest || !signature) return PQLIB_ERROR;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    size_t n = WATERMARK_KEY_SIGNATURE_BYTES;
    bool ok = ctx && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key->pkey) == 1 &&
              EVP_DigestSign(ctx, signature, &n, digest, 32) == 1 && n == WATERMARK_KEY_SIGNATURE_BYTES;
    EVP_MD_CTX_free(ctx);
    return ok ? PQLIB_SUCCESS : PQLIB_ERROR;
}

bool watermarkKey_verify(const WatermarkKey* key, const uint8_t digest[32], const uint8_t signature[WATERMARK_KEY_SIGNATURE_BYTES]) {
    if (!key || !digest || !signature) return false;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, key->pkey) == 1 &&
              EVP_DigestVerify(ctx, signature, WATERMARK_KEY_SIGNATURE_BYTES, digest, 32) == 1;
    EVP_MD_CTX_free(ctx);
    ERR_clear_error();
    return ok;
}

int watermarkKey_loadList(const std::string& list, std::vector<WatermarkKey*>* keys, std::string* err) {
    if (!keys) return PQLIB_ERROR;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        std::string item = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t a = item.find_first_not_of(" \t"), b = item.find_last_not_of(" \t");
        if (a != std::string::npos) {
            WatermarkKey* k = watermarkKey_load(item.substr(a, b - a + 1), false, err);
            if (!k) return PQLIB_ERROR;
            keys->push_back(k);
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return PQLIB_SUCCESS;
}
