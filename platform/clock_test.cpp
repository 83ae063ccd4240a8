// The main loop's idle wait: to the next whole second of the clock, or
// sooner where a device asked.
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace {

TEST(idle_wait, lasts_until_the_next_whole_second_or_a_device_request) {
    struct row {
        int64_t at_ms;   // into the fake clock
        int asked_ms;    // a device's wait_poll_within, -1 none
        int64_t wait_ms; // how long the idle wait lasted
    };
    for (row r : {row{0, -1, 1000}, row{1, -1, 999}, row{1999, -1, 1}, row{2250, -1, 750},
                  row{2250, 10, 10}, row{2250, 900, 750}, row{3000, 0, 0}}) {
        SCOPED_TRACE(r.at_ms);
        fake_clock clk;
        clock_install(&clk);
        clk.advance_ms(r.at_ms);
        const int64_t second = clk.wall();
        if (r.asked_ms >= 0) wait_poll_within(r.asked_ms);
        idle_wait_until_due();
        EXPECT_EQ(clk.mono_ms() - r.at_ms, r.wait_ms);
        if (r.asked_ms < 0) {
            EXPECT_EQ(clk.wall(), second + 1) << "wakes as the second turns";
        }
        // A request counts for one wait only.
        const int64_t t = clk.mono_ms();
        idle_wait_until_due();
        EXPECT_EQ(clk.mono_ms() - t, 1000 - t % 1000);
        clock_install(nullptr);
    }
}

// The real clock never wakes the loop just before the second turns, which
// would cost a second pass and leave the timers a second late.
TEST(idle_wait, real_clock_wakes_once_the_second_has_turned) {
    for (int i = 0; i < 2; ++i) {
        const int64_t before = clock_wall();
        idle_wait_until_due();
        EXPECT_GE(clock_wall(), before + 1);
    }
}

} // namespace
