// Keyboard selection, the fake keyboard and the BIOS codes of characters.
#include "platform/keyboard.h"

namespace {

// Scan codes of the US keyboard for ASCII 0x20-0x7E (shifted and unshifted
// characters of a key share its scan code).
constexpr uint8_t scan_of[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33,
    0x0C, 0x34, 0x35,                                                             // ' '-'/'
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,                   // 0-9
    0x27, 0x27, 0x33, 0x0D, 0x34, 0x35, 0x03,                                     // :-@
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, // A-M
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, // N-Z
    0x1A, 0x2B, 0x1B, 0x07, 0x0C, 0x29,                                           // [-`
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, // a-m
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, // n-z
    0x1A, 0x2B, 0x1B, 0x29,                                                       // {-~
};

} // namespace

uint16_t key_of_char(uint8_t c) {
    switch (c) {
    case '\t': return K_TAB;
    case '\r':
    case '\n': return K_ENTER;
    case 0x1B: return K_ESC;
    case 0x08:
    case 0x7F: return K_BS;
    default: break;
    }
    if (c >= 0x20 && c <= 0x7E) return static_cast<uint16_t>(scan_of[c - 0x20] << 8 | c);
    if (c >= 0x01 && c <= 0x1A) {
        // Ctrl with a letter: the letter's scan code and the control character.
        return static_cast<uint16_t>(scan_of['a' + c - 1 - 0x20] << 8 | c);
    }
    if (c >= 0x80) return c; // a PC character typed with Alt and the keypad
    return 0;
}

void fake_keyboard::type(const char* text) {
    for (; text && *text; ++text)
        if (uint16_t k = key_of_char(static_cast<uint8_t>(*text))) push(k);
}

uint16_t fake_keyboard::read() {
    if (keys.empty()) {
        ++starved;
        return 0;
    }
    uint16_t k = keys.front();
    keys.pop_front();
    return k;
}

host_keyboard* terminal_keyboard(); // platform/term_keyboard.cpp

namespace {
host_keyboard* current = nullptr;
}

host_keyboard& kbd_get() {
    return current ? *current : *terminal_keyboard();
}
void kbd_install(host_keyboard* k) {
    current = k;
}
