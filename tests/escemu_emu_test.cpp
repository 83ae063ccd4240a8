// escemu, the escape-command controller emulator, driven over its
// pseudo-terminal with the bytes the mailbox's driver writes: the set-up
// command strings, status requests, the text stream with its control bytes,
// and the remote station's operator on its standard input.
#include "tests/support/emu_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string setup = "\x1bIWXYZL0N0T90A";

class escemu_e2e : public emu_test {
  protected:
    escemu_e2e() : emu_test("escemu") {}
};

TEST_F(escemu_e2e, SetUpStringsEndWhereTheirFirstAIs) {
    struct row {
        const char* name;
        std::string bytes;
        std::vector<std::string> log; // after the bytes, a call of the remote, /status
        int status;
    };
    const row rows[] = {
        {"ERRTHRH 0",
         setup,
         {"SELCAL WXYZ", "command IWXYZL0N0T90A", "W1XYZ (WXYZ) calls WXYZ: phasing",
          "parameters L0 N0 T90"},
         0x96},
        {"ERRTHRH 2, AMT-F 1",
         "\x1bIWXYZL0N0D2F1T90A",
         {"SELCAL WXYZ", "command IWXYZL0N0D2F1T90A", "parameters D2 F1 L0 N0 T90"},
         0x96},
        // The SELCAL's A ends the command; the rest is text, which standby drops.
        {"SELCAL with an A",
         "\x1bIKABCL0N0T90A",
         {"SELCAL cut short by the command's end: \"K\"", "command IKA",
          "text in standby dropped: BCL0N0T90A"},
         0x96},
        // Shut down or suspended: an ESC alone leaves a command open; the unit
        // reports ESC and takes no call.
        {"ESC alone",
         setup + "\x1b",
         {"no answer, the controller is reading a command (ESC)", "command open"},
         0x97},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        emu_session s;
        ASSERT_NO_FATAL_FAILURE(start(s, "10"));
        s.send(r.bytes);
        EXPECT_EQ(s.status(), r.status);
        s.op("/link W1XYZ WXYZ");
        expect_in_order(s, r.log);
        EXPECT_EQ(s.finish(), 0);
    }
}

TEST_F(escemu_e2e, CalledLinkCarriesTurnsWhoAreYouAndEndsOnTheEndCode) {
    emu_session s;
    ASSERT_NO_FATAL_FAILURE(start(s, "50"));
    s.send(setup);
    ASSERT_EQ(s.status(), 0x96);

    s.op("/link W1XYZ WXYZ");
    EXPECT_EQ(s.status(), 0x85); // phasing: ARQ, receiving
    EXPECT_EQ(s.wait_status(0x83), 0x83);

    // Received: small letters as capitals, the apostrophe as the bell.
    s.op("Hello, it's W1XYZ");
    EXPECT_TRUE(s.wait_text("HELLO, IT\x07S W1XYZ\r\n")) << s.text_shown();

    // 0x03 takes the turn: a change-over (OVR), then this station sends.
    s.send("\x03");
    EXPECT_EQ(s.status(), 0x8C);
    EXPECT_EQ(s.wait_status(0x8B), 0x8B);

    // "$" asks who is there: the remote answers and hands the turn back.
    s.send("qrv $");
    EXPECT_TRUE(s.wait_text("\r\nDE W1XYZ WXYZ+?")) << s.text_shown();
    EXPECT_TRUE(s.wait_log("MBX: QRV <WRU>")) << s.log_text();
    EXPECT_EQ(s.wait_status(0x8B), 0x8B);

    // "+?" hands the turn over; the remote's who-are-you arrives as "$".
    s.send("GA+?");
    EXPECT_EQ(s.wait_status(0x83), 0x83);
    s.op("/wru");
    EXPECT_TRUE(s.wait_text("WXYZ+?$")) << s.text_shown();
    s.send("\x03\nDE N0CALL NCLL +?");
    EXPECT_TRUE(s.wait_log("MBX: DE N0CALL NCLL +?")) << s.log_text();
    EXPECT_EQ(s.wait_status(0x83), 0x83);

    // The end code after text already queued: the text goes, then the link
    // ends; standby keeps the last link's mode and sending bits.
    s.send("\x03"
           "73 SK\r\n\x04");
    EXPECT_TRUE(s.wait_log("link ended by the mailbox (end code)")) << s.log_text();
    EXPECT_EQ(s.status(), 0x8E);
    expect_in_order(s, {"MBX: 73 SK", "link ended by the mailbox"});
    EXPECT_EQ(s.finish(), 0);
}

TEST_F(escemu_e2e, FecCarrierTestListenAndHeardFec) {
    emu_session s;
    ASSERT_NO_FATAL_FAILURE(start(s, "10"));
    s.send(setup);

    // The mailbox's own call: phasing with this station sending; the CR after
    // the SELCAL is text for the link; the remote ends it.
    s.send("\x01WXYZ\r");
    EXPECT_EQ(s.status(), 0x8D);
    EXPECT_EQ(s.wait_status(0x8B), 0x8B);
    s.op("/end");
    EXPECT_EQ(s.status(), 0x8E);

    // FEC: capitals on the air; the null code shifts to small letters.
    s.send("\x02");
    EXPECT_EQ(s.status(), 0x9B);
    s.send(std::string("cq de N0CALL \0QRV\r\n\x04", 20));
    EXPECT_TRUE(s.wait_log("transmission ended by the mailbox (end code)")) << s.log_text();
    EXPECT_TRUE(s.wait_log("MBX: CQ DE N0CALL qrv")) << s.log_text();
    EXPECT_EQ(s.status(), 0x9E);

    // Carrier test: RTTY on the air inside the open command, until ESC A.
    s.send("\x1bR\x02");
    EXPECT_EQ(s.status(), 0xAB);
    s.op("/link");
    EXPECT_TRUE(s.wait_log("no answer, the controller is in RTTY")) << s.log_text();
    s.send("\x1b"
           "A");
    EXPECT_TRUE(s.wait_log("standby (ESC A)")) << s.log_text();
    EXPECT_EQ(s.status(), 0xAE);

    // Listening: other stations' traffic comes through; no call is taken.
    s.send("\x06");
    EXPECT_EQ(s.status(), 0x83);
    s.op("QSO HEARD");
    EXPECT_TRUE(s.wait_text("QSO HEARD\r\n")) << s.text_shown();
    s.op("/link");
    EXPECT_TRUE(s.wait_log("no answer, the controller is in listen")) << s.log_text();

    // An FEC transmission heard from standby, then standby again.
    s.send("\x1b"
           "A");
    s.op("/fec CQ DE W1XYZ");
    EXPECT_TRUE(s.wait_text("CQ DE W1XYZ\r\n")) << s.text_shown();
    EXPECT_TRUE(s.wait_log("FEC transmission of the remote station ended")) << s.log_text();
    EXPECT_EQ(s.status(), 0x96);
    EXPECT_EQ(s.finish(), 0);
}

} // namespace
