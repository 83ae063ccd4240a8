// The PK-232 driver's text flow: text typed while the other station holds
// the turn, however much, reaches the air whole and in order once this
// station sends, without overrunning the driver's queues or the unit's
// transmit buffer.
#include "controller/pk232/pk232_test_support.h"

namespace {

using pk232_flow = pk232_unit_fixture;

// Numbered words in lines, as an operator types them.
std::string typed_text(size_t chars) {
    std::string t;
    for (int n = 0; t.size() < chars; ++n) {
        t += "W" + std::to_string(n) + (n % 9 == 8 ? "\n" : " ");
    }
    t.resize(chars);
    return t;
}

TEST_F(pk232_flow, HeldTextOfAnyLengthReachesTheAirWholeAndInOrder) {
    struct row {
        size_t chars;
        int chars_per_cycle; // the unit's air speed
    };
    for (row r : {row{900, 3}, row{10'000, 30}}) {
        SCOPED_TRACE(r.chars);
        pk_reset();
        unit = pk232_unit{};
        unit.chars_per_cycle = r.chars_per_cycle;
        loop(2000); // the caller holds the turn: ARQ, receiving
        ASSERT_EQ(lnk.link_mode, LM_ARQ);
        ASSERT_EQ(lnk.sending, 0);
        const std::string text = typed_text(r.chars);
        for (size_t i = 0; i < text.size(); i += 8) { // a word a pass
            ctl_puts(text.substr(i, 8).c_str());
            pass();
        }
        loop(3000);
        EXPECT_EQ(unit.air, "") << "nothing goes while the caller holds the turn";
        unit.we_send = true; // the caller hands over
        for (int s = 0; s < 3000 && unit.air.size() < text.size(); ++s) loop(1000);
        std::string want = text;
        std::replace(want.begin(), want.end(), '\n', '\r');
        EXPECT_EQ(unit.air.size(), want.size());
        EXPECT_TRUE(unit.air == want) << "the text on the air differs from the text typed";
        EXPECT_EQ(unit.dropped, 0u) << "the unit's buffer overran";
    }
}

// Dropping host_q (an abort, the operator's 0x18) can take a command whose
// answer the driver awaits: the command never reached the controller, and
// polling goes on at once, not after the 5 s of a silent controller.
TEST_F(pk232_flow, ACommandDroppedFromTheQueueIsNeverWaitedFor) {
    struct row {
        const char* name;
        void (*drop)();
    };
    const row rows[] = {
        {"abort", [] { ctl_abort(0); }},
        {"abort with notice", [] { ctl_abort(1); }},
        {"operator's discard", [] { ctl_putc(0x18); }},
    };
    unit.we_send = true;
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        loop(2000);
        clk.advance_ms(1000 - clk.mono_ms() % 1000);
        core.now = clk.wall();
        ctl_poll(); // the status request of this second, queued, not yet sent
        ASSERT_NE(charq_peek(pk.host_q), 0);
        r.drop();
        unit.commands.clear();
        loop(1500);
        EXPECT_NE(unit.commands.find("TC"), std::string::npos) << unit.commands;
        EXPECT_NE(unit.commands.find("OP"), std::string::npos) << unit.commands;
        EXPECT_EQ(unit.commands.find("GG"), std::string::npos) << unit.commands;
    }
}

// The turn marker acted on while the last report said this station sends,
// though the caller took the turn since: the driver asks for the turn once
// it learns so, unless the text after the marker has already gone out.
TEST_F(pk232_flow, TheTurnMarkerTakesTheTurnBackFromACallerWhoTookItSinceTheReport) {
    struct row {
        const char* name;
        bool caller_took_it; // right after the marker went
        bool ag;
    };
    const row rows[] = {
        {"the caller took the turn", true, true},
        {"this station kept it", false, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        pk_reset();
        unit = pk232_unit{};
        unit.we_send = true;
        loop(2300); // last report: ARQ, idle, this station sends
        ASSERT_EQ(lnk.sending, 1);
        unit.chars_per_cycle = 0; // the controller has not begun to send it
        ctl_putc(0x03);
        ctl_puts("NCNC\n");
        for (int i = 0; i < 50; ++i) pass();
        ASSERT_EQ(unit.buffer, "NCNC\r") << "the text reached the controller";
        if (r.caller_took_it) unit.we_send = false;
        unit.chars_per_cycle = 3;
        loop(3000);
        if (!r.caller_took_it) unit.we_send = false; // once the text went
        loop(3000);
        EXPECT_EQ(unit.commands.find("AG") != std::string::npos, r.ag) << unit.commands;
        EXPECT_EQ(unit.air, "NCNC\r");
    }
}

} // namespace
