// The shutdown log's text for each unload reason.
#include <gtest/gtest.h>

#include "host/hostStatus.h"
#include "pqlib/pqDebug.h"

// Each reason code should produce one fixed line ending in a newline. Codes -6 through 4 each have
// their own label. Code 0 and the out-of-range codes 5 and -7 all share "Unknown termination",
// with the number itself still printed.
TEST(PqDebug, EveryUnloadReasonHasItsText) {
    const std::pair<int, const char*> cases[] = {
        {-6, "System terminated. Unloading app domain: -6\n"},
        {-5, "System terminated. Entering restricted rights: -5\n"},
        {-4, "System terminated. Unload UI servers: -4\n"},
        {-3, "System terminated. Library unload: -3\n"},
        {-2, "System terminated. Shutdown: -2\n"},
        {-1, "System terminated. Fatal error: -1\n"},
        {0, "System terminated. Unknown termination: 0\n"},
        {1, "System terminated. Shutdown Command: 1\n"},
        {2, "System terminated. Exit: 2\n"},
        {3, "System terminated. Terminate by app: 3\n"},
        {4, "System terminated. Exception: 4\n"},
        {5, "System terminated. Unknown termination: 5\n"},
        {-7, "System terminated. Unknown termination: -7\n"},
    };
    for (const auto& [reason, expected] : cases) {
        // A fresh string for each case means the check covers exactly the text one call leaves,
        // not text built up over earlier calls.
        std::string text;
        EXPECT_EQ(pqDebug_mdlUnloaded(&text, reason), HOST_SUCCESS);
        EXPECT_EQ(text, expected);
    }
    // A null output pointer must be refused with HOST_ERROR instead of being written through.
    EXPECT_EQ(pqDebug_mdlUnloaded(nullptr, 2), HOST_ERROR);
}
