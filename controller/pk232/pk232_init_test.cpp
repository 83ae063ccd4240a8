// The PK-232 driver's start-up, shutdown, suspend and resume on a fake port.
#include "controller/pk232/pk232_test_support.h"

#include "platform/process.h"

#include <algorithm>

namespace {

// Mirrors pk_frame_command's bytes (two SOH, 'O', the mnemonic, ETB) without adding any DLE, so it
// only matches for mnemonics free of 0x01, 0x10 and 0x17.
std::string frame(const std::string& cmd) {
    return "\x01\x01O" + cmd + "\x17";
}

// The whole stream setup_controller writes: the autobaud '*', the optional ADELAY text, the
// verbose lines, then one block per host-mode command; the AUDE and MG blocks expect the fixture's
// mycall N0CALL and myselcal NCLL.
std::string startup_bytes(const std::string& adelay, const char* rx, const char* tx) {
    std::string s = "*" + adelay +
                    "\rXF OFF\rAWLEN 8\rPARITY 0\r8BITCONV ON\rMFILTER $7E\r\x11\x18\x03HOST Y\r";
    for (const char* c :
         {"C10", "ECN", "FLN", "AA0", "AT0", "WO0", "XN0", "XF0", "ST0", "SO0", "EAY", "HPN"})
        s += frame(c);
    s += frame(rx) + frame(tx) + frame("WRY") + frame("AUDE N0CALL NCLL") + frame("MGNCLL") +
         frame("AM");
    return s;
}

using pk232_init = pk232_fixture;

TEST_F(pk232_init, StartupBytesInOrder) {
    struct row {
        int16_t rev, rate;
        uint8_t line;
        const char *rx, *tx;
    };
    // Only pk232rev 1 turns the RX and TX blocks to Y; each rate expects its own byte handed to
    // set_line, taken as it stands.
    for (row r : {row{0, 2400, 0xA3, "RXN", "TXN"}, row{1, 9600, 0xE3, "RXY", "TXY"},
                  row{0, 300, 0xA3, "RXN", "TXN"}, row{0, 1200, 0x83, "RXN", "TXN"}}) {
        SCOPED_TRACE(r.rate);
        settings.pk232rev = r.rev;
        settings.amtrate = r.rate;
        // pk_init runs once per row on the same fixture, so both records are cleared to check
        // exactly one set_line and one start-up stream per row.
        port.lines.clear();
        port.out.clear();
        pk_init();
        EXPECT_EQ(port.written(), startup_bytes("", r.rx, r.tx));
        ASSERT_EQ(port.lines.size(), 1u);
        EXPECT_EQ(port.lines[0], r.line);
        EXPECT_EQ(port.device, "/dev/ttyS0");
    }
}

// setup_controller writes into settings.adelay itself: "12" becomes "1\r" (the byte after the
// first digit turned to '\r', the next to 0), so a second pk_init finds "1\r" and sends the same
// "\rADELAY 1\r".
TEST_F(pk232_init, AdelayIsCutToOneDigitAndRepeatedOnReset) {
    std::strcpy(settings.adelay, "12");
    pk_init();
    EXPECT_EQ(port.written(), startup_bytes("\rADELAY 1\r", "RXN", "TXN"));
    EXPECT_STREQ(settings.adelay, "1\r");
    port.out.clear();
    pk_init();
    EXPECT_EQ(port.written(), startup_bytes("\rADELAY 1\r", "RXN", "TXN"));
}

// The report fed before pk_init is removed by sio_drain and the clearing of raw_q in
// setup_and_start, so the later ctl_poll parses nothing and the link keeps FEC standby rather than
// the report's ARQ.
TEST_F(pk232_init, AnswersToTheSetupAreNeverParsed) {
    std::strcpy(settings.amtdev, "tcp:localhost:4001");
    from_controller('O', "OPAC3S");
    pk_init();
    EXPECT_EQ(port.device, "tcp:localhost:4001");
    EXPECT_TRUE(port.in.empty());
    ctl_poll();
    EXPECT_EQ(lnk.link_mode, LM_FEC);
    EXPECT_EQ(lnk.link_status, LS_SBY);
}

// pk_reset clears port_opened, so a failed open goes to ctl_missing, which must close the
// station's files, wait for a key and end with status 0; amtport 2 names /dev/ttyS2.
TEST_F(pk232_init, DeviceThatCannotBeOpenedEndsTheProgram) {
    fake_process proc;
    process_install(&proc);
    pk_reset(); // the first start
    port.present = false;
    settings.amtport = 2;
    // The station's files close before the key is waited for.
    static bool files_closed;
    files_closed = false;
    at_program_end([] { files_closed = true; });
    struct key_after_close : fake_keyboard {
        bool closed_first = false;
        uint16_t read() override {
            closed_first = files_closed;
            return K_ENTER;
        }
    } key;
    kbd_install(&key);
    testing::internal::CaptureStderr();
    int status = -1;
    try {
        pk_init();
    } catch (const process_exit& e) {
        status = e.status;
    }
    std::string shown = testing::internal::GetCapturedStderr();
    process_install(nullptr);
    kbd_install(&keys);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(shown, "Cannot open /dev/ttyS2: No such device\r\nSIODRV Not Found\r\nPress any key "
                     "to continue...\r\n");
    EXPECT_TRUE(key.closed_first);
    EXPECT_TRUE(port.out.empty());
}

// The feed leaves the parser inside a block with dle set and an answer awaited; setup_and_start
// clears in_frame, dle, the frame and sets reply_seen, so the next second's poll asks OP at once
// and the report parses from a clean start.
TEST_F(pk232_init, ChannelResetStartsTheBlockReaderAfreshAndAwaitsNothing) {
    port.feed("\x01\x30"
              "A\x10"); // cut off behind a DLE
    read_all();
    pk.reply_seen = 0; // a status request was in flight
    pk_init();
    // A new clock second, so ctl_poll queues this second's status request.
    core.now += 1;
    ctl_poll();
    // Bounded so a port that stops taking bytes cannot hang the test.
    for (int j = 0; j < 1000 && charq_peek(pk.host_q); ++j) pk_pump();
    std::vector<std::string> b = blocks();
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(b.back(), "OOP") << "the status is asked at once, not after 5 s";
    status("OPAC3S");
    EXPECT_EQ(lnk.link_mode, LM_ARQ);
    EXPECT_EQ(lnk.sending, 1);
}

// What a start-up without an answering controller showed, and how long it
// took on the fake clock.
struct cut_short {
    std::string shown;
    int64_t took_ms = 0;
};

class pk232_no_answer : public pk232_fixture {
  protected:
    // The controller takes no byte: no CTS, or the device away (the real
    // port then reports nothing at all).
    void away() {
        port.cts = false;
        port.tx_ready = false;
    }
    void back() {
        port.cts = true;
        port.tx_ready = true;
    }
    // open_fails makes only this open fail, then the device is present again for later reopening;
    // the pushed Enter serves pk_init's key wait after the CTS warning.
    cut_short start(bool open_fails = false) {
        if (open_fails) port.present = false;
        keys.push(K_ENTER); // for the CTS warning
        testing::internal::CaptureStderr();
        int64_t t0 = clk.mono_ms();
        pk_init();
        port.present = true;
        return {testing::internal::GetCapturedStderr(), clk.mono_ms() - t0};
    }
    // Main-loop polls over `seconds` of the clock; what they showed.
    std::string passes(int seconds) {
        testing::internal::CaptureStderr();
        for (int s = 0; s < seconds; ++s) {
            for (int i = 0; i < 20; ++i) {
                ctl_poll();
                for (int j = 0; j < 1000 && charq_peek(pk.host_q); ++j) pk_pump();
            }
            clk.advance_ms(1000);
            core.now = clk.wall();
        }
        return testing::internal::GetCapturedStderr();
    }
    static std::string setup() { return startup_bytes("", "RXN", "TXN"); }
    // The controller answers the status poll of this second and of the next.
    void answer_polls() {
        status("OPAM0R");
        run();
        status("OPAM0R");
        run();
    }
};

const std::string no_answer_line = "\r\nThe PK-232 does not answer: it is set up once it does\r\n";
const std::string answers_line = "\r\nThe PK-232 answers: setting it up\r\n";

bool has(const std::vector<std::string>& blocks, const char* b) {
    return std::find(blocks.begin(), blocks.end(), b) != blocks.end();
}

TEST_F(pk232_no_answer, StartWithoutCtsSkipsTheRestAndSetsUpOnceCtsComes) {
    away();
    cut_short c = start();
    EXPECT_EQ(c.shown, "\r\nWARNING:\r\nNo CTS received from the Amtor Channel PK-232\r\nPress any "
                       "key to continue...\r\n" +
                           no_answer_line);
    EXPECT_TRUE(keys.keys.empty());
    EXPECT_EQ(port.written(), "*") << "nothing but the autobaud byte leaves without CTS";
    // Bound: 1 s before and 1 s after '*', plus a first flush that gives up after 2 s without a
    // byte leaving.
    EXPECT_LE(c.took_ms, 4'200) << "two 1 s pauses and one flush that gives up after 2 s";
    EXPECT_EQ(charq_peek(pk.host_q), 0);

    // The loop runs meanwhile; nothing piles up for the controller, nothing is
    // repeated, and what the controller says is read away (a descriptor left
    // readable would keep waking the idle main loop).
    ctl_putc(0x18);
    port.feed("cmd:");
    const int64_t t0 = clk.mono_ms();
    EXPECT_EQ(passes(30), "");
    EXPECT_TRUE(port.in.empty());
    // Exactly 30 s shows that no poll sleeps while the controller takes nothing.
    EXPECT_EQ(clk.mono_ms() - t0, 30'000) << "no poll waits";
    EXPECT_EQ(port.written(), "*");
    EXPECT_EQ(charq_peek(pk.host_q), 0);

    port.out.clear();
    // With CTS and a transmitter back, pk_setup_when_answering runs setup_controller whole, from
    // the autobaud byte on.
    back();
    EXPECT_EQ(passes(1), answers_line);
    EXPECT_EQ(port.written().substr(0, setup().size()), setup())
        << "the whole start-up, autobaud byte first";
    port.out.erase(port.out.begin(), port.out.begin() + setup().size());
    EXPECT_EQ(blocks(), std::vector<std::string>{"OOP"}) << "the status poll runs";
    answer_polls();
    EXPECT_TRUE(has(blocks(), "OTC")) << "commands queued meanwhile go once answered";
}

TEST_F(pk232_no_answer, ChannelResetWithoutCtsIsAsShortAndSaysItAgain) {
    away();
    start();
    port.out.clear();
    // pk_init clears gate.owed before setup_and_start, so was_owed is false, the full waits apply
    // again and the notice is shown again.
    cut_short c = start(); // Tab menu R
    EXPECT_LE(c.took_ms, 4'200);
    EXPECT_EQ(port.written(), "*");
    EXPECT_NE(c.shown.find(no_answer_line), std::string::npos);
    EXPECT_EQ(passes(5), "");
}

TEST_F(pk232_no_answer, ControllerThatStopsTakingBytesMidwayIsSetUpWhenBack) {
    // The controller takes the first 20 bytes, then nothing until told.
    struct tiring : fake_serial {
        int left = 20;
        uint16_t status() override {
            uint16_t st = fake_serial::status();
            // After 20 writes the status loses TX_READY and CTS, so the set-up stops mid-stream
            // and exactly its first 20 bytes leave.
            return left > 0 ? st : static_cast<uint16_t>(st & ~(SIO_TX_READY | SIO_CTS));
        }
        void write(uint8_t b) override {
            fake_serial::write(b);
            --left;
        }
    } p;
    serial_install(&p);
    testing::internal::CaptureStderr();
    pk_init();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), no_answer_line);
    EXPECT_EQ(p.written(), setup().substr(0, 20));
    p.out.clear();
    p.left = 100000;
    EXPECT_EQ(passes(1), answers_line);
    EXPECT_EQ(p.written().substr(0, setup().size()), setup());
    serial_install(&port);
}

TEST_F(pk232_no_answer, ChannelResetWhileTheDeviceIsAwaySetsItUpWhenBack) {
    fake_process proc;
    process_install(&proc);
    away();
    bool ended = false;
    cut_short c;
    try {
        // The fixture's start already set port_opened, so the failed open shows only the Cannot
        // open line, marks the start-up owed and returns without ctl_missing or a key wait.
        c = start(true);
    } catch (const process_exit&) {
        ended = true;
    }
    process_install(nullptr);
    EXPECT_FALSE(ended) << "the device opened once: a later reset never ends the program";
    EXPECT_EQ(c.shown, "Cannot open /dev/ttyS0: No such device\r\n");
    // The Enter pushed by start is still unread.
    EXPECT_EQ(keys.keys.size(), 1u) << "no key is waited for";
    ctl_putc(0x18);
    EXPECT_EQ(passes(10), "");
    EXPECT_TRUE(port.out.empty());

    back();
    EXPECT_EQ(passes(1), answers_line);
    EXPECT_EQ(port.written().substr(0, setup().size()), setup());
    port.out.erase(port.out.begin(), port.out.begin() + setup().size());
    EXPECT_EQ(blocks(), std::vector<std::string>{"OOP"}) << "polling goes on";
    answer_polls();
    EXPECT_TRUE(has(blocks(), "OTC"));
}

// Once the start-up is owed, gate_wait gives up at once, so the PA flush fails and HON and the 1 s
// pause are skipped.
TEST_F(pk232_no_answer, ShutdownWhileTheControllerDoesNotAnswerEndsAtOnce) {
    away();
    start();
    const int64_t t0 = clk.mono_ms();
    ctl_shutdown();
    EXPECT_LE(clk.mono_ms() - t0, 100) << "a controller known not to answer is not waited for";
}

// Shutdown sends PA then HON; suspend sends PA only; resume only queues PC_STANDBY, which later
// polling turns into the AM block.
TEST_F(pk232_init, ShutdownSuspendResume) {
    ctl_shutdown();
    EXPECT_EQ(port.written(), frame("PA") + frame("HON"));
    port.out.clear();
    ctl_suspend();
    EXPECT_EQ(port.written(), frame("PA"));
    port.out.clear();
    ctl_resume();
    run();
    EXPECT_EQ(blocks(), std::vector<std::string>{"OAM"});
}

// pk_pump writes nothing without TX_READY; the PA flush gives up after 2 s and empties host_q
// through pk_drop_host_q, and HON is then skipped.
TEST_F(pk232_init, ShutdownEndsEvenWhenTheTransmitterNeverTakesAByte) {
    port.tx_ready = false;
    int64_t t0 = clk.mono_ms();
    ctl_shutdown();
    EXPECT_LE(clk.mono_ms() - t0, 6'000);
    EXPECT_EQ(charq_peek(pk.host_q), 0);
}

// A pass that moved nothing waits to the next whole second unless a block
// waits for a full transmitter; waiting for CTS is no reason to spin.
TEST_F(pk232_init, IdleWaitIsShortOnlyWhileTheTransmitterIsFull) {
    struct row {
        bool cts, tx_ready;
        int16_t busy;    // the pump moved a byte
        int64_t wait_ms; // the idle wait after it, from a whole second
    };
    // With CTS but a full transmitter the pump calls wait_poll_within(GIVE_UP_STEP_MS), so the
    // wait is 10 ms; without CTS it returns before that check and the wait runs to the whole
    // second; with both a byte leaves and the pass is busy.
    for (row r : {row{true, false, 0, 10}, row{false, false, 0, 1000}, row{false, true, 0, 1000},
                  row{true, true, 1, 1000}}) {
        SCOPED_TRACE(testing::Message() << r.cts << r.tx_ready);
        port.cts = r.cts;
        port.tx_ready = r.tx_ready;
        charq_clear(pk.host_q);
        pk_frame_command("OP");
        core.pass_busy = 0;
        // From a whole second, so the full idle wait is exactly 1000 ms.
        clk.advance_ms(1000 - clk.mono_ms() % 1000);
        pk_pump();
        EXPECT_EQ(core.pass_busy, r.busy);
        const int64_t t = clk.mono_ms();
        idle_wait_until_due();
        EXPECT_EQ(clk.mono_ms() - t, r.wait_ms);
    }
}

// With amtport below zero pk_init only creates the queues, and shutdown returns at once, so
// nothing is opened or written.
TEST_F(pk232_init, NoControllerDoesNothing) {
    settings.amtport = -1;
    port.device.clear();
    pk_init();
    ctl_putc('A');
    ctl_poll();
    ctl_shutdown();
    EXPECT_TRUE(port.out.empty());
    EXPECT_TRUE(port.device.empty());
}

} // namespace
