// Decoding of terminal keys into BIOS codes.
#define NCURSES_WIDECHAR 1
#include "platform/keydecode.h"

#include "platform/cp437.h"
#include "platform/keyboard.h"

#include <curses.h>

uint16_t decode_char(char32_t c) {
    // ASCII goes through key_of_char and gets a scan code; anything else is its CP437 code alone
    // in the low byte (U+00C4 gives 0x008E), or 0 when there is none.
    if (c < 0x80) return key_of_char(static_cast<uint8_t>(c));
    int pc = unicode_to_cp437(c);
    return pc < 0 ? 0 : static_cast<uint16_t>(pc);
}

uint16_t decode_keycode(int code) {
    // n runs from 1 to 10. F5 to F8 give 0x0081 to 0x0084; the rest put scan code 0x3B + n - 1 in
    // the high byte, so F1 gives 0x3B00, F9 0x4300 and F10 0x4400.
    if (code >= KEY_F(1) && code <= KEY_F(10)) {
        int n = code - KEY_F(0);
        if (n >= 5 && n <= 8) return static_cast<uint16_t>(0x0081 + n - 5);
        return static_cast<uint16_t>((0x3B + n - 1) << 8);
    }
    switch (code) {
    case KEY_F(11): return 0x8500;
    case KEY_F(12): return 0x8600;
    case KEY_BACKSPACE: return K_BS;
    case KEY_ENTER: return K_ENTER;
    case KEY_DC: return K_DEL;
    case KEY_IC: return 0x5200;
    case KEY_HOME: return 0x4700;
    case KEY_END: return 0x4F00;
    case KEY_PPAGE: return 0x4900;
    case KEY_NPAGE: return 0x5100;
    case KEY_UP: return 0x4800;
    case KEY_DOWN: return 0x5000;
    case KEY_LEFT: return 0x4B00;
    case KEY_RIGHT: return 0x4D00;
    case KEY_BTAB: return 0x0F00;
    default: return 0;
    }
}

uint16_t decode_alt(char32_t c) {
    // Alt with 1 to 9 gives high bytes 0x78 to 0x80, and Alt with 0 gives 0x81. Alt with a letter
    // keeps only the letter's scan code, so 'x' and 'X' both give 0x2D00.
    if (c >= '1' && c <= '9') return static_cast<uint16_t>((0x78 + c - '1') << 8);
    if (c == '0') return 0x8100;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return static_cast<uint16_t>(key_of_char(static_cast<uint8_t>(c)) & 0xFF00);
    return 0;
}

bool esc_tail::drop(char32_t c) {
    switch (state) {
    case none: return false;
    // After ESC O exactly one byte is dropped, whatever it is.
    case ss3: state = none; return true;
    case csi: break;
    }
    // Parameter and intermediate bytes (0x20-0x3F) go on, a final byte ends
    // the sequence; anything else (a control byte, a non-ASCII character) is
    // no part of it.
    if (c >= 0x20 && c <= 0x3F) return true;
    // A final byte is dropped and ends the sequence; any other byte ends it too but is returned as
    // typed.
    state = none;
    return c >= 0x40 && c <= 0x7E;
}
