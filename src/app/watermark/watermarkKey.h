// The office key: an Ed25519 key pair whose private half the administrator keeps for the
// installations that certify and sign, and whose public half anyone who receives a drawing can
// use to check who sealed it.  This module makes the pair, reads either half from its PEM file,
// names a key by its fingerprint, and signs and checks 32-byte digests.  Keys are values owned by
// the caller (freed with watermarkKey_free); nothing is kept between calls.
//
// Errors name the file and the reason: "cannot read the office key 'PATH': REASON".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WatermarkKey;  // one key, private or public

constexpr size_t WATERMARK_KEY_FINGERPRINT_BYTES = 32;
constexpr size_t WATERMARK_KEY_SIGNATURE_BYTES = 64;

// Makes a new pair in folder dir: "office.key" (the private key, PKCS#8 PEM, readable by its
// owner only) and "office.pub" (the public key, PEM).  Refuses when either file exists, so an
// office key is never overwritten; on failure neither file is left behind.  fingerprint receives
// the new key's fingerprint.
int watermarkKey_generate(const std::string& dir, std::string* fingerprint, std::string* err);

// Reads a private (isPrivate) or public key from its PEM file; only Ed25519 keys are taken.
// Null with the reason in *err.
WatermarkKey* watermarkKey_load(const std::string& path, bool isPrivate, std::string* err);
void watermarkKey_free(WatermarkKey* key);

// The fingerprint of a key: SHA-256 of its 32-byte public key, and the text form (64 lowercase
// hexadecimal digits) that users compare.
void watermarkKey_fingerprint(const WatermarkKey* key, uint8_t out[WATERMARK_KEY_FINGERPRINT_BYTES]);
std::string watermarkKey_fingerprintText(const uint8_t fingerprint[WATERMARK_KEY_FINGERPRINT_BYTES]);

// Signs a 32-byte digest with a private key.
int watermarkKey_sign(const WatermarkKey* key, const uint8_t digest[32], uint8_t signature[WATERMARK_KEY_SIGNATURE_BYTES]);
// Whether signature is the key's signature of the digest.
bool watermarkKey_verify(const WatermarkKey* key, const uint8_t digest[32],
                         const uint8_t signature[WATERMARK_KEY_SIGNATURE_BYTES]);

// The public keys named by a list of files (';' separated, as _KESTRALINE_WATERMARK_PUBLIC_KEYS
// holds them) added to keys.  PQLIB_ERROR with the first file that cannot be read.
int watermarkKey_loadList(const std::string& list, std::vector<WatermarkKey*>* keys, std::string* err);
