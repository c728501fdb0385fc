/*
 * Reports the effective user's login name, the computer's host name, and the version, product and
 * design-format texts. The version text comes from a macro that the build must define, or
 * compilation stops. The version numbers are parsed out of that text.
 */
#include "host/hostPlatform.h"

#include <limits.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "host/hostDgn.h"
#include "host/hostStatus.h"

#ifndef KL_PROJECT_VERSION
#error "KL_PROJECT_VERSION must be defined by the build"
#endif

int hostPlatform_loginName(std::string* name) {
    // The password database names the effective user even where the environment was changed.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it knows no limit, and 16384 bytes is then used.
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd pw;
    struct passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name && *found->pw_name) {
        *name = found->pw_name;
        return HOST_SUCCESS;
    }
    // Reached when the lookup fails or gives an empty name. USER is tried before LOGNAME, and
    // empty values are skipped.
    for (const char* var : {"USER", "LOGNAME"}) {
        const char* v = std::getenv(var);
        if (v && *v) {
            *name = v;
            return HOST_SUCCESS;
        }
    }
    return HOST_ERROR;
}

int hostPlatform_computerName(std::string* name) {
    char buf[HOST_NAME_MAX + 1] = {};
    // Passing one byte less than the buffer keeps the last byte zero, so a truncated name still
    // ends properly. An empty name is an error.
    if (gethostname(buf, sizeof buf - 1) != 0 || buf[0] == '\0') return HOST_ERROR;
    *name = buf;
    return HOST_SUCCESS;
}

std::string hostPlatform_versionText() { return KL_PROJECT_VERSION; }

void hostPlatform_versionNumbers(int numbers[4]) {
    for (int i = 0; i < 4; ++i) numbers[i] = 0;
    const std::string v = KL_PROJECT_VERSION;
    size_t pos = 0;
    // Dot-separated parts are read with atoi, up to four of them. Missing parts stay 0, and a part
    // with no leading digits also gives 0.
    for (int i = 0; i < 4 && pos < v.size(); ++i) {
        size_t dot = v.find('.', pos);
        std::string part = v.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos);
        numbers[i] = std::atoi(part.c_str());
        if (dot == std::string::npos) break;
        pos = dot + 1;
    }
}

std::string hostPlatform_productName() { return "Kestraline"; }

std::string hostPlatform_designFormatName() {
    return "Kestraline design file, format version " + std::to_string(HOST_DGN_FORMAT_VERSION);
}
