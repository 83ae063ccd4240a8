// The lowercase convention: both tables, the sending and receiving rules, and
// a round trip of mixed text through both.
#include "controller/lowercase.h"

#include <gtest/gtest.h>
#include <string>

namespace {

constexpr int16_t SH = LC_SHIFT_PK232;

std::string encode(const std::string& text) {
    lc_send s;
    std::string out;
    for (char c : text) {
        out += static_cast<char>(lc_encode(s, c, SH));
        if (int16_t p = lc_take_pending(s)) out += static_cast<char>(p);
    }
    return out;
}

std::string decode(const std::string& wire) {
    lc_recv r;
    std::string out;
    for (char c : wire)
        if (int16_t ch = lc_decode(r, c, SH)) out += static_cast<char>(ch);
    return out;
}

} // namespace

TEST(lowercase, tables_map_each_sign_both_ways) {
    struct row {
        char shown, carried;
    };
    const row rows[] = {
        {'!', '1'}, {'"', '\''}, {'$', '4'}, {'&', '7'}, {';', ':'},  {'<', ','},
        {'>', '.'}, {'[', '('},  {']', ')'}, {'^', '6'}, {'_', '-'},  {'`', '%'},
        {'{', '#'}, {'|', '='},  {'}', '@'}, {'~', '9'}, {'\\', '/'},
    };
    for (const row& r : rows) {
        EXPECT_EQ(lc_xmit_map(r.shown), r.carried) << r.shown;
        EXPECT_EQ(lc_recv_map(r.carried), r.shown) << r.carried;
        const std::string carried = std::string(1, static_cast<char>(SH)) + r.carried;
        EXPECT_EQ(encode(std::string(1, r.shown)), carried);
        EXPECT_EQ(decode(carried), std::string(1, r.shown));
    }
    // Signs the alphabet carries itself have no entry.
    for (char c : std::string("?+*0258")) EXPECT_EQ(lc_recv_map(c), 0) << c;
    for (char c : std::string("?+-/().,:'=0123456789#%*@")) EXPECT_EQ(lc_xmit_map(c), 0) << c;
}

TEST(lowercase, sending_rules) {
    const std::string S(1, static_cast<char>(SH));
    struct row {
        const char* in;
        std::string out;
    };
    const row rows[] = {
        {"AB", "AB"},                         // capitals after capitals: unchanged
        {"ab", S + "ab"},                     // one shift starts lower case
        {"aB", S + "a" + S + "B"},            // a capital after lower case shifts back
        {"ab1c", S + "ab1" + S + "c"},        // a figure clears the lower-case flag
        {"a!b", S + "a" + S + "1" + S + "b"}, // a mapped sign goes as shift + character
        {"a b", S + "a b"},                   // a blank is not a sign
        {"\r\n", "\r\n"},
    };
    for (const row& r : rows) EXPECT_EQ(encode(r.in), r.out) << r.in;
}

TEST(lowercase, receiving_rules) {
    const std::string S(1, static_cast<char>(SH));
    struct row {
        std::string wire;
        const char* out;
    };
    const row rows[] = {
        {"AB", "AB"},         {S + "HELLO", "hello"}, {S + "AB" + S + "C", "abC"},
        {S + "AB1C", "ab1C"}, // a sign clears lower case
        {S + "1", "!"},       // shift + mapped sign
        {S + "?", "x"},       // shift + a sign with no mapping
        {S + "A B", "a b"},   // the blank keeps lower case
        {"AB\r\n", "AB\r\n"},
    };
    for (const row& r : rows) EXPECT_EQ(decode(r.wire), r.out) << r.out;
}

TEST(lowercase, mixed_text_survives_the_round_trip) {
    const std::string text = "Hello World! [test_1] {a|b} ~$5 & \"q\" <x> `y` ^z\\";
    EXPECT_EQ(decode(encode(text)), text);
}
