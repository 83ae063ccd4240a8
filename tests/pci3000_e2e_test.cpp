// hfmbx-pci3000 on a machine without the card, in tmux as an operator runs
// it: the start says why there is no card and "PCI-3000 Not Found", waits for
// a key and ends with status 0.
#include "tests/support/scratch_dir.h"
#include "tests/support/tmux.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "tests/support/build_paths.h"
#include <string>

namespace {

using namespace e2e;

TEST(pci3000_e2e, WithoutTheCardTheStartEndsWithTheMessageAfterAKey) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    const std::string mbx = std::string(binary_dir()) + "/hfmbx-pci3000";
    ASSERT_EQ(::access(mbx.c_str(), X_OK), 0) << mbx;

    scratch_dir station;
    station.write("ORBE.CNF", "MYCALL=N0CALL\r\nMYSELCAL=NCLL\r\nAMTPORT=1\r\nALOG=NONE\r\n");
    tmux_server t("hfmbx-pci3000-" + std::to_string(::getpid()));
    ASSERT_TRUE(t.window("mbx", station.path(),
                         "env LANG=C.UTF-8 LSAN_OPTIONS=detect_leaks=0 " + mbx +
                             "; echo $? > exit_status; sleep 30"));
    std::string screen;
    ASSERT_TRUE(wait_for(
        [&] {
            return (screen = t.capture("mbx")).find("Press any key to continue...") !=
                   std::string::npos;
        },
        20))
        << screen;
    EXPECT_NE(screen.find("PCI-3000 Not Found"), std::string::npos) << screen;
    EXPECT_FALSE(station.exists("exit_status")) << "the program waits for the key";
    t.keys("mbx", "x");
    EXPECT_TRUE(wait_for([&] { return station.read("exit_status") == "0\n"; }, 20))
        << station.read("exit_status");
}

} // namespace
