/*
 * Implements `keys new` and `keys fingerprint`. Registration makes one options object that both
 * subcommand callbacks capture, and CLI11 fills its fields while parsing. The callback of
 * whichever subcommand was given then does the work and stores its exit status in the caller's
 * `status`. Only the fingerprint goes to stdout; every other message goes to stderr with the
 * "kestraline: " prefix.
 */
#include "cli/cliKeys.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "app/watermark/watermarkKey.h"
#include "pqlib/pqStatus.h"

namespace {

struct KeysOptions {
    std::string out, file;
};

int failed(const std::string& text) {
    std::cerr << "kestraline: " << text << "\n";
    return 1;
}

int makeNew(const KeysOptions& o) {
    std::error_code ec;
    // create_directories reports no error when the folder already exists, so an existing folder is
    // accepted.
    std::filesystem::create_directories(o.out, ec);
    if (ec) return failed("cannot make the folder '" + o.out + "': " + ec.message());
    std::string fingerprint, err;
    if (watermarkKey_generate(o.out, &fingerprint, &err) != PQLIB_SUCCESS) return failed(err);
    std::cout << fingerprint << "\n";
    std::cerr << "kestraline: office key made: '" << (std::filesystem::path(o.out) / "office.key").string()
              << "' (keep it secret) and '" << (std::filesystem::path(o.out) / "office.pub").string() << "'\n";
    return 0;
}

int fingerprint(const KeysOptions& o) {
    std::string err, privErr;
    // The file is read as a public key first and, when that fails, as a private key. When both
    // fail, the reason shown is the one from the public-key attempt.
    WatermarkKey* key = watermarkKey_load(o.file, false, &err);
    if (!key) key = watermarkKey_load(o.file, true, &privErr);
    if (!key) return failed(err);
    uint8_t fp[WATERMARK_KEY_FINGERPRINT_BYTES];
    watermarkKey_fingerprint(key, fp);
    watermarkKey_free(key);
    std::cout << watermarkKey_fingerprintText(fp) << "\n";
    return 0;
}

}  // namespace

void cliKeys_register(CLI::App& app, int& status) {
    // Held by shared_ptr so the options outlive this function; the callbacks' captures keep them
    // alive until parsing has run them.
    auto opts = std::make_shared<KeysOptions>();
    CLI::App* keys = app.add_subcommand("keys", "make and inspect the office key that signs watermarks");
    // With exactly one subcommand required, `kestraline keys` on its own is a usage error.
    keys->require_subcommand(1);
    CLI::App* make = keys->add_subcommand("new", "make an Ed25519 office key pair: office.key (private) and office.pub");
    make->add_option("--out", opts->out, "the folder for the two key files")->required();
    make->callback([opts, &status] { status = makeNew(*opts); });
    CLI::App* fp = keys->add_subcommand("fingerprint", "print the fingerprint of a key file");
    fp->add_option("FILE", opts->file, "a public or private key file (PEM)")->required();
    fp->callback([opts, &status] { status = fingerprint(*opts); });
}
