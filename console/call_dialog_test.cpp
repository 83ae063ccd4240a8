// The call dialog's answers: what each one does to the remote call and
// SELCAL, and what it returns.
#include "console/call_dialog.h"

#include "core/refresh.h"
#include "core/state.h"
#include "tests/support/station.h"

#include <cstring>
#include <string>

namespace {

// The station fixture is used as it is: its fake keyboard kb, the screen and the core state.
struct call_dialog_f : station_test {};

} // namespace

// Each case sets the remote pair, queues keys, runs the dialog and checks the result, both fields
// and the status flag. For example, "ka1bcd" is upcased into one field and the SELCAL is derived
// as KBCD, while "K\b\r" leaves no field, returns 1 and leaves the flag at 0.
TEST_F(call_dialog_f, answers) {
    struct c {
        const char* name;
        const char* call_before; // remote_call, remote_selcal before
        const char* selcal_before;
        const char* typed; // "\r" Enter, "\x1b" Esc, "\b" Backspace
        int16_t result;
        const char* call_after;
        const char* selcal_after;
        int16_t dirty;
    };
    const c cases[] = {
        {"Esc", "W1XYZ", "WXYZ", "K9A\x1b", 0, "W1XYZ", "WXYZ", 0},
        {"15 characters: too long", "W1XYZ", "WXYZ", "DL1ABCDEFGHIJKL\r", 0, "W1XYZ", "WXYZ", 0},
        {"20 characters end the input and are too long", "W1XYZ", "WXYZ", "DL1ABCDEFGHIJKLMNOPQ", 0,
         "W1XYZ", "WXYZ", 0},
        {"14 characters: a long call is cut to 7", "", "", "dl1abcdefgh/ab\r", 1, "DL1ABCD", "AB",
         1},
        {"one field: the SELCAL derived", "W1XYZ", "WXYZ", "ka1bcd\r", 1, "KA1BCD", "KBCD", 1},
        {"a call and a short SELCAL", "W1XYZ", "WXYZ", "N0CALL/P\r", 1, "N0CALL", "P", 1},
        {"3 characters: a blank SELCAL", "W1XYZ", "WXYZ", "K1A\r", 1, "K1A", "    ", 1},
        {"two fields: the SELCAL cut to 4", "W1XYZ", "WXYZ", "G3ABC GABCD\r", 1, "G3ABC", "GABC",
         1},
        {"other delimiters", "W1XYZ", "WXYZ", "(ve3xy),VXYZ\r", 1, "VE3XY", "VXYZ", 1},
        {"Enter at once: the default again", "W1XYZ", "WXYZ", "\r", 1, "W1XYZ", "WXYZ", 1},
        {"Enter at once: a long call cut", "DL1ABCDEFG", "DLFG", "\r", 1, "DL1ABCD", "DLFG", 1},
        {"Enter at once: an empty SELCAL derived", "W1XYZ", "", "\r", 1, "W1XYZ", "WXYZ", 1},
        {"typed and erased: no field, nothing changes", "W1XYZ", "WXYZ", "K\b\r", 1, "W1XYZ",
         "WXYZ", 0},
        {"no key at all: cancelled", "W1XYZ", "WXYZ", "", 0, "W1XYZ", "WXYZ", 0},
    };
    for (const c& k : cases) {
        std::strcpy(core.remote_call, k.call_before);
        std::strcpy(core.remote_selcal, k.selcal_before);
        // The flag is reset for each case, so each row's dirty value comes from that case alone.
        redraw.status_dirty = 0;
        kb.keys.clear();
        kb.type(k.typed);
        // The screen is taken before the call so it can be compared once the dialog returns.
        const std::string before = rows(1, 25);
        EXPECT_EQ(call_dialog(), k.result) << k.name;
        EXPECT_STREQ(core.remote_call, k.call_after) << k.name;
        EXPECT_STREQ(core.remote_selcal, k.selcal_after) << k.name;
        EXPECT_EQ(redraw.status_dirty, k.dirty) << k.name;
        EXPECT_EQ(rows(1, 25), before) << k.name; // the pop-up is closed again
    }
}

// The keyboard used here takes the top four rows at its first read, while the pop-up is open, and
// then hands out the queued key.
TEST_F(call_dialog_f, the_pop_up_shows_the_question_and_the_default) {
    std::strcpy(core.remote_call, "W1XYZ");
    std::strcpy(core.remote_selcal, "WXYZ");
    // The screen as the dialog waits: a key that is no character leaves the
    // edit running and lets the test look.
    struct looking_keyboard : fake_keyboard {
        std::string seen;
        uint16_t read() override {
            if (seen.empty()) seen = station_test::rows(1, 4);
            return fake_keyboard::read();
        }
    } lk;
    kbd_install(&lk);
    // Esc cancels the dialog, so it returns 0 after the screen has been captured.
    lk.push(K_ESC);
    EXPECT_EQ(call_dialog(), 0);
    EXPECT_NE(lk.seen.find("Enter Call/Selcal:"), std::string::npos) << lk.seen;
    EXPECT_NE(lk.seen.find("W1XYZ/WXYZ"), std::string::npos) << lk.seen;
    // kb is put back so that later tests read the fixture's keyboard.
    kbd_install(&kb);
}
