// hfmbx-pk232 against pk232emu, the emulator's remote station playing a
// neighbouring mailbox (N1XYZ, a forwarding partner): it forwards a message
// to N0CALL (AFAF, CFCF, the text, the filing reply), hands the link over
// with RFRF, and N0CALL forwards W1XYZ's message for K1ABC to it and ends
// the link with QRU SK once N1XYZ has filed it. Then the operator starts a
// pass with Tab D while N1XYZ is linked, which ends in RFRF.

#include "session/user_rec.h"
#include "tests/support/pk232_station.h"
#include "tests/support/tmux.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace e2e;

// A program that stops for a while, as on a loaded machine: stopped now,
// continued `seconds` later.
struct stall {
    int pid;
    std::thread resume;
    stall(int process, int seconds) : pid(process) {
        if (pid > 1) ::kill(pid, SIGSTOP);
        resume = std::thread([this, seconds] {
            std::this_thread::sleep_for(std::chrono::seconds(seconds));
            if (pid > 1) ::kill(pid, SIGCONT);
        });
    }
    ~stall() { resume.join(); }
};

TEST(afwd_pk232_e2e, a_partner_forwards_and_is_forwarded_to) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_EQ(pk232_missing(), "");

    tmux_server t("hfmbx-afwd-" + std::to_string(::getpid()));
    pk232_station s(t, "afwd");
    s.users({{"W1XYZ", 0}, {"N1XYZ", UF_BBS}});
    s.dir.write("FORWARD.VRD", "#NENG.CT N1XYZ\r\n");
    ASSERT_TRUE(s.start("N0CALL", "NCLL", "--speed 5", "EVENTLOG=1\r\n")) << s.log();

    ASSERT_TRUE(s.shows("rcv/fec/sby")) << s.shown;
    // W1XYZ leaves a message for K1ABC, which N1XYZ routes.
    s.emu("/link W1XYZ 1XYZ");
    ASSERT_TRUE(s.shows("w1xyz de n0call qru", 60)) << s.shown;
    ASSERT_TRUE(s.sends("SP K1ABC AT K1ABC.#NENG.CT BID 77-W1XYZ", 1, {"Antenna party"}))
        << s.shown;
    s.emu("LOGOUT+?");
    ASSERT_TRUE(s.shows("de n0call sk") && s.shows("rcv/fec/sby")) << s.shown;

    // N1XYZ calls and forwards first.
    s.emu("/link N1XYZ 1XYZ");
    ASSERT_TRUE(s.shows("n1xyz de n0call", 60)) << s.shown;
    ASSERT_TRUE(s.answered("AFAF PP W2AAA N0CALL N1XYZ 55-N1XYZ+?",
                           "cfcf pp w2aaa n0call n1xyz 55-n1xyz 2"))
        << s.shown;
    s.emu("/brk");
    s.emu("Field day");
    s.emu("R:261213/0500Z 55@N1XYZ.#NENG.CT");
    s.emu("See you there");
    ASSERT_TRUE(s.answered("NNNN+?", "nr 2 filed")) << s.shown;

    // Its pass is over: N0CALL's turn. The mailbox's controller reports
    // the turn once a second; at real air speed QRU alone takes longer.
    ASSERT_TRUE(s.aired("nr 2 filed")) << s.log();
    ::sleep(3);
    s.emu("QRU");
    s.emu("RFRF");
    ASSERT_TRUE(s.aired("afaf pp k1abc k1abc.=neng.ct w1xyz 77-w1xyz")) << s.screen() << s.log();
    s.emu("/brk");
    s.emu("CFCF PP K1ABC K1ABC.=NENG.CT W1XYZ 77-W1XYZ 9");
    ASSERT_TRUE(s.aired("antenna party")) << s.log();
    ASSERT_TRUE(s.aired("nnnn")) << s.log();
    s.emu("/brk");
    s.emu("Nr 9 Filed GA+?");
    ASSERT_TRUE(s.aired("qru sk")) << s.log();
    ASSERT_TRUE(s.shows("rcv/fec/sby")) << s.shown;

    // The operator starts a pass (Tab D) while N1XYZ is linked; once N1XYZ
    // hands the turn over, N0CALL offers W1XYZ's next message and hands
    // the link over with RFRF when it is filed.
    s.emu("/link W1XYZ 1XYZ");
    ASSERT_TRUE(s.shows("w1xyz de n0call qru", 60)) << s.shown;
    ASSERT_TRUE(s.sends("SP K1ABC AT K1ABC.#NENG.CT BID 78-W1XYZ", 3, {"Second party"})) << s.shown;
    s.emu("LOGOUT+?");
    ASSERT_TRUE(wait_for([&] { return s.count("link ended by the mailbox") == 3; }, 30)) << s.log();
    ASSERT_TRUE(s.shows("rcv/fec/sby")) << s.shown;
    const int mailbox = t.child_pid("mbx-" + s.name);
    ASSERT_GT(mailbox, 1);
    s.emu("/link N1XYZ 1XYZ");
    ASSERT_TRUE(wait_for([&] { return s.count("N1XYZ de N0CALL QTC 0 GA+?") == 2; }, 60))
        << s.log();
    // The keys and the partner's turn-over reach the mailbox by two paths,
    // and on a loaded machine both wait for it at once (here: the mailbox
    // is held for two seconds). A D taken while the mailbox holds the turn,
    // or counts it as its own until the controller's next report, starts
    // the pass at once. So the pass is asked for only once the status line
    // says N1XYZ holds the turn, and the turn-over is sent only once the
    // menu has closed on D (the request taken).
    const stall held(mailbox, 2);
    ASSERT_TRUE(wait_for([&] { return s.link_status().substr(0, 8) == "RCV/ARQ/"; }, 20))
        << s.screen();
    s.key("Tab");
    ASSERT_TRUE(s.on_screen(" Selection:", 10)) << s.screen();
    s.key("d");
    ASSERT_TRUE(wait_for([&] { return s.screen().find(" Selection:") == std::string::npos; }, 10))
        << s.screen();
    // A bare turn-over is no command: the mailbox says so, hands the turn
    // back and has its offer wait behind; the next turn-over is no answer
    // to the offer.
    s.emu("/over");
    ASSERT_TRUE(s.aired("mbx: ?? ga+?")) << s.screen() << s.log();
    s.emu("/over");
    ASSERT_TRUE(s.aired("afaf pp k1abc k1abc.=neng.ct w1xyz 78-w1xyz")) << s.screen() << s.log();
    s.emu("/brk");
    s.emu("CFCF PP K1ABC K1ABC.=NENG.CT W1XYZ 78-W1XYZ 10");
    ASSERT_TRUE(s.aired("second party")) << s.log();
    ::sleep(2);
    s.emu("/brk");
    s.emu("Nr 10 Filed GA+?");
    ASSERT_TRUE(s.aired("mbx: rfrf")) << s.log();
    ASSERT_TRUE(s.shows("mbo/opn:n1xyz")) << s.shown; // N1XYZ's turn: this station receives
    s.emu("/end");
    ASSERT_TRUE(s.shows("rcv/fec/sby")) << s.shown;

    ASSERT_TRUE(s.terminate());
    EXPECT_TRUE(s.exited());
    const std::string log = s.dir.read("EVENTLOG.VRD");
    EXPECT_NE(log.find("N1XYZ FORWARDED 1"), std::string::npos) << log;
    EXPECT_NE(log.find("N1XYZ FORWARDED 3"), std::string::npos) << log;
    EXPECT_NE(log.find("FILED     2"), std::string::npos) << log;
    const std::string text = s.dir.read("MESSAGES/2");
    EXPECT_NE(text.find("See you there"), std::string::npos) << text;
    EXPECT_NE(text.find("@N1XYZ.#NENG.CT"), std::string::npos) << text;
}

} // namespace
