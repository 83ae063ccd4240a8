// The PK-232 driver's start-up, shutdown, suspend and resume on a fake port.
#include "controller/pk232/pk232_test_support.h"

#include "platform/process.h"

namespace {

std::string frame(const std::string& cmd) {
    return "\x01\x01O" + cmd + "\x17";
}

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
    for (row r : {row{0, 2400, 0xA3, "RXN", "TXN"}, row{1, 9600, 0xE3, "RXY", "TXY"},
                  row{0, 300, 0xA3, "RXN", "TXN"}, row{0, 1200, 0x83, "RXN", "TXN"}}) {
        SCOPED_TRACE(r.rate);
        settings.pk232rev = r.rev;
        settings.amtrate = r.rate;
        port.lines.clear();
        port.out.clear();
        pk_init();
        EXPECT_EQ(port.written(), startup_bytes("", r.rx, r.tx));
        ASSERT_EQ(port.lines.size(), 1u);
        EXPECT_EQ(port.lines[0], r.line);
        EXPECT_EQ(port.device, "/dev/ttyS0");
    }
}

TEST_F(pk232_init, AdelayIsCutToOneDigitAndRepeatedOnReset) {
    std::strcpy(settings.adelay, "12");
    pk_init();
    EXPECT_EQ(port.written(), startup_bytes("\rADELAY 1\r", "RXN", "TXN"));
    EXPECT_STREQ(settings.adelay, "1\r");
    port.out.clear();
    pk_init();
    EXPECT_EQ(port.written(), startup_bytes("\rADELAY 1\r", "RXN", "TXN"));
}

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

TEST_F(pk232_init, DeviceThatCannotBeOpenedEndsTheProgram) {
    fake_process proc;
    process_install(&proc);
    pk_reset(); // the first start
    port.present = false;
    settings.amtport = 2;
    keys.push(K_ENTER);
    testing::internal::CaptureStderr();
    int status = -1;
    try {
        pk_init();
    } catch (const process_exit& e) {
        status = e.status;
    }
    std::string shown = testing::internal::GetCapturedStderr();
    process_install(nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(shown, "Cannot open /dev/ttyS2: No such device\r\nSIODRV Not Found\r\nPress any key "
                     "to continue...\r\n");
    EXPECT_TRUE(keys.keys.empty());
    EXPECT_TRUE(port.out.empty());
}

TEST_F(pk232_init, ChannelResetStartsTheBlockReaderAfreshAndAwaitsNothing) {
    port.feed("\x01\x30"
              "A\x10"); // cut off behind a DLE
    read_all();
    pk.reply_seen = 0; // a status request was in flight
    pk_init();
    core.now += 1;
    ctl_poll();
    for (int j = 0; j < 1000 && charq_peek(pk.host_q); ++j) pk_pump();
    std::vector<std::string> b = blocks();
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(b.back(), "OOP") << "the status is asked at once, not after 5 s";
    status("OPAC3S");
    EXPECT_EQ(lnk.link_mode, LM_ARQ);
    EXPECT_EQ(lnk.sending, 1);
}

TEST_F(pk232_init, ChannelResetWhileTheDeviceIsAwayKeepsTheProgramRunning) {
    fake_process proc;
    process_install(&proc);
    port.present = false;
    testing::internal::CaptureStderr();
    bool ended = false;
    try {
        pk_init();
    } catch (const process_exit&) {
        ended = true;
    }
    std::string shown = testing::internal::GetCapturedStderr();
    process_install(nullptr);
    EXPECT_FALSE(ended);
    EXPECT_EQ(shown, "Cannot open /dev/ttyS0: No such device\r\n");
    EXPECT_TRUE(port.out.empty());
    ctl_putc(0x18);
    run();
    EXPECT_EQ(blocks(), std::vector<std::string>{"OTC"}) << "polling goes on";
}

TEST_F(pk232_init, NoCtsWarnsWaitsForAKeyAndGoesOnWithoutHanging) {
    port.cts = false;
    keys.push(K_ENTER);
    testing::internal::CaptureStderr();
    int64_t t0 = clk.mono_ms();
    pk_init();
    std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(shown, "\r\nWARNING:\r\nNo CTS received from the Amtor Channel PK-232\r\nPress any "
                     "key to continue...\r\n");
    EXPECT_TRUE(keys.keys.empty());
    EXPECT_EQ(port.written(), "*") << "nothing but the autobaud byte leaves without CTS";
    EXPECT_LT(clk.mono_ms() - t0, 60'000) << "each flush gives up after 2 s without CTS";
    EXPECT_EQ(charq_peek(pk.host_q), 0);
}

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

TEST_F(pk232_init, ShutdownEndsEvenWhenTheTransmitterNeverTakesAByte) {
    port.tx_ready = false;
    int64_t t0 = clk.mono_ms();
    ctl_shutdown();
    EXPECT_LE(clk.mono_ms() - t0, 6'000);
    EXPECT_EQ(charq_peek(pk.host_q), 0);
}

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
