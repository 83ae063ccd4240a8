// The mailbox session's state.
#include "session/mbo_state.h"

mbo_state mbo;

void mbo_reset() {
    mbo = mbo_state{};
}
