// hfmbx-pk232 against pk232emu on a pseudo-terminal, both in tmux: the
// start-up exchange into host mode, the status line following the
// emulator's link, received text on the screen, and the controller left on
// its command line when the program ends.
#include "tests/support/pk232_station.h"
#include "tests/support/tmux.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace {

using namespace e2e;

TEST(pk232_e2e, StartupExchangeAndStatusLineFollowTheEmulator) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_EQ(pk232_missing(), "");

    tmux_server t("hfmbx-pk232-" + std::to_string(::getpid()));
    pk232_station s(t, "pk232");
    // Up once the mailbox has set its SELCAL in the controller.
    ASSERT_TRUE(s.start("N0CALL", "NCLL", "--speed 20")) << s.log();

    // Verbose set-up, host mode, the host commands in their order.
    const std::vector<std::string> order = {"autobaud byte",        "verbose: XF OFF",
                                            "verbose: AWLEN 8",     "verbose: PARITY 0",
                                            "verbose: 8BITCONV ON", "verbose: MFILTER $7E",
                                            "host mode on",         "command C10",
                                            "command EAY",          "command HPN",
                                            "command RXN",          "command TXN",
                                            "command WRY",          "command AUDE N0CALL NCLL",
                                            "command MGNCLL"};
    const std::string missing = out_of_order(s.log(), order);
    ASSERT_EQ(missing, "") << "missing or out of order: " << missing << "\n" << s.log();

    EXPECT_TRUE(s.standby(20)) << s.screen();

    s.emu("/link W1XYZ WXYZ");
    EXPECT_TRUE(wait_for([&] { return s.link_status().find("/ARQ/") == 3; }, 20)) << s.screen();
    // The link settles for 4 seconds, then the mailbox takes the turn and
    // greets; the remote's text waits for its turn.
    EXPECT_TRUE(s.on_screen("orbe 2.09 standby", 20)) << s.screen();
    s.emu("HELLO FROM W1XYZ");
    EXPECT_TRUE(s.on_screen("HELLO FROM W1XYZ", 20)) << s.screen();

    s.emu("/end");
    EXPECT_TRUE(s.standby(20)) << s.screen();

    // SIGTERM: the controller is taken out of host mode, the program ends with 0.
    ASSERT_TRUE(s.terminate());
    EXPECT_TRUE(s.saw("host mode off", 20)) << s.log();
    EXPECT_TRUE(s.exited()) << s.dir.read("exit_status");
}

} // namespace
