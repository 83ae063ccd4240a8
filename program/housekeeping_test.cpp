// The once-a-second timers with the fake clock: identification, watchdog,
// login time-out, the return to mailbox mode, the update trigger, the alarm
// hours, the clock and the free-memory field, and a clock that is set.
#include "program/housekeeping.h"

#include "channel/channel.h"
#include "console/layout.h"
#include "core/link.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/timers.h"
#include "platform/cells.h"
#include "platform/meminfo.h"
#include "platform/timefmt.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/station.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

using rc = recording_controller;

constexpr int64_t hour = 3600;
constexpr int64_t day = 24 * hour;
constexpr int64_t sep9_0030 = 999'995'400; // 2001-09-09 00:30:00 GMT

void set_tz(const char* tz) {
    ::setenv("TZ", tz, 1);
    ::tzset();
}

struct housekeeping_case : station_test {
    scratch_dir dir; // the update writes the station's files here
    std::string saved_tz;
    bool had_tz = false;

    void SetUp() override {
        station_test::SetUp();
        if (const char* tz = std::getenv("TZ")) {
            had_tz = true;
            saved_tz = tz;
        }
        set_tz("GMT0");
        rc::install();
        core.console_mode = CM_CHANNEL;
        std::strcpy(settings.mycall, "K9ABC");
        start_at(clk.wall());
    }
    void TearDown() override {
        station_test::TearDown();
        if (had_tz)
            set_tz(saved_tz.c_str());
        else {
            ::unsetenv("TZ");
            ::tzset();
        }
    }
    // The timers as start-up leaves them, at time t.
    void start_at(int64_t t) {
        timers_reset();
        clk.set_wall(t);
        core.now = t;
        tmr.ident_time = tmr.prompt_time = chn.activity_time = t;
    }
    // n steps of the station's time, one main-loop pass after each.
    void run(int64_t n, int64_t step = 1) {
        for (int64_t i = 0; i < n; ++i) {
            clk.advance_ms(step * 1000);
            passes();
        }
    }
    // An ARQ link that is already up (no greeting pending).
    static void linked(int16_t status = LS_IDL) {
        lnk.link_mode = tmr.prev_link_mode = LM_ARQ;
        lnk.link_status = status;
    }
    // The screen laid out anew, so that no field of an earlier case remains.
    static void fresh_screen() {
        console_reset();
        screen_setup();
        wselect(con.kbd_wdo);
    }
    static bool sent_standby() { return rc::sent.find("\033A") != std::string::npos; }
};

} // namespace

TEST_F(housekeeping_case, identification_is_due_every_180_seconds) {
    std::vector<int> due_at;
    for (int s = 1; s <= 400; ++s) {
        run(1);
        if (tmr.ident_due) {
            due_at.push_back(s);
            tmr.ident_due = 0; // as the identifying a_send does
        }
    }
    EXPECT_EQ(due_at, (std::vector<int>{181, 362}));
}

TEST_F(housekeeping_case, the_watchdog_ends_a_busy_link_after_600_quiet_seconds) {
    struct tcase {
        int16_t mode, status;
        bool fires;
    };
    const tcase rows[] = {
        {LM_ARQ, LS_PHA, true},  // phasing for ten minutes
        {LM_ARQ, LS_RQR, true},  // repeating for ten minutes
        {LM_ARQ, LS_SBY, false}, // the controller is in standby already
        {LM_FEC, LS_TFC, false}, // no ARQ link: activity counts as fresh
    };
    core.mbo_on = 0; // keyboard mode: no greeting and no login time-out
    for (const tcase& r : rows) {
        lnk.link_mode = tmr.prev_link_mode = r.mode;
        lnk.link_status = r.status;
        chn.activity_time = core.now;
        rc::sent.clear();
        run(600);
        EXPECT_FALSE(sent_standby()) << r.status;
        run(1);
        EXPECT_EQ(sent_standby(), r.fires) << r.status;
        if (r.fires) {
            EXPECT_EQ(chn.activity_time, core.now);
        }
    }
}

TEST_F(housekeeping_case, a_caller_that_does_not_log_in_is_timed_out_after_180_seconds) {
    struct tcase {
        int16_t mars, logged_in, mbo_on;
        const char* sent; // after 181 seconds
    };
    const tcase rows[] = {
        {0, 0, 1,
         "\x03"
         "de K9ABC Timeout SK\n\x04"},
        {1, 0, 1,
         "\x03"
         "de K9ABC Timeout AR\n\x04"},
        {0, 1, 1, ""}, // a logged-in caller is never timed out
        {0, 0, 0, ""}, // keyboard mode: the operator answers
    };
    for (const tcase& r : rows) {
        settings.mars = r.mars;
        core.logged_in = r.logged_in;
        core.mbo_on = r.mbo_on;
        linked();
        tmr.prompt_time = core.now;
        rc::sent.clear();
        run(180);
        EXPECT_EQ(rc::sent, "") << r.sent;
        run(1);
        EXPECT_EQ(rc::sent, r.sent);
        rc::sent.clear();
        run(1); // the time-out starts the wait anew
        EXPECT_EQ(rc::sent, "");
    }
}

TEST_F(housekeeping_case, amode_puts_the_mailbox_back_on_after_10_minutes_off) {
    struct tcase {
        int16_t amode, link_mode, monitoring;
        bool back_on;
    };
    const tcase rows[] = {
        {1, LM_FEC, 0, true},
        {0, LM_FEC, 0, false}, // without AMODE the operator decides
        {1, LM_ARQ, 0, false}, // not in the middle of the operator's link
        {1, LM_FEC, 1, true},  // and monitoring ends, or no caller would be answered
    };
    for (const tcase& r : rows) {
        settings.amode = r.amode;
        lnk.link_mode = tmr.prev_link_mode = r.link_mode;
        lnk.link_status = LS_SBY;
        core.mbo_on = 1;
        run(100);
        core.mbo_on = 0; // the operator switches to keyboard mode
        core.monitoring = r.monitoring;
        rc::sent.clear();
        run(600);
        EXPECT_EQ(core.mbo_on, 0);
        run(1);
        EXPECT_EQ(core.mbo_on, r.back_on ? 1 : 0) << r.amode << r.link_mode;
        if (r.back_on) {
            EXPECT_EQ(row(1).substr(5, 3), "MBO");
        }
        if (r.monitoring) {
            EXPECT_EQ(core.monitoring, 0);
            EXPECT_TRUE(sent_standby());
            EXPECT_EQ(row(1).substr(73, 3), "FEC");
        }
    }
}

TEST_F(housekeeping_case, the_update_triggers_once_in_the_tupdate_hour) {
    struct tcase {
        int16_t tupdate;
        int64_t until;
        std::vector<int64_t> due_at; // seconds after 00:30 of the first day
    };
    const tcase rows[] = {
        // Started in the update hour: nothing before the next midnight.
        {0, 2 * day, {day - hour / 2, 2 * day - hour / 2}},
        {3, day, {2 * hour + hour / 2}},
        {24, 2 * day, {}}, // no such hour
        {99, day, {}},
    };
    for (const tcase& r : rows) {
        settings.tupdate = r.tupdate;
        start_at(sep9_0030);
        passes();
        std::vector<int64_t> due_at;
        for (int64_t t = 60; t <= r.until; t += 60) {
            const size_t restarts = proc.reexecs.size();
            run(1, 60);
            // The loop runs the update on the pass that finds it due; it
            // ends in the restart.
            if (proc.reexecs.size() > restarts || tmr.update_due) {
                due_at.push_back(t);
                tmr.update_due = 0;
            }
        }
        EXPECT_EQ(due_at, r.due_at) << r.tupdate;
    }
}

TEST_F(housekeeping_case, the_alarm_hours) {
    struct tcase {
        int16_t almon, almoff, before, after; // alarm_on before 08:00 and after
    };
    const tcase rows[] = {
        {8, 8, 1, 0},                                      // equal hours leave the alarm off
        {8, 22, 0, 1},    {22, 8, 1, 0}, {999, 999, 1, 1}, // not set: the alarm stays as it is
        {999, 999, 0, 0},
    };
    for (const tcase& r : rows) {
        settings.almon = r.almon;
        settings.almoff = r.almoff;
        start_at(sep9_0030 + 7 * hour + 28 * 60 + 30); // 07:58:30
        tmr.alarm_on = r.before;
        run(1, 60);
        EXPECT_EQ(tmr.alarm_on, r.before) << r.almon << " " << r.almoff;
        run(2, 60);
        EXPECT_EQ(tmr.alarm_on, r.after) << r.almon << " " << r.almoff;
    }
}

TEST_F(housekeeping_case, the_clock_in_both_forms) {
    struct tcase {
        int64_t t;
        const char* tz;
        const char* tz_word;
        int16_t mars, local;
        const char* shown; // from column 32 of the status line
    };
    constexpr int64_t sep9_0146 = 1'000'000'000;
    const tcase rows[] = {
        {sep9_0146, "GMT0", "GMT", 0, 1, "09/09/01 0146GMT"},
        {sep9_0146, "EST5", "EST", 0, 1, "09/08/01 2046EST"},
        {sep9_0146, "EST5", "EST", 0, 0, "09/09/01 0146GMT"},
        {sep9_0146, "EST5", "EST", 1, 0, "09/09/01 0146Z\xC4\xC4"},
        {946'684'740, "GMT0", "GMT", 0, 1, "12/31/99 2359GMT"},
        {4'102'444'800, "GMT0", "GMT", 0, 1, "01/01/00 0000GMT"}, // 2100
        {668'176'440, "GMT0", "Z", 1, 1, "03/05/91 1234Z"},
    };
    for (const tcase& r : rows) {
        set_tz(r.tz);
        std::strcpy(words.tz_word, r.tz_word);
        settings.mars = r.mars;
        start_at(r.t);
        tmr.local_clock = r.local;
        fresh_screen();
        passes();
        const size_t n = std::strlen(r.shown);
        EXPECT_EQ(row(1).substr(31, n), r.shown) << r.t;
        EXPECT_EQ(row(1)[31 + n], '\xC4') << r.t; // the frame line goes on behind it
    }
}

TEST_F(housekeeping_case, menu_g_changes_the_clock_within_the_second) {
    set_tz("EST5");
    std::strcpy(words.tz_word, "EST");
    start_at(1'000'000'000 - 30); // 01:46:10 GMT
    passes();
    ASSERT_EQ(row(1).substr(31, 16), "09/08/01 2046EST");
    kb.push(0x0F09); // Tab
    kb.push('G');
    passes();
    run(1);
    EXPECT_EQ(row(1).substr(31, 16), "09/09/01 0146GMT");
    EXPECT_EQ(local_tm(core.now).tm_min, 46); // the minute has not changed
}

TEST_F(housekeeping_case, the_free_memory_field) {
    struct tcase {
        int16_t heap;
        int64_t bytes;
        const char* shown; // columns 17-22 of row 21
    };
    static int64_t bytes;
    const tcase rows[] = {
        {1, 5LL << 30, "005120"},                   // MiB
        {1, 2LL << 40, "999999"},                   // six digits at most
        {1, (1LL << 20) - 1, "000000"},             // less than one MiB
        {1, -1, "??????"},                          // the system does not tell
        {0, 5LL << 30, "\xC4\xC4\xC4\xC4\xC4\xC4"}, // HEAP 0: the frame line
    };
    mem_available_install([] { return bytes; });
    for (const tcase& r : rows) {
        fresh_screen();
        settings.heap = r.heap;
        bytes = r.bytes;
        run(1);
        EXPECT_EQ(row(21).substr(16, 6), r.shown) << r.bytes;
    }
    mem_available_install(nullptr);
}

TEST_F(housekeeping_case, a_clock_that_is_set_restarts_the_timers) {
    struct tcase {
        int64_t step;
    };
    const tcase rows[] = {{-hour}, {2 * hour}, {-2}, {61}};
    for (const tcase& r : rows) {
        core.mbo_on = 1;
        core.logged_in = 0;
        linked();
        tmr.prompt_time = core.now;
        run(100);
        tmr.ident_due = 0;
        rc::sent.clear();
        clk.set_wall(clk.wall() + r.step);
        run(1); // the first second after the step
        run(180);
        EXPECT_EQ(rc::sent, "") << r.step; // no time-out at once, nor an hour late
        EXPECT_EQ(tmr.ident_due, 0) << r.step;
        run(1);
        // Both periods run out in the same second: the time-out carries the
        // identification line, which takes the identification that fell due.
        EXPECT_EQ(rc::sent, "\x03"
                            "de K9ABC Timeout SK\n\x04")
            << r.step;
        EXPECT_EQ(tmr.ident_time, core.now) << r.step;
        EXPECT_EQ(tmr.ident_due, 0) << r.step;
    }
}

TEST_F(housekeeping_case, wait_seconds_polls_for_n_plus_1_to_n_plus_2_seconds) {
    for (int16_t n : {0, 2}) {
        for (int64_t into_second_ms : {0, 999}) {
            clk.advance_ms(1000 - clk.mono_ms() % 1000 + into_second_ms);
            const int64_t before = core.now;
            const int64_t start = clk.mono_ms();
            rc::rx = "A"; // left for the main loop
            wait_seconds(n);
            const int64_t waited = clk.mono_ms() - start;
            EXPECT_GE(waited, (n + 1) * 1000) << n << " " << into_second_ms;
            EXPECT_LE(waited, (n + 2) * 1000) << n << " " << into_second_ms;
            EXPECT_EQ(core.now, before);
            EXPECT_EQ(rc::rx, "A");
        }
    }
}

TEST_F(housekeeping_case, minutes_a_blocking_step_held_the_loop_count_as_time_that_passed) {
    core.mbo_on = 1;
    core.logged_in = 0;
    linked();
    tmr.prompt_time = core.now;
    run(100);
    rc::sent.clear();
    clk.advance_ms(120'000); // the operator's viewer held the loop for two minutes
    run(1);
    EXPECT_EQ(rc::sent, "\x03"
                        "de K9ABC Timeout SK\n\x04");
}
