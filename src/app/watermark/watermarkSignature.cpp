/*
 * Computes, signs and checks the office signature of a watermark seal by streaming everything the
 * seal covers into one SHA-256 digest and never holding the stream whole. The stream is built in a
 * fixed order: a leading tag, the model's elements, each sealed reference, the file's metadata
 * records, the watermark's own records and the seal's cell stamp. Signing stores that digest in
 * the record's office fields, with the key's fingerprint and its signature of the digest. Checking
 * rebuilds the digest from the drawing as it now is and compares it before it looks at any key.
 */
#include "app/watermark/watermarkSignature.h"

#include <cstring>
#include <openssl/evp.h>

#include "app/watermark/watermarkCover.h"
#include "app/watermark/watermarkHash.h"
#include "app/watermark/watermarkSeal.h"
#include "app/watermark/watermarkUserData.h"
#include "host/hostCfg.h"
#include "host/hostDgnItem.h"
#include "host/hostDgnStamp.h"
#include "host/hostElm.h"
#include "host/hostElmdscr.h"
#include "host/hostModel.h"
#include "host/hostScan.h"
#include "host/hostStatus.h"
#include "pqlib/pqStatus.h"

namespace {

// The stream is hashed as it is made; never held whole.
struct Stream {
    // The context is made and initialised at construction; if either step fails, ok starts false
    // and every later write is skipped.
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1;
    ~Stream() { EVP_MD_CTX_free(ctx); }
    // ok latches: after the first failed update nothing more is fed, and finish reports the
    // failure.
    void raw(const void* p, size_t n) { ok = ok && EVP_DigestUpdate(ctx, p, n) == 1; }
    // Little-endian whatever the host, so the digest is the same on any machine: 0x01020304 is fed
    // as 04 03 02 01.
    void u32(uint32_t v) {
        uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
        raw(b, 4);
    }
    // The terminating zero is hashed too, so a tag cannot run together with the bytes that follow
    // it.
    void tag(const char* t) { raw(t, std::strlen(t) + 1); }
    // The length prefix keeps field boundaries in the digest: "ab" then "c" hashes differently
    // from "a" then "bc".
    void text(const std::string& t) {
        u32(static_cast<uint32_t>(t.size()));
        raw(t.data(), t.size());
    }
    void block(const std::vector<uint8_t>& b) {
        u32(static_cast<uint32_t>(b.size()));
        raw(b.data(), b.size());
    }
    // The digest counts only when every update succeeded and exactly 32 bytes came out.
    bool finish(uint8_t out[32]) {
        unsigned int n = 0;
        return ok && EVP_DigestFinal_ex(ctx, out, &n) == 1 && n == 32;
    }
};

// The item-type properties of each record of a descriptor, by its element id: they are kept
// beside the element, not in it.
void items(Stream& s, HostDgnFile* file, const std::vector<uint8_t>& descr, uint64_t stamp) {
    // If the descriptor cannot be split into records, no item properties are added for it and the
    // scan goes on.
    std::vector<HostElmComponent> records;
    if (hostElmdscr_records(descr.data(), descr.size(), records, nullptr) != HOST_SUCCESS) return;
    for (const HostElmComponent& r : records) {
        // A record too short to hold an element id cannot have items looked up, so it is skipped.
        if (r.bytes < HOST_ELM_OFS_ID + 8) continue;
        for (const HostItemInstance& i : hostItem_listAt(file, hostElm_get64(descr.data() + r.offset, HOST_ELM_OFS_ID), stamp)) {
            s.tag("item");
            // The record's offset inside the descriptor ties each item to the component it belongs
            // to.
            s.u32(static_cast<uint32_t>(r.offset));
            s.text(i.library);
            s.text(i.item);
            s.u32(static_cast<uint32_t>(i.values.size()));
            for (const auto& [name, value] : i.values) {
                s.text(name);
                s.text(value);
            }
        }
    }
}

// Feeds every element of one model in scan order; false as soon as any element cannot be read,
// leaving the digest incomplete.
bool elements(Stream& s, HostModelRef* model, std::string* err) {
    HostDgnFile* file = hostModel_file(model);
    HostScanCriteria criteria;
    HostScan* scan = hostScan_begin(model, criteria, err);
    if (!scan) return false;
    HostScanHit hit;
    HostElmDescr descr;
    bool ok = true;
    // One content stamp for the whole scan, so each item lookup in this model is made against the
    // same state of the file.
    uint64_t stamp = hostDgn_contentStamp(file);
    for (;;) {
        int rc = hostScan_nextDescr(scan, hit, descr, err);
        if (rc == HOST_SCAN_END) break;
        if (rc != HOST_SUCCESS) {
            // An element that cannot be read cannot be vouched for.
            ok = false;
            break;
        }
        const uint8_t* head = descr.bytes.data();
        // Watermark cells are left out, because the seal's own records and its stamp stand for
        // them later in the stream.
        if (watermarkSeal_isWatermarkCell(head, hostElm_recordBytes(head, descr.bytes.size()))) continue;
        // The file position goes in before the bytes, so moving an element changes the digest even
        // if its bytes stay the same.
        s.u32(hit.filePos);
        s.block(descr.bytes);
        items(s, file, descr.bytes, stamp);
    }
    hostScan_end(scan);
    return ok;
}

}  // namespace

// Signing and checking must call this with the same inputs, since any difference in order or
// content gives another digest.
int watermarkSignature_contentHash(HostModelRef* model, const WatermarkInfo& info, const std::vector<uint8_t>& stamp,
                                   const std::vector<std::vector<uint8_t>>& records, uint8_t hash[32], std::string* err) {
    if (!model || !hash) return PQLIB_ERROR;
    Stream s;
    // A fixed leading tag marks the layout of the stream; a stream built another way cannot
    // produce the same digest.
    s.tag("kestraline seal 1");
    s.tag("model");
    if (!elements(s, model, err)) return PQLIB_ERROR;
    uint32_t index = 0;
    for (const HostRefEntry& e : watermarkSeal_references(model, info)) {
        s.tag("reference");
        // References are numbered from 1 in slot order, so reordering them changes the digest.
        s.u32(++index);
        s.block(watermarkCover_attachmentRecord(e.info));
        // A reference whose model could not be had still adds its attachment record and a marker,
        // so losing it changes the digest.
        if (!e.model) {
            s.tag("missing");
            continue;
        }
        if (!elements(s, e.model, err)) return PQLIB_ERROR;
    }
    s.tag("tables");
    for (const auto& r : watermarkCover_metadataRecords(model)) s.block(r);
    s.tag("records");
    for (const auto& r : records) {
        uint16_t sub = watermarkUserData_subType(r);
        // The full digest (record 25) and the office signature (record 26) are skipped: both are
        // computed from this digest or cover it, so including them would be circular.
        if (!watermarkUserData_isOurLinkage(r) || sub == WMUD_FULLDIGEST || sub == WMUD_OFFICESIG) continue;
        s.block(r);
    }
    s.tag("stamp");
    s.block(stamp);
    if (!s.finish(hash)) {
        if (err) *err = "the digest of the drawing cannot be computed";
        return PQLIB_ERROR;
    }
    return PQLIB_SUCCESS;
}

// Spaces and tabs are trimmed from both ends; a value that is missing, or blank after trimming,
// gives "".
std::string watermarkSignature_configuredKey() {
    std::string value;
    if (hostCfg_getVariable("_KESTRALINE_WATERMARK_SIGNING_KEY", &value, true) != HOST_SUCCESS) return "";
    size_t a = value.find_first_not_of(" \t"), b = value.find_last_not_of(" \t");
    return a == std::string::npos ? "" : value.substr(a, b - a + 1);
}

// Order matters: the cell stamp comes first, then the content digest is written straight into
// info->officeContent, then that digest is signed.
int watermarkSignature_sign(HostModelRef* model, WatermarkInfo* info, const HostElmDescr& cell,
                            const std::vector<std::vector<uint8_t>>& records, const WatermarkKey* key, std::string* err) {
    if (!model || !info || !key) return PQLIB_ERROR;
    std::vector<uint8_t> stamp;
    if (watermarkHash_stamp(cell, &stamp) != PQLIB_SUCCESS) {
        if (err) *err = "the watermark cell cannot be read";
        return PQLIB_ERROR;
    }
    if (watermarkSignature_contentHash(model, *info, stamp, records, info->officeContent, err) != PQLIB_SUCCESS)
        return PQLIB_ERROR;
    watermarkKey_fingerprint(key, info->officeFingerprint);
    if (watermarkKey_sign(key, info->officeContent, info->officeSignature) != PQLIB_SUCCESS) {
        if (err) *err = "the office key cannot sign";
        return PQLIB_ERROR;
    }
    // The office fields are marked present only after signing has succeeded, so a failure leaves
    // the record unsigned.
    info->officeKind = WATERMARK_OFFICESIG_ED25519;
    info->officePresent = true;
    return PQLIB_SUCCESS;
}

// The result is reset first; every outcome, invalid included, returns PQLIB_SUCCESS, and only a
// null out returns PQLIB_ERROR.
int watermarkSignature_check(const WatermarkInfo& info, const std::vector<WatermarkKey*>& keys, WatermarkAuthResult* out) {
    if (!out) return PQLIB_ERROR;
    *out = WatermarkAuthResult{};
    auto invalid = [&](const std::string& why) {
        out->state = WMAUTH_INVALID;
        out->text = "SIGNATURE INVALID";
        out->reason = why;
        return PQLIB_SUCCESS;
    };
    // Without a signature, asking with keys counts as invalid, and asking without keys counts as
    // not signed.
    if (!info.officePresent) {
        if (keys.empty()) {
            out->text = "NOT SIGNED";
            out->reason = "The watermark carries no office signature: nothing proves who sealed it.";
            return PQLIB_SUCCESS;
        }
        return invalid("The watermark carries no office signature.");
    }
    out->fingerprint = watermarkKey_fingerprintText(info.officeFingerprint);
    HostElmDescr descr;
    HostElmInfo header;
    std::string err;
    if (!info.model || hostElmdscr_read(info.model, info.filePos, descr, &err) != HOST_SUCCESS ||
        hostElm_decode(descr.bytes.data(), hostElm_recordBytes(descr.bytes.data(), descr.bytes.size()), header, &err) !=
            HOST_SUCCESS)
        return invalid("The watermark cell cannot be read: " + err);
    uint8_t hash[32];
    std::vector<uint8_t> stamp;
    if (watermarkHash_stamp(descr, &stamp) != PQLIB_SUCCESS) return invalid("The watermark cell cannot be read.");
    // The cell's full linkage list is passed; records 25 and 26 in it are dropped inside the
    // digest, which matches what signing covered.
    if (watermarkSignature_contentHash(info.model, info, stamp, header.linkages, hash, &err) != PQLIB_SUCCESS)
        return invalid("The drawing cannot be read whole: " + err);
    // Whoever signed, contents that differ from what was signed fail, with a key or without.
    if (std::memcmp(hash, info.officeContent, 32) != 0) {
        out->tampered = true;
        return invalid("The drawing or its watermark differs from what the office key signed.");
    }
    if (keys.empty()) {
        out->state = WMAUTH_UNAUTHENTICATED;
        out->text = "UNAUTHENTICATED";
        out->reason = "The watermark was sealed with the office key " + out->fingerprint +
                      ", but no public key was given to check it: nothing proves who sealed it.";
        return PQLIB_SUCCESS;
    }
    // Only a key whose fingerprint equals the recorded one is tried; the first match decides, and
    // a failed verify counts as tampering.
    for (const WatermarkKey* k : keys) {
        uint8_t fp[WATERMARK_KEY_FINGERPRINT_BYTES];
        watermarkKey_fingerprint(k, fp);
        if (std::memcmp(fp, info.officeFingerprint, sizeof fp) != 0) continue;
        if (!watermarkKey_verify(k, info.officeContent, info.officeSignature)) {
            out->tampered = true;
            return invalid("The signature is not the office key's signature of this seal.");
        }
        out->state = WMAUTH_SIGNED;
        out->text = "SIGNED BY " + out->fingerprint;
        return PQLIB_SUCCESS;
    }
    // No given key matched the fingerprint: invalid, but tampered stays false.
    return invalid("The watermark was signed by a key that is not among the public keys given (" + out->fingerprint + ").");
}
