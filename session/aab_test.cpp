// The answerback wait on the fake clock: the sign-on for a caller that never
// answers, the phases that only count while the link is idle, and the
// repeated who-are-you of a wait during a session.
#include "controller/ctl.h"
#include "core/state.h"
#include "forward/transfer_state.h"
#include "session/aab.h"
#include "session/mbo_line.h"
#include "session/mbo_state.h"
#include "store/find.h"
#include "store/mscb.h"
#include "store/msdir.h"
#include "tests/support/session.h"

#include <cstdio>
#include <string>

namespace {

struct aab : session_test {
    int64_t t0 = 0;
    void SetUp() override {
        session_test::SetUp();
        t0 = core.now;
    }
    // One pass at t0 + s.
    static void tick_at(int64_t t0, int64_t s) {
        core.now = t0 + s;
        aab_tick();
    }
    // The second (from t0) at which something is first sent, ticking once a
    // second up to `last`; -1 when nothing is.
    static int64_t first_text_at(int64_t t0, int64_t last) {
        for (int64_t s = 0; s <= last; ++s) {
            tick_at(t0, s);
            if (!recording_controller::sent.empty()) return s;
        }
        return -1;
    }
};

TEST_F(aab, a_caller_that_never_answers_gets_the_sign_on_after_3_and_10_idle_seconds) {
    aab_start();
    EXPECT_EQ(first_text_at(t0, 30), 14);
    EXPECT_EQ(sent(), "\nWelcome\n.Please Login+?");
    EXPECT_EQ(aab_active(), 0);
    EXPECT_EQ(core.session_state, SS_SBY);
}

TEST_F(aab, seconds_count_only_while_the_link_is_idle) {
    aab_start();
    tick_at(t0, 4); // settled
    lnk.link_status = LS_TFC;
    for (int s = 5; s < 60; ++s) tick_at(t0, s);
    EXPECT_EQ(sent(), "");
    lnk.link_status = LS_IDL;
    EXPECT_EQ(first_text_at(t0 + 60, 30), 9);
}

TEST_F(aab, the_wait_ends_without_a_word_when_the_link_goes_or_the_mailbox_is_off) {
    struct stop_case {
        const char* name;
        int16_t status;
        int16_t mbo_on;
    };
    const stop_case cases[] = {
        {"controller standby", LS_SBY, 1},
        {"controller escape", LS_ESC, 1},
        {"mailbox off", LS_IDL, 0},
    };
    for (const stop_case& c : cases) {
        SCOPED_TRACE(c.name);
        core.now = t0;
        aab_start();
        lnk.link_status = c.status;
        core.mbo_on = c.mbo_on;
        EXPECT_EQ(first_text_at(t0, 30), -1);
        EXPECT_EQ(aab_active(), 0);
        lnk.link_status = LS_IDL;
        core.mbo_on = 1;
    }
}

TEST_F(aab, an_answerback_without_over_starts_the_wait_again) {
    aab_start();
    tick_at(t0, 10); // counting
    answer("DE W1XYZ");
    EXPECT_EQ(mbo.aab.settling, 1);
    EXPECT_EQ(first_text_at(core.now, 30), 14);
}

// The operator's who-are-you during a session: repeated while unanswered,
// then "No AAB".
TEST_F(aab, during_a_session_the_request_is_repeated_then_no_aab) {
    log_in();
    aab_start();
    std::string air;
    int64_t s = 0;
    for (; s < 100 && air.find("No AAB") == std::string::npos; ++s) {
        tick_at(t0, s);
        air += sent(true);
    }
    EXPECT_EQ(air, "\x03$\x03$\n\x03No AAB \x03GA+?");
    EXPECT_EQ(s, 3 * 14 + 1); // three requests, each waited for alike
    EXPECT_EQ(aab_active(), 0);
    EXPECT_EQ(core.session_state, SS_OPN);
    // Nothing more, ever.
    for (int i = 0; i < 60; ++i) tick_at(t0, s + i);
    EXPECT_EQ(sent(true), "");
}

TEST_F(aab, a_caller_who_is_not_logged_in_is_not_given_command_level_by_no_aab) {
    answer("LOGIN N0NEW+?");
    ASSERT_EQ(core.session_state, SS_NEW);
    aab_start();
    for (int64_t s = 0; s < 100; ++s) tick_at(t0, s);
    EXPECT_EQ(core.session_state, SS_SBY);
    EXPECT_EQ(core.logged_in, 0);
}

struct confirm_case {
    const char* name;
    int16_t state;
    const char* line;
    const char* reply; // raw, turn markers kept
    bool marked;
    int16_t state_after;
    bool waits;
};

TEST_F(aab, the_answer_during_a_session_must_name_the_caller) {
    const confirm_case cases[] = {
        {"named", SS_OPN, "DE W1XYZ+?", "", false, SS_OPN, false},
        {"not named: asked again", SS_OPN, "DE N0NE+?", "\x03$", false, SS_OPN, true},
        {"no +?: not an answer yet", SS_OPN, "DE W1XYZ", "", false, SS_OPN, true},
        {"while reading: the message counts as read", SS_OUT, "W1XYZ+?", "\x03GA+?", true, SS_OPN,
         false},
        // taken down as the message's text, whose "+?" ends the message
        {"during message entry it is text", SS_INP, "DE W1XYZ+?", nullptr, false, SS_OPN, true},
    };
    for (const confirm_case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        log_in();
        mscb m;
        init_mscb(m, MS_PRIVATE | MS_AMTOR, get_message_number(), "W1XYZ", "", "N0CALL", "");
        m.flags = static_cast<uint16_t>(MS_PRIVATE | MS_AMTOR | MS_PENDING);
        append_mscb(&m);
        if (c.state == SS_INP) { // a message really being taken down
            mbo_line("SP N1XYZ+?");
            if (core.session_state == SS_CFM2) mbo_line("YES+?");
            mbo_line("Subject");
            ASSERT_EQ(core.session_state, SS_INP);
        } else {
            xfr.cur_msg = m.number;
            core.session_state = c.state;
        }
        aab_start();
        sent();
        mbo_line(c.line);
        if (c.reply) {
            EXPECT_EQ(sent(true), c.reply);
        }
        EXPECT_EQ(core.session_state, c.state_after);
        EXPECT_EQ(aab_active() != 0, c.waits);
        mscb* found = find_mscb(FM_MINNUM, 0xFFFF, m.number, nullptr, false);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ((found->flags & MS_FORWARDED) != 0, c.marked);
    }
}

} // namespace
