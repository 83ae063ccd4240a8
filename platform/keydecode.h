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

// The bytes of an escape sequence that the terminal description does not
// know (ESC [ 9 9 ~, ESC O x) are no typed text: after ESC "[" every byte
// up to and including the final one (0x40-0x7E), after ESC "O" the one byte
// that follows, are dropped.
class esc_tail {
  public:
    void start(char32_t introducer) { state = introducer == '[' ? csi : ss3; }
    void reset() { state = none; }
    // True when `c` belongs to the sequence begun (and is dropped).
    bool drop(char32_t c);

  private:
    enum { none, csi, ss3 } state = none;
};
