// Two mailboxes forward to each other: hfmbx-pk232 at N0CALL and at N1XYZ,
// each with its own pk232emu, the emulators sharing one channel. Callers
// leave traffic at both (a private message, a bulletin and an NTS message
// routed to the other station by its FORWARD.VRD, and a bulletin both
// already hold); N0CALL's operator starts forwarding with Tab D. N0CALL
// offers and sends its pass, hands the link over with RFRF, N1XYZ sends its
// own and ends the link with QRU SK. A second call finds nothing to offer.

#include "session/user_rec.h"
#include "store/mscb.h"
#include "tests/support/msdir_image.h"
#include "tests/support/pk232_station.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <string>

namespace {

using namespace e2e;

// A caller's visit: the send command, YES, the lines and the end word, for
// each message; then LOGOUT.
bool leave_traffic(pk232_station& s, const char* call, const char* selcal,
                   const std::vector<std::vector<std::string>>& messages) {
    s.emu(std::string("/link ") + call + " " + selcal);
    if (!s.saw(std::string(call) + " de ", 60) || !s.saw("turn: remote sends")) return false;
    for (const auto& m : messages) {
        if (!s.say(m[0] + "+?", "Yes/No") || !s.say("YES+?", "Send")) return false;
        for (size_t i = 1; i < m.size(); ++i) s.emu(m[i]);
        if (!s.say("NNNN+?", "Filed")) return false;
    }
    s.emu("LOGOUT+?");
    return s.saw("link ended by the mailbox");
}

// The operator's Tab D with the partner's call: the station calls and
// forwards once the partner has greeted it.
void forward_to(pk232_station& s, const char* call) {
    s.key("Tab");
    s.on_screen(" Selection:", 10);
    s.key("d");
    s.on_screen("Enter Call/Selcal:", 10);
    s.type(call);
    s.key("Enter");
}

TEST(afwd_two_stations_e2e, both_passes_forward_and_a_second_call_offers_nothing) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    tmux_server t("hfmbx-afwd2-" + std::to_string(::getpid()));
    pk232_station a(t, "a"), b(t, "b");
    const std::string air = a.dir.path() + "/air";
    a.users({{"W1XYZ", 0}, {"N1XYZ", UF_BBS}});
    b.users({{"W2AAA", 0}, {"N0CALL", UF_BBS}});
    a.dir.write("FORWARD.VRD", "#NENG.CT N1XYZ\r\nALLUS N1XYZ\r\n060* N1XYZ\r\n");
    b.dir.write("FORWARD.VRD", "#NENG.NH N0CALL\r\nALLNH N0CALL\r\n030* N0CALL\r\n");
    const std::string opts = "--speed 10 --air " + air;
    ASSERT_TRUE(a.start("N0CALL", "NCLL", opts + " --call W1XYZ --selcal WXYZ", "EVENTLOG=1\r\n"))
        << a.log();
    ASSERT_TRUE(b.start("N1XYZ", "NXYZ", opts + " --call W2AAA --selcal WAAA", "EVENTLOG=1\r\n"))
        << b.log();

    ASSERT_TRUE(
        leave_traffic(a, "W1XYZ", "WXYZ",
                      {{"SP K1ABC AT K1ABC.#NENG.CT BID 77-W1XYZ", "Antenna party", "Bring a mast"},
                       {"SB ALL AT ALLUS BID 78-W1XYZ", "Hamfest", "Sunday at nine"},
                       {"ST 06001 AT NTSCT", "NR 1 R W1XYZ 6 NEWINGTON CT", "HAPPY BIRTHDAY"},
                       {"SB ALL AT ALLUS BID 99-DUP", "Old news", "Heard twice"}}))
        << a.log();
    ASSERT_TRUE(
        leave_traffic(b, "W2AAA", "WAAA",
                      {{"SP K2BBB AT K2BBB.#NENG.NH BID 11-W2AAA", "Repeater", "Down for repair"},
                       {"SB ALL AT ALLNH BID 12-W2AAA", "Net tonight", "Eight pm"},
                       {"ST 03031 AT NTSNH", "NR 2 R W2AAA 4 NASHUA NH", "WELL DONE"},
                       {"SB ALL AT ALLUS BID 99-DUP", "Old news", "Heard twice"}}))
        << b.log();

    // First call: N0CALL's pass, then N1XYZ's.
    forward_to(a, "n1xyz");
    ASSERT_TRUE(a.saw("command ACNXYZ")) << a.log();
    ASSERT_TRUE(b.saw("the other station calls NXYZ")) << b.log();
    for (const char* offer :
         {"AFAF PP K1ABC K1ABC.=NENG.CT W1XYZ 77-W1XYZ", "AFAF BB ALL ALLUS W1XYZ 78-W1XYZ",
          "AFAF TT 06001 NTSCT W1XYZ", "AFAF BB ALL ALLUS W1XYZ 99-DUP", "QRU", "RFRF"})
        ASSERT_TRUE(a.saw(offer, 90)) << offer << "\n" << a.log() << b.log();
    for (const char* answer :
         {"CFCF PP K1ABC K1ABC.=NENG.CT W1XYZ 77-W1XYZ 5", "Nr 5 Filed",
          "CFCF BB ALL ALLUS W1XYZ 78-W1XYZ 6", "Nr 6 Filed", "CFCF TT 06001 NTSCT W1XYZ",
          "Nr 7 Filed", "CRCR", "AFAF PP K2BBB K2BBB.=NENG.NH W2AAA 11-W2AAA",
          "AFAF BB ALL ALLNH W2AAA 12-W2AAA", "AFAF TT 03031 NTSNH W2AAA", "QRU SK",
          "link ended by the mailbox"})
        ASSERT_TRUE(b.saw(answer, 90)) << answer << "\n" << b.log() << a.log();
    ASSERT_TRUE(a.saw("the other station ended the link")) << a.log();
    EXPECT_EQ(a.log().find("AFAF BB ALL ALLUS W2AAA 99-DUP"), std::string::npos);
    ASSERT_TRUE(a.standby()) << a.screen();
    ASSERT_TRUE(b.standby()) << b.screen();

    // Second call: nothing is left to offer either way.
    forward_to(a, "n1xyz");
    ASSERT_TRUE(a.saw("RFRF", 90)) << a.log();
    ASSERT_TRUE(b.saw("QRU SK", 90)) << b.log();
    ASSERT_TRUE(a.saw("the other station ended the link")) << a.log();
    const size_t second = a.log().rfind("command ACNXYZ");
    EXPECT_EQ(a.log().find("AFAF", second), std::string::npos) << a.log();
    EXPECT_EQ(b.log().find("AFAF", b.log().rfind("the other station calls")), std::string::npos)
        << b.log();

    ASSERT_TRUE(a.stop());
    ASSERT_TRUE(b.stop());

    // What each sent is marked: private and NTS messages FORWARDED,
    // bulletins STATIC, the bulletin the partner already held STATIC too
    // (refused with CRCR) and never logged as forwarded.
    struct sent {
        int32_t number;
        uint16_t status; // of MS_STATUS
    };
    for (pk232_station* s : {&a, &b}) {
        SCOPED_TRACE(s->name);
        auto dir = msdir_by_number(s->dir.path());
        const bool is_a = s == &a;
        for (const sent& m : {sent{1, MS_FORWARDED}, sent{2, MS_STATIC}, sent{3, MS_FORWARDED},
                              sent{4, is_a ? MS_STATIC : MS_PENDING}}) {
            SCOPED_TRACE(m.number);
            ASSERT_TRUE(dir.count(m.number));
            EXPECT_EQ(dir[m.number].flags & MS_STATUS, m.status);
        }
        // What each received is filed with the sender's BID and type.
        const char* bids[] = {is_a ? "11_W2AAA" : "77_W1XYZ", is_a ? "12_W2AAA" : "78_W1XYZ",
                              is_a ? "3_N1XYZ" : "3_N0CALL"};
        const uint16_t types[] = {MS_PRIVATE, MS_BULLETIN, MS_TRAFFIC};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(5 + i);
            ASSERT_TRUE(dir.count(5 + i));
            EXPECT_STREQ(dir[5 + i].bid, bids[i]);
            EXPECT_EQ(dir[5 + i].flags & MS_TYPES, types[i]);
            EXPECT_TRUE(dir[5 + i].flags & MS_PENDING);
        }
        EXPECT_FALSE(dir.count(8));

        // The event log: three forwarded, three filed from the partner.
        const std::string log = s->dir.read("EVENTLOG.VRD");
        const std::string partner = is_a ? " N1XYZ" : "N0CALL";
        for (const char* n : {"1", "2", "3"})
            EXPECT_NE(log.find(partner + " FORWARDED " + n), std::string::npos) << log;
        EXPECT_EQ(log.find(partner + " FORWARDED 4"), std::string::npos) << log;
        for (const char* n : {"5", "6", "7"})
            EXPECT_NE(log.find(partner + " FILED     " + n), std::string::npos) << log;
    }

    // The received texts carry this station's R: line above the sender's.
    const std::string at_a = a.dir.read("MESSAGES/5"), at_b = b.dir.read("MESSAGES/5");
    EXPECT_EQ(at_a.find("Repeater\r\nR:"), 0u) << at_a;
    EXPECT_LT(at_a.find("@:N0CALL  #:5\r\nR:"), at_a.find("@:N1XYZ  #:1\r\nDown for repair"))
        << at_a;
    EXPECT_NE(at_a.find("@:N1XYZ  #:1\r\nDown for repair"), std::string::npos) << at_a;
    EXPECT_LT(at_b.find("@:N1XYZ  #:5\r\nR:"), at_b.find("@:N0CALL  #:1\r\nBring a mast")) << at_b;
    EXPECT_NE(at_b.find("@:N0CALL  #:1\r\nBring a mast"), std::string::npos) << at_b;
}

} // namespace
