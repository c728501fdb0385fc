/*
 * Calls the reset or clear of each of the eleven host modules listed, one after another, with the
 * selection and the fence emptied through their clear calls.
 */
#include "support/testHost.h"

#include "host/hostActive.h"
#include "host/hostCfg.h"
#include "host/hostDialog.h"
#include "host/hostFence.h"
#include "host/hostKeyin.h"
#include "host/hostMsg.h"
#include "host/hostPick.h"
#include "host/hostSelect.h"
#include "host/hostShell.h"
#include "host/hostUi.h"
#include "host/hostView.h"

namespace kltest {

void resetHost() {
    hostKeyin_reset();
    hostActive_reset();
    hostUi_reset();
    hostDialog_reset();
    hostCfg_reset();
    hostMsg_reset();
    hostShell_reset();
    hostView_reset();
    hostPick_reset();
    hostSelect_clear();
    hostFence_clear();
}

}  // namespace kltest
