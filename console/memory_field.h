// The free-memory field of the keyboard window's title line (setting HEAP).
#pragma once

// Writes at column 17 of row 21 the memory the system still has for
// programs, in MiB (1,048,576 bytes), as six digits: 999999 at most,
// "??????" when the system does not tell. The keyboard window is current
// afterwards.
void show_memory();
