// Start-up and a main-loop pass draw the console on the cell buffer.
#include "console/startup.h"
#include "program/reset.h"

#include "console/layout.h"
#include "controller/ctl.h"
#include "core/build.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "program/main_loop.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The fake clock, process and keyboard let the whole start-up run inside the test.
struct console_startup : ::testing::Test {
    fake_clock clk;
    fake_process proc;
    fake_keyboard kb;
    void SetUp() override {
        reset_all();
        clock_install(&clk);
        process_install(&proc);
        kbd_install(&kb);
    }
    void TearDown() override {
        reset_all(); // closes the files start-up opened
        console_reset();
        clock_install(nullptr);
        process_install(nullptr);
        kbd_install(nullptr);
        // Each case sets build, so it is cleared here for the following tests.
        build = nullptr;
    }
    static std::string row(int r) {
        std::string s = scr.row_text(r);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
};

TEST_F(console_startup, banner_names_the_personality_and_the_build_version) {
    struct c {
        const build_info* b;
        const char* file;
        const char* tag;
        const char* title;
        const char* version;
    } cases[] = {
        {&build_pk232, "ORBE.CNF", "ORBE:MBO/SBY:****", "Orbeline", "ORBE Version 2.09"},
        {&build_esc, "TARN.CNF", "TARN:HUB/SBY:****", "Tarnhall", "TARN Version 2.08"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.file);
        // Each case gets its own scratch directory holding a configuration file named for its
        // personality.
        scratch_dir d;
        d.write(t.file, "MYCALL=W1AW\r\nAMTPORT=-1\r\n");
        build = t.b;
        reset_all();
        startup("hfmbx");
        EXPECT_EQ(wcurrent(), con.kbd_wdo);
        // One main-loop pass draws the status line, which is where the HUB or MBO tag comes from.
        main_pass();
        EXPECT_EQ(scr.row_text(1).substr(0, 17), t.tag);
        // Row 2 is empty because the banner begins with "\r\n" after clearing the channel window.
        EXPECT_EQ(row(2), "");
        EXPECT_EQ(row(3), t.title);
        EXPECT_EQ(row(4), t.version);
        EXPECT_EQ(row(5), "Press TAB key...");
        // No printer is reachable in the test, so the field shows NC.
        EXPECT_EQ(scr.row_text(21).substr(74), "PTR:NC");
        EXPECT_EQ(wcurrent(), con.kbd_wdo);
    }
}

} // namespace
