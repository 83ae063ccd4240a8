// The real clock, and the idle wait of the main loop.
#include "platform/clock.h"

#include "platform/process.h"

#include <poll.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {
std::vector<int>& watched() {
    static std::vector<int> fds;
    return fds;
}
int poll_within = -1; // -1: no device asked
} // namespace

void wait_poll_within(int ms) {
    if (ms >= 0 && (poll_within < 0 || ms < poll_within)) poll_within = ms;
}

int wait_capped(int ms) {
    if (poll_within >= 0 && poll_within < ms) ms = poll_within;
    poll_within = -1;
    return ms;
}

void wait_watch_fd(int fd) {
    if (fd >= 0 && std::find(watched().begin(), watched().end(), fd) == watched().end())
        watched().push_back(fd);
}

namespace {
timespec realtime() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts;
}

class real_clock : public host_clock {
  public:
    // Seconds and the wait for the next one come from the same clock, so a
    // wait to the next second never wakes just before wall() turns.
    int64_t wall() override { return static_cast<int64_t>(realtime().tv_sec); }
    int ms_to_next_second() override {
        return 1000 - static_cast<int>(realtime().tv_nsec / 1'000'000);
    }
    int64_t mono_ms() override {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
    }
    void sleep_ms(int ms) override {
        timespec ts{ms / 1000, (ms % 1000) * 1'000'000L};
        while (nanosleep(&ts, &ts) != 0) {
        }
    }
    void idle_wait(int ms) override {
        ms = wait_capped(ms);
        if (end_signal_pending()) return;
        pollfd p[16];
        nfds_t n = 0;
        for (int fd : watched())
            if (n < 15) p[n++] = {fd, POLLIN, 0};
        if (end_signal_fd() >= 0) p[n++] = {end_signal_fd(), POLLIN, 0};
        ::poll(p, n, ms);
    }
};
real_clock the_real_clock;
host_clock* current = &the_real_clock;
} // namespace

host_clock& clock_get() {
    return *current;
}

void idle_wait_until_due() {
    clock_get().idle_wait(clock_get().ms_to_next_second());
}
void clock_install(host_clock* c) {
    current = c ? c : &the_real_clock;
}
