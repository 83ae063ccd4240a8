// The autoforward dialogue's own flags (the flags that the driver and the
// channel streams follow, fwd_active and fwd_call, are in the shared state).
#pragma once
#include <cstdint>

struct forward_state {
    int16_t fwd_request = 0; // a forwarding pass is asked for
    int16_t fwd_dialled = 0; // menu D placed a call: forward once the partner answers
};
extern forward_state fwd;

// Back to the start-up state (tests).
void forward_reset();
