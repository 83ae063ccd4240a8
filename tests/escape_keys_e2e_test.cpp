// The real program in tmux: an escape sequence the terminal description
// does not know (ESC [ 9 9 ~) never arrives as typed text.
#include "tests/support/scratch_dir.h"
#include "tests/support/tmux.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "tests/support/build_paths.h"
#include <string>

namespace {

using namespace e2e;

TEST(escape_keys_e2e, an_unknown_escape_sequence_is_not_typed) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    const std::string binary = std::string(binary_dir()) + "/hfmbx-pk232";
    scratch_dir station;
    station.write("ORBE.CNF", "MYCALL=W1AW\r\nMYSELCAL=WAAW\r\nAMTPORT=-1\r\nAMODE=0\r\n");
    tmux_server t("hfmbx-esc-keys-" + std::to_string(::getpid()));
    ASSERT_TRUE(t.window("mbx", station.path(), "env LANG=C.UTF-8 " + binary + "; sleep 30"));
    std::string screen;
    ASSERT_TRUE(wait_for(
        [&] { return (screen = t.capture("mbx")).find("Press TAB key...") != std::string::npos; },
        30))
        << screen;
    // Keyboard-to-channel mode: what is typed would go on the air.
    sh(t.tmux + "send-keys -t t:mbx -l " + quoted("qrz\x1b[99~de\x1bOzk"));
    ASSERT_TRUE(wait_for(
        [&] { return (screen = t.capture("mbx")).find("QRZDEK") != std::string::npos; }, 10))
        << screen;
    EXPECT_EQ(screen.find("99~"), std::string::npos) << screen;
}

} // namespace
