/*
 * Changes the logged-in user's password by rewriting that user's line in the user file. The form
 * command collects the three typed passwords and hands them to usersPassword_change. That function
 * reads the whole file and finds the user's line. It checks the old password against the stored
 * hash, then the new password and its confirmation. It splices a freshly formatted line into the
 * bytes it read and replaces the file. Only after that succeeds does the command update a stored
 * automatic-login key and reload the user list.
 */
#include "app/login/usersPassword.h"

#include <algorithm>

#include "app/ground/mainSettings.h"
#include "app/log/comLog.h"
#include "app/log/errorMsg.h"
#include "app/login/usersAutoLoginKey.h"
#include "app/login/usersLogin.h"
#include "app/users/usersFile.h"
#include "app/users/usersWrite.h"
#include "host/hostFile.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "host/hostUi.h"

namespace {

// The old password is checked as a login checks it: by its hash.
bool samePassword(const USERS_PROFILE& p, const std::string& typed) { return p.passwordHash == usersFile_hashText(typed); }

// Overwrites the characters with zeros before clearing, so the typed text does not stay in the
// string's buffer.
void wipe(std::string& s) {
    std::fill(s.begin(), s.end(), '\0');
    s.clear();
}

}  // namespace

int usersPassword_change(const std::string& path, const std::string& login, const std::string& oldPassword,
                         const std::string& newPassword, const std::string& confirmPassword, std::string* error) {
    std::string bytes, why;
    if (hostFile_read(path, &bytes, &why) != HOST_SUCCESS) {
        *error = "ERROR: Couldn't read the user file:\n '" + path + "'\n\n" + why;
        return HOST_ERROR;
    }
    // The user's own line is found and replaced; every other line, even one that cannot be read,
    // is kept byte for byte.
    size_t lineStart = std::string::npos, lineEnd = 0;
    USERS_PROFILE profile{};
    // Walks the buffer one line at a time; `next` skips the '\n', while `end` marks where the
    // line's text stops.
    for (size_t at = 0; at < bytes.size();) {
        size_t newline = bytes.find('\n', at);
        size_t next = newline == std::string::npos ? bytes.size() : newline + 1;
        size_t end = newline == std::string::npos ? bytes.size() : newline;
        // A CRLF line is parsed without its '\r', and since lineEnd stops before it, the splice
        // below keeps the file's own line ending.
        if (end > at && bytes[end - 1] == '\r') --end;
        USERS_PROFILE candidate{};
        std::string name, reason;
        // Lines that fail to parse, group entries and other names are passed over. The name match
        // ignores case, and the first match ends the search.
        if (usersFile_parseUserFileLine(bytes.substr(at, end - at), &candidate, &name, &reason) == HOST_SUCCESS &&
            !(candidate.rights & USERS_RIGHT_GROUP) && hostText_equalNoCase(candidate.loginName, login)) {
            lineStart = at;
            lineEnd = end;
            profile = candidate;
            break;
        }
        at = next;
    }
    if (lineStart == std::string::npos) {
        *error = "ERROR: User '" + login + "' is not in the user file, so the password cannot be changed.";
        return HOST_ERROR;
    }
    // The old password is checked before the new one, so a wrong old password is reported even
    // when the new fields are also bad.
    if (!samePassword(profile, oldPassword)) {
        *error = "WARNING: The old password for user '" + login + "' is not correct.\n\nThe password has not been changed.";
        return HOST_ERROR;
    }
    if (newPassword.empty()) {
        *error = "WARNING: There is no password set for user '" + login +
                 "'.\n\nPlease enter a user password for this person.";
        return HOST_ERROR;
    }
    if (newPassword != confirmPassword) {
        *error = "WARNING: The password for user '" + login +
                 "' does not match the confirmed password.\n\nPlease type the passwords again";
        return HOST_ERROR;
    }
    // Both hash fields get the same new hash, and the length is the byte count of the new text.
    profile.passwordHash = profile.passwordHashCopy = usersFile_hashText(newPassword);
    profile.passwordLength = static_cast<int64_t>(newPassword.size());
    std::string line;
    if (usersWrite_formatUserFileLine(profile, &line, &why) != HOST_SUCCESS) {
        *error = "ERROR: Couldn't write the user file:\n '" + path + "'\n\n" + why;
        return HOST_ERROR;
    }
    // Only the matched line's text is swapped. Bytes before and after it, including its line
    // terminator, stay as read.
    bytes.replace(lineStart, lineEnd - lineStart, line);
    if (hostFile_replace(path, bytes, &why) != HOST_SUCCESS) {
        *error = "ERROR: Couldn't write the user file:\n '" + path + "'\n\n" + why;
        return HOST_ERROR;
    }
    return HOST_SUCCESS;
}

void cmd_kestraline_dialog_changepassword(const std::string& unparsed) {
    (void)unparsed;
    const USERS_PROFILE* current = usersLogin_getCurrentProfile();
    if (!current || (current->rights & USERS_RIGHT_GROUP)) {
        errorMsg_logMessageExt("users.password.noUser", "WARNING: Log in as a user before changing the password.",
                               ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
        return;
    }
    std::string login = current->loginName;
    // Copied before the change, because the automatic-login check below needs the hash the key was
    // built from.
    uint32_t oldHash = current->passwordHash;
    HostUiForm form;
    form.id = "users.changePassword";
    form.title = "Change Password: '" + login + "'";
    form.defaultButton = HostUiButton::Cancel;
    form.fields.push_back({"oldPassword", "Old password", HostUiFieldType::Secret, "", {}});
    form.fields.push_back({"newPassword", "New password", HostUiFieldType::Secret, "", {}});
    form.fields.push_back({"confirmPassword", "Confirm new password", HostUiFieldType::Secret, "", {}});
    if (hostUi_form(form) != HostUiButton::OK) return;
    std::string oldPassword, newPassword, confirm;
    // Swapping moves each value out of the form and leaves the form's field empty, so the typed
    // text is held only in these locals.
    oldPassword.swap(hostUi_formField(form, "oldPassword")->value);
    newPassword.swap(hostUi_formField(form, "newPassword")->value);
    confirm.swap(hostUi_formField(form, "confirmPassword")->value);
    std::string path = usersFile_userFilePath("", nullptr), error;
    int status = usersPassword_change(path, login, oldPassword, newPassword, confirm, &error);
    // Hashed before the wipe, which would otherwise leave only an empty string to hash. It is
    // computed even when the change failed, but it is used only on success.
    uint32_t newHash = usersFile_hashText(newPassword);
    wipe(oldPassword);
    wipe(newPassword);
    wipe(confirm);
    if (status != HOST_SUCCESS) {
        errorMsg_logMessageExt("users.password.failed", error, ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
        return;
    }
    // A stored automatic login keeps working with the new password.
    if (usersAutoLoginKey_matches(gSettings.PasswordHash, login, oldHash))
        gSettings.PasswordHash = usersAutoLoginKey_value(login, newHash);
    comLog_printf(true, COMLOG_LEVEL_DETAIL, "*** Password changed for user '%s' in '%s'", login.c_str(), path.c_str());
    // Reloads the user list so that later logins see the new hash.
    usersFile_readUserFile(path);
    errorMsg_logMessageExt("users.password.changed", "The password for user '" + login + "' has been changed.",
                           ErrorMsgBox::Information, ERRORMSG_ICON_INFORMATION, true);
}
