#include "app/main/mainAccess.h"

#include <vector>

#include "app/ground/mainSettings.h"
#include "app/log/errorMsg.h"
#include "app/users/usersFile.h"

namespace {

// The named rights, most significant first, so that a missing Certify (which needs Place Marker
// Cells too) is named before the marker right it builds on.
struct NamedRight {
    std::uint32_t bit;
    const char* name;
};
constexpr NamedRight kNamed[] = {
    {USERS_RIGHT_ADMINISTRATOR, "Administrator"},
    {USERS_RIGHT_MODIFY_BRANDING, "Modify Branding"},
    {USERS_RIGHT_BRAND_NEW_FILE, "Brand New File"},
    {USERS_RIGHT_VIEW_USER_MANAGER, "View User Manager"},
    {USERS_RIGHT_SIGN, "Sign"},
    {USERS_RIGHT_PLACE_SIGNATURE_MARKERS, "Place Signature Marker Cells"},
    {USERS_RIGHT_CERTIFY, "Certify"},
    {USERS_RIGHT_PLACE_MARKERS, "Place Marker Cells"},
    {USERS_RIGHT_LOCK_TABLES, "Lock Feature Tables"},
    {USERS_RIGHT_VIEW_TABLES, "View Feature Tables"},
    {USERS_RIGHT_CONFIGURE, "Configure"},
    {USERS_RIGHT_DRAFT, "Draft"},
    {USERS_RIGHT_REPORTS, "Create Reports"},
    {USERS_RIGHT_CONFORM, "Conform"},
    {USERS_RIGHT_EDIT_TABLES, "Edit Feature Table"},
};

// The names for the message: every missing right that has one, in kNamed's order; the entry's
// own name stands for its rights when it gives one.  None named: the general form.
std::vector<std::string> missingNames(const MainAccess& access, std::uint32_t missing) {
    std::vector<std::string> names;
    if (access.name) {
        if (missing) names.push_back(access.name);
        return names;
    }
    for (const NamedRight& r : kNamed)
        if (missing & r.bit) names.push_back(r.name);
    return names;
}

}  // namespace

const char* mainAccess_rightName(std::uint32_t bit) {
    for (const NamedRight& r : kNamed)
        if (r.bit == bit) return r.name;
    return nullptr;
}

std::string mainAccess_refusal(const MainAccess& access) {
    const DICTIONARY_SESSION& session = gSettings.session;
    switch (access.kind) {
        case MainAccessKind::Open: return "";
        case MainAccessKind::Held:
            if (access.rights == 0 || (session.ulRights & access.rights) != 0) return "";
            return errorMsg_noPrivilegesText(missingNames(access, access.rights));
        case MainAccessKind::LoggedIn: {
            std::uint32_t missing = access.rights & ~session.ulRights;
            if (session.bLoggedIn && missing == 0) return "";
            // Nobody logged in: the first right the command needs, or the general form.
            if (!session.bLoggedIn) missing = access.rights;
            return errorMsg_noPrivilegesText(missingNames(access, missing));
        }
    }
    return "";
}

bool mainAccess_allows(const MainAccess& access) {
    std::string refusal = mainAccess_refusal(access);
    if (refusal.empty()) return true;
    errorMsg_logMessage(refusal, ErrorMsgBox::Warning, ERRORMSG_ICON_WARNING, true);
    return false;
}
