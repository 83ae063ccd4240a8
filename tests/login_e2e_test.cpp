// Callers meeting the mailbox end to end: hfmbx-pk232 against pk232emu in
// tmux, the emulator playing the calling station. A registered caller is
// logged in by its answerback, an unknown one confirms its call and is
// registered, a barred one gets not a word and loses the link, and a
// silent one gets the sign-on and, three minutes after the link came up,
// the time-out.
#include "session/user_rec.h"
#include "tests/support/pk232_station.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/tmux.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>

namespace {

using namespace e2e;

// One station directory with its emulator and mailbox in two windows of a
// tmux server of their own.
struct station_run {
    scratch_dir& dir;
    tmux_server t;
    size_t seen = 0; // how far the emulator's log has been read

    station_run(scratch_dir& d, const std::string& name)
        : dir(d), t(name + "-" + std::to_string(::getpid())) {}

    std::string log() const { return dir.read("emu.log"); }

    // The emulator's log shows `text` after what was seen so far.
    bool expect(const std::string& text, int seconds) {
        size_t at = std::string::npos;
        bool ok =
            wait_for([&] { return (at = log().find(text, seen)) != std::string::npos; }, seconds);
        if (ok) seen = at + text.size();
        return ok;
    }

    // The emulator's log between what was seen and the next `text`.
    std::string until(const std::string& text) const {
        std::string l = log();
        size_t at = l.find(text, seen);
        return l.substr(seen, at == std::string::npos ? std::string::npos : at - seen);
    }

    void remote(const std::string& line) { t.keys("emu", line); }

    // The mailbox has seen the link go (its status line shows FEC standby).
    bool link_gone() {
        return wait_for([&] { return t.capture("mbx").find("RCV/FEC/SBY") != std::string::npos; },
                        30);
    }

    // Starts both programs; true once the mailbox is set up and in standby.
    bool start(const std::string& emu_options) {
        const std::string bin = HFMBX_BINARY_DIR;
        const std::string emu = bin + "/tools/pk232emu/pk232emu";
        if (!t.window("emu", dir.path(),
                      emu + " --path-file dev --speed 10 " + emu_options + " > emu.log 2>&1"))
            return false;
        if (!wait_for([&] { return dir.exists("dev"); }, 10)) return false;
        std::string dev = dir.read("dev");
        dev.erase(dev.find_last_not_of("\n") + 1);
        dir.write("ORBE.CNF", "MYCALL=N0CALL\r\nMYSELCAL=NCLL\r\nAMTPORT=1\r\nAMTDEV=" + dev +
                                  "\r\nAMTORTIMEOUT=0\r\nALOG=NONE\r\nSIGNON=Welcome\r\n");
        if (!t.window("mbx", dir.path(),
                      "env LANG=C.UTF-8 LSAN_OPTIONS=detect_leaks=0 " + bin + "/hfmbx-pk232"))
            return false;
        // Set up once the status line shows FEC standby.
        bool up =
            wait_for([&] { return t.capture("mbx").find("RCV/FEC/SBY") != std::string::npos; }, 30);
        ::usleep(500 * 1000);
        seen = log().size();
        return up;
    }
};

TEST(login_e2e, callers_meet_the_mailbox_over_the_pk232) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    const std::string bin = HFMBX_BINARY_DIR;
    ASSERT_EQ(::access((bin + "/hfmbx-pk232").c_str(), X_OK), 0);
    ASSERT_EQ(::access((bin + "/tools/pk232emu/pk232emu").c_str(), X_OK), 0);

    // The silent caller's station runs beside the others: its time-out
    // takes three minutes of the mailbox's own clock.
    scratch_dir quiet_dir;
    station_run quiet(quiet_dir, "login-quiet");
    ASSERT_TRUE(quiet.start("--aab off")) << quiet.log();
    quiet.remote("/link W1XYZ WXYZ");
    EXPECT_TRUE(quiet.expect("MBX: de N0CALL ORBE 2.09 Standby", 30)) << quiet.log();
    EXPECT_TRUE(quiet.expect("<WRU>", 10)) << quiet.log();
    // 3 seconds settling and 10 idle seconds without an answer.
    EXPECT_TRUE(quiet.expect("MBX: .Please Login+?", 40)) << quiet.log();

    scratch_dir dir;
    dir.write("USERS.VRD", register_of({{"W1XYZ", 0}, {"N0BAR", UF_BARRED}}));
    station_run s(dir, "login");
    ASSERT_TRUE(s.start("")) << s.log();

    // A registered caller: greeting, who-are-you, its answerback, the
    // report, logout and the end of the link.
    s.remote("/link W1XYZ WXYZ");
    EXPECT_TRUE(s.expect("MBX: de N0CALL ORBE 2.09 Standby", 30)) << s.log();
    EXPECT_TRUE(s.expect("<WRU>", 10)) << s.log();
    EXPECT_TRUE(s.expect("MBX: W1XYZ de N0CALL QRU GA+?", 30)) << s.log();
    s.remote("LOGOUT+?");
    EXPECT_TRUE(s.expect("MBX: W1XYZ de N0CALL SK", 30)) << s.log();
    EXPECT_TRUE(s.expect("link ended by the mailbox", 10)) << s.log();
    ASSERT_TRUE(s.link_gone());

    // An unknown caller: its answerback finds nobody; it logs in, confirms
    // its call and is registered.
    s.remote("/link N0NEW NNEW");
    EXPECT_TRUE(s.expect("<WRU>", 30)) << s.log();
    EXPECT_TRUE(s.expect("MBX: .Please Login+?", 30)) << s.log();
    s.remote("LOGIN N0NEW+?");
    EXPECT_TRUE(s.expect("MBX: Please Confirm Your Call 'N0NEW' - Yes/No+?", 30)) << s.log();
    s.remote("YES+?");
    EXPECT_TRUE(s.expect("MBX: N0NEW de N0CALL QRU GA+?", 30)) << s.log();
    EXPECT_NE(dir.read("USERS.VRD").find("N0NEW"), std::string::npos);
    s.remote("LOGOUT+?");
    EXPECT_TRUE(s.expect("link ended by the mailbox", 30)) << s.log();
    ASSERT_TRUE(s.link_gone());

    // A barred caller: not a word after the who-are-you; the mailbox drops
    // the link.
    s.remote("/link N0BAR NBAR");
    EXPECT_TRUE(s.expect("<WRU>", 30)) << s.log();
    EXPECT_TRUE(s.expect("AMTOR standby (AM)", 30)) << s.log();
    std::string since_wru = s.log();
    since_wru = since_wru.substr(since_wru.rfind("<WRU>") + 5);
    EXPECT_EQ(since_wru.find("MBX:"), std::string::npos) << since_wru;

    // The silent caller: three minutes after the link came up.
    EXPECT_TRUE(quiet.expect("MBX: de N0CALL Timeout SK", 240)) << quiet.log();
    EXPECT_TRUE(quiet.expect("link ended by the mailbox", 10)) << quiet.log();
    EXPECT_TRUE(quiet.link_gone());
}

} // namespace
