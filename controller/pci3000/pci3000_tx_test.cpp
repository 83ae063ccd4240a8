// The PCI-3000 driver's sending side on a fake card: the in-band codes, the
// call, translation, room, tx_ready, the end of an FEC transmission and the
// lowercase convention.
#include "controller/pci3000/pci3000_test_support.h"

namespace {

using pci3000_tx = pci3000_fixture;

std::string bytes(std::initializer_list<uint8_t> b) {
    return std::string(b.begin(), b.end());
}

TEST_F(pci3000_tx, InBandCodesReachTheCardAsCommands) {
    struct row {
        const char* name;
        int16_t mode, status, sending;
        std::string in;
        std::string out; // what the card is given, room requests left out
    };
    const row rows[] = {
        // The call: standby first; a non-letter of the SELCAL goes as X; the
        // call command follows in the stream; the CR after it is dropped.
        {"ARQ call", LM_FEC, LS_SBY, 0, "\001A1B2\r",
         bytes({0xC6, 0x80, 0xA6, 'A', 'X', 'B', 'X', 0x00, 0x81})},
        {"FEC", LM_FEC, LS_SBY, 0, "\002", bytes({0xC6, 0x82, 0x8A})},
        {"turn in FEC: standby", LM_FEC, LS_IDL, 1, "\003", bytes({0xC6, 0x80})},
        {"turn on an ARQ link", LM_ARQ, LS_IDL, 0, "\003", bytes({0x8A})},
        {"turn in TTY: nothing", LM_TTY, LS_IDL, 0, "\003", ""},
        {"listen", LM_FEC, LS_SBY, 0, "\006", bytes({0xC6, 0x80, 0x84})},
        {"letters", LM_FEC, LS_SBY, 0, "\x7F", bytes({0x8C})},
        {"end", LM_FEC, LS_IDL, 1, "\004", bytes({0x8B})},
        {"standby", LM_ARQ, LS_IDL, 1, "\033A", bytes({0xC6, 0x80})},
        // ESC then R: the R is lost, 0x02 still starts FEC, and the text up
        // to the next A is lost with it.
        {"carrier test", LM_FEC, LS_SBY, 0, "\033R\002LOST", bytes({0xC6, 0x82, 0x8A})},
        {"signs in the card's alphabet", LM_FEC, LS_IDL, 1, "%*@\017", std::string("!\x07&$")},
        {"three line feeds make two", LM_FEC, LS_IDL, 1, "A\n\n\nB", "A\r\n\r\nB"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        pci_reset();
        sent();
        link(r.mode, r.status, r.sending);
        ctl_puts(r.in.c_str());
        link(r.mode, r.status, r.sending); // no report comes: text set TFC
        run();
        EXPECT_EQ(sent(), r.out);
    }
}

TEST_F(pci3000_tx, AfterEscOnlyAnAEndsTheDroppingWithAStandby) {
    link(LM_FEC, LS_SBY, 0);
    ctl_puts("\033RX");
    ctl_putc(0x7F); // the codes still act
    ctl_puts("a");
    run();
    EXPECT_EQ(sent(), bytes({0x8C}));
    ctl_puts("AB");
    link(LM_FEC, LS_IDL, 1);
    run();
    EXPECT_EQ(sent(), bytes({0xC6, 0x80, 'B'}));
}

TEST_F(pci3000_tx, WhoAreYouStartsTheAnswerbackWaitAndGoesAsDollar) {
    static int started;
    started = 0;
    ctl_hooks.aab_start = [] { ++started; };
    link(LM_ARQ, LS_IDL, 1);
    ctl_putc(0x0F);
    run();
    EXPECT_EQ(started, 1);
    EXPECT_EQ(sent(), "$");
    link(LM_FEC, LS_SBY, 0);
    ctl_putc(0x0F); // also with no link up
    EXPECT_EQ(started, 2);
}

TEST_F(pci3000_tx, EchoShowsTheTextAsTheProgramGaveIt) {
    link(LM_FEC, LS_IDL, 1);
    ctl_puts("Ab%*@\n");
    run();
    EXPECT_EQ(sent(), "Ab!\x07&\r\n");
    EXPECT_EQ(drain_echo(), "ab%*@\r\n") << "small letters with LOWERCASE 0";
}

TEST_F(pci3000_tx, TextWaitsForRoomAndWhileThisStationReceives) {
    pci_reset();
    link(LM_FEC, LS_IDL, 1);
    ctl_puts("ABC");
    card.answer_room = false;
    run();
    EXPECT_EQ(card.sent(), bytes({0xC4})) << "nothing but one room request in this second";
    card.written.clear();
    run();
    EXPECT_TRUE(card.written.empty()) << "the next request waits for the next second";

    card.answer_room = true;
    card.room = 246;
    next_second();
    EXPECT_EQ(sent(), "") << "246 is not room enough";
    card.room = 250;
    next_second();
    EXPECT_EQ(sent(), "ABC");

    link(LM_ARQ, LS_TFC, 0);
    ctl_puts("DEF");
    next_second();
    EXPECT_EQ(sent(), "") << "held while receiving";
    link(LM_ARQ, LS_IDL, 1);
    next_second();
    EXPECT_EQ(sent(), "DEF");
}

TEST_F(pci3000_tx, RoomAbove246LetsNineBytesGoPerReport) {
    link(LM_FEC, LS_IDL, 1);
    pci.room = 255;
    card.answer_room = false;
    ctl_puts("ABCDEFGHIJKL");
    run();
    EXPECT_EQ(sent(), "ABCDEFGHI");
}

TEST_F(pci3000_tx, ReadyDropsAfter101CharactersAndReturnsWhenAllIsSent) {
    link(LM_ARQ, LS_TFC, 0); // receiving: everything stays queued
    for (int i = 0; i < 101; ++i) ctl_putc('X');
    EXPECT_EQ(lnk.tx_ready, 1);
    lnk.link_changed = 0;
    ctl_putc('X');
    EXPECT_EQ(lnk.tx_ready, 0) << "the 102nd character";
    EXPECT_EQ(lnk.link_changed, 1);

    link(LM_ARQ, LS_TFC, 1);
    for (int s = 0; s < 20; ++s) next_second();
    EXPECT_EQ(sent(), std::string(102, 'X'));
    EXPECT_EQ(lnk.tx_ready, 0) << "not while the link carries traffic";
    lnk.link_status = LS_IDL;
    next_second();
    EXPECT_EQ(lnk.tx_ready, 1);
}

TEST_F(pci3000_tx, EndOfAnFecTransmissionQueuesStandbyOnce) {
    report({0xD9, 0x8A}); // FEC, this station sending
    ASSERT_EQ(lnk.link_mode, LM_FEC);
    ASSERT_EQ(lnk.sending, 1);
    ctl_puts("BYE\004");
    run();
    EXPECT_EQ(sent(), bytes({'B', 'Y', 'E', 0x8B}));
    report({0xDE}); // FEC standby
    EXPECT_EQ(sent(), bytes({0x80}));
    report({0x8A, 0xDE});
    EXPECT_EQ(sent(), "") << "once";
}

TEST_F(pci3000_tx, AbortDropsPendingTextAndAddsTheNoticeOnlyWithLowercase) {
    struct row {
        int16_t flag, lowercase;
        const char* after;
    };
    for (row r : {row{1, 1, "...\r\n"}, row{1, 0, ""}, row{0, 1, ""}}) {
        SCOPED_TRACE(r.flag * 10 + r.lowercase);
        settings.lowercase = r.lowercase;
        link(LM_ARQ, LS_TFC, 0);
        ctl_puts("UNSENT");
        lnk.tx_ready = 0;
        ctl_abort(r.flag);
        EXPECT_EQ(lnk.tx_ready, 1);
        EXPECT_EQ(sent(), bytes({0xC6}));
        link(LM_ARQ, LS_IDL, 1);
        next_second();
        EXPECT_EQ(sent(), r.after);
    }
}

TEST_F(pci3000_tx, LowercaseTravelsBehindTheNullCodeToTheLastCharacter) {
    settings.lowercase = 1;
    link(LM_ARQ, LS_IDL, 1);
    ctl_puts("Hi!");
    run();
    // The "1" that carries "!" is the last byte: it goes with the rest.
    EXPECT_EQ(sent(), std::string("H\0i\0\x31", 5));
    EXPECT_EQ(drain_echo(), "Hi!");
}

// The card has no descriptor: the driver tells the main loop when to poll it
// next: soon after a room request until the report is in (ten polls at
// most), every 100 ms while a link is up or text waits, else nothing.
TEST_F(pci3000_tx, TheCardAsksForItsNextPollWhileItHasWork) {
    auto wait_after_poll = [] {
        ctl_poll();
        return wait_capped(1000);
    };
    wait_capped(1000); // nothing left from the set-up
    link(LM_FEC, LS_SBY, 0);
    EXPECT_EQ(wait_after_poll(), 1000) << "a card in standby with nothing to send asks nothing";

    ++core.now;
    EXPECT_EQ(wait_after_poll(), 10) << "the request";
    EXPECT_EQ(wait_after_poll(), 10) << "0xC4 read";
    EXPECT_EQ(wait_after_poll(), 1000) << "the room read";

    card.answer_room = false;
    ++core.now;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(wait_after_poll(), 10) << i;
    EXPECT_EQ(wait_after_poll(), 1000) << "a card that does not answer is not polled fast for ever";

    link(LM_ARQ, LS_IDL, 0);
    EXPECT_EQ(wait_after_poll(), 100) << "a link is up";
    link(LM_FEC, LS_SBY, 0);
    ctl_putc('X');
    link(LM_FEC, LS_SBY, 0); // text set TFC
    EXPECT_EQ(wait_after_poll(), 100) << "text waits";
}

} // namespace
