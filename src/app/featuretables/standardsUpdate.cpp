/*
 * Downloads disciplines from a web address into the disciplines folder. standardsUpdate_run
 * fetches available.xml, and standardsUpdate_parseList turns it into checked disciplines with
 * versions and optional sizes and SHA-256 values. Each discipline whose installed version differs
 * is passed to updateOne, which downloads all of its files into memory, builds a staging copy of
 * the installed folder with the new files and a version file, and swaps it in by renames. Leftover
 * .<name>.old- and .<name>.update- folders are cleared up by recover on the next attempt. All
 * transfers go through standardsUpdate_fetch, which limits protocols, redirects, stalls and answer
 * size.
 */
#include "app/featuretables/standardsUpdate.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <pugixml.hpp>
#include <system_error>

#include "app/featuretables/disciplineFile.h"
#include "app/featuretables/disciplines.h"
#include "host/hostCfg.h"
#include "host/hostFile.h"
#include "host/hostPath.h"
#include "host/hostStatus.h"
#include "host/hostText.h"

namespace fs = std::filesystem;

namespace {

// Written into each updated discipline folder with the listed version; run compares it against the
// list to skip disciplines that are already current.
constexpr const char* kVersionFile = ".kestraline-version";
// No table or configuration file comes near this; a larger answer is no file of a standard.
constexpr size_t kMaxDownload = 256u * 1024u * 1024u;

// Missing variables give an empty string, which run reports as no address defined.
std::string variable(const char* name) {
    std::string value;
    if (hostCfg_getVariable(name, &value, true) != HOST_SUCCESS) return "";
    return hostText_trim(value);
}

// Shared between fetch and receive through CURLOPT_WRITEDATA. tooLarge lets fetch tell a size
// abort apart from other failures.
struct Sink {
    std::string* body;
    bool tooLarge = false;
};

// Returning fewer bytes than offered makes curl stop with an error, so the body never grows past
// kMaxDownload. For example, with 268435000 bytes held, a 1000-byte chunk is refused whole and
// none of it is appended.
size_t receive(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    size_t n = size * count;
    if (sink->body->size() + n > kMaxDownload) {
        sink->tooLarge = true;
        return 0;
    }
    sink->body->append(data, n);
    return n;
}

// Produces lower-case hex, two characters per byte, so a 32-byte digest gives the 64 characters
// that parseList requires and the check is a plain string comparison.
std::string sha256Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// Percent-encodes one path segment so that names with spaces or reserved characters still form a
// URL. A failed escape gives an empty string.
std::string escape(const std::string& text) {
    char* e = curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size()));
    std::string out = e ? e : "";
    curl_free(e);
    return out;
}

std::string joinUrl(const std::string& base, const std::string& rest) {
    return base + (!base.empty() && base.back() == '/' ? "" : "/") + rest;
}

// Accepts only a bare file name ending in .dict in any case, such as roads.DICT. Separators,
// colons, dot names, leading dots and CR, LF or NUL are refused, so a listed name stays a single
// file within the staging folder.
bool plainDictName(const std::string& name) {
    if (name.empty() || name.find_first_of("/\\:") != std::string::npos || name == "." || name == "..") return false;
    if (name.find_first_of(std::string("\0\r\n", 3)) != std::string::npos) return false;
    fs::path p(name);
    return hostText_equalNoCase(p.extension().string(), ".dict") && p.filename().string() == name && name[0] != '.';
}

// A missing version file gives an empty string. parseList refuses empty versions, so that never
// matches and such a discipline is always updated.
std::string readInstalledVersion(const std::string& folder) {
    std::string text;
    if (hostFile_read(folder + "/" + kVersionFile, &text) != HOST_SUCCESS) return "";
    return hostText_trim(text);
}

// What an update that was stopped part way left beside a discipline: a discipline moved aside
// but not replaced is put back, and unfinished downloads are removed.
void recover(const std::string& dir, const std::string& name) {
    // Collects the matching names first and changes the folder only after iterating. For Roads,
    // .Roads.old-* is renamed back to Roads when Roads is missing and removed otherwise; every
    // .Roads.update-* folder is removed.
    std::error_code ec;
    const std::string target = dir + name;
    const std::string oldPrefix = "." + name + ".old-", stagingPrefix = "." + name + ".update-";
    std::vector<fs::path> old, staging;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string f = it->path().filename().string();
        if (f.rfind(oldPrefix, 0) == 0) old.push_back(it->path());
        if (f.rfind(stagingPrefix, 0) == 0) staging.push_back(it->path());
    }
    std::error_code e;
    for (const fs::path& p : old) {
        if (!fs::exists(target, e)) fs::rename(p, target, e);
        else fs::remove_all(p, e);
    }
    for (const fs::path& p : staging) fs::remove_all(p, e);
}

// One discipline fetched into a folder beside it and put in its place.  The reason for a
// failure goes to *why; the installed discipline is then as it was.
bool updateOne(const std::string& baseUrl, const std::string& dir, const STANDARDSUPDATE_DISCIPLINE& d,
               std::string* why) {
    std::error_code ec;
    const std::string target = dir + d.name;
    // The process id keeps the names of separate processes apart. recover runs first, so leftovers
    // of a stopped run, including this process's own names, are cleared before reuse.
    const std::string staging = dir + "." + d.name + ".update-" + std::to_string(getpid());
    const std::string old = dir + "." + d.name + ".old-" + std::to_string(getpid());
    recover(dir, d.name);
    // Each failure before the swap removes the staging folder, and the installed discipline is
    // left untouched.
    auto fail = [&](const std::string& reason) {
        fs::remove_all(staging, ec);
        *why = reason;
        return false;
    };
    // Everything is fetched before anything is written into the staging folder's final form.
    std::vector<std::pair<std::string, std::string>> fetched;
    for (const STANDARDSUPDATE_FILE& f : d.files) {
        std::string body, error;
        std::string url = joinUrl(baseUrl, escape(d.name) + "/" + escape(f.name));
        if (standardsUpdate_fetch(url, &body, &error) != HOST_SUCCESS) return fail(error);
        // A negative size skips the length check and an empty sha256 skips the digest check. Each
        // file is checked as it arrives, before anything is written to disk.
        if (f.size >= 0 && static_cast<long long>(body.size()) != f.size)
            return fail(url + ": " + std::to_string(body.size()) + " bytes received, " + std::to_string(f.size) +
                        " expected");
        if (!f.sha256.empty() && sha256Hex(body) != f.sha256) return fail(url + ": the file received is not the one listed");
        fetched.emplace_back(f.name, std::move(body));
    }
    std::string config;
    bool haveConfig = false;
    // The configuration is fetched as <name>.cfg beside the discipline folders on the server, and
    // it is written only after the swap.
    if (d.config) {
        std::string error;
        if (standardsUpdate_fetch(joinUrl(baseUrl, escape(d.name + ".cfg")), &config, &error) != HOST_SUCCESS)
            return fail(error);
        haveConfig = true;
    }
    // The new folder: the installed one's files, then the fetched ones over them.
    fs::create_directories(staging, ec);
    if (ec) return fail("Couldn't create the folder '" + staging + "': " + ec.message());
    // Copying the installed folder first keeps its files that the list does not name; the fetched
    // files then overwrite any with the same name.
    if (fs::is_directory(target, ec)) {
        fs::copy(target, staging, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        if (ec) return fail("Couldn't copy the discipline '" + target + "': " + ec.message());
    }
    for (const auto& [name, body] : fetched) {
        std::string error;
        if (hostFile_replace(staging + "/" + name, body, &error) != HOST_SUCCESS) return fail(error);
    }
    std::string error;
    // The version file goes in last, after every fetched file was written, so a folder that
    // carries the new version has all of its files.
    if (hostFile_replace(staging + "/" + kVersionFile, d.version + "\n", &error) != HOST_SUCCESS) return fail(error);
    // The swap: the installed folder aside, the new one in, the old one removed.
    bool hadTarget = fs::exists(target, ec);
    // The swap takes two renames: the installed folder to the .old- name, then staging to the
    // target. If the second fails, the old folder is renamed back; if that also fails, recover
    // restores it on the next attempt because the target is then missing.
    if (hadTarget) {
        fs::rename(target, old, ec);
        if (ec) return fail("Couldn't replace the discipline '" + target + "': " + ec.message());
    }
    fs::rename(staging, target, ec);
    if (ec) {
        std::string reason = "Couldn't replace the discipline '" + target + "': " + ec.message();
        std::error_code back;
        if (hadTarget) fs::rename(old, target, back);
        return fail(reason);
    }
    // Errors while removing the old folder are ignored. A leftover .old- folder is removed by
    // recover once the target exists.
    if (hadTarget) fs::remove_all(old, ec);
    // The configuration is written to the path disciplineFile_configPath gives. A failure here is
    // reported with the new folder already in place.
    if (haveConfig && hostFile_replace(disciplineFile_configPath(dir, d.name), config, &error) != HOST_SUCCESS) {
        *why = error;
        return false;
    }
    return true;
}

}  // namespace

// Any bad entry refuses the whole list and clears out, so run never updates from a partly valid
// list. Disciplines and files keep document order, the config attribute counts only when it is
// "yes" in any case, and other elements are ignored.
int standardsUpdate_parseList(const std::string& xml, std::vector<STANDARDSUPDATE_DISCIPLINE>* out,
                              std::string* errorText) {
    out->clear();
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    auto refuse = [&](const std::string& why) {
        out->clear();
        if (errorText) *errorText = "The list of available disciplines cannot be used: " + why;
        return HOST_ERROR;
    };
    if (!parsed) return refuse(std::string(parsed.description()) + " at byte " + std::to_string(parsed.offset));
    pugi::xml_node root = doc.child("available");
    if (!root) return refuse("it has no <available> element");
    for (pugi::xml_node node : root.children("discipline")) {
        STANDARDSUPDATE_DISCIPLINE d;
        d.name = node.attribute("name").as_string();
        d.version = node.attribute("version").as_string();
        d.config = hostText_equalNoCase(node.attribute("config").as_string(), "yes");
        if (!disciplines_isValidName(d.name, nullptr) || d.name.empty() || d.name[0] == '.')
            return refuse("the discipline name '" + d.name + "' is not allowed");
        if (d.version.empty() || d.version.find_first_of("\r\n") != std::string::npos)
            return refuse("the discipline '" + d.name + "' has no version");
        for (pugi::xml_node f : node.children("file")) {
            STANDARDSUPDATE_FILE file;
            file.name = f.attribute("name").as_string();
            if (!plainDictName(file.name)) return refuse("the file name '" + file.name + "' is not allowed");
            // An absent size leaves the field's default. A present but unparsable size becomes -1,
            // which updateOne treats as unchecked.
            if (f.attribute("size")) file.size = f.attribute("size").as_llong(-1);
            // The value is lowered before the check, so an upper-case digest is accepted and still
            // equals sha256Hex's output.
            file.sha256 = hostText_lowered(f.attribute("sha256").as_string());
            if (!file.sha256.empty() && (file.sha256.size() != 64 ||
                                         file.sha256.find_first_not_of("0123456789abcdef") != std::string::npos))
                return refuse("the checksum of '" + file.name + "' is not a SHA-256 value");
            d.files.push_back(file);
        }
        out->push_back(std::move(d));
    }
    return HOST_SUCCESS;
}

// Succeeds only for a completed transfer with no HTTP error status. On failure the body is cleared
// and errorText holds the URL and the reason.
int standardsUpdate_fetch(const std::string& url, std::string* body, std::string* errorText) {
    body->clear();
    CURL* curl = curl_easy_init();
    if (!curl) {
        if (errorText) *errorText = url + ": the transfer could not be started";
        return HOST_ERROR;
    }
    Sink sink{body};
    char error[CURL_ERROR_SIZE] = {};
    std::string proxy = variable("_KESTRALINE_DISCIPLINES_PROXY");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Only http and https are allowed, both for the first request and for up to five redirects.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
    // Gives up after 15 seconds spent connecting, or after 30 seconds below one byte per second.
    // NOSIGNAL keeps these timeouts from using signals.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // With FAILONERROR, HTTP status 400 and above ends the transfer as a failure instead of
    // storing an error page as the body.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (result == CURLE_OK) return HOST_SUCCESS;
    // The error buffer is preferred for its detail, with curl's text for the result code as the
    // fallback.
    if (errorText)
        *errorText = url + ": " + (sink.tooLarge ? std::string("the answer is larger than any file of a standard")
                                                 : std::string(error[0] ? error : curl_easy_strerror(result)));
    body->clear();
    return HOST_ERROR;
}

// The list is fetched and parsed before any folder is touched, so an unreachable or unusable list
// changes nothing. When only is given, the run is limited to the discipline of that name, matched
// in any case.
int standardsUpdate_run(const std::string& baseUrl, const std::string& disciplinesDir, const std::string& only,
                        int* updatedOut) {
    if (updatedOut) *updatedOut = 0;
    if (baseUrl.empty()) {
        disciplineFile_warn("standards.noUrl",
                            "WARNING: No web address for discipline updates is defined: set _KESTRALINE_DISCIPLINES_URL "
                            "in the configuration.");
        return HOST_ERROR;
    }
    std::string listText, error;
    std::vector<STANDARDSUPDATE_DISCIPLINE> list;
    if (standardsUpdate_fetch(joinUrl(baseUrl, "available.xml"), &listText, &error) != HOST_SUCCESS ||
        standardsUpdate_parseList(listText, &list, &error) != HOST_SUCCESS) {
        disciplineFile_warn("standards.updateListFailed",
                            "WARNING: Couldn't read the list of available disciplines:\n " + error + "\n\nNothing was changed.");
        return HOST_ERROR;
    }
    std::string dir = hostPath_withTrailingSeparator(hostPath_forwardSlashes(disciplinesDir));
    std::string updated, current, failed;
    int count = 0;
    // named starts true when no discipline was asked for. Otherwise it becomes true only if the
    // list offers the name asked for.
    bool named = only.empty();
    for (const STANDARDSUPDATE_DISCIPLINE& d : list) {
        if (!only.empty() && !hostText_equalNoCase(only, d.name)) continue;
        named = true;
        // The comparison is an exact string match: a listed 2.1 against an installed 2.1 is
        // skipped, while 2.10 or any other text triggers an update.
        if (readInstalledVersion(dir + d.name) == d.version) {
            current += "\n" + d.name;
            continue;
        }
        std::string why;
        if (updateOne(baseUrl, dir, d, &why)) {
            updated += "\n" + d.name + " (" + d.version + ")";
            ++count;
        } else {
            failed += "\n" + d.name + ": " + why;
        }
    }
    // updatedOut receives the count even when the run then fails.
    if (updatedOut) *updatedOut = count;
    if (!named) {
        disciplineFile_warn("standards.updateNotOffered", "WARNING: The discipline '" + only + "' is not offered by:\n '" +
                                                              baseUrl + "'.");
        return HOST_ERROR;
    }
    if (!failed.empty())
        disciplineFile_warn("standards.updateFailed", "WARNING: These disciplines could not be updated and were left as "
                                                      "they were:" + failed);
    if (count > 0)
        disciplineFile_inform("standards.updated", "Kestraline updated " + std::to_string(count) + " disciplines:" + updated);
    else if (failed.empty())
        disciplineFile_inform("standards.upToDate", "The disciplines are up to date.");
    // Success means no discipline failed; disciplines skipped as current count as success.
    return failed.empty() ? HOST_SUCCESS : HOST_ERROR;
}

// Checks only for an administrator, not the standards lock. The first argument, if any, names the
// single discipline to update, and the address comes from _KESTRALINE_DISCIPLINES_URL.
void cmd_kestraline_standard_update(const std::string& unparsed) {
    if (!disciplineFile_requireAdministrator()) return;
    std::vector<std::string> args = disciplineFile_splitArguments(unparsed);
    std::string dir;
    disciplines_getDefaultDir(&dir);
    standardsUpdate_run(variable("_KESTRALINE_DISCIPLINES_URL"), dir, args.empty() ? "" : args[0], nullptr);
}
