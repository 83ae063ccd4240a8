// Terminal input to BIOS key codes. Backspace (0x7F, 0x08 or the keypad
// code) is 0x0E08, Enter (CR, LF or the keypad code) 0x1C0D, a lone Esc
// 0x011B, Alt with a letter an extended key (low byte 0). F5-F8 give the
// local session's link keys 0x0081-0x0084. 0 means: no key, drop it.
#pragma once
#include <cstdint>

// A character as the terminal delivers it (Unicode).
uint16_t decode_char(char32_t c);
// A curses key code (KEY_F(1), KEY_DC, ...).
uint16_t decode_keycode(int code);
// A character that came right after Esc: Alt with that key.
uint16_t decode_alt(char32_t c);
