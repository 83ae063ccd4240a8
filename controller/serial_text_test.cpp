// What the escape-command and word-command drivers share, tried in both
// builds: a device that talks but takes nothing, and text that comes faster
// than a character a poll while this station receives.
#include "controller/serial_driver_test_support.h"

#include <algorithm>

namespace {

class serial_text_test : public serial_driver_fixture {
  protected:
    const build_info* under_test = &build_esc;
    const build_info& program() const override { return *under_test; }
    // The fixture again, for the build of a row.
    void use(const build_info& b) {
        TearDown();
        under_test = &b;
        SetUp();
    }
    // One main-loop pass on the fake clock; the clock time it took.
    int64_t pass() {
        const int64_t t0 = clk.mono_ms();
        core.pass_busy = 0;
        core.now = clk.wall();
        ctl_poll();
        drain_rx();
        drain_echo();
        const int64_t took = clk.mono_ms() - t0;
        if (!core.pass_busy) idle_wait_until_due();
        return took;
    }
};

struct build_row {
    const build_info* b;
    const char* name;
};
const build_row builds[] = {{&build_esc, "escape-command"}, {&build_word, "word-command"}};

// The device sends (noise, a status byte) but its transmitter never takes a
// byte: after the first bounded wait no pass waits for it again. Once it
// takes bytes the set-up runs again.
TEST_F(serial_text_test, ADeviceThatTalksButTakesNothingStallsNoPass) {
    for (const build_row& r : builds) {
        SCOPED_TRACE(r.name);
        use(*r.b);
        port.tx_ready = false;
        pass(); // the status request gives up: the first 2 s wait
        int64_t longest = 0;
        int passes = 0;
        // A byte from the device every 100 ms; passes are counted too, as a
        // spinning loop does not move the fake clock.
        for (const int64_t end = clk.mono_ms() + 10'000; clk.mono_ms() < end && passes < 10'000;
             ++passes) {
            port.feed("x");
            longest = std::max(longest, pass());
            if (core.pass_busy) clk.advance_ms(100);
        }
        EXPECT_LE(longest, 20) << "a pass waited for the device";
        EXPECT_GE(passes, 10);
        port.out.clear();
        port.tx_ready = true;
        port.feed("x");
        pass();
        EXPECT_GT(sent().size(), 3u) << "the set-up did not run again";
    }
}

// Text put in faster than a character a poll while the other station holds
// the turn is held whole and goes in order once this station sends.
TEST_F(serial_text_test, TextFasterThanACharacterAPollIsHeldWhole) {
    for (const build_row& r : builds) {
        SCOPED_TRACE(r.name);
        use(*r.b);
        link(LM_ARQ, LS_TFC, 0);
        std::string text;
        for (int i = 0; text.size() < 1500; ++i) text += "W" + std::to_string(i) + " ";
        text.resize(1500);
        for (size_t i = 0; i < text.size(); i += 10) {
            ctl_puts(text.substr(i, 10).c_str());
            ctl_poll();
        }
        EXPECT_EQ(sent(), "");
        link(LM_ARQ, LS_TFC, 1);
        run(3000);
        EXPECT_EQ(sent(), text);
    }
}

} // namespace
