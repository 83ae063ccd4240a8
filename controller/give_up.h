// Bounded waits for a controller that may not answer: a USB adapter pulled,
// a controller that takes nothing, a card that stays busy. Every wait of a
// driver for its device goes through a gate, so no wait freezes the station.
//
// The rule, the same in every driver:
// - A wait gives up after 2 s in which nothing moved.
// - The first wait that gives up marks the start-up as owed. From then on a
//   wait tries once and gives up at once when nothing moves (no 2 s each), and
//   the driver skips the rest of its start-up.
// - Once the controller answers (a byte comes from it), gate_answered tells
//   the driver, once, to run its start-up again.
#pragma once
#include "platform/clock.h"

#include <cstdint>

struct give_up_gate {
    int16_t owed = 0; // a wait gave up: the start-up is to be run again
};

constexpr int GIVE_UP_MS = 2000;
constexpr int GIVE_UP_STEP_MS = 10;

// What one look at the device achieved.
enum class wait_step { done, moved, stalled };

// Calls `step` until it reports done; true then. Between looks that moved
// nothing it waits 10 ms, and gives up (false) after 2 s of them, or after
// the first such look once the start-up is owed.
template <class Step> bool gate_wait(give_up_gate& g, Step step) {
    int stalled_ms = 0;
    for (;;) {
        wait_step s = step();
        if (s == wait_step::done) return true;
        if (s == wait_step::moved) {
            stalled_ms = 0;
            continue;
        }
        if (g.owed || stalled_ms >= GIVE_UP_MS) {
            g.owed = 1;
            return false;
        }
        clock_sleep_ms(GIVE_UP_STEP_MS);
        stalled_ms += GIVE_UP_STEP_MS;
    }
}

// The controller answered: true once when the start-up is owed (the driver
// runs it again now), false otherwise.
inline bool gate_answered(give_up_gate& g) {
    if (!g.owed) return false;
    g.owed = 0;
    return true;
}
