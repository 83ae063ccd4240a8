// The escape-command driver on a fake serial port: start-up, pass-through
// and the codes that go raw, status bytes, the answerback, holding text back
// while receiving, tx_ready, the lowercase convention, the local session and
// a hostile byte stream.
#include "controller/charq.h"
#include "controller/esc/esc.h"
#include "controller/serial_driver_test_support.h"
#include "platform/process.h"

namespace {

// Runs every test of this file against the escape-command build; the serial fixture it derives
// from provides the fake port, clock, keys, settings and link record used below.
class esc_driver_test : public serial_driver_fixture {
  protected:
    const build_info& program() const override { return build_esc; }
};

// Each row sets ERRTHRH, AMT-F, LOWERCASE and the SELCAL, then checks what ctl_init writes at once
// and what the polls write later. With ERRTHRH 2 and AMT-F 1 the command is ESC, "I", "NCLL", then
// "L0N0D2F1T90A"; with ERRTHRH 0 the "D" and "F" fields are left out and LOWERCASE ends as 0.
TEST_F(esc_driver_test, SetUpStringFollowsErrthrhAndTheSelcal) {
    struct row {
        const char* name;
        int16_t errthrh, amt_f, lowercase;
        const char* selcal;
        std::string raw;     // written at once, in pass-through
        std::string as_text; // left in the text stream, written by the polls
        int16_t lowercase_after;
    };
    const row rows[] = {
        {"ERRTHRH 0 forces LOWERCASE 0", 0, 1, 1, "NCLL", "\033INCLLL0N0T90A", "", 0},
        {"ERRTHRH 2, AMT-F 1", 2, 1, 1, "NCLL", "\033INCLLL0N0D2F1T90A", "", 1},
        // The SELCAL's A ends pass-through: the rest goes as text.
        {"a SELCAL with an A", 0, 1, 0, "KABC", "\033IKA", "BCL0N0T90A", 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        settings.amt_d = r.errthrh;
        settings.amt_f = r.amt_f;
        settings.lowercase = r.lowercase;
        std::strcpy(settings.myselcal, r.selcal);
        port.feed("junk the controller held"); // read and discarded
        port.lines.clear();
        link(LM_FEC, LS_SBY, 0);
        ctl_init();
        EXPECT_EQ(sent(), r.raw);
        EXPECT_EQ(settings.lowercase, r.lowercase_after);
        EXPECT_EQ(port.lines, std::vector<uint8_t>{SIO_2400}) << "AMTRATE 2400";
        run();
        EXPECT_EQ(sent(), r.as_text);
        // The junk fed before the set-up never shows up as received text.
        EXPECT_EQ(drain_rx(), "");
        ctl_abort(0); // nothing left over for the next row
        sent();
    }
}

// Two starts with the port absent: a later start returns quietly without opening the port; after
// esc_reset, the first start prints the message, waits for a key and ends the program with status
// 0.
TEST_F(esc_driver_test, DeviceMissingAtTheFirstStartEndsTheProgramLaterNot) {
    port.present = false;
    fake_process proc;
    process_install(&proc);
    testing::internal::CaptureStderr();
    // A later ctl_init (Channel Reset, resume) never opens the port again.
    port.device.clear();
    ctl_init();
    EXPECT_EQ(port.device, "");
    int status = -1;
    esc_reset(); // the first start again
    // The key the first start waits for is queued beforehand, and the check at the end proves it
    // was taken.
    keys.push(K_ENTER);
    // The fake process turns the exit into a process_exit exception, so its status can be read
    // here.
    try {
        ctl_init();
    } catch (const process_exit& e) {
        status = e.status;
    }
    std::string shown = testing::internal::GetCapturedStderr();
    process_install(nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_NE(shown.find("Cannot open /dev/ttyS0: No such device\r\n"
                         "SIODRV Not Found\r\nPress any key to continue...\r\n"),
              std::string::npos)
        << shown;
    EXPECT_TRUE(keys.keys.empty()) << "a key is waited for";
}

// Each row writes its input with ctl_puts and splits what the port receives into bytes written at
// once and bytes written by the later polls. 0x03 and 0x7F go raw before any poll while the text
// around them waits; 0x0F goes as "$"; each line feed goes as CR LF, and a third one in a row is
// dropped.
TEST_F(esc_driver_test, CodesTravelInTheStreamOrRawAsTheControllerReadsThem) {
    struct row {
        const char* name;
        std::string in;
        std::string at_once;  // raw, before any poll
        std::string by_polls; // from the text stream
    };
    const row rows[] = {
        {"call: 0x01, the SELCAL and the CR are text", "\001WXYZ\r", "", "\001WXYZ\r"},
        {"FEC, end, listen, discard", "\002\004\006\030", "", "\002\004\006\030"},
        {"turn and letters go raw", "AB\003\x7F", "\003\x7F", "AB"},
        // The carrier test: ESC, R and 0x02 raw, and everything after up to
        // the A that ends the test.
        {"carrier test", "\033R\002XY\033A", "\033R\002XY\033A", ""},
        {"standby with a small a", "\033a", "\033a", ""},
        {"who-are-you goes as $", "\017", "", "$"},
        {"three line feeds make two", "A\n\n\nB", "", "A\r\n\r\nB"},
        {"signs as they are", "%*@#", "", "%*@#"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        link(LM_FEC, LS_SBY, 0);
        ctl_puts(r.in.c_str());
        EXPECT_EQ(sent(), r.at_once);
        run();
        EXPECT_EQ(sent(), r.by_polls);
    }
}

TEST_F(esc_driver_test, WhoAreYouStartsTheAnswerbackWaitEvenWithNoLinkUp) {
    // Static because the captureless lambda stored in the hook can reach only variables with
    // static storage.
    static int started;
    started = 0;
    ctl_hooks.aab_start = [] { ++started; };
    ctl_putc(0x0F);
    EXPECT_EQ(started, 1);
}

// Worked decoding: 0x8B has bits 0-2 = 3 (LS_IDL), bit 3 set (sending) and bits 4-5 = 0 (LM_ARQ);
// 0xB4 has 4 (LS_OVR), bit 3 clear and mode 3 (LM_CW). 0xBE carries status 6, and 0x8F and 0xFF
// carry status 7, so they are taken as 0x96 and 0x97: FEC and receiving, whatever their other
// bits.
TEST_F(esc_driver_test, StatusBytesSetTheLinkState) {
    struct row {
        uint8_t b;
        int16_t status, sending, mode;
    };
    const row rows[] = {
        {0x8B, LS_IDL, 1, LM_ARQ},
        {0x82, LS_TFC, 0, LM_ARQ},
        {0x9D, LS_PHA, 1, LM_FEC},
        {0xAA, LS_TFC, 1, LM_TTY},
        {0xB4, LS_OVR, 0, LM_CW},
        // Status bits 6 and 7 say nothing of mode and direction.
        {0xBE, LS_SBY, 0, LM_FEC},
        {0x8F, LS_ESC, 0, LM_FEC},
        {0xFF, LS_ESC, 0, LM_FEC},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(int(r.b));
        link(LM_ARQ, LS_ERR, 0);
        // Cleared so that every row's byte differs from the last one taken and must count as a
        // change.
        esc.t.last_status = 0;
        lnk.link_changed = 0;
        from_controller(std::string(1, static_cast<char>(r.b)));
        EXPECT_EQ(lnk.link_status, r.status);
        EXPECT_EQ(lnk.sending, r.sending);
        EXPECT_EQ(lnk.link_mode, r.mode);
        EXPECT_EQ(lnk.link_changed, 1);
    }
    // The same byte again changes nothing, also after the state was moved.
    link(LM_ARQ, LS_ERR, 1);
    lnk.link_changed = 0;
    // 0xFF matches the last byte taken, and 0xBF also has status 7, so it too is taken as 0x97;
    // neither moves the link away from LS_ERR.
    from_controller("\xFF\xBF");
    EXPECT_EQ(lnk.link_changed, 0);
    EXPECT_EQ(lnk.link_status, LS_ERR);
}

// Only the first row gets the answerback: an ARQ link, not monitoring, AAB 1, and "$" as the last
// character received. Nothing is written while the link carries traffic; the answerback goes at
// the first poll after the link is idle and this station sends, and only once.
TEST_F(esc_driver_test, RemoteWhoAreYouIsAnsweredAtTheFirstIdlePoll) {
    struct row {
        const char* name;
        int16_t mode, monitoring, aab;
        std::string rx; // "$" and what follows it
        bool answered;
    };
    const row rows[] = {
        {"ARQ link, AAB 1", LM_ARQ, 0, 1, "$", true},
        {"monitoring", LM_ARQ, 1, 1, "$", false},
        {"AAB 0", LM_ARQ, 0, 0, "$", false},
        {"FEC", LM_FEC, 0, 1, "$", false},
        {"a character after it", LM_ARQ, 0, 1, "$K", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        ctl_init(); // a fresh set-up between the rows
        sent();
        settings.aab = r.aab;
        core.monitoring = r.monitoring;
        link(r.mode, LS_TFC, 0);
        from_controller(r.rx);
        EXPECT_EQ(sent(), "") << "not before the link is idle";
        lnk.link_status = LS_IDL;
        lnk.sending = 1;
        run();
        EXPECT_EQ(sent(), r.answered ? "\003\r\nDE N0CALL NCLL +?" : "");
        EXPECT_EQ(drain_rx(), r.rx) << "the who-are-you shows as received text";
        next_second();
        EXPECT_EQ(sent(), "") << "once";
    }
}

// While the link carries traffic towards this station, the polls keep text in hold_q instead of
// writing it; once the station sends, the held "OLD" is written before the newer "NEW".
TEST_F(esc_driver_test, TextQueuedWhileReceivingGoesFirstOnceThisStationSends) {
    link(LM_ARQ, LS_TFC, 0);
    ctl_puts("OLD");
    run();
    EXPECT_EQ(sent(), "") << "held while receiving";
    EXPECT_EQ(charq_waiting(esc.t.hold_q), 3);
    link(LM_ARQ, LS_IDL, 1);
    ctl_puts("NEW");
    run();
    EXPECT_EQ(sent(), "OLDNEW");
    EXPECT_EQ(drain_echo(), "oldnew") << "the echo is lower-cased with LOWERCASE 0";
}

// tx_ready stays 1 for 101 queued characters and drops at the 102nd. The long run lets the polls
// write all 102, yet ready comes back only at the first poll that finds the link idle, and that
// poll also raises link_changed.
TEST_F(esc_driver_test, ReadyDropsAfter101CharactersAndReturnsWhenIdle) {
    link(LM_ARQ, LS_TFC, 0);
    for (int i = 0; i < 101; ++i) ctl_putc('X');
    EXPECT_EQ(lnk.tx_ready, 1);
    ctl_putc('X');
    EXPECT_EQ(lnk.tx_ready, 0) << "the 102nd character";
    link(LM_ARQ, LS_TFC, 1);
    run(300);
    EXPECT_EQ(sent(), std::string(102, 'X'));
    EXPECT_EQ(lnk.tx_ready, 0) << "not while the link carries traffic";
    lnk.link_status = LS_IDL;
    lnk.link_changed = 0;
    run(1);
    EXPECT_EQ(lnk.tx_ready, 1);
    EXPECT_EQ(lnk.link_changed, 1);
}

// For both flags, text held while receiving and text queued behind an open ESC are dropped, and
// 0x18 is written at once. After the link turns idle, only flag 1 sends "..." and CR LF as text.
TEST_F(esc_driver_test, AbortDropsQueuedTextAndTellsTheController) {
    for (int16_t flag : {0, 1}) {
        SCOPED_TRACE(flag);
        link(LM_ARQ, LS_TFC, 0);
        ctl_puts("HELD");
        run();
        ctl_puts("QUEUED\033");
        // Clears what was written at once, the ESC among it, so the next check sees only what the
        // abort writes.
        sent();
        ctl_abort(flag);
        EXPECT_EQ(sent(), "\030");
        link(LM_ARQ, LS_IDL, 1);
        run();
        EXPECT_EQ(sent(), flag ? "...\r\n" : "") << "pass-through ended too";
    }
}

// ERRTHRH 2 keeps LOWERCASE 1, since ERRTHRH 0 would turn it off. Out: "H" as it is, the shift
// code 0x00 before "i", then 0x00 and "1" for "!". In: 0x00 turns lower case on for "HELLO", the
// blank keeps it, 0x00 "1" gives "!", and CR LF gives one line feed.
TEST_F(esc_driver_test, LowercaseTravelsBehindTheNullCodeBothWays) {
    settings.amt_d = 2;
    settings.lowercase = 1;
    link(LM_ARQ, LS_IDL, 1);
    ctl_puts("Hi!");
    run();
    EXPECT_EQ(sent(), std::string("H\0i\0\x31", 5));
    EXPECT_EQ(drain_echo(), "Hi!") << "the echo as the program gave it";
    lnk.sending = 0;
    from_controller(std::string("\0HELLO \0\x31\r\n", 11));
    EXPECT_EQ(drain_rx(), "hello !\n");
}

// 0x07 arrives as the apostrophe, 0x01 and 0x1A are dropped, CR LF becomes one line feed, and "+?"
// ends its line. In the second feed the CR ends the line after "C", 79 X fill the next line, and a
// line feed goes before the 80th X, leaving 6 X on the line after.
TEST_F(esc_driver_test, ReceivedTextIsCleanedAndBrokenIntoLines) {
    link(LM_ARQ, LS_TFC, 0);
    from_controller("IT\x07S\r\nA\x01\x1A"
                    "B+?C");
    EXPECT_EQ(drain_rx(), "IT'S\nAB+?\nC");
    from_controller("\r" + std::string(85, 'X'));
    EXPECT_EQ(drain_rx(), "\n" + std::string(79, 'X') + "\n" + std::string(6, 'X'));
}

TEST_F(esc_driver_test, ShutdownLeavesACommandOpenResumeSetsUpAgain) {
    for (void (*quiet)() : {ctl_shutdown, ctl_suspend}) {
        // Ends any pass-through left open, so each call starts with none.
        ctl_abort(0);
        sent();
        quiet();
        EXPECT_EQ(sent(), "\033");
        ctl_putc('X');
        EXPECT_EQ(sent(), "X") << "pass-through stays on";
    }
    const std::string device = port.device;
    port.device.clear();
    // Resume writes the set-up command again but does not reopen the port.
    ctl_resume();
    EXPECT_EQ(sent(), "\033INCLLL0N0T90A");
    EXPECT_EQ(port.device, "") << "the port is opened once";
}

// With the port taking nothing, shutdown spends the one bounded wait of 2 to 2.1 s and marks the
// start-up owed. After that, resume, the poll and a raw 0x03 give up without moving the clock and
// write nothing. A status byte from the controller then makes the driver run its set-up again.
TEST_F(esc_driver_test, AStuckTransmitterCostsOneBoundedWaitThenNone) {
    port.tx_ready = false;
    const int64_t t0 = clk.mono_ms();
    ctl_shutdown();
    EXPECT_LE(clk.mono_ms() - t0, 2100);
    EXPECT_GE(clk.mono_ms() - t0, 2000);
    const int64_t t1 = clk.mono_ms();
    ctl_resume();
    next_second();
    ctl_putc(0x03);
    EXPECT_EQ(clk.mono_ms(), t1) << "no further 2 s waits while the controller stays stuck";
    EXPECT_TRUE(port.out.empty());
    // It answers: the set-up runs again.
    port.tx_ready = true;
    from_controller("\x96");
    EXPECT_NE(sent().find("\033INCLLL0N0T90A"), std::string::npos);
}

// In a local session ctl_puts writes nothing to the port, the echo comes back lower-cased and
// tx_ready stays 1. A local key comes back as received text in capitals, and 0x82 sets the link to
// LS_TFC and writes the abort code 0x18.
TEST_F(esc_driver_test, LocalSessionEchoesTextAndSendsNothing) {
    core.console_mode = CM_LOCAL;
    link(LM_ARQ, LS_IDL, 1);
    ctl_puts("HI\n");
    run();
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(drain_echo(), "hi\n");
    EXPECT_EQ(lnk.tx_ready, 1);
    ctl_local_key('x');
    EXPECT_EQ(drain_rx(), "X");
    ctl_local_key(0x82);
    EXPECT_EQ(lnk.link_status, LS_TFC);
    EXPECT_EQ(sent(), "\030") << "0x82 also aborts";
}

// ERRTHRH 2 keeps LOWERCASE 1 from being turned off. There are four seeds for each LOWERCASE
// value, each feeding 20000 bytes in CW mode. The trace number is seed times ten plus LOWERCASE,
// so 31 is seed 3 with LOWERCASE 1.
TEST_F(esc_driver_test, HostileStreamsNeverCrashOrLeakStatusBytes) {
    settings.amt_d = 2;
    for (int16_t lc : {0, 1}) {
        settings.lowercase = lc;
        for (unsigned seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(seed * 10 + lc);
            ASSERT_NO_FATAL_FAILURE(hostile_stream(seed, 20000, LM_CW));
        }
    }
}

} // namespace
