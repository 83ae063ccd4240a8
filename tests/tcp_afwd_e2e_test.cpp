// Two hfmbx-tcp stations forward to each other over loopback: callers leave
// a private message, a bulletin and an NTS message routed to the other
// station, and a bulletin both hold already; N0CALL's operator starts
// forwarding with Tab D and "N1XYZ 127.0.0.1:PORT". N0CALL proves its call
// with the password of its NETPARTNERS, offers and sends its pass, hands
// the connection over with RFRF, N1XYZ sends its own: both directions on
// one connection, the duplicate BID refused.
#include "session/user_rec.h"
#include "store/mscb.h"
#include "tests/support/build_paths.h"
#include "tests/support/msdir_image.h"
#include "tests/support/net_client.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/tmux.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

namespace {

using namespace e2e;

struct net_station {
    tmux_server& t;
    std::string name, call;
    int port;
    scratch_dir dir;

    net_station(tmux_server& tm, std::string n, std::string c, int p)
        : t(tm), name(std::move(n)), call(std::move(c)), port(p) {}

    bool tool(const std::string& args, const std::string& input = "") {
        std::string cmd = std::string(binary_dir()) + "/tools/users/hfmbx-users -d " +
                          quoted(dir.path()) + " " + args + " >/dev/null && echo ok";
        if (!input.empty()) cmd = "echo " + quoted(input) + " | " + cmd;
        return sh(cmd) == "ok\n";
    }
    void configure() {
        dir.write("ORBE.CNF", "MYCALL=" + call + "\r\nMYSELCAL=NXXX\r\nEVENTLOG=1\r\nNETPORT=" +
                                  std::to_string(port) + "\r\n");
    }
    bool start(const std::string& forward, const std::string& partners) {
        dir.write("FORWARD.VRD", forward);
        dir.write("NETPARTNERS", partners);
        ::chmod((dir.path() + "/NETPARTNERS").c_str(), 0600);
        return t.window(name, dir.path(),
                        "env LANG=C.UTF-8 LSAN_OPTIONS=detect_leaks=0 " +
                            std::string(binary_dir()) + "/hfmbx-tcp");
    }
    std::string screen() { return t.capture(name); }
    bool standby() {
        return wait_for([&] { return status_of(screen()) == "RCV/FEC/SBY"; }, 60);
    }
    // A caller's visit over the network: each message sent, then LOGOUT.
    bool leave_traffic(const char* caller, const std::vector<std::vector<std::string>>& messages) {
        net_client c;
        if (!c.connect(port) || c.until("Call: ").empty()) return false;
        c.say(caller);
        c.until("Password: ");
        c.say("caller pw");
        if (c.until("GA+?").empty()) return false;
        for (const auto& m : messages) {
            c.say(m[0]);
            if (c.until("Yes/No+?").empty()) return false;
            c.say("YES");
            if (c.until("/Msg+?").empty()) return false;
            for (size_t i = 1; i < m.size(); ++i) c.say(m[i]);
            c.say("NNNN");
            if (c.until("Filed GA+?").empty()) return false;
        }
        c.say("LOGOUT");
        return c.wait_closed();
    }
};

TEST(tcp_afwd_e2e, two_network_stations_forward_both_ways_on_one_connection) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    tmux_server t("hfmbx-tcpfwd-" + std::to_string(::getpid()));
    const int base = 30000 + ::getpid() % 15000 * 2;
    net_station a(t, "a", "N0CALL", base), b(t, "b", "N1XYZ", base + 1);
    a.configure();
    b.configure();
    ASSERT_TRUE(a.tool("add W1XYZ") && a.tool("add N1XYZ BBS") &&
                a.tool("passwd W1XYZ", "caller pw") && a.tool("passwd N1XYZ", "b-pass"));
    ASSERT_TRUE(b.tool("add W2AAA") && b.tool("add N0CALL BBS") &&
                b.tool("passwd W2AAA", "caller pw") && b.tool("passwd N0CALL", "a-pass"));
    ASSERT_TRUE(
        a.start("#NENG.CT N1XYZ\r\nALLUS N1XYZ\r\n060* N1XYZ\r\n", "N1XYZ 127.0.0.1:1 a-pass\n"));
    ASSERT_TRUE(b.start("#NENG.NH N0CALL\r\nALLNH N0CALL\r\n030* N0CALL\r\n",
                        "N0CALL 127.0.0.1:" + std::to_string(a.port) + " b-pass\n"));
    for (net_station* s : {&a, &b})
        ASSERT_TRUE(
            wait_for([&] { return s->screen().find("Listening on") != std::string::npos; }, 30))
            << s->screen();

    ASSERT_TRUE(a.leave_traffic(
        "W1XYZ", {{"SP K1ABC AT K1ABC.#NENG.CT BID 77-W1XYZ", "Antenna party", "Bring a mast"},
                  {"SB ALL AT ALLUS BID 78-W1XYZ", "Hamfest", "Sunday at nine"},
                  {"ST 06001 AT NTSCT", "NR 1 R W1XYZ 6 NEWINGTON CT", "HAPPY BIRTHDAY"},
                  {"SB ALL AT ALLUS BID 99-DUP", "Old news", "Heard twice"}}))
        << a.screen();
    ASSERT_TRUE(b.leave_traffic(
        "W2AAA", {{"SP K2BBB AT K2BBB.#NENG.NH BID 11-W2AAA", "Repeater", "Down for repair"},
                  {"SB ALL AT ALLNH BID 12-W2AAA", "Net tonight", "Eight pm"},
                  {"ST 03031 AT NTSNH", "NR 2 R W2AAA 4 NASHUA NH", "WELL DONE"},
                  {"SB ALL AT ALLUS BID 99-DUP", "Old news", "Heard twice"}}))
        << b.screen();
    ASSERT_TRUE(a.standby() && b.standby());

    // The operator's Tab D with the partner's call and address (NETPARTNERS
    // names a port where nobody listens: the dialog's address wins).
    sh(t.tmux + "send-keys -t t:a Tab");
    ASSERT_TRUE(wait_for([&] { return a.screen().find(" Selection:") != std::string::npos; }, 10));
    sh(t.tmux + "send-keys -t t:a d");
    ASSERT_TRUE(
        wait_for([&] { return a.screen().find("Enter Call/Selcal:") != std::string::npos; }, 10));
    sh(t.tmux + "send-keys -t t:a -l " + quoted("n1xyz 127.0.0.1:" + std::to_string(b.port)));
    sh(t.tmux + "send-keys -t t:a Enter");

    // Both passes: three filed at each, then the link ends.
    ASSERT_TRUE(wait_for(
        [&] {
            return msdir_by_number(a.dir.path()).count(7) && msdir_by_number(b.dir.path()).count(7);
        },
        180))
        << a.screen() << b.screen();
    ASSERT_TRUE(a.standby()) << a.screen();
    ASSERT_TRUE(b.standby()) << b.screen();
    // Both stations quit (Tab, Q, Y), so that every file is closed.
    for (net_station* s : {&a, &b}) {
        sh(t.tmux + "send-keys -t t:" + s->name + " Tab");
        ASSERT_TRUE(wait_for([&] { return s->screen().find("Quit") != std::string::npos; }, 10));
        sh(t.tmux + "send-keys -t t:" + s->name + " q");
        ::usleep(500 * 1000);
        sh(t.tmux + "send-keys -t t:" + s->name + " y");
        EXPECT_TRUE(wait_for([&] { return s->screen().empty(); }, 30)) << s->screen();
    }

    for (net_station* s : {&a, &b}) {
        SCOPED_TRACE(s->name);
        auto dir = msdir_by_number(s->dir.path());
        const bool is_a = s == &a;
        // Sent: private and NTS FORWARDED, bulletins STATIC; the duplicate
        // refused (STATIC at the sender that offered first, still pending
        // at the other, whose offer never came since the partner had it).
        const uint16_t status[] = {MS_FORWARDED, MS_STATIC, MS_FORWARDED,
                                   static_cast<uint16_t>(is_a ? MS_STATIC : MS_PENDING)};
        for (int n = 1; n <= 4; ++n) {
            SCOPED_TRACE(n);
            ASSERT_TRUE(dir.count(n));
            EXPECT_EQ(dir[n].flags & MS_STATUS, status[n - 1]);
        }
        const char* bids[] = {is_a ? "11_W2AAA" : "77_W1XYZ", is_a ? "12_W2AAA" : "78_W1XYZ"};
        const uint16_t types[] = {MS_PRIVATE, MS_BULLETIN, MS_TRAFFIC};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(5 + i);
            ASSERT_TRUE(dir.count(5 + i));
            if (i < 2) {
                EXPECT_STREQ(dir[5 + i].bid, bids[i]);
            }
            EXPECT_EQ(dir[5 + i].flags & MS_TYPES, types[i]);
        }
        EXPECT_FALSE(dir.count(8)) << "the duplicate BID was refused";
        const std::string log = s->dir.read("EVENTLOG.VRD");
        const std::string partner = is_a ? " N1XYZ" : "N0CALL";
        for (const char* n : {"5", "6", "7"})
            EXPECT_NE(log.find(partner + " FILED     " + n), std::string::npos) << log;
    }
    EXPECT_NE(b.dir.read("MESSAGES/5").find("Bring a mast"), std::string::npos);
    EXPECT_NE(a.dir.read("MESSAGES/5").find("Down for repair"), std::string::npos);
}

} // namespace
