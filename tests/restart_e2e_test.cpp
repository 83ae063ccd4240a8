// The real program's restarts in tmux: a station whose ERRLOG cannot be
// written (a file size limit of 0, as a full disk) stops after five restarts
// with the fatal error instead of looping, and a stop asked for during the
// restarts or while UPDATE.BAT runs ends the program with status 0.
#include "tests/support/proc_cpu.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/tmux.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include "tests/support/build_paths.h"
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

using namespace e2e;

const std::string config = "MYCALL=W1AW\r\nMYSELCAL=WAAW\r\nAMTPORT=-1\r\n";
// As far as the pop-up shows it on one row.
const std::string fatal = "FATAL ERROR - Restarted 5 times in 10 minutes: In open_mcf () header";

// The program in a shell whose files may not grow (ulimit -f 0, SIGXFSZ
// ignored): a fresh station cannot write its directory's header, nor ERRLOG.
// Its process number goes to PID, its standard error to STDERR (through a
// pipe: a file could not grow either).
std::string limited(const std::string& binary) {
    return "bash -c " +
           quoted("(echo $BASHPID > PID; trap '' XFSZ; ulimit -f 0; exec env LANG=C.UTF-8 " +
                  binary + ") 2> >(cat > STDERR); echo status=$?; sleep 60");
}

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
    return n;
}

TEST(restart_e2e, a_station_whose_errlog_cannot_be_written_stops_after_five_restarts) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    const std::string binary = std::string(binary_dir()) + "/hfmbx-pk232";
    ASSERT_EQ(::access(binary.c_str(), X_OK), 0) << binary << " is not built";
    scratch_dir station;
    station.write("ORBE.CNF", config);
    tmux_server t("hfmbx-rst-" + std::to_string(::getpid()));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(t.window("mbx", station.path(), limited(binary)));
    std::string screen;
    ASSERT_TRUE(
        wait_for([&] { return (screen = t.capture("mbx")).find(fatal) != std::string::npos; }, 90))
        << screen << station.read("STDERR");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int pid = std::atoi(station.read("PID").c_str());
    ASSERT_GT(pid, 1);
    const double cpu = cpu_seconds(pid);
    // Five restarts, each after a longer wait (1 + 2 + 3 + 4 + 5 seconds),
    // each error line on standard error as ERRLOG did not take it.
    const std::string err = station.read("STDERR");
    EXPECT_EQ(count_of(err, "hfmbx-pk232: ERRLOG cannot be written: "), 5) << err;
    EXPECT_EQ(count_of(err, "  In open_mcf () header write failure\n"), 5) << err;
    EXPECT_EQ(count_of(err, "FATAL ERROR"), 0) << "the fatal error waits for its key";
    EXPECT_GE(seconds, 15.0);
    EXPECT_LT(cpu, 0.5 * seconds) << "the restarts took most of a core";
    std::cout << "[ measured ] fatal error after " << seconds << " s, " << cpu << " s of CPU\n";
    t.keys("mbx", "");
    EXPECT_TRUE(wait_for(
        [&] { return (screen = t.capture("mbx")).find("status=1") != std::string::npos; }, 20))
        << screen;
    EXPECT_NE(station.read("STDERR").find("FATAL ERROR - Restarted 5 times in 10 minutes: In "
                                          "open_mcf () header write failure\n"),
              std::string::npos);
}

TEST(restart_e2e, a_stop_during_the_restarts_ends_the_program_with_0) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    const std::string binary = std::string(binary_dir()) + "/hfmbx-pk232";
    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        scratch_dir station;
        station.write("ORBE.CNF", config);
        tmux_server t("hfmbx-rsts-" + std::to_string(::getpid()));
        ASSERT_TRUE(t.window("mbx", station.path(), limited(binary)));
        // Into the restarts: two errors recorded, the third copy on its way.
        ASSERT_TRUE(wait_for(
            [&] { return count_of(station.read("STDERR"), "ERRLOG cannot be written") >= 2; }, 30))
            << station.read("STDERR");
        const int pid = std::atoi(station.read("PID").c_str());
        ASSERT_GT(pid, 1);
        ASSERT_EQ(::kill(pid, sig), 0);
        std::string screen;
        EXPECT_TRUE(wait_for(
            [&] { return (screen = t.capture("mbx")).find("status=0") != std::string::npos; }, 10))
            << screen << station.read("STDERR");
        EXPECT_LE(count_of(station.read("STDERR"), "ERRLOG cannot be written"), 3);
    }
}

TEST(restart_e2e, sigterm_while_update_bat_runs_ends_the_program_with_0) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    const std::string binary = std::string(binary_dir()) + "/hfmbx-pk232";
    scratch_dir station;
    station.write("ORBE.CNF", config);
    station.write("UPDATE.BAT", "touch UPDATE.RUNS\nsleep 2\n");
    tmux_server t("hfmbx-rstu-" + std::to_string(::getpid()));
    ASSERT_TRUE(t.window("mbx", station.path(),
                         "env LANG=C.UTF-8 " + binary + "; echo status=$?; sleep 60"));
    std::string screen;
    ASSERT_TRUE(wait_for(
        [&] { return (screen = t.capture("mbx")).find("Press TAB key...") != std::string::npos; },
        30))
        << screen;
    const int pid = t.child_pid("mbx");
    ASSERT_GT(pid, 1);
    t.keys("mbx", "UPDATE");
    ASSERT_TRUE(wait_for([&] { return station.exists("UPDATE.RUNS"); }, 30)) << t.capture("mbx");
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_TRUE(wait_for(
        [&] { return (screen = t.capture("mbx")).find("status=0") != std::string::npos; }, 15))
        << screen;
    EXPECT_EQ(screen.find("Press TAB key..."), std::string::npos) << "no new start";
}

} // namespace
