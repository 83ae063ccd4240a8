// The local session as a place to try the mailbox: the operator, playing
// the caller with no controller attached, brings the link up with F5, is
// greeted, logs in, logs out, and is logged in by its answerback on the
// next visit. The real main loop, interpreter and register on the fake
// clock, screen and keyboard.
#include "channel/channel.h"
#include "controller/ctl.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/dosfile.h"
#include "platform/keyboard.h"
#include "session/aab.h"
#include "session/mbo_line.h"
#include "session/users.h"
#include "store/msdir.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/station.h"

#include <string>

namespace {

struct local_login : station_test {
    scratch_dir dir;
    void SetUp() override {
        station_test::SetUp();
        dir.write("ORBE.CNF", "MYCALL=N0CALL\r\nAMTPORT=-1\r\nALOG=NONE\r\n");
        ASSERT_TRUE(load_config());
        ctl_install(nullptr);
        dos_mkdir("MESSAGES");
        open_mcf();
        user_open();
        chn.mbo_line = mbo_line;
        ctl_hooks.aab_start = aab_start;
        core.mbo_on = 1;
        core.console_mode = CM_CHANNEL;
    }

    // The channel window as one text.
    static std::string channel() { return rows(2, 20); }

    // Main-loop passes, a tenth of a second each, until `done` holds or
    // `seconds` pass.
    template <typename F> bool until(F done, int seconds) {
        for (int i = 0; i < seconds * 10; ++i) {
            clk.advance_ms(100);
            passes();
            if (done()) return true;
        }
        return false;
    }
    // Until the channel window shows `text` (in the echo's small letters).
    bool shows(const std::string& text, int seconds) {
        return until([&] { return channel().find(text) != std::string::npos; }, seconds);
    }

    // Keys as the operator types them, then Enter.
    void type(const std::string& line) {
        kb.type((line + "\r").c_str());
        for (int i = 0; i < 200 && kb.hit(); ++i) passes();
    }
    void key(uint16_t k) {
        kb.push(k);
        for (int i = 0; i < 10 && kb.hit(); ++i) passes();
    }
};

TEST_F(local_login, the_operator_playing_the_caller_is_greeted_and_logs_in) {
    kb.push(K_TAB); // the menu reads its letter at once
    key(key_of_char('{'));
    ASSERT_EQ(core.console_mode, CM_LOCAL);
    key(K_F5);

    // First visit: no answerback, so the sign-on; then LOGIN and YES.
    EXPECT_TRUE(shows("de n0call orbe 2.09 standby", 10)) << channel();
    EXPECT_TRUE(shows(".please login+?", 20)) << channel();
    type("login n0new+?");
    EXPECT_TRUE(shows("please confirm your call 'n0new' - yes/no+?", 5)) << channel();
    type("yes+?");
    EXPECT_TRUE(shows("n0new de n0call qru", 5)) << channel();
    EXPECT_EQ(core.logged_in, 1);
    type("logout+?");
    EXPECT_TRUE(shows("n0new de n0call sk", 5)) << channel();
    EXPECT_EQ(core.session_state, SS_SBY);

    // F8 ends the link; F5 brings the next visit, whose answerback logs it in.
    key(K_F8);
    EXPECT_TRUE(until([] { return core.logged_in == 0; }, 1));
    key(K_F5);
    // The greeting again, and the wait for the answerback.
    ASSERT_TRUE(until([] { return aab_active() != 0; }, 10)) << channel();
    type("de n0new+?");
    EXPECT_EQ(core.logged_in, 1);
    EXPECT_EQ(core.session_state, SS_OPN);
    EXPECT_STREQ(core.remote_call, "N0NEW");
}

} // namespace
