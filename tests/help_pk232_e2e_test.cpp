// hfmbx-pk232 against pk232emu, callers using the help and mode commands:
// HELP before login without and with a HELP file, EXPERT ON and then a
// send without the confirmation question, V, RF refused to an ordinary
// caller, T inside and outside the alarm hours, LR after three logins,
// and RF sent once hfmbx-users (refused while the mailbox runs) has made
// the caller privileged.
#include "tests/support/pk232_station.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/tmux.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <ctime>
#include <string>

namespace {

using namespace e2e;

struct help_run {
    scratch_dir dir;
    tmux_server t{"hfmbx-help-" + std::to_string(::getpid())};
    size_t seen = 0; // how far the emulator's log has been read
    const std::string bin = HFMBX_BINARY_DIR;

    std::string log() const { return dir.read("emu.log"); }
    // The emulator's log shows `text` after what was seen so far (it may
    // show the "?" of a closing "+?" on a line of its own).
    bool expect(const std::string& text, int seconds = 30) {
        size_t at = std::string::npos;
        bool ok =
            wait_for([&] { return (at = log().find(text, seen)) != std::string::npos; }, seconds);
        if (ok) seen = at + text.size();
        return ok;
    }
    // What the log holds after what was seen so far.
    std::string since() const { return log().substr(std::min(seen, log().size())); }
    void remote(const std::string& line) { t.keys("emu", line); }
    bool standby() {
        return wait_for([&] { return t.capture("mbx").find("RCV/FEC/SBY") != std::string::npos; },
                        30);
    }
    bool start_mailbox() {
        dir.write("exit_status", "");
        if (!t.window("mbx", dir.path(),
                      "env LANG=C.UTF-8 LSAN_OPTIONS=detect_leaks=0 " + bin +
                          "/hfmbx-pk232; echo $? > exit_status"))
            return false;
        bool up = standby();
        ::usleep(500 * 1000);
        seen = log().size();
        return up;
    }
    bool stop_mailbox() {
        const int pid = t.child_pid("mbx");
        return pid > 0 && ::kill(pid, SIGTERM) == 0 &&
               wait_for([&] { return dir.read("exit_status") == "0\n"; }, 20);
    }
    std::string users_tool(const std::string& args) const {
        return sh(bin + "/tools/users/hfmbx-users -d " + quoted(dir.path()) + " " + args +
                  " 2>&1; echo \"status=$?\"");
    }
    // A registered caller links up and is logged in by its answerback.
    bool visit(const std::string& call) {
        remote("/link " + call + " " + call.substr(1));
        return expect(call + " de N0CALL Q", 60);
    }
    bool leave() {
        remote("LOGOUT+?");
        return expect("link ended by the mailbox") && standby();
    }
};

TEST(help_pk232_e2e, help_expert_version_users_heard_and_the_forwarding_file) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    help_run s;
    s.dir.write("USERS.VRD", register_of({{"W1XYZ", 0}, {"K1ABC", 0}, {"N1XYZ", 0}}));
    s.dir.write("FORWARD.VRD", "W1ABC K1BBS\r\n");
    ASSERT_TRUE(s.t.window("emu", s.dir.path(),
                           s.bin + "/tools/pk232emu/pk232emu --path-file dev --speed 10 > emu.log "
                                   "2>&1"));
    ASSERT_TRUE(wait_for([&] { return s.dir.exists("dev"); }, 10));
    std::string dev = s.dir.read("dev");
    dev.erase(dev.find_last_not_of("\n") + 1);
    s.dir.write("ORBE.CNF", "MYCALL=N0CALL\r\nMYSELCAL=NCLL\r\nAMTPORT=1\r\nAMTDEV=" + dev +
                                "\r\nAMTORTIMEOUT=0\r\nALOG=NONE\r\n");
    ASSERT_TRUE(s.start_mailbox()) << s.log();

    // Before login: no HELP file, then the operator writes one.
    s.remote("/link N0NEW NNEW");
    ASSERT_TRUE(s.expect("MBX: .Please Login+")) << s.log();
    s.remote("HELP+?");
    EXPECT_TRUE(s.expect("MBX: Help File Missing+")) << s.log();
    s.dir.write("HELP", "Caller help text\r\nSecond line\r\n");
    s.remote("H+?");
    EXPECT_TRUE(s.expect("Caller help text")) << s.log();
    EXPECT_TRUE(s.expect("Second line")) << s.log();
    EXPECT_TRUE(s.expect("...Please Login+")) << s.log();
    s.remote("/end");
    ASSERT_TRUE(s.standby());

    // EXPERT ON: the send command asks no confirmation; V; RF refused.
    ASSERT_TRUE(s.visit("W1XYZ")) << s.log();
    s.remote("EXPERT ON+?");
    EXPECT_TRUE(s.expect("MBX: EXPERT Mode is On GA+")) << s.log();
    s.remote("SP K1ABC+?");
    EXPECT_TRUE(s.expect("SP K1ABC Send Subj/Msg+")) << s.log();
    s.remote("Subject");
    s.remote("Text");
    s.remote("NNNN+?");
    EXPECT_TRUE(s.expect("Nr 1 Filed")) << s.log();
    EXPECT_EQ(s.log().find("Yes/No"), std::string::npos) << s.log();
    s.remote("T+?"); // inside the alarm hours (by default always)
    EXPECT_TRUE(s.expect("MBX: Operator Alarm Sounded")) << s.log();
    EXPECT_TRUE(s.expect("GA+")) << s.log();
    s.remote("V+?");
    EXPECT_TRUE(s.expect("MBX: ORBE 2.09 hfmbx-pk232 for Linux")) << s.log();
    s.remote("RF+?");
    EXPECT_TRUE(s.expect("MBX: ??")) << s.log();
    EXPECT_TRUE(s.expect("GA+")) << s.log();
    EXPECT_EQ(s.log().find("Amtor Forwarding File"), std::string::npos) << s.log();
    ASSERT_TRUE(s.leave()) << s.log();

    // Three logins today; N0NEW never registered.
    ASSERT_TRUE(s.visit("K1ABC")) << s.log();
    ASSERT_TRUE(s.leave()) << s.log();
    ASSERT_TRUE(s.visit("N1XYZ")) << s.log();
    s.remote("LR+?");
    EXPECT_TRUE(s.expect("Users in the last 24 hours:")) << s.log();
    EXPECT_TRUE(s.expect("K1ABC   N1XYZ   W1XYZ")) << s.log();
    ASSERT_TRUE(s.leave()) << s.log();

    // The register tool leaves a running station alone.
    std::string out = s.users_tool("set N1XYZ PRIV");
    EXPECT_NE(out.find("status=4"), std::string::npos) << out;
    ASSERT_TRUE(s.stop_mailbox());
    out = s.users_tool("set N1XYZ PRIV");
    EXPECT_NE(out.find("N1XYZ: PRIV"), std::string::npos) << out;
    EXPECT_NE(out.find("status=0"), std::string::npos) << out;
    // The alarm hours end at this hour (GMT): T finds nobody.
    const std::time_t now = std::time(nullptr);
    std::tm gmt{};
    gmtime_r(&now, &gmt);
    s.dir.write("ORBE.CNF",
                s.dir.read("ORBE.CNF") + "ALMOFF=" + std::to_string(gmt.tm_hour) + "\r\n");
    ASSERT_TRUE(s.start_mailbox()) << s.log();
    ASSERT_TRUE(s.visit("N1XYZ")) << s.log();
    s.remote("T+?");
    EXPECT_TRUE(s.expect("MBX: Operator Not Available")) << s.log();
    s.remote("RF+?");
    EXPECT_TRUE(s.expect("Amtor Forwarding File:")) << s.log();
    EXPECT_TRUE(s.expect("W1ABC K1BBS")) << s.log();
    ASSERT_TRUE(s.leave()) << s.log();
    EXPECT_TRUE(s.stop_mailbox());
}

} // namespace
