/*
 * Lets the user pick which candidate feature the current element is to change to, and switches
 * whether changes from the Drafting Menu are made. Both store their choice in the shared conform
 * state: the first as the selected candidate and a prompt message, the second as the draftChange
 * flag.
 */
#include "app/conform/conformDraft.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/conform/conformDialog.h"
#include "app/conform/conformShow.h"
#include "app/conform/conformState.h"
#include "app/featuretables/featureName.h"
#include "host/hostMsg.h"
#include "host/hostStatus.h"
#include "host/hostText.h"
#include "pqlib/pqStatus.h"

int conformDraft_setFeature(PQLIB_SYMBOLOGYFEATURE* feature) {
    CONFORM_STATE& s = conformState_state();
    if (!feature || !conformState_hasCurrent()) return PQLIB_ERROR;
    // Candidates are matched by pointer, so only the very feature object held in the list is
    // found.
    for (size_t i = 0; i < s.candidates.size(); ++i) {
        if (s.candidates[i].feature != feature) continue;
        s.selected = static_cast<int>(i);
        std::string name;
        feature_buildFullPathNameAExt(name, feature, false, false);
        // The candidate number is 1-based: index 0 is shown as candidate 1. The dialog is then
        // refreshed and printed.
        s.message = "Change to '" + name + "' (candidate " + std::to_string(i + 1) + "): type change to apply it.";
        conformDialog_updateDialog(true);
        return PQLIB_SUCCESS;
    }
    hostMsg_error("The feature picked is not a candidate for the element shown");
    return PQLIB_ERROR;
}

int conformDraft_setChangeOption(const std::string& value) {
    CONFORM_STATE& s = conformState_state();
    std::string v = hostText_trim(value);
    // An empty value switches the flag; on and off are matched ignoring case, and anything else
    // leaves the flag unchanged and returns HOST_ERROR.
    if (v.empty()) s.draftChange = !s.draftChange;
    else if (hostText_equalNoCase(v, "on")) s.draftChange = true;
    else if (hostText_equalNoCase(v, "off")) s.draftChange = false;
    else {
        hostMsg_error("'" + v + "' is not on or off");
        return HOST_ERROR;
    }
    hostMsg_status(std::string("Conform change from the Drafting Menu ") + (s.draftChange ? "on" : "off"));
    return HOST_SUCCESS;
}
