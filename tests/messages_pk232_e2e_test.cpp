// hfmbx-pk232 against pk232emu, callers using messages over the air: W1XYZ
// sends a private message to N1XYZ, another to K1ABC, a bulletin and a
// traffic message; N1XYZ is told QTC 1, lists and reads its message
// (delivered, READ in the event log), gets "Not Found " for K1ABC's and
// "Not Allowed " when it cancels one it did not send, lists the bulletin,
// answers the traffic message's accept question NO, then YES; W1XYZ
// cancels its own message and loses the link in the middle of the next,
// which is filed with the note.
#include "tests/support/pk232_station.h"
#include "tests/support/tmux.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace {

using namespace e2e;

// A registered caller links up and hears its report.
bool visit(pk232_station& s, const std::string& call, const std::string& report) {
    s.emu("/link " + call + " " + call.substr(1));
    return s.shows(lower(call) + " de n0call " + report, 60);
}

bool leave(pk232_station& s) {
    s.emu("LOGOUT+?");
    return s.shows("de n0call sk") && s.shows("rcv/fec/sby");
}

TEST(messages_pk232_e2e, messages_sent_listed_read_accepted_and_cancelled) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_EQ(pk232_missing(), "");

    tmux_server t("hfmbx-msgs-" + std::to_string(::getpid()));
    pk232_station s(t, "msgs");
    // Both callers are registered, so their answerbacks log them in.
    s.users({{"W1XYZ", 0}, {"N1XYZ", 0}});
    ASSERT_TRUE(s.start("N0CALL", "NCLL", "--speed 5", "EVENTLOG=1\r\n")) << s.log();

    ASSERT_TRUE(s.shows("rcv/fec/sby")) << s.shown; // the controller is set up
    ASSERT_TRUE(visit(s, "W1XYZ", "qru")) << s.shown << s.dir.read("emu.log");
    ASSERT_TRUE(s.sends("SP N1XYZ", 1, {"Lunch on Sunday", "Are you free at noon?"})) << s.shown;
    ASSERT_TRUE(s.sends("SP K1ABC", 2, {"Not for N1XYZ"})) << s.shown;
    ASSERT_TRUE(s.sends("SB ALL", 3, {"Club meeting"})) << s.shown;
    ASSERT_TRUE(
        s.sends("ST 06001", 4, {"NR 1 R W1XYZ 6 NEWINGTON CT", "HAPPY BIRTHDAY"}, "nts route/msg"))
        << s.shown;
    ASSERT_TRUE(leave(s)) << s.shown;

    ASSERT_TRUE(visit(s, "N1XYZ", "qtc 1")) << s.shown;
    ASSERT_TRUE(s.answered("L+?", "lunch on sunday")) << s.shown;
    EXPECT_EQ(s.shown.find("not for n1xyz"), std::string::npos) << s.shown;
    ASSERT_TRUE(s.answered("R 1+?", "are you free at noon?")) << s.shown;
    ASSERT_TRUE(s.shows("nnnn")) << s.shown;
    ASSERT_TRUE(s.answered("R 2+?", "not found")) << s.shown;
    ASSERT_TRUE(s.answered("CANCEL 1+?", "not allowed")) << s.shown;
    ASSERT_TRUE(s.answered("LB+?", "club meeting")) << s.shown;
    // Traffic read by another than its sender: NO leaves it, YES accepts it.
    ASSERT_TRUE(s.answered("R 4+?", "accept (yes, no, cancel)+?")) << s.shown;
    s.emu("NO+?");
    ASSERT_TRUE(s.answered("R 4+?", "happy birthday")) << s.shown;
    ASSERT_TRUE(s.answered("YES+?", "nts msg nr 4 accepted by n1xyz ga+?")) << s.shown;
    ASSERT_TRUE(leave(s)) << s.shown;
    EXPECT_TRUE(wait_for(
        [&] { return s.dir.read("EVENTLOG.VRD").find("N1XYZ READ      1") != std::string::npos; },
        10))
        << s.dir.read("EVENTLOG.VRD");

    ASSERT_TRUE(visit(s, "W1XYZ", "qru")) << s.shown;
    ASSERT_TRUE(s.answered("CANCEL 1+?", "msg cancelled")) << s.shown;
    // The link lost in the middle of a private message: it is filed with a note.
    ASSERT_TRUE(s.answered("SP N1XYZ+?", "yes/no+?")) << s.shown;
    ASSERT_TRUE(s.answered("YES+?", "msg nr 5 send subj/msg+?")) << s.shown;
    s.emu("Half a message");
    s.emu("and then the band closed");
    ASSERT_TRUE(s.shows("and then the band closed")) << s.shown;
    s.emu("/end");
    ASSERT_TRUE(s.shows("rcv/fec/sby")) << s.shown;
    EXPECT_TRUE(wait_for(
        [&] {
            return s.dir.read("MESSAGES/5").find("Link lost while receiving this message") !=
                   std::string::npos;
        },
        10))
        << s.dir.read("MESSAGES/5");

    ASSERT_TRUE(s.terminate());
    EXPECT_TRUE(s.exited());
    const std::string log = s.dir.read("EVENTLOG.VRD");
    EXPECT_NE(log.find("W1XYZ FILED     1"), std::string::npos) << log;
    EXPECT_NE(log.find("W1XYZ CANCELLED 1"), std::string::npos) << log;
    EXPECT_NE(log.find("N1XYZ READ      4"), std::string::npos) << log;
    EXPECT_NE(log.find("N1XYZ ACCEPTED  4"), std::string::npos) << log;
    EXPECT_NE(log.find("W1XYZ FILED     5"), std::string::npos) << log;
}

} // namespace
