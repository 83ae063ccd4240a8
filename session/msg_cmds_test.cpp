// The list, read and cancel commands against a small store: which messages
// each list shows to whom, and what R, RN and CANCEL refuse.
#include "core/settings.h"
#include "core/state.h"
#include "forward/transfer_state.h"
#include "logs/eventlog.h"
#include "platform/files.h"
#include "session/mbo_state.h"
#include "session/msg_cmds.h"
#include "session/user_rec.h"
#include "session/users.h"
#include "store/msdir.h"
#include "tests/support/mail.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct msg_cmds : mail_test {
    // 1 private to the caller, 2 private to another, 3 bulletin, 4 traffic,
    // 5 help, 6 private from the caller (delivered), 7 private to another
    // (rejected), 8 cancelled private to the caller.
    void fill() {
        put_msg(MS_AMTOR | MS_PRIVATE | MS_PENDING, "W1XYZ", "N0CALL", {"to me", "", "x"});
        put_msg(MS_AMTOR | MS_PRIVATE | MS_PENDING, "N2AAA", "N0CALL", {"not mine", "", "x"});
        put_msg(MS_AMTOR | MS_BULLETIN | MS_STATIC, "ALL", "N0CALL", {"for all", "", "x"});
        put_msg(MS_AMTOR | MS_TRAFFIC | MS_PENDING, "06001", "N0CALL", {"route", "", "x"});
        put_msg(MS_SYSOP | MS_HELP | MS_STATIC, "HELP", "K9ABC", {"help", "", "x"});
        put_msg(MS_AMTOR | MS_PRIVATE | MS_FORWARDED, "N3BBB", "W1XYZ", {"from me", "", "x"});
        put_msg(MS_AMTOR | MS_PRIVATE | MS_REJECTED, "N2AAA", "N0CALL", {"refused", "", "x"});
        put_msg(MS_AMTOR | MS_PRIVATE | MS_PENDING | MS_CANCELLED, "W1XYZ", "N0CALL",
                {"gone", "", "x"});
    }
    // The message numbers of a list as sent, in order.
    static std::vector<int> listed(const std::string& out) {
        // A line counts as a list entry when it is longer than six characters, has a blank at
        // index 5 and starts with a number; for example "None Found" is skipped because index 5
        // holds 'F', and the closing "GA+?" line is too short.
        std::vector<int> v;
        std::istringstream in(out);
        for (std::string l; std::getline(in, l);) {
            int n = 0;
            if (l.size() > 6 && l[5] == ' ' && std::sscanf(l.c_str(), "%d", &n) == 1)
                v.push_back(n);
        }
        return v;
    }
};

// One list check: the command as typed, whether the caller is privileged, and the message numbers
// expected, in the order they are sent.
struct list_case {
    const char* cmd;
    bool privileged;
    std::vector<int> numbers;
};

// Each expectation follows from fill's eight messages; for example LFM N0CALL gives 4, 3, 1
// because, of N0CALL's messages, 2 and 7 are private to another and 8 is cancelled.
const list_case list_cases[] = {
    {"L 0", false, {6, 4, 1}},
    {"L 0", true, {7, 6, 4, 2, 1}},
    {"LTO", false, {1}},
    {"LM N2AAA", false, {}},
    {"LM N2AAA", true, {7, 2}},
    {"LFM", false, {6}},
    {"LFM N0CALL", false, {4, 3, 1}},
    {"LB 0", false, {3}},
    {"LH 0", false, {5}},
    {"LT", false, {4}},
    {"NTS", false, {4}},
    {"LP", true, {7, 4, 2, 1}},
};

TEST_F(msg_cmds, each_list_shows_what_the_caller_may_see) {
    for (const list_case& c : list_cases) {
        SCOPED_TRACE(std::string(c.cmd) + (c.privileged ? " privileged" : ""));
        // The store is rebuilt and the caller logged in afresh for every case, because L moves the
        // caller's list mark and would otherwise show nothing the second time.
        restart();
        lnk.sending = 1;
        fill();
        log_in("W1XYZ");
        mbo.privileged = c.privileged;
        const std::string out = say(std::string(c.cmd) + "+?");
        EXPECT_EQ(listed(out), c.numbers) << out;
        // Every list, even an empty one, must hand the turn back with "GA+?".
        EXPECT_EQ(out.substr(out.size() - 4), "GA+?");
    }
}

// R with a number of 0 or less, or with text that is no number, gets no reply at all, because
// r_cmd returns before msg_cmd_start; "4294967297" is taken as the largest number, not 1, so it
// finds nothing.
TEST_F(msg_cmds, refusals_and_defaults) {
    fill();
    log_in("W1XYZ");
    struct {
        const char* line;
        const char* reply;
    } cases[] = {
        {"LP+?", "\n?? GA+?"},    // not privileged: nobody's command
        {"LM N2AAA+?", "\nGA+?"}, // all hidden: the list is empty
        {"LFM K1ZZZ+?", "\nNone Found\nGA+?"},
        {"R 0+?", ""},
        {"R -5+?", ""},
        {"R X+?", ""},
        {"R 12 13+?", "\n?? GA+?"},
        {"R 2+?", "\nNot Found GA+?"}, // another's private message
        {"R 8+?", "\nNot Found GA+?"}, // cancelled, though 9 may follow
        {"R 99+?", "\nNot Found GA+?"},
        {"R 4294967297+?", "\nNot Found GA+?"},
        {"CANCEL 0+?", "\nNot Allowed GA+?"},
        {"CANCEL -1+?", "\nNot Allowed GA+?"},
        {"CANCEL 1+?", "\nNot Allowed GA+?"}, // sent by another
        {"CANCEL 4294967297+?", "\nNot Found GA+?"},
        {"CANCEL 8+?", "\nNot Found GA+?"},
    };
    for (const auto& c : cases) EXPECT_EQ(say(c.line), c.reply) << c.line;
    mbo.privileged = 1;
    // The privileged flag does not let a caller cancel a message that another station sent.
    EXPECT_EQ(say("CANCEL 2+?"), "\nNot Allowed GA+?");
    mbo.privileged = 0;
    // Message 6 was sent by the caller, so it is cancelled; message 1 must keep its pending
    // status.
    EXPECT_EQ(say("CANCEL 6+?"), "\nMsg Cancelled GA+?");
    EXPECT_TRUE(rec(6).flags & MS_CANCELLED);
    EXPECT_EQ(rec(1).flags & MS_STATUS, MS_PENDING);
}

TEST_F(msg_cmds, a_list_or_a_message_the_disk_fails_ends_with_an_error_line) {
    fill();
    log_in("W1XYZ");
    // The scratch file of a list cannot be written: the disk is full. (L
    // and LB also write the caller's list mark in the register, whose
    // failed write restarts the program as it always has.)
    for (const char* cmd : {"LTO+?", "LT+?", "LFM K1ZZZ+?", "LR+?"}) {
        SCOPED_TRACE(cmd);
        // The failing disk is installed only around the command and removed straight after, so the
        // checks and the next case use the real files.
        fake_files disk;
        disk.fail_write = 1;
        disk.and_later = true;
        files_install(&disk);
        const std::string out = say(cmd);
        files_install(nullptr);
        EXPECT_GE(disk.failed, 1);
        EXPECT_NE(out.find("Disk Error - GA+?"), std::string::npos) << out;
        EXPECT_EQ(out.find("Msg TS"), std::string::npos) << out;
        EXPECT_EQ(out.find("None Found"), std::string::npos) << out;
        // No send file is left open, and the session is back in command state.
        EXPECT_FALSE(xfr.send_fp);
        EXPECT_EQ(core.session_state, SS_OPN);
    }
    // A message file that stops reading: the text ends without its end
    // word, and the session goes on.
    mbo_line("R 1+?");
    ASSERT_EQ(core.session_state, SS_OUT);
    // The opened message file is closed before it is swapped, so it is not left open.
    std::fclose(xfr.xmit_fp);
    xfr.xmit_fp = std::fopen("MESSAGES", "r"); // every read fails (a folder)
    ASSERT_TRUE(xfr.xmit_fp);
    const std::string out = drain();
    EXPECT_NE(out.find("Disk Error - GA+?"), std::string::npos) << out;
    EXPECT_EQ(out.find("NNNN"), std::string::npos) << out;
    EXPECT_EQ(core.session_state, SS_OPN);
    EXPECT_FALSE(xfr.xmit_fp);
}

TEST_F(msg_cmds, reading_ones_own_message_delivers_it_once) {
    // EVENTLOG=1 turns the event log on, so the READ entries can be counted.
    restart(false, "EVENTLOG=1\r\n");
    eventlog_open();
    lnk.sending = 1;
    fill();
    log_in("W1XYZ");
    mbo_line("R 1+?");
    EXPECT_EQ(core.session_state, SS_OUT);
    EXPECT_EQ(rec(1).flags & MS_STATUS, MS_FORWARDED); // marked before the text goes
    std::string out = drain();
    EXPECT_NE(out.find("ZCZC Nr 1 From N0CALL"), std::string::npos) << out;
    EXPECT_EQ(core.session_state, SS_OPN);
    say("R 1+?");
    eventlog_close();
    const std::string log = dir.read("EVENTLOG.VRD");
    // find and rfind agree only when there is at most one READ; the second R finds the message
    // already forwarded and logs nothing.
    EXPECT_EQ(log.find("READ"), log.rfind("READ")) << log;
    EXPECT_NE(log.find("READ"), std::string::npos) << log;
}

TEST_F(msg_cmds, a_message_without_its_file_is_not_found_and_stays) {
    fill();
    log_in("W1XYZ");
    // Without its text, R refuses before marking the record, and RN passes the record over, so the
    // status stays pending in both cases.
    std::remove("MESSAGES/1");
    EXPECT_EQ(say("R 1+?"), "\nNot Found GA+?");
    EXPECT_EQ(rec(1).flags & MS_STATUS, MS_PENDING);
    EXPECT_EQ(say("RN+?"), "\nNot Found GA+?");
    EXPECT_EQ(rec(1).flags & MS_STATUS, MS_PENDING);
}

TEST_F(msg_cmds, rn_sends_ten_at_a_time_oldest_first) {
    log_in("W1XYZ");
    for (int i = 0; i < 12; ++i)
        put_msg(MS_AMTOR | MS_PRIVATE | MS_PENDING, "W1XYZ", "N0CALL", {"s" + std::to_string(i)});
    std::string out = say("RN+?");
    std::vector<int> sent_numbers;
    for (size_t p = 0; (p = out.find("ZCZC Nr ", p)) != std::string::npos; p += 8)
        sent_numbers.push_back(std::atoi(out.c_str() + p + 8));
    EXPECT_EQ(sent_numbers, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // The reply ends with the last message's end word and the handover, which together are nine
    // characters.
    EXPECT_EQ(out.substr(out.size() - 9), "NNNN\nGA+?");
    out = say("RM+?");
    EXPECT_NE(out.find("ZCZC Nr 11 "), std::string::npos);
    EXPECT_NE(out.find("ZCZC Nr 12 "), std::string::npos);
    // After RN and RM all twelve are delivered, so nothing new is left.
    EXPECT_EQ(say("RN+?"), "\nNot Found GA+?");
}

TEST_F(msg_cmds, l_lists_only_what_came_since_the_last_l) {
    fill();
    log_in("W1XYZ");
    EXPECT_EQ(listed(say("L+?")), (std::vector<int>{6, 4, 1}));
    // The mark now lies past every message, so a second L lists nothing until a new message
    // arrives.
    EXPECT_EQ(say("L+?"), "\nNone Found\nGA+?");
    const int32_t n = put_msg(MS_AMTOR | MS_PRIVATE | MS_PENDING, "W1XYZ", "N2AAA", {"new"});
    EXPECT_EQ(listed(say("L+?")), (std::vector<int>{n}));
}

TEST_F(msg_cmds, l_can_be_switched_off) {
    // LCMD=0 turns L off; the refusal must leave the caller's mark where it was.
    restart(false, "LCMD=0\r\n");
    lnk.sending = 1;
    fill();
    log_in("W1XYZ");
    const int32_t mark = user_next_l("W1XYZ");
    EXPECT_EQ(say("L+?"), "\n'L' Command is not enabled - GA+?");
    EXPECT_EQ(user_next_l("W1XYZ"), mark);
}

TEST(caller_number, decimal_with_range) {
    struct {
        const char* text;
        int32_t value;
    } cases[] = {{"12", 12},
                 {"  7", 7},
                 {"+3", 3},
                 {"-5", -5},
                 {"X", 0},
                 {"12AB", 12},
                 {"4294967297", INT32_MAX},
                 {"", 0},
                 {"-99999999999", INT32_MIN}};
    for (const auto& c : cases) EXPECT_EQ(caller_number(c.text), c.value) << c.text;
}

} // namespace
