// The clock and the stop signals of the emulators' main loops (see main_loop.h).
#include "main_loop.h"

#include <poll.h>
#include <signal.h>
#include <time.h>

namespace {
volatile sig_atomic_t stop = 0;
void on_signal(int) {
    stop = 1;
}
} // namespace

int64_t mono_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

void catch_stop_signals() {
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
}

bool stop_requested() {
    return stop != 0;
}

bool wait_input(const emu_pty& pty, operator_lines& lines, int ms) {
    pollfd p[2] = {{pty.master, POLLIN, 0}, {0, POLLIN, 0}};
    nfds_t n = lines.wants_stdin() ? 2 : 1;
    ::poll(p, n, ms);
    if (n == 2 && (p[1].revents & (POLLIN | POLLHUP))) lines.read_stdin();
    return (p[0].revents & POLLIN) != 0;
}
