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
#include "logs/log.h"
#include "platform/dosfile.h"
#include "session/user_rec.h"
#include "session/users.h"
#include "store/msdir.h"
#include "store/store_state.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/station.h"

#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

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

// A clock that keeps the screen rows as they stood during the last wait.
struct peek_clock : fake_clock {
    std::vector<std::string> seen; // rows 1..25 as seen[0..24]
    void sleep_ms(int ms) override {
        seen.clear();
        for (int r = 1; r <= 25; ++r) seen.push_back(scr.row_text(r));
        fake_clock::sleep_ms(ms);
    }
};

} // namespace

TEST_F(ending, notice_shows_a_five_row_popup_for_two_seconds) {
    const int64_t before = clk.mono_ms();
    std::string under = row(6);
    kb.keys.clear();
    // Seen from inside the wait: the pop-up is on the screen then.
    peek_clock pc;
    clock_install(&pc);
    notice("Not While ARQ");
    clock_install(&clk);
    EXPECT_EQ(pc.mono, 2000);
    EXPECT_EQ(before, clk.mono_ms());
    // Columns 45..61 (48 + 13): border, then " Not While ARQ" on the second row.
    EXPECT_EQ(pc.seen[7].substr(44, 17), "\xB3 Not While ARQ \xB3"); // PC box characters
    EXPECT_EQ(pc.seen[4], scr.row_text(5));
    EXPECT_EQ(row(6), under); // closed again
    EXPECT_EQ(scr.bells, 1);
}

TEST_F(ending, notice_while_a_popup_is_open_writes_into_it_and_closes_it) {
    const std::string screen = rows(1, 25);
    window* before = wcurrent();
    wpopup(10, 3, 40, 12);
    wputs(wcurrent(), "\r\n Call: ");
    peek_clock pc;
    clock_install(&pc);
    notice("Invalid Call");
    clock_install(&clk);
    ASSERT_EQ(pc.mono, 2000);
    // Inside the open pop-up (columns 10..40), below what it already showed.
    EXPECT_EQ(pc.seen[4].substr(9, 8), "\xB3 Call: ");
    EXPECT_EQ(pc.seen[5].substr(9, 14), "\xB3 Invalid Call");
    EXPECT_EQ(scr.bells, 1);
    EXPECT_EQ(wcurrent(), before); // the pop-up is closed
    EXPECT_EQ(rows(1, 25), screen);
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

TEST_F(ending, fatal_error_closes_the_files_then_shows_the_text_and_waits_for_a_key) {
    ctl_install(&stepper);
    settings.amtport = 0;
    steps.clear();
    // Open files as a running station has them; the register holds a free
    // record, so closing it compacts it.
    unsigned char rec[2][USER_REC_SIZE];
    user_rec used{.call = "W1AW"}, freed{};
    user_encode(used, rec[0]);
    user_encode(freed, rec[1]);
    dir.write("USERS.VRD", std::string(reinterpret_cast<char*>(rec), sizeof rec));
    user_open();
    ASSERT_TRUE(dos_mkdir("MESSAGES"));
    open_mcf();
    std::snprintf(settings.alog, sizeof settings.alog, "LOG");
    log_open();
    settings.eventlog = 1;
    eventlog_open();
    // An unattended station may wait hours for the key: by then every file
    // is closed and on disk, and the text is on the screen.
    struct peek_keyboard : fake_keyboard {
        bool all_closed = false;
        size_t register_size = 0;
        std::string screen;
        uint16_t read() override {
            all_closed = !users.users_fp && !store.mcf && !logs.log_fp && !evl.evt_fp;
            register_size = std::filesystem::file_size("USERS.VRD");
            screen = station_test::rows(1, 25);
            return fake_keyboard::read();
        }
    } pk;
    pk.type("x");
    kbd_install(&pk);
    try {
        fatal_error("Cannot open MSDIR.VRD in open_mcf()");
        FAIL();
    } catch (const process_exit& e) {
        EXPECT_EQ(e.status, 1);
    }
    kbd_install(&kb);
    EXPECT_EQ(steps, "shutdown ");
    EXPECT_TRUE(pk.keys.empty()); // the key was waited for
    EXPECT_TRUE(pk.all_closed);
    EXPECT_EQ(pk.register_size, static_cast<size_t>(USER_REC_SIZE));
    EXPECT_NE(pk.screen.find(" FATAL ERROR - Cannot open MSDIR.VRD in open_mcf()"),
              std::string::npos);
    EXPECT_NE(pk.screen.find(" Press any key to exit..."), std::string::npos);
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
