// The housekeeping timers that other parts read and clear: the station
// identification period, the login time-out, the clock and the update
// trigger.
#pragma once
#include <cstdint>

struct timer_state {
    int16_t ident_due = 0;    // the next a_send of kind 1 identifies the station
    int64_t ident_time = 0;   // start of the current identification period
    int64_t prompt_time = 0;  // start of the login time-out
    int16_t local_clock = 1;  // the clock shows local time (1) or GMT (0)
    int16_t clock_redraw = 0; // draw the clock on the next housekeeping second
    int16_t update_due = 0;   // the nightly update is due
};
extern timer_state tmr;

// Back to the start-up state (tests).
void timers_reset();
