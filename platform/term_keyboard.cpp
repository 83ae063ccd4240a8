// The terminal keyboard: curses input decoded into BIOS codes. A wait for a
// key keeps the screen drawn, follows resizes and ends on an end signal.
#define NCURSES_WIDECHAR 1
#include "platform/keyboard.h"
#include "platform/keydecode.h"
#include "platform/process.h"
#include "platform/terminal.h"

#include <curses.h>
#include <poll.h>

namespace {

class term_keyboard : public host_keyboard {
  public:
    bool hit() override {
        if (!term_active()) return false;
        if (keys.empty()) fetch();
        return !keys.empty();
    }

    uint16_t read() override {
        for (;;) {
            if (hit()) {
                uint16_t k = keys.front();
                keys.pop_front();
                return k;
            }
            if (!term_active() || end_signal_pending()) return 0;
            term_render();
            pollfd p[2] = {{term_input_fd(), POLLIN, 0}, {end_signal_fd(), POLLIN, 0}};
            // A resize interrupts the wait (the signal); the next fetch sees it.
            ::poll(p, end_signal_fd() >= 0 ? 2 : 1, 1000);
            if (p[0].revents & (POLLHUP | POLLERR)) return 0;
        }
    }

    int fd() override { return term_input_fd(); }

  private:
    std::deque<uint16_t> keys;
    esc_tail tail; // a sequence being dropped

    // Everything the terminal has ready, until one key results.
    void fetch() {
        for (;;) {
            wint_t c;
            int r = get_wch(&c);
            if (r == ERR) return;
            uint16_t k = 0;
            if (r == OK && tail.drop(static_cast<char32_t>(c))) continue;
            if (r == KEY_CODE_YES) {
                tail.reset();
                if (c == KEY_RESIZE) {
                    term_resized();
                    continue;
                }
                k = decode_keycode(static_cast<int>(c));
            } else if (c == 0x1B) {
                // Esc with a character right behind it is Alt and that key.
                wint_t n;
                int r2 = get_wch(&n);
                if (r2 == OK && (n == '[' || n == 'O')) {
                    // A sequence the terminal description does not know:
                    // dropped up to its final byte. Alone, Esc and the key
                    // are Alt with it.
                    wint_t f;
                    const int r3 = get_wch(&f);
                    if (r3 == ERR) {
                        k = decode_alt(static_cast<char32_t>(n));
                    } else {
                        tail.start(static_cast<char32_t>(n));
                        if (r3 == OK && tail.drop(static_cast<char32_t>(f))) continue;
                        tail.reset(); // no part of it: read again as itself
                        if (r3 == OK)
                            unget_wch(f);
                        else
                            ungetch(static_cast<int>(f));
                        continue;
                    }
                } else if (r2 == OK && n != 0x1B) {
                    k = decode_alt(static_cast<char32_t>(n));
                } else {
                    keys.push_back(K_ESC);
                    if (r2 == OK) {
                        keys.push_back(K_ESC);
                    } else if (r2 == KEY_CODE_YES) {
                        if (n == KEY_RESIZE)
                            term_resized();
                        else if (uint16_t k2 = decode_keycode(static_cast<int>(n)))
                            keys.push_back(k2);
                    }
                    return;
                }
            } else {
                k = decode_char(static_cast<char32_t>(c));
            }
            if (k) {
                keys.push_back(k);
                return;
            }
        }
    }
};

term_keyboard the_keyboard;

} // namespace

host_keyboard* terminal_keyboard() {
    return &the_keyboard;
}
