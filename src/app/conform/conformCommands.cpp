/*
 * Handles the conform dialog's Next command. When no pass is running it starts one; otherwise it
 * drops any global-settings error, removes the highlight from the element shown, and clears it and
 * the message. It then asks the scan for the next element to show, from the resume position and
 * under the level filter.
 */
#include "app/conform/conformCommands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "app/conform/conformActions.h"
#include "app/conform/conformGlobal.h"
#include "app/conform/conformScan.h"
#include "app/conform/conformState.h"
#include "app/featuretables/featureTree.h"
#include "host/hostKeyin.h"
#include "host/hostStatus.h"
#include "host/hostView.h"
#include "pqlib/pqDB.h"
#include "pqlib/pqStatus.h"

int conformCommands_findNext() {
    CONFORM_STATE& s = conformState_state();
    if (!s.started) return conformActions_startPass();
    if (s.globalError != ConformGlobalError::None) conform_ignoreGlobalSettings();
    if (s.model && s.currentElement) {
        std::string err;
        hostView_highlight(s.model, s.currentElement, false, &err);
    }
    // Cleared before the search, so no stale element stays current if nothing more is found.
    s.currentElement = 0;
    s.message.clear();
    conform_findNextError(nullptr, s.model, s.resumePosition, s.levelFilter.c_str(), true);
    return HOST_SUCCESS;
}
