// The mailbox session's state.
#include "session/mbo_state.h"

#include "core/state.h"

mbo_state mbo;

void mbo_reset() {
    mbo = mbo_state{};
}

// Only the timers in use move to now; an idle one keeps its value.
void mbo_rebase_timers() {
    if (mbo.aab.settling) mbo.aab.start_time = core.now;
    if (mbo.aab.counting) mbo.aab.last_tick = core.now;
    if (mbo.disc_armed) mbo.disc_time = core.now;
}
