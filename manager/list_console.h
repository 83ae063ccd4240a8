// The message list paged on the whole console screen (message manager).
#pragma once
#include <cstdint>

// Pages the list of the records that find_mscb returns (every record the
// search finds, as list_line writes them) on the whole console screen, newest first, 23 lines a
// page; Q at a pause ends it. Records of size 0 (not completely received)
// are left out.
void list_console(uint16_t options, uint16_t mask, int32_t min_number, const char* text);
