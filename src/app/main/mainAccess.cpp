#include "app/main/mainAccess.h"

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

// The name for the message: the entry's own when its first missing bit is one of its rights and
// it names one, else the bit's.  Bits are tried in kNamed's order, then unnamed bits (general
// form).
const char* missingName(const MainAccess& access, std::uint32_t missing) {
    for (const NamedRight& r : kNamed)
        if (missing & r.bit) return access.name ? access.name : r.name;
    return access.name;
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
            return errorMsg_noPrivilegeText(missingName(access, access.rights));
        case MainAccessKind::LoggedIn: {
            std::uint32_t missing = access.rights & ~session.ulRights;
            if (session.bLoggedIn && missing == 0) return "";
            // Nobody logged in: the first right the command needs, or the general form.
            if (!session.bLoggedIn) missing = access.rights;
            return errorMsg_noPrivilegeText(missing ? missingName(access, missing) : nullptr);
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
