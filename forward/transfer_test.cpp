// Sending stored messages: the line guard, the header line, the R:-line
// filters, transfer lists and the end of a traffic message.
#include "core/settings.h"
#include "core/state.h"
#include "forward/transfer.h"
#include "forward/transfer_state.h"
#include "store/msdir.h"
#include "tests/support/mail.h"

#include <cstring>
#include <string>

namespace {

using transfer = mail_test;

// One guard_line case: the mars setting to use, whether the line is expected to be dropped, and
// the text expected afterwards, which is left unchecked when null.
struct guard_case {
    const char* line;
    bool mars;
    bool dropped;
    const char* after; // the line as sent
};

// Worked cases: only the first "+?" becomes "ZB". NNNN counts as a protocol word only with mars
// off. "/EX" splits into the single field EX and contains "/EX", while a bare EX does not.
// "NNNN+?" turns into the single field NNNNZB, and so it goes out.
const guard_case guard_cases[] = {
    {"pse QSL +? tnx", false, false, "pse QSL ZB tnx"},
    {"a +? b +? c", false, false, "a ZB b +? c"},
    {"NNNN", false, true, nullptr},
    {"NNNN", true, false, "NNNN"},
    {"ZZZZ", true, true, nullptr},
    {"ZZZZ", false, true, nullptr},
    {" cncn ", false, true, nullptr},
    {"NCNC\n", false, true, nullptr},
    {"/EX", false, true, nullptr},
    {"EX", false, false, "EX"},
    {"NNNN is the end word", false, false, "NNNN is the end word"},
    {"NNNN+?", false, false, "NNNNZB"},
};

TEST(guard_line, drops_protocol_words_alone_on_a_line) {
    for (const guard_case& c : guard_cases) {
        SCOPED_TRACE(c.line);
        // Each case sets mars itself, and mars is put back to 0 after the loop so later tests
        // start without it.
        settings.mars = c.mars;
        char line[128];
        // A writable copy is needed, because guard_line rewrites the line in place.
        std::strcpy(line, c.line);
        EXPECT_EQ(guard_line(line), c.dropped);
        if (c.after) {
            EXPECT_STREQ(line, c.after);
        }
    }
    settings.mars = 0;
}

TEST_F(transfer, header_line_names_type_sender_and_time) {
    mscb m{};
    m.number = 1234;
    std::strcpy(m.from, "N0CALL");
    m.filed = 668792700; // 1991-03-12 15:45 GMT
    struct {
        uint16_t flags;
        bool mars;
        const char* text;
    } cases[] = {
        {MS_BULLETIN, false, "\r\nZCZC Nr 1234 Bulletin N0CALL 0312/1545Z\r\n"},
        {MS_PRIVATE, false, "\r\nZCZC Nr 1234 From N0CALL 0312/1545Z\r\n"},
        {MS_TRAFFIC, false, "\r\nZCZC Nr 1234 NTS N0CALL 0312/1545Z\r\n"},
        {MS_TRAFFIC, true, "\r\nZCZC Nr 1234 ATS N0CALL 0312/1545Z\r\n"},
        {MS_HELP | MS_PRIVATE, false, "\r\nZCZC Nr 1234 Help N0CALL 0312/1545Z\r\n"},
        {0, false, "\r\nZCZC Nr 1234 N0CALL 0312/1545Z\r\n"},
    };
    // Help with private reads "Help" because msg_header tests MS_HELP last and overwrites "From".
    // With no flags the sender follows the number directly. The traffic word changes with the mars
    // setting that restart is given.
    for (const auto& c : cases) {
        restart(c.mars);
        m.flags = c.flags;
        EXPECT_STREQ(msg_header(m), c.text);
    }
}

// Subject, R: lines, empty line, body, read with R or RH.
struct filter_case {
    const char* name;
    const char* cmd;
    int16_t shortheaders;
    int rlines;
    const char* body; // what follows the ZCZC line
};

// Traced for RH, short headers and three R: lines: the subject goes out with phase 1; R:1 is sent
// and the phase becomes 2; R:2 and R:3 are each held, the second replacing the first, and the
// phase reaches 4; the empty line then sends the held R:3 and clears the phase. With R, each R:
// line is dropped and the empty line clears the phase.
const filter_case filter_cases[] = {
    {"R leaves the R: lines out", "R", 1, 2, "Subject\n\nBody\n"},
    {"R with three", "R", 0, 3, "Subject\n\nBody\n"},
    {"RH, short headers: first and last", "RH", 1, 2, "Subject\nR:1\nR:2\n\nBody\n"},
    {"RH, short headers: the middle one is left out", "RH", 1, 3, "Subject\nR:1\nR:3\n\nBody\n"},
    {"RH, full headers", "RH", 0, 3, "Subject\nR:1\nR:2\nR:3\n\nBody\n"},
    {"RH with one R: line", "RH", 1, 1, "Subject\nR:1\n\nBody\n"},
};

TEST_F(transfer, header_filters_of_r_and_rh) {
    for (const filter_case& c : filter_cases) {
        SCOPED_TRACE(c.name);
        restart(false, "SHORTHEADERS=" + std::to_string(c.shortheaders) + "\r\n");
        lnk.sending = 1;
        log_in("W1XYZ");
        std::vector<std::string> lines = {"Subject"};
        for (int i = 1; i <= c.rlines; ++i) lines.push_back("R:" + std::to_string(i));
        lines.insert(lines.end(), {"", "Body"});
        const int32_t n = put_msg(MS_AMTOR | MS_PRIVATE | MS_STATIC, "W1XYZ", "N0CALL", lines);
        const std::string out = say(std::string(c.cmd) + " " + std::to_string(n) + "+?");
        // Expected: a newline, the ZCZC line, the filtered text, the end word and the prompt.
        EXPECT_EQ(out, "\n" + zczc(n) + c.body + "NNNN\nGA+?");
    }
}

// Both long R: lines exceed a 127-character piece, so each is read in two pieces whose fate
// follows the first piece. The first R: line goes out whole, the middle one is held and then
// replaced by R:3, and with R both are dropped entirely.
TEST_F(transfer, a_long_rline_goes_out_whole_or_not_at_all) {
    restart(false, "SHORTHEADERS=1\r\n");
    lnk.sending = 1;
    log_in("W1XYZ");
    std::string own = "R:910315/1600z @:K9ABC", mid = "R:910314/1600z @:N1XYZ";
    for (int i = 0; i < 30; ++i) {
        own += " QTH" + std::to_string(i);
        mid += " MID" + std::to_string(i);
    }
    const int32_t n = put_msg(MS_AMTOR | MS_PRIVATE | MS_STATIC, "W1XYZ", "N0CALL",
                              {"Subject", own, mid, "R:3", "", "Body"});
    std::string out = say("RH " + std::to_string(n) + "+?");
    EXPECT_NE(out.find(own + "\nR:3\n\nBody\n"), std::string::npos) << out;
    out = say("R " + std::to_string(n) + "+?");
    EXPECT_NE(out.find("Subject\n\nBody\n"), std::string::npos) << out;
}

TEST_F(transfer, keyboard_mode_sends_every_line_and_no_end_word) {
    log_in("W1XYZ");
    const int32_t n =
        put_msg(MS_AMTOR | MS_PRIVATE | MS_STATIC, "W1XYZ", "N0CALL", {"Subject", "", "NNNN"});
    // mbo_on is cleared after the command has opened the message, so the pumps run as in keyboard
    // mode: no line guard, no end word and no prompt.
    mbo_line(("R " + std::to_string(n) + "+?").c_str());
    core.mbo_on = 0;
    const std::string out = drain();
    EXPECT_NE(out.find("Subject\n\nNNNN\n"), std::string::npos) << out;
    // The body's own NNNN goes out once and is not followed by an end word.
    EXPECT_EQ(out.find("NNNN\nNNNN"), std::string::npos) << out;
    EXPECT_EQ(out.find("GA+?"), std::string::npos) << out;
}

TEST_F(transfer, control_bytes_in_a_file_never_reach_the_controller) {
    log_in("W1XYZ");
    const int32_t n = put_msg(MS_AMTOR | MS_PRIVATE | MS_STATIC, "W1XYZ", "N0CALL",
                              {"Sub\x04ject", "",
                               "a\x01"
                               "b\x0f"
                               "c\x1b"
                               "A\td"});
    const std::string out = say("R " + std::to_string(n) + "+?");
    // send_text passes only printable bytes, tab and newline, so these four bytes never appear.
    for (char c : {'\x01', '\x04', '\x0f', '\x1b'}) EXPECT_EQ(out.find(c), std::string::npos);
    EXPECT_NE(out.find("Subject\n\nabcA d\n"), std::string::npos) << out;
}

TEST_F(transfer, a_list_sends_each_message_then_the_prompt) {
    log_in("W1XYZ");
    const int32_t a =
        put_msg(MS_AMTOR | MS_PRIVATE | MS_PENDING, "W1XYZ", "N0CALL", {"One", "", "1"});
    const int32_t cancelled =
        put_msg(MS_AMTOR | MS_PRIVATE | MS_PENDING, "W1XYZ", "N0CALL", {"Gone", "", "x"});
    const int32_t b =
        put_msg(MS_AMTOR | MS_PRIVATE | MS_PENDING, "W1XYZ", "N2AAA", {"Two", "", "2"});
    const int32_t list[] = {a, cancelled, b, 0};
    // The second is cancelled after the list was made: it is passed over.
    mscb m = rec(cancelled);
    m.flags |= MS_CANCELLED;
    update_mscb(&m);
    sent();
    a_transfer(list);
    EXPECT_EQ(core.session_state, SS_TSF);
    const std::string out = drain();
    EXPECT_EQ(out, zczc(a) + "One\n\n1\nNNNN\n" + zczc(b) + "Two\n\n2\nNNNN\nGA+?");
    EXPECT_EQ(core.session_state, SS_OPN);
    // finish_message marks each delivered message forwarded while in state TSF; the skipped one
    // keeps its pending status.
    EXPECT_EQ(rec(a).flags & MS_STATUS, MS_FORWARDED);
    EXPECT_EQ(rec(b).flags & MS_STATUS, MS_FORWARDED);
    EXPECT_EQ(rec(cancelled).flags & MS_STATUS, MS_PENDING);
}

TEST_F(transfer, the_end_of_a_message_waits_for_the_controller) {
    log_in("W1XYZ");
    const int32_t n = put_msg(MS_AMTOR | MS_PRIVATE | MS_STATIC, "W1XYZ", "N0CALL", {"S", "", "B"});
    mbo_line(("R " + std::to_string(n) + "+?").c_str());
    // With the controller busy, msg_pump reaches the end of the file but holds back the closing
    // lines and leaves xmit_fp open; ten passes cover the three short lines.
    lnk.link_status = LS_TFC;
    for (int i = 0; i < 10; ++i) msg_pump();
    EXPECT_NE(xfr.xmit_fp, nullptr);
    EXPECT_EQ(sent().find("NNNN"), std::string::npos);
    // Once the link is idle, the next pass sends the end word and the prompt.
    lnk.link_status = LS_IDL;
    EXPECT_NE(drain().find("NNNN\nGA+?"), std::string::npos);
}

} // namespace
