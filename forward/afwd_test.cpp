// The autoforward dialogue against a scripted partner: the sender's offers,
// answers, time-outs and retry limits, NCNC and the lost link in each state,
// and the receiving side's AFAF, CRCR and filing.
#include "forward/afwd.h"

#include "core/build.h"
#include "core/settings.h"
#include "core/state.h"
#include "forward/fwd_state.h"
#include "forward/fwdq.h"
#include "forward/transfer_state.h"
#include "logs/eventlog.h"
#include "platform/clock.h"
#include "session/login.h"
#include "session/mbo_line.h"
#include "session/user_rec.h"
#include "store/msdir.h"
#include "store/search.h"
#include "tests/support/fault_sweep.h"
#include "tests/support/mail.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

struct afwd_dialogue : mail_test {
    std::vector<int16_t> trail; // every state the dialogue entered

    void SetUp() override {
        mail_test::SetUp();
        prepare();
    }
    void again(const std::string& config = "") {
        restart(false, "EVENTLOG=1\r\n" + config);
        prepare();
    }
    void prepare() {
        dir.write("FORWARD.VRD", "#NENG.CT N1XYZ\r\n");
        std::strcpy(core.remote_call, "N1XYZ");
        core.call_known = 1; // the partner this station dialled
        lnk.link_mode = LM_ARQ;
        eventlog_open();
        trail.clear();
        static std::vector<int16_t>* t;
        t = &trail;
        afw.hooks.state_changed = [](int16_t, int16_t to, const char*) { t->push_back(to); };
    }
    // A pending message with its BID.
    int32_t put(uint16_t type, const char* to, const char* at, const char* bid) {
        const int32_t n = put_msg(MS_AMTOR | MS_PENDING | type, to, "K9ABC", {"Subj", "Body"}, at);
        mscb_search s;
        mscb* m = search_start(s, FM_MINNUM, 0xFFFF, n, nullptr, false);
        std::strcpy(m->bid, bid);
        update_mscb(m);
        return n;
    }
    // The operator asked for forwarding and this station has the turn.
    static std::string start_pass() {
        sent();
        fwd.fwd_request = 1;
        afwd_line(nullptr);
        return sent();
    }
    // A line from the partner, dispatched as the channel does; then the
    // message pump as the main loop runs it.
    static std::string hear(const char* line) {
        sent();
        lnk.sending = 0; // the partner has the turn
        (core.fwd_active ? afwd_line : mbo_line)(line);
        return drain();
    }
    void wait_s(int64_t s) {
        clk.advance_ms(s * 1000);
        core.now = clock_wall();
        afwd_line(nullptr);
    }
    static int count(const std::string& text, const std::string& word) {
        int n = 0;
        for (size_t p = text.find(word); p != std::string::npos; p = text.find(word, p + 1)) ++n;
        return n;
    }
    static uint16_t status(int32_t n) { return rec(n).flags & MS_STATUS; }
    std::string events() {
        eventlog_close();
        std::string log = dir.read("EVENTLOG.VRD");
        eventlog_open();
        return log;
    }
};

constexpr const char* P_CFCF = "CFCF PP N1XYZ N1XYZ.=NENG.CT K9ABC 12-N0CALL 567";

TEST_F(afwd_dialogue, two_messages_filed_and_refused_then_the_link_handed_over) {
    again();
    const int32_t p = put(MS_PRIVATE, "N1XYZ", "N1XYZ.#NENG.CT", "12_N0CALL");
    const int32_t b = put(MS_BULLETIN, "ALL", "ALLUS.#NENG.CT", "13_N0CALL");
    core.session_state = SS_SBY;
    std::string out = start_pass();
    EXPECT_NE(out.find("QTC 2\nAFAF PP N1XYZ N1XYZ.=NENG.CT K9ABC 12-N0CALL\n"), std::string::npos)
        << out;
    EXPECT_EQ(core.mbo_on, 0);
    EXPECT_EQ(fwd.fwd_request, 0);
    out = hear(P_CFCF);
    EXPECT_NE(out.find("Subj\nBody\n" + std::string(words.eom_word) + "\n"), std::string::npos)
        << out;
    EXPECT_EQ(out.find("GA+?"), std::string::npos) << out; // no prompt after a forwarded text
    EXPECT_EQ(core.fwd_active, AF_SEND);
    EXPECT_EQ(status(p), MS_PENDING); // nothing marked before the filing reply
    out = hear("NR 567 FILED GA+?");
    EXPECT_EQ(status(p), MS_FORWARDED);
    EXPECT_NE(events().find("FORWARDED " + std::to_string(p)), std::string::npos);
    EXPECT_NE(out.find("QTC 1\nAFAF BB ALL ALLUS.=NENG.CT K9ABC 13-N0CALL\n"), std::string::npos)
        << out;
    out = hear("CRCR+?");
    EXPECT_EQ(status(b), MS_STATIC); // a refused bulletin stays for reading
    EXPECT_NE(out.find("QRU\nRFRF\n"), std::string::npos) << out;
    EXPECT_EQ(core.fwd_active, AF_IDLE);
    EXPECT_EQ(core.logged_in, 1);
    EXPECT_EQ(core.session_state, SS_OPN);
    EXPECT_EQ(core.mbo_on, 1);
    EXPECT_EQ(trail, (std::vector<int16_t>{AF_OFFER, AF_OFFER, AF_SEND, AF_OFFER, AF_IDLE}));

    // The second pass offers nothing acknowledged again; its hand-over
    // names the partner, whose login the pass ended.
    fwd.fwd_request = 1;
    out = start_pass();
    EXPECT_EQ(out.find("AFAF"), std::string::npos) << out;
    EXPECT_NE(out.find("N1XYZ de K9ABC QRU\nRFRF\n"), std::string::npos) << out;
}

// This station's pass in the fault sweep (tests/support/fault_sweep.h): the
// partner files the private message and refuses the bulletin. Whichever
// call fails, a message is marked forwarded only once the partner filed it,
// and a mark not made was reported (the message is offered again later).
TEST_F(afwd_dialogue, every_failing_step_of_marking_a_pass_is_reported_or_done) {
    int32_t p = 0, b = 0;
    sweep_row row;
    row.name = "forwarding pass";
    row.build = [&] {
        again();
        p = put(MS_PRIVATE, "N1XYZ", "N1XYZ.#NENG.CT", "12_N0CALL");
        b = put(MS_BULLETIN, "ALL", "ALLUS.#NENG.CT", "13_N0CALL");
        core.session_state = SS_SBY;
        start_pass();
        hear(P_CFCF); // the text goes out
        station_expect e;
        for (int32_t n : {p, b}) {
            e.texts[n] = file(n);
            e.kept.insert(n);
        }
        e.last = last_message_number();
        return e;
    };
    row.op = [] {
        hear("NR 567 FILED GA+?");
        hear("CRCR+?");
    };
    row.check = [&](const fake_files& disk, bool restarted, const station_found& f) {
        const uint16_t sp = f.listed.at(p).flags & MS_STATUS, sb = f.listed.at(b).flags & MS_STATUS;
        EXPECT_TRUE(sp == MS_PENDING || sp == MS_FORWARDED) << sp;
        EXPECT_TRUE(sb == MS_PENDING || sb == MS_STATIC) << sb;
        if (!disk.failed) {
            EXPECT_FALSE(restarted);
            EXPECT_EQ(sp, MS_FORWARDED);
            EXPECT_EQ(sb, MS_STATIC); // a refused bulletin stays for reading
            return;
        }
        if (sp == MS_PENDING || sb == MS_PENDING) {
            EXPECT_TRUE(restarted_and_logged(disk, restarted, f));
        }
    };
    EXPECT_GT(sweep(row), 0);
}

TEST_F(afwd_dialogue, a_refused_private_message_is_rejected) {
    const int32_t p = put(MS_PRIVATE, "N1XYZ", "", "12_N0CALL");
    std::string out = start_pass();
    // An empty at goes out as the to.
    EXPECT_NE(out.find("AFAF PP N1XYZ N1XYZ K9ABC 12-N0CALL\n"), std::string::npos) << out;
    hear("CRCR+?");
    EXPECT_EQ(status(p), MS_REJECTED);
}

TEST_F(afwd_dialogue, answers_to_an_offer) {
    struct {
        const char* reply;
        int16_t state;
    } cases[] = {
        {P_CFCF, AF_SEND},
        {"CFCF PP N1XYZ N1XYZ.#NENG.CT K9ABC 12_N0CALL 9", AF_SEND}, // # and _ echoed
        {"CFCF PX N1XYZ N1XYZ.=NENG.CT K9ABC 12-N0CALL 1", AF_SEND}, // the first type letter
        {"CFCF BB N1XYZ N1XYZ.=NENG.CT K9ABC 12-N0CALL 567", AF_CNCN},
        {"CFCF PP N1XYY N1XYZ.=NENG.CT K9ABC 12-N0CALL 567", AF_CNCN},
        {"CFCF PP N1XYZ N1XYZ.=NENG.MA K9ABC 12-N0CALL 567", AF_CNCN},
        {"CFCF PP N1XYZ N1XYZ.=NENG.CT K9ABD 12-N0CALL 567", AF_CNCN},
        {"CFCF PP N1XYZ N1XYZ.=NENG.CT K9ABC 13-N0CALL 567", AF_CNCN},
        {"CFCF PP N1XYZ N1XYZ.=NENG.CT K9ABC", AF_CNCN}, // the BID missing
        {"CFCF PP N1XYZ", AF_CNCN},
        {"WHAT? GA+?", AF_CNCN}, // a foreign line
        {" +?", AF_OFFER},       // the turn handed over, nothing said
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        again();
        const int32_t p = put(MS_PRIVATE, "N1XYZ", "N1XYZ.#NENG.CT", "12_N0CALL");
        start_pass();
        const std::string out = hear(c.reply);
        EXPECT_EQ(core.fwd_active, c.state);
        EXPECT_EQ(out.find("\nCNCN+?") != std::string::npos, c.state == AF_CNCN) << out;
        EXPECT_EQ(status(p), MS_PENDING);
    }
}

TEST_F(afwd_dialogue, lowercase_keeps_hash_and_underscore) {
    again("LOWERCASE=1\r\n");
    put(MS_PRIVATE, "N1XYZ", "N1XYZ.#NENG.CT", "12_N0CALL");
    EXPECT_NE(start_pass().find("AFAF PP N1XYZ N1XYZ.#NENG.CT K9ABC 12_N0CALL\n"),
              std::string::npos);
}

TEST_F(afwd_dialogue, silence_after_an_offer_and_after_the_text) {
    const int32_t p = put(MS_PRIVATE, "N1XYZ", "", "12_N0CALL");
    start_pass();
    wait_s(90);
    EXPECT_EQ(core.fwd_active, AF_OFFER); // 90 seconds are allowed
    wait_s(1);
    EXPECT_EQ(core.fwd_active, AF_CNCN);
    EXPECT_NE(sent().find("\nCNCN+?"), std::string::npos);
    hear("N1XYZ DE K9ABC GA+?"); // the turn-over prompt: the same offer again
    EXPECT_EQ(core.fwd_active, AF_OFFER);
    hear("CFCF PP N1XYZ N1XYZ K9ABC 12-N0CALL 4");
    EXPECT_EQ(core.fwd_active, AF_SEND);
    wait_s(91);
    EXPECT_EQ(core.fwd_active, AF_CNCN);
    EXPECT_EQ(status(p), MS_PENDING);
}

// The waits of the dialogue count from a set clock as every other timer.
TEST_F(afwd_dialogue, a_clock_that_is_set_restarts_the_wait) {
    for (const int64_t step : {2 * 3600, -2 * 3600}) {
        SCOPED_TRACE(step);
        again();
        put(MS_PRIVATE, "N1XYZ", "", "12_N0CALL");
        passes(); // the clock's first second
        start_pass();
        ASSERT_EQ(core.fwd_active, AF_OFFER);
        clk.set_wall(clk.wall() + step);
        for (int s = 0; s < 90; ++s) {
            clk.advance_ms(1000);
            passes();
        }
        EXPECT_EQ(sent().find("CNCN"), std::string::npos);
        EXPECT_EQ(core.fwd_active, AF_OFFER);
        clk.advance_ms(2000);
        passes();
        EXPECT_NE(sent().find("CNCN"), std::string::npos);
    }
}

TEST_F(afwd_dialogue, a_foreign_line_where_the_filing_reply_belongs) {
    const int32_t p = put(MS_PRIVATE, "N1XYZ", "", "12_N0CALL");
    start_pass();
    hear("CFCF PP N1XYZ N1XYZ K9ABC 12-N0CALL 4");
    EXPECT_EQ(hear("+?").find("CNCN"), std::string::npos) << "a bare turn-over says nothing";
    EXPECT_EQ(core.fwd_active, AF_SEND);
    const std::string out = hear("MESSAGE ABORTED GA+?");
    EXPECT_NE(out.find("\nCNCN+?"), std::string::npos) << out;
    EXPECT_EQ(core.fwd_active, AF_CNCN);
    EXPECT_EQ(status(p), MS_PENDING);
    EXPECT_EQ(count(hear("GA+?"), "AFAF PP N1XYZ"), 1); // offered again
}

TEST_F(afwd_dialogue, ncnc_in_each_state_makes_this_station_the_receiver) {
    for (int16_t state : {AF_OFFER, AF_SEND, AF_CNCN}) {
        SCOPED_TRACE(state);
        again();
        const int32_t p = put(MS_PRIVATE, "N1XYZ", "", "12_N0CALL");
        start_pass();
        if (state != AF_OFFER) {
            sent();
            lnk.sending = 0;
            afwd_line("CFCF PP N1XYZ N1XYZ K9ABC 12-N0CALL 4"); // the text not yet sent
            ASSERT_TRUE(xfr.xmit_fp);
        }
        if (state == AF_CNCN) {
            drain(); // the text gone: a line now is foreign
            hear("WHAT");
        }
        ASSERT_EQ(core.fwd_active, state);
        const std::string out = hear("NCNC");
        EXPECT_EQ(core.fwd_active, AF_IDLE);
        EXPECT_NE(out.find(words.over_word), std::string::npos) << out;
        EXPECT_EQ(out.find("Subj"), std::string::npos) << out; // the text stopped
        EXPECT_FALSE(xfr.xmit_fp);
        EXPECT_EQ(core.session_state, SS_OPN);
        EXPECT_EQ(status(p), MS_PENDING);
    }
}

TEST_F(afwd_dialogue, the_same_message_offered_five_times_gives_up) {
    put(MS_PRIVATE, "N1XYZ", "", "12_N0CALL");
    std::string all = start_pass();
    for (int i = 0; i < 5; ++i) {
        all += hear("CFCF PP N1XYZ N1XYZ K9ABC 99-N0CALL 4"); // keeps failing
        all += hear("GA+?");
    }
    EXPECT_EQ(count(all, "AFAF PP"), 5) << all;
    EXPECT_NE(all.find("Too Many Retrys - Transfer Terminated SK\n\x04"), std::string::npos);
    EXPECT_EQ(core.fwd_active, AF_IDLE);
    EXPECT_EQ(core.mbo_on, 1);
}

TEST_F(afwd_dialogue, six_silent_cncn_time_outs_give_up) {
    put(MS_PRIVATE, "N1XYZ", "", "12_N0CALL");
    start_pass();
    hear("WHAT");
    std::string all = sent();
    for (int i = 0; i < 5; ++i) {
        wait_s(91);
        all += sent();
        EXPECT_EQ(core.fwd_active, AF_CNCN) << i;
    }
    EXPECT_EQ(count(all, "CNCN+?"), 5); // 1 for the foreign line came before
    wait_s(91);
    EXPECT_NE(sent().find("Too Many Retrys"), std::string::npos);
    EXPECT_EQ(core.fwd_active, AF_IDLE);
}

TEST_F(afwd_dialogue, the_link_lost_in_each_state) {
    for (int16_t state : {AF_OFFER, AF_SEND, AF_CNCN}) {
        SCOPED_TRACE(state);
        again();
        const int32_t first = put(MS_PRIVATE, "N1XYZ", "", "11_N0CALL");
        const int32_t second = put(MS_PRIVATE, "N1XYZ", "", "12_N0CALL");
        start_pass();
        hear("CFCF PP N1XYZ N1XYZ K9ABC 11-N0CALL 4");
        hear("NR 4 FILED GA+?");
        if (state != AF_OFFER) {
            sent();
            lnk.sending = 0;
            afwd_line("CFCF PP N1XYZ N1XYZ K9ABC 12-N0CALL 5");
        }
        if (state == AF_CNCN) {
            drain(); // the text gone: a line now is foreign
            hear("WHAT");
        }
        ASSERT_EQ(core.fwd_active, state);
        close_mbo(1);
        EXPECT_EQ(core.fwd_active, AF_IDLE);
        EXPECT_EQ(core.fwd_call, 0);
        EXPECT_FALSE(xfr.xmit_fp);
        EXPECT_EQ(status(first), MS_FORWARDED);
        EXPECT_EQ(status(second), MS_PENDING);
        EXPECT_STREQ(core.remote_call, "****"); // the link's identity went with it
        // The next link, dialled to the partner again, offers the second only.
        std::strcpy(core.remote_call, "N1XYZ");
        core.call_known = 1;
        const std::string out = start_pass();
        EXPECT_NE(out.find("QTC 1\nAFAF PP N1XYZ N1XYZ K9ABC 12-N0CALL"), std::string::npos) << out;
        EXPECT_EQ(count(out, "AFAF"), 1);
    }
}

TEST_F(afwd_dialogue, a_message_cancelled_meanwhile_is_passed_over) {
    const int32_t gone = put(MS_PRIVATE, "N1XYZ", "", "11_N0CALL");
    put(MS_PRIVATE, "N1XYZ", "", "12_N0CALL");
    start_pass();
    mscb_search s;
    mscb* m = search_start(s, FM_MINNUM, 0xFFFF, gone, nullptr, false);
    m->flags |= MS_CANCELLED;
    update_mscb(m);
    const std::string out = hear("CFCF PP N1XYZ N1XYZ K9ABC 11-N0CALL 4");
    EXPECT_NE(out.find("CNCN+?"), std::string::npos) << out; // the partner's open message dropped
    EXPECT_NE(hear("GA+?").find("QTC 1\nAFAF PP N1XYZ N1XYZ K9ABC 12-N0CALL"), std::string::npos);
}

TEST_F(afwd_dialogue, the_second_pass_with_nothing_ends_the_link) {
    for (bool mars : {false, true}) {
        again(mars ? "MARS=1\r\n" : "");
        settings.mars = mars;
        lnk.sending = 0;
        afwd_start();
        const std::string out = sent();
        EXPECT_NE(out.find(mars ? "QRU AR\n\x04" : "QRU SK\n\x04"), std::string::npos) << out;
        EXPECT_EQ(out.find("RFRF"), std::string::npos) << out;
        EXPECT_EQ(core.fwd_active, AF_IDLE);
    }
}

TEST_F(afwd_dialogue, bulletins_only_to_forwarding_partners_in_the_controller_builds) {
    struct {
        const build_info* b;
        uint16_t flags;
        bool offered;
    } cases[] = {{&build_pk232, 0, true},
                 {&build_esc, 0, false},
                 {&build_word, 0, false},
                 {&build_word, UF_BBS, true}};
    const build_info* was = build;
    for (const auto& c : cases) {
        again();
        build = c.b;
        add_user("N1XYZ", c.flags);
        put(MS_BULLETIN, "ALL", "ALLUS.#NENG.CT", "13_N0CALL");
        EXPECT_EQ(start_pass().find("AFAF BB") != std::string::npos, c.offered) << c.b->program;
    }
    build = was;
}

TEST_F(afwd_dialogue, receiving_offers) {
    struct {
        uint16_t flags;
        const char* offer;
        const char* reply; // prefix; empty: no answer
        uint16_t type;
        const char* from; // the filed message's sender
    } cases[] = {
        {UF_BBS, "AFAF BB ALL ALLUS.=NENG K1ABC 77-K1ABC",
         "CFCF BB ALL ALLUS.=NENG K1ABC 77-K1ABC ", MS_BULLETIN, "K1ABC"},
        {UF_BBS, "AFAF PP W1XYZ W1XYZ K1ABC 12-N0CALL", "CRCR+?", 0, ""}, // the BID is here
        {UF_BBS, "AFAF TT 06001 NTSCT K1ABC", "", 0, ""}, // a partner sends 6 fields
        // A user who is no partner sends its own messages only, and its
        // BIDs are checked as the send command checks them.
        {0, "AFAF XT 06001 NTSCT K1ABC", "CFCF XT 06001 NTSCT K1ABC  ", MS_TRAFFIC, "N1XYZ"},
        {0, "AFAF PP W1XYZ W1XYZ K1BOSS 12-N0CALL", "CRCR+?", 0, ""},
        {0, "AFAF PP W1XYZ W1XYZ K1BOSS 13-N0CALL", "CFCF PP W1XYZ W1XYZ K1BOSS 13-N0CALL ",
         MS_PRIVATE, "N1XYZ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offer);
        again();
        put(MS_PRIVATE, "W2AAA", "", "12_N0CALL");
        add_user("N1XYZ", c.flags);
        log_in("N1XYZ");
        const int32_t before = records();
        const std::string out = say(c.offer);
        if (!c.reply[0]) {
            EXPECT_EQ(out, "");
            continue;
        }
        EXPECT_EQ(out.rfind(c.reply, 0), 0u) << out;
        if (!c.type) continue;
        EXPECT_EQ(core.session_state, SS_INP);
        const int32_t n = xfr.cur_msg;
        say("Subject");
        say("R:261213/0500Z 1@K1ABC");
        const std::string filed = say(words.eom_word);
        EXPECT_NE(filed.find("Nr " + std::to_string(n) + " Filed "), std::string::npos) << filed;
        EXPECT_EQ(records(), before + 1);
        const mscb m = rec(n);
        EXPECT_EQ(m.flags & MS_TYPES, c.type);
        EXPECT_EQ(m.flags & MS_CANCELLED, 0);
        EXPECT_STREQ(m.from, c.from);
        if (c.type == MS_BULLETIN) {
            EXPECT_STREQ(m.at, "ALLUS.#NENG");
            EXPECT_STREQ(m.bid, "77_K1ABC");
        }
    }
}

} // namespace

namespace {

TEST_F(afwd_dialogue, rfrf_at_command_level_starts_this_stations_pass) {
    std::string outs[2];
    for (const int over : {0, 1}) {
        again();
        add_user("N1XYZ", UF_BBS);
        log_in("N1XYZ");
        put(MS_PRIVATE, "N1XYZ", "", "12_N0CALL");
        lnk.sending = 0;
        outs[over] = say(over ? "RFRF+?" : "RFRF");
        EXPECT_NE(outs[over].find("AFAF PP N1XYZ N1XYZ K9ABC 12-N0CALL"), std::string::npos)
            << outs[over];
        EXPECT_EQ(core.fwd_call, 1);
        EXPECT_EQ(core.fwd_active, AF_OFFER);
    }
    // The turn line feed when the partner handed the turn over.
    EXPECT_EQ(outs[1], "\n" + outs[0]);
}

} // namespace
