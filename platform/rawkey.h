// One key from the terminal before (or without) the console screen: the
// "Press any key" waits of start-up.
#pragma once

// Waits for one key on standard input (raw mode when it is a terminal).
// Returns at end of input or on an end signal as well.
void wait_raw_key();
