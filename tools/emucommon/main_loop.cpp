// The clock and the stop signals of the emulators' main loops (see main_loop.h).
#include "main_loop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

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

bool wait_input(emu_pty& pty, operator_lines& lines, int ms, std::string& got, const char*& why) {
    got.clear();
    // Standard output is watched for its reader only (no events asked for:
    // a pipe reports POLLERR once no one reads it, a terminal POLLHUP once
    // hung up; a file never). A closed one is not watched at all.
    static const bool out_open = ::fcntl(1, F_GETFD) != -1;
    pollfd p[3] = {{pty.master, POLLIN, 0},
                   {out_open ? 1 : -1, 0, 0},
                   {lines.wants_stdin() ? 0 : -1, POLLIN, 0}};
    if (::poll(p, 3, ms) <= 0) return true; // the time is up, or a signal came
    // At its end or in error, standard input is read once more and then
    // left alone (read_stdin marks it ended).
    if (p[2].revents) lines.read_stdin();
    if (p[1].revents & (POLLERR | POLLHUP)) {
        why = "no one reads the output any more";
        return false;
    }
    // The emulator holds the slave open, so the master hangs up only when
    // the terminal itself is gone.
    if (p[0].revents & (POLLERR | POLLNVAL) ||
        (p[0].revents & POLLHUP && pty.slave >= 0 && !(p[0].revents & POLLIN))) {
        why = "the pseudo-terminal failed";
        return false;
    }
    // No slave held: a hang-up is the mailbox having closed its side, and
    // stays until it opens it again; wait out the time all the same.
    if (p[0].revents & POLLHUP && pty.slave < 0) ::usleep(static_cast<useconds_t>(ms) * 1000);
    if (!(p[0].revents & POLLIN)) return true;
    char buf[256];
    const long r = pty.read_in(buf, sizeof buf);
    if (r > 0) got.assign(buf, static_cast<size_t>(r));
    // EIO with no slave held: the mailbox has closed its side, nothing now.
    if (r > 0 || (r < 0 && (errno == EAGAIN || errno == EINTR || (errno == EIO && pty.slave < 0))))
        return true;
    why = "the pseudo-terminal failed";
    return false;
}
