// The once-a-second work of the main loop and the waits that keep the
// controller polled.
#include "program/housekeeping.h"

#include "console/layout.h"
#include "controller/ctl.h"
#include "platform/clock.h"

void wait_seconds(int16_t n) {
    const int64_t t = clock_wall();
    while (clock_wall() <= t + n + 1) {
        ctl_poll();
        clock_sleep_ms(10);
    }
    status_update();
}
