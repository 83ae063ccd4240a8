// The SELCAL derived from the remote call.
#include "core/selcal.h"

#include "core/state.h"

#include <cstring>
#include <gtest/gtest.h>

TEST(derive_selcal, first_letter_and_last_three_letters) {
    struct row {
        const char* call;
        const char* selcal;
    };
    // The rows cover the "/" cut, calls under four characters, calls with no letter, and calls
    // with too few letters, where one letter repeats or a position stays blank.
    const row rows[] = {
        {"W1XYZ", "WXYZ"}, {"K9ABC", "KABC"}, {"KA1BCD", "KBCD"}, {"DL1AB/P", "DLAB"},
        {"K1A", "    "},   {"", "    "},      {"1234", "    "},   {"N0CALL/MM", "NALL"},
        {"K1AB", "KKAB"},  {"K1A2", "K KA"},
    };
    for (const row& r : rows) {
        // Each row starts from the start-up state.
        core_reset();
        std::strcpy(core.remote_call, r.call);
        derive_selcal();
        EXPECT_STREQ(core.remote_selcal, r.selcal) << r.call;
    }
}
