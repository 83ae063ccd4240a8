// Channel output: the turn marker, the identification line and when it is
// sent, and the flush of the received side before a prompt.
#include "channel/a_send.h"

#include "channel/channel.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/timers.h"
#include "tests/support/station.h"

#include <cstring>

namespace {

using rc = recording_controller;

// The fixture records what reaches the controller and fixes both calls, so each expected string
// can spell out the identification.
struct a_send_case : station_test {
    void SetUp() override {
        station_test::SetUp();
        rc::install();
        std::strcpy(settings.mycall, "K9ABC");
        std::strcpy(core.remote_call, "W1XYZ");
    }
};

} // namespace

// Each row sets the due flag, the three session flags and the suffix, sends the same prompt, then
// checks the bytes sent and the flag left. For example, kind 1 with due 0 sends no identification.
TEST_F(a_send_case, identification_kinds) {
    struct row {
        int16_t ident, due, logged_in, fwd_active, fwd_call;
        const char* suffix;
        const char* sent;
        int16_t due_after;
    };
    const row rows[] = {
        {2, 0, 1, 0, 0, "", "\x03W1XYZ de K9ABC QTC 2 GA+?", 0},
        {2, 0, 0, 0, 0, "",
         "\x03"
         "de K9ABC QTC 2 GA+?",
         0}, // not logged in: no remote call
        {2, 0, 0, 1, 0, "", "\x03W1XYZ de K9ABC QTC 2 GA+?", 0},
        {2, 0, 0, 0, 1, "P", "\x03W1XYZ de K9ABC/P QTC 2 GA+?", 0},
        {1, 1, 1, 0, 0, "MM", "\x03W1XYZ de K9ABC/MM QTC 2 GA+?", 0},
        {1, 0, 1, 0, 0, "", "\x03QTC 2 GA+?", 0},
        {0, 1, 1, 0, 0, "", "\x03QTC 2 GA+?", 1}, // kind 0 leaves the flag for later
    };
    for (const row& r : rows) {
        // The recorder keeps what was sent across sends, so it is cleared for each row.
        rc::sent.clear();
        tmr.ident_due = r.due;
        core.logged_in = r.logged_in;
        core.fwd_active = r.fwd_active;
        core.fwd_call = r.fwd_call;
        std::strcpy(settings.mysuffix, r.suffix);
        a_send(r.ident, "QTC 2 GA+?");
        EXPECT_EQ(rc::sent, r.sent);
        EXPECT_EQ(tmr.ident_due, r.due_after) << r.sent;
    }
}

// The first send clears ident_due, so the second send gets only the turn marker and its text.
// Nobody is logged in, so the line has no remote call.
TEST_F(a_send_case, two_sends_of_kind_1_identify_once) {
    tmr.ident_due = 1;
    a_send(1, "A\n");
    a_send(1, "B\n");
    EXPECT_EQ(rc::sent, "\x03"
                        "de K9ABC A\n\x03"
                        "B\n");
}

// rx_char('P') leaves one character in the partial line. "Wait\n" has no "+?", so the line and the
// queued "QUEUED" survive it; "GA+?" sends CAN and empties both.
TEST_F(a_send_case, a_prompt_flushes_the_received_side_other_text_does_not) {
    rx_char('P');
    rc::rx = "QUEUED";
    a_send(0, "Wait\n");
    EXPECT_EQ(chn.rx_len, 1);
    EXPECT_EQ(rc::rx, "QUEUED");
    a_send(0, "GA+?");
    EXPECT_EQ(chn.rx_len, 0);
    EXPECT_EQ(rc::rx, "");
}
