// hfmbx-pk232 against pk232emu, callers using the help and mode commands:
// HELP before login without and with a HELP file, EXPERT ON and then a
// send without the confirmation question, V, RF refused to an ordinary
// caller, T inside and outside the alarm hours, LR after three logins,
// and RF sent once hfmbx-users (refused while the mailbox runs) has made
// the caller privileged.
#include "tests/support/pk232_station.h"
#include "tests/support/tmux.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <ctime>
#include <string>

namespace {

using namespace e2e;

// The emulator's log may show the "?" of a closing "+?" on a line of its
// own: answers are looked for up to their "+".

// A registered caller links up and is logged in by its answerback.
bool visit(pk232_station& s, const std::string& call) {
    s.emu("/link " + call + " " + call.substr(1));
    return s.saw(call + " de N0CALL Q", 60);
}

bool leave(pk232_station& s) {
    s.emu("LOGOUT+?");
    return s.saw("link ended by the mailbox") && s.standby();
}

TEST(help_pk232_e2e, help_expert_version_users_heard_and_the_forwarding_file) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    tmux_server t("hfmbx-help-" + std::to_string(::getpid()));
    pk232_station s(t, "help");
    s.users({{"W1XYZ", 0}, {"K1ABC", 0}, {"N1XYZ", 0}});
    s.dir.write("FORWARD.VRD", "W1ABC K1BBS\r\n");
    ASSERT_TRUE(s.start("N0CALL", "NCLL", "--speed 10") && s.ready()) << s.log();

    // Before login: no HELP file, then the operator writes one.
    s.emu("/link N0NEW NNEW");
    ASSERT_TRUE(s.saw("MBX: .Please Login+")) << s.log();
    s.emu("HELP+?");
    EXPECT_TRUE(s.saw("MBX: Help File Missing+")) << s.log();
    s.dir.write("HELP", "Caller help text\r\nSecond line\r\n");
    s.emu("H+?");
    EXPECT_TRUE(s.saw("Caller help text")) << s.log();
    EXPECT_TRUE(s.saw("Second line")) << s.log();
    EXPECT_TRUE(s.saw("...Please Login+")) << s.log();
    s.emu("/end");
    ASSERT_TRUE(s.standby());

    // EXPERT ON: the send command asks no confirmation; V; RF refused.
    ASSERT_TRUE(visit(s, "W1XYZ")) << s.log();
    s.emu("EXPERT ON+?");
    EXPECT_TRUE(s.saw("MBX: EXPERT Mode is On GA+")) << s.log();
    s.emu("SP K1ABC+?");
    EXPECT_TRUE(s.saw("SP K1ABC Send Subj/Msg+")) << s.log();
    s.emu("Subject");
    s.emu("Text");
    s.emu("NNNN+?");
    EXPECT_TRUE(s.saw("Nr 1 Filed")) << s.log();
    EXPECT_EQ(s.log().find("Yes/No"), std::string::npos) << s.log();
    s.emu("T+?"); // inside the alarm hours (by default always)
    EXPECT_TRUE(s.saw("MBX: Operator Alarm Sounded")) << s.log();
    EXPECT_TRUE(s.saw("GA+")) << s.log();
    s.emu("V+?");
    EXPECT_TRUE(s.saw("MBX: ORBE 2.09 hfmbx-pk232 for Linux")) << s.log();
    s.emu("RF+?");
    EXPECT_TRUE(s.saw("MBX: ??")) << s.log();
    EXPECT_TRUE(s.saw("GA+")) << s.log();
    EXPECT_EQ(s.log().find("Amtor Forwarding File"), std::string::npos) << s.log();
    ASSERT_TRUE(leave(s)) << s.log();

    // Three logins today; N0NEW never registered.
    ASSERT_TRUE(visit(s, "K1ABC")) << s.log();
    ASSERT_TRUE(leave(s)) << s.log();
    ASSERT_TRUE(visit(s, "N1XYZ")) << s.log();
    s.emu("LR+?");
    EXPECT_TRUE(s.saw("Users in the last 24 hours:")) << s.log();
    EXPECT_TRUE(s.saw("K1ABC   N1XYZ   W1XYZ")) << s.log();
    ASSERT_TRUE(leave(s)) << s.log();

    // The register tool leaves a running station alone.
    std::string out = s.users_tool("set N1XYZ PRIV");
    EXPECT_NE(out.find("status=4"), std::string::npos) << out;
    ASSERT_TRUE(s.stop());
    out = s.users_tool("set N1XYZ PRIV");
    EXPECT_NE(out.find("N1XYZ: PRIV"), std::string::npos) << out;
    EXPECT_NE(out.find("status=0"), std::string::npos) << out;
    // The alarm hours end at this hour (GMT): T finds nobody.
    const std::time_t now = std::time(nullptr);
    std::tm gmt{};
    gmtime_r(&now, &gmt);
    s.dir.write("ORBE.CNF",
                s.dir.read("ORBE.CNF") + "ALMOFF=" + std::to_string(gmt.tm_hour) + "\r\n");
    ASSERT_TRUE(s.start_mailbox() && s.ready()) << s.log();
    ASSERT_TRUE(visit(s, "N1XYZ")) << s.log();
    s.emu("T+?");
    EXPECT_TRUE(s.saw("MBX: Operator Not Available")) << s.log();
    s.emu("RF+?");
    EXPECT_TRUE(s.saw("Amtor Forwarding File:")) << s.log();
    EXPECT_TRUE(s.saw("W1ABC K1BBS")) << s.log();
    ASSERT_TRUE(leave(s)) << s.log();
    EXPECT_TRUE(s.stop());
}

} // namespace
