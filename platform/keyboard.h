// The keyboard as the program sees it: a test for a waiting key and the read
// of one 16-bit key code (scan code in the high byte, character in the low
// byte, as the PC BIOS gives them). The real keyboard decodes the terminal's
// input; tests install a fake and push keys into it.
#pragma once
#include <cstdint>
#include <deque>

// Key codes the program acts on.
enum key_code : uint16_t {
    K_TAB = 0x0F09,
    K_ENTER = 0x1C0D,
    K_ESC = 0x011B,
    K_BS = 0x0E08,
    K_F1 = 0x3B00,
    K_F2 = 0x3C00,
    K_F3 = 0x3D00,
    K_F4 = 0x3E00,
    K_F5 = 0x0081,
    K_F6 = 0x0082,
    K_F7 = 0x0083,
    K_F8 = 0x0084,
    K_F9 = 0x4300,
    K_F10 = 0x4400,
    K_DEL = 0x5300,
};

class host_keyboard {
  public:
    virtual ~host_keyboard() = default;
    virtual bool hit() = 0; // a key is waiting
    // One key, waiting for it. Returns 0 when the wait ends without a key
    // (an end signal, the end of input).
    virtual uint16_t read() = 0;
    virtual int fd() { return -1; } // descriptor that becomes readable with input
};

// Keys pushed by a test. A read with nothing queued counts as starved and
// returns 0, as a wait ended by a signal does.
class fake_keyboard : public host_keyboard {
  public:
    std::deque<uint16_t> keys;
    int starved = 0;
    void push(uint16_t k) { keys.push_back(k); }
    // Printable text as keys; '\r' and '\n' are Enter, '\b' Backspace,
    // '\t' Tab, 0x1B Esc.
    void type(const char* text);
    bool hit() override { return !keys.empty(); }
    uint16_t read() override;
};

host_keyboard& kbd_get();
void kbd_install(host_keyboard* k); // null restores the terminal keyboard

inline bool kbd_hit() {
    return kbd_get().hit();
}
inline uint16_t kbd_read() {
    return kbd_get().read();
}

// The BIOS code of an ASCII character as typed on a US keyboard (its scan
// code in the high byte); 0 for bytes that no key gives.
uint16_t key_of_char(uint8_t c);
