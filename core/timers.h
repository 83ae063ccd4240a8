// The housekeeping timers that other parts read and clear: the station
// identification period, the login time-out, the return to mailbox mode,
// the link greeting's wait, the clock and the update trigger. Every time
// is a whole second of `now`; activity_time lives with the channel streams
// that refresh it, the delayed disconnect with the session.
#pragma once
#include <cstdint>

struct timer_state {
    int64_t last_tick = 0;      // `now` at the last housekeeping second (0: none yet)
    int64_t last_tick_mono = 0; // the monotonic clock (ms) at that second
    int16_t ident_due = 0;      // the next a_send of kind 1 identifies the station
    int64_t ident_time = 0;     // start of the current identification period
    int64_t prompt_time = 0;    // start of the login time-out
    int64_t amode_timer = 0;    // last second the mailbox was on (AMODE)
    int64_t greet_timer = 0;    // when the ARQ link of the pending greeting came up
    int16_t prev_link_mode = 1; // link_mode at the end of the previous link watch
    int16_t last_min = 99;      // minute of the clock shown (99: none yet)
    int16_t local_clock = 1;    // the clock shows local time (1) or GMT (0)
    int16_t clock_redraw = 0;   // draw the clock on the next housekeeping second
    int16_t update_latch = 1;   // the update was triggered in this TUPDATE hour (or the
                                // program started in it)
    int16_t update_due = 0;     // the nightly update is due
    int16_t alarm_on = 1;       // the operator alarm may sound
};
extern timer_state tmr;

// Back to the start-up state (tests).
void timers_reset();
