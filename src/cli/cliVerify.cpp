/*
 * Implements the `verify` subcommand. It applies any --cfg files to the global settings, loads the
 * public keys, opens the design file and walks the watermarks of every model. For each watermark
 * it reads the record, runs the content verification and then the signature check, and merges the
 * three into a label, a state and a valid flag; an invalid signature always clears the flag.
 * Results go out as one tab-separated line per watermark, or as one JSON document printed at the
 * end. run returns the exit status, and the registered callback turns any exception into status 2.
 */
#include "cli/cliVerify.h"

#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/ground/comConfig.h"
#include "app/ground/mainSettings.h"
#include "app/watermark/marker.h"
#include "app/watermark/watermarkRead.h"
#include "app/watermark/watermarkKey.h"
#include "app/watermark/watermarkReadDialog.h"
#include "app/watermark/watermarkSignature.h"
#include "app/watermark/watermarkUserData.h"
#include "app/watermark/watermarkVerify.h"
#include "host/hostCfg.h"
#include "host/hostDgn.h"
#include "host/hostModel.h"
#include "host/hostStatus.h"
#include "pqlib/pqStatus.h"

namespace {

// Filled by CLI11 in cliVerify_register and read once by run; the vectors collect repeated --cfg
// and --key options in the order given.
struct VerifyOptions {
    std::string file;
    std::vector<std::string> cfgFiles;
    std::vector<std::string> keyFiles;
    bool json = false;
};

// Owns the loaded keys: the destructor frees each one on every return path of run, including the
// fail returns that follow loading.
struct Keys {
    std::vector<WatermarkKey*> list;
    ~Keys() {
        for (WatermarkKey* k : list) watermarkKey_free(k);
    }
};

// Prints the reason on stderr with the program prefix and returns 2, the status for a verification
// that could not run; callers return its result directly.
int fail(const std::string& text) {
    std::cerr << "kestraline: " << text << "\n";
    return 2;
}

// Transient is tested before signature, so a record for which both predicates hold is reported as
// transient; anything else is certification.
const char* kindOf(const WatermarkInfo& i) {
    return watermark_isTransient(i) ? "transient" : watermark_isDigitalSignature(i) ? "signature" : "certification";
}

// Returns 0 only when at least one watermark was found and every one ended valid, 1 otherwise, and
// 2 through fail for configuration, key or open errors.
int run(const VerifyOptions& o) {
    std::string error;
    std::vector<std::string> warnings;
    // Warnings are printed even when applying fails, and before the error is reported.
    int rc = comConfig_applyFiles(&gSettings, o.cfgFiles, &error, &warnings);
    for (const auto& w : warnings) std::cerr << "kestraline: warning: " << w << "\n";
    if (rc != PQLIB_SUCCESS) return fail(error);
    // The public keys: those given, else those the configuration names.
    Keys keys;
    // Each --key file is followed by a semicolon, so a.pem and b.pem become "a.pem;b.pem;".
    std::string keyList;
    for (const std::string& k : o.keyFiles) keyList += k + ";";
    // The tool starts no session: the list comes from a --cfg file, else from the environment.
    if (keyList.empty() && hostCfg_getVariable("_KESTRALINE_WATERMARK_PUBLIC_KEYS", &keyList, true) != HOST_SUCCESS)
        if (const char* env = std::getenv("_KESTRALINE_WATERMARK_PUBLIC_KEYS")) keyList = env;
    // When neither --key, the configuration nor the environment names a file, the list text is
    // empty; an empty keys.list later makes an unreadable record NOT SIGNED rather than SIGNATURE
    // INVALID.
    if (watermarkKey_loadList(keyList, &keys.list, &error) != PQLIB_SUCCESS) return fail(error);
    HostDgnFile* file = nullptr;
    std::string err;
    if (hostDgn_open(o.file, true, &file, &err) != HOST_SUCCESS) return fail(err);
    // Closes the file on every path out of run, including an exception thrown inside the loop.
    std::unique_ptr<HostDgnFile, void (*)(HostDgnFile*)> closer(file, hostDgn_close);
    // One timestamp is taken for the whole run, so every state text is judged against the same
    // moment.
    uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    nlohmann::json list = nlohmann::json::array();
    int total = 0, valid = 0;
    // A model that cannot be fetched is skipped and adds nothing to total.
    for (const HostModelInfo& mi : hostModel_list(file)) {
        HostModelRef* model = hostModel_get(file, mi.id);
        if (!model) continue;
        // Every position found counts toward total, whatever its outcome.
        for (uint32_t pos : marker_findAnyWatermark(model)) {
            ++total;
            WatermarkInfo info;
            WatermarkVerifyResult v;
            std::string state, label, explanation;
            bool ok = false;
            // Only the info record is requested; the other outputs are passed as null.
            bool readOk = watermarkUserData_readLinkages(pos, &info, nullptr, nullptr, model, nullptr) == PQLIB_SUCCESS;
            // When reading fails, info.tampered chooses between the tampered label and a plain
            // read error; v stays default-constructed, and its fields go into the JSON as such.
            if (!readOk) {
                label = info.tampered ? "FAILED: TAMPERED WATERMARK" : "ERROR READING CELL";
                state = info.tampered ? "FAILED: TAMPERED WATERMARK" : "INVALID";
            } else if (watermarkVerify_check(model, info, true, false, &v) != PQLIB_SUCCESS) {
                // The check itself did not succeed: the label is whatever v carries, the state
                // comes from the record alone, and ok stays false.
                label = v.label;
                state = watermarkReadDialog_stateText(&info, false, false, now).state;
            } else {
                label = v.label;
                explanation = v.explanation;
                // A record still marked valid in a file changed outside the program: its state is
                // what the verification found, not what the record says.
                WatermarkInfo shown = info;
                // Only the copy that is shown is altered; info, which ok and the JSON status use,
                // keeps the stored status.
                if (v.result == WMRULE_FAIL && shown.status == WATERMARK_STATUS_VALID) {
                    shown.status = WATERMARK_STATUS_CHANGED;
                    shown.changedTime = 0;
                    shown.expiryTime = 0;
                }
                // The third argument tells the state text whether the result was undetermined.
                state = watermarkReadDialog_stateText(&shown, false, v.result == WMRULE_UNDETERMINED, now).state;
                // Valid needs all three: the rules passed, the stored status is VALID and the
                // record is not tampered.
                ok = v.result == WMRULE_PASS && info.status == WATERMARK_STATUS_VALID && !info.tampered;
            }
            // The office signature: with keys it must prove the seal; without, contents that
            // differ from what was signed still fail.
            WatermarkAuthResult auth;
            // Without a readable record no signature can be checked; with no keys the watermark
            // counts as not signed, with keys as invalid.
            if (readOk) {
                watermarkSignature_check(info, keys.list, &auth);
            } else {
                auth.state = keys.list.empty() ? WMAUTH_NOT_SIGNED : WMAUTH_INVALID;
                auth.text = keys.list.empty() ? "NOT SIGNED" : "SIGNATURE INVALID";
                auth.reason = "The watermark record cannot be read.";
            }
            // A local copy, so the seal failure below can raise the flag without touching info.
            bool tampered = info.tampered;
            // A changed drawing or signature fails the seal itself; a seal merely unsigned, or
            // signed by another key, keeps its result but is not valid for the keys given.
            if (auth.state == WMAUTH_INVALID) {
                // Only a watermark that was otherwise valid is relabelled as tampered; one already
                // failing keeps its own label and state.
                if (ok && auth.tampered) {
                    label = "FAILED: TAMPERED WATERMARK";
                    state = "FAILED: TAMPERED WATERMARK";
                    tampered = true;
                }
                ok = false;
            }
            // Each reason ends its own line of the explanation.
            if (!auth.reason.empty()) explanation += auth.reason + "\n";
            if (ok) ++valid;
            if (o.json) {
                // The elements and checksum fields come from v, which stays default when reading
                // or checking failed.
                nlohmann::json j = {{"model", mi.name},
                                    {"position", pos},
                                    {"cell", info.cellName},
                                    {"kind", kindOf(info)},
                                    {"status", info.status},
                                    {"state", state},
                                    {"result", label},
                                    {"valid", ok},
                                    {"tampered", tampered},
                                    {"user", info.userName},
                                    {"placed", watermarkVerify_timeText(info.placedTime)},
                                    {"placedVersion", info.placedVersion},
                                    {"storedElements", info.masterElements},
                                    {"storedChecksum", watermarkVerify_hex(info.masterChecksum)},
                                    {"elements", v.seal.master.N},
                                    {"checksum", watermarkVerify_hex(v.calculatedMaster)},
                                    {"legacy", info.legacyDigest},
                                    {"authentication", auth.text},
                                    {"explanation", explanation}};
                if (!auth.fingerprint.empty()) j["signer"] = auth.fingerprint;
                // The change time is printed only for a record that is no longer VALID and carries
                // one.
                if (info.changedTime && info.status != WATERMARK_STATUS_VALID)
                    j["changed"] = watermarkVerify_timeText(info.changedTime);
                list.push_back(j);
            } else {
                std::cout << mi.name << "\t" << pos << "\t" << kindOf(info) << "\t" << label << "\t" << state << "\t"
                          << info.userName << "\t" << watermarkVerify_timeText(info.placedTime) << "\t" << auth.text
                          << "\n";
            }
        }
    }
    if (o.json) {
        nlohmann::json doc = {{"file", o.file}, {"watermarks", list}, {"valid", valid}, {"total", total}};
        if (total == 0) doc["result"] = "NO WATERMARK";
        // Invalid UTF-8 in names is replaced instead of making dump throw, so a bad cell or user
        // name cannot stop the output.
        std::cout << doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    } else if (total == 0) {
        std::cout << "NO WATERMARK\n";
    } else {
        std::cout << valid << " of " << total << " watermarks valid\n";
    }
    // Example: 3 valid of 3 gives 0; 2 of 3, or 0 of 0, gives 1.
    return total > 0 && valid == total ? 0 : 1;
}

}  // namespace

// The options live in a shared_ptr that the callback holds, so they outlive this function until
// parsing fills them and the callback runs.
void cliVerify_register(CLI::App& app, int& status) {
    auto opts = std::make_shared<VerifyOptions>();
    CLI::App* verify = app.add_subcommand("verify", "verify every watermark of a design file and print each one's state");
    verify->add_option("DESIGNFILE", opts->file, "the design file")->required();
    verify->add_option("--cfg", opts->cfgFiles,
                       "a configuration file whose variables are in force (exclusion cells; repeatable, level Site)");
    verify->add_flag("--json", opts->json, "print one JSON document instead of text");
    verify->add_option("--key", opts->keyFiles,
                       "an office public key (PEM) the watermarks must be signed with (repeatable; default: the "
                       "files named by _KESTRALINE_WATERMARK_PUBLIC_KEYS)");
    // Runs only when verify was parsed; status is captured by reference, so the caller's variable
    // must outlive parsing.
    verify->callback([opts, &status] {
        try {
            status = run(*opts);
        } catch (const std::exception& e) {
            // Any std::exception becomes exit status 2, with its message on stderr.
            status = fail(std::string("verify stopped: ") + e.what());
        }
    });
}
