// Terminal keys to BIOS codes.
#define NCURSES_WIDECHAR 1
#include "platform/keydecode.h"

#include "platform/keyboard.h"

#include <curses.h>
#include <gtest/gtest.h>

namespace {

enum kind { CH, KEY, ALT };
struct key_case {
    kind k;
    int in;
    uint16_t code;
};

TEST(key_decode, terminal_input_gives_bios_codes) {
    const key_case cases[] = {
        {CH, '\t', 0x0F09},       {CH, '\r', 0x1C0D},
        {CH, '\n', 0x1C0D},       {KEY, KEY_ENTER, 0x1C0D},
        {CH, 0x1B, 0x011B},       {CH, 0x7F, 0x0E08},
        {CH, 0x08, 0x0E08},       {KEY, KEY_BACKSPACE, 0x0E08},
        {KEY, KEY_F(1), 0x3B00},  {KEY, KEY_F(3), 0x3D00},
        {KEY, KEY_F(4), 0x3E00},  {KEY, KEY_F(5), 0x0081},
        {KEY, KEY_F(6), 0x0082},  {KEY, KEY_F(7), 0x0083},
        {KEY, KEY_F(8), 0x0084},  {KEY, KEY_F(9), 0x4300},
        {KEY, KEY_F(10), 0x4400}, {KEY, KEY_DC, 0x5300},
        {KEY, KEY_UP, 0x4800},    {KEY, KEY_MOUSE, 0},
        {CH, 'a', 0x1E61},        {CH, 'A', 0x1E41},
        {CH, '{', 0x1A7B},        {CH, '}', 0x1B7D},
        {CH, ' ', 0x3920},        {CH, '1', 0x0231},
        {CH, 0x03, 0x2E03},       {CH, 0x1C, 0},
        {CH, 0x00C4, 0x008E},     {CH, 0x00FC, 0x0081},
        {CH, 0x20AC, 0},          {ALT, 'x', 0x2D00},
        {ALT, 'X', 0x2D00},       {ALT, '1', 0x7800},
        {ALT, '0', 0x8100},       {ALT, '-', 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.k << " " << std::hex << c.in);
        uint16_t got = c.k == CH    ? decode_char(static_cast<char32_t>(c.in))
                       : c.k == KEY ? decode_keycode(c.in)
                                    : decode_alt(static_cast<char32_t>(c.in));
        EXPECT_EQ(got, c.code);
    }
}

} // namespace

// What follows ESC "[" or ESC "O" up to the final byte of the sequence is
// dropped; the next key is typed again.
TEST(key_decode, unknown_escape_sequences_are_dropped_up_to_their_final_byte) {
    struct row {
        char32_t intro;
        std::u32string after; // what the terminal sends after ESC and intro
        std::u32string typed; // what is left as typed text
    };
    for (const row& r : {
             row{'[', U"99~ab", U"ab"},
             row{'[', U"1;5Px", U"x"},
             row{'[', U"200~hi", U"hi"},
             row{'O', U"Pq", U"q"},
             row{'O', U"xyz", U"yz"},
             row{'[', U"12\x03z", U"\x03z"}, // a control byte is no part of it
             row{'[', U"\u00e9t", U"\u00e9t"},
         }) {
        esc_tail tail;
        tail.start(r.intro);
        std::u32string left;
        for (char32_t c : r.after)
            if (!tail.drop(c)) left += c;
        EXPECT_EQ(left, r.typed);
    }
    esc_tail idle;
    EXPECT_FALSE(idle.drop('~')); // nothing begun: every byte is typed
}
