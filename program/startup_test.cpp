#include "channel/channel.h"
#include "core/build.h"
#include "core/fatal.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/timers.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/timefmt.h"
#include "program/main_loop.h"
#include "program/reset.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class startup_fixture : public ::testing::Test {
  protected:
    fake_clock clk;
    fake_process proc;
    void SetUp() override {
        ::unsetenv("TZ");
        build = &build_pk232;
        reset_all();
        clock_install(&clk);
        process_install(&proc);
    }
    void TearDown() override {
        reset_all(); // closes the files start-up opened
        clock_install(nullptr);
        process_install(nullptr);
        build = nullptr;
    }
};

TEST_F(startup_fixture, creates_directories_and_reads_the_configuration) {
    scratch_dir d;
    d.write("ORBE.CNF", "MYCALL=W1AW\r\nAMTPORT=-1\r\nAMODE=0\r\n");
    d.write("MESSAGES/5", "kept");
    startup("hfmbx-pk232");
    EXPECT_TRUE(d.exists("ARCHIVE"));
    EXPECT_EQ(d.read("MESSAGES/5"), "kept");
    EXPECT_STREQ(settings.mycall, "W1AW");
    EXPECT_EQ(core.mbo_on, 0);
    EXPECT_EQ(core.now, clk.wall());
    EXPECT_FALSE(core.program_path.empty());
    // The timers start from now: no login time-out or identification at once.
    EXPECT_EQ(tmr.ident_time, core.now);
    EXPECT_EQ(tmr.prompt_time, core.now);
    EXPECT_EQ(chn.activity_time, core.now);
    EXPECT_EQ(tmr.ident_due, 0);
}

TEST_F(startup_fixture, no_configuration_ends_with_status_0) {
    scratch_dir d;
    try {
        startup("hfmbx-pk232");
        FAIL() << "start-up went on without a configuration";
    } catch (const process_exit& e) {
        EXPECT_EQ(e.status, 0);
    }
}

TEST_F(startup_fixture, err_log_appends_one_line_and_restarts) {
    scratch_dir d;
    core.program_path = "/opt/hfmbx/hfmbx-pk232";
    clk.set_wall(1'000'000'000); // Sun Sep  9 01:46:40 2001 GMT
    try {
        err_log("In a_transfer");
        FAIL();
    } catch (const process_exit& e) {
        EXPECT_EQ(e.status, 0); // the fake's reexec returns: the program ends
    }
    ASSERT_EQ(proc.reexecs.size(), 1u);
    EXPECT_EQ(proc.reexecs[0], "/opt/hfmbx/hfmbx-pk232");
    EXPECT_EQ(d.read("ERRLOG"), "Sun Sep  9 01:46:40 2001  In a_transfer\r\n");
}

TEST_F(startup_fixture, err_log_gives_up_after_five_restarts_in_ten_minutes) {
    scratch_dir d;
    clk.set_wall(1'000'000'000);
    std::string log;
    for (int i = 0; i < 5; ++i) log += errlog_line(1'000'000'000 - 60 * i, "In a_transfer");
    log += errlog_line(1'000'000'000 - 3600, "an hour ago");
    d.write("ERRLOG", log);
    try {
        err_log("In a_transfer");
        FAIL();
    } catch (const process_exit& e) {
        EXPECT_EQ(e.status, 1); // fatal error, no sixth restart
    }
    EXPECT_TRUE(proc.reexecs.empty());
    EXPECT_EQ(d.read("ERRLOG"), log);
}

} // namespace
