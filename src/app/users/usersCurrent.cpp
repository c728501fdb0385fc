// The login state lives in the settings record's session part, which the login sets and clears.
#include "app/users/usersCurrent.h"

#include "app/ground/mainSettings.h"
#include "app/users/usersFile.h"
#include "host/hostText.h"
#include "pqlib/pqList.h"

bool usersCurrent_currentUserHasRight(std::uint32_t rights) {
    const DICTIONARY_SESSION& session = gSettings.session;
    // Every bit of the mask must be set, so a mask of 0 only tests that someone is logged in.
    return session.bLoggedIn && (session.ulRights & rights) == rights;
}

// Walks the list by 1-based index and returns the first profile whose login name matches, ignoring
// case. An empty name or a missing list gives null.
const USERS_PROFILE* usersCurrent_findProfile(const std::string& loginName) {
    PQLIB_LINKEDLISTNODE* list = usersFile_getUserList();
    if (!list || loginName.empty()) return nullptr;
    int size = pqList_getSize(list);
    for (int i = 1; i <= size; ++i) {
        auto* profile = static_cast<const USERS_PROFILE*>(pqList_getMemberByIndex(list, i));
        if (profile && hostText_equalNoCase(profile->loginName, loginName)) return profile;
    }
    return nullptr;
}

const USERS_PROFILE* usersCurrent_currentProfile() {
    if (!gSettings.session.bLoggedIn) return nullptr;
    // Looked up by name in the current list, so null also results when the list no longer holds
    // the logged-in name.
    return usersCurrent_findProfile(gSettings.login.User);
}
