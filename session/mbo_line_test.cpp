// The command interpreter before the state handlers and its answers to
// lines nobody recognised: one table of situations, lines and replies.
#include "channel/channel.h"
#include "controller/ctl.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/timers.h"
#include "forward/fwd_state.h"
#include "forward/transfer_state.h"
#include "logs/eventlog.h"
#include "session/aab.h"
#include "session/mbo_line.h"
#include "session/mbo_state.h"
#include "store/find.h"
#include "store/mscb.h"
#include "store/msdir.h"
#include "tests/support/session.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using interpreter = session_test;

// What holds when the line arrives.
enum situation : unsigned {
    LOGGED = 1,      // W1XYZ logged in (state OPN unless `state` says otherwise)
    MARS = 2,        // message-center personality
    NO_LINK = 4,     // FEC, no ARQ link
    MONITOR = 8,     // monitoring
    SENDING = 16,    // a list is being sent (send_fp open)
    KEYBOARD = 32,   // mailbox off (keyboard mode)
    FWD_DIALLED = 64 // the operator called out to forward
};

struct line_case {
    const char* name;
    unsigned situation;
    int16_t state; // session state when the line arrives
    const char* line;
    const char* reply; // turn markers dropped
    int16_t state_after;
};

const line_case line_cases[] = {
    // Lines nobody acts on.
    {"no ARQ link", NO_LINK | LOGGED, SS_OPN, "LIST+?", "", SS_OPN},
    {"monitoring", MONITOR, SS_SBY, "LIST+?", "", SS_SBY},
    {"keyboard mode", KEYBOARD | LOGGED, SS_OPN, "LIST+?", "", SS_OPN},
    {"transmitting", SENDING | LOGGED, SS_OPN, "LIST+?", "", SS_OPN},
    {"no +?: the caller has not handed over", LOGGED, SS_OPN, "LIST", "", SS_OPN},
    {"an empty line", 0, SS_SBY, "", "", SS_SBY},
    {"a long line loses its +? beyond 95 characters", LOGGED, SS_OPN,
     "LISTXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"
     "XXXXXXXXXXXXXXXXX+?",
     "", SS_OPN},
    // The default answers.
    {"unknown before login", 0, SS_SBY, "LIST+?", "\n?? +?", SS_SBY},
    {"unknown after login", LOGGED, SS_OPN, "LIST+?", "\n?? GA+?", SS_OPN},
    {"unknown, message center", LOGGED | MARS, SS_OPN, "LIST+?", "\n?? K +?", SS_OPN},
    {"only +?", 0, SS_SBY, "+?", "\n?? +?", SS_SBY},
    {"R with three fields", LOGGED, SS_OPN, "R 12 13+?", "\n?? GA+?", SS_OPN},
    {"bytes above 0x7F", LOGGED, SS_OPN, "LIST\xff\x80+?", "\n?? GA+?", SS_OPN},
    {"nothing to say while reading", LOGGED, SS_OUT, "QSL+?", "\n?? GA+?", SS_OUT},
    // The other station is a machine that did not understand us either.
    {"?? GA+?", LOGGED, SS_OPN, "?? GA+?", ".Protocol Error SK\n\x04", SS_OPN},
    {"?? +? before login", 0, SS_SBY, "?? +?", ".Protocol Error SK\n\x04", SS_SBY},
    {"?? K +?", LOGGED | MARS, SS_OPN, "?? K +?", ".Protocol Error AR\n\x04", SS_OPN},
    {"ERR", LOGGED, SS_OPN, "ERR+?", ".Protocol Error SK\n\x04", SS_OPN},
    // Repeat request.
    {"/// with +?", LOGGED, SS_OPN, "QSP ///+?", "GA+?", SS_OPN},
    {"/// without +?", LOGGED, SS_OPN, "///", "", SS_OPN},
    // Breaks.
    {"A before login", 0, SS_SBY, "A+?", "\n.Break - Please Login+?", SS_SBY},
    {"A after login", LOGGED, SS_OUT, "A+?", "\n.Break GA+?", SS_OPN},
    {"A while a list is sent", LOGGED | SENDING, SS_OPN, "A+?", "\n.Break GA+?", SS_OPN},
    {"A during message entry", LOGGED, SS_INP, "A+?", "", SS_INP},
    {"A while confirming a call: back to the login", 0, SS_NEW, "A+?", "\n.Break - Please Login+?",
     SS_SBY},
    {"F before login is no break", 0, SS_SBY, "F+?", "\n?? +?", SS_SBY},
    {"F while confirming a call is an answer", 0, SS_NEW, "F+?", "Must be Yes or No+?", SS_NEW},
    {"F at command level", LOGGED, SS_OPN, "F+?", "\n.Break GA+?", SS_OPN},
    {"F during message entry", LOGGED, SS_INP, "F+?", "", SS_INP},
    // Link and mode words.
    {"CNCN before login", 0, SS_SBY, "CNCN+?", "\n\n.Please Login+?", SS_SBY},
    {"CNCN while reading", LOGGED, SS_OUT, "CNCN+?", "\n\nW1XYZ de K9ABC GA+?", SS_OPN},
    {"CNCN in keyboard mode", KEYBOARD | LOGGED, SS_OPN, "CNCN", "W1XYZ de K9ABC GA+?", SS_OPN},
    {"CNCN while confirming a call: back to the login", 0, SS_NEW, "CNCN+?", "\n\n.Please Login+?",
     SS_SBY},
    {"NCNC", LOGGED, SS_OPN, "NCNC+?", ".KSR+?", SS_OPN},
    {"NCNC in keyboard mode", KEYBOARD | LOGGED, SS_OPN, "NCNC+?", ".KSR+?", SS_OPN},
    {"forward dial", KEYBOARD | FWD_DIALLED, SS_SBY, "QRV GA+?", "", SS_SBY},
    // Words of the command table.
    {"the end word ends the session", LOGGED, SS_OPN, "TNX 73 SK", "", SS_SBY},
    {"the end word, message center", LOGGED | MARS, SS_OPN, "73 AR+?", "", SS_SBY},
    {"the other personality's end word", LOGGED, SS_OPN, "73 AR+?", "\n?? GA+?", SS_OPN},
    {"logout", LOGGED, SS_OPN, "LOGOFF+?", "\nW1XYZ de K9ABC SK\n\x04", SS_OPN},
    {"logout only at command level", LOGGED, SS_OUT, "LOGOUT+?", "\n?? GA+?", SS_OUT},
    {"control bytes are dropped from the caller's line", 0, SS_SBY,
     "LOGIN N0\x01N\x0f"
     "EW+?",
     "\nPlease Confirm Your Call 'N0NEW' - Yes/No+?", SS_NEW},
};

TEST_F(interpreter, lines_and_replies) {
    for (const line_case& c : line_cases) {
        SCOPED_TRACE(c.name);
        restart((c.situation & MARS) != 0);
        if (c.situation & LOGGED) log_in();
        core.session_state = c.state;
        if (c.situation & NO_LINK) lnk.link_mode = LM_FEC;
        if (c.situation & MONITOR) core.monitoring = 1;
        if (c.situation & SENDING) xfr.send_fp = std::tmpfile();
        if (c.situation & KEYBOARD) core.mbo_on = 0;
        if (c.situation & FWD_DIALLED) fwd.fwd_dialled = 1;
        recording_controller::aborts.clear();

        EXPECT_EQ(answer(c.line), c.reply);
        EXPECT_EQ(core.session_state, c.state_after);
        // Every break and CNCN stops what was being sent.
        const bool stops = std::strcmp(c.line, "A+?") == 0 || std::strcmp(c.line, "F+?") == 0 ||
                           std::strncmp(c.line, "CNCN", 4) == 0;
        if (stops && *c.reply) {
            EXPECT_EQ(xfr.send_fp, nullptr);
        }
        if (c.situation & FWD_DIALLED) {
            EXPECT_EQ(fwd.fwd_request, 1);
            EXPECT_EQ(fwd.fwd_dialled, 0);
        }
    }
}

TEST_F(interpreter, ncnc_leaves_the_caller_to_the_operator_until_cncn) {
    log_in();
    EXPECT_EQ(answer("NCNC+?"), ".KSR+?");
    EXPECT_EQ(core.mbo_on, 0);
    EXPECT_EQ(answer("LOGOUT+?"), "");
    EXPECT_EQ(answer("A+?"), "");
    EXPECT_EQ(answer("CNCN+?"), "\n\nW1XYZ de K9ABC GA+?");
    EXPECT_EQ(core.mbo_on, 1);
    EXPECT_EQ(answer("LOGOUT+?"), "\nW1XYZ de K9ABC SK\n\x04");
}

TEST_F(interpreter, a_caller_who_never_logged_in_cannot_break_into_command_level) {
    answer("LOGIN N0NEW+?");
    ASSERT_EQ(core.session_state, SS_NEW);
    for (const char* l : {"CNCN+?", "A+?"}) {
        answer("LOGIN N0NEW+?");
        answer(l);
        EXPECT_EQ(core.session_state, SS_SBY) << l;
        EXPECT_EQ(core.logged_in, 0) << l;
        EXPECT_EQ(answer("LOGOUT+?"), "\n?? +?") << l;
    }
}

// Break F while the caller reads: its own message counts as delivered.
struct break_f_case {
    const char* to;
    int32_t offset; // cur_msg relative to the message's number
    const char* reply;
    bool marked;
};

TEST_F(interpreter, break_f_marks_only_the_callers_own_message_being_read) {
    const break_f_case cases[] = {
        {"W1XYZ", 0, "\n.Break F GA+?", true},
        {"N1ABC", 0, "\n.Break GA+?", false},
        {"W1XYZ", -1, "\n.Break GA+?", false}, // the next one up is not the one read
    };
    for (const break_f_case& c : cases) {
        SCOPED_TRACE(c.to);
        restart();
        log_in();
        mscb m;
        init_mscb(m, MS_PRIVATE | MS_AMTOR, get_message_number(), c.to, "", "N0CALL", "");
        m.flags = static_cast<uint16_t>(MS_PRIVATE | MS_AMTOR | MS_PENDING);
        append_mscb(&m);
        core.session_state = SS_OUT;
        xfr.cur_msg = m.number + c.offset;
        xfr.xmit_fp = std::tmpfile();
        EXPECT_EQ(answer("F+?"), c.reply);
        EXPECT_EQ(xfr.xmit_fp, nullptr);
        EXPECT_EQ(core.session_state, SS_OPN);
        mscb* found = find_mscb(FM_MINNUM, 0xFFFF, m.number, nullptr, false);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ((found->flags & MS_FORWARDED) != 0, c.marked);
    }
}

// Any byte in any state: no crash, no file left open, and in the states
// answered here (not the message capture and its confirmations) a reply
// that ends the mailbox's turn or the link, or none.
TEST_F(interpreter, every_byte_in_every_state_gets_a_defined_answer) {
    for (int16_t state = SS_SBY; state <= SS_CFM2; ++state) {
        const bool answered_here = state == SS_SBY || state == SS_OPN || state == SS_OUT ||
                                   state == SS_TSF || state == SS_NEW || state == SS_FWD;
        for (int b = 1; b < 256; ++b) {
            const char line[] = {static_cast<char>(b), 'Q', '+', '?', 0};
            core.session_state = state;
            mbo_line(line);
            const std::string r = sent();
            const bool ends_turn = r.size() >= 2 && r.compare(r.size() - 2, 2, "+?") == 0;
            if (answered_here) {
                EXPECT_TRUE(r.empty() || ends_turn || r.back() == 0x04)
                    << state << " " << b << " " << r;
            }
            EXPECT_EQ(xfr.send_fp, nullptr);
            EXPECT_EQ(xfr.xmit_fp, nullptr);
            core.mbo_on = 1;
        }
    }
}

} // namespace
