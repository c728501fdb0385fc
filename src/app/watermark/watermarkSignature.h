// The office signature of a seal: what it covers, placing it, and checking it.  A seal signed with
// the office key carries (record 26) the key's fingerprint, the SHA-256 of a canonical stream of
// everything the seal covers, and the key's Ed25519 signature of that SHA-256.  The stream is,
// in order: the bytes of every element of the sealed model in file order (watermark cells left
// out: their own records stand for them), each followed by the item-type properties kept beside
// it, then for each sealed reference its attachment record and its elements likewise, then the file's tables (units, levels, colours, fonts, styles),
// whatever the seal's switches say, then the watermark's own records except the signature and
// the digest of all records (record 25, which is computed over the signature), and the seal's
// own cell (its graphics, without what a write changes).  The checksums
// and digests of the record catch accidental and casual change; only this signature proves who
// sealed what, since only the office's private key makes it.  Nothing is kept between calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/watermark/watermarkInfo.h"
#include "app/watermark/watermarkKey.h"
#include "host/hostElmdscr.h"

struct HostModelRef;

// The SHA-256 of the canonical stream of a seal of model, with the watermark's own records
// (the list may hold records 25 and 26: they are left out).  PQLIB_ERROR with the reason when an
// element cannot be read.
// stamp: the seal's own cell as watermarkHash_stamp gives it.
int watermarkSignature_contentHash(HostModelRef* model, const WatermarkInfo& info, const std::vector<uint8_t>& stamp,
                                   const std::vector<std::vector<uint8_t>>& records, uint8_t hash[32], std::string* err);

// The signing key the configuration names (_KESTRALINE_WATERMARK_SIGNING_KEY, expanded); "" when
// none is named.
std::string watermarkSignature_configuredKey();

// Signs a seal: fills the office fields of info from the content hash and the private key.
// cell: the seal's cell without its watermark linkages.
int watermarkSignature_sign(HostModelRef* model, WatermarkInfo* info, const HostElmDescr& cell,
                            const std::vector<std::vector<uint8_t>>& records, const WatermarkKey* key, std::string* err);

enum WatermarkAuthState {
    WMAUTH_NOT_SIGNED,       // no office signature, and no key asked for one
    WMAUTH_UNAUTHENTICATED,  // signed, contents as signed, but no public key to check who signed
    WMAUTH_SIGNED,           // signed by one of the keys given, contents as signed
    WMAUTH_INVALID,          // a key was given and the signature does not prove the seal, or the
                             // contents differ from what was signed
};

struct WatermarkAuthResult {
    WatermarkAuthState state = WMAUTH_NOT_SIGNED;
    std::string fingerprint;  // the signing key's, when the record carries one
    std::string text;         // "SIGNED BY <fingerprint>", "SIGNATURE INVALID", "UNAUTHENTICATED", "NOT SIGNED"
    std::string reason;       // why it is invalid or unauthenticated, as a sentence
    bool tampered = false;    // invalid because the contents or the signature were changed (not
                              // merely missing or by another key)
};

// Checks the office signature of the watermark read into info (its cell at info.filePos in
// info.model) against the public keys given (none: only whether the contents are as signed).
int watermarkSignature_check(const WatermarkInfo& info, const std::vector<WatermarkKey*>& keys, WatermarkAuthResult* out);
