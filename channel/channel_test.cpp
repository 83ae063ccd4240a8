// The received stream and the echo stream: lines to the interpreter or the
// forwarding dialogue, BEL, CAN, the greeting's drop, the 95-character cut.
#include "channel/channel.h"

#include "controller/ctl.h"
#include "core/state.h"
#include "tests/support/station.h"

#include <string>

namespace {

using rc = recording_controller;

struct channel : station_test {
    static void receive(const std::string& s) {
        for (char c : s) rx_char(static_cast<unsigned char>(c));
    }
};

} // namespace

TEST_F(channel, lines_go_to_the_interpreter_or_the_forwarding_dialogue) {
    receive("LIST\r\nR 12\n");
    core.fwd_active = 1;
    receive("QTC 1\n");
    EXPECT_EQ(lines, (std::vector<std::string>{"LIST\r", "R 12"}));
    EXPECT_EQ(fwd_lines, (std::vector<std::string>{"QTC 1"}));
    EXPECT_EQ(chn.activity_time, core.now);
}

TEST_F(channel, bel_is_shown_and_handed_on_as_an_apostrophe) {
    receive("WORD\x07\n");
    EXPECT_EQ(lines, (std::vector<std::string>{"WORD'"}));
    EXPECT_EQ(row(2), "WORD'");
}

TEST_F(channel, a_long_line_is_shown_whole_and_handed_on_cut) {
    const std::string text(100, 'A');
    receive(text + "\n");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::string(95, 'A'));
    EXPECT_EQ(row(2), std::string(80, 'A'));
    EXPECT_EQ(row(3), std::string(20, 'A'));
}

TEST_F(channel, can_discards_the_waiting_text_and_the_partial_line) {
    rc::install();
    rc::rx = "JUNK\nMORE";
    receive("PART");
    clk.advance_ms(5000);
    core.now = clk.wall();
    rx_char(0x18);
    EXPECT_EQ(rc::rx, "");
    EXPECT_EQ(chn.activity_time, core.now);
    receive("OK\n");
    EXPECT_EQ(lines, (std::vector<std::string>{"OK"}));
}

// A link that sends without pause (a network serial server) has a character
// for every poll: the discard ends all the same, within the pass.
TEST_F(channel, can_discard_ends_under_a_flood) {
    rc::install();
    rc::rx = std::string(100'000, 'A');
    rx_char(0x18);
    EXPECT_GE(rc::rx.size(), 90'000u) << "the discard ran on with the flood";
    EXPECT_LT(rc::rx.size(), 100'000u) << "nothing waiting was discarded";
}

TEST_F(channel, nothing_is_shown_or_kept_while_the_greeting_is_pending) {
    receive("HALF");
    core.greet_state = 1;
    receive("QRA?\n");
    core.greet_state = 0;
    receive("L\n");
    EXPECT_EQ(lines, (std::vector<std::string>{"L"}));
    EXPECT_EQ(row(2), "HALFL");
}

TEST_F(channel, an_echoed_over_ends_the_channel_line) {
    for (char c : std::string("GA+?K")) tx_echo(c);
    EXPECT_EQ(row(2), "GA+?");
    EXPECT_EQ(row(3), "K");
}
