// The operator's keys on hfmbx-pk232 against pk232emu, both in tmux: the
// Tab menu's call, identification, file, mailbox switch, end of link,
// carrier test and quit; F9 and F10; typing on the channel.
#include "tests/support/pk232_station.h"
#include "tests/support/tmux.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace {

using namespace e2e;

TEST(keys_e2e_pk232, TheTabMenuAndFunctionKeysActOnTheEmulatedLink) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_EQ(pk232_missing(), "");
    tmux_server t("hfmbx-keys-" + std::to_string(::getpid()));
    pk232_station s(t, "keys");
    s.dir.write("NOTE.TXT", "HELLO FILE LINE ONE\r\nLINE TWO\r\n");
    ASSERT_TRUE(s.start("N0CALL", "NCLL", "--speed 20")) << s.log();
    ASSERT_TRUE(s.standby()) << s.screen();

    // Tab opens the menu; C calls the SELCAL derived from the call typed.
    s.key("Tab");
    ASSERT_TRUE(s.on_screen(" Selection:", 10));
    s.key("c");
    ASSERT_TRUE(s.on_screen("Enter Call/Selcal:", 10));
    s.type("w1xyz");
    s.key("Enter");
    ASSERT_TRUE(s.saw("command ACWXYZ")) << s.log();
    ASSERT_TRUE(s.saw("ARQ link up with W1XYZ, mailbox sending")) << s.log();
    EXPECT_NE(s.screen().find("Calling: W1XYZ/WXYZ on AMTOR"), std::string::npos);

    // Typing on the channel in keyboard mode goes out word by word.
    s.type("hello there");
    ASSERT_TRUE(s.saw("MBX: hello")) << s.log();
    EXPECT_EQ(s.log().find("there", s.mark), std::string::npos); // the word is not ended
    s.type(" ");
    ASSERT_TRUE(s.saw("there")) << s.log();

    // I identifies; S sends a file to the called station.
    s.key("Tab");
    s.key("i");
    ASSERT_TRUE(s.saw("MBX: W1XYZ de N0CALL")) << s.log();
    s.key("Tab");
    s.key("s");
    ASSERT_TRUE(s.on_screen("File to send:", 10));
    s.type("note.txt");
    s.key("Enter");
    ASSERT_TRUE(s.saw("MBX: HELLO FILE LINE ONE")) << s.log();
    ASSERT_TRUE(s.saw("MBX: LINE TWO")) << s.log();

    // F10 hands the turn over.
    s.key("F10");
    ASSERT_TRUE(s.saw("turn: remote sends")) << s.log();
    // The mailbox learns of the change-over from the next status report.
    ASSERT_TRUE(wait_for([&] { return s.link_status().substr(0, 8) == "RCV/ARQ/"; }, 20));

    // K: the mailbox on; the caller logs in.
    s.key("Tab");
    s.key("k");
    ASSERT_TRUE(s.saw("MBX: .MBO On - Please Login+?")) << s.log();
    s.emu("LOGIN W1XYZ+?");
    ASSERT_TRUE(s.saw("Please Confirm Your Call 'W1XYZ'")) << s.log();
    s.emu("YES+?");
    ASSERT_TRUE(s.saw("QRU GA+")) << s.log();
    ASSERT_TRUE(s.saw("turn: remote sends")) << s.log();

    // K while the caller holds the turn: the mailbox asks for it and the
    // standby text reaches the caller; K again: the mailbox is back.
    s.emu("I KEEP THE TURN");
    ASSERT_TRUE(s.on_screen("I KEEP THE TURN", 20));
    // The station has seen the caller take the turn (its status poll runs
    // once a second).
    ASSERT_TRUE(wait_for([&] { return s.link_status().substr(0, 8) == "RCV/ARQ/"; }, 20));
    s.key("Tab");
    s.key("k");
    ASSERT_TRUE(s.saw("command AG")) << s.log() << s.screen();
    ASSERT_TRUE(s.saw("MBX: Please Standby...")) << s.log();
    s.key("Tab");
    s.key("k");
    ASSERT_TRUE(s.saw("MBX: .MBO On GA+?")) << s.log();
    ASSERT_TRUE(s.saw("turn: remote sends")) << s.log();

    // F9 takes the turn back; E ends the link.
    ASSERT_TRUE(wait_for([&] { return s.link_status().substr(0, 8) == "RCV/ARQ/"; }, 20));
    s.key("F9");
    ASSERT_TRUE(s.saw("turn: mailbox sends")) << s.log();
    s.key("Tab");
    s.key("e");
    ASSERT_TRUE(s.saw("link ended by the mailbox")) << s.log();
    ASSERT_TRUE(s.standby(20)) << s.screen();

    // T: the carrier test runs until a key, then standby.
    s.key("Tab");
    s.key("t");
    ASSERT_TRUE(s.saw("FEC transmission (FE)")) << s.log();
    EXPECT_EQ(s.log().find("AMTOR standby", s.mark), std::string::npos); // until a key
    s.key("x");
    ASSERT_TRUE(s.saw("AMTOR standby (AM)")) << s.log();

    // Without a link F9 starts an FEC transmission and F10 ends it.
    s.key("F9");
    ASSERT_TRUE(s.saw("FEC transmission (FE)")) << s.log();
    // Text typed once the station shows it sends (typed into an idle
    // channel it would go to the message manager).
    ASSERT_TRUE(wait_for([&] { return s.link_status().substr(0, 8) == "SND/FEC/"; }, 20));
    s.type("cq ");
    ASSERT_TRUE(s.saw("cq")) << s.log();
    s.key("F10");
    ASSERT_TRUE(s.saw("FEC ended by the mailbox")) << s.log();

    // Q then N: still running; Q then Y: the controller is shut down and the
    // program ends with 0.
    s.key("Tab");
    s.key("q");
    ASSERT_TRUE(s.on_screen("Confirm Ending Program (Y/N)?", 10));
    s.key("n");
    ASSERT_TRUE(wait_for(
        [&] { return s.screen().find("Confirm Ending Program") == std::string::npos; }, 10));
    EXPECT_FALSE(s.dir.exists("exit_status"));
    s.key("Tab");
    s.key("q");
    ASSERT_TRUE(s.on_screen("Confirm Ending Program (Y/N)?", 10));
    s.key("Y");
    ASSERT_TRUE(s.saw("command PA")) << s.log();
    ASSERT_TRUE(s.saw("host mode off")) << s.log();
    EXPECT_TRUE(s.exited()) << s.dir.read("exit_status");
}

} // namespace
