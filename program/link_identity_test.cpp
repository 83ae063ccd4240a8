// Who is on the link: a station's identity, rights and forwarding end with
// its link, and the next station starts from nothing. Driven as on the air:
// the link watch through main-loop passes, the caller's lines through the
// command interpreter, the operator through the keys.
#include "controller/ctl.h"
#include "core/link.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/timers.h"
#include "forward/afwd.h"
#include "forward/fwd_state.h"
#include "forward/transfer_state.h"
#include "platform/cells.h"
#include "platform/keyboard.h"
#include "session/mbo_state.h"
#include "session/user_rec.h"
#include "store/mscb.h"
#include "tests/support/mail.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using rc = recording_controller;

struct who : mail_test {
    void SetUp() override {
        mail_test::SetUp();
        link_ends();
        sent();
    }
    // n seconds of the station's time, two main-loop passes in each.
    void seconds(int n) {
        for (int i = 0; i < n; ++i) {
            clk.advance_ms(1000);
            passes(2);
        }
    }
    // A station links; the link settles and the mailbox, holding the turn,
    // greets it; no answerback comes, and the sign-on follows.
    void caller_links() {
        lnk.link_mode = LM_ARQ;
        lnk.link_status = LS_IDL;
        lnk.sending = 1;
        passes();
        seconds(20);
    }
    static void link_ends() {
        lnk.link_mode = LM_FEC;
        lnk.link_status = LS_SBY;
        lnk.sending = 0;
        passes();
    }
    // Tab and a menu letter.
    void menu(char c) {
        kb.push(K_TAB);
        kb.push(key_of_char(static_cast<uint8_t>(c)));
        passes(2);
    }
    static bool has(const std::string& text, const char* part) {
        return text.find(part) != std::string::npos;
    }
};

// A registered user's session, then a station that never says who it is:
// the operator's forwarding request finds nobody to forward to, and the
// station gets neither the user's messages nor command level.
TEST_F(who, a_silent_station_after_a_user_inherits_nothing) {
    add_user("W1XYZ");
    put_msg(MS_AMTOR | MS_PRIVATE | MS_PENDING, "W1XYZ", "K1ABC", {"Secret subject", "Secret"});
    caller_links();
    log_in("W1XYZ");
    say("LOGOUT+?");
    link_ends();
    EXPECT_STREQ(core.remote_call, "****");

    caller_links();
    sent();
    scr.bells = 0;
    menu('d');
    seconds(3);
    const std::string out = sent();
    EXPECT_FALSE(has(out, "QTC")) << out;
    EXPECT_FALSE(has(out, "AFAF")) << out;
    EXPECT_EQ(scr.bells, 1); // the operator is told
    EXPECT_EQ(fwd.fwd_request, 0);
    EXPECT_EQ(core.fwd_active, AF_IDLE);
    EXPECT_EQ(core.logged_in, 0);
    EXPECT_EQ(core.session_state, SS_SBY);
    EXPECT_FALSE(has(say("RN+?"), "Secret"));
    EXPECT_FALSE(has(say("L+?"), "W1XYZ"));
    EXPECT_EQ(core.logged_in, 0);
}

// The receiving side of a pass: a lone NCNC during this station's offer
// makes it the receiver, at command level only for a call identified on
// this link.
TEST_F(who, the_receiver_side_needs_a_call_identified_on_the_link) {
    add_user("W1XYZ");
    for (const bool dialled : {false, true}) {
        SCOPED_TRACE(dialled ? "the call this station dialled" : "a call left from before");
        if (dialled) {
            kb.push(K_TAB);
            kb.push(key_of_char('c'));
            kb.type("w1xyz\r");
            passes(3);
        } else {
            std::strcpy(core.remote_call, "W1XYZ");
            core.mbo_on = 0; // as a pass leaves it
        }
        lnk.link_mode = LM_ARQ;
        lnk.link_status = LS_IDL;
        lnk.sending = 0;
        passes();
        core.fwd_active = AF_OFFER; // an offer just sent
        afw.afwd_time = core.now;
        rc::rx = "NCNC\n";
        passes(3);
        EXPECT_EQ(core.logged_in, dialled ? 1 : 0);
        EXPECT_EQ(core.session_state, dialled ? SS_OPN : SS_SBY);
        link_ends();
    }
}

// In the message-center personality a call of seven characters logs in
// and is addressed by its last six: a message to it, sent by a user or
// offered by a partner, reaches that caller and nobody else, and its lists
// find what it sent and what it was sent.
TEST_F(who, a_seven_character_call_is_addressed_one_way) {
    restart(true);
    lnk.link_status = LS_IDL;
    add_user("VP2VAB");
    add_user("VP2VABC");
    add_user("N1XYZ", UF_BBS);
    // A message in the personality's words; its number.
    const auto send = [](const std::string& cmd, const char* subject) {
        const int32_t n = open_msg(cmd);
        say(subject);
        say("Text");
        say(words.eom_word);
        return core.session_state == SS_OPN && !xfr.rfile ? n : 0;
    };
    log_in("K1ABC");
    const int32_t n = send("SP VP2VABC+?", "For the seven");
    ASSERT_GT(n, 0);
    log_in("N1XYZ");
    const int32_t offered = send("AFAF PP VP2VABC VP2VABC N1XYZ 77_N1XYZ+?", "Offered to seven");
    ASSERT_GT(offered, n);
    EXPECT_STREQ(rec(offered).to, rec(n).to);

    log_in("VP2VAB");
    for (const int32_t m : {n, offered}) {
        const std::string read = say("R " + std::to_string(m) + "+?");
        EXPECT_TRUE(has(read, "Not Found")) << read;
        EXPECT_FALSE(rec(m).flags & MS_FORWARDED);
    }
    EXPECT_FALSE(has(say("LM+?"), "to seven"));

    log_in("VP2VABC");
    EXPECT_TRUE(has(say("LM+?"), "Offered to seven"));
    EXPECT_TRUE(has(say("LTO VP2VABC+?"), "For the seven"));
    EXPECT_TRUE(has(say("R " + std::to_string(n) + "+?"), "For the seven"));
    ASSERT_GT(send("SP K1ABC+?", "From the seven"), 0);
    EXPECT_TRUE(has(say("LFM VP2VABC+?"), "From the seven"));
}

// The operator's Esc during a transfer leaves a caller who has not
// confirmed its call at the login, and a logged-in one at command level.
TEST_F(who, the_operators_esc_gives_command_level_only_after_a_login) {
    for (const bool logged : {false, true}) {
        SCOPED_TRACE(logged ? "logged in" : "confirming its call");
        caller_links();
        if (logged)
            log_in("W1XYZ");
        else
            say("LOGIN N0NEW+?");
        ASSERT_EQ(core.session_state, logged ? SS_OPN : SS_NEW);
        xfr.send_fp = std::tmpfile();
        xfr.send_fp_is_operator = 1;
        kb.push(K_ESC);
        passes();
        EXPECT_EQ(xfr.send_fp, nullptr);
        EXPECT_EQ(core.session_state, logged ? SS_OPN : SS_SBY);
        EXPECT_EQ(has(say("LM+?"), "?? "), !logged);
        link_ends();
    }
}

// A controller whose polls are scripted: the poll numbered `link_at`
// (counted from 1 after arm()) reports a new ARQ link with the mailbox
// sending.
struct scripted_controller {
    static inline int polls = 0;
    static inline int link_at = 0;
    static void install() {
        static const ctl_driver drv = {
            .name = "scripted",
            .putc = [](int16_t ch) { rc::sent += static_cast<char>(ch); },
            .abort = [](int16_t flag) { rc::aborts += static_cast<char>('0' + flag); },
            .poll =
                [] {
                    if (++polls != link_at) return;
                    lnk.link_mode = LM_ARQ;
                    lnk.link_status = LS_IDL;
                    lnk.sending = 1;
                },
        };
        ctl_install(&drv);
    }
    static void arm(int at) {
        polls = 0;
        link_at = at;
    }
};

// A caller that links as the last one's link ends, within the same second
// (the end reported in one poll, the new link in the next, inside the same
// main-loop pass or in the next pass): it is greeted, and the disconnect
// armed for the last session does not drop it.
TEST_F(who, a_caller_linking_as_the_last_link_ends_is_greeted_and_kept) {
    scripted_controller::install();
    for (const int at : {2, 3}) {
        SCOPED_TRACE(at == 2 ? "reported inside the link watch" : "reported a pass later");
        link_ends();
        caller_links();
        log_in("W1XYZ");
        sent();
        scripted_controller::arm(at);
        lnk.link_mode = LM_FEC;
        lnk.link_status = LS_SBY;
        lnk.sending = 0;
        passes(2);
        ASSERT_EQ(lnk.link_mode, LM_ARQ);
        EXPECT_EQ(core.logged_in, 0);
        seconds(6);
        const std::string out = sent();
        EXPECT_TRUE(has(out, "Standby")) << out;
        EXPECT_FALSE(has(out, "\033A")) << out;
        EXPECT_EQ(lnk.link_mode, LM_ARQ);
    }
}

} // namespace
