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

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <tuple>
#include <vector>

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

TEST_F(startup_fixture, no_configuration_ends_with_status_0_having_created_nothing) {
    scratch_dir d;
    try {
        startup("hfmbx-pk232");
        FAIL() << "start-up went on without a configuration";
    } catch (const process_exit& e) {
        EXPECT_EQ(e.status, 0);
    }
    for (const char* f : {"MESSAGES", "ARCHIVE", "HFMBX.LCK", "USERS.VRD"})
        EXPECT_FALSE(d.exists(f)) << f;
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

// A station whose ERRLOG cannot be written (here a folder of that name; a
// full disk or a file size limit do the same): the restarts are counted
// from the record the copy before passed on, each waits a second longer,
// and the line that ERRLOG did not take goes to standard error.
TEST_F(startup_fixture, err_log_counts_the_restarts_it_passes_on_whatever_errlog_holds) {
    scratch_dir d;
    std::filesystem::create_directory("ERRLOG");
    core.program_path = "/opt/hfmbx/hfmbx-pk232";
    const int64_t t = 1'000'000'000;
    clk.set_wall(t);
    const std::string ago = std::to_string(t - 60), long_ago = std::to_string(t - 600);
    const std::vector<std::tuple<std::string, std::string, int64_t>> rows = {
        {"", "1 1000000000", 1000},              // the first restart
        {"2 " + ago, "3 " + ago, 3000},          // a second longer each time
        {"4 " + ago, "5 " + ago, 5000},          // the fifth
        {"5 " + long_ago, "1 1000000000", 1000}, // ten minutes on: counted afresh
        {"5 " + ago, "", 0},                     // a sixth: the fatal error
    };
    for (const auto& [carried, passed, wait_ms] : rows) {
        SCOPED_TRACE(carried);
        clk.set_wall(t);
        ::unsetenv("HFMBX_RESTARTS");
        if (!carried.empty()) ::setenv("HFMBX_RESTARTS", carried.c_str(), 1);
        restarts_take();
        EXPECT_EQ(std::getenv("HFMBX_RESTARTS"), nullptr) << "not left for UPDATE.BAT or E";
        proc.reexecs.clear();
        const int64_t before = clk.mono_ms();
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        int status = -1;
        try {
            err_log("In open_mcf () header write failure");
        } catch (const process_exit& e) {
            status = e.status;
        }
        const std::string out = ::testing::internal::GetCapturedStdout();
        const std::string err = ::testing::internal::GetCapturedStderr();
        const char* now = std::getenv("HFMBX_RESTARTS");
        if (passed.empty()) {
            EXPECT_EQ(status, 1);
            EXPECT_TRUE(proc.reexecs.empty());
            EXPECT_EQ(now, nullptr);
            EXPECT_NE(out.find("FATAL ERROR - Restarted 5 times in 10 minutes: In open_mcf () "
                               "header write failure"),
                      std::string::npos)
                << out;
            continue;
        }
        EXPECT_EQ(status, 0);
        EXPECT_EQ(proc.reexecs.size(), 1u);
        EXPECT_EQ(std::string(now ? now : "none"), passed);
        EXPECT_EQ(clk.mono_ms() - before, wait_ms);
        EXPECT_EQ(err, "hfmbx-pk232: ERRLOG cannot be written: Sun Sep  9 01:46:40 2001  "
                       "In open_mcf () header write failure\n");
    }
    ::unsetenv("HFMBX_RESTARTS");
    restarts_take();
}

// SIGTERM or SIGHUP before a restart: the program ends with status 0
// instead of starting again.
TEST_F(startup_fixture, a_stop_asked_for_before_a_restart_ends_the_program_with_0) {
    scratch_dir d;
    core.program_path = "/opt/hfmbx/hfmbx-pk232";
    signals_setup();
    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        std::raise(sig);
        ASSERT_TRUE(end_signal_pending());
        try {
            err_log("In a_transfer");
            FAIL();
        } catch (const process_exit& e) {
            EXPECT_EQ(e.status, 0);
        }
        EXPECT_TRUE(proc.reexecs.empty());
        EXPECT_LT(clk.mono_ms(), 1000) << "no wait either";
        end_signal_forget();
    }
    ::unsetenv("HFMBX_RESTARTS");
}

} // namespace
