// The PK-232 driver under the main loop's idle wait: a pass that queued a
// block for the controller is busy, so the block leaves at once rather than
// at the next whole second, and the status poll of each second does not
// starve commands and text.
#include "controller/pk232/pk232_test_support.h"

#include <algorithm>

namespace {

// A controller that answers every command at once: the status request with
// its report, any other command with its mnemonic and 0x00.
struct answering_port : fake_serial {
    std::string report = "OPAC3S"; // ARQ, idle, this station sending
    std::string block;
    void write(uint8_t b) override {
        fake_serial::write(b);
        block += static_cast<char>(b);
        if (b != 0x17) return;
        if (block.rfind("\x01\x01O", 0) == 0 && block.size() >= 6) {
            const std::string cmd = block.substr(3, 2);
            feed("\x01O" + (cmd == "OP" ? report : cmd + std::string(1, '\0')) + "\x17");
        }
        block.clear();
    }
};

class pk232_idle : public pk232_fixture {
  protected:
    answering_port ctl;
    void SetUp() override {
        pk232_fixture::SetUp();
        serial_install(&ctl);
    }
    // Main-loop passes for `ms` of the clock: the poll, the received and
    // echoed text drained, and the idle wait after a pass that moved nothing.
    void loop(int64_t ms) {
        const int64_t end = clk.mono_ms() + ms;
        while (clk.mono_ms() < end) {
            core.pass_busy = 0;
            core.now = clk.wall();
            ctl_poll();
            while (ctl_getc()) core.pass_busy = 1;
            while (ctl_get_echo()) core.pass_busy = 1;
            if (!core.pass_busy) idle_wait_until_due();
        }
    }
    bool sent(const std::string& block) const {
        return ctl.written().find(block) != std::string::npos;
    }
};

TEST_F(pk232_idle, TextAndCommandsLeaveWithinTheSecondTheyAreQueued) {
    clk.advance_ms(1000 - clk.mono_ms() % 1000);
    loop(2000); // the status is known: ARQ, idle, sending
    ASSERT_EQ(lnk.link_mode, LM_ARQ);
    ctl.out.clear();

    ctl_puts("HELLO");
    ctl_putc(0x7F); // Del: the command LO
    loop(900);
    EXPECT_TRUE(sent("\x01\x01 HELLO\x17")) << ctl.written();
    EXPECT_TRUE(sent("\x01\x01OLO\x17")) << ctl.written();
}

TEST_F(pk232_idle, TheTurnIsAskedForAndTheTextFollowsWithinSeconds) {
    ctl.report = "OPAC3R"; // receiving, idle: the greeting's case
    clk.advance_ms(1000 - clk.mono_ms() % 1000);
    loop(2000);
    ctl.out.clear();
    ctl_putc(0x03);
    ctl_puts("GREETING");
    loop(900);
    EXPECT_TRUE(sent("\x01\x01OAG\x17")) << ctl.written();
    ctl.report = "OPAC3S"; // the turn granted
    loop(2000);
    EXPECT_TRUE(sent("\x01\x01 GREET")) << ctl.written();
}

TEST_F(pk232_idle, AnIdleControllerCostsFewPassesASecond) {
    clk.advance_ms(1000 - clk.mono_ms() % 1000);
    loop(1000);
    int passes = 0;
    const int64_t end = clk.mono_ms() + 10'000;
    while (clk.mono_ms() < end) {
        ++passes;
        core.pass_busy = 0;
        core.now = clk.wall();
        ctl_poll();
        if (!core.pass_busy) idle_wait_until_due();
    }
    // Each second: the status request out a byte a pass, the answer in a
    // byte a pass, then the wait to the next second.
    EXPECT_LE(passes, 10 * 30);
    EXPECT_GE(passes, 10);
}

} // namespace
