// The autoforward dialogue's flags.
#include "forward/fwd_state.h"

#include "forward/afwd.h"

forward_state fwd;

void forward_reset() {
    fwd = forward_state{};
    afwd_reset();
}
