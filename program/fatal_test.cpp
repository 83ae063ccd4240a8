// Notices, the fatal-error pop-up, the end of the program and the
// suspend/resume pair, on the in-process station.
#include "core/fatal.h"
#include "program/closing.h"

#include "channel/channel.h"
#include "channel/kbd_line.h"
#include "console/layout.h"
#include "controller/ctl.h"
#include "core/settings.h"
#include "core/state.h"
#include "logs/eventlog.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/station.h"

#include <cstring>
#include <new>
#include <string>

namespace {

using rc = recording_controller;

struct ending : station_test {
    scratch_dir dir;
};

// Shuts down and suspends are seen through a driver of their own.
std::string steps;
const ctl_driver stepper = {
    .name = "stepper",
    .shutdown = [] { steps += "shutdown "; },
    .abort = [](int16_t f) { steps += "abort" + std::to_string(f) + " "; },
    .suspend = [] { steps += "suspend "; },
    .resume = [] { steps += "resume "; },
};

} // namespace

TEST_F(ending, notice_shows_a_five_row_popup_for_two_seconds) {
    const int64_t before = clk.mono_ms();
    std::string under = row(6);
    kb.keys.clear();
    // Seen from inside the wait: the pop-up is on the screen then.
    struct peek_clock : fake_clock {
        std::string r8, r5;
        void sleep_ms(int ms) override {
            r8 = scr.row_text(8);
            r5 = scr.row_text(5);
            fake_clock::sleep_ms(ms);
        }
    } pc;
    clock_install(&pc);
    notice("Not While ARQ");
    clock_install(&clk);
    EXPECT_EQ(pc.mono, 2000);
    EXPECT_EQ(before, clk.mono_ms());
    // Columns 45..61 (48 + 13): border, then " Not While ARQ" on the second row.
    EXPECT_EQ(pc.r8.substr(44, 17), "\xB3 Not While ARQ \xB3"); // PC box characters
    EXPECT_EQ(pc.r5, scr.row_text(5));
    EXPECT_EQ(row(6), under); // closed again
    EXPECT_EQ(scr.bells, 1);
}

TEST_F(ending, end_program_answered_n_changes_nothing) {
    ctl_install(&stepper);
    settings.amtport = 0;
    steps.clear();
    const std::string screen = rows(1, 25);
    kb.type("n");
    end_program();
    EXPECT_EQ(steps, "");
    EXPECT_EQ(core.quit_requested, 0);
    EXPECT_EQ(rows(1, 25), screen);
    EXPECT_TRUE(proc.reexecs.empty());
}

TEST_F(ending, end_program_confirmed_closes_everything_and_exits_0) {
    ctl_install(&stepper);
    settings.amtport = 0;
    settings.eventlog = 1;
    eventlog_open();
    steps.clear();
    kb.type("Y");
    try {
        end_program();
        FAIL();
    } catch (const process_exit& e) {
        EXPECT_EQ(e.status, 0);
    }
    EXPECT_EQ(steps, "shutdown ");
    EXPECT_EQ(evl.evt_fp, nullptr);
    EXPECT_EQ(core.quit_requested, 1);
    EXPECT_GE(clk.mono_ms(), 3000); // the controller had its two seconds
}

TEST_F(ending, fatal_error_shows_the_text_and_exits_1_after_a_key) {
    ctl_install(&stepper);
    settings.amtport = 0;
    steps.clear();
    kb.type("x");
    try {
        fatal_error("Cannot open MSDIR.VRD in open_mcf()");
        FAIL();
    } catch (const process_exit& e) {
        EXPECT_EQ(e.status, 1);
    }
    EXPECT_EQ(steps, "shutdown ");
    EXPECT_TRUE(kb.keys.empty()); // the key was waited for
}

TEST_F(ending, suspend_is_refused_during_an_arq_link) {
    ctl_install(&stepper);
    settings.amtport = 0;
    steps.clear();
    lnk.link_mode = LM_ARQ;
    EXPECT_EQ(suspend_io(), 0);
    EXPECT_EQ(steps, "");
    EXPECT_EQ(scr.bells, 1);
    lnk.link_mode = LM_FEC;
    kbd_putc('W', 0);
    EXPECT_EQ(suspend_io(), 1);
    EXPECT_EQ(chn.kbd_len, 0); // the pending word is gone
    EXPECT_EQ(steps, "abort1 suspend ");
    resume_io();
    EXPECT_EQ(steps, "abort1 suspend resume ");
}

TEST_F(ending, exhausted_memory_is_the_fatal_system_error) {
    // A failed allocation anywhere (a forwarding-table entry, a queue entry)
    // ends the program with the one out-of-memory text and status 1.
    const std::new_handler before = std::set_new_handler(nullptr);
    out_of_memory_setup();
    const std::new_handler installed = std::set_new_handler(before);
    ASSERT_NE(installed, nullptr);
    ::testing::internal::CaptureStdout();
    try {
        installed();
        FAIL();
    } catch (const process_exit& e) {
        EXPECT_EQ(e.status, 1);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "\r\n*** FATAL SYSTEM ERROR: Out of Memory\r\n");
}

TEST_F(ending, fatal_system_error_only_for_kind_0) {
    fatal_system_error(3);
    try {
        fatal_system_error(0);
        FAIL();
    } catch (const process_exit& e) {
        EXPECT_EQ(e.status, 1);
    }
}
