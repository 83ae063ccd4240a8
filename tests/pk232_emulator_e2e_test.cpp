// hfmbx-pk232 against pk232emu on a pseudo-terminal, both in tmux: the
// start-up exchange into host mode, the status line following the
// emulator's link, received text on the screen, and the controller left on
// its command line when the program ends.
#include "tests/support/scratch_dir.h"
#include "tests/support/tmux.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <string>

namespace {

using namespace e2e;

// Row 1 of the screen ends with sending/mode/status.
std::string status_of(const std::string& screen) {
    auto rows = lines_of(screen);
    if (rows.empty() || rows[0].size() < 11) return "";
    return rows[0].substr(rows[0].size() - 11);
}

TEST(pk232_e2e, StartupExchangeAndStatusLineFollowTheEmulator) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    const std::string bin = HFMBX_BINARY_DIR;
    const std::string mbx = bin + "/hfmbx-pk232", emu = bin + "/tools/pk232emu/pk232emu";
    ASSERT_EQ(::access(mbx.c_str(), X_OK), 0);
    ASSERT_EQ(::access(emu.c_str(), X_OK), 0);

    scratch_dir station;
    tmux_server t("hfmbx-pk232-" + std::to_string(::getpid()));
    const std::string dir = station.path();
    ASSERT_TRUE(t.window("emu", dir, emu + " --path-file dev --speed 20 > emu.log 2>&1"));
    ASSERT_TRUE(wait_for([&] { return station.exists("dev"); }, 10));
    std::string dev = station.read("dev");
    dev.erase(dev.find_last_not_of("\n") + 1);
    station.write("ORBE.CNF", "MYCALL=N0CALL\r\nMYSELCAL=NCLL\r\nAMTPORT=1\r\nAMTDEV=" + dev +
                                  "\r\nAMTORTIMEOUT=0\r\nALOG=NONE\r\n");
    ASSERT_TRUE(t.window("mbx", dir,
                         "env LANG=C.UTF-8 LSAN_OPTIONS=detect_leaks=0 " + mbx +
                             "; echo $? > exit_status"));

    // Verbose set-up, host mode, the host commands in their order.
    const std::string order[] = {"autobaud byte",        "verbose: XF OFF",
                                 "verbose: AWLEN 8",     "verbose: PARITY 0",
                                 "verbose: 8BITCONV ON", "verbose: MFILTER $7E",
                                 "host mode on",         "command C10",
                                 "command EAY",          "command HPN",
                                 "command RXN",          "command TXN",
                                 "command WRY",          "command AUDE N0CALL NCLL",
                                 "command MGNCLL"};
    ASSERT_TRUE(wait_for(
        [&] { return station.read("emu.log").find("command MGNCLL") != std::string::npos; }, 30))
        << station.read("emu.log");
    std::string log = station.read("emu.log");
    size_t at = 0;
    for (const std::string& step : order) {
        size_t found = log.find(step, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << step << "\n" << log;
        at = found;
    }

    std::string screen;
    EXPECT_TRUE(wait_for([&] { return status_of(screen = t.capture("mbx")) == "RCV/FEC/SBY"; }, 20))
        << screen;

    t.keys("emu", "/link W1XYZ WXYZ");
    EXPECT_TRUE(
        wait_for([&] { return status_of(screen = t.capture("mbx")).find("/ARQ/") == 3; }, 20))
        << screen;
    // The link settles for 4 seconds, then the mailbox takes the turn and
    // greets; the remote's text waits for its turn.
    EXPECT_TRUE(wait_for(
        [&] { return (screen = t.capture("mbx")).find("orbe 2.09 standby") != std::string::npos; },
        20))
        << screen;
    t.keys("emu", "HELLO FROM W1XYZ");
    EXPECT_TRUE(wait_for(
        [&] { return (screen = t.capture("mbx")).find("HELLO FROM W1XYZ") != std::string::npos; },
        20))
        << screen;

    t.keys("emu", "/end");
    EXPECT_TRUE(wait_for([&] { return status_of(screen = t.capture("mbx")) == "RCV/FEC/SBY"; }, 20))
        << screen;

    // SIGTERM: the controller is taken out of host mode, the program ends with 0.
    int pid = t.child_pid("mbx");
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_TRUE(wait_for(
        [&] { return station.read("emu.log").find("host mode off") != std::string::npos; }, 20))
        << station.read("emu.log");
    EXPECT_TRUE(wait_for([&] { return station.read("exit_status") == "0\n"; }, 20))
        << station.read("exit_status");
}

} // namespace
