// Who is on the link, end to end: hfmbx-pk232 against pk232emu in tmux.
// A station that never says who it is, linking after a registered user's
// session, gets nothing of that user when the operator asks for forwarding;
// in the message-center personality a message to a seven-character call
// reaches that caller and not the one whose call it begins with.
#include "tests/support/pk232_station.h"
#include "tests/support/tmux.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace {

using namespace e2e;

bool start(pk232_station& s, const std::string& config = "") {
    return s.start("N0CALL", "NCLL", "--speed 10", "SIGNON=Welcome\r\n" + config) && s.ready();
}

TEST(identity_e2e, a_silent_station_after_a_user_gets_nothing_of_that_user) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_EQ(pk232_missing(), "");
    tmux_server t("ident-" + std::to_string(::getpid()));
    pk232_station s(t, "ident");
    s.users({{"W1XYZ", 0}});
    ASSERT_TRUE(start(s)) << s.log();

    s.emu("/link W1XYZ WXYZ");
    ASSERT_TRUE(s.saw("MBX: W1XYZ de N0CALL QRU GA+?", 40)) << s.log();
    ASSERT_TRUE(s.sends("SP W1XYZ", 1, {"Secret subject", "Secret text"})) << s.log();
    s.emu("LOGOUT+?");
    ASSERT_TRUE(s.saw("link ended by the mailbox", 30)) << s.log();
    ASSERT_TRUE(s.standby());

    s.emu("/aab off");
    s.emu("/link N0SIL NSIL");
    ASSERT_TRUE(s.saw("MBX: .Please Login+?", 40)) << s.log();
    s.key("Tab");
    s.type("d");
    EXPECT_TRUE(s.on_screen("Partner Not Identified", 10)) << s.screen();
    sleep(5);
    s.emu("RN+?");
    s.emu("L+?");
    sleep(5);
    // Nothing on the air since the sign-on but the answers before a login.
    for (const char* word : {"QTC", "AFAF", "Secret", "No AAB", "W1XYZ", "GA+?"})
        EXPECT_EQ(s.count(word), 0) << word << "\n" << s.log();
    EXPECT_EQ(s.count("MBX: ?? +?"), 2) << s.log();
    s.emu("/end");
}

TEST(identity_e2e, a_seven_character_call_reads_its_own_message_only) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_EQ(pk232_missing(), "");
    tmux_server t("tarn7-" + std::to_string(::getpid()));
    pk232_station s(t, "tarn7");
    s.users({{"K1ABC", 0}, {"VP2VAB", 0}, {"VP2VABC", 0}});
    ASSERT_TRUE(start(s, "MARS=1\r\n")) << s.log();

    s.emu("/link K1ABC KABC");
    ASSERT_TRUE(s.saw("MBX: K1ABC de N0CALL QRU K +?", 40)) << s.log();
    ASSERT_TRUE(s.answered("SP VP2VABC+?", "yes/no+?")) << s.log();
    ASSERT_TRUE(s.answered("YES+?", "msg nr 1 send subj/msg+?")) << s.log();
    s.emu("For the seven");
    s.emu("Text");
    ASSERT_TRUE(s.answered("ZZZZ+?", "nr 1 filed")) << s.log();
    s.emu("ZKJ+?");
    ASSERT_TRUE(s.saw("link ended by the mailbox", 30)) << s.log();
    ASSERT_TRUE(s.standby());

    // The call it begins with: nothing waiting, and message 1 is not its.
    s.emu("/link VP2VAB VPVB");
    ASSERT_TRUE(s.saw("MBX: VP2VAB de N0CALL QRU K +?", 40)) << s.log();
    EXPECT_TRUE(s.say("R 1+?", "Not Found", 30)) << s.log();
    s.emu("ZKJ+?");
    ASSERT_TRUE(s.saw("link ended by the mailbox", 30)) << s.log();
    ASSERT_TRUE(s.standby());

    s.emu("/link VP2VABC VPVC");
    ASSERT_TRUE(s.saw("MBX: VP2VABC de N0CALL QTC 1 K +?", 40)) << s.log();
    EXPECT_TRUE(s.say("R 1+?", "For the seven", 30)) << s.log();
    s.emu("ZKJ+?");
    EXPECT_TRUE(s.saw("link ended by the mailbox", 30)) << s.log();
}

} // namespace
