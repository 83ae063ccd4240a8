// The seam: dispatch to the installed driver, the AMTPORT-negative rule and
// the local session without a controller.
#include "controller/ctl.h"
#include "program/reset.h"

#include "core/settings.h"
#include "core/state.h"
#include "logs/log.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// A driver that records which entry points it was reached through.
std::string calls;
// Returned once by the recorder's getc; the exchange puts it back to 0, so the next call reports
// an empty queue.
int16_t fake_rx = 0;
// Each entry appends its name to `calls`, and putc also appends its character, so the expected
// strings show both order and arguments.
const ctl_driver recorder = {
    .name = "recorder",
    .init = [] { calls += "init "; },
    .shutdown = [] { calls += "shutdown "; },
    .putc = [](int16_t ch) { calls += std::string("putc:") + static_cast<char>(ch) + " "; },
    .abort = [](int16_t) { calls += "abort "; },
    .getc = []() -> int16_t {
        calls += "getc ";
        return std::exchange(fake_rx, 0);
    },
    .get_echo = []() -> int16_t {
        calls += "echo ";
        return 0;
    },
    .poll = [] { calls += "poll "; },
    .suspend = [] { calls += "suspend "; },
    .resume = [] { calls += "resume "; },
    .local_key = [](int16_t) { calls += "key "; },
};

// TearDown also resets the hooks, so a hook installed by one test cannot fire in the next.
class ctl_seam : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_all();
        settings.alog[0] = 0;
        calls.clear();
        ctl_install(&recorder);
    }
    void TearDown() override {
        ctl_install(nullptr);
        ctl_hooks = ctl_hooks_rec{};
    }
    // Calls every entry once in a fixed order, the order the expected `calls` strings list.
    static void every_entry() {
        ctl_init();
        ctl_putc('X');
        ctl_abort(1);
        ctl_poll();
        ctl_suspend();
        ctl_resume();
        ctl_shutdown();
        ctl_getc();
        ctl_get_echo();
        ctl_local_key('a');
    }
};

// Drains until ctl_get_echo returns 0, the empty value.
std::string drain_echo() {
    std::string s;
    while (int16_t ch = ctl_get_echo()) s += static_cast<char>(ch);
    return s;
}

// A global because the hook is a captureless lambda converted to a plain function pointer, which
// cannot capture a local.
int aab_calls = 0;

} // namespace

// AMTPORT 0 is not negative, so it counts as a port and all ten entries reach the driver in order.
TEST_F(ctl_seam, with_a_port_every_entry_reaches_the_driver) {
    settings.amtport = 0;
    every_entry();
    EXPECT_EQ(calls, "init putc:X abort poll suspend resume shutdown getc echo key ");
}

// ctl_local_key does not appear either: without a port the seam handles the key itself.
TEST_F(ctl_seam, amtport_negative_keeps_only_init_and_the_queues) {
    settings.amtport = -1;
    every_entry();
    // init creates the driver's queues; getc and get_echo still drain them.
    EXPECT_EQ(calls, "init getc echo ");
}

TEST_F(ctl_seam, local_link_keys_set_the_link_state) {
    settings.amtport = -1;
    core.console_mode = CM_LOCAL;
    struct row {
        int16_t key, mode, status;
    };
    // The same four keys and results as the seam's table; sending is preset to 1 and link_changed
    // to 0 so each change is observable.
    const row rows[] = {{0x81, LM_ARQ, LS_IDL},
                        {0x82, LM_ARQ, LS_TFC},
                        {0x83, LM_FEC, LS_IDL},
                        {0x84, LM_FEC, LS_SBY}};
    for (const row& r : rows) {
        lnk.sending = 1;
        lnk.link_changed = 0;
        ctl_local_key(r.key);
        EXPECT_EQ(lnk.link_mode, r.mode) << r.key;
        EXPECT_EQ(lnk.link_status, r.status) << r.key;
        EXPECT_EQ(lnk.sending, 0) << r.key;
        EXPECT_EQ(lnk.link_changed, 1) << r.key;
    }
    EXPECT_EQ(ctl_getc(), 0); // link keys are not text
}

// '\n' has no upper case and passes through; the letters arrive as "LIST".
TEST_F(ctl_seam, local_keys_arrive_upper_cased_as_received_text) {
    settings.amtport = -1;
    core.console_mode = CM_LOCAL;
    for (char c : std::string("list\n")) ctl_local_key(c);
    std::string got;
    while (int16_t ch = ctl_getc()) got += static_cast<char>(ch);
    EXPECT_EQ(got, "LIST\n");
}

// Every character goes to the seam's echo queue, control codes included: 0x0F calls the hook once
// and 0x04 sets SS_SBY. With LOWERCASE 0 the letters come back lowered.
TEST_F(ctl_seam, local_session_without_port_echoes_and_keeps_the_session_codes) {
    settings.amtport = -1;
    settings.lowercase = 0;
    core.console_mode = CM_LOCAL;
    core.session_state = SS_INP;
    lnk.tx_ready = 0;
    aab_calls = 0;
    ctl_hooks.aab_start = [] { ++aab_calls; };
    ctl_puts("GA+?\n\x0f");
    EXPECT_EQ(aab_calls, 1);
    EXPECT_EQ(lnk.tx_ready, 1);
    ctl_putc(0x04);
    EXPECT_EQ(core.session_state, SS_SBY);
    // With LOWERCASE 0 the echo comes back in small letters.
    EXPECT_EQ(drain_echo(), "ga+?\n\x0f\x04");
    EXPECT_EQ(calls.find("putc"), std::string::npos); // the driver saw none of it
}

// local_putc drops text outside CM_LOCAL, so the echo queue stays empty.
TEST_F(ctl_seam, outside_the_local_session_text_without_port_goes_nowhere) {
    settings.amtport = -1;
    core.console_mode = CM_CHANNEL;
    ctl_puts("HELLO ");
    EXPECT_EQ(drain_echo(), "");
}

TEST_F(ctl_seam, a_build_without_local_session_ignores_it_without_port) {
    // This driver has no entries, so both the link key and the text are ignored; link_mode keeps
    // the value reset_all left.
    static const ctl_driver none = {.name = "none", .no_local_session = true};
    ctl_install(&none);
    settings.amtport = -1;
    core.console_mode = CM_LOCAL;
    ctl_local_key(0x81);
    ctl_local_key('a');
    ctl_puts("HI");
    EXPECT_EQ(lnk.link_mode, LM_FEC);
    EXPECT_EQ(ctl_getc(), 0);
    EXPECT_EQ(drain_echo(), "");
}
