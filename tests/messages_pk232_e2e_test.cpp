// hfmbx-pk232 against pk232emu, callers using messages over the air: W1XYZ
// sends a private message to N1XYZ, another to K1ABC, a bulletin and a
// traffic message; N1XYZ is told QTC 1, lists and reads its message
// (delivered, READ in the event log), gets "Not Found " for K1ABC's and
// "Not Allowed " when it cancels one it did not send, lists the bulletin,
// answers the traffic message's accept question NO, then YES; W1XYZ
// cancels its own message and loses the link in the middle of the next,
// which is filed with the note.
#include "tests/support/pk232_station.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/tmux.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <string>

namespace {

using namespace e2e;

TEST(messages_pk232_e2e, messages_sent_listed_read_accepted_and_cancelled) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    const std::string bin = HFMBX_BINARY_DIR;
    const std::string mbx = bin + "/hfmbx-pk232", emu = bin + "/tools/pk232emu/pk232emu";
    ASSERT_EQ(::access(mbx.c_str(), X_OK), 0);
    ASSERT_EQ(::access(emu.c_str(), X_OK), 0);

    scratch_dir station;
    // Both callers are registered, so their answerbacks log them in.
    station.write("USERS.VRD", register_of({{"W1XYZ", 0}, {"N1XYZ", 0}}));
    tmux_server t("hfmbx-msgs-" + std::to_string(::getpid()));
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
    // Waits until the mailbox's channel window shows `text` (small letters).
    auto shows = [&](const std::string& text, int seconds = 30) {
        return wait_for(
            [&] { return lower(screen = t.capture("mbx")).find(text) != std::string::npos; },
            seconds);
    };
    // One line from the caller and the answer it waits for.
    auto say = [&](const std::string& line, const std::string& answer) {
        t.keys("emu", line);
        return shows(answer);
    };
    auto visit = [&](const std::string& call, const std::string& report) {
        t.keys("emu", "/link " + call + " " + call.substr(1));
        return shows(lower(call) + " de n0call " + report, 60);
    };
    auto leave = [&] {
        t.keys("emu", "LOGOUT+?");
        return shows("de n0call sk") && shows("rcv/fec/sby");
    };

    ASSERT_TRUE(shows("rcv/fec/sby")) << screen; // the controller is set up
    ASSERT_TRUE(visit("W1XYZ", "qru")) << screen << station.read("emu.log");
    ASSERT_TRUE(say("SP N1XYZ+?", "yes/no+?")) << screen;
    ASSERT_TRUE(say("YES+?", "msg nr 1 send subj/msg+?")) << screen;
    t.keys("emu", "Lunch on Sunday");
    t.keys("emu", "Are you free at noon?");
    ASSERT_TRUE(say("NNNN+?", "nr 1 filed")) << screen;
    ASSERT_TRUE(say("SP K1ABC+?", "yes/no+?")) << screen;
    ASSERT_TRUE(say("YES+?", "msg nr 2 send subj/msg+?")) << screen;
    t.keys("emu", "Not for N1XYZ");
    ASSERT_TRUE(say("NNNN+?", "nr 2 filed")) << screen;
    ASSERT_TRUE(say("SB ALL+?", "yes/no+?")) << screen;
    ASSERT_TRUE(say("YES+?", "msg nr 3 send subj/msg+?")) << screen;
    t.keys("emu", "Club meeting");
    ASSERT_TRUE(say("NNNN+?", "nr 3 filed")) << screen;
    ASSERT_TRUE(say("ST 06001+?", "yes/no+?")) << screen;
    ASSERT_TRUE(say("YES+?", "msg nr 4 send nts route/msg+?")) << screen;
    t.keys("emu", "NR 1 R W1XYZ 6 NEWINGTON CT");
    t.keys("emu", "HAPPY BIRTHDAY");
    ASSERT_TRUE(say("NNNN+?", "nr 4 filed")) << screen;
    ASSERT_TRUE(leave()) << screen;

    ASSERT_TRUE(visit("N1XYZ", "qtc 1")) << screen;
    ASSERT_TRUE(say("L+?", "lunch on sunday")) << screen;
    EXPECT_EQ(screen.find("not for n1xyz"), std::string::npos) << screen;
    ASSERT_TRUE(say("R 1+?", "are you free at noon?")) << screen;
    ASSERT_TRUE(shows("nnnn")) << screen;
    ASSERT_TRUE(say("R 2+?", "not found")) << screen;
    ASSERT_TRUE(say("CANCEL 1+?", "not allowed")) << screen;
    ASSERT_TRUE(say("LB+?", "club meeting")) << screen;
    // Traffic read by another than its sender: NO leaves it, YES accepts it.
    ASSERT_TRUE(say("R 4+?", "accept (yes, no, cancel)+?")) << screen;
    t.keys("emu", "NO+?");
    ASSERT_TRUE(say("R 4+?", "happy birthday")) << screen;
    ASSERT_TRUE(say("YES+?", "nts msg nr 4 accepted by n1xyz ga+?")) << screen;
    ASSERT_TRUE(leave()) << screen;
    EXPECT_TRUE(wait_for(
        [&] { return station.read("EVENTLOG.VRD").find("N1XYZ READ      1") != std::string::npos; },
        10))
        << station.read("EVENTLOG.VRD");

    ASSERT_TRUE(visit("W1XYZ", "qru")) << screen;
    ASSERT_TRUE(say("CANCEL 1+?", "msg cancelled")) << screen;
    // The link lost in the middle of a private message: it is filed with a note.
    ASSERT_TRUE(say("SP N1XYZ+?", "yes/no+?")) << screen;
    ASSERT_TRUE(say("YES+?", "msg nr 5 send subj/msg+?")) << screen;
    t.keys("emu", "Half a message");
    t.keys("emu", "and then the band closed");
    ASSERT_TRUE(shows("and then the band closed")) << screen;
    t.keys("emu", "/end");
    ASSERT_TRUE(shows("rcv/fec/sby")) << screen;
    EXPECT_TRUE(wait_for(
        [&] {
            return station.read("MESSAGES/5").find("Link lost while receiving this message") !=
                   std::string::npos;
        },
        10))
        << station.read("MESSAGES/5");

    const int pid = t.child_pid("mbx");
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_TRUE(wait_for([&] { return station.read("exit_status") == "0\n"; }, 20));
    const std::string log = station.read("EVENTLOG.VRD");
    EXPECT_NE(log.find("W1XYZ FILED     1"), std::string::npos) << log;
    EXPECT_NE(log.find("W1XYZ CANCELLED 1"), std::string::npos) << log;
    EXPECT_NE(log.find("N1XYZ READ      4"), std::string::npos) << log;
    EXPECT_NE(log.find("N1XYZ ACCEPTED  4"), std::string::npos) << log;
    EXPECT_NE(log.find("W1XYZ FILED     5"), std::string::npos) << log;
}

} // namespace
