// The operator's keys: the main loop hands one waiting key at a time here.
#pragma once

// Reads one key and routes it by the console mode.
void kbd_dispatch();
