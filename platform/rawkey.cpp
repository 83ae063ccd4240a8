// Raw single-key wait on standard input.
#include "platform/rawkey.h"

#include "platform/process.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

void wait_raw_key() {
    std::fflush(stdout);
    termios saved{};
    // Settings change only when standard input is a terminal whose current settings could be read,
    // so they can be restored.
    bool tty = ::isatty(0) && ::tcgetattr(0, &saved) == 0;
    if (tty) {
        termios raw = saved;
        // Non-canonical mode with no echo: a single keypress comes back without Enter and is not
        // shown.
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        ::tcsetattr(0, TCSANOW, &raw);
    }
    for (;;) {
        if (end_signal_pending()) break;
        pollfd p[2] = {{0, POLLIN, 0}, {end_signal_fd(), POLLIN, 0}};
        // The one-second timeout rechecks the end flag even when there is no signal pipe.
        int r = ::poll(p, end_signal_fd() >= 0 ? 2 : 1, 1000);
        // A hang-up or error on input also ends the wait, so closed input cannot keep the loop
        // going.
        if (r > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            char c;
            [[maybe_unused]] ssize_t n = ::read(0, &c, 1);
            break;
        }
    }
    if (tty) ::tcsetattr(0, TCSANOW, &saved);
}
