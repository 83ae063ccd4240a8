// hfmbx-pk232 against pk232emu, the emulator's remote station playing a
// neighbouring mailbox (N1XYZ, a forwarding partner): it forwards a message
// to N0CALL (AFAF, CFCF, the text, the filing reply), hands the link over
// with RFRF, and N0CALL forwards W1XYZ's message for K1ABC to it and ends
// the link with QRU SK once N1XYZ has filed it. Then the operator starts a
// pass with Tab D while N1XYZ is linked, which ends in RFRF.

#include "session/user_rec.h"
#include "tests/support/pk232_station.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/tmux.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <string>

namespace {

using namespace e2e;

TEST(afwd_pk232_e2e, a_partner_forwards_and_is_forwarded_to) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    const std::string bin = HFMBX_BINARY_DIR;
    const std::string mbx = bin + "/hfmbx-pk232", emu = bin + "/tools/pk232emu/pk232emu";
    ASSERT_EQ(::access(mbx.c_str(), X_OK), 0);
    ASSERT_EQ(::access(emu.c_str(), X_OK), 0);

    scratch_dir station;
    station.write("USERS.VRD", register_of({{"W1XYZ", 0}, {"N1XYZ", UF_BBS}}));
    station.write("FORWARD.VRD", "#NENG.CT N1XYZ\r\n");
    tmux_server t("hfmbx-afwd-" + std::to_string(::getpid()));
    const std::string dir = station.path();
    ASSERT_TRUE(t.window("emu", dir, emu + " --path-file dev --speed 5 > emu.log 2>&1"));
    ASSERT_TRUE(wait_for([&] { return station.exists("dev"); }, 10));
    std::string dev = station.read("dev");
    dev.erase(dev.find_last_not_of("\n") + 1);
    station.write("ORBE.CNF", "MYCALL=N0CALL\r\nMYSELCAL=NCLL\r\nAMTPORT=1\r\nAMTDEV=" + dev +
                                  "\r\nAMTORTIMEOUT=0\r\nALOG=NONE\r\nEVENTLOG=1\r\n");
    ASSERT_TRUE(t.window("mbx", dir,
                         "env LANG=C.UTF-8 LSAN_OPTIONS=detect_leaks=0 " + mbx +
                             "; echo $? > exit_status"));
    ASSERT_TRUE(wait_for(
        [&] { return station.read("emu.log").find("command MGNCLL") != std::string::npos; }, 30))
        << station.read("emu.log");

    std::string screen;
    auto shows = [&](const std::string& text, int seconds = 30) {
        return wait_for(
            [&] { return lower(screen = t.capture("mbx")).find(text) != std::string::npos; },
            seconds);
    };
    // Everything the mailbox put on the air, as the emulator logs it.
    auto aired = [&](const std::string& text, int seconds = 30) {
        return wait_for(
            [&] { return lower(station.read("emu.log")).find(text) != std::string::npos; },
            seconds);
    };
    // How often the emulator's log has `text` so far.
    auto times = [&](const std::string& text) {
        const std::string log = station.read("emu.log");
        int n = 0;
        for (size_t p = log.find(text); p != std::string::npos; p = log.find(text, p + 1)) ++n;
        return n;
    };
    auto say = [&](const std::string& line, const std::string& answer) {
        t.keys("emu", line);
        return shows(answer);
    };

    ASSERT_TRUE(shows("rcv/fec/sby")) << screen;
    // W1XYZ leaves a message for K1ABC, which N1XYZ routes.
    t.keys("emu", "/link W1XYZ 1XYZ");
    ASSERT_TRUE(shows("w1xyz de n0call qru", 60)) << screen;
    ASSERT_TRUE(say("SP K1ABC AT K1ABC.#NENG.CT BID 77-W1XYZ+?", "yes/no+?")) << screen;
    ASSERT_TRUE(say("YES+?", "msg nr 1 send subj/msg+?")) << screen;
    t.keys("emu", "Antenna party");
    ASSERT_TRUE(say("NNNN+?", "nr 1 filed")) << screen;
    t.keys("emu", "LOGOUT+?");
    ASSERT_TRUE(shows("de n0call sk") && shows("rcv/fec/sby")) << screen;

    // N1XYZ calls and forwards first.
    t.keys("emu", "/link N1XYZ 1XYZ");
    ASSERT_TRUE(shows("n1xyz de n0call", 60)) << screen;
    ASSERT_TRUE(
        say("AFAF PP W2AAA N0CALL N1XYZ 55-N1XYZ+?", "cfcf pp w2aaa n0call n1xyz 55-n1xyz 2"))
        << screen;
    t.keys("emu", "/brk");
    t.keys("emu", "Field day");
    t.keys("emu", "R:261213/0500Z 55@N1XYZ.#NENG.CT");
    t.keys("emu", "See you there");
    ASSERT_TRUE(say("NNNN+?", "nr 2 filed")) << screen;

    // Its pass is over: N0CALL's turn. The mailbox's controller reports
    // the turn once a second; at real air speed QRU alone takes longer.
    ASSERT_TRUE(aired("nr 2 filed")) << station.read("emu.log");
    ::sleep(3);
    t.keys("emu", "QRU");
    t.keys("emu", "RFRF");
    ASSERT_TRUE(aired("afaf pp k1abc k1abc.=neng.ct w1xyz 77-w1xyz"))
        << t.capture("mbx") << station.read("emu.log");
    t.keys("emu", "/brk");
    t.keys("emu", "CFCF PP K1ABC K1ABC.=NENG.CT W1XYZ 77-W1XYZ 9");
    ASSERT_TRUE(aired("antenna party")) << station.read("emu.log");
    ASSERT_TRUE(aired("nnnn")) << station.read("emu.log");
    t.keys("emu", "/brk");
    t.keys("emu", "Nr 9 Filed GA+?");
    ASSERT_TRUE(aired("qru sk")) << station.read("emu.log");
    ASSERT_TRUE(shows("rcv/fec/sby")) << screen;

    // The operator starts a pass (Tab D) while N1XYZ is linked; once N1XYZ
    // hands the turn over, N0CALL offers W1XYZ's next message and hands
    // the link over with RFRF when it is filed.
    t.keys("emu", "/link W1XYZ 1XYZ");
    ASSERT_TRUE(shows("w1xyz de n0call qru", 60)) << screen;
    ASSERT_TRUE(say("SP K1ABC AT K1ABC.#NENG.CT BID 78-W1XYZ+?", "yes/no+?")) << screen;
    ASSERT_TRUE(say("YES+?", "msg nr 3 send subj/msg+?")) << screen;
    t.keys("emu", "Second party");
    ASSERT_TRUE(say("NNNN+?", "nr 3 filed")) << screen;
    t.keys("emu", "LOGOUT+?");
    ASSERT_TRUE(wait_for([&] { return times("link ended by the mailbox") == 3; }, 30))
        << station.read("emu.log");
    ASSERT_TRUE(shows("rcv/fec/sby")) << screen;
    t.keys("emu", "/link N1XYZ 1XYZ");
    ASSERT_TRUE(wait_for([&] { return times("N1XYZ de N0CALL QTC 0 GA+?") == 2; }, 60))
        << station.read("emu.log");
    sh(t.tmux + "send-keys -t t:mbx Tab");
    sh(t.tmux + "send-keys -t t:mbx d");
    // A bare turn-over is no command: the mailbox says so, hands the turn
    // back and has its offer wait behind; the next turn-over is no answer
    // to the offer.
    t.keys("emu", "/over");
    ASSERT_TRUE(aired("mbx: ?? ga+?")) << t.capture("mbx") << station.read("emu.log");
    t.keys("emu", "/over");
    ASSERT_TRUE(aired("afaf pp k1abc k1abc.=neng.ct w1xyz 78-w1xyz"))
        << t.capture("mbx") << station.read("emu.log");
    t.keys("emu", "/brk");
    t.keys("emu", "CFCF PP K1ABC K1ABC.=NENG.CT W1XYZ 78-W1XYZ 10");
    ASSERT_TRUE(aired("second party")) << station.read("emu.log");
    ::sleep(2);
    t.keys("emu", "/brk");
    t.keys("emu", "Nr 10 Filed GA+?");
    ASSERT_TRUE(aired("mbx: rfrf")) << station.read("emu.log");
    ASSERT_TRUE(shows("mbo/opn:n1xyz")) << screen; // N1XYZ's turn: this station receives
    t.keys("emu", "/end");
    ASSERT_TRUE(shows("rcv/fec/sby")) << screen;

    const int pid = t.child_pid("mbx");
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_TRUE(wait_for([&] { return station.read("exit_status") == "0\n"; }, 20));
    const std::string log = station.read("EVENTLOG.VRD");
    EXPECT_NE(log.find("N1XYZ FORWARDED 1"), std::string::npos) << log;
    EXPECT_NE(log.find("N1XYZ FORWARDED 3"), std::string::npos) << log;
    EXPECT_NE(log.find("FILED     2"), std::string::npos) << log;
    const std::string text = station.read("MESSAGES/2");
    EXPECT_NE(text.find("See you there"), std::string::npos) << text;
    EXPECT_NE(text.find("@N1XYZ.#NENG.CT"), std::string::npos) << text;
}

} // namespace
