// The "Next Message" field of the status area.
#pragma once
#include <cstdint>

// Shows last + 1 as "Next Message: %06ld" at column 30 of row 21 (the
// console draws it on the next status update); "Next Message: none" when
// last is the top of the range (INT32_MAX).
void show_next_number(int32_t last);
