// The housekeeping timers that other parts read and clear: the station
// identification period.
#pragma once
#include <cstdint>

struct timer_state {
    int16_t ident_due = 0;    // the next a_send of kind 1 identifies the station
    int64_t ident_time = 0;   // start of the current identification period
    int64_t prompt_time = 0;  // start of the login time-out
    int16_t local_clock = 1;  // the clock shows local time (1) or GMT (0)
    int16_t clock_redraw = 0; // draw the clock on the next housekeeping second
};
extern timer_state tmr;

// Waits between n + 1 and n + 2 seconds of the clock while polling the
// controller, then redraws the status line. `now` is left as it was.
void wait_seconds(int16_t n);

// Back to the start-up state (tests).
void timers_reset();
