// The word-command driver on a fake serial port: the start-up lines, the
// in-band codes as command lines, status bytes, the who-are-you and the
// answerback, the echo, shutdown and resume, and a hostile byte stream.
#include "controller/serial_driver_test_support.h"
#include "controller/word/word.h"

namespace {

// These are the start-up lines for the default settings: lowercase 1 gives LCA 1 and amt_d 4 gives
// THR 4. setup() writes "SEL ", the SELCAL and "\r\nTIM 90\r\n" as separate lines, which reach the
// port as one continuous stream.
const std::string setup_lines = "\033ECHO 0\r\nSEL NCLL\r\nTIM 90\r\nLIN 0\r\nWRU 0\r\nNEW 0\r\n"
                                "LCA 1\r\nLFA 0\r\nTHR 4\r\nSTA\r\n";

class word_driver_test : public serial_driver_fixture {
  protected:
    // Choosing build_word makes the fixture install the word-command driver.
    const build_info& program() const override { return build_word; }
};

TEST_F(word_driver_test, SetUpLinesFollowTheSettings) {
    struct row {
        const char* name;
        int16_t lowercase, errthrh;
        std::string lines;
    };
    const row rows[] = {
        {"defaults", 1, 4, setup_lines},
        {"LOWERCASE 0, ERRTHRH 12", 0, 12,
         "\033ECHO 0\r\nSEL NCLL\r\nTIM 90\r\nLIN 0\r\nWRU 0\r\nNEW 0\r\nLCA 0\r\nLFA 0\r\n"
         "THR 12\r\nSTA\r\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        settings.lowercase = r.lowercase;
        settings.amt_d = r.errthrh;
        // The junk is fed before ctl_init. setup() drains the port after setting 1200, so none of
        // it reaches the received text, and 1200 is the only line speed set.
        port.feed("junk the controller held");
        port.lines.clear();
        ctl_init();
        EXPECT_EQ(sent(), r.lines);
        EXPECT_EQ(port.lines, std::vector<uint8_t>{SIO_1200});
        EXPECT_EQ(drain_rx(), "") << "what the controller held is discarded";
    }
}

TEST_F(word_driver_test, InBandCodesBecomeCommandLines) {
    struct row {
        const char* name;
        int16_t mode, sending;
        std::string in;
        std::string at_once;  // written straight to the port
        std::string by_polls; // from the text stream
    };
    // at_once holds what word_putc writes raw right away. by_polls holds queued text that leaves
    // only during run(). In "\033XY", X is taken as the command letter and ignored (only A and R
    // act), and Y becomes text. 0x02 writes nothing while sending or in TTY, because transmit()
    // acts only on FEC or ARQ while receiving.
    const row rows[] = {
        {"call; the CR after it is text", LM_FEC, 0, "\001WABC\r", "\033ARQ WABC\r\nSTA\r\n", "\r"},
        {"FEC while receiving in FEC", LM_FEC, 0, "\002", "\033FEC\r\n", ""},
        {"0x02 on an ARQ link while receiving", LM_ARQ, 0, "\002", "\003", ""},
        {"0x02 while sending: nothing", LM_FEC, 1, "\002", "", ""},
        {"0x02 in TTY: nothing", LM_TTY, 0, "\002", "", ""},
        {"carrier test", LM_FEC, 0, "\033R\002", "\033RTTY\r\n\002", ""},
        {"the turn", LM_ARQ, 0, "\003", "\002", ""},
        {"listen", LM_FEC, 0, "\006", "\033LISTEN\r\n", ""},
        {"letters", LM_FEC, 0, "\x7F", "\x7F", ""},
        {"another letter after ESC is dropped", LM_FEC, 0, "\033XY", "", "Y"},
        {"end and discard are text", LM_FEC, 0, "\004\030", "", "\004\030"},
        {"who-are-you", LM_FEC, 0, "\017", "", "\x17"},
        {"three line feeds make two", LM_FEC, 0, "A\n\n\nB", "", "A\r\n\r\nB"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        link(r.mode, LS_SBY, r.sending);
        ctl_puts(r.in.c_str());
        EXPECT_EQ(sent(), r.at_once);
        run();
        EXPECT_EQ(sent(), r.by_polls);
    }
}

// selcal_pos persists between calls, so the ARQ line goes out as soon as the fourth SELCAL
// character arrives.
TEST_F(word_driver_test, CallSelcalMayArriveInPieces) {
    ctl_puts("\001WA");
    EXPECT_EQ(sent(), "");
    ctl_puts("BC");
    EXPECT_EQ(sent(), "\033ARQ WABC\r\nSTA\r\n");
}

TEST_F(word_driver_test, EscADropsWhatIsQueuedAndSetsUpAgain) {
    link(LM_ARQ, LS_TFC, 0);
    ctl_puts("HELD");
    run();
    ctl_puts("QUEUED");
    // ESC A empties both the transmit queue and the hold queue before word_init, so only the
    // set-up lines appear, and the later run finds nothing left to send.
    ctl_puts("\033A");
    EXPECT_EQ(sent(), setup_lines);
    link(LM_FEC, LS_SBY, 1);
    run();
    EXPECT_EQ(sent(), "") << "nothing queued before the standby is sent after it";
}

TEST_F(word_driver_test, StatusBytesSetTheLinkState) {
    struct row {
        uint8_t b;
        int16_t status, sending, mode;
    };
    // Bits 4-6 choose the state and bits 0-2 the status, capped at LS_SBY. For example, 0xDE has
    // state 5 (ARQ), bit 3 set (sending 1) and low bits 6, which is capped to LS_SBY. 0x8B has
    // state 0, so standby forces sending to 0 and the mode to FEC despite bit 3.
    const row rows[] = {
        {0x8B, LS_ESC, 0, LM_FEC}, // a command line open
        {0x9B, LS_SBY, 0, LM_FEC}, {0xAB, LS_IDL, 1, LM_ARQ}, {0xB2, LS_TFC, 0, LM_FEC},
        {0xC5, LS_PHA, 0, LM_TTY}, {0xDE, LS_SBY, 1, LM_ARQ}, {0xE7, LS_SBY, 0, LM_CW},
        {0xFF, LS_SBY, 0, LM_FEC},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(int(r.b));
        link(LM_ARQ, LS_ERR, 1);
        lnk.link_changed = 0;
        from_controller(std::string(1, static_cast<char>(r.b)));
        EXPECT_EQ(lnk.link_status, r.status);
        EXPECT_EQ(lnk.sending, r.sending);
        EXPECT_EQ(lnk.link_mode, r.mode);
        EXPECT_EQ(lnk.link_changed, 1);
    }
    link(LM_ARQ, LS_ERR, 1);
    lnk.link_changed = 0;
    // The row loop ended on 0xFF, so sending it again returns false with no change.
    from_controller("\xFF");
    EXPECT_EQ(lnk.link_changed, 0) << "a byte equal to the last changes nothing";
    EXPECT_EQ(lnk.link_status, LS_ERR);
}

TEST_F(word_driver_test, WhoAreYouOnTheAirIsAnsweredOnceTheLinkIsIdle) {
    struct row {
        const char* name;
        int16_t mode, monitoring, aab;
        std::string rx;
        bool answered;
        std::string shown;
    };
    // Each received byte recomputes aab_due, so a K after 0x17 cancels the answer. The answer goes
    // out only on an ARQ link with no monitoring and AAB 1, and only after the link turns idle and
    // sending.
    const row rows[] = {
        {"ARQ link, AAB 1", LM_ARQ, 0, 1, "\x17", true, "$"},
        {"monitoring", LM_ARQ, 1, 1, "\x17", false, "$"},
        {"AAB 0", LM_ARQ, 0, 0, "\x17", false, "$"},
        {"FEC", LM_FEC, 0, 1, "\x17", false, "$"},
        {"a plain $ is no who-are-you", LM_ARQ, 0, 1, "$", false, "$"},
        {"a character after it", LM_ARQ, 0, 1, "\x17K", false, "$K"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        ctl_init(); // a fresh set-up between the rows
        sent();
        settings.aab = r.aab;
        core.monitoring = r.monitoring;
        link(r.mode, LS_TFC, 0);
        from_controller(r.rx);
        EXPECT_EQ(sent(), "");
        lnk.link_status = LS_IDL;
        lnk.sending = 1;
        run();
        EXPECT_EQ(sent(), r.answered ? "\002\r\nDE N0CALL NCLL +?" : "");
        EXPECT_EQ(drain_rx(), r.shown);
    }
}

TEST_F(word_driver_test, ReceivedTextIsCleanedAndTheEchoShownAsTyped) {
    link(LM_ARQ, LS_TFC, 0);
    // 0x1A shows as '_', the bell byte is dropped and CR LF becomes "\n".
    from_controller("A\x1A"
                    "B\x07\r\nC+?");
    EXPECT_EQ(drain_rx(), "A_B\nC+?\n");
    settings.lowercase = 0;
    link(LM_ARQ, LS_IDL, 1);
    // With lowercase 0 the echo is still "abc", because the controller does the lower case itself.
    ctl_puts("abc");
    run();
    EXPECT_EQ(sent(), "abc");
    EXPECT_EQ(drain_echo(), "abc") << "the controller does lower case";
}

TEST_F(word_driver_test, ShutdownAndSuspendHideTheSelcalResumeRestoresIt) {
    // Shutdown and suspend both run quiet(), which writes the same line.
    for (void (*quiet)() : {ctl_shutdown, ctl_suspend}) {
        quiet();
        EXPECT_EQ(sent(), "\033SEL XXXX\r\n");
    }
    // Clearing the device name shows that resume reruns the set-up without opening the port again.
    port.device.clear();
    ctl_resume();
    EXPECT_EQ(sent(), setup_lines);
    EXPECT_EQ(port.device, "") << "the port is opened once";
}

TEST_F(word_driver_test, AbortTellsTheControllerAndForgetsAnEsc) {
    for (int16_t flag : {0, 1}) {
        SCOPED_TRACE(flag);
        link(LM_ARQ, LS_TFC, 0);
        ctl_puts("HELD");
        run();
        // Abort writes 0x18 and forgets the pending ESC, so the 'A' that follows is text. flag 1
        // also puts "...\r\n" before the next text.
        ctl_puts("QUEUED\033");
        ctl_abort(flag);
        EXPECT_EQ(sent(), "\030");
        ctl_putc('A'); // text, not the standby of ESC A
        link(LM_ARQ, LS_IDL, 1);
        run();
        EXPECT_EQ(sent(), flag ? "...\r\nA" : "A");
    }
}

TEST_F(word_driver_test, AStuckTransmitterCostsOneBoundedWait) {
    // With the transmitter never ready, the dial, the shutdown and next_second together take
    // between 2000 and 2100 ms on the fake clock, and no byte reaches the port.
    port.tx_ready = false;
    const int64_t t0 = clk.mono_ms();
    ctl_puts("\001WABC");
    ctl_shutdown();
    next_second();
    EXPECT_GE(clk.mono_ms() - t0, 2000);
    EXPECT_LE(clk.mono_ms() - t0, 2100);
    EXPECT_TRUE(port.out.empty());
}

TEST_F(word_driver_test, HostileStreamsNeverCrashOrLeakStatusBytes) {
    // Four seeds, each driving 20000 bytes with the link in CW mode.
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        ASSERT_NO_FATAL_FAILURE(hostile_stream(seed, 20000, LM_CW));
    }
}

} // namespace
