// The PK-232 driver's sending side: in-band codes, data blocks with their
// translations and the five-character limit, the turn marker, the end code,
// text held while receiving, the silent controller and ctl_abort.
#include "controller/pk232/pk232_test_support.h"

namespace {

using pk232_tx = pk232_fixture;

TEST_F(pk232_tx, DataBlocksCarryAtMostFiveTranslatedCharacters) {
    struct row {
        const char* text;
        std::vector<std::string> blocks;
    };
    const row rows[] = {
        {"A*B",
         {" A\x07"
          "B"}},
        {"%@#*\x0F", {" \x7C\x7B\x7D\x07\x05"}},
        {"HELLO WORLD", {" HELLO", "  WORL", " D"}},
        {"A\nB", {" A\rB"}},
        {"X\x17Y", {" X\x10\x17Y"}}, // a data byte the controller frames with is sent behind DLE
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        link(LM_ARQ, LS_IDL, 1);
        ctl_puts(r.text);
        run();
        EXPECT_EQ(blocks(), r.blocks);
    }
}

TEST_F(pk232_tx, InBandCodesBecomeCommands) {
    struct row {
        std::string in;
        std::vector<std::string> blocks;
    };
    const row rows[] = {
        {"\033A", {"OAM"}}, {"\033a", {"OAM"}},
        {"\033x", {}},      {"\x02", {"OFE"}},
        {"\x06", {"OAL"}},  {"\x7F", {"OLO"}},
        {"\x18", {"OTC"}},  {"\x01WXYZ\r", {"OACWXYZ", " \r"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.in);
        link(LM_FEC, LS_SBY, 0);
        ctl_puts(r.in.c_str());
        for (size_t i = 0; i < r.blocks.size(); ++i) {
            run();
            pk.reply_seen = 1; // the controller answered
        }
        EXPECT_EQ(blocks(), r.blocks);
    }
}

TEST_F(pk232_tx, CallWaitsForTheFourthSelcalCharacter) {
    ctl_puts("\x01"
             "AB");
    run();
    EXPECT_TRUE(blocks().empty());
    ctl_puts("CD");
    run();
    EXPECT_EQ(blocks(), std::vector<std::string>{"OACABCD"});
}

TEST_F(pk232_tx, ThreeLineFeedsReachTheControllerAsTwo) {
    link(LM_FEC, LS_SBY, 1);
    ctl_puts("A\n\n\nB");
    run();
    EXPECT_EQ(blocks(), std::vector<std::string>{" A\r\rB"});
}

TEST_F(pk232_tx, TxReadyFollowsTheQueueAndTheIdleReport) {
    link(LM_ARQ, LS_IDL, 0);
    for (int i = 0; i < 50; ++i) ctl_putc('X');
    EXPECT_EQ(lnk.tx_ready, 1);
    ctl_putc('X');
    EXPECT_EQ(lnk.tx_ready, 0);
    EXPECT_EQ(lnk.link_status, LS_TFC);
    status("OPAC4S");
    run();
    EXPECT_EQ(blocks().size(), 11u);
    EXPECT_EQ(lnk.tx_ready, 0) << "the queue is empty but the controller still reports traffic";
    status("OPAC3S");
    ctl_poll();
    EXPECT_EQ(lnk.tx_ready, 1);
}

TEST_F(pk232_tx, StatusOncePerSecondAndNothingElseWhileAnAnswerIsAwaited) {
    link(LM_ARQ, LS_IDL, 1);
    core.now = 1001;
    ctl_putc('A');
    run();
    EXPECT_EQ(blocks(), std::vector<std::string>{"OOP"});
    status("OPAC3S");
    run();
    EXPECT_EQ(blocks(), std::vector<std::string>{" A"});
}

TEST_F(pk232_tx, SilentControllerIsAskedWithGGEveryFiveSeconds) {
    link(LM_ARQ, LS_IDL, 1);
    core.now = 1001;
    run();
    EXPECT_EQ(blocks(), std::vector<std::string>{"OOP"});
    ctl_puts("TEXT");
    std::vector<std::string> seen;
    for (int64_t t = 1002; t <= 1013; ++t) {
        core.now = t;
        run();
        for (auto& b : blocks()) seen.push_back(std::to_string(t - 1001) + b);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"6OGG", "12OGG"}));
    from_controller('O', std::string("GG") + '\0');
    read_all();
    core.now = 1014;
    run();
    EXPECT_EQ(blocks(), std::vector<std::string>{"OOP"});
}

TEST_F(pk232_tx, TextIsHeldWhileReceivingAndGoesFirstWhenSending) {
    link(LM_ARQ, LS_TFC, 0);
    ctl_puts("ABC");
    run();
    EXPECT_TRUE(blocks().empty());
    EXPECT_EQ(pk.hold_q->count, 3);
    link(LM_ARQ, LS_IDL, 1); // the turn has come
    ctl_puts("XYZ");
    run();
    EXPECT_EQ(blocks(), (std::vector<std::string>{" ABCXY", " Z"}));
}

TEST_F(pk232_tx, TurnMarkerAsksForTheTurnOnce) {
    core.mbo_on = 0;
    link(LM_ARQ, LS_IDL, 0);
    ctl_puts("\x03HI\x03");
    run();
    EXPECT_EQ(blocks(), std::vector<std::string>{"OAG"});
    pk.reply_seen = 1;
    run();
    EXPECT_TRUE(blocks().empty()) << "text waits for the turn; no second AG";
    status("OPAC3S");
    run();
    EXPECT_EQ(blocks(), std::vector<std::string>{" HI"});
}

TEST_F(pk232_tx, TurnMarkerWaitsWhileTheMailboxReceivesTraffic) {
    core.mbo_on = 1;
    link(LM_ARQ, LS_TFC, 0);
    ctl_puts("\x03OK");
    run();
    EXPECT_TRUE(blocks().empty());
    EXPECT_EQ(charq_peek(pk.tx_q), 0x03);
    status("OPAC3R");
    run();
    EXPECT_EQ(blocks(), std::vector<std::string>{"OAG"});
}

TEST_F(pk232_tx, EndCodeGoesAloneInADataBlockUnlessInStandby) {
    link(LM_ARQ, LS_IDL, 1);
    ctl_puts("BYE\x04");
    run();
    EXPECT_EQ(blocks(), std::vector<std::string>{" BYE\x04"}) << "inside a block 0x04 is data";
    ctl_putc(0x04);
    run();
    EXPECT_EQ(blocks(), std::vector<std::string>{" \x04"});
    EXPECT_EQ(core.session_state, SS_SBY);
    link(LM_FEC, LS_SBY, 0);
    ctl_putc(0x04);
    run();
    EXPECT_TRUE(blocks().empty());
}

TEST_F(pk232_tx, EndCodeWhilePhasingAsCallerReturnsToStandby) {
    link(LM_ARQ, LS_PHA, 1);
    ctl_putc(0x04);
    run();
    EXPECT_EQ(blocks(), std::vector<std::string>{"OAM"});
}

TEST_F(pk232_tx, AbortDropsUnsentTextAndClearsTheController) {
    struct row {
        int16_t lowercase, flag;
        const char* notice;
    };
    for (row r : {row{0, 1, " \r\n"}, row{1, 1, " ...\r\n"}, row{1, 0, " \r\n"}}) {
        settings.lowercase = r.lowercase;
        link(LM_ARQ, LS_TFC, 0);
        ctl_puts("HELD TEXT");
        run();
        link(LM_ARQ, LS_IDL, 1);
        ctl_puts("MORE");
        charq_puts("\x01\x01 PART", pk.host_q);
        ctl_abort(r.flag);
        run();
        pk.reply_seen = 1; // "TC" answered
        run();
        std::vector<std::string> b = blocks();
        ASSERT_GE(b.size(), 2u);
        EXPECT_EQ(b[0], "OTC");
        EXPECT_EQ(b[1], r.notice) << "nothing of the dropped text, the notice first";
    }
}

TEST_F(pk232_tx, AbortAlsoDropsTheLetterHeldBehindAShiftCode) {
    settings.lowercase = 1;
    link(LM_ARQ, LS_IDL, 1);
    ctl_puts("ABCDe");
    ctl_poll(); // the shift code takes the fifth place, the "e" waits behind it
    for (int j = 0; j < 100 && charq_peek(pk.host_q); ++j) pk_pump();
    ctl_abort(0);
    run();
    pk.reply_seen = 1; // "TC" answered
    run();
    EXPECT_EQ(blocks(), (std::vector<std::string>{std::string(" ABCD\0", 6), "OTC", " \r\n"}));
}

TEST_F(pk232_tx, LowercaseTravelsBehindTheShiftCodeAsZeroOnTheWire) {
    settings.lowercase = 1;
    link(LM_ARQ, LS_IDL, 1);
    ctl_puts("ABCDe");
    run();
    // The shift code fills the fifth place; its letter follows in the next block.
    EXPECT_EQ(blocks(), (std::vector<std::string>{std::string(" ABCD\0", 6), " e"}));
    ctl_puts("!");
    run();
    EXPECT_EQ(blocks(), (std::vector<std::string>{std::string(" \0"
                                                              "1",
                                                              3)}));
}

TEST_F(pk232_tx, LocalSessionWithAControllerEchoesText) {
    core.console_mode = CM_LOCAL;
    lnk.tx_ready = 0;
    ctl_puts("HI\x0F");
    EXPECT_EQ(lnk.tx_ready, 1);
    run();
    EXPECT_TRUE(blocks().empty());
    EXPECT_EQ(drain_echo(), "hi\x0F");
    ctl_local_key(0x81);
    EXPECT_EQ(lnk.link_mode, LM_ARQ);
    EXPECT_EQ(lnk.link_status, LS_IDL);
    ctl_local_key('l');
    EXPECT_EQ(drain_rx(), "L");
}

// A caller that waits for the mailbox links within less than a poll of the
// end of the link before: the controller's standby is never reported. Once
// this station's end code has gone out, an ARQ report of this station
// phasing, or receiving once everything before the end code has been
// echoed, is another link; the old one is reported over, its remains are
// cleared, and the next poll reports the new link at once. Receiving before
// that echo is the caller breaking in on this link: the end code still
// waits in the controller.
TEST_F(pk232_tx, ReportAfterTheEndCodeShowsANewLink) {
    struct row {
        int16_t status, sending; // when the end code goes
        bool echoed;             // the text before the end code came back
        std::vector<const char*> reports;
        int16_t mode; // after the last report
        bool cleared;
    };
    const row rows[] = {
        {LS_IDL, 1, true, {"OPAC3R"}, LM_FEC, true},
        {LS_IDL, 1, false, {"OPAC1R"}, LM_FEC, true},
        {LS_IDL, 1, true, {"OPAC1R"}, LM_FEC, true},
        {LS_IDL, 1, false, {"OPAC4R"}, LM_ARQ, false},          // the caller broke in
        {LS_IDL, 1, false, {"OPAC3R"}, LM_ARQ, false},          // the caller broke in
        {LS_IDL, 1, false, {"OPAC4S"}, LM_ARQ, false},          // the tail still goes out
        {LS_IDL, 1, true, {"OPAM0R", "OPAC3R"}, LM_ARQ, false}, // standby seen: an ordinary link
        {LS_OVR, 0, true, {"OPAC3R"}, LM_ARQ, false},           // ended as the turn went over
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.reports.back()) + (r.echoed ? ", echoed" : ""));
        pk_reset();
        pk.last_op_poll = core.now;
        link(LM_ARQ, r.status, r.sending);
        ctl_puts("SK\r\x04");
        run();
        ASSERT_EQ(blocks(), std::vector<std::string>{" SK\r\x04"});
        if (r.echoed) from_controller('/', "SK\r");
        for (const char* report : r.reports) status(report);
        EXPECT_EQ(lnk.link_mode, r.mode);
        run();
        if (!r.cleared) {
            EXPECT_TRUE(blocks().empty()) << "nothing of the link's end is cleared";
            continue;
        }
        EXPECT_EQ(blocks(), std::vector<std::string>{"OOP"}) << "the new link is asked for at once";
        status("OPAC3R");
        EXPECT_EQ(lnk.link_mode, LM_ARQ) << "the new link stands";
        run();
        EXPECT_EQ(blocks(), std::vector<std::string>{"OTC"}) << "the old link's remains go";
    }
}

} // namespace
