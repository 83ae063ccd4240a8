// The send dialogue: the command forms, the confirmation, the capture's end
// rules, the rewriting of a partner's R: lines and the traffic acceptance.
#include "core/settings.h"
#include "core/state.h"
#include "forward/filing.h"
#include "forward/transfer_state.h"
#include "logs/eventlog.h"
#include "session/capture.h"
#include "session/mbo_line.h"
#include "session/send_cmds.h"
#include "session/user_rec.h"
#include "store/msdir.h"
#include "tests/support/mail.h"

#include <cstring>
#include <string>

namespace {

using send_dialogue = mail_test;

// One send command as typed, whether its user has the expert flag, the exact reply expected and
// the session state after it.
struct form_case {
    const char* line;
    bool expert;
    const char* reply;
    int16_t state;
};

// Lower case is echoed in upper case, and the "?" of "NA.?CT" is shown as "#". SX fails on its
// second letter, FOO is a third field that is neither AT nor BID, and the seven fields of the
// ALLUS line are one more than six. A line without "+?" gets no reply at all, and "SP+?" has a
// single field, so send_cmd does not take it.
const form_case form_cases[] = {
    {"SP N0CALL+?", false, "\nConfirm...\n   SP N0CALL      \nYes/No+?", SS_CFM2},
    {"sp n0call bid 1-x+?", false, "\nConfirm...\n   SP N0CALL BID 1-X    \nYes/No+?", SS_CFM2},
    {"SB ALL AT NA.?CT+?", false, "\nConfirm...\n   SB ALL AT NA.#CT    \nYes/No+?", SS_CFM2},
    {"SP N0CALL+?", true, "\nSP N0CALL Send Subj/Msg+?", SS_SBJ},
    {"SX N0CALL+?", false, "\nFormat Error - GA+?", SS_OPN},
    {"SP N0CALL FOO BAR+?", false, "\nFormat Error - GA+?", SS_OPN},
    {"SB ALL AT ALLUS BID 12 X9Y+?", false, "\nFormat Error - GA+?", SS_OPN},
    {"SBUL N0CALL+?", false, "?? GA+?", SS_OPN}, // no turn line feed
    {"SBUL N0CALL", false, "", SS_OPN},
    {"SP+?", false, "\n?? GA+?", SS_OPN}, // one field: not a send command
};

// Each case begins from a fresh session so no state carries over. A received-message file is open
// exactly when the reply went straight to the subject, which here happens only for the expert.
TEST_F(send_dialogue, command_forms) {
    for (const form_case& c : form_cases) {
        SCOPED_TRACE(c.line);
        restart();
        add_user("W1XYZ", c.expert ? UF_EXPERT : 0);
        log_in("W1XYZ");
        EXPECT_EQ(answer(c.line), c.reply);
        EXPECT_EQ(core.session_state, c.state);
        EXPECT_EQ(xfr.rfile != nullptr, c.state == SS_SBJ);
    }
}

// send_check is driven from parsed fields alone, with no session. "SB A AT B BID C" is six fields
// and passes, while a seventh field fails it. "S A" lacks the second letter, MID is refused as the
// third field, and a keyword with no value ("SP A AT") still passes.
TEST(send_check, counts_and_keywords) {
    struct {
        const char* line;
        int16_t ok;
    } cases[] = {{"SP A", 1}, {"ST A BID X", 1}, {"SB A AT B BID C", 1}, {"SB A AT B BID C D", 0},
                 {"S A", 0},  {"SQ A", 0},       {"SP A MID X", 0},      {"SP A AT", 1}};
    for (const auto& c : cases) {
        parsed_line pl;
        parse_fields(c.line, pl, mbo_delims);
        EXPECT_EQ(send_check(pl), c.ok) << c.line;
    }
}

// Each answer follows "SP N1XYZ+?". An unknown word repeats the question and an empty line gets no
// reply, and both keep SS_CFM2. YES takes the next message number, 1 in a fresh store, and asks
// for the subject.
TEST_F(send_dialogue, confirmation_answers) {
    struct {
        const char* answer;
        const char* reply;
        int16_t state;
    } cases[] = {
        {"NO+?", "\nCancelled GA+?", SS_OPN},
        {"MAYBE+?", "Must be Yes or No+?", SS_CFM2},
        {"", "", SS_CFM2},
        {"YES+?", "\nMsg Nr 1 Send Subj/Msg+?", SS_SBJ},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        restart();
        log_in("W1XYZ");
        answer("SP N1XYZ+?");
        EXPECT_EQ(answer(c.answer), c.reply);
        EXPECT_EQ(core.session_state, c.state);
    }
}

// Lines after the subject, and what ends up in the file.
struct end_case {
    const char* name;
    // The message-center personality, where ZZZZ ends the text and NNNN is stored as text.
    bool mars;
    std::vector<std::string> lines;
    // Whether the listed lines end the capture on their own. When they do not, the test sends the
    // end word itself.
    bool filed;
    const char* body; // the text after the own R: line and its empty line
};

// NNNN ends only alone in column one, and lower case "nnnn" ends too. A line ending in "+?" ends
// the message and none of that line is stored, so "two" is lost. The single-letter lines A and F
// are dropped, and the 0x04 and 0x01 bytes are removed from inside a line.
const end_case end_cases[] = {
    {"end word in column 1", false, {"one", "NNNN"}, true, "one\r\n"},
    {"end word after a blank is text", false, {" NNNN"}, false, " NNNN\r\n"},
    {"end word with more is text", false, {"NNNN now", "nnnn"}, true, "NNNN now\r\n"},
    {"message center ends at ZZZZ", true, {"NNNN", "ZZZZ"}, true, "NNNN\r\n"},
    {"+? ends and is not stored", false, {"one", "two +?"}, true, "one\r\n"},
    {"a line of only +?", false, {"+?"}, true, ""},
    {"breaks are not text", false, {"A", "F", "one", "NNNN"}, true, "one\r\n"},
    {"control bytes dropped",
     false,
     {"a\x04"
      "b\x01",
      "NNNN"},
     true,
     "ab\r\n"},
};

// The header ends at the first blank line, so the body is whatever follows the first CR LF CR LF.
// No case leaves the message cancelled, including those the test ends itself.
TEST_F(send_dialogue, the_capture_ends_as_told) {
    for (const end_case& c : end_cases) {
        SCOPED_TRACE(c.name);
        restart(c.mars);
        lnk.sending = 1;
        log_in("W1XYZ");
        const int32_t n = open_msg("SP N1XYZ+?");
        say("Subject");
        for (const std::string& l : c.lines) say(l);
        EXPECT_EQ(xfr.rfile == nullptr, c.filed);
        if (!c.filed) say(c.mars ? "ZZZZ" : "NNNN");
        const std::string text = file(n);
        const size_t body = text.find("\r\n\r\n");
        ASSERT_NE(body, std::string::npos) << text;
        EXPECT_EQ(text.substr(body + 4), c.body);
        EXPECT_FALSE(rec(n).flags & MS_CANCELLED);
    }
}

// An empty line at the subject prompt changes nothing. The first real line is cut at its "+?", the
// rest is dropped, and it becomes the first line of the file.
TEST_F(send_dialogue, the_first_line_is_cut_at_its_turn) {
    log_in("W1XYZ");
    const int32_t n = open_msg("SP N1XYZ+?");
    say("");
    EXPECT_EQ(core.session_state, SS_SBJ);
    EXPECT_EQ(say("Hello there+? more"), "\n");
    EXPECT_EQ(core.session_state, SS_INP);
    say("NNNN");
    EXPECT_EQ(file(n).substr(0, 13), "Hello there\r\n");
}

// A forwarded message stays open through R: lines and "+?" and ends only at NNNN. R: lines before
// the first blank line are rewritten ("/:" to "@:", "=" to "#", "/" to "@"), while one after it is
// stored unchanged. The BID comes from afwd_bid, orig_bbs and orig_number come from the last
// header R: line (N2AAA, 5), and afwd_in is cleared once the message is filed.
TEST_F(send_dialogue, a_forwarded_message_ends_only_at_the_end_word) {
    log_in("W1XYZ");
    mscb m;
    init_mscb(m, MS_AMTOR | MS_PRIVATE, get_message_number(), "W1XYZ", "", "N0CALL", "");
    std::strcpy(xfr.afwd_bid, "77_N0CALL");
    xfr.afwd_in = xfr.rline_check = 1;
    start_afwdfile_in(&m);
    const int32_t n = m.number;
    EXPECT_EQ(core.session_state, SS_INP);
    say("");
    say("Subject");
    say("R:910311/0900Z /:N1XYZ=X #:4711");
    say("R:910310/0800Z @:N2AAA.NA/US #:5");
    say("");
    say("This is the body text");
    say("R:910311/0900Z /:not a header line any more");
    say("pse QSL +? tnx");
    EXPECT_NE(xfr.rfile, nullptr);
    EXPECT_NE(say("NNNN").find("Nr " + std::to_string(n) + " Filed"), std::string::npos);
    const std::string text = file(n);
    EXPECT_NE(
        text.find("R:910311/0900Z @:N1XYZ#X #:4711\r\nR:910310/0800Z @:N2AAA.NA@US #:5\r\n\r\n"
                  "This is the body text\r\nR:910311/0900Z /:not a header line any more\r\npse QSL "
                  "+? tnx\r\n"),
        std::string::npos)
        << text;
    mscb filed = rec(n);
    EXPECT_STREQ(filed.bid, "77_N0CALL");
    EXPECT_STREQ(filed.orig_bbs, "N2AAA");
    EXPECT_EQ(filed.orig_number, 5);
    EXPECT_EQ(xfr.afwd_in, 0);
}

// A line of at least 14 characters starting "R:" has "/:" turned into "@:", "=" into "#" and
// "CALL/X" into "CALL@X". Any R: line, even a short one left alone, keeps rline_check at 1, and
// the first other line drops it to 0.
TEST(rline_fix, rewrites_a_partners_rlines) {
    struct {
        const char* in;
        const char* out;
        int16_t check_after;
    } cases[] = {
        {"R:910311/0900Z /:N0CALL=X", "R:910311/0900Z @:N0CALL#X", 1},
        {"R:910311/0900Z N0CALL/X", "R:910311/0900Z N0CALL@X", 1},
        {"R:910311/0900Z", "R:910311/0900Z", 1},
        {"R:9103/11 x", "R:9103/11 x", 1}, // shorter than 14: left alone
        {"Hello world, this is text", "Hello world, this is text", 0},
        {"R:910311/0900Z @:N0CALL", "R:910311/0900Z @:N0CALL", 1},
    };
    for (const auto& c : cases) {
        char line[100];
        std::strcpy(line, c.in);
        xfr.rline_check = 1;
        rline_fix(line);
        EXPECT_STREQ(line, c.out);
        EXPECT_EQ(xfr.rline_check, c.check_after) << c.in;
    }
    // rline_check is global, so it is cleared for the tests that follow.
    xfr.rline_check = 0;
}

// EVENTLOG=1 turns event logging on. W1XYZ reads pending traffic from N0CALL and must be asked to
// accept it. YES marks it forwarded and logs ACCEPTED, and the message-center personality replies
// "ATS ... K +?" instead of "NTS ... GA+?". CANCEL marks it cancelled, so its status is not
// checked. "I KNOW" leaves it pending and logs READ, an unknown word repeats the question, and an
// empty line gets no reply and no event.
TEST_F(send_dialogue, traffic_acceptance_answers) {
    struct {
        const char* answer;
        bool mars;
        const char* reply; // %ld the number
        uint16_t status;
        const char* event; // empty: none
        int16_t state;
    } cases[] = {
        {"YES+?", false, "\nNTS Msg Nr %ld Accepted by W1XYZ GA+?", MS_FORWARDED, "ACCEPTED",
         SS_OPN},
        {"YES+?", true, "\nATS Msg Nr %ld Accepted by W1XYZ K +?", MS_FORWARDED, "ACCEPTED",
         SS_OPN},
        {"I KNOW+?", false, "\nGA+?", MS_PENDING, "READ", SS_OPN},
        {"CANCEL+?", false, "\nNTS Msg Nr %ld Cancelled by W1XYZ GA+?", MS_PENDING, "CANCELLED",
         SS_OPN},
        {"WHAT+?", false, "\nMust be Yes, No, or Cancel+?", MS_PENDING, "", SS_CFM},
        {"", false, "", MS_PENDING, "", SS_CFM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        restart(c.mars, "EVENTLOG=1\r\n");
        eventlog_open();
        lnk.sending = 1;
        log_in("W1XYZ");
        const int32_t n =
            put_msg(MS_AMTOR | MS_TRAFFIC | MS_PENDING, "06001", "N0CALL", {"Route", "", "Text"});
        const std::string out = say("R " + std::to_string(n) + "+?");
        EXPECT_NE(out.find(std::string(words.eom_word) + "\n\nAccept (Yes, No, Cancel)+?"),
                  std::string::npos)
            << out;
        EXPECT_EQ(core.session_state, SS_CFM);
        EXPECT_EQ(rec(n).flags & MS_STATUS, MS_PENDING); // nothing changes before the answer
        char reply[128];
        // The reply template takes the message number in place of %ld.
        std::snprintf(reply, sizeof reply, c.reply, static_cast<long>(n));
        EXPECT_EQ(answer(c.answer), reply);
        EXPECT_EQ(core.session_state, c.state);
        const mscb m = rec(n);
        const bool cancelled = !std::strcmp(c.event, "CANCELLED");
        EXPECT_EQ((m.flags & MS_CANCELLED) != 0, cancelled);
        if (!cancelled) {
            EXPECT_EQ(m.flags & MS_STATUS, c.status);
        }
        eventlog_close();
        const std::string log = dir.read("EVENTLOG.VRD");
        // An empty event means the log must stay empty; otherwise the event word must appear in
        // it.
        EXPECT_EQ(c.event[0] ? log.find(c.event) != std::string::npos : log.empty(), true) << log;
    }
}

// When the reader is the traffic's own sender, no Accept question is asked and the session returns
// to SS_OPN.
TEST_F(send_dialogue, traffic_read_by_its_sender_is_not_asked_about) {
    log_in("W1XYZ");
    const int32_t n = put_msg(MS_AMTOR | MS_TRAFFIC | MS_PENDING, "06001", "W1XYZ", {"R", "", "T"});
    const std::string out = say("R " + std::to_string(n) + "+?");
    EXPECT_EQ(out.find("Accept"), std::string::npos) << out;
    EXPECT_EQ(core.session_state, SS_OPN);
}

} // namespace
