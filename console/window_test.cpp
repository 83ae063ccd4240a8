// Windows on the cell buffer: selection, pop-ups, borders, wedit.
#include "console/window.h"

#include "core/settings.h"
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Each test starts with no windows and default settings, and the fixture's fake keyboard is
// installed by address, so keys come from `kb` for the test's lifetime.
struct windows : ::testing::Test {
    fake_keyboard kb;
    void SetUp() override {
        windows_reset();
        settings_reset();
        kb = fake_keyboard{};
        kbd_install(&kb);
    }
    void TearDown() override {
        windows_reset();
        // The keyboard is uninstalled because `kb` dies with the fixture; a later read through the
        // stale pointer would reach a destroyed object.
        kbd_install(nullptr);
    }
    // Screen columns are 1-based, so `from - 1` is the string offset: row(5, 11, 5) reads columns
    // 11 to 15 of row 5.
    static std::string row(int r, int from, int n) { return scr.row_text(r).substr(from - 1, n); }
};

// '\r' sent to window `a` neither selects it nor moves b's cursor, which stays at column 3 after
// "xy"; the next real character selects `a` and lands at a's own remembered position 1,1.
TEST_F(windows, wputc_cr_does_nothing_even_to_another_window) {
    window* a = wcreate(1, 1, 40, 10, 1, 1);
    window* b = wcreate(41, 1, 80, 10, 1, 1);
    wputs(b, "xy");
    wputc(a, '\r');
    EXPECT_EQ(wcurrent(), b);
    EXPECT_EQ(wherex(), 3);
    wputc(a, 'q');
    EXPECT_EQ(wcurrent(), a);
    EXPECT_EQ(row(1, 1, 1), "q");
    wfree(a);
    wfree(b);
}

TEST_F(windows, cursor_is_remembered_and_reselecting_keeps_it) {
    window* a = wcreate(1, 1, 40, 10, 1, 1);
    wputs(a, "abc\r\nde");
    // A new window becomes current with its cursor at the given position, here column 5, row 3.
    window* b = wcreate(41, 1, 80, 10, 5, 3);
    EXPECT_EQ(wherex(), 5);
    EXPECT_EQ(wherey(), 3);
    wselect(b);
    EXPECT_EQ(wherex(), 5);
    wputc(a, '\n'); // CR LF
    wputs(a, "f");
    // After "abc\r\nde", a's cursor was column 3 of row 2; the '\n' moves it to column 1 of row 3,
    // so the position survived while `b` was current.
    EXPECT_EQ(row(3, 1, 2), "f ");
    EXPECT_EQ(row(2, 1, 2), "de");
    wfree(a);
    wfree(b);
}

TEST_F(windows, text_wraps_and_scrolls_inside_the_window_only) {
    window* outer = wcreate(1, 1, 80, 25, 1, 1);
    scr.puts("keep");
    // The window spans columns 11-15 and rows 5-6, 5 by 2 cells: "abcde" fills row 5 and "fghij"
    // row 6, and the wrap after 'j' scrolls only this area up one row.
    window* w = wcreate(11, 5, 15, 6, 1, 1);
    wputs(w, "abcdefghij"); // fills both rows; the cursor wraps: scroll
    EXPECT_EQ(row(5, 11, 5), "fghij");
    EXPECT_EQ(row(6, 11, 5), "     ");
    // Text outside the window, including the columns just left and right of it, is untouched by
    // the scroll.
    EXPECT_EQ(row(1, 1, 4), "keep");
    EXPECT_EQ(row(5, 10, 1), " ");
    EXPECT_EQ(row(5, 16, 1), " ");
    wfree(w);
    wfree(outer);
}

// wcolor's first argument picks a colour class (1 status, 2 window, 3 pop-up), and the second adds
// blink as attr_of's third argument. For example, class 3 with 0 gives attr_of(popfore 2, popback
// 4).
TEST_F(windows, colour_classes_follow_the_settings) {
    settings.statfore = 14;
    settings.statback = 1;
    settings.popfore = 2;
    settings.popback = 4;
    window* w = wcreate(1, 1, 80, 25, 1, 1);
    wcolor(1, 1);
    scr.put('S');
    wcolor(3, 0);
    scr.put('P');
    wcolor(7, 0); // no such class: unchanged
    scr.put('Q');
    settings.wdofore = 128 + 15; // a setting of 128 and up blinks by itself
    wcolor(2, 0);
    scr.put('W');
    wcolor(2, 1);
    scr.put('B');
    EXPECT_EQ(scr.at(1, 1).attr, attr_of(14, 1, 1));
    EXPECT_EQ(scr.at(2, 1).attr, attr_of(2, 4));
    EXPECT_EQ(scr.at(3, 1).attr, attr_of(2, 4));
    // wdofore 143 is 128 + 15, so foreground 15 blinks even though wcolor(2, 0) asked for none.
    EXPECT_EQ(scr.at(4, 1).attr, attr_of(15, settings.wdoback, 1));
    EXPECT_EQ(scr.at(5, 1).attr, attr_of(15, settings.wdoback, 1));
    wfree(w);
}

// wpopup(1, 1, 20, 5) draws its border on rows 1 and 5 and columns 1 and 20 and writes inside from
// 2,2. While it is open a second wpopup is ignored. wclose restores the covered cells and the
// previous window with its cursor at column 10, just after the nine characters of "base text".
TEST_F(windows, popups_save_cells_do_not_nest_and_restore_on_close) {
    window* base = wcreate(1, 1, 80, 25, 1, 1);
    wputs(base, "base text");
    window* before = wcurrent();
    wpopup(1, 1, 20, 5);
    EXPECT_EQ(row(1, 1, 20), "\xDA" + std::string(18, '\xC4') + "\xBF");
    EXPECT_EQ(row(3, 1, 1), "\xB3");
    EXPECT_EQ(row(3, 20, 1), "\xB3");
    EXPECT_EQ(row(5, 1, 20), "\xC0" + std::string(18, '\xC4') + "\xD9");
    EXPECT_EQ(scr.at(2, 2).attr, attr_of(settings.popfore, settings.popback));
    window* pop = wcurrent();
    scr.puts("in pop");
    EXPECT_EQ(row(2, 2, 6), "in pop"); // inside the border
    wpopup(30, 10, 50, 15);            // a second one: nothing happens
    EXPECT_EQ(wcurrent(), pop);
    EXPECT_EQ(row(10, 30, 1), " ");
    wclose();
    EXPECT_EQ(wcurrent(), before);
    EXPECT_EQ(row(1, 1, 20), "base text" + std::string(11, ' '));
    EXPECT_EQ(wherex(), 10);
    wclose(); // not a pop-up: nothing
    EXPECT_EQ(wcurrent(), before);
    wfree(base);
}

// A pop-up whose corner is the screen's last cell must write that cell without scrolling; "above"
// on row 19 proves the screen did not move.
TEST_F(windows, popup_in_the_bottom_right_corner_does_not_scroll) {
    window* base = wcreate(1, 1, 80, 25, 1, 1);
    wgoto(1, 19);
    scr.puts("above");
    wpopup(61, 20, 80, 25);
    EXPECT_EQ(row(19, 1, 5), "above");
    EXPECT_EQ(row(20, 61, 20), "\xDA" + std::string(18, '\xC4') + "\xBF");
    EXPECT_EQ(row(25, 61, 20), "\xC0" + std::string(18, '\xC4') + "\xD9");
    wclose();
    EXPECT_EQ(row(19, 1, 5), "above");
    wfree(base);
}

// Columns 70-95 are clipped to 70-80: 11 cells, two corners with 9 line characters between.
TEST_F(windows, popup_running_off_the_screen_is_clipped) {
    window* base = wcreate(1, 1, 80, 25, 1, 1);
    wpopup(70, 2, 95, 4);
    EXPECT_EQ(row(2, 70, 11), "\xDA" + std::string(9, '\xC4') + "\xBF");
    wclose();
    EXPECT_EQ(wcurrent(), base);
    wfree(base);
}

// `max` is wedit's length limit; `result` is its return, the typed length on Enter or when `max`
// is reached, and -1 on Esc.
struct edit_case {
    const char* initial;
    const char* keys;
    int16_t max;
    int16_t result;
    const char* buffer;
    const char* screen; // row 1 after the edit
};

// Each case rebuilds windows and keyboard, then compares buffer and row 1 with trailing blanks
// trimmed. A backspace with nothing typed leaves the default "****" in place, while a typed key
// replaces it.
TEST_F(windows, wedit_cases) {
    const edit_case cases[] = {
        {"****", "\r", 10, 0, "****", "****"},     // default accepted
        {"****", "ab\r", 10, 2, "ab", "ab"},       // first key erases the default
        {"****", "a\b\r", 10, 0, "", ""},          // typed and erased
        {"****", "\b\b\r", 10, 0, "****", "****"}, // nothing to erase
        {"OLD", "xy\x1b", 10, -1, "xy", "xy"},     // Esc keeps what was typed
        {"", "abcd", 4, 4, "abcd", "abcd"},        // the 4th key ends at once
        {"", "ab\bc\r", 10, 2, "ac", "ac"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        windows_reset();
        kb = fake_keyboard{};
        window* w = wcreate(1, 1, 80, 5, 1, 1);
        char buf[32];
        std::strcpy(buf, c.initial);
        kb.type(c.keys);
        EXPECT_EQ(wedit(buf, c.max), c.result);
        EXPECT_STREQ(buf, c.buffer);
        std::string shown = row(1, 1, 10);
        EXPECT_EQ(shown.substr(0, shown.find_last_not_of(' ') + 1), c.screen);
        // Every typed key must be consumed: none left over and kb.starved still 0.
        EXPECT_TRUE(kb.keys.empty());
        EXPECT_EQ(kb.starved, 0);
        wfree(w);
    }
}

// With max 20 the 20th digit ends the edit at once, so the 'X' stays unread in the keyboard.
TEST_F(windows, wedit_max_20_ends_on_the_20th_key_without_enter) {
    window* w = wcreate(1, 1, 80, 5, 1, 1);
    char buf[32] = "";
    kb.type("12345678901234567890X");
    EXPECT_EQ(wedit(buf, 20), 20);
    EXPECT_STREQ(buf, "12345678901234567890");
    EXPECT_EQ(kb.keys.size(), 1u);
    wfree(w);
}

// No keys are typed, so wedit returns -1 and leaves "abc" as it was.
TEST_F(windows, wedit_ends_like_esc_when_the_wait_ends_without_a_key) {
    window* w = wcreate(1, 1, 80, 5, 1, 1);
    char buf[8] = "abc";
    EXPECT_EQ(wedit(buf, 5), -1);
    EXPECT_STREQ(buf, "abc");
    wfree(w);
}

} // namespace
