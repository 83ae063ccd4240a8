// The lowercase convention shared by the drivers: both tables and both rules.
#include "controller/lowercase.h"

namespace {

// Shown sign and the character that carries it behind the shift code.
struct lc_pair {
    char shown;
    char carried;
};
// Looked up linearly in both directions. No shown or carried character repeats, so each sign maps
// to one carried character and back.
constexpr lc_pair lc_table[] = {
    {'!', '1'}, {'"', '\''}, {'$', '4'}, {'&', '7'}, {';', ':'},  {'<', ','},
    {'>', '.'}, {'[', '('},  {']', ')'}, {'^', '6'}, {'_', '-'},  {'`', '%'},
    {'{', '#'}, {'|', '='},  {'}', '@'}, {'~', '9'}, {'\\', '/'},
};

bool is_upper(int16_t ch) {
    return ch >= 'A' && ch <= 'Z';
}
bool is_lower(int16_t ch) {
    return ch >= 'a' && ch <= 'z';
}

} // namespace

// 0x21-0x40 takes in the digits and "@" as well as punctuation; the blank 0x20 and all letters
// fall outside.
bool lc_is_sign(int16_t ch) {
    return (ch >= 0x21 && ch <= 0x40) || (ch >= 0x5B && ch <= 0x60) || (ch >= 0x7B && ch <= 0x7E);
}

char lc_xmit_map(int16_t ch) {
    for (const lc_pair& p : lc_table)
        if (p.shown == ch) return p.carried;
    return 0;
}

char lc_recv_map(int16_t ch) {
    for (const lc_pair& p : lc_table)
        if (p.carried == ch) return p.shown;
    return 0;
}

int16_t lc_take_pending(lc_send& s) {
    int16_t ch = s.pending;
    s.pending = 0;
    return ch;
}

// Case changes are tested before signs, so a letter never reaches the table. A sign with no entry,
// such as "1", only clears the lower-case flag and goes as it is: "ab1c" gives shift, "ab1",
// shift, "c".
int16_t lc_encode(lc_send& s, int16_t ch, int16_t shift) {
    if (is_upper(ch) && s.lower) {
        s.lower = 0;
        s.pending = ch;
        return shift;
    }
    if (is_lower(ch) && !s.lower) {
        s.lower = 1;
        s.pending = ch;
        return shift;
    }
    if (lc_is_sign(ch)) {
        s.lower = 0;
        if (char m = lc_xmit_map(ch)) {
            s.pending = m;
            return shift;
        }
    }
    return ch;
}

// A sign takes a pending shift through the receive table. Any other character after a shift first
// flips lower case, and is then itself checked for being the shift code.
int16_t lc_decode(lc_recv& r, int16_t ch, int16_t shift) {
    if (lc_is_sign(ch)) {
        r.lower = 0;
        if (r.shift_seen) {
            r.shift_seen = 0;
            char m = lc_recv_map(ch);
            ch = m ? m : 'x';
        }
    } else if (r.shift_seen) {
        r.shift_seen = 0;
        r.lower = !r.lower;
    }
    if (ch == shift) {
        r.shift_seen = 1;
        return 0;
    }
    if (r.lower && is_upper(ch)) ch = static_cast<int16_t>(ch - 'A' + 'a');
    return ch;
}
