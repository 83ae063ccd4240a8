// The PCI-3000 driver's receive step on a fake card: the status reports,
// room reports, received text with its translation, lower case and line
// filter, and a hostile byte stream.
#include "controller/pci3000/pci3000_test_support.h"

namespace {

using pci3000_rx = pci3000_fixture;

// Each row starts from a reset driver in FEC standby, feeds its reports and checks the resulting
// mode, status and sending flag; 0x84 sets listen so a later 0x81 leaves SBY, and 0xDD makes only
// the next 0x80 pass without effect.
TEST_F(pci3000_rx, StatusReportsSetTheLinkState) {
    struct row {
        const char* name;
        std::initializer_list<uint8_t> reports;
        int16_t mode, status, sending;
    };
    const row rows[] = {
        // While a call phases, the traffic reports change nothing.
        {"phasing ignores D2", {0x81, 0xD2}, LM_ARQ, LS_PHA, 0},
        {"linked", {0x81, 0xD2, 0xD6}, LM_ARQ, LS_IDL, 0},
        {"listening: a call report keeps SBY", {0x84, 0x81}, LM_ARQ, LS_SBY, 0},
        {"listening: traffic reports count", {0x84, 0x81, 0xD3}, LM_ARQ, LS_RQR, 0},
        {"keep-phase ignores one standby", {0x81, 0xDD, 0x80}, LM_ARQ, LS_PHA, 0},
        {"the second standby counts", {0x81, 0xDD, 0x80, 0x80}, LM_FEC, LS_SBY, 0},
        {"a call report ends keep-phase", {0x81, 0xDD, 0x81, 0x80}, LM_FEC, LS_SBY, 0},
        {"FEC standby", {0xD6, 0x82}, LM_FEC, LS_SBY, 0},
        {"FEC sending", {0xD9, 0x8A}, LM_FEC, LS_IDL, 1},
        {"FEC end", {0xD9, 0x8A, 0x8B}, LM_FEC, LS_IDL, 0},
        {"0x8A on an ARQ link does nothing", {0xD6, 0x8A}, LM_ARQ, LS_IDL, 0},
        {"this station sends", {0xDC}, LM_ARQ, LS_SBY, 1},
        {"this station receives", {0xDC, 0xDB}, LM_ARQ, LS_SBY, 0},
        {"traffic", {0xD7, 0xD1}, LM_ARQ, LS_TFC, 0},
        {"errors", {0xD8, 0xD4}, LM_ARQ, LS_ERR, 0},
        {"FEC idle", {0xDC, 0xDA}, LM_FEC, LS_IDL, 0},
        {"end of everything", {0xDC, 0xD6, 0xDE}, LM_FEC, LS_SBY, 0},
        {"unknown reports change nothing", {0xD6, 0x83, 0x90, 0xD5, 0xDF, 0xFF}, LM_ARQ, LS_IDL, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // pci_reset clears listen, keep_phase and the remembered last triple but keeps the queues,
        // so no row inherits the previous row's state.
        pci_reset();
        link(LM_FEC, LS_SBY, 0);
        card.feed(r.reports);
        run();
        EXPECT_EQ(lnk.link_mode, r.mode);
        EXPECT_EQ(lnk.link_status, r.status);
        EXPECT_EQ(lnk.sending, r.sending);
    }
}

// 0xD6 sets ARQ idle; a repeated 0xD6, 0xD7 and the unknown 0xF0 leave the triple equal to the
// last one, so status_report returns before raising link_changed, while 0xD1 moves the status to
// TFC.
TEST_F(pci3000_rx, LinkChangedOnlyWhenTheTripleChanges) {
    report({0xD6});
    lnk.link_changed = 0;
    report({0xD6, 0xD7, 0xF0});
    EXPECT_EQ(lnk.link_changed, 0);
    report({0xD1});
    EXPECT_EQ(lnk.link_changed, 1);
}

TEST_F(pci3000_rx, RoomReportsAreNumbers) {
    // 0x21 is "!" in the card's alphabet, but a room of 33, not "%".
    card.answer_room = false;
    // take() stores the byte after 0xC4 as the room before any alphabet translation, so 0x21 stays
    // 33.
    report({0xC4, 0x21});
    EXPECT_EQ(pci.room, 0x21);
    // The second 0xC4 arrives while value_follows is set, so it becomes the room and starts no new
    // report.
    report({0xC4, 0xC4});
    EXPECT_EQ(pci.room, 0xC4) << "a value of 0xC4 is no new report";
    EXPECT_EQ(drain_rx(), "");
}

// Text is dropped in standby, below 0x20 except CR and LF, and as the null code when LOWERCASE is
// 0; while sending, only a null code passes, as "@".
TEST_F(pci3000_rx, ReceivedTextRules) {
    struct row {
        const char* name;
        int16_t status, sending, lowercase;
        std::string from_card;
        std::string rx;
    };
    const row rows[] = {
        {"line end and the card's signs", LS_IDL, 0, 0, "5!\x07&\r\nOK", "5%*@\nOK"},
        {"control characters dropped", LS_IDL, 0, 0,
         "A\x01\x05\x1B"
         "B",
         "AB"},
        {"a turn ends a line", LS_TFC, 0, 0, "GA+?K", "GA+?\nK"},
        {"nothing in standby", LS_SBY, 0, 0, "NOISE\r\n", ""},
        {"null code dropped with LOWERCASE 0", LS_IDL, 0, 0, std::string("A\0B", 3), "AB"},
        {"lower case behind the null code", LS_IDL, 0, 1,
         std::string("\0HI \0"
                     "1",
                     6),
         "hi !"},
        // While this station sends, only the null code is taken, as "@".
        {"while sending", LS_IDL, 1, 1, std::string("ECHO\0", 5), "@"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        pci_reset();
        settings.lowercase = r.lowercase;
        card.feed_text(r.from_card);
        // The link is set after the bytes are fed but before the polls, and the polls read the
        // text, so this state is the one the text meets.
        link(LM_ARQ, r.status, r.sending);
        run();
        EXPECT_EQ(drain_rx(), r.rx);
    }
}

// 0xDC then 0xDB flips sending twice, and each flip clears the lowercase state in both directions,
// so "CD" arrives as capitals.
TEST_F(pci3000_rx, ChangeOfDirectionForgetsTheLowerCaseState) {
    settings.lowercase = 1;
    report({0xD6});
    card.feed_text(std::string("\0AB", 3));
    run();
    EXPECT_EQ(drain_rx(), "ab");
    report({0xDC, 0xDB}); // this station sent, now receives again
    card.feed_text("CD");
    run();
    EXPECT_EQ(drain_rx(), "CD");
}

// Seeds 7 and 8 give 20000 raw bytes each, fed from FEC standby with LOWERCASE 0 and then 1.
TEST_F(pci3000_rx, HostileStreamNeverCrashesOrLeaksReports) {
    for (int16_t lc : {0, 1}) {
        SCOPED_TRACE(lc);
        settings.lowercase = lc;
        ASSERT_NO_FATAL_FAILURE(hostile_stream(
            7 + lc, 20000, [this](uint8_t b) { card.to_host.push_back(b); }, LS_SBY, LM_FEC));
        // Leftover bytes are dropped so the next round starts with an empty card.
        card.to_host.clear();
    }
}

} // namespace
