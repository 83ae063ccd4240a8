// The PK-232 driver's receiving side: status reports, AMTORTIMEOUT, the
// receive line filter, the echo, the lowercase convention and the frame
// parser's handling of what a controller can send.
#include "controller/pk232/pk232_test_support.h"

namespace {

using pk232_rx = pk232_fixture;

// Rows run in order on one link, each building on the one before. "OPAC7S" carries no status digit
// that status_of knows, so LS_RQR stays from "opac6r" while 'S' still sets sending. "OPPA" matches
// no branch and keeps the standby of "OPAM0R". The lowercase "opac6r" passes because report
// prefixes are compared uppercased.
TEST_F(pk232_rx, StatusReportsSetTheLinkState) {
    struct row {
        const char* report;
        int16_t mode, status, sending;
    };
    const row rows[] = {
        {"OPAC3S", LM_ARQ, LS_IDL, 1}, {"OPFE0R", LM_FEC, LS_SBY, 0}, {"OPAC0R", LM_ARQ, LS_PHA, 0},
        {"OPAL1R", LM_FEC, LS_PHA, 0}, {"OPAC2S", LM_ARQ, LS_OVR, 1}, {"OPAC4R", LM_ARQ, LS_TFC, 0},
        {"OPFE5S", LM_FEC, LS_ERR, 1}, {"opac6r", LM_ARQ, LS_RQR, 0}, {"OPAC7S", LM_ARQ, LS_RQR, 1},
        {"OPAM0R", LM_FEC, LS_SBY, 0}, {"OPPA", LM_FEC, LS_SBY, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.report);
        status(r.report);
        EXPECT_EQ(lnk.link_mode, r.mode);
        EXPECT_EQ(lnk.link_status, r.status);
        EXPECT_EQ(lnk.sending, r.sending);
    }
}

TEST_F(pk232_rx, ShortStatusReportChangesOnlyWhatItCarries) {
    status("OPAC3R");
    // This block writes "ABCDESX" into the frame buffer. The later "OPAC" overwrites only four
    // bytes and a terminator, so position five still holds 'S', which would set sending were the
    // report's length not checked.
    from_controller('0', "ABCDESX"); // leaves longer text in the block buffer
    read_all();
    for (const char* r : {"OPAC", "OPAC3", "OPFE"}) {
        SCOPED_TRACE(r);
        status(r);
        EXPECT_EQ(lnk.sending, 0);
    }
}

TEST_F(pk232_rx, LinkChangedOnlyWhenTheTripleChanges) {
    status("OPAC3S");
    EXPECT_EQ(lnk.link_changed, 1);
    lnk.link_changed = 0;
    // A repeat leaves mode, status and sending all equal to the last report, so nothing is raised;
    // the next report changes only the status digit.
    status("OPAC3S");
    EXPECT_EQ(lnk.link_changed, 0);
    status("OPAC4S");
    EXPECT_EQ(lnk.link_changed, 1);
}

TEST_F(pk232_rx, StandbyReportKeepsTheLinkShownUntilAmtorTimeout) {
    settings.amtortimeout = 60;
    core.mbo_on = 1;
    core.session_state = SS_OPN;
    // Traced: the ARQ report stamps last_arq_report at 1000, SetUp's clock. At 1030, 1000 + 60 >
    // 1030 keeps ARQ phasing; at 1061, 1060 > 1061 fails and standby follows.
    status("OPAC3R");
    core.now += 30;
    status("OPAM0R");
    EXPECT_EQ(lnk.link_mode, LM_ARQ);
    EXPECT_EQ(lnk.link_status, LS_PHA);
    core.now += 31;
    status("OPAM0R");
    EXPECT_EQ(lnk.link_mode, LM_FEC);
    EXPECT_EQ(lnk.link_status, LS_SBY);
    EXPECT_EQ(lnk.sending, 0);
}

TEST_F(pk232_rx, StandbyReportWithoutASessionIsStandbyAtOnce) {
    core.mbo_on = 1;
    // With the session in standby the OPAM report takes effect at once, whatever AMTORTIMEOUT
    // holds.
    core.session_state = SS_SBY;
    status("OPAC3R");
    status("OPAM0R");
    EXPECT_EQ(lnk.link_mode, LM_FEC);
    EXPECT_EQ(lnk.link_status, LS_SBY);
}

TEST_F(pk232_rx, ReceivedTextThroughTheLineFilter) {
    struct row {
        std::string in, out;
    };
    const std::string line85(85, 'X');
    const row rows[] = {
        {"HELLO\r\n", "HELLO\n"},
        {"GA+?", "GA+?\n"},
        {"A\r\rB", "A\n\rB"},
        {"A\n\n\n\nB", "A\n\nB"},
        {"A\n\rB", "A\nB"},
        {"50\x7C \x7B \x7D \x07", "50% @ # *"},
        {line85, std::string(79, 'X') + "\n" + std::string(6, 'X')},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.in);
        // Each row starts from a fresh driver, then reply_seen and the poll stamps are set as
        // SetUp sets them, so the poll does not send GG or OP.
        pk_reset();
        pk.reply_seen = 1;
        pk.last_op_poll = pk.last_exchange = core.now;
        // Blocks of at most 100 characters stay below the parser's 128-byte cut, so the
        // 85-character line arrives whole and only the filter splits it at 79.
        for (size_t at = 0; at < r.in.size(); at += 100) from_controller('0', r.in.substr(at, 100));
        read_all();
        EXPECT_EQ(drain_rx(), r.out);
    }
}

TEST_F(pk232_rx, MonitoredTextCountsAsReceived) {
    // Type '?' is the monitored block, filtered like received text but never taken as the turn
    // changing.
    from_controller('?', "CQ\r");
    read_all();
    EXPECT_EQ(drain_rx(), "CQ\n");
}

// Received text on an ARQ link means the other station holds the turn, even
// before the next status report says so, and so does this station's own
// "+?" coming back as sent; monitored text, an empty block and a "+" and "?"
// apart say nothing about this station's link.
TEST_F(pk232_rx, ReceivedArqTextEndsThisStationsTurn) {
    struct row {
        const char* report;
        char type;
        const char* text;
        int16_t sending;
    };
    // Traced: "QRU GA+?" ends the turn since '?' follows '+', while in "1+1 ?" a space precedes
    // '?'. The empty block and the OPFE rows leave sending at 1.
    const row rows[] = {
        {"OPAC3S", '0', "RFRF\r", 0}, {"OPAC3S", '?', "RFRF\r", 1},   {"OPAC3S", '0', "", 1},
        {"OPFE3S", '0', "CQ\r", 1},   {"OPAC3S", '/', "QRU GA+?", 0}, {"OPAC3S", '/', "1+1 ?", 1},
        {"OPFE3S", '/', "GA+?", 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.report) + " " + r.type + " " + r.text);
        status(r.report);
        // Each row's report sets sending back to 1, which can itself raise link_changed, so the
        // flag is cleared before the text arrives.
        lnk.link_changed = 0;
        from_controller(r.type, r.text);
        read_all();
        EXPECT_EQ(lnk.sending, r.sending);
        EXPECT_EQ(lnk.link_changed, r.sending == 0 ? 1 : 0);
        drain_rx();
        drain_echo();
    }
}

TEST_F(pk232_rx, EchoIsLowerCasedUnlessLowercaseIsOn) {
    // The controller's 0x7C comes back as '%'. With lowercase off, the letters arrive lowercased
    // in the echo.
    from_controller('/', "HELLO \x7C");
    read_all();
    EXPECT_EQ(drain_echo(), "hello %");
    settings.lowercase = 1;
    from_controller('/', std::string("A\0B", 3));
    read_all();
    EXPECT_EQ(drain_echo(), "Ab");
}

TEST_F(pk232_rx, LowercaseConventionOnReceivedText) {
    settings.lowercase = 1;
    // The literal is split so the NUL and '1' do not form the escape \01, and the length counts
    // the embedded NULs. With the convention on, the NUL after H lowers the rest, and the NUL
    // before 1 gives '!'.
    from_controller('0', std::string("H\0ELLO \0"
                                     "1",
                                     9));
    read_all();
    EXPECT_EQ(drain_rx(), "Hello !");
    settings.lowercase = 0;
    from_controller('0', std::string("A\0B", 3));
    read_all();
    EXPECT_EQ(drain_rx(), "AB") << "without the convention the shift code is dropped";
}

TEST_F(pk232_rx, WhatACorruptControllerSendsNeverCrashesOrRepeats) {
    // Bytes outside any block, a block of unknown type, a DLE-escaped ETB,
    // an over-long block, and a second ETB without a new SOH.
    port.feed("OPAC3S\x17");
    from_controller('X', "OPAC3S");
    // The split keeps 'B' out of the hex escape. from_controller writes no DLE, so the test places
    // 0x10 itself, and the escaped ETB stays as text.
    from_controller('0', std::string("A\x10\x17"
                                     "B",
                                     4));
    from_controller('0', std::string(300, 'Y'));
    // The 300-Y block already ended with its own ETB, so these two fall outside any frame. A count
    // of exactly 128 shows the block was cut once and handed over once.
    port.feed("\x17\x17");
    read_all();
    EXPECT_EQ(lnk.link_mode, LM_FEC) << "no status taken from outside a response block";
    std::string rx = drain_rx();
    EXPECT_EQ(rx.substr(0, 3), "A\x17"
                               "B");
    EXPECT_EQ(std::count(rx.begin(), rx.end(), 'Y'), 128)
        << "the block is cut at 128 and handed over once";
}

TEST_F(pk232_rx, StatusBlockAnswersTheAwaitedReply) {
    pk.reply_seen = 0;
    // Type '_' is the "other" block, which only marks the awaited reply as seen.
    from_controller('_', "XX");
    read_all();
    EXPECT_EQ(pk.reply_seen, 1);
}

TEST_F(pk232_rx, NulFromTheWireIsTheShiftCode) {
    port.feed(std::string("\x01\x30"
                          "A\0B\x17",
                          6));
    // The bytes are parsed only in read_all, so the setting made after feeding still decides how
    // the NUL decodes.
    settings.lowercase = 1;
    read_all();
    EXPECT_EQ(drain_rx(), "Ab");
}

} // namespace
