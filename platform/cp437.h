// The PC character set (code page 437) and Unicode.
#pragma once
#include <cstdint>

// The glyph of a PC character byte; 0x00 shows as a blank.
char32_t cp437_to_unicode(uint8_t c);
// The PC byte of a Unicode character, or -1 when the set has none.
int unicode_to_cp437(char32_t u);
