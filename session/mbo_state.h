// The mailbox session's own state: who is logged in and with what rights,
// the answerback wait, and the delayed disconnect after a session ends.
// What the status line and the lower layers read (session_state, logged_in,
// remote_call, mbo_on) is in the shared state (core/state.h); the flags of
// the register record last found are users.found_flags (session/users.h).
#pragma once
#include <cstdint>

// The answerback wait: all 0 while idle.
struct aab_wait {
    int16_t settling = 0;   // the first 3 seconds after the who-are-you request
    int16_t counting = 0;   // counting seconds in which the link is idle
    int16_t idle_count = 0; // idle seconds counted so far
    int16_t expired = 0;    // over without an answer
    int16_t retries = 0;    // who-are-you repetitions left (a wait during a session)
    int64_t start_time = 0; // when the settling phase began
    int64_t last_tick = 0;  // the second last counted
};

struct mbo_state {
    int16_t ncnc_due = 0;    // switching the mailbox off mid-link sends "\nNCNC"
    char user_call[8] = "";  // the logged-in user as messages address it (at most 6)
    char confirming[8] = ""; // the call the caller is asked to confirm (SS_NEW)
    uint16_t user_flags = 0; // the session's copy of the user's register flags
    int16_t privileged = 0;  // user_flags had UF_PRIV at login
    int16_t disc_armed = 0;  // the delayed disconnect after close_mbo is pending
    int64_t disc_time = 0;   // when close_mbo ran
    aab_wait aab;
};
extern mbo_state mbo;

// Back to the start-up state (tests).
void mbo_reset();
// The clock stepped (back, or forward by more than a minute): the answerback
// wait and the delayed disconnect count from `now` again.
void mbo_rebase_timers();
