// The housekeeping timers' shared state.
#include "core/timers.h"

#include "console/layout.h"
#include "controller/ctl.h"
#include "platform/clock.h"

timer_state tmr;

void timers_reset() {
    tmr = timer_state{};
}

void wait_seconds(int16_t n) {
    const int64_t t = clock_wall();
    while (clock_wall() <= t + n + 1) {
        ctl_poll();
        clock_sleep_ms(10);
    }
    status_update();
}
