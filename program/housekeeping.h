// The once-a-second work of the main loop and the waits that keep the
// controller polled.
#pragma once
#include <cstdint>

// Every main-loop pass; works once per second of `now`: the delayed
// disconnect, the free-memory field, the return to mailbox mode (AMODE), the
// identification period, the channel watchdog, the login time-out, and once
// a minute the update trigger, the alarm hours and the clock. A clock that
// is set (steps back, or forward by more than a minute beyond the time that
// passed) starts every timer anew.
void housekeeping();

// The timers as the program starts them at `now`: the identification
// period, the channel watchdog and the login time-out; no identification due.
void start_timers();

// Waits between n + 1 and n + 2 seconds of the clock while polling the
// controller, then redraws the status line. `now` is left as it was.
void wait_seconds(int16_t n);
