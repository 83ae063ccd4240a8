// The once-a-second work of the main loop and the waits that keep the
// controller polled.
#pragma once
#include <cstdint>

// Waits between n + 1 and n + 2 seconds of the clock while polling the
// controller, then redraws the status line. `now` is left as it was.
void wait_seconds(int16_t n);
