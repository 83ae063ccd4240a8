// The mailbox session's own state (what the status line and the lower
// layers read is in the shared state).
#pragma once
#include <cstdint>

struct mbo_state {
    int16_t ncnc_due = 0; // switching the mailbox off mid-link sends "\nNCNC"
};
extern mbo_state mbo;

// Back to the start-up state (tests).
void mbo_reset();
