// The operator's keys on hfmbx-pk232 against pk232emu, both in tmux: the
// Tab menu's call, identification, file, mailbox switch, end of link,
// carrier test and quit; F9 and F10; typing on the channel.
#include "tests/support/scratch_dir.h"
#include "tests/support/tmux.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace {

using namespace e2e;

struct keys_e2e {
    scratch_dir station;
    tmux_server t{"hfmbx-keys-" + std::to_string(::getpid())};
    size_t mark = 0; // emulator log read up to here

    std::string log() { return station.read("emu.log"); }
    // Waits until the emulator's log shows `text` after the mark, and moves
    // the mark past it.
    bool emu_saw(const std::string& text, int seconds = 20) {
        size_t at = std::string::npos;
        bool ok =
            wait_for([&] { return (at = log().find(text, mark)) != std::string::npos; }, seconds);
        if (ok) mark = at + text.size();
        return ok;
    }
    void key(const std::string& k) { sh(t.tmux + "send-keys -t t:mbx " + k); }
    void type(const std::string& text) { sh(t.tmux + "send-keys -t t:mbx -l " + quoted(text)); }
    std::string status() {
        auto rows = lines_of(t.capture("mbx"));
        return rows.empty() || rows[0].size() < 11 ? "" : rows[0].substr(rows[0].size() - 11);
    }
};

TEST(keys_e2e_pk232, TheTabMenuAndFunctionKeysActOnTheEmulatedLink) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    const std::string bin = HFMBX_BINARY_DIR;
    const std::string mbx = bin + "/hfmbx-pk232", emu = bin + "/tools/pk232emu/pk232emu";
    ASSERT_EQ(::access(mbx.c_str(), X_OK), 0);
    ASSERT_EQ(::access(emu.c_str(), X_OK), 0);
    keys_e2e s;
    const std::string dir = s.station.path();
    ASSERT_TRUE(s.t.window("emu", dir, emu + " --path-file dev --speed 20 > emu.log 2>&1"));
    ASSERT_TRUE(wait_for([&] { return s.station.exists("dev"); }, 10));
    std::string dev = s.station.read("dev");
    dev.erase(dev.find_last_not_of("\n") + 1);
    s.station.write("ORBE.CNF", "MYCALL=N0CALL\r\nMYSELCAL=NCLL\r\nAMTPORT=1\r\nAMTDEV=" + dev +
                                    "\r\nAMTORTIMEOUT=0\r\nALOG=NONE\r\n");
    s.station.write("NOTE.TXT", "HELLO FILE LINE ONE\r\nLINE TWO\r\n");
    ASSERT_TRUE(s.t.window("mbx", dir,
                           "env LANG=C.UTF-8 LSAN_OPTIONS=detect_leaks=0 " + mbx +
                               "; echo $? > exit_status; sleep 600"));
    ASSERT_TRUE(wait_for([&] { return s.status() == "RCV/FEC/SBY"; }, 30)) << s.t.capture("mbx");

    // Tab opens the menu; C calls the SELCAL derived from the call typed.
    s.key("Tab");
    ASSERT_TRUE(
        wait_for([&] { return s.t.capture("mbx").find(" Selection:") != std::string::npos; }, 10));
    s.key("c");
    ASSERT_TRUE(wait_for(
        [&] { return s.t.capture("mbx").find("Enter Call/Selcal:") != std::string::npos; }, 10));
    s.type("w1xyz");
    s.key("Enter");
    ASSERT_TRUE(s.emu_saw("command ACWXYZ")) << s.log();
    ASSERT_TRUE(s.emu_saw("ARQ link up with W1XYZ, mailbox sending")) << s.log();
    EXPECT_NE(s.t.capture("mbx").find("Calling: W1XYZ/WXYZ on AMTOR"), std::string::npos);

    // Typing on the channel in keyboard mode goes out word by word.
    s.type("hello there");
    ASSERT_TRUE(s.emu_saw("MBX: hello")) << s.log();
    EXPECT_EQ(s.log().find("there", s.mark), std::string::npos); // the word is not ended
    s.type(" ");
    ASSERT_TRUE(s.emu_saw("there")) << s.log();

    // I identifies; S sends a file to the called station.
    s.key("Tab");
    s.key("i");
    ASSERT_TRUE(s.emu_saw("MBX: W1XYZ de N0CALL")) << s.log();
    s.key("Tab");
    s.key("s");
    ASSERT_TRUE(wait_for(
        [&] { return s.t.capture("mbx").find("File to send:") != std::string::npos; }, 10));
    s.type("note.txt");
    s.key("Enter");
    ASSERT_TRUE(s.emu_saw("MBX: HELLO FILE LINE ONE")) << s.log();
    ASSERT_TRUE(s.emu_saw("MBX: LINE TWO")) << s.log();

    // F10 hands the turn over.
    s.key("F10");
    ASSERT_TRUE(s.emu_saw("turn: remote sends")) << s.log();
    // The mailbox learns of the change-over from the next status report.
    ASSERT_TRUE(wait_for([&] { return s.status().substr(0, 8) == "RCV/ARQ/"; }, 20));

    // K: the mailbox on; the caller logs in.
    s.key("Tab");
    s.key("k");
    ASSERT_TRUE(s.emu_saw("MBX: .MBO On - Please Login+?")) << s.log();
    s.t.keys("emu", "LOGIN W1XYZ+?");
    ASSERT_TRUE(s.emu_saw("Please Confirm Your Call 'W1XYZ'")) << s.log();
    s.t.keys("emu", "YES+?");
    ASSERT_TRUE(s.emu_saw("QRU GA+")) << s.log();
    ASSERT_TRUE(s.emu_saw("turn: remote sends")) << s.log();

    // K while the caller holds the turn: the mailbox asks for it and the
    // standby text reaches the caller; K again: the mailbox is back.
    s.t.keys("emu", "I KEEP THE TURN");
    ASSERT_TRUE(wait_for(
        [&] { return s.t.capture("mbx").find("I KEEP THE TURN") != std::string::npos; }, 20));
    // The station has seen the caller take the turn (its status poll runs
    // once a second).
    ASSERT_TRUE(wait_for([&] { return s.status().substr(0, 8) == "RCV/ARQ/"; }, 20));
    s.key("Tab");
    s.key("k");
    ASSERT_TRUE(s.emu_saw("command AG")) << s.log() << s.t.capture("mbx");
    ASSERT_TRUE(s.emu_saw("MBX: Please Standby...")) << s.log();
    s.key("Tab");
    s.key("k");
    ASSERT_TRUE(s.emu_saw("MBX: .MBO On GA+?")) << s.log();
    ASSERT_TRUE(s.emu_saw("turn: remote sends")) << s.log();

    // F9 takes the turn back; E ends the link.
    ASSERT_TRUE(wait_for([&] { return s.status().substr(0, 8) == "RCV/ARQ/"; }, 20));
    s.key("F9");
    ASSERT_TRUE(s.emu_saw("turn: mailbox sends")) << s.log();
    s.key("Tab");
    s.key("e");
    ASSERT_TRUE(s.emu_saw("link ended by the mailbox")) << s.log();
    ASSERT_TRUE(wait_for([&] { return s.status() == "RCV/FEC/SBY"; }, 20)) << s.t.capture("mbx");

    // T: the carrier test runs until a key, then standby.
    s.key("Tab");
    s.key("t");
    ASSERT_TRUE(s.emu_saw("FEC transmission (FE)")) << s.log();
    EXPECT_EQ(s.log().find("AMTOR standby", s.mark), std::string::npos); // until a key
    s.key("x");
    ASSERT_TRUE(s.emu_saw("AMTOR standby (AM)")) << s.log();

    // Without a link F9 starts an FEC transmission and F10 ends it.
    s.key("F9");
    ASSERT_TRUE(s.emu_saw("FEC transmission (FE)")) << s.log();
    // Text typed once the station shows it sends (typed into an idle
    // channel it would go to the message manager).
    ASSERT_TRUE(wait_for([&] { return s.status().substr(0, 8) == "SND/FEC/"; }, 20));
    s.type("cq ");
    ASSERT_TRUE(s.emu_saw("cq")) << s.log();
    s.key("F10");
    ASSERT_TRUE(s.emu_saw("FEC ended by the mailbox")) << s.log();

    // Q then N: still running; Q then Y: the controller is shut down and the
    // program ends with 0.
    s.key("Tab");
    s.key("q");
    ASSERT_TRUE(wait_for(
        [&] {
            return s.t.capture("mbx").find("Confirm Ending Program (Y/N)?") != std::string::npos;
        },
        10));
    s.key("n");
    ASSERT_TRUE(wait_for(
        [&] { return s.t.capture("mbx").find("Confirm Ending Program") == std::string::npos; },
        10));
    EXPECT_FALSE(s.station.exists("exit_status"));
    s.key("Tab");
    s.key("q");
    ASSERT_TRUE(wait_for(
        [&] {
            return s.t.capture("mbx").find("Confirm Ending Program (Y/N)?") != std::string::npos;
        },
        10));
    s.key("Y");
    ASSERT_TRUE(s.emu_saw("command PA")) << s.log();
    ASSERT_TRUE(s.emu_saw("host mode off")) << s.log();
    EXPECT_TRUE(wait_for([&] { return s.station.read("exit_status") == "0\n"; }, 20))
        << s.station.read("exit_status");
}

} // namespace
