// The transmit line editor: translation, word-by-word hand-over, the
// keyboard window, ESC, wrap and the word limit.
#include "channel/kbd_line.h"

#include "channel/channel.h"
#include "console/layout.h"
#include "core/settings.h"
#include "core/state.h"
#include "tests/support/station.h"

#include <string>

namespace {

using rc = recording_controller;

// The fixture records controller output, shows typing in keyboard-to-channel mode and turns
// lowercase off, so printable characters are translated as well.
struct kbd_line : station_test {
    void SetUp() override {
        station_test::SetUp();
        rc::install();
        core.console_mode = CM_CHANNEL;
        settings.lowercase = 0;
    }
    // Feeds each character as an operator key (typed = 1), which is what makes nls and wrap apply.
    static void type(const std::string& s) {
        for (char c : s) kbd_putc(static_cast<unsigned char>(c), 1);
    }
};

} // namespace

// Each row covers a range of codes that share one entry, and the count of 128 checks that the
// ranges add up to the whole table.
TEST_F(kbd_line, translation_table) {
    // Every code 0x00-0x7F: '*' rejected, '~' unchanged, else the replacement.
    struct row {
        int from, to;
        char entry;
    };
    const row rows[] = {
        {0x00, 0x00, '*'}, {0x01, 0x08, '~'}, {0x09, 0x09, ' '}, {0x0A, 0x0A, '~'},
        {0x0B, 0x0E, '*'}, {0x0F, 0x0F, '~'}, {0x10, 0x17, '*'}, {0x18, 0x19, '~'},
        {0x1A, 0x1A, '*'}, {0x1B, 0x1B, '~'}, {0x1C, 0x1F, '*'}, {' ', ' ', ' '},
        {'!', '!', '='},   {'"', '"', '='},   {'#', '#', '#'},   {'$', '$', '*'},
        {'%', '%', '~'},   {'&', '&', '='},   {'\'', '/', '~'},  {'0', ':', '~'},
        {';', ';', ':'},   {'<', '<', '('},   {'=', '=', '='},   {'>', '>', ')'},
        {'?', 'Z', '~'},   {'[', '[', '('},   {'\\', '\\', '/'}, {']', ']', ')'},
        {'^', '^', '\''},  {'_', '_', '-'},   {'`', '`', '\''},  {'a', 'z', '~'},
        {'{', '{', '('},   {'|', '|', '/'},   {'}', '}', ')'},   {'~', '~', '='},
        {0x7F, 0x7F, '*'},
    };
    int covered = 0;
    for (const row& r : rows)
        for (int c = r.from; c <= r.to; ++c, ++covered) EXPECT_EQ(kbd_xlat(c), r.entry) << c;
    EXPECT_EQ(covered, 128);
}

// '!' and '"' become '=', the brackets become parentheses, '^' becomes an apostrophe and '~'
// becomes '='. Blanks and LF end the words, which go out in order.
TEST_F(kbd_line, typed_signs_reach_the_controller_translated) {
    type("A!$[B]\"\t^~\r\n");
    EXPECT_EQ(rc::sent, "A=(B)= '=\n"); // $ and CR rejected, TAB a blank
    settings.lowercase = 1;             // printable text passes untouched, controls still filtered
    rc::sent.clear();
    type("a!$[ \r\n");
    EXPECT_EQ(rc::sent, "a!$[ \n");
}

// Nothing reaches the controller until a blank, a control character or the over ends the word.
// After "+?" the column is 0 again.
TEST_F(kbd_line, words_go_out_whole_with_the_character_that_ended_them) {
    type("HELLO");
    EXPECT_EQ(rc::sent, "");
    type(" ");
    EXPECT_EQ(rc::sent, "HELLO ");
    type("WORLD");
    EXPECT_EQ(rc::sent, "HELLO ");
    type("+");
    EXPECT_EQ(rc::sent, "HELLO ");
    type("?");
    EXPECT_EQ(rc::sent, "HELLO WORLD+?");
    EXPECT_EQ(chn.kbd_col, 0);
    EXPECT_EQ(row(22), "HELLO WORLD+?");
    type("K");
    EXPECT_EQ(row(23), "K"); // "+?" started a new keyboard line
    kbd_putc(0x04, 0);       // a control character hands the word over too
    EXPECT_EQ(rc::sent, "HELLO WORLD+?K\x04");
    EXPECT_EQ(chn.activity_time, core.now);
}

// Backspace removes X from both the word and the window before the blank sends "ABC ". The second
// backspace finds an empty word.
TEST_F(kbd_line, backspace_edits_the_word_before_it_goes) {
    type("ABX\b");
    EXPECT_EQ(row(22), "AB");
    EXPECT_EQ(chn.kbd_col, 2);
    type("C ");
    EXPECT_EQ(rc::sent, "ABC ");
    type("\b"); // nothing left to erase: nothing shown, nothing sent
    EXPECT_EQ(rc::sent, "ABC ");
    EXPECT_EQ(row(22), "ABC");
}

// ESC drops the unsent "HEL" but not "QRZ ", which had already gone out. The recorded abort
// argument is 1.
TEST_F(kbd_line, escape_discards_the_word_and_the_controllers_text) {
    type("QRZ ");
    type("HEL");
    kbd_putc(0x1B, 1);
    EXPECT_EQ(rc::aborts, "1");
    EXPECT_EQ(rc::sent, "QRZ ");
    EXPECT_EQ(row(22), ""); // keyboard window cleared
    type("X ");
    EXPECT_EQ(rc::sent, "QRZ X ");
}

// nls drops only typed blanks at column 0. The two leading blanks go; " B" from kbd_puts keeps its
// blank; and with nls off, a typed leading blank stays.
TEST_F(kbd_line, leading_blanks_typed_with_nls_are_dropped_program_blanks_stay) {
    settings.nls = 1;
    type("  A ");
    EXPECT_EQ(rc::sent, "A ");
    kbd_puts("\n B\n");
    EXPECT_EQ(rc::sent, "A \n B\n");
    settings.nls = 0;
    type(" C ");
    EXPECT_EQ(rc::sent, "A \n B\n C ");
}

// Thirteen "ABCD " fill 65 columns and X takes the column to 66, so the next typed blank becomes
// LF. The same text from kbd_puts goes out unwrapped.
TEST_F(kbd_line, a_typed_blank_after_column_65_ends_the_line) {
    std::string words;
    for (int i = 0; i < 13; ++i) words += "ABCD "; // 65 columns
    type(words + "X");
    EXPECT_EQ(chn.kbd_col, 66);
    type(" ");
    EXPECT_EQ(rc::sent, words + "X\n");
    EXPECT_EQ(chn.kbd_col, 0);
    kbd_puts(words.c_str()); // program text is never wrapped
    kbd_puts("Y ");
    EXPECT_EQ(rc::sent, words + "X\n" + words + "Y ");
}

// Only 127 of the 130 W's are kept, and the LF then hands over the full word.
TEST_F(kbd_line, a_word_stops_growing_at_127_characters) {
    type(std::string(130, 'W'));
    type("!"); // ignored as well: only LF and backspace get through
    kbd_putc('\n', 1);
    EXPECT_EQ(rc::sent, std::string(127, 'W') + "\n");
}

// In message-manager mode the editor still sends but does not echo, so the keyboard window row
// stays empty.
TEST_F(kbd_line, program_text_is_not_shown_in_the_message_manager) {
    core.console_mode = CM_MSGMGR;
    kbd_puts("GA+?");
    EXPECT_EQ(rc::sent, "GA+?");
    EXPECT_EQ(row(22), "");
}
