/*
 * Loads the shared user file into the process-wide list gUserList. Reading creates an empty list,
 * reads the whole file (asking whether to retry when that fails) and splits it into lines. Each
 * line goes to usersFile_parseUserFileLine, which checks the field count, the numbers and the hash
 * check values before copying text into a zeroed profile. Rejected lines are skipped with a log
 * entry and a warning. Accepted profiles have their rights-dependent fields cleared, are sorted by
 * login name and are inserted into the list. usersFile_hashBytes computes every check value, so
 * its constants fix the file format.
 */
#include "app/users/usersFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/log/comLog.h"
#include "app/log/errorMsg.h"
#include "app/users/usersFunc.h"
#include "host/hostCfg.h"
#include "host/hostFile.h"
#include "host/hostPath.h"
#include "host/hostStatus.h"

namespace {

// Replaced by usersFile_createUserList and freed by usersFile_destroyUserList. Profile pointers
// handed out from it die with it.
PQLIB_LINKEDLISTNODE* gUserList = nullptr;

// The hash's constants.  They are not secrets: they only make the stored hashes reproducible,
// so every installation that shares a user file must use these very values.
constexpr uint32_t USERS_HASH_SEED_FACTORS[5] = {131u, 1031u, 8191u, 65537u, 101u};
// usersFile_hashBytes picks an entry per byte, so changing any entry changes every stored check
// value.
constexpr uint32_t USERS_HASH_MULTIPLIERS[15] = {
    16777619u, 2654435761u, 40503u,     2246822519u, 3266489917u,
    668265263u, 374761393u, 1103515245u, 69069u,      1664525u,
    22695477u,  134775813u, 214013u,     2891336453u, 1566083941u};

// Evaluated at compile time as the product of the seed factors, wrapping modulo 2^32 as unsigned
// arithmetic does.
constexpr uint32_t hashSeed() {
    uint32_t seed = 1;
    for (uint32_t factor : USERS_HASH_SEED_FACTORS) seed *= factor;
    return seed;
}

// Field positions on a line.
constexpr size_t FIELD_LOGIN = 0, FIELD_LOGIN_HASH = 1, FIELD_FULL_NAME = 2,
                 FIELD_FULL_NAME_HASH = 3, FIELD_PASSWORD_HASH = 4, FIELD_PASSWORD_LENGTH = 5,
                 FIELD_RIGHTS = 6, FIELD_DISCIPLINE = 7, FIELD_REPORT_DISCIPLINE = 8,
                 FIELD_MARKER_CELL = 9, FIELD_WATERMARK_CELL = 10, FIELD_LOCKED_TABLES = 11,
                 FIELD_CERTIFY_LIBRARY = 12, FIELD_BLOCK1_HASH = 13, FIELD_SIG_MARKER_CELL = 14,
                 FIELD_SIG_CELL = 15, FIELD_SIG_LIBRARY = 16, FIELD_BLOCK2_HASH = 17,
                 FIELD_DISCIPLINE2 = 18, FIELD_DISCIPLINE2_ZERO = 19, FIELD_DISCIPLINE2_HASH = 20,
                 FIELD_STANDARD = 21, FIELD_COUNT = 22;

// A half-open byte range [begin, end) of one field within the line, so an empty field has begin
// equal to end.
struct FieldSpan {
    size_t begin;
    size_t end;
};

// Splits at semicolons; the standard, last on the line, keeps any semicolons it holds.
std::vector<FieldSpan> splitFields(const std::string& line) {
    // At most FIELD_COUNT - 1 semicolons split the line, and whatever follows the last split
    // becomes the final span. A line with 30 semicolons gives 22 spans, the last holding the rest;
    // a line with 5 gives 6 spans.
    std::vector<FieldSpan> spans;
    size_t begin = 0;
    while (spans.size() + 1 < FIELD_COUNT) {
        size_t semicolon = line.find(';', begin);
        if (semicolon == std::string::npos) break;
        spans.push_back({begin, semicolon});
        begin = semicolon + 1;
    }
    spans.push_back({begin, line.size()});
    return spans;
}

bool parseDigits(const std::string& text, bool allowMinus, long long* out) {
    // Only ASCII digits are allowed, with an optional leading minus and at most 20 characters.
    // Empty text, a lone "-", "+5" or spaces fail, and values beyond long long fail through
    // ERANGE.
    if (text.empty() || text.size() > 20) return false;
    size_t start = allowMinus && text[0] == '-' ? 1 : 0;
    if (start == text.size()) return false;
    for (size_t i = start; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    errno = 0;
    long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE) return false;
    *out = value;
    return true;
}

// An unsigned 32-bit value written with %u.
bool parseUnsigned32(const std::string& text, uint32_t* out) {
    long long value = 0;
    // Rejects anything above UINT32_MAX, for example "4294967296".
    if (!parseDigits(text, false, &value) || value > UINT32_MAX) return false;
    *out = static_cast<uint32_t>(value);
    return true;
}

// A 32-bit hash written with %d (signed); the unsigned spelling is read as well.
bool parseHash32(const std::string& text, uint32_t* out) {
    long long value = 0;
    // Accepts -2147483648 through 4294967295. Negative values go through int64_t, so "-1" and
    // "4294967295" both give 0xFFFFFFFF.
    if (!parseDigits(text, true, &value) || value < INT32_MIN || value > UINT32_MAX) return false;
    *out = static_cast<uint32_t>(static_cast<int64_t>(value));
    return true;
}

bool copyField(char* target, size_t capacity, const std::string& value, const char* what,
               std::string* reason) {
    // The value needs one spare byte for the NUL: 63 bytes fit loginName[64], but 64 fail. On
    // failure the target is left unchanged.
    if (value.size() >= capacity) {
        *reason = std::string("the ") + what + " is longer than " + std::to_string(capacity - 1) +
                  " bytes";
        return false;
    }
    std::memcpy(target, value.data(), value.size());
    target[value.size()] = '\0';
    return true;
}

bool isBlank(const std::string& line) {
    // Empty lines and lines of only spaces, tabs and CRs count as blank.
    return line.find_first_not_of(" \t\r") == std::string::npos;
}

void logTampered(const std::string& path, const std::string& loginName, int lineNumber,
                 const std::string& reason) {
    // The reason goes only to the log; the warning box shows just the path and the login name.
    comLog_printf(true, COMLOG_LEVEL_DETAIL,
                  "*** User '%s' on line %d has been tampered, skipping user", loginName.c_str(),
                  lineNumber);
    comLog_printf(true, COMLOG_LEVEL_DETAIL, "*** Line %d of the user file: %s", lineNumber,
                  reason.c_str());
    errorMsg_logMessageExtV("users.tampered", ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true,
                         "WARNING: The file:\n '%s'\nhas been tampered with or corrupted.\n\nThe "
                         "user with login name '%s' has not been imported.",
                         path.c_str(), loginName.c_str());
}

// Reads the whole file; false, with the reason, when it cannot be opened or read.
bool readWholeFile(const std::string& path, std::string* content, std::string* why) {
    return hostFile_read(path, content, why) == HOST_SUCCESS;
}

// Clears what the rights do not keep and completes an Administrator's rights.
void applyProfileRights(USERS_PROFILE* profile) {
    // Clearing the first byte makes the text read as empty, while the rest of the buffer keeps its
    // bytes.
    if (!(profile->rights & USERS_RIGHT_LOCK_TABLES)) profile->lockedFeatureTables[0] = '\0';
    if (!(profile->rights & USERS_RIGHT_BIND_DISCIPLINE)) profile->discipline[0] = '\0';
    if (!(profile->rights & USERS_RIGHT_BIND_STANDARD)) profile->standard[0] = '\0';
    if (profile->rights & USERS_RIGHT_ADMINISTRATOR)
        profile->rights |= USERS_RIGHTS_OF_ADMINISTRATOR;
}

}  // namespace

// ---- Rights ----

uint32_t usersFile_alignRights(uint32_t rights) {
    // The rules run in sequence and earlier ones feed later ones. Lacking BIND_DISCIPLINE clears
    // LOCK_TABLES, and the next rule then sets 0x8000.
    if (rights & USERS_RIGHT_EDIT_TABLES) rights |= USERS_RIGHT_VIEW_TABLES;
    if (!(rights & USERS_RIGHT_CONFORM)) rights &= ~USERS_RIGHT_ADD_FEATURES;
    if (!(rights & USERS_RIGHT_BIND_DISCIPLINE)) rights &= ~USERS_RIGHT_LOCK_TABLES;
    if (!(rights & USERS_RIGHT_DRAFT)) rights &= ~USERS_RIGHT_DRAFT_AT_LOGIN;
    if (!(rights & USERS_RIGHT_LOCK_TABLES)) rights |= USERS_RIGHT_0x8000;
    // Certify survives only with both reports and marker placement; rights 0x810 (certify and
    // reports) lose 0x800.
    if ((rights & (USERS_RIGHT_REPORTS | USERS_RIGHT_PLACE_MARKERS)) !=
        (USERS_RIGHT_REPORTS | USERS_RIGHT_PLACE_MARKERS))
        rights &= ~USERS_RIGHT_CERTIFY;
    // Comes after the certify rule, so a certify bit just cleared also clears CERTIFY_MARKER_A.
    if (!(rights & USERS_RIGHT_CERTIFY)) rights &= ~USERS_RIGHT_CERTIFY_MARKER_A;
    if (!(rights & USERS_RIGHT_PLACE_SIGNATURE_MARKERS)) rights &= ~USERS_RIGHT_SIGN;
    if (!(rights & USERS_RIGHT_SIGN)) rights &= ~USERS_RIGHT_SIGNATURE_MARKER_A;
    // The administrator rights include BRAND_NEW_FILE, so the branding rule after this one keeps
    // MODIFY_BRANDING for an Administrator.
    if (rights & USERS_RIGHT_ADMINISTRATOR) rights |= USERS_RIGHTS_OF_ADMINISTRATOR;
    if (!(rights & USERS_RIGHT_BRAND_NEW_FILE)) rights &= ~USERS_RIGHT_MODIFY_BRANDING;
    return rights;
}

// ---- The hash ----

uint32_t usersFile_hashBytes(const void* bytes, size_t length) {
    const auto* data = static_cast<const unsigned char*>(bytes);
    uint32_t hash = hashSeed();
    for (size_t i = 0; i < length; ++i) {
        // The byte's signed value, so bytes from 0x80 give negative remainders; those are
        // folded into 0..14 rather than reaching outside the table.
        int value = static_cast<signed char>(data[i]);
        // The % operator truncates toward zero. Byte 0xFF is -1 as signed, -1 % 15 is -1, and the
        // fold gives 14; 'A' (65) gives 5.
        int index = ((value % 15) + 15) % 15;
        // Wraps modulo 2^32. Adding the position makes the result depend on where each byte sits,
        // not only on which multipliers were chosen.
        hash = hash * USERS_HASH_MULTIPLIERS[index] + static_cast<uint32_t>(i);
    }
    return hash;
}

// Hashes the string's bytes without any terminator; empty text gives the seed.
uint32_t usersFile_hashText(const std::string& text) { return usersFile_hashBytes(text.data(), text.size()); }

// ---- The user list ----

PQLIB_LINKEDLISTNODE* usersFile_getUserList() { return gUserList; }

int usersFile_getUserCount() { return pqList_getSize(gUserList); }

void usersFile_destroyUserList() { pqList_destroy(&gUserList); }

// The old list is destroyed first, so pointers from usersCurrent_findProfile into it are no longer
// valid.
int usersFile_createUserList() {
    usersFile_destroyUserList();
    // Each member is a copy of sizeof(USERS_PROFILE) bytes.
    gUserList = pqList_create(sizeof(USERS_PROFILE), 0, 0, 0);
    return gUserList ? HOST_SUCCESS : HOST_ERROR;
}

// ---- Reading ----

int usersFile_parseUserFileLine(const std::string& line, USERS_PROFILE* profile,
                            std::string* loginName, std::string* reason) {
    // Either out-pointer may be null; it is redirected to a local.
    std::string ignoredName, ignoredReason;
    if (!loginName) loginName = &ignoredName;
    if (!reason) reason = &ignoredReason;
    // Cleared before the profile check, so a null profile reports an empty name.
    loginName->clear();
    if (!profile) {
        *reason = "no profile to read into";
        return HOST_ERROR;
    }
    std::vector<FieldSpan> spans = splitFields(line);
    auto field = [&](size_t i) { return line.substr(spans[i].begin, spans[i].end - spans[i].begin); };
    *loginName = field(FIELD_LOGIN);
    if (spans.size() < FIELD_COUNT) {
        *reason = "the line has " + std::to_string(spans.size()) + " fields instead of " +
                  std::to_string(FIELD_COUNT);
        return HOST_ERROR;
    }

    // Filled in a zeroed local and copied to *profile only at the end, so *profile is untouched on
    // every failure.
    USERS_PROFILE record {};
    if (loginName->empty()) {
        *reason = "the login name is empty";
        return HOST_ERROR;
    }
    uint32_t loginHash = 0, fullNameHash = 0, passwordHash = 0, rights = 0, block1Hash = 0,
             block2Hash = 0, discipline2Hash = 0;
    long long passwordLength = 0, zero = 0;
    struct NumberField {
        size_t index;
        const char* what;
        bool ok;
    };
    // Every number is parsed while the table is built. The first failure in table order is then
    // reported with a 1-based field number; a bad rights field reports field 7.
    NumberField numbers[] = {
        {FIELD_LOGIN_HASH, "login-name check value", parseUnsigned32(field(FIELD_LOGIN_HASH), &loginHash)},
        {FIELD_FULL_NAME_HASH, "full-name check value", parseUnsigned32(field(FIELD_FULL_NAME_HASH), &fullNameHash)},
        {FIELD_PASSWORD_HASH, "password check value", parseHash32(field(FIELD_PASSWORD_HASH), &passwordHash)},
        {FIELD_PASSWORD_LENGTH, "password length", parseDigits(field(FIELD_PASSWORD_LENGTH), false, &passwordLength)},
        {FIELD_RIGHTS, "rights", parseUnsigned32(field(FIELD_RIGHTS), &rights)},
        {FIELD_BLOCK1_HASH, "check value of the first block", parseHash32(field(FIELD_BLOCK1_HASH), &block1Hash)},
        {FIELD_BLOCK2_HASH, "check value of the signature block", parseHash32(field(FIELD_BLOCK2_HASH), &block2Hash)},
        {FIELD_DISCIPLINE2_ZERO, "discipline block", parseDigits(field(FIELD_DISCIPLINE2_ZERO), true, &zero)},
        {FIELD_DISCIPLINE2_HASH, "check value of the discipline block", parseHash32(field(FIELD_DISCIPLINE2_HASH), &discipline2Hash)},
    };
    for (const NumberField& number : numbers) {
        if (!number.ok) {
            *reason = std::string("the ") + number.what + " (field " +
                      std::to_string(number.index + 1) + ") is not a number";
            return HOST_ERROR;
        }
    }

    // The integrity checks: names, then each block.
    if (usersFile_hashText(*loginName) != loginHash) {
        *reason = "the login-name check value does not match";
        return HOST_ERROR;
    }
    if (usersFile_hashText(field(FIELD_FULL_NAME)) != fullNameHash) {
        *reason = "the full-name check value does not match";
        return HOST_ERROR;
    }
    // Runs from the start of the line through the certification library, excluding the semicolon
    // before the block hash.
    std::string block1 = line.substr(0, spans[FIELD_CERTIFY_LIBRARY].end);
    if (usersFile_hashText(block1) != block1Hash) {
        *reason = "the check value of the first block does not match";
        return HOST_ERROR;
    }
    // Covers the signature marker cell through the signature library with the two semicolons
    // between them, but not the semicolons around the block.
    std::string block2 = line.substr(spans[FIELD_SIG_MARKER_CELL].begin,
                                     spans[FIELD_SIG_LIBRARY].end - spans[FIELD_SIG_MARKER_CELL].begin);
    bool block2Empty = field(FIELD_SIG_MARKER_CELL).empty() && field(FIELD_SIG_CELL).empty() &&
                       field(FIELD_SIG_LIBRARY).empty();
    // A stored 0 with all three fields empty is accepted, whatever the hash of the empty text is.
    if (usersFile_hashText(block2) != block2Hash && !(block2Hash == 0 && block2Empty)) {
        *reason = "the check value of the signature block does not match";
        return HOST_ERROR;
    }
    std::string discipline2 = field(FIELD_DISCIPLINE2);
    // The same exemption: a stored 0 with an empty discipline is accepted.
    if (usersFile_hashText(discipline2) != discipline2Hash &&
        !(discipline2Hash == 0 && discipline2.empty())) {
        *reason = "the check value of the discipline block does not match";
        return HOST_ERROR;
    }

    struct TextField {
        char* target;
        size_t capacity;
        size_t index;
        const char* what;
    };
    TextField texts[] = {
        {record.loginName, sizeof record.loginName, FIELD_LOGIN, "login name"},
        {record.fullName, sizeof record.fullName, FIELD_FULL_NAME, "full name"},
        {record.discipline, sizeof record.discipline, FIELD_DISCIPLINE, "discipline"},
        {record.reportDiscipline, sizeof record.reportDiscipline, FIELD_REPORT_DISCIPLINE, "report discipline"},
        {record.markerCell, sizeof record.markerCell, FIELD_MARKER_CELL, "marker cell"},
        {record.watermarkCell, sizeof record.watermarkCell, FIELD_WATERMARK_CELL, "watermark cell"},
        {record.lockedFeatureTables, sizeof record.lockedFeatureTables, FIELD_LOCKED_TABLES, "locked feature tables"},
        {record.certifyCellLibrary, sizeof record.certifyCellLibrary, FIELD_CERTIFY_LIBRARY, "certification cell library"},
        {record.signatureMarkerCell, sizeof record.signatureMarkerCell, FIELD_SIG_MARKER_CELL, "signature marker cell"},
        {record.signatureCell, sizeof record.signatureCell, FIELD_SIG_CELL, "signature cell"},
        {record.signatureCellLibrary, sizeof record.signatureCellLibrary, FIELD_SIG_LIBRARY, "signature cell library"},
        {record.standard, sizeof record.standard, FIELD_STANDARD, "standard"},
    };
    // The first field too long for its buffer fails the whole line. The second discipline field is
    // only hash-checked and is not stored.
    for (const TextField& text : texts)
        if (!copyField(text.target, text.capacity, field(text.index), text.what, reason))
            return HOST_ERROR;

    record.passwordLength = passwordLength;
    record.passwordHash = passwordHash;
    record.passwordHashCopy = passwordHash;
    // The rights are stored as read; usersFile_alignRights is not applied here.
    record.rights = rights;
    *profile = record;
    return HOST_SUCCESS;
}

int usersFile_parseUserFileText(const std::string& path, const std::string& content,
                            std::vector<USERS_PROFILE>* profiles, int* skipped, bool report) {
    // Only a null output fails; otherwise the result is HOST_SUCCESS, even when every line was
    // skipped.
    if (!profiles) return HOST_ERROR;
    profiles->clear();
    if (skipped) *skipped = 0;
    // One slot per newline plus one is an upper bound on the number of lines.
    profiles->reserve(static_cast<size_t>(std::count(content.begin(), content.end(), '\n')) + 1);
    int lineNumber = 0;
    size_t begin = 0;
    while (begin < content.size()) {
        size_t newline = content.find('\n', begin);
        // A last line without a newline is still read. After a trailing newline, begin reaches the
        // end and the loop stops, so no empty extra line is counted.
        size_t end = newline == std::string::npos ? content.size() : newline;
        std::string line = content.substr(begin, end - begin);
        begin = end + 1;
        ++lineNumber;
        // Dropping one CR lets CR LF and LF line ends both work. lineNumber also counts blank
        // lines, so it matches the file's own numbering.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (isBlank(line)) continue;

        USERS_PROFILE profile {};
        std::string loginName, reason;
        if (usersFile_parseUserFileLine(line, &profile, &loginName, &reason) != HOST_SUCCESS) {
            if (report) logTampered(path, loginName, lineNumber, reason);
            if (skipped) ++*skipped;
            continue;
        }
        applyProfileRights(&profile);
        profiles->push_back(profile);
    }
    return HOST_SUCCESS;
}

int usersFile_setUserList(const std::vector<USERS_PROFILE>& profiles) {
    // The old list is destroyed before the new one is built, and a failed insert leaves no list at
    // all.
    if (usersFile_createUserList() != HOST_SUCCESS) return HOST_ERROR;
    // The list order of usersFunc_sortUsersList: login names in byte order, equal names in the
    // order given.  Positions are sorted rather than the profiles themselves, which are large
    // records, and the list is built once: inserting each at the end and exchanging neighbours
    // afterwards would cost time in the square of the users.
    std::vector<size_t> order(profiles.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // stable_sort keeps equal login names in input order, and strcmp compares their bytes.
    std::stable_sort(order.begin(), order.end(), [&profiles](size_t a, size_t b) {
        return std::strcmp(profiles[a].loginName, profiles[b].loginName) < 0;
    });
    // Each one goes in right after the head, so the list is built from the last profile back.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        if (pqList_insertAfterMemberIndex(gUserList, 0, 1, &profiles[*it]) != HOST_SUCCESS) {
            usersFile_destroyUserList();
            return HOST_ERROR;
        }
    }
    return HOST_SUCCESS;
}

// Returns copies, so changing the vector leaves the list alone. Members that the list returns as
// null are left out.
std::vector<USERS_PROFILE> usersFile_copyUserList() {
    std::vector<USERS_PROFILE> out;
    int size = pqList_getSize(gUserList);
    out.reserve(static_cast<size_t>(size > 0 ? size : 0));
    for (int i = 1; i <= size; ++i)
        if (auto* p = static_cast<const USERS_PROFILE*>(pqList_getMemberByIndex(gUserList, i)))
            out.push_back(*p);
    return out;
}

int usersFile_readUserFile(const std::string& path) {
    // The new empty list replaces the old one before reading, so the old list is gone even when
    // the user gives up.
    if (usersFile_createUserList() != HOST_SUCCESS) return HOST_ERROR;
    std::string content;
    std::string why;
    // Retries until the read succeeds; any answer other than Yes abandons it, leaving no list.
    while (!readWholeFile(path, &content, &why)) {
        comLog_printf(true, COMLOG_LEVEL_STEPS, "*** ERROR: User file could not be read: %s", why.c_str());
        int answer = errorMsg_logMessageExtV(
            "users.retryRead", ErrorMsgBox::YesNo, ERRORMSG_ICON_WARNING, false,
            "WARNING: Couldn't read the user profile file:\n '%s'\n\nThe file may be being "
            "written to by another user. Retry ?",
            path.c_str());
        if (answer != ERRORMSG_RESULT_YES) {
            usersFile_destroyUserList();
            return HOST_ERROR;
        }
    }
    std::vector<USERS_PROFILE> profiles;
    // The result is not checked, since it only fails for a null output. Rejected lines were
    // already logged and shown.
    usersFile_parseUserFileText(path, content, &profiles, nullptr, true);
    return usersFile_setUserList(profiles);
}

std::string usersFile_userFilePath(const std::string& serverDir, bool* usedDefault) {
    std::string path;
    for (const char* name : {"_KESTRALINE_USERS_FILE", "KESTRALINE_USERS_FILE"}) {
        // The two variables are checked in order and the first non-empty one wins, with
        // backslashes turned into forward slashes.
        if (hostCfg_getVariable(name, &path, true) == HOST_SUCCESS && !path.empty()) {
            if (usedDefault) *usedDefault = false;
            for (char& c : path)
                if (c == '\\') c = '/';
            return path;
        }
    }
    if (usedDefault) *usedDefault = true;
    std::string folder = serverDir;
    // An empty serverDir falls back to the KESTRALINE_SERVER_DIR variable.
    if (folder.empty()) hostCfg_getVariable("KESTRALINE_SERVER_DIR", &folder, true);
    return hostPath_withTrailingSeparator(hostPath_forwardSlashes(folder)) + "Users/Kestraline.pwl";
}

int users_readConfigDefinedPasswordFile(const std::string& serverDir) {
    // Destroyed first, so a missing file leaves no list.
    usersFile_destroyUserList();
    comLog_printf(true, COMLOG_LEVEL_DETAIL, "*** Reading user file");
    bool usedDefault = false;
    std::string path = usersFile_userFilePath(serverDir, &usedDefault);
    if (usedDefault)
        comLog_printf(true, COMLOG_LEVEL_DETAIL,
                      "*** User file not found, looking in default location: '%s'", path.c_str());
    std::error_code ec;
    // The error_code overload reports a filesystem error as a missing file instead of throwing.
    if (!std::filesystem::exists(path, ec)) {
        comLog_printf(true, COMLOG_LEVEL_DETAIL, "*** No user file located");
        return HOST_ERROR;
    }
    return usersFile_readUserFile(path);
}
