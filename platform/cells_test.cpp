// The cell buffer: control characters, clearing and rectangles.
#include "platform/cells.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct cells : ::testing::Test {
    void SetUp() override { scr.reset(); }
    void TearDown() override { scr.reset(); }
};

TEST_F(cells, only_bel_bs_cr_lf_act_on_the_cursor) {
    scr.puts("ab\bX"); // BS moves left without erasing
    EXPECT_EQ(scr.row_text(1).substr(0, 3), "aX ");
    scr.puts("\x03\x04\x0F\x1B"); // glyphs, not actions
    EXPECT_EQ(scr.row_text(1).substr(2, 4), "\x03\x04\x0F\x1B");
    scr.puts("\a");
    EXPECT_EQ(scr.bells, 1);
    EXPECT_EQ(scr.x, 7);
    scr.puts("\n"); // down only
    EXPECT_EQ(scr.x, 7);
    EXPECT_EQ(scr.y, 2);
    scr.puts("\r");
    EXPECT_EQ(scr.x, 1);
    scr.gotoxy(1, 1);
    scr.puts("\b"); // nothing left of column 1
    EXPECT_EQ(scr.x, 1);
}

TEST_F(cells, clear_to_end_of_line_stays_in_the_rectangle) {
    for (int i = 0; i < 80; ++i) scr.put('#');
    scr.set_rect(11, 1, 20, 5);
    scr.gotoxy(4, 1);
    scr.attr = attr_of(1, 2);
    scr.clear_eol();
    EXPECT_EQ(scr.row_text(1).substr(9, 12), "####       #");
    EXPECT_EQ(scr.at(14, 1).attr, attr_of(1, 2));
}

TEST_F(cells, rectangles_copy_out_and_back) {
    scr.set_rect(1, 1, 80, 25);
    scr.gotoxy(5, 3);
    scr.puts("hello");
    std::vector<cell> saved(5 * 2);
    scr.get_rect(5, 3, 9, 4, saved.data());
    scr.clear();
    EXPECT_EQ(scr.row_text(3).substr(4, 5), "     ");
    scr.put_rect(10, 20, 14, 21, saved.data());
    EXPECT_EQ(scr.row_text(20).substr(9, 5), "hello");
}

TEST_F(cells, rectangles_that_do_not_fit_are_refused) {
    scr.set_rect(1, 1, 81, 25);
    scr.set_rect(5, 5, 4, 6);
    EXPECT_EQ(scr.right, 80);
    EXPECT_EQ(scr.left, 1);
    scr.set_rect(1, 24, 80, 26); // the spare row below the screen
    EXPECT_EQ(scr.bottom, 26);
    scr.gotoxy(80, 2);
    scr.put('z'); // bottom-right cell: the cursor moves to the spare row
    EXPECT_EQ(scr.at(80, 25).ch, 'z');
    EXPECT_EQ(scr.y, 3);
    EXPECT_EQ(scr.at(80, 24).ch, ' ');
}

} // namespace
