// The clock: wall time for `now`, a monotonic clock for waits. Tests install
// a fake clock that advances only when told.
#pragma once
#include <cstdint>

class host_clock {
  public:
    virtual ~host_clock() = default;
    virtual int64_t wall() = 0;        // seconds since 1970, GMT
    virtual int64_t mono_ms() = 0;     // monotonic milliseconds
    virtual void sleep_ms(int ms) = 0; // a wait that nothing needs to interrupt
    // Milliseconds until wall() next turns to a new second: 1 to 1000.
    virtual int ms_to_next_second() = 0;
    // An idle wait: at most `ms` (less where a device asked, see
    // wait_poll_within), ended at once by input on a watched descriptor
    // (keyboard, controller) or an end signal.
    virtual void idle_wait(int ms) = 0;
};

// The main loop's wait after a pass that moved nothing: until the next whole
// second of the clock, when the timers and the controller's status poll are
// due, or sooner where a device asked; a key, a byte from the controller or
// an end signal ends it at once.
void idle_wait_until_due();

// Descriptors whose input ends an idle wait.
void wait_watch_fd(int fd);
// A device with no descriptor to wait on (the PCI-3000 card) that has work
// asks for its next poll within `ms`: the next idle wait lasts at most that
// long. Asked afresh at each poll; an idle device asks nothing.
void wait_poll_within(int ms);
// The length of an idle wait of `ms` after those requests, which it takes.
int wait_capped(int ms);

class fake_clock : public host_clock {
  public:
    int64_t start_wall = 1'000'000'000; // 2001-09-09 01:46:40 GMT
    int64_t mono = 0;
    int64_t wall() override { return start_wall + mono / 1000; }
    int64_t mono_ms() override { return mono; }
    void sleep_ms(int ms) override { mono += ms; }
    int ms_to_next_second() override { return static_cast<int>(1000 - mono % 1000); }
    void idle_wait(int ms) override { mono += wait_capped(ms); }
    void advance_ms(int64_t ms) { mono += ms; }
    void set_wall(int64_t s) { start_wall = s - mono / 1000; }
};

host_clock& clock_get();
void clock_install(host_clock* c); // null restores the real clock

// Shorthands for the rest of the program.
inline int64_t clock_wall() {
    return clock_get().wall();
}
inline int64_t clock_mono_ms() {
    return clock_get().mono_ms();
}
inline void clock_sleep_ms(int ms) {
    clock_get().sleep_ms(ms);
}
