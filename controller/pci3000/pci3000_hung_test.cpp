// The PCI-3000 driver with a card that hangs or goes away while the station
// runs: no pass waits for it beyond the first bounded wait, the main loop
// idles, and the set-up runs again only once the card takes bytes.
#include "controller/pci3000/pci3000_test_support.h"

#include <algorithm>

namespace {

using pci3000_hung = pci3000_fixture;

TEST_F(pci3000_hung, AHungOrVanishedCardStallsNoPassAndCostsNoSpin) {
    struct row {
        const char* name;
        int status; // what the status port reads from now on
    };
    const row rows[] = {
        {"vanished: 0xFF everywhere", 0xFF},
        {"a byte waits for ever, takes bytes", 0x01},
        {"a byte waits for ever, takes none", 0x03},
        {"nothing waits, takes none", 0x02},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        card.hung_status = r.status;
        int passes = 0, busy = 0;
        int64_t longest = 0;
        // The first second may cost the one bounded wait of the give-up rule.
        // A spinning loop does not move the fake clock: passes are counted too.
        for (int64_t end = clk.mono_ms() + 3000, n = 0; clk.mono_ms() < end && n < 10'000; ++n)
            pass();
        for (int64_t end = clk.mono_ms() + 10'000; clk.mono_ms() < end && passes < 10'000;
             ++passes) {
            busy += pass();
            longest = std::max(longest, poll_ms);
        }
        EXPECT_LE(longest, 20) << "a pass waited for the card";
        EXPECT_LE(passes, 10 * 20) << "the main loop spun";
        EXPECT_LE(busy, 10) << "passes that changed nothing counted as busy";
        // The card is back: its answer to the room request sets it up again
        // where a write gave up.
        card.hung_status = -1;
        card.written.clear();
        for (int64_t end = clk.mono_ms() + 2000, n = 0; clk.mono_ms() < end && n < 10'000; ++n)
            pass();
        if (r.status & 0x02) {
            EXPECT_NE(card.sent().find("\xC5\xA8"), std::string::npos) << "not set up again";
        }
        ctl_abort(0);
    }
}

} // namespace
