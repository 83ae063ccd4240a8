// The PCI-3000 driver's detection, set-up, shutdown, suspend and resume on a
// fake card.
#include "controller/pci3000/pci3000_test_support.h"

#include "platform/process.h"

namespace {

using pci3000_init = pci3000_fixture;

// Builds a string from byte values so that 0 and bytes from 0x80 up can be written literally.
std::string bytes(std::initializer_list<uint8_t> b) {
    return std::string(b.begin(), b.end());
}

// The set-up with the fixture's call sign: the answerback text and its 0,
// the SELCAL field's first five bytes, then `tail`.
std::string setup_bytes(const std::string& selcal5, const std::string& tail) {
    // Laid out as 0xC5, 0xA8, the answerback text and its closing 0, then 0xA4 and the SELCAL
    // field; selcal5 must hold exactly the field's five bytes.
    return bytes({0xC5, 0xA8}) + std::string("\r\nDE N0CALL NCLL ") + '\0' + bytes({0xA4}) +
           selcal5 + tail;
}

// Each row sets the card settings and ERRTHRH, runs pci_init and compares everything written. In
// the third row each non-zero delay adds its command and value (0xA0 42, 0xA2 37, 0xA3 200) while
// the zero PCITD adds nothing, and ERRTHRH 0x12C reaches the card after 0xAE as its low byte,
// 0x2C.
TEST_F(pci3000_init, SetupCommandsFollowTheSettings) {
    struct row {
        const char* name;
        int16_t aab, pciscan, pcicd, pcitd, pciad, pcipd, pcidly, errthrh;
        std::string tail; // after the SELCAL
    };
    // "NCLL" fills four of the five SELCAL bytes, and one zero pads the fifth.
    const std::string ncll = std::string("NCLL") + '\0';
    const row rows[] = {
        {"defaults", 1, 0, 0, 0, 0, 0, 0, 3,
         bytes({0x8E, 0x92, 0x94, 0x9B, 0xC7, 0x98, 0x80, 0xAE, 0x03})},
        {"switches the other way", 0, 1, 0, 0, 0, 0, 1, 3,
         bytes({0x8E, 0x92, 0x95, 0x9A, 0xC8, 0x98, 0x80, 0xAE, 0x03})},
        // Numbers reach the card as they are: 42 is not the "*" of the
        // card's alphabet (0x07), 37 not its "%" ("!").
        {"delays as numbers", 1, 0, 42, 0, 37, 200, 0, 0x12C,
         bytes({0x8E, 0x92, 0x94, 0x9B, 0xA0, 42, 0xA2, 37, 0xA3, 200, 0xC7, 0x98, 0x80, 0xAE,
                0x2C})},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        settings.aab = r.aab;
        settings.pciscan = r.pciscan;
        settings.pcicd = r.pcicd;
        settings.pcitd = r.pcitd;
        settings.pciad = r.pciad;
        settings.pcipd = r.pcipd;
        settings.pcidly = r.pcidly;
        settings.amt_d = r.errthrh;
        card.written.clear();
        lnk.link_changed = 0;
        const int64_t t0 = clk.mono_ms();
        pci_init();
        EXPECT_EQ(card.sent(), setup_bytes(ncll, r.tail));
        EXPECT_GE(clk.mono_ms() - t0, 3000) << "the card is given 3 s after its reset";
        EXPECT_EQ(lnk.link_changed, 1);
    }
}

// Two letters leave three of the five SELCAL bytes, all written as 0.
TEST_F(pci3000_init, ShortSelcalIsPaddedWithZerosInItsFiveBytes) {
    std::strcpy(settings.myselcal, "AB");
    card.written.clear();
    pci_init();
    std::string s = card.sent();
    size_t at = s.find('\xA4');
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(s.substr(at + 1, 5), std::string("AB\0\0\0", 5));
}

// pci_reset makes each row a first start, which shows the message, waits for a key and ends with
// status 0. Without permission for the ports the card is never reset, and in both rows nothing is
// written.
TEST_F(pci3000_init, NoCardEndsTheFirstStartWithTheMessage) {
    struct row {
        const char* name;
        bool allowed, present;
        std::string shown;
    };
    const std::string msg = "\r\nPCI-3000 Not Found\r\nPress any key to continue...\r\n";
    const row rows[] = {
        {"no answer to the reset", true, false, msg},
        {"no permission for the ports", false, true,
         "No access to the I/O ports 0x260-0x264: Operation not permitted\r\n" + msg},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        pci_reset(); // the first start
        card.allowed = r.allowed;
        card.present = r.present;
        card.written.clear();
        card.resets = 0;
        fake_process proc;
        process_install(&proc);
        keys.push(K_ENTER);
        testing::internal::CaptureStderr();
        int status = -1;
        try {
            pci_init();
        } catch (const process_exit& e) {
            status = e.status;
        }
        std::string shown = testing::internal::GetCapturedStderr();
        process_install(nullptr);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(shown, r.shown);
        EXPECT_TRUE(keys.keys.empty()) << "a key is waited for";
        EXPECT_TRUE(card.written.empty());
        EXPECT_EQ(card.resets, r.allowed ? 1 : 0) << "no port is touched without permission";
    }
}

// There is no pci_reset here, so this is a later start: the message appears without the key
// prompt, the program goes on and no set-up is written.
TEST_F(pci3000_init, ChannelResetWithoutAnAnswerKeepsTheStationRunning) {
    card.present = false;
    fake_process proc;
    process_install(&proc);
    testing::internal::CaptureStderr();
    bool ended = false;
    try {
        pci_init();
    } catch (const process_exit&) {
        ended = true;
    }
    std::string shown = testing::internal::GetCapturedStderr();
    process_install(nullptr);
    EXPECT_FALSE(ended);
    EXPECT_EQ(shown, "\r\nPCI-3000 Not Found\r\n");
    EXPECT_TRUE(card.written.empty()) << "no set-up for a card that did not answer";
}

// Each call's card command is the only byte written, so the held "HELD" never goes before it:
// shutdown 0x85, suspend 0x86, resume 0x80.
TEST_F(pci3000_init, ShutdownSuspendResumeReachTheCardAtOnce) {
    // Text held back while receiving on an ARQ link must not hold back the stop.
    link(LM_ARQ, LS_TFC, 0);
    ctl_puts("HELD");
    struct row {
        void (*call)();
        uint8_t byte;
    };
    for (row r : {row{ctl_shutdown, 0x85}, row{ctl_suspend, 0x86}, row{ctl_resume, 0x80}}) {
        r.call();
        EXPECT_EQ(sent(), bytes({r.byte}));
    }
}

// A card that takes nothing costs shutdown one bounded wait, at most 2.1 s on the fake clock, and
// nothing is written.
TEST_F(pci3000_init, ShutdownOfAStuckCardEndsWithinItsBound) {
    card.stuck = true;
    const int64_t t0 = clk.mono_ms();
    ctl_shutdown();
    EXPECT_LE(clk.mono_ms() - t0, 2100);
    EXPECT_TRUE(card.written.empty());
}

// AMTPORT -1 means no controller: init, putc, poll and shutdown neither reset the card nor write
// to it, yet the queues are created all the same.
TEST_F(pci3000_init, NoControllerTouchesNoPort) {
    pci_reset();
    card.resets = 0;
    settings.amtport = -1;
    pci_init();
    ctl_putc('A');
    ctl_poll();
    ctl_shutdown();
    EXPECT_TRUE(card.written.empty());
    EXPECT_EQ(card.resets, 0);
    EXPECT_NE(pci.tx_q, nullptr) << "the queues exist all the same";
}

} // namespace
