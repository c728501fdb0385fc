// Putting the host's process-wide state back as a fresh process has it, between tests: keyin
// tables and queue, active parameters, message and user-interface records with their scripted
// answers and dialogs, configuration, shell calls, views, picks, the selection and the fence.
// Tests that share one process call it in SetUp and TearDown, so no test sees another's state.
#pragma once

namespace kltest {

void resetHost();

}  // namespace kltest
