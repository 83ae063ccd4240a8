// The housekeeping timers' shared state.
#include "core/timers.h"

timer_state tmr;

void timers_reset() {
    tmr = timer_state{};
}
