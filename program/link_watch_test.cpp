// The link watch through the main loop with a recording controller: the
// greeting of a station that links to the mailbox, the end of a session or
// forwarding pass when the link goes, and a link in keyboard mode.
#include "program/link_watch.h"

#include "core/link.h"
#include "core/state.h"
#include "core/timers.h"
#include "forward/transfer_state.h"
#include "session/mbo_state.h"
#include "session/user_rec.h"
#include "tests/support/session.h"

#include <cstring>
#include <string>

namespace {

using rc = recording_controller;

struct link_watch_case : session_test {
    void SetUp() override {
        station_test::SetUp(); // the fake clock and the screen
        start();
        lnk.link_mode = tmr.prev_link_mode = LM_FEC;
        lnk.link_status = LS_SBY;
        passes();
        sent();
    }
    // n seconds of the station's time, two main-loop passes in each.
    void seconds(int n) {
        for (int i = 0; i < n; ++i) {
            clk.advance_ms(1000);
            passes(2);
        }
    }
    // The controller reports an ARQ link with `status`.
    static void link(int16_t status) {
        lnk.link_mode = LM_ARQ;
        lnk.link_status = status;
    }
    static void link_gone() {
        lnk.link_mode = LM_FEC;
        lnk.link_status = LS_SBY;
    }
};

TEST_F(link_watch_case, a_caller_is_greeted_once_the_link_settled_and_the_mailbox_sends) {
    link(LS_PHA);
    passes();
    EXPECT_EQ(core.greet_state, 1);
    rc::rx = "HELLO\r"; // text of the link's first seconds is dropped
    seconds(4);
    EXPECT_EQ(core.greet_state, 1);
    seconds(1);
    EXPECT_EQ(core.greet_state, 2);
    EXPECT_EQ(sent(true), ""); // no turn asked for before IDL
    lnk.link_status = LS_IDL;
    passes();
    EXPECT_EQ(core.greet_state, 3);
    EXPECT_EQ(sent(true), "\x03"); // the turn marker
    seconds(3);
    EXPECT_EQ(sent(true), ""); // the partner has not given the turn yet
    lnk.sending = 1;
    passes();
    EXPECT_EQ(core.greet_state, 0);
    EXPECT_EQ(sent(), "\nde K9ABC ORBE 2.09 Standby \x0f");
    EXPECT_TRUE(lines.empty());
}

TEST_F(link_watch_case, the_mailbox_already_sending_greets_without_the_turn_marker) {
    link(LS_IDL);
    lnk.sending = 1;
    passes();
    seconds(4);
    EXPECT_EQ(sent(), "");
    seconds(1);
    EXPECT_EQ(sent(true), "\n\x03"
                          "de K9ABC ORBE 2.09 Standby \x0f");
}

TEST_F(link_watch_case, no_greeting_when_the_link_goes_or_the_mailbox_is_switched_off) {
    struct tcase {
        const char* name;
        void (*during)();
    };
    const tcase rows[] = {
        {"link lost", [] { link_gone(); }},
        {"keyboard mode", [] { core.mbo_on = 0; }},
    };
    for (const tcase& r : rows) {
        core.mbo_on = 1;
        link_gone();
        passes();
        link(LS_IDL);
        passes();
        seconds(2);
        r.during();
        passes();
        EXPECT_EQ(core.greet_state, 0) << r.name;
        lnk.sending = 1;
        seconds(6);
        EXPECT_EQ(sent(true).find("Standby"), std::string::npos) << r.name;
    }
}

TEST_F(link_watch_case, the_end_of_the_link_ends_what_ran_on_it) {
    struct tcase {
        const char* name;
        int16_t mbo_on, state, logged_in, fwd_call, fwd_active;
        bool closed;          // close_mbo ran: the number in hand is dropped
        int16_t mbo_on_after; // the forwarding pass of an RFRF puts the mailbox back on
    };
    const tcase rows[] = {
        {"caller at command level", 1, SS_OPN, 1, 0, 0, true, 1},
        // The end code sent: the driver set SBY already.
        {"caller after the end code", 1, SS_SBY, 1, 0, 0, true, 1},
        {"caller in the confirmation", 1, SS_NEW, 0, 0, 0, true, 1},
        {"no session", 1, SS_SBY, 0, 0, 0, false, 1},
        {"operator's link", 0, SS_SBY, 0, 0, 0, false, 0},
        {"partner's forwarding pass", 0, SS_SBY, 1, 1, 1, true, 1},
        {"own forwarding pass", 1, SS_OPN, 1, 0, 1, true, 1},
    };
    for (const tcase& r : rows) {
        core.mbo_on = r.mbo_on;
        link(LS_IDL);
        tmr.prev_link_mode = LM_ARQ;
        core.session_state = r.state;
        core.logged_in = r.logged_in;
        core.fwd_call = r.fwd_call;
        core.fwd_active = r.fwd_active;
        mbo.disc_armed = 0;
        mbo.ncnc_due = 1;
        xfr.cur_msg = 7;
        link_gone();
        passes();
        EXPECT_EQ(xfr.cur_msg == 0, r.closed) << r.name;
        EXPECT_EQ(mbo.disc_armed, 0) << r.name; // a lost link has nothing left to end
        EXPECT_EQ(core.session_state, SS_SBY) << r.name;
        EXPECT_EQ(core.logged_in, 0) << r.name;
        EXPECT_EQ(core.fwd_call, 0) << r.name;
        EXPECT_EQ(core.fwd_active, 0) << r.name;
        EXPECT_EQ(core.mbo_on, r.mbo_on_after) << r.name;
        EXPECT_EQ(mbo.ncnc_due, 0) << r.name;
        EXPECT_EQ(tmr.prev_link_mode, LM_FEC) << r.name;
        EXPECT_EQ(row(1).substr(9, 3), "SBY") << r.name;
    }
}

TEST_F(link_watch_case, a_link_in_keyboard_mode_takes_the_rights_of_the_remote_call) {
    struct tcase {
        const char* call;
        uint16_t want;
    };
    add_user("W1XYZ", UF_BBS);
    const tcase rows[] = {{"W1XYZ", UF_BBS}, {"N0NE", 0}};
    for (const tcase& r : rows) {
        core.mbo_on = 0;
        link_gone();
        passes();
        std::strcpy(core.remote_call, r.call);
        mbo.user_flags = 0xFFFF;
        link(LS_IDL);
        passes();
        EXPECT_EQ(mbo.user_flags, r.want) << r.call;
        EXPECT_EQ(core.greet_state, 0) << r.call;
        EXPECT_STREQ(core.remote_call, r.call);
    }
}

} // namespace
