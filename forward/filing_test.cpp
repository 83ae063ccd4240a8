// Opening and filing messages sent by a caller: the record, the BID, the
// prompt, the order of the filing and what is on disk when "Filed" goes out.
#include "core/settings.h"
#include "core/state.h"
#include "forward/afwd.h"
#include "forward/filing.h"
#include "forward/fwd_state.h"
#include "forward/transfer_state.h"
#include "logs/eventlog.h"
#include "session/login.h"
#include "session/mbo_state.h"
#include "session/user_rec.h"
#include "store/msdir.h"
#include "store/msgfile.h"
#include "tests/support/mail.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using filing = mail_test;

struct open_case {
    const char* name;
    bool mars;
    bool expert;
    const char* cmd;
    uint16_t type;
    const char* to;
    const char* at;
    const char* bid; // empty: the default "<n>_<MID>"
    int16_t state;
    const char* reply; // to the command or its confirmation; %ld: the number
};

const open_case open_cases[] = {
    {"private", false, false, "SP N1XYZ+?", MS_PRIVATE, "N1XYZ", "", "", SS_SBJ,
     "\nMsg Nr %ld Send Subj/Msg+?"},
    {"bulletin, first = of AT only", false, false, "SB ALL AT NA=CT=X+?", MS_BULLETIN, "ALL",
     "NA#CT=X", "", SS_SBJ, "\nMsg Nr %ld Send Subj/Msg+?"},
    {"traffic asks for the route", false, false, "ST 06001+?", MS_TRAFFIC, "06001", "", "", SS_HDR,
     "\nMsg Nr %ld Send NTS Route/Msg+?"},
    {"traffic, message center", true, false, "ST 06001+?", MS_TRAFFIC, "06001", "", "", SS_HDR,
     "\nMsg Nr %ld Send ATS Route/Msg+?"},
    {"traffic from an expert: no prompt, SBJ", false, true, "ST 06001+?", MS_TRAFFIC, "06001", "",
     "", SS_SBJ, "\nST 06001 Send Subj/Msg+?"},
    {"BID with - made _", false, false, "SP N1XYZ BID 123-ABC+?", MS_PRIVATE, "N1XYZ", "",
     "123_ABC", SS_SBJ, "\nMsg Nr %ld Send Subj/Msg+?"},
    {"MID after AT", false, false, "SB ALL AT USA MID X-1+?", MS_BULLETIN, "ALL", "USA", "X_1",
     SS_SBJ, "\nMsg Nr %ld Send Subj/Msg+?"},
    {"BID longer than the field is cut", false, false, "SP N1XYZ BID ABCDEFGHIJKLMNOPQRST+?",
     MS_PRIVATE, "N1XYZ", "", "ABCDEFGHIJKLMNO", SS_SBJ, "\nMsg Nr %ld Send Subj/Msg+?"},
    {"the last AT stands", false, false, "SB ALL AT USA AT NA+?", MS_BULLETIN, "ALL", "NA", "",
     SS_SBJ, "\nMsg Nr %ld Send Subj/Msg+?"},
    {"the last BID or MID is kept", false, false, "SP N1XYZ BID A-1 MID B-2+?", MS_PRIVATE, "N1XYZ",
     "", "B_2", SS_SBJ, "\nMsg Nr %ld Send Subj/Msg+?"},
    {"message center: a seven-character call by its last six", true, false, "SP VP2VABC+?",
     MS_PRIVATE, "P2VABC", "", "", SS_SBJ, "\nMsg Nr %ld Send Subj/Msg+?"},
    {"a bulletin's addressee as given", true, false, "SB ALLUSAX+?", MS_BULLETIN, "ALLUSA", "", "",
     SS_SBJ, "\nMsg Nr %ld Send Subj/Msg+?"},
};

TEST_F(filing, opening_a_message_as_commands_ask) {
    for (const open_case& c : open_cases) {
        SCOPED_TRACE(c.name);
        restart(c.mars);
        lnk.sending = 1;
        add_user("W1XYZ", c.expert ? UF_EXPERT : 0);
        log_in("W1XYZ");
        std::string reply = say(c.cmd);
        if (!c.expert) {
            ASSERT_EQ(core.session_state, SS_CFM2);
            reply = say("YES+?");
        }
        const int32_t n = xfr.cur_msg;
        ASSERT_GT(n, 0);
        EXPECT_EQ(core.session_state, c.state);
        char want[64] = "";
        std::snprintf(want, sizeof want, c.reply, static_cast<long>(n));
        EXPECT_EQ(reply, want);
        mscb m = rec(n);
        EXPECT_EQ(m.flags, MS_AMTOR | c.type | MS_CANCELLED);
        EXPECT_STREQ(m.to, c.to);
        EXPECT_STREQ(m.at, c.at);
        EXPECT_STREQ(m.from, "W1XYZ");
        EXPECT_EQ(m.size, 0u);
        // The BID waits for the filing; the record carries the default until then.
        EXPECT_EQ(m.bid, std::to_string(n) + "_" + settings.mid);
        EXPECT_STREQ(xfr.afwd_bid, c.bid);
        EXPECT_TRUE(dir.exists("MESSAGES/" + std::to_string(n)));
    }
}

TEST_F(filing, a_filed_message_is_complete_on_disk) {
    restart(false, "EVENTLOG=1\r\n");
    eventlog_open();
    lnk.sending = 1;
    log_in("W1XYZ");
    const int32_t n = open_msg("SP N1XYZ+?");
    say("Greetings");
    say("line one");
    EXPECT_EQ(say("NNNN"), "Nr " + std::to_string(n) + " Filed GA+?");
    EXPECT_EQ(core.session_state, SS_OPN);
    char rline[200];
    format_own_rline(rline, sizeof rline, n, core.now);
    const std::string text = file(n);
    EXPECT_EQ(text, std::string("Greetings\r\n") + rline + "\r\n\r\nline one\r\n");
    mscb m = rec(n);
    EXPECT_EQ(m.flags, MS_AMTOR | MS_PRIVATE | MS_PENDING);
    EXPECT_EQ(m.size, text.size());
    EXPECT_EQ(m.orig_number, n); // from its own R: line
    eventlog_close();
    EXPECT_NE(dir.read("EVENTLOG.VRD").find(" FILED "), std::string::npos)
        << dir.read("EVENTLOG.VRD");
}

TEST_F(filing, a_used_bid_is_refused_with_nothing_written) {
    log_in("W1XYZ");
    const int32_t first = file_msg("SP N1XYZ BID 123-ABC+?", "One");
    ASSERT_GT(first, 0);
    EXPECT_STREQ(rec(first).bid, "123_ABC");
    const int32_t last = last_message_number(), count = records();
    say("SP N2XYZ BID 123-ABC+?");
    EXPECT_EQ(say("YES+?"), "\nBid/Mid Already Used - GA+?");
    EXPECT_EQ(core.session_state, SS_OPN);
    EXPECT_EQ(last_message_number(), last);
    EXPECT_EQ(records(), count);
    EXPECT_FALSE(dir.exists("MESSAGES/" + std::to_string(last + 1)));
    // The same BID in any case, or cut from a longer one, is the same BID.
    EXPECT_EQ(file_msg("SP N2XYZ BID 123_abc+?", "Two"), 0);
    // Every BID given is checked, wherever it stands.
    EXPECT_EQ(file_msg("SP N2XYZ BID 124-ABC MID 123-ABC+?", "Two"), 0);
    EXPECT_EQ(file_msg("SP N2XYZ BID 123-ABC BID 124-ABC+?", "Two"), 0);
    // A message without BID after one with a BID gets the default.
    const int32_t plain = file_msg("SP N1XYZ+?", "Plain");
    EXPECT_EQ(rec(plain).bid, std::to_string(plain) + "_" + settings.mid);
    // Once the first is cancelled its BID is free again.
    EXPECT_EQ(answer(("CANCEL " + std::to_string(first) + "+?").c_str()), "\nMsg Cancelled GA+?");
    EXPECT_GT(file_msg("SP N2XYZ BID 123-ABC+?", "Again"), 0);
}

TEST_F(filing, a_long_bid_is_refused_on_its_cut_form) {
    log_in("W1XYZ");
    ASSERT_GT(file_msg("SP N1XYZ BID ABCDEFGHIJKLMNOPQRST+?", "One"), 0);
    EXPECT_EQ(file_msg("SP N1XYZ BID ABCDEFGHIJKLMNOXYZ+?", "Two"), 0);
}

TEST_F(filing, an_abandoned_message_keeps_its_number) {
    log_in("W1XYZ");
    const int32_t n = open_msg("SB ALL+?");
    say("Subject");
    say("CNCN");
    EXPECT_EQ(core.session_state, SS_OPN);
    mscb m = rec(n);
    EXPECT_TRUE(m.flags & MS_CANCELLED);
    EXPECT_EQ(m.size, 0u);
    // The next message never takes the number of one that was opened.
    EXPECT_EQ(file_msg("SP N1XYZ+?", "Next"), n + 1);
}

TEST_F(filing, an_intercepted_bulletin_keeps_its_status) {
    dir.write("INTRCPT.VRD", "ALL K9XYZ.#ETN\r\n");
    log_in("W1XYZ");
    const int32_t n = file_msg("SB ALL+?", "For all");
    mscb m = rec(n);
    EXPECT_STREQ(m.at, "K9XYZ.#ETN");
    EXPECT_EQ(m.flags & MS_STATUS, MS_STATIC); // decided on the empty AT
}

TEST_F(filing, a_failed_write_is_never_acknowledged) {
    log_in("W1XYZ");
    const int32_t n = open_msg("SP N1XYZ+?");
    say("Subject");
    // The disk fills up under the message.
    std::fclose(xfr.rfile);
    xfr.rfile = std::fopen("/dev/full", "w");
    ASSERT_NE(xfr.rfile, nullptr);
    say("a line that cannot be written");
    sent();
    EXPECT_EQ(core.session_state, SS_INP);
    EXPECT_THROW(mbo_line("NNNN"), process_exit);
    EXPECT_EQ(core.session_state, SS_INP) << (xfr.rfile != nullptr);
    EXPECT_EQ(sent().find("Filed"), std::string::npos);
    EXPECT_NE(dir.read("ERRLOG").find("In a_close_rfile () write failure"), std::string::npos);
    open_mcf(); // the "restart" closed it
    EXPECT_TRUE(rec(n).flags & MS_CANCELLED);
}

TEST_F(filing, link_loss_files_only_a_private_message) {
    struct loss_case {
        const char* cmd;
        bool filed;
    } cases[] = {{"SP N1XYZ+?", true}, {"SB ALL+?", false}};
    for (const loss_case& c : cases) {
        SCOPED_TRACE(c.cmd);
        restart();
        lnk.sending = 1;
        log_in("W1XYZ");
        const int32_t n = open_msg(c.cmd);
        say("Subject");
        say("half a message");
        close_mbo(1);
        mscb m = rec(n);
        EXPECT_EQ(!(m.flags & MS_CANCELLED), c.filed);
        if (c.filed) {
            EXPECT_NE(file(n).find("Link lost while receiving this message"), std::string::npos);
            EXPECT_EQ(m.size, file(n).size());
        } else {
            EXPECT_EQ(m.size, 0u);
        }
    }
}

TEST_F(filing, a_pass_during_message_entry_never_files_another_record) {
    // The caller is in SBJ, or in INP with half a message, when the
    // operator's pass starts; nothing is queued for it, so the turn is
    // handed over at once. The caller then reads a message, and the link
    // drops.
    const std::vector<std::vector<std::string>> entries = {{}, {"Subject", "half a message"}};
    for (const auto& lines : entries) {
        SCOPED_TRACE(lines.size());
        restart();
        lnk.sending = 1;
        log_in("W1XYZ");
        std::strcpy(core.remote_call, "W1XYZ");
        const int32_t read =
            put_msg(MS_AMTOR | MS_PRIVATE | MS_PENDING, "W1XYZ", "N1XYZ", {"Hello", "Body"});
        const mscb before = rec(read);
        const int32_t n = open_msg("SP N1XYZ+?");
        for (const std::string& l : lines) say(l);
        fwd.fwd_request = 1;
        lnk.sending = 0;
        afwd_line(nullptr);
        lnk.sending = 1;
        drain();
        ASSERT_EQ(core.session_state, SS_OPN);
        say("R " + std::to_string(read) + "+?");
        close_mbo(1);
        EXPECT_EQ(sent().find("Filed"), std::string::npos);
        const mscb after = rec(read);
        EXPECT_EQ(after.size, before.size);
        EXPECT_STREQ(after.bid, before.bid);
        EXPECT_EQ(after.flags & MS_STATUS, MS_FORWARDED); // read by its addressee
        EXPECT_EQ(file(read), "Hello\r\nBody\r\n");
        EXPECT_TRUE(rec(n).flags & MS_CANCELLED);
        EXPECT_EQ(rec(n).size, 0u);
    }
}

TEST_F(filing, the_message_being_received_is_filed_by_its_own_number) {
    lnk.sending = 1;
    log_in("W1XYZ");
    const int32_t other = put_msg(MS_AMTOR | MS_PRIVATE | MS_PENDING, "W1XYZ", "N1XYZ", {"Hi"});
    int32_t n = open_msg("SP N1XYZ+?");
    say("Subject");
    // Whatever number is in hand when the link drops, the open message is
    // the one filed.
    xfr.cur_msg = other;
    close_mbo(1);
    EXPECT_FALSE(rec(n).flags & MS_CANCELLED);
    EXPECT_NE(file(n).find("Link lost while receiving this message"), std::string::npos);
    EXPECT_EQ(rec(n).size, file(n).size());
    EXPECT_EQ(rec(other).size, 4u);
    EXPECT_EQ(rec(other).flags & MS_STATUS, MS_PENDING);
    // Opening a second message while one is received is an internal error:
    // the open one is never overwritten.
    log_in("W1XYZ");
    n = open_msg("SP N1XYZ+?");
    say("Subject");
    FILE* const open = xfr.rfile;
    const int32_t count = records();
    EXPECT_THROW(start_file_in("W1XYZ", false), process_exit);
    EXPECT_NE(dir.read("ERRLOG").find("being received"), std::string::npos) << dir.read("ERRLOG");
    EXPECT_EQ(xfr.rfile, open);
    EXPECT_EQ(xfr.rfile_msg, n);
    open_mcf();                  // the "restart" closed it
    EXPECT_EQ(records(), count); // no number issued, no record appended
}

} // namespace
