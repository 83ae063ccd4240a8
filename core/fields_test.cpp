/*
 * Table-driven checks of parse_fields: empty input and runs of delimiters, the eight-field limit,
 * the 39- and 40-character boundary, and the key-value splits the config reader uses. Further
 * tests show that a null line resets the count and the caller's line is left unchanged. They also
 * cover replace_char and copy_cut.
 */
#include "core/fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct split_case {
    const char* line;
    const char* delims;
    std::vector<std::string> fields;
};

TEST(parse_fields, splits_as_the_table_says) {
    const std::string f39(39, 'a'), F39(39, 'A'), f40(40, 'b');
    // A 39-character token fits and is upper-cased. A 40-character one ends the split, so only "X"
    // is kept.
    const std::string l39 = "x " + f39 + " y", l40 = "x " + f40 + " y";
    const split_case cases[] = {
        {"", " ", {}},
        {" ,, ", " ,", {}},
        {"one,,two", ",", {"ONE", "TWO"}},
        {"a b c d e f g h i", " ", {"A", "B", "C", "D", "E", "F", "G", "H"}},
        {l39.c_str(), " ", {"X", F39, "Y"}},
        {l40.c_str(), " ", {"X"}},
        {"MyCall = w1aw\r\n", " =\r\n", {"MYCALL", "W1AW"}},
        {"SIGNON=Hello there\r\n", "=\r\n", {"SIGNON", "HELLO THERE"}},
        {"SP W1AW @ K1ABC", "/ +?,'\r\n()", {"SP", "W1AW", "@", "K1ABC"}},
    };
    for (const auto& c : cases) {
        parsed_line p;
        parse_fields(c.line, p, c.delims);
        ASSERT_EQ(p.count, static_cast<int>(c.fields.size())) << c.line;
        // Fields past count must be empty, because parse_fields clears them all.
        for (int i = 0; i < PF_MAX_FIELDS; ++i) {
            if (i < p.count)
                EXPECT_EQ(p.field[i], c.fields[i]) << c.line;
            else
                EXPECT_STREQ(p.field[i], "") << c.line;
        }
    }
}

TEST(parse_fields, null_line_and_callers_line_unchanged) {
    parsed_line p;
    // A stale count must be reset even when the line is null.
    p.count = 5;
    parse_fields(nullptr, p, " ");
    EXPECT_EQ(p.count, 0);
    char line[] = "lower case";
    parse_fields(line, p, " ");
    EXPECT_STREQ(line, "lower case");
    EXPECT_STREQ(p.field[1], "CASE");
}

TEST(replace_char, replaces_every_occurrence_and_ignores_equal_characters) {
    char a[] = "a_b_c_";
    replace_char(a, '_', ' ');
    EXPECT_STREQ(a, "a b c ");
    char b[] = "aaa";
    replace_char(b, 'a', 'a');
    EXPECT_STREQ(b, "aaa");
}

TEST(copy_cut, cuts_to_the_buffer) {
    char buf[5];
    // A 5-byte buffer keeps 4 characters and the terminating 0.
    copy_cut(buf, "abcdefgh", sizeof buf);
    EXPECT_STREQ(buf, "abcd");
    copy_cut(buf, nullptr, sizeof buf);
    EXPECT_STREQ(buf, "");
}

} // namespace
