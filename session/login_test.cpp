// Logging a caller in, from the greeting to the end of the session, with the
// real interpreter, register and directory and a recording controller.
#include "channel/channel.h"
#include "controller/ctl.h"
#include "core/link.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/timers.h"
#include "forward/transfer_state.h"
#include "platform/dosfile.h"
#include "session/aab.h"
#include "session/greeting.h"
#include "session/login.h"
#include "session/mbo_line.h"
#include "session/mbo_state.h"
#include "session/users.h"
#include "store/find.h"
#include "store/mscb.h"
#include "store/msdir.h"
#include "tests/support/session.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using login = session_test;

// Every way into (or not into) a session, from SBY with the answerback wait
// running (aab) or not. `reply` is what the last line gets (turn markers
// dropped).
struct login_case {
    const char* name;
    // Picks the message-center personality on restart; the cases show it changes the over word ("K
    // +?" for "GA+?") and the AUTOREGISTER refusal ("AR" for "SK").
    bool mars;
    // Settings text given to restart, one CRLF-ended line per setting, such as "AUTOLOG=0\r\n"; an
    // empty string leaves the settings as restart sets them.
    const char* config;
    // Starts the answerback wait before the lines arrive; while it runs, mbo_line hands an SBY
    // line to aab_reply and never parses it as a command.
    bool aab;
    // Fed in order through answer; only the reply to the last line is kept and compared.
    std::vector<const char*> lines;
    const char* reply;
    // Expected core.logged_in after the last line.
    int16_t logged_in;
    int16_t state;
    // The cases expect "****" wherever no call is kept, including both barred cases.
    const char* remote_call;
    // Compared only when the case ends logged in.
    const char* user_call;
};

// Each case runs on a fresh restart with W1XYZ, KA1BCD (KA1BCDE in the message center), N0BAR
// barred and AB1PRV privileged registered. Worked call cuts: "LOGIN AB1CDEFG" in the personal
// mailbox becomes AB1CDE, which is not registered and so is asked to confirm, while "LOGIN
// KA1BCDEF" in the message center becomes KA1BCDE, which is registered, with A1BCDE as user_call.
const login_case login_cases[] = {
    {"answerback found",
     false,
     "",
     true,
     {"DE W1XYZ WXYZ+?"},
     "\n\nW1XYZ de K9ABC QRU GA+?",
     1,
     SS_OPN,
     "W1XYZ",
     "W1XYZ"},
    {"answerback not found",
     false,
     "",
     true,
     {"DE N0NE WXYZ+?"},
     "\nWelcome\n.Please Login+?",
     0,
     SS_SBY,
     "****",
     ""},
    {"answerback without +?", false, "", true, {"DE W1XYZ"}, "", 0, SS_SBY, "****", ""},
    {"call on a line before login",
     false,
     "",
     false,
     {"HI W1XYZ HERE+?"},
     "\n\nW1XYZ de K9ABC QRU GA+?",
     1,
     SS_OPN,
     "W1XYZ",
     "W1XYZ"},
    {"line naming MYCALL never logs in",
     false,
     "",
     false,
     {"K9ABC DE W1XYZ+?"},
     "\n?? +?",
     0,
     SS_SBY,
     "****",
     ""},
    {"AUTOLOG 0: no login from a line",
     false,
     "AUTOLOG=0\r\n",
     false,
     {"DE W1XYZ+?"},
     "\n?? +?",
     0,
     SS_SBY,
     "****",
     ""},
    {"LOGIN with a registered call",
     false,
     "",
     false,
     {"LOGIN W1XYZ+?"},
     "\n\n\nW1XYZ de K9ABC QRU GA+?",
     1,
     SS_OPN,
     "W1XYZ",
     "W1XYZ"},
    {"LOGON word",
     false,
     "",
     false,
     {"LOGON W1XYZ+?"},
     "\n\n\nW1XYZ de K9ABC QRU GA+?",
     1,
     SS_OPN,
     "W1XYZ",
     "W1XYZ"},
    {"LOGIN without a call",
     false,
     "",
     false,
     {"LOGIN+?"},
     "\nCall Letters Required+?",
     0,
     SS_SBY,
     "****",
     ""},
    {"LOGIN with an unknown call",
     false,
     "",
     false,
     {"LOGIN N0NEW+?"},
     "\nPlease Confirm Your Call 'N0NEW' - Yes/No+?",
     0,
     SS_NEW,
     "N0NEW",
     "N0NEW"},
    {"NEW answered YES",
     false,
     "",
     false,
     {"LOGIN N0NEW+?", "YES+?"},
     "\n\n\nN0NEW de K9ABC QRU GA+?",
     1,
     SS_OPN,
     "N0NEW",
     "N0NEW"},
    {"NEW answered NO",
     false,
     "",
     false,
     {"LOGIN N0NEW+?", "NO+?"},
     "\nTry Again - Please Login+?",
     0,
     SS_SBY,
     "N0NEW",
     "N0NEW"},
    {"NEW answered otherwise",
     false,
     "",
     false,
     {"LOGIN N0NEW+?", "MAYBE+?"},
     "Must be Yes or No+?",
     0,
     SS_NEW,
     "N0NEW",
     "N0NEW"},
    {"NEW: an empty line without +? is ignored",
     false,
     "",
     false,
     {"LOGIN N0NEW+?", "  "},
     "",
     0,
     SS_NEW,
     "N0NEW",
     "N0NEW"},
    {"NEW answered YES with AUTOREGISTER 0",
     false,
     "AUTOREGISTER=0\r\n",
     false,
     {"LOGIN N0NEW+?", "YES+?"},
     "Call Unknown - SK\n\x04",
     0,
     SS_NEW,
     "N0NEW",
     "N0NEW"},
    {"AUTOREGISTER 0 in the message-center personality",
     true,
     "AUTOREGISTER=0\r\n",
     false,
     {"LOGIN N0NEW+?", "YES+?"},
     "Call Unknown - AR\n\x04",
     0,
     SS_NEW,
     "N0NEW",
     "N0NEW"},
    {"barred user by answerback: not a word",
     false,
     "",
     true,
     {"DE N0BAR+?"},
     "",
     0,
     SS_SBY,
     "****", // the closed session takes the call with it
     ""},
    {"barred user by LOGIN: only the turn line feed",
     false,
     "",
     false,
     {"LOGIN N0BAR+?"},
     "\n",
     0,
     SS_SBY,
     "****", // the closed session takes the call with it
     ""},
    {"personal mailbox cuts the call to 6",
     false,
     "",
     false,
     {"LOGIN AB1CDEFG+?"},
     "\nPlease Confirm Your Call 'AB1CDE' - Yes/No+?",
     0,
     SS_NEW,
     "AB1CDE",
     "AB1CDE"},
    {"message center keeps 7, user_call the last 6",
     true,
     "",
     false,
     {"LOGIN KA1BCDEF+?"},
     "\n\n\nKA1BCDE de K9ABC QRU K +?",
     1,
     SS_OPN,
     "KA1BCDE",
     "A1BCDE"},
    {"a short LOGIN call inherits nobody",
     false,
     "",
     false,
     {"LOGIN W1XYZ+?", "LOGIN AB+?", "YES+?"},
     "\n\n\nAB de K9ABC QRU GA+?",
     1,
     SS_OPN,
     "AB",
     "AB"},
};

// Walks every case of the table under its own trace name, so a failure shows which path broke.
TEST_F(login, paths) {
    for (const login_case& c : login_cases) {
        SCOPED_TRACE(c.name);
        // A fresh start per case keeps one case's session, settings or register from leaking into
        // the next.
        restart(c.mars, c.config);
        add_user("W1XYZ");
        add_user(c.mars ? "KA1BCDE" : "KA1BCD");
        // N0BAR is the only barred call, used by the two barred cases.
        add_user("N0BAR", UF_BARRED);
        add_user("AB1PRV", UF_PRIV);
        if (c.aab) aab_start();
        std::string reply;
        // Each line gets its own reply; the kept one is the reply to the last line.
        for (const char* l : c.lines) reply = answer(l);
        EXPECT_EQ(reply, c.reply);
        EXPECT_EQ(core.logged_in, c.logged_in);
        EXPECT_EQ(core.session_state, c.state);
        EXPECT_STREQ(core.remote_call, c.remote_call);
        if (c.logged_in) {
            EXPECT_STREQ(mbo.user_call, c.user_call);
        }
        // The test expects the answerback wait to be running after exactly one case, the
        // answerback sent without "+?". Every other case has ended the wait or never started it.
        EXPECT_EQ(aab_active(), std::strcmp(c.name, "answerback without +?") == 0);
    }
}

// On a network link the caller proved its call with a password: every way
// into a session under another call is refused, its own call still works.
TEST_F(login, a_network_link_logs_in_only_its_proved_call) {
    // One attempt from a caller whose link proved W1XYZ, given as the lines sent, the last reply,
    // and whether the caller logs in and under which call.
    struct row {
        const char* name;
        bool aab;
        std::vector<const char*> lines;
        const char* reply;
        int16_t logged_in;
        const char* remote_call;
    };
    // Both LOGIN and LOGON under another call are refused by name. An unknown call confirmed with
    // YES, another registered call named on a line, and an answerback naming another call all end
    // without a session.
    const row rows[] = {
        {"LOGIN another call",
         false,
         {"LOGIN KA1BCD+?"},
         "\nLogin Refused - This Link Is W1XYZ+?",
         0,
         "****"},
        {"LOGON another call",
         false,
         {"LOGON KA1BCD+?"},
         "\nLogin Refused - This Link Is W1XYZ+?",
         0,
         "****"},
        {"LOGIN an unknown call, then YES",
         false,
         {"LOGIN N0NEW+?", "YES+?"},
         "\n?? +?",
         0,
         "****"},
        {"another registered call on a line", false, {"HI KA1BCD HERE+?"}, "\n?? +?", 0, "****"},
        {"an answerback naming another call",
         true,
         {"DE KA1BCD WXYZ+?"},
         "\nWelcome\n.Please Login+?",
         0,
         "****"},
        {"the proved call by answerback",
         true,
         {"W1XYZ+?"},
         "\n\nW1XYZ de K9ABC QRU GA+?",
         1,
         "W1XYZ"},
        {"the proved call by LOGIN",
         false,
         {"LOGIN W1XYZ+?"},
         "\n\n\nW1XYZ de K9ABC QRU GA+?",
         1,
         "W1XYZ"},
        {"a line without +? is answered: the caller's line ends its turn",
         false,
         {"HELLO"},
         "\n?? +?",
         0,
         "****"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // A fresh start for each row, with W1XYZ and KA1BCD registered, so every refusal is about
        // the link and not an unknown call.
        restart(false, "");
        add_user("W1XYZ");
        add_user("KA1BCD");
        // A non-empty net_call makes mbo_line treat each line that is not message text as ending
        // the caller's turn, unless the user is a BBS. That is why "HELLO" without "+?" is still
        // answered.
        std::strcpy(lnk.net_call, "W1XYZ");
        if (r.aab) aab_start();
        std::string reply;
        for (const char* l : r.lines) reply = answer(l);
        EXPECT_EQ(reply, r.reply);
        EXPECT_EQ(core.logged_in, r.logged_in);
        EXPECT_STREQ(core.remote_call, r.remote_call);
        // Clears the proved call after each row, so no network link is left behind this test.
        lnk.net_call[0] = 0;
    }
}

// Logs in the privileged AB1PRV, then sends "LOGIN AB". The old login ends, a break is answered as
// before login, and the confirmed short call AB gets no flags and no privilege from the previous
// user.
TEST_F(login, a_short_call_confirmed_gets_no_rights_of_the_previous_user) {
    add_user("AB1PRV", UF_PRIV);
    answer("LOGIN AB1PRV+?");
    ASSERT_EQ(mbo.privileged, 1);
    answer("LOGIN AB+?");
    EXPECT_EQ(core.logged_in, 0); // the login under the old call has ended
    // With nobody logged in, break_a returns to SBY and asks for a login instead of going to
    // command level.
    EXPECT_EQ(answer("A+?"), "\n.Break - Please Login+?");
    EXPECT_EQ(core.session_state, SS_SBY);
    answer("LOGIN AB+?");
    answer("YES+?");
    EXPECT_EQ(core.logged_in, 1);
    EXPECT_STREQ(mbo.user_call, "AB");
    EXPECT_EQ(mbo.user_flags, 0);
    EXPECT_EQ(mbo.privileged, 0);
}

// A confirmed new call is written to the register with no flags and a last login equal to
// core.now.
TEST_F(login, the_new_user_is_registered_with_no_flags) {
    answer("LOGIN N0NEW+?");
    answer("YES+?");
    char call[] = "N0NEW";
    char out[8];
    // find_user must find N0NEW, and the register record it loads is the one checked below.
    ASSERT_TRUE(find_user(call, out));
    EXPECT_EQ(users.user_rec.flags, 0);
    EXPECT_EQ(users.user_rec.last_login, core.now);
}

// The operator names the station (the change-call dialog) while a caller
// confirms a new call: the YES confirms the call the caller was asked
// about, which is registered and logged in, never the named call and its
// rights.
TEST_F(login, a_confirmation_logs_in_the_call_confirmed_not_a_name_the_operator_typed) {
    // Runs once each for no flags, privileged and BBS, so none of the named call's rights can
    // reach the confirmed caller.
    for (const uint16_t flags : {uint16_t{0}, uint16_t{UF_PRIV}, uint16_t{UF_BBS}}) {
        SCOPED_TRACE(flags);
        restart();
        add_user("W2XYZ", flags);
        EXPECT_EQ(answer("LOGIN N0NEW+?"), "\nPlease Confirm Your Call 'N0NEW' - Yes/No+?");
        // Stands in for the operator's change-call dialog: remote_call now names a registered
        // call, marked known, between the question and the answer.
        std::strcpy(core.remote_call, "W2XYZ");
        core.call_known = 1;
        answer("YES+?");
        EXPECT_EQ(core.logged_in, 1);
        EXPECT_STREQ(mbo.user_call, "N0NEW");
        EXPECT_STREQ(core.remote_call, "N0NEW");
        EXPECT_EQ(mbo.user_flags, 0);
        EXPECT_EQ(mbo.privileged, 0);
        char call[] = "N0NEW";
        char out[8];
        EXPECT_TRUE(find_user(call, out));
    }
}

// A call, the register flags it logs in with, and the report word expected between "de K9ABC " and
// "GA+?".
struct report_case {
    const char* call;
    uint16_t flags;
    const char* report;
};

// Four stored messages: two pending for AB1PRV, one pending for N1ABC, and one already forwarded
// for W1XYZ. FORWARD.VRD lists AB1PRV and N1ABC. The forwarded message leaves W1XYZ with QRU, and
// the privileged K1ZZZ, with nothing addressed to it, also gets QRU.
TEST_F(login, the_report_counts_waiting_messages_and_the_forward_queue) {
    const struct {
        const char* to;
        uint16_t status;
    } messages[] = {{"AB1PRV", MS_PENDING},
                    {"AB1PRV", MS_PENDING},
                    {"N1ABC", MS_PENDING},
                    {"W1XYZ", MS_FORWARDED}};
    for (const auto& msg : messages) {
        mscb m;
        init_mscb(m, MS_PRIVATE | MS_AMTOR, get_message_number(), msg.to, "", "N0CALL", "");
        // init_mscb is given no status, so the flags are set again to add the status of each row.
        m.flags = static_cast<uint16_t>(MS_PRIVATE | MS_AMTOR | msg.status);
        append_mscb(&m);
    }
    dir.write("FORWARD.VRD", "AB1PRV           AB1PRV\r\nN1ABC            N1ABC\r\n");
    const report_case cases[] = {
        {"AB1PRV", UF_PRIV, "QTC 2/2 "}, // privileged: waiting / to forward
        {"N1ABC", 0, "QTC 1 "},
        {"W1XYZ", 0, "QRU "},
        {"K1ZZZ", UF_PRIV, "QRU "},
    };
    for (const report_case& c : cases) {
        // Each call is registered with its flags before its own LOGIN, which then follows the
        // previous caller's session.
        add_user(c.call, c.flags);
        const std::string line = std::string("LOGIN ") + c.call + "+?";
        EXPECT_EQ(answer(line.c_str()),
                  std::string("\n\n\n") + c.call + " de K9ABC " + c.report + "GA+?");
    }
}

struct sysmsg_case {
    const char* sysmsg;
    const char* tail;
};

// The test expects an empty or 3-character system message to leave "QRU GA+?" unchanged. "NEW BBS"
// (7 characters) and a 76-character message come back whole, framed by " - " on each side.
TEST_F(login, sysmsg_is_framed_when_longer_than_3_characters) {
    const std::string s76(76, 'X');
    const sysmsg_case cases[] = {
        {"", "QRU GA+?"},
        {"ABC", "QRU GA+?"},
        {"NEW BBS", "QRU - NEW BBS - GA+?"},
    };
    // Each LOGIN below arrives from an already logged-in W1XYZ.
    log_in();
    for (const sysmsg_case& c : cases) {
        std::strcpy(settings.sysmsg, c.sysmsg);
        std::string r = answer("LOGIN W1XYZ+?");
        // Only the text from "QRU" on is compared, so the leading line feeds and the call header
        // play no part.
        EXPECT_EQ(r.substr(r.find("QRU")), c.tail) << c.sysmsg;
    }
    std::strcpy(settings.sysmsg, s76.c_str());
    std::string r = answer("LOGIN W1XYZ+?");
    EXPECT_EQ(r.substr(r.find("QRU")), "QRU - " + s76 + " - GA+?");
}

// LOGOUT and ZKJ, given as the first word, both end with the sign-off and 0x04. "BYE ZKJ" is an
// unknown command.
TEST_F(login, logout_sends_the_end_word_and_the_end_code) {
    log_in();
    EXPECT_EQ(answer("LOGOUT+?"), "\nW1XYZ de K9ABC SK\n\x04");
    EXPECT_EQ(answer("BYE ZKJ+?"), "\n?? GA+?"); // ZKJ only as the first word
    EXPECT_EQ(answer("ZKJ+?"), "\nW1XYZ de K9ABC SK\n\x04");
}

// "TNX FER QSO 73 SK" has no "+?" yet closes the session silently. It leaves the delayed
// disconnect armed.
TEST_F(login, the_end_word_closes_the_session_without_a_reply) {
    log_in();
    EXPECT_EQ(answer("TNX FER QSO 73 SK"), "");
    EXPECT_EQ(core.session_state, SS_SBY);
    EXPECT_EQ(core.logged_in, 0);
    EXPECT_EQ(mbo.disc_armed, 1);
}

TEST_F(login, a_barred_caller_is_dropped_by_the_delayed_disconnect) {
    add_user("N0BAR", UF_BARRED);
    aab_start();
    EXPECT_EQ(answer("DE N0BAR+?"), "");
    ASSERT_EQ(mbo.disc_armed, 1);
    const int64_t t = core.now;
    // Timer ticks at t, t+1 and t+2 must send nothing; the disconnect goes out only at t+3.
    for (int s = 0; s <= 2; ++s) {
        core.now = t + s;
        disc_timer();
    }
    EXPECT_EQ(sent(), ""); // 2 seconds for the air
    EXPECT_EQ(mbo.disc_armed, 1);
    core.now = t + 3;
    disc_timer();
    EXPECT_EQ(sent(true), "\033A");
    EXPECT_EQ(mbo.disc_armed, 0);
}

// The session a barred caller or the end word closed ends its link 2
// seconds later: a login the station sends meanwhile is not taken, so no
// session starts only to be cut by that disconnect, and the bar holds.
TEST_F(login, a_session_closed_on_the_link_takes_no_login_before_its_disconnect) {
    // Either a barred answerback or a logged-in caller's end word arms the disconnect. The login
    // attempted one second later gets no reply and starts no session, because mbo_line returns at
    // once while disc_armed is set.
    const struct {
        const char* name;
        bool barred; // else a logged-in caller's end word
        const char* next;
    } cases[] = {
        {"barred, then LOGIN", true, "LOGIN W2XYZ+?"},
        {"barred, then an answerback", true, "DE W2XYZ WXYZ+?"},
        {"end word, then LOGIN", false, "LOGIN W2XYZ+?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        add_user("N0BAR", UF_BARRED);
        add_user("W2XYZ");
        if (c.barred) {
            aab_start();
            EXPECT_EQ(answer("DE N0BAR+?"), "");
        } else {
            log_in();
            EXPECT_EQ(answer("73 SK"), "");
        }
        ASSERT_EQ(mbo.disc_armed, 1);
        const int64_t t = core.now;
        // Checks at t+1, within the 2-second wait, so the disconnect is still armed when the next
        // line arrives.
        core.now = t + 1;
        disc_timer();
        EXPECT_EQ(answer(c.next), "");
        EXPECT_EQ(core.logged_in, 0);
        EXPECT_EQ(core.session_state, SS_SBY);
        core.now = t + 3;
        disc_timer();
        EXPECT_EQ(sent(true), "\033A");
    }
}

TEST_F(login, the_delayed_disconnect_is_dropped_once_the_link_is_gone) {
    // With 0 for the link-lost argument, the link is dropped to FEC and 5 seconds pass. The armed
    // disconnect is then discarded without sending anything.
    close_mbo(0);
    lnk.link_mode = LM_FEC;
    core.now += 5;
    disc_timer();
    EXPECT_EQ(sent(true), "");
    EXPECT_EQ(mbo.disc_armed, 0);
}

TEST_F(login, close_mbo_puts_everything_back_for_the_next_caller) {
    add_user("AB1PRV", UF_PRIV);
    log_in("AB1PRV");
    ASSERT_EQ(mbo.privileged, 1);
    // An open send file, a current message, keyboard mode and 100 elapsed seconds are all set, so
    // that close_mbo(1) is seen to reset each of them.
    xfr.send_fp = std::tmpfile();
    xfr.cur_msg = 7;
    core.mbo_on = 0;
    core.now += 100;
    close_mbo(1);
    EXPECT_EQ(xfr.send_fp, nullptr);
    EXPECT_EQ(core.session_state, SS_SBY);
    EXPECT_EQ(core.logged_in, 0);
    EXPECT_EQ(core.mbo_on, 1);
    EXPECT_EQ(xfr.cur_msg, 0);
    EXPECT_EQ(tmr.prompt_time, core.now);
    EXPECT_EQ(mbo.privileged, 0);
    EXPECT_EQ(mbo.user_flags, 0);
    EXPECT_STREQ(mbo.user_call, "");
    EXPECT_EQ(mbo.disc_time, core.now);
    // A lost link discards what was still to be sent.
    EXPECT_NE(recording_controller::aborts.find('1'), std::string::npos);
}

// A message being received when the link is lost: a user's private message
// gets the note and goes to filing; anything else is closed as it is.
struct lost_case {
    // Kind of the message being received (private or bulletin).
    uint16_t flags;
    // Nonzero when the message arrives by automatic forwarding; such a message gets no note.
    int16_t afwd_in;
    // Passed to close_mbo as the link-lost argument; with 0 nothing is appended.
    int16_t lost;
    bool note;
};

// Of the four cases, only a private message received from a user, not by forwarding, on a lost
// link gets the note; the rest are closed as written.
TEST_F(login, a_private_message_being_received_gets_the_link_lost_note) {
    const lost_case cases[] = {
        {MS_PRIVATE, 0, 1, true},
        {MS_BULLETIN, 0, 1, false},
        {MS_PRIVATE, 1, 1, false},
        {MS_PRIVATE, 0, 0, false},
    };
    for (const lost_case& c : cases) {
        log_in();
        mscb m;
        init_mscb(m, c.flags | MS_AMTOR, get_message_number(), "N0CALL", "", "W1XYZ", "");
        append_mscb(&m);
        const std::string name = "MESSAGES/" + std::to_string(m.number);
        // Opened through dos_fopen under a backslashed name and read back through dir under the
        // slash name. The expectations show "SUBJECT\n" read back as "SUBJECT\r\n".
        xfr.rfile = dos_fopen(("MESSAGES\\" + std::to_string(m.number)).c_str(), "w");
        std::fputs("SUBJECT\n", xfr.rfile);
        // Both numbers are set to the message's number, as the file's opening records them, for
        // close_mbo to find the message.
        xfr.cur_msg = xfr.rfile_msg = m.number; // as the file's opening records it
        xfr.afwd_in = c.afwd_in;
        close_mbo(c.lost);
        EXPECT_EQ(xfr.rfile, nullptr);
        EXPECT_EQ(xfr.afwd_in, 0);
        const std::string note = "\r\n\r\nLink lost while receiving this message\r\n\r\n";
        EXPECT_EQ(dir.read(name), c.note ? "SUBJECT\r\n" + note : "SUBJECT\r\n") << c.flags;
    }
}

struct greeting_case {
    bool mars;
    const char* config;
    const char* text;
    bool waits;
};

TEST_F(login, the_link_greeting_in_both_personalities) {
    // With the answerback wait on, the greeting ends in 0x0F and the wait starts. With AUTOLOG=0
    // it ends in the login request instead, and no wait starts.
    const greeting_case cases[] = {
        {false, "", "\nde K9ABC ORBE 2.09 Standby \x0f", true},
        {true, "", "\nde K9ABC TARN 2.09 Wait \x0f", true},
        {false, "AUTOLOG=0\r\n", "\nde K9ABC ORBE 2.09\nWelcome\n.Please Login+?", false},
        {true, "AUTOLOG=0\r\n", "\nde K9ABC TARN 2.09\nWelcome\n.Please Login+?", false},
    };
    for (const greeting_case& c : cases) {
        restart(c.mars, c.config);
        // In the local session 0x0F starts the wait as a controller would.
        settings.amtport = -1;
        // Runs without a controller in local console mode, so the greeting is read back from the
        // echo.
        ctl_install(nullptr);
        core.console_mode = CM_LOCAL;
        // Privilege, a login and an ident due are set first, so the test can see the greeting
        // clears all three.
        mbo.privileged = 1;
        core.logged_in = 1;
        tmr.ident_due = 1;
        link_greeting();
        std::string air = echoed();
        std::string shown;
        // 0x03 bytes in the echo are dropped before comparing.
        for (char ch : air)
            if (ch != 0x03) shown += ch;
        // The echo comes back in small letters.
        std::string want;
        // Upper-case letters in the expected text are lowered by adding 32, as the echo returns
        // them; for example 'K' (75) becomes 'k' (107).
        for (const char* p = c.text; *p; ++p)
            want += static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p + 32 : *p);
        EXPECT_EQ(shown, want);
        EXPECT_EQ(aab_active() != 0, c.waits);
        EXPECT_EQ(core.logged_in, 0);
        EXPECT_EQ(mbo.privileged, 0);
        EXPECT_EQ(tmr.ident_due, 0);
    }
}

// With the mailbox off, link_greeting sends nothing.
TEST_F(login, no_greeting_in_keyboard_mode) {
    core.mbo_on = 0;
    link_greeting();
    EXPECT_EQ(sent(true), "");
}

} // namespace
