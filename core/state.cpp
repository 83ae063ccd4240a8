// The shared main-loop state.
#include "core/state.h"

core_state core;

void core_reset() {
    core = core_state{};
}
