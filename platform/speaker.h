// The PC speaker: the Linux console tone where the terminal is a virtual
// console. Elsewhere there is no tone and the caller rings the bell.
#pragma once
#include <cstdint>

// Starts a tone with the interval-timer divisor of the PC; false when the
// terminal has no speaker.
bool speaker_on(uint32_t divisor);
void speaker_off();
