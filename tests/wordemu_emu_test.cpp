// wordemu, the word-command controller emulator, driven over its
// pseudo-terminal with the lines and bytes the mailbox's driver writes: the
// set-up lines, STA and 0x05, the call, FEC, RTTY and LISTEN lines, the turn
// bytes, and the remote station's operator on its standard input.
#include "tests/support/emu_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// ERRTHRH 4, LOWERCASE 1, MYSELCAL WXYZ.
const std::string init = "\x1b"
                         "ECHO 0\r\nSEL WXYZ\r\nTIM 90\r\nLIN 0\r\nWRU 0\r\nNEW 0\r\nLCA 1\r\nLFA "
                         "0\r\nTHR 4\r\nSTA\r\n";

class wordemu_e2e : public emu_test {
  protected:
    wordemu_e2e() : emu_test("wordemu") {}
};

TEST_F(wordemu_e2e, SetUpLinesAreCommandsAndStaAnswersWithTheStatus) {
    emu_session s;
    ASSERT_NO_FATAL_FAILURE(start(s, "10"));
    s.send(init, 1);
    EXPECT_EQ(s.status(), 0x96);
    // STA's answer and the 0x05 one; nothing echoed, nothing taken as text.
    EXPECT_EQ(s.received(), "\x96\x96");
    expect_in_order(s, {"command ECHO 0", "command SEL WXYZ", "command TIM 90", "command LIN 0",
                        "command WRU 0", "command NEW 0", "command LCA 1", "command LFA 0",
                        "command THR 4", "command STA"});
    s.op("/link W1XYZ WXYZ");
    expect_in_order(s, {"W1XYZ (WXYZ) calls WXYZ: phasing",
                        "ECHO 0 WRU 0 LCA 1 LFA 0 LIN 0 NEW 0 THR 4 TIM 90"});

    // Between an ESC and its line's end the unit reports ESC, off the air.
    s.send("\x1bSE");
    EXPECT_EQ(s.status(), 0x86);
    s.send("L XXXX\r\n");
    EXPECT_EQ(s.status(), 0x96);
    s.op("/link W1XYZ WXYZ");
    EXPECT_TRUE(s.wait_log("no answer, the controller's SELCAL is XXXX")) << s.log_text();
    EXPECT_EQ(s.finish(), 0);
}

TEST_F(wordemu_e2e, EchoAndOwnAnswerbackUntilTheSetUpTurnsThemOff) {
    struct row {
        const char* name;
        std::string setup;
        bool echoes, answers_wru;
    };
    const row rows[] = {
        {"power-up values", "\x1bSEL WXYZ\r\n", true, true},
        {"ECHO 0, WRU 0",
         "\x1b"
         "ECHO 0\r\nWRU 0\r\nSEL WXYZ\r\n",
         false, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        emu_session s;
        ASSERT_NO_FATAL_FAILURE(start(s, "10"));
        s.send(r.setup);
        s.op("/link");
        ASSERT_EQ(s.wait_status(0xA3), 0xA3);

        s.op("/wru");
        EXPECT_TRUE(s.wait_text("\x17")) << s.text_shown();
        if (r.answers_wru) {
            EXPECT_TRUE(s.wait_log("MBX: WXYZ+?")) << s.log_text();
            EXPECT_EQ(s.wait_status(0xA3), 0xA3);
        }
        s.send("\x02");
        EXPECT_EQ(s.wait_status(0xAB), 0xAB);
        s.send("qrv+?");
        EXPECT_TRUE(s.wait_log("MBX: QRV+?")) << s.log_text();
        EXPECT_EQ(s.wait_status(0xA3), 0xA3);
        EXPECT_EQ(s.text().find("QRV+?") != std::string::npos, r.echoes) << s.text_shown();
        EXPECT_EQ(s.log_text().find("answered by the controller itself") != std::string::npos,
                  r.answers_wru);
        EXPECT_EQ(s.finish(), 0);
    }
}

TEST_F(wordemu_e2e, CallCarriesTurnsWhoAreYouAndEndsOnTheEndCode) {
    emu_session s;
    ASSERT_NO_FATAL_FAILURE(start(s, "50"));
    s.send(init, 1);
    s.send("\x1b"
           "ARQ WABC\r\nSTA\r\n",
           1);
    EXPECT_TRUE(s.wait_log("mailbox calls WABC: phasing")) << s.log_text();
    EXPECT_EQ(s.status(), 0xAD); // phasing, this station sending
    EXPECT_EQ(s.wait_status(0xAB), 0xAB);

    // On line: text with its small letters (LCA 1), "+?" hands the turn over.
    s.send("Hello+?");
    EXPECT_TRUE(s.wait_log("MBX: Hello+?")) << s.log_text();
    EXPECT_EQ(s.wait_status(0xA3), 0xA3);
    s.op("it's me ~");
    EXPECT_TRUE(s.wait_text("it's me \x1a\r\n")) << s.text_shown();

    // 0x02 breaks in; 0x17 asks who is there and the remote answers.
    s.send("\x02");
    EXPECT_EQ(s.status(), 0xAC);
    EXPECT_EQ(s.wait_status(0xAB), 0xAB);
    s.send("\x17");
    EXPECT_TRUE(s.wait_text("\r\nDE W1XYZ WABC+?")) << s.text_shown();
    EXPECT_EQ(s.wait_status(0xAB), 0xAB);

    // 0x03 changes over from the sending side too.
    s.send("\x03");
    EXPECT_EQ(s.status(), 0xA4);
    EXPECT_EQ(s.wait_status(0xA3), 0xA3);

    s.send("\x02"
           "73 SK\r\n\x04");
    EXPECT_TRUE(s.wait_log("link ended by the mailbox (end code)")) << s.log_text();
    expect_in_order(s, {"MBX: 73 SK", "link ended by the mailbox"});
    EXPECT_EQ(s.status(), 0x96);
    EXPECT_EQ(s.finish(), 0);
}

TEST_F(wordemu_e2e, FecCarrierTestAndListenEachEndOnEsc) {
    emu_session s;
    ASSERT_NO_FATAL_FAILURE(start(s, "10"));
    s.send(init, 1);

    // FEC, echoed as sent: the command line's own LF is no text of it.
    s.send("\x1b"
           "ECHO 1\r\nFEC\r\n");
    EXPECT_EQ(s.status(), 0xBB);
    s.send("cq de n0call\r\n\x04");
    EXPECT_TRUE(s.wait_log("transmission ended by the mailbox (end code)")) << s.log_text();
    expect_in_order(s, {"FEC transmission", "MBX: cq de n0call", "transmission ended"});
    EXPECT_EQ(s.text(), "cq de n0call\r\n");
    EXPECT_EQ(s.status(), 0x96);

    // Carrier test: RTTY armed, 0x02 transmits, an ESC ends it.
    s.send("\x1bRTTY\r\n");
    EXPECT_EQ(s.status(), 0x96);
    s.send("\x02");
    EXPECT_EQ(s.status(), 0xCB);
    s.send(init, 1);
    EXPECT_TRUE(s.wait_log("standby (ESC)")) << s.log_text();
    EXPECT_EQ(s.status(), 0x96);

    // Listening: other stations' traffic comes through; no call is taken.
    s.send("\x1bLISTEN\r\n");
    EXPECT_EQ(s.status(), 0xD3);
    s.op("QSO HEARD");
    EXPECT_TRUE(s.wait_text("QSO HEARD\r\n")) << s.text_shown();
    s.op("/link");
    EXPECT_TRUE(s.wait_log("no answer, the controller is in listen")) << s.log_text();
    s.send("\x1bSTA\r\n", 1);
    EXPECT_EQ(s.status(), 0x96);
    EXPECT_EQ(s.finish(), 0);
}

} // namespace
