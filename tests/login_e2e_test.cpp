// Callers meeting the mailbox end to end: hfmbx-pk232 against pk232emu in
// tmux, the emulator playing the calling station. A registered caller is
// logged in by its answerback, an unknown one confirms its call and is
// registered, a barred one gets not a word and loses the link, and a
// silent one gets the sign-on and, three minutes after the link came up,
// the time-out.
#include "session/user_rec.h"
#include "tests/support/pk232_station.h"
#include "tests/support/tmux.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace {

using namespace e2e;

// A station of its own tmux server, started with the emulator's `options`;
// true once the mailbox is set up and in standby.
bool start(pk232_station& s, const std::string& options) {
    return s.start("N0CALL", "NCLL", "--speed 10 " + options, "SIGNON=Welcome\r\n") && s.ready();
}

TEST(login_e2e, callers_meet_the_mailbox_over_the_pk232) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_EQ(pk232_missing(), "");

    // The silent caller's station runs beside the others: its time-out
    // takes three minutes of the mailbox's own clock.
    tmux_server quiet_tmux("login-quiet-" + std::to_string(::getpid()));
    pk232_station quiet(quiet_tmux, "quiet");
    ASSERT_TRUE(start(quiet, "--aab off")) << quiet.log();
    quiet.emu("/link W1XYZ WXYZ");
    EXPECT_TRUE(quiet.saw("MBX: de N0CALL ORBE 2.09 Standby", 30)) << quiet.log();
    EXPECT_TRUE(quiet.saw("<WRU>", 10)) << quiet.log();
    // 3 seconds settling and 10 idle seconds without an answer.
    EXPECT_TRUE(quiet.saw("MBX: .Please Login+?", 40)) << quiet.log();

    tmux_server login_tmux("login-" + std::to_string(::getpid()));
    pk232_station s(login_tmux, "login");
    s.users({{"W1XYZ", 0}, {"N0BAR", UF_BARRED}});
    ASSERT_TRUE(start(s, "")) << s.log();

    // A registered caller: greeting, who-are-you, its answerback, the
    // report, logout and the end of the link.
    s.emu("/link W1XYZ WXYZ");
    EXPECT_TRUE(s.saw("MBX: de N0CALL ORBE 2.09 Standby", 30)) << s.log();
    EXPECT_TRUE(s.saw("<WRU>", 10)) << s.log();
    EXPECT_TRUE(s.saw("MBX: W1XYZ de N0CALL QRU GA+?", 30)) << s.log();
    s.emu("LOGOUT+?");
    EXPECT_TRUE(s.saw("MBX: W1XYZ de N0CALL SK", 30)) << s.log();
    EXPECT_TRUE(s.saw("link ended by the mailbox", 10)) << s.log();
    ASSERT_TRUE(s.standby());

    // An unknown caller: its answerback finds nobody; it logs in, confirms
    // its call and is registered.
    s.emu("/link N0NEW NNEW");
    EXPECT_TRUE(s.saw("<WRU>", 30)) << s.log();
    EXPECT_TRUE(s.saw("MBX: .Please Login+?", 30)) << s.log();
    s.emu("LOGIN N0NEW+?");
    EXPECT_TRUE(s.saw("MBX: Please Confirm Your Call 'N0NEW' - Yes/No+?", 30)) << s.log();
    s.emu("YES+?");
    EXPECT_TRUE(s.saw("MBX: N0NEW de N0CALL QRU GA+?", 30)) << s.log();
    EXPECT_NE(s.dir.read("USERS.VRD").find("N0NEW"), std::string::npos);
    s.emu("LOGOUT+?");
    EXPECT_TRUE(s.saw("link ended by the mailbox", 30)) << s.log();
    ASSERT_TRUE(s.standby());

    // A barred caller: not a word after the who-are-you; the mailbox drops
    // the link.
    s.emu("/link N0BAR NBAR");
    EXPECT_TRUE(s.saw("<WRU>", 30)) << s.log();
    EXPECT_TRUE(s.saw("AMTOR standby (AM)", 30)) << s.log();
    std::string since_wru = s.log();
    since_wru = since_wru.substr(since_wru.rfind("<WRU>") + 5);
    EXPECT_EQ(since_wru.find("MBX:"), std::string::npos) << since_wru;

    // The silent caller: three minutes after the link came up.
    EXPECT_TRUE(quiet.saw("MBX: de N0CALL Timeout SK", 240)) << quiet.log();
    EXPECT_TRUE(quiet.saw("link ended by the mailbox", 10)) << quiet.log();
    EXPECT_TRUE(quiet.standby());
}

} // namespace
